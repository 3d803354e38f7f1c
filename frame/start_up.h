// Start-up: the run settings, the temporary LOG, the standard command line and the banner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.h"

namespace yarv {

// The selection that the basic-options handler reads and changes.
struct BasicOptions {
  bool bat = false;              // run in batch
  bool bpr = false;              // brief prompts
  char stored_input_mode = 'n';  // 'u' using, 'a' adding
  bool sif = false;              // answers are being stored on a file
  bool log = false;              // output goes to a LOG file
  bool temporary_log = true;     // the LOG is still the temporary one
  bool keep_temporary_log = false;
  // No flag for the report file: whether one is open is the run settings' qvrpt(), which RPT sets and clears.
};

// The basic-options routines, which live above the frame.
struct BasicOptionsHandler {
  // Selects ('+') or deselects ('-') the option with the three-letter code and returns its reply.
  std::function<std::string(char sign, std::string_view code, BasicOptions& options,
                            std::string_view description, Status& status)>
      qvpbop;
  // Applies the selection.
  std::function<void(bool bat, bool bpr, Status& status)> qvsbop;
};

// The first call of every run. The command line comes from qvbas1::arguments.
void qvstrt(std::string_view description, bool force_options, std::string_view program_name, int version,
            const BasicOptionsHandler& handler, Status& status);

// The arguments as one text, those that are empty or hold blanks or tabs in double quotes.
std::string qvcml();

// Parses the standard command line into qvbas1.
void qvpcml(std::string_view program_name, Status& status);

// Applies the Stored-input file named on the command line.
void qvcbop(std::string_view description, const BasicOptionsHandler& handler, Status& status);

// Opens the LOG named on the command line. It waits until the run's input files are known, so that it can
// replace none of them; until then the temporary LOG holds the output, which then goes to the LOG.
void open_command_line_log(std::string_view description, const BasicOptionsHandler& handler, bool keep_temporary,
                           Status& status);

// While the temporary LOG takes the output alone (-lon, -los), what it holds; -1 otherwise. Then the lines it
// took since, as far as memory allows: the report of a run that stops and leaves no LOG, which would be lost
// with it, for the terminal.
std::int64_t said_to_log_alone();
std::vector<std::string> lines_log_alone_took(std::int64_t said_before);

std::string relinf();   // "<Morvane Release ...>"
std::string qvccver();  // the build compiler's version

// The banner's lines on the current directory and program path, the threads and the operating system.
void qvpncd(Status& status);
void qv_echo_omp_info(Status& status);
void qveopsys(Status& status);

// The name of a Windows system by its platform identifier and version; empty for one outside the table.
std::string_view windows_name(int platform, int major, int minor);

}  // namespace yarv

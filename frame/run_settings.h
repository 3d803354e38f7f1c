// The run's basic switches (QVRCON) and the units that go with them (QVRUNI).
#pragma once

#include <string>
#include <string_view>

#include "frame/status.h"

namespace yarv {

// Each setting that a getter below reads is written only by its setter below or at start-up (qvstrt), and each
// setter stores only values of its own set, refusing any other, so the getters cannot fail. The same store also
// holds settings that other routines keep and read themselves: the warning count (qvwrn), the duplicate-header
// letters (qvdphs) and the files to delete at the end (qvdfro).

bool qvrec();  // recovery mode: a bad answer is asked for again
void qvsrec(bool on);
bool qvfprt();  // full prompts
void qvsfpr(bool on);
bool qvcmdf();  // inputs come from a Command file
void qvscmf(bool on);
bool qvsil();  // silent run
void qvssil(bool on);
bool qvtlf();  // test the binary form of existing Header Array files
void qvstlf(bool on);
bool qvefo();  // echo file openings
void qvsefo(bool on);
bool qveci();  // echo Creation Information
void qvseci(bool on);
bool qvistp();  // the run is stopping
void qvsstp(bool on);
void qvswer(bool on);  // a write error has been reported
void qvsscc(bool on);  // reserved

char qvapn();  // program-kind letter
void qvsapn(char letter, bool on);
int qvpvi();  // program version integer
void qvspvi(int version);
std::string qvprn();  // program name: upper case, at most eight characters
void qvsprn(std::string_view name);
std::string_view qvccmp();  // compiler code of this build
void qvscmp();

// Echo of Header Array activity: "on", "off" or "local".
std::string_view qveha();
void qvseha(std::string_view word, Status& status);

// Whether Header Array files in a foreign binary form are converted, and whether that is reported.
struct ConversionSetting {
  bool convert;
  bool report;
};
ConversionSetting qvclf();
void qvsclf(bool convert, bool report);

// A mode letter and the unit that goes with it unless the mode is 'n'.
struct ModeAndUnit {
  char mode;
  int unit;
};
ModeAndUnit qvsti();  // Stored-input file: 'u' using, 'a' adding, 'n' none
void qvssti(char mode, int unit, Status& status);
ModeAndUnit qvlog();  // LOG file: 'b' with the terminal, 'l' alone, 'n' none
void qvslog(bool on, int unit, char mode, Status& status);

struct OptionalUnit {
  bool on;
  int unit;
};
OptionalUnit qvsif();  // answers are being stored
void qvssif(bool on, int unit);
OptionalUnit qvrpt();  // report file
void qvsrpt(bool on, int unit);

// Writes a line to the report file, when one is in use.
void report_line(std::string_view line);

// The library release integer; the day of the year on which the run started.
constexpr int library_release = 114004;
int run_start_day_number();

}  // namespace yarv

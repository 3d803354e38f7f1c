// The basic facts of a run: its command line, where it runs, and what went wrong in it.
#pragma once

#include <string>
#include <vector>

#include "frame/clock.h"
#include "frame/state_reset.h"
#include "frame/status.h"

namespace yarv::qvbas1 {

// Set before qvstrt: the program's arguments (without its own name) and how many words of each kind it
// allows.
inline std::vector<std::string> arguments;
inline int pgmaxallowedinfiles = 0;
inline int pgmaxallowedoutfiles = 0;
inline int pgmaxotherwordscommandline = 0;

// The standard command line, as qvpcml found it.
inline std::string qvcommandline;
inline bool sticml = false;  // -sti
inline bool cmfcml = false;  // -cmf
inline bool logcml = false;  // -log
inline bool loncml = false;  // -lon or -los
inline std::string stifil;
inline std::string cmdfil;
inline std::string logfil;
// The names given with "-in=" and "-out=", and the further words with their quotes removed. Each count
// (pgnuminfiles, pgnumoutfiles, pgnumotherwordscommandline) and each word's length
// (lenpgotherwordscmdline) is its vector's or string's own size; none is kept apart.
inline std::vector<std::string> pginfiles;
inline std::vector<std::string> pgoutfiles;
inline std::vector<std::string> pgotherwordscommandline;

// The run's first clock reading, taken once at start-up, kept whole rather than as its year (runstartyear), day
// number (runstartdayno) and seconds (runstartsecondsno): the total elapsed time is measured from its monotonic
// part, which those three cannot carry.
inline ClockReading runstart;
inline bool pgknowscputimes = false;
inline bool currentdirectoryknown = false;
inline std::string currentdirectory;
inline bool programfullpathnameknown = false;
inline std::string programfullpathname;
inline bool envvalueqvdirknown = false;
inline std::string envvalueqvdirasstring;
inline bool envvaluetempknown = false;
inline std::string envvaluetempasstring;

inline bool qvinternalerroroccurred = false;
inline bool arithmeticproblemfatal = true;
inline int numberarithmeticproblemsfound = 0;
inline bool intarithproblem = false;  // an integer formula overflowed
inline std::string iomsgstring;       // the system's text for the last failed open

// Run options for Header Array files.
inline bool writesparseha = true;         // real arrays may be written sparse
inline float sparsehamaxfraction = 0.4f;  // ... when at most this fraction of their values is nonzero
inline bool echosparseheaderreadswrites = false;
inline char writehav2char = 'n';  // version-2 headers: 'n' never, 'a' always, 'y' when needed

// The write type of the Solution, Environment and Equations files: "ha" or "4b".
inline std::string programslfilewritetype = "ha";
inline std::string programenvfilewritetype = "ha";
inline std::string programeqfilewritetype = "ha";

// Run options for MA48.
// "ma48 compress": "yes", "few" or "no". The words are held as they are, without the blank that pads "no" to
// the three characters of a fixed-width field: the readers compare the setting with these words ("no" in the
// advice on the LHS sizes, "yes" in the growth of the store), so a padded "no " would read as compressions
// on.
inline std::string compressma48a = "no";
inline std::string increasemmnzratema48 = "veryfast";  // "slow", "medium", "fast" or "veryfast"

// Processor seconds that MA48 has spent on compressing and on enlarging its arrays.
inline float totalcpuforcompressionsma48a = 0.0f;
inline float totalcpuforreallocatesma48 = 0.0f;

// Holds the left-hand side while its arrays are enlarged; a servant has one in its own directory.
inline std::string zgmnzworkfile = "qvxxx.w5k";

inline const StateReset options_reset{[] {
  reset_values(totalcpuforcompressionsma48a, totalcpuforreallocatesma48);
  zgmnzworkfile = "qvxxx.w5k";
  writesparseha = true;
  sparsehamaxfraction = 0.4f;
  echosparseheaderreadswrites = false;
  writehav2char = 'n';
  programslfilewritetype = programenvfilewritetype = programeqfilewritetype = "ha";
  compressma48a = "no";
  increasemmnzratema48 = "veryfast";
}};

// Whether the file on an allocated unit is a Header Array file.
void setqvishafile(int unit, bool is_header_array_file, Status& status);
bool getqvishafile(int unit, Status& status);

void reset();
inline const StateReset state_reset{reset};

}  // namespace yarv::qvbas1

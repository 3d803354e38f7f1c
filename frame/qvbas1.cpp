/*
 * Puts the run's facts back to their starting values and takes a new start time; the run options
 * are left alone, having their own StateReset in the header.
 */
#include "frame/qvbas1.h"

namespace yarv::qvbas1 {

void reset() {
  reset_values(arguments, pgmaxallowedinfiles, pgmaxallowedoutfiles, pgmaxotherwordscommandline);
  reset_values(qvcommandline, sticml, cmfcml, logcml, loncml, stifil, cmdfil, logfil, pginfiles, pgoutfiles,
               pgotherwordscommandline);
  reset_values(pgknowscputimes, currentdirectoryknown, currentdirectory, programfullpathnameknown,
               programfullpathname, envvalueqvdirknown, envvalueqvdirasstring, envvaluetempknown,
               envvaluetempasstring);
  reset_values(qvinternalerroroccurred, numberarithmeticproblemsfound, intarithproblem, iomsgstring);
  runstart = qvielaps();
  // Starts as true, matching its declaration, so it is not cleared with the flags above.
  arithmeticproblemfatal = true;
}

}  // namespace yarv::qvbas1

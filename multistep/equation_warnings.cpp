// The summary at the end of a run of the warnings about equations not satisfied very accurately.
#include "frame/common/fqwens.h"
#include "frame/common/mslave.h"
#include "frame/common/zgrcw1.h"
#include "manref/manref.h"
#include "multistep/accuracy.h"

namespace yarv {
namespace {

// More remaining warnings than this end the run.
constexpr int kMostWarnings = 100;

// The summary only informs: a failure to print it never becomes the run's status. Its lines are made in
// memory as they are written, so a lack of memory for one is such a failure too: that line is cut short and
// nothing leaves the summary, whose limit test still comes.
void inform(std::string_view piece, std::string_view text, std::int64_t integer) {
  Status own;
  write_as_memory_allows([&] { qvto1(piece, text, integer, own); });
}

void inform(std::string_view piece1, std::string_view piece2, std::string_view text1, std::string_view text2,
            std::int64_t integer) {
  Status own;
  write_as_memory_allows([&] { qvto2(piece1, piece2, text1, text2, integer, 0, own); });
}

// Ends the summary with its own error.
void end_with(std::string_view reason, Status& status) {
  const Routine routine("FQRENS", status);
  with_work_arrays(routine, [&] { routine.fail(reason); });
}

}  // namespace

void fqrens(int kept, Status& status) {
  const int total = fqwens.count;
  const bool automatic = zgrcw1.automatic_accuracy;
  bool explain = true;
  if (automatic) {
    if (total < 1) return;
    if (total == kept) {
      inform(R"(\n \%\%WARNING. There have been %i warnings about\n  %s)",
             "equations not being satisfied very accurately.", total);
    } else if (kept < 1) {
      inform(R"(\n \%\%INFORMATION. Although there have been %i warnings about)",
             R"(\n  equations not being satisfied very accurately, all\n%t)",
             "  such warnings were in subintervals which were redone.", " ", total);
      inform(R"( So you can ignore all of these warnings since redone\n%t)",
             "  subintervals do not affect the solution.", 0);
      explain = false;
    } else {
      inform(R"(\n \%\%WARNING. There have been %i warnings about)",
             R"(\n   equations not being satisfied very accurately in\n%t)",
             "   subintervals which were not redone.", " ", kept);
      inform(R"(\n There were also %i such warnings in subintervals which)",
             R"(\n  were redone. You can ignore warnings in these\n%t%t.)",
             "  redone subintervals since redone subintervals do not", " affect the solution", total - kept);
    }
  } else {
    // Two descriptions disagree on how this is reported: the general rule sends an inconsistency of the
    // program's own bookkeeping through the internal-error report, this routine's own list of calls has none.
    // We follow the routine's own: the count that is wrong is the main program's, not this routine's, and the
    // run ends on the status alone (exit code 1), as this routine's other failure does.
    if (kept != 0) return end_with("E-Expect NWENSAllOKSubint=0", status);
    if (total < 1) return;
    inform(R"(\n \%\%WARNING. There have been %i warnings about\n  %s)",
           "equations not being satisfied very accurately.", total);
  }
  if (explain) {
    inform(R"(\n The more of these not satisfied warnings there are,\n%s)",
           R"(\n  indeed that one or more of the LHS matrices is not %s.)",
           "   the more likely it is that the solution is not valid,", "really invertible", 0);
  }
  Status own;
  qvmanref::manreftt("qvd3.12.6.1", "[See Section 12.6.1 of QVD-3.]", own);
  const int remaining = automatic ? kept : total;
  if (remaining <= kMostWarnings) return;
  inform(R"(\n \%\% Because of the large number of not satisfied\n%s)",
         R"(\n  However ALL output files have been generated, so\n%s)",
         "   warnings, this program is ending with a fatal error.",
         "   otherwise it is as if no error occurred.", 0);
  inform(R"( \%\% We suggest you check your results VERY CAREFULLY)",
         R"(\n   since it is possible (even likely) they are not %s.)", "meaningful", " ", 0);
  // The message says that every output file is complete and stands: so they keep their names, although the
  // run now ends with an error, instead of being given up as the results of a failed run are. A servant's
  // results are its master's, which reads none from a servant that failed.
  if (!mslave::isslave) keep_results_despite_failure();
  end_with("E-Too many equations not well satisfied", status);
}

}  // namespace yarv

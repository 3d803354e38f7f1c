// The accuracy summaries of the latest extrapolation, kept for the Solution file.
#include <algorithm>
#include <string>
#include <vector>

#include "files/files.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/accuracy.h"

namespace yarv {

namespace {

// The header's lines, each as long as the longest without its trailing blanks.
struct SummaryLines {
  std::vector<std::string> lines;
  int length = 1;
};

SummaryLines summary_lines(const Array<FixedText<132>>& strings, int count) {
  SummaryLines summary;
  for (int line = 1; line <= count; ++line) {
    summary.lines.emplace_back(trimmed(strings(line).view()));
    summary.length = std::max(summary.length, static_cast<int>(summary.lines.back().size()));
  }
  return summary;
}

void write_summary(std::string_view header, char type, const Array<FixedText<132>>& strings, int count,
                   std::string_view one, std::string_view overall, std::string_view type_error,
                   const Routine& routine) {
  if (count < 1) return;
  std::string_view long_name;
  if (type == '1') {
    long_name = one;
  } else if (type == 'o') {
    long_name = overall;
  } else {
    return routine.internal_error({type_error, std::string(1, type)});
  }
  const SummaryLines summary = summary_lines(strings, count);
  // The summaries are written to the Solution file alone, and only while it is open, so its unit is taken
  // from zgun1 rather than passed in.
  put_strings(zgun1.slnun, header, summary.lines, summary.length, long_name, routine.status());
  routine.trace();
}

}  // namespace

void qvwiacs(std::string_view action, Status& status) {
  const Routine routine("QVWIACS", status);
  // The lines of each header are gathered in work memory of this routine, and the texts of its internal
  // errors and their notice are made on the heap: a lack of memory for any of them is its own allocation
  // failure.
  with_work_arrays(routine, [&] {
    const std::string echo(qveha());
    qvseha("off", status);
    if (routine.failed()) return;
    if (action == "i") {
      qvaccsum::numvarsumstrings = 0;
      qvaccsum::numdatasumstrings = 0;
      qvaccsum::varaccsumtype = ' ';
      qvaccsum::dataaccsumtype = ' ';
    } else if (action == "w") {
      // The summaries go to the Solution file, whose set-up gives it only the write type "ha" or "4b":
      // another is a fault of the program, refused before anything is written, as the writer of the file's
      // top refuses it.
      const std::string_view write_type = qvbas1::programslfilewritetype;
      if (write_type != "ha" && write_type != "4b") {
        return routine.internal_error({"E-Unexpected WriteType:", write_type});
      }
      write_summary("ACSV", qvaccsum::varaccsumtype, qvaccsum::varaccsumstrings, qvaccsum::numvarsumstrings,
                    "Variable Accuracy Summary", "Overall Variable Accuracy Summary", "E-Unexpected VarAccSumType:",
                    routine);
      if (!status.failed()) {
        write_summary("ACSD", qvaccsum::dataaccsumtype, qvaccsum::dataaccsumstrings, qvaccsum::numdatasumstrings,
                      "Updated Data Accuracy Summary", "Overall Updated Data Accuracy Summary",
                      "E-Unexpected DataAccSumType:", routine);
      }
    } else {
      return routine.internal_error({"E-Unexpected ACTION:", action});
    }
    // A failure, which ends the run, leaves the echo off.
    if (!status.failed()) qvseha(echo, status);
  });
}

}  // namespace yarv

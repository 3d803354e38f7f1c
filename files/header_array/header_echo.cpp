#include "files/header_array/header_echo.h"

#include <algorithm>

#include "files/header_array/size_texts.h"

namespace yarv {

bool is_special_header(std::string_view header) { return iccheq(header.substr(0, 2), "XX"); }

bool header_is_echoed(std::string_view header) { return qveha() != "off" && !is_special_header(header); }

void rprwhs(char action, char type, std::span<const int> sizes, std::string_view header, int line_width,
            Status& status) {
  const Routine routine("RPRWHS", status);
  if (qveha() == "off") return;
  // The echo is a string made here and written through the formatter, and the reports of its checks are lines
  // made in memory too: a lack of memory for any of them is this routine's own allocation failure, reported
  // under its name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] {
    // The action and the type are single characters by their type, so their length needs no check
    // ("E-length error").
    if ((action != 'r' && action != 'w') || (type != 'r' && type != 'i')) {
      return routine.internal_error("E-ACT or TYPE incorrect");
    }
    // The check writes its own report and trace with the status; this routine adds only its trace line.
    tstlei(std::ssize(sizes), 7, "E 1 110", status);
    if (routine.failed()) return;
    Dimensions7 all_sizes{1, 1, 1, 1, 1, 1, 1};
    std::copy(sizes.begin(), sizes.end(), all_sizes.begin());
    // The sizes end at the last one that is 0 or above 1, as qvcxsz2 finds it; two accounts of this echo end
    // them at the last one that is not 1 instead. The two differ only for a negative size at the end, and the
    // arrays echoed have none: their readers and writers refuse negative sizes before the echo.
    int ndim = -1;
    std::string text = concat(action == 'r' ? "(Read " : "(Written ", type == 'r' ? "real" : "integer",
                              " array, size ", qvcxsz2(ndim, all_sizes));
    // The text has no fixed room of 200 characters to be cut to: without a header it stays far below that,
    // and with one the line-width check holds it near the width, which every caller gives as 78.
    if (!header.empty()) {
      if (line_width <= std::ssize(text) + 1 + zbsll(header))
        return routine.internal_error("E-LINWID too small");
      text += concat(", header \"", trimmed(header), "\"");
    }
    qvto1("%t", text + ".)", 0, status);
  });
  routine.trace();
}

QuietHeaders::QuietHeaders() : previous_(qveha()) {
  Status own;
  qvseha("off", own);
}

QuietHeaders::QuietHeaders(const Status& status) : QuietHeaders() { status_ = &status; }

QuietHeaders::~QuietHeaders() {
  if (status_ != nullptr && status_->failed()) return;
  Status own;
  qvseha(previous_, own);
}

}  // namespace yarv

#include "files/header_array/size_texts.h"

#include <algorithm>

namespace yarv {

std::string qvcxsz(int ndim, const Dimensions7& sizes, Status& status) {
  const Routine routine("QVCXSZ", status);
  if (ndim > 7) {
    routine.internal_error("E-ACDIM is out of range");
    return {};
  }
  // The count is the caller's own: a negative one, which qvcxsz2 would work out, is a fault here. The sizes
  // beyond the count are taken as 1, so with a negative count every size is.
  Dimensions7 local_sizes{1, 1, 1, 1, 1, 1, 1};
  std::copy_n(sizes.begin(), std::clamp(ndim, 0, 7), local_sizes.begin());
  int local_ndim = ndim;
  // The text, and the report of a count that it does not keep, are strings made here: a lack of memory for
  // one is this routine's own allocation failure, reported under its name, and not an end of the run past its
  // trace.
  std::string text;
  with_work_arrays(routine, [&] {
    std::string made = qvcxsz2(local_ndim, local_sizes);
    if (local_ndim == ndim || (ndim == 0 && local_ndim == 1)) {
      text = std::move(made);
      return;
    }
    routine.say("ACDIM=%i but LocalAcdim=%i. Expect these equal.", ndim, local_ndim);
    if (!routine.failed()) routine.internal_error("E-LocalAcdim problem");
  });
  return text;
}

// The text is a string that grows to the digits written, so no field can be too short for it ("E-CHAR is not long
// enough").
std::string qvcxsz2(int& ndim, const Dimensions7& sizes) {
  if (ndim < 0) {
    ndim = 7;
    while (ndim > 0 && sizes[ndim - 1] != 0 && sizes[ndim - 1] <= 1) --ndim;
  }
  std::string text = ndim == 0 ? "1" : qvaitc(sizes[0]);
  // Only seven sizes are given: a count above seven writes those seven, rather than reading past them, and
  // comes back as seven.
  ndim = std::clamp(ndim, 1, 7);
  for (int dimension = 1; dimension < ndim; ++dimension) text += concat("x", qvaitc(sizes[dimension]));
  return text;
}

std::string qvcpsz(int ndim, const Dimensions7& firsts, const Dimensions7& sizes, Status& status) {
  const Routine routine("QVCPSZ", status);
  // The text is a string that grows to the items written, so no field can be too short for an item, a separator
  // or the closing parenthesis ("E-CHAR not long enough"). An array has seven dimensions at most and only seven
  // first indices and sizes are given, so a count above seven names those seven. The last index of an item is
  // worked out in 64 bits: first index and size are each 32-bit, and their sum can pass the 32-bit range.
  std::string text;
  // A lack of memory for the text, or for the lines of the internal-error notice, is this routine's own
  // allocation failure, reported under its name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] {
    if (ndim < 1) return routine.internal_error("E-Expected ACDIM at least 1");
    int free_dimensions = 0;
    for (int dimension = 0; dimension < std::min(ndim, 7); ++dimension) {
      const std::int64_t first = firsts[dimension];
      const int size = sizes[dimension];
      text += dimension == 0 ? "(" : ", ";
      if (first < 0) {
        text += concat("%", qvaitc(++free_dimensions));
      } else if (size < 0) {
        return routine.fail("E-Unexpected N value");
      } else {
        text += qvaitc(size == 0 ? 0 : first);
        if (size >= 2) text += concat("-", qvaitc(first + size - 1));
      }
    }
    text += ")";
  });
  if (status.failed()) return {};
  return text;
}

}  // namespace yarv

#include "files/header_array/size_texts.h"

#include <algorithm>

namespace yarv {

std::string qvcxsz(int ndim, const Dimensions7& sizes, Status& status) {
  if (ndim >= 0 && ndim <= 7) return qvcxsz2(ndim, sizes);
  Routine("QVCXSZ", status).internal_error("E-ACDIM is out of range");
  return {};
}

std::string qvcxsz2(int& ndim, const Dimensions7& sizes) {
  if (ndim < 0) {
    ndim = 7;
    while (ndim > 0 && sizes[ndim - 1] != 0 && sizes[ndim - 1] <= 1) --ndim;
  }
  std::string text = ndim == 0 ? "1" : qvaitc(sizes[0]);
  ndim = std::clamp(ndim, 1, 7);
  for (int dimension = 1; dimension < ndim; ++dimension) text += concat("x", qvaitc(sizes[dimension]));
  return text;
}

std::string qvcpsz(int ndim, const Dimensions7& firsts, const Dimensions7& sizes, Status& status) {
  const Routine routine("QVCPSZ", status);
  if (ndim < 1) {
    routine.internal_error("E-Expected ACDIM at least 1");
    return {};
  }
  std::string text;
  int free_dimensions = 0;
  for (int dimension = 0; dimension < std::min(ndim, 7); ++dimension) {
    const std::int64_t first = firsts[dimension];
    const int size = sizes[dimension];
    text += dimension == 0 ? "(" : ", ";
    if (first < 0) {
      text += concat("%", qvaitc(++free_dimensions));
    } else if (size < 0) {
      routine.fail("E-Unexpected N value");
      return {};
    } else {
      text += qvaitc(size == 0 ? 0 : first);
      if (size >= 2) text += concat("-", qvaitc(first + size - 1));
    }
  }
  return text + ")";
}

}  // namespace yarv

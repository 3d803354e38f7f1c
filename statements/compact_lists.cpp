#include "statements/compact_lists.h"

#include <algorithm>
#include <utility>

namespace yarv {
namespace {

constexpr int kLongestLine = 200;

// The line being composed; `room` is the number of characters still free of the line's width.
struct Line {
  int width;
  int room;
  std::string text;
  bool empty() const { return room >= width; }
};

// One number, after the separator when asked for and the line holds text. A number fits only when one
// position of the line stays free after it; a separator written before it stays when it does not fit.
bool prnumc(int number, bool separator, Line& line, Status& status) {
  if (separator && !line.empty()) {
    if (line.room >= 2) {
      line.text += ", ";
      line.room -= 2;
    } else if (line.room == 1) {
      line.text += ',';
      line.room = 0;
      return false;
    } else {
      return false;
    }
  }
  const std::string digits = qvpitc(number, status);
  if (std::ssize(digits) >= line.room) return false;
  line.text += digits;
  line.room -= static_cast<int>(digits.size());
  return true;
}

// A range "a - b", which moves to the next line whole when it does not fit.
bool prdshc(int first, int last, Line& line, Status& status) {
  const Routine routine("PRDSHC", status);
  const int needed = static_cast<int>(qvpitc(first, status).size() + qvpitc(last, status).size()) + 4 +
                     (line.empty() ? 0 : 2);
  if (line.room < needed) {
    if (!line.empty()) {
      line.text += ',';
      --line.room;
    }
    return false;
  }
  const bool fitted = prnumc(first, true, line, status);
  line.text += " - ";
  line.room -= 3;
  if (!fitted || !prnumc(last, false, line, status)) {
    routine.internal_error("E-Expected room");
    return false;
  }
  return true;
}

// One run, list[first] to list[last]; returns how many of its numbers were written.
int prseqc(std::span<const int> list, int first, int last, Line& line, const Routine& routine) {
  // The checks count the positions of the list from 1, as their messages show them.
  tstlei(1, first + 1, "E 1 110", routine.status());
  if (routine.status().failed()) return 0;
  tstlei(first + 1, last + 1, "E 1 120", routine.status());
  if (routine.status().failed()) return 0;
  if (last - first <= 1) {
    int written = 0;
    for (int i = first; i <= last; ++i) {
      if (!prnumc(list[i], true, line, routine.status())) break;
      ++written;
    }
    return written;
  }
  return prdshc(list[first], list[last], line, routine.status()) ? last - first + 1 : 0;
}

}  // namespace

CompactLine prcmpc(std::span<const int> list, int count, int offset, int width, Status& status) {
  const Routine routine("PRCMPC", status);
  CompactLine result;
  tstlei(0, offset, "E 1 110", status);
  if (routine.failed()) return result;
  tstlei(1, count, "E 1 120", status);
  if (routine.failed()) return result;
  tstlei(std::int64_t{offset} + count, static_cast<std::int64_t>(list.size()), "E 1 130", status);
  if (routine.failed()) return result;
  tstlei(1, width, "E 1 140", status);
  if (routine.failed()) return result;
  // A line is at most the longest line wide, whatever width is asked for.
  width = std::min(width, kLongestLine);
  // The line is a string with room for the whole width, taken before anything is written into it: a lack of
  // memory for it is this routine's allocation failure, and no line is composed.
  with_work_arrays(routine, [&] {
    Line line{width, width, {}};
    line.text.reserve(static_cast<std::size_t>(width));
    const int end = offset + count;
    for (int start = offset; start < end;) {
      int stop = start;
      while (stop + 1 < end && list[stop + 1] == list[stop] + 1) ++stop;
      const int written = prseqc(list, start, stop, line, routine);
      if (routine.failed()) return;
      result.numbers += written;
      if (written < stop - start + 1) break;
      start = stop + 1;
    }
    result.text = std::move(line.text);
  });
  if (routine.failed()) result.numbers = 0;
  return result;
}

void prcmp(int unit, std::span<const int> list, int count, int offset, int width, Status& status) {
  const Routine routine("PRCMP ", status);
  width = std::min(width, kLongestLine);
  // Every line, the first included, is composed by prcmpc, which refuses an empty list.
  while (true) {
    const CompactLine line = prcmpc(list, count, offset, width, status);
    if (routine.failed()) return;
    if (line.numbers == 0) return routine.fail("E-No room to write next part");
    // The formatter makes the line in memory: a lack of memory for it is this routine's allocation failure.
    with_work_arrays(routine, [&] {
      qvtog('u', unit, {" %s", R"(\x)", R"(\x)"}, {MessageArgument(line.text)}, status);
    });
    if (routine.failed()) return;
    if (line.numbers >= count) return;
    offset += line.numbers;
    count -= line.numbers;
  }
}

}  // namespace yarv

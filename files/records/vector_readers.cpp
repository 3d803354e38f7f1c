#include <algorithm>
#include <functional>
#include <optional>

#include "files/internal/read_failure.h"
#include "files/records/checker.h"
#include "files/records/record.h"
#include "files/records/vector_records.h"

namespace yarv {
namespace {

// Takes the first `count` of the record's `present` elements, to an offset (from 0) in the caller's array.
using TakeValues = std::function<void(InputRecord& record, std::size_t offset, std::size_t count, int present)>;

struct RunStyle {
  bool tagged = true;
  std::optional<std::string_view> size_name = {};  // makes lack of room a parameter problem
  bool cut_texts = false;                          // xmrcbd, which checks and reports a little differently
};

struct RecordCounts {
  std::string tag;
  int krec = 0;
  int total = 0;
  int here = 0;
};

RecordCounts take_counts(InputRecord& record, bool tagged) {
  return {tagged ? record.text(4) : std::string(), record.integer(), record.integer(), record.integer()};
}

bool has_room(std::int64_t needed, std::int64_t array_size, const RunStyle& style, const Routine& routine) {
  if (!style.size_name) return Checker::of_file(routine).at_most(needed, array_size, "E 3 240");
  if (needed <= array_size) return true;
  // The file holds more than the caller's array, whose size follows from what was read before: the report of
  // a size parameter, with its trace, but as the file's fault, without the internal-error notice.
  const Routine parameter("INCPAR", routine.status());
  qvto2(R"(\n (Parameter problem with '%t'.))", R"(\n (Current value is %i but should be at least %i.)\n)",
        *style.size_name, " ", array_size, needed, routine.status());
  say_file_is_damaged(routine.status());
  if (!parameter.failed()) parameter.fail("E-Parameter value problem");
  routine.trace();
  return false;
}

int read_checked_run(int unit, const RunStyle& style, std::int64_t array_size, int first,
                     const TakeValues& take, const Routine& routine) {
  const Checker check(routine);
  if (!check.at_most(1, first, "E 1 110")) return 0;
  // An empty array stands for one of a single element: callers size their arrays by a count that may be 0.
  if (!style.cut_texts && !check.at_most(first, std::max<std::int64_t>(array_size, 1), "E 1 120")) return 0;

  const Checker file = Checker::of_file(routine);
  std::optional<RecordCounts> previous;
  std::int64_t read = 0;
  do {
    InputRecord record(unit);
    const RecordCounts counts = take_counts(record, style.tagged);
    const std::int64_t offset = first - 1 + read;
    const std::int64_t fitting = std::min<std::int64_t>(counts.here, array_size - offset);
    if (fitting > 0) take(record, offset, fitting, counts.here);
    if (style.cut_texts ? failed_with_short_report(unit, record, routine) : record.failed(routine)) return 0;

    // Every tagged reader expects the tag of four blanks: no caller passes a tag, so none can differ in length
    // from the buffer it is read into ("E 1 130").
    if (!file.at_most(0, counts.here, "E 1 210") || !file.at_most(counts.here, counts.total, "E 1 220") ||
        !file.blank(counts.tag, "E 2 225")) {
      return 0;
    }
    const bool in_order = previous ? file.equal(counts.krec, previous->krec - 1, "E 2 230") &&
                                         file.equal(counts.total, previous->total, "E 4 250")
                                   : has_room(offset + counts.total, array_size, style, routine);
    if (!in_order) return 0;
    read += counts.here;
    previous = counts;
  } while (previous->krec > 1);
  return file.equal(read, previous->total, "E 4 260") ? previous->total : 0;
}

// The reports of the checks are made in memory: without it the reader fails with its own report and trace
// line, and nothing leaves it.
int read_run(int unit, const RunStyle& style, std::int64_t array_size, int first, const TakeValues& take,
             const Routine& routine) {
  int total = 0;
  with_work_arrays(routine, [&] { total = read_checked_run(unit, style, array_size, first, take, routine); });
  routine.trace();
  return total;
}

template <class T>
int read_numbers(int unit, const RunStyle& style, std::span<T> values, int first, const Routine& routine) {
  const auto take = [&](InputRecord& record, std::size_t offset, std::size_t count, int) {
    if constexpr (std::is_same_v<T, float>) {
      record.reals(values.subspan(offset, count));
    } else {
      record.integers(values.subspan(offset, count));
    }
  };
  return read_run(unit, style, std::ssize(values), first, take, routine);
}

int read_texts(int unit, const RunStyle& style, Texts texts, int first, int length, const Routine& routine) {
  const auto take = [&](InputRecord& record, std::size_t offset, std::size_t count, int) {
    for (std::size_t i = offset; i < offset + count && record.ok(); ++i) {
      record.text(texts[static_cast<std::int64_t>(i)].first(static_cast<std::size_t>(length)));
    }
  };
  return read_run(unit, style, texts.size(), first, take, routine);
}

// The counter of the next record; nothing after a failure.
std::optional<int> next_counter(int unit, bool tagged, std::string_view tag_code, const Routine& routine) {
  InputRecord record(unit, 8);
  const std::string tag = tagged ? record.text(4) : std::string();
  const int counter = record.integer();
  if (tagged && !record.ok() && !record.at_end()) qvto1(R"(23700:tfilpb="%t")", tag, 0, routine.status());
  if (record.failed(routine) || !Checker::of_file(routine).blank(tag, tag_code)) return std::nullopt;
  return counter;
}

// The frames of the records come from the file, so a frame that is not whole (a tag or a counter out of its
// order) is the fault of the file being read and is reported as such, not with the internal-error notice; a
// count of runs below 1 comes from the caller and is the program's fault. The tag is always four blanks, tested
// where each record is read, so no tag and buffer of unequal lengths can come in ("E 1 105"). The last record's
// counter is checked to be one less than 2, so it is 1 and its own test "E 2 150" cannot fail after "E 2 140".
void skip_checked_runs(int unit, bool tagged, int runs, const Routine& routine) {
  const Checker check(routine);
  // Two descriptions of the skip disagree on a count below 1: one reads nothing for it, the other refuses it
  // before anything is read. We follow the refusal: every caller that takes the count from a file skips only
  // when it is at least 1, so a count below 1 here is a fault of the program, which is better shown than
  // passed over.
  if (!check.at_most(1, runs, "E 1 110")) return;
  for (int run = 0; run < runs; ++run) {
    const std::optional<int> records = next_counter(unit, tagged, "E 2 115", routine);
    if (!records || !Checker::of_file(routine).at_most(1, *records, "E 2 120")) return;
    for (int expected = *records - 1; expected > 0; --expected) {
      const bool last = expected == 1;
      const std::optional<int> counter = next_counter(unit, tagged, last ? "E 2 135" : "E 2 125", routine);
      if (!counter || !Checker::of_file(routine).equal(*counter, expected, last ? "E 2 140" : "E 2 130")) return;
    }
  }
}

// The reports of a broken chain are made in memory, as the readers' are: without it the skipper fails with
// its own report and trace line, and nothing leaves it.
void skip_runs(int unit, bool tagged, int runs, const Routine& routine) {
  with_work_arrays(routine, [&] { skip_checked_runs(unit, tagged, runs, routine); });
  routine.trace();
}

}  // namespace

int rd1i1b(int unit, std::span<int> values, int first, Status& status) {
  return read_numbers(unit, {}, values, first, Routine("RD1I1B", status));
}

int r1r1bd(int unit, std::string_view size_name, std::span<float> values, int first, Status& status) {
  return read_numbers(unit, {.size_name = size_name}, values, first, Routine("R1R1BD", status));
}

int r1i1bd(int unit, std::string_view size_name, std::span<int> values, int first, Status& status) {
  return read_numbers(unit, {.size_name = size_name}, values, first, Routine("R1I1BD", status));
}

int rd1i1(int unit, std::span<int> values, int first, Status& status) {
  return read_numbers(unit, {.tagged = false}, values, first, Routine("RD1I1", status));
}

int rd1r1(int unit, std::span<float> values, int first, Status& status) {
  return read_numbers(unit, {.tagged = false}, values, first, Routine("RD1R1", status));
}

int rd1c1b(int unit, Texts texts, int first, Status& status) {
  return read_texts(unit, {}, texts, first, texts.length(), Routine("RD1C1B", status));
}

int r1c1bd(int unit, std::string_view size_name, Texts texts, int first, Status& status) {
  return read_texts(unit, {.size_name = size_name}, texts, first, texts.length(), Routine("R1C1BD", status));
}

int rd1c1(int unit, Texts texts, int first, Status& status) {
  return read_texts(unit, {.tagged = false}, texts, first, texts.length(), Routine("RD1C1", status));
}

int xmrcbd(int unit, std::string_view size_name, Texts texts, int first, int length, Status& status) {
  const Routine routine("XMRCBD", status);
  // The reports of its refusals are made in memory: without it the reader fails with its own report and trace
  // line, and nothing leaves it.
  bool refused = true;
  with_work_arrays(routine, [&] {
    const Checker check(routine);
    if (!check.at_most(1, first, "E 1 110") || !check.at_most(1, length, "E 1 140")) return;
    if (texts.size() > 0 && length > texts.length()) {
      routine.say(R"(\n  **STOP because of attempt to read)");
      routine.say("  more characters from unit %i", unit);
      routine.say("   than there is room for in the receiving");
      routine.say("    character variables.");
      routine.say("    LENTOREAD = %i", length);
      routine.say("    LEN(ARR(1)) = %i", texts.length());
      if (!routine.failed()) routine.fail("E-ATTEMPT TO READ TOO MANY CHARACTERS");
      return;
    }
    refused = false;
  });
  routine.trace();
  if (refused) return 0;
  return read_texts(unit, {.size_name = size_name, .cut_texts = true}, texts, first, length, routine);
}

int rd1irb(int unit, std::span<int> integers, std::span<float> reals, int first, Status& status) {
  // Where the array has room for only some of the record's pairs, the reals taken are those of the same pairs,
  // not the integers that follow them: the read is refused by the room check all the same, but what the
  // arrays hold afterwards is what the record holds.
  const auto take = [&](InputRecord& record, std::size_t offset, std::size_t count, int present) {
    record.integers(integers.subspan(offset, count));
    record.skip((present - static_cast<std::int64_t>(count)) * machine::chpi);
    record.reals(reals.subspan(offset, count));
  };
  return read_run(unit, {}, std::min(std::ssize(integers), std::ssize(reals)), first, take,
                  Routine("RD1IRB", status));
}

// Every caller steps over records whose tag is four blanks, and nothing reads a record's tag once the call is
// over, so neither the tag nor a buffer for it is an argument: each record's tag is read into the read's own
// buffer and checked to be blank, and there is no tag and buffer whose lengths could differ.
void skarb(int unit, int runs, Status& status) { skip_runs(unit, true, runs, Routine("SKARB", status)); }
void skar(int unit, int runs, Status& status) { skip_runs(unit, false, runs, Routine("SKAR", status)); }

}  // namespace yarv

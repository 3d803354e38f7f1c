#include <algorithm>
#include <functional>

#include "files/records/checker.h"
#include "files/records/record.h"
#include "files/records/vector_records.h"

namespace yarv {
namespace {

// Adds count elements to the record, from an offset (counted from 0) in the caller's array.
using AppendValues = std::function<void(OutputRecord& record, std::size_t offset, std::size_t count)>;

struct Run {
  bool tagged;
  std::int64_t array_size;
  int first;
  int count;
};

// The tag and the three counts share the record limit with the values.
int room_for_values(int limit, bool tagged) { return limit - (tagged ? 4 : 3); }

// The place of the slice is checked only when there is something to write, for the texts cut to a length too:
// the names of an empty set may start just past the end of the array that holds all names.
bool slice_is_valid(const Run& run, const Checker& check) {
  if (run.count <= 0) return check.at_most(0, run.count, "E 1 130");
  return check.at_most(1, run.first, "E 1 110") && check.at_most(run.first, run.array_size, "E 1 120") &&
         check.at_most(std::int64_t{run.first} + run.count - 1, run.array_size, "E 1 140");
}

void write_records(int unit, const Run& run, int capacity, const AppendValues& append, const Routine& routine) {
  const Checker check(routine);
  if (!check.at_most(1, capacity, "E 1 150")) return;
  // An empty vector is one record; with a capacity of 1 the count-down then starts from 0 and ends below it.
  int krec = (run.count - 1) / capacity + 1;
  int written = 0;
  do {
    const int here = std::min(run.count - written, capacity);
    OutputRecord record = run.tagged ? OutputRecord::tagged() : OutputRecord();
    record.integer(krec).integer(run.count).integer(here);
    if (here > 0) append(record, static_cast<std::size_t>(run.first - 1) + written, here);
    if (!record.write(unit, routine)) return;
    written += here;
    --krec;
  } while (written < run.count);
  (void)check.equal(krec, 0, "E 4 210");
}

template <class T>
void write_numbers(int unit, bool tagged, std::span<const T> values, int first, int count,
                   const Routine& routine) {
  const Run run{tagged, std::ssize(values), first, count};
  if (!slice_is_valid(run, Checker(routine))) return;
  constexpr bool real = std::is_same_v<T, float>;
  const auto append = [&](OutputRecord& record, std::size_t offset, std::size_t here) {
    if constexpr (real) {
      record.reals(values.subspan(offset, here));
    } else {
      record.integers(values.subspan(offset, here));
    }
  };
  write_records(unit, run, room_for_values(real ? machine::mmrlr : machine::mmrli, tagged), append, routine);
}

// The capacity follows from the texts' own length, even when only their first characters are written.
void write_texts(int unit, bool tagged, ConstTexts texts, int first, int count, int length,
                 const Routine& routine) {
  const Run run{tagged, texts.size(), first, count};
  const Checker check(routine);
  if (!slice_is_valid(run, check)) return;
  // For the writers of whole texts the length is the texts' own, so these two checks hold unless the texts
  // have no characters at all, of which no capacity could be computed: such texts are refused as a length below 1.
  if (length < 1) {
    // A length below 1 leaves only the routine's name in the trace, without the status.
    tstlei(1, length, "E 1 142", routine.status());
    return routine.trace();
  }
  if (!check.at_most(length, texts.length(), "E 1 145")) return;
  const auto append = [&](OutputRecord& record, std::size_t offset, std::size_t here) {
    for (std::size_t i = offset; i < offset + here; ++i) {
      record.text({texts[static_cast<std::int64_t>(i)].data(), static_cast<std::size_t>(length)});
    }
  };
  write_records(unit, run, room_for_values(machine::mmrlch, tagged) / texts.length(), append, routine);
}

// Runs a writer. The reports of its checks are made in memory: without it the writer fails with its own
// report and trace line, as it does when a record has none, and nothing leaves it.
template <class Write>
void guarded(std::string_view name, Status& status, Write write) {
  const Routine routine(name, status);
  with_work_arrays(routine, [&] { write(routine); });
  routine.trace();
}

}  // namespace

void wr1r1b(int unit, std::span<const float> values, int first, int count, Status& status) {
  guarded("WR1R1B", status,
          [&](const Routine& routine) { write_numbers(unit, true, values, first, count, routine); });
}

void wr1i1b(int unit, std::span<const int> values, int first, int count, Status& status) {
  guarded("WR1I1B", status,
          [&](const Routine& routine) { write_numbers(unit, true, values, first, count, routine); });
}

void wr1r1(int unit, std::span<const float> values, int first, int count, Status& status) {
  guarded("WR1R1", status,
          [&](const Routine& routine) { write_numbers(unit, false, values, first, count, routine); });
}

void wr1i1(int unit, std::span<const int> values, int first, int count, Status& status) {
  guarded("WR1I1", status,
          [&](const Routine& routine) { write_numbers(unit, false, values, first, count, routine); });
}

void wr1c1b(int unit, ConstTexts texts, int first, int count, Status& status) {
  guarded("WR1C1B", status, [&](const Routine& routine) {
    write_texts(unit, true, texts, first, count, texts.length(), routine);
  });
}

void xmpwcb(int unit, ConstTexts texts, int first, int count, int length, Status& status) {
  guarded("XMPWCB", status,
          [&](const Routine& routine) { write_texts(unit, true, texts, first, count, length, routine); });
}

void wr1c1(int unit, ConstTexts texts, int first, int count, Status& status) {
  guarded("WR1C1", status, [&](const Routine& routine) {
    write_texts(unit, false, texts, first, count, texts.length(), routine);
  });
}

void wr1irb(int unit, std::span<const int> integers, std::span<const float> reals, int first, int count,
            Status& status) {
  guarded("WR1IRB", status, [&](const Routine& routine) {
    const Run run{true, std::min(std::ssize(integers), std::ssize(reals)), first, count};
    if (!slice_is_valid(run, Checker(routine))) return;
    const auto append = [&](OutputRecord& record, std::size_t offset, std::size_t here) {
      record.integers(integers.subspan(offset, here)).reals(reals.subspan(offset, here));
    };
    write_records(unit, run, room_for_values(std::min(machine::mmrli, machine::mmrlr) / 2, true), append,
                  routine);
  });
}

}  // namespace yarv

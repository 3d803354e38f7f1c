#include "statements/range_checks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/cplog4.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgrcw2.h"
#include "statements/component_names.h"
#include "statements/internal/array_lookup.h"

namespace yarv {
namespace {

constexpr int kDebugAllRangeWarnings = 76;

// How the values of one kind are counted, named and judged.
struct WarningKind {
  int& count;
  int limit;
  std::string_view name;
  bool only_warns;
};

WarningKind warning_kind(TestedValues kind) {
  const char updated = zgrcw2.updated;
  switch (kind) {
    case TestedValues::initial:
      return {zgrcw1.initial_warnings, zgrcw1.max_initial_warnings, "Initial", zgrcw2.initial == 'w'};
    case TestedValues::updated:
      return {zgrcw1.updated_warnings, zgrcw1.max_updated_warnings, "Updated",
              updated == 'w' || updated == 'e'};
    case TestedValues::extrapolated: break;
  }
  return {zgrcw1.extrapolated_warnings, zgrcw1.max_extrapolated_warnings, "Extrapolated",
          updated == 'w' || updated == 'u'};
}

// The quiet comparisons keep a value that is not a number from raising the invalid-operation flag.
using OutOfRange = bool (*)(float value, float bound);
OutOfRange failing_comparison(std::string_view relation) {
  if (relation == "GE") return [](float value, float bound) { return std::isless(value, bound); };
  if (relation == "GT") return [](float value, float bound) { return std::islessequal(value, bound); };
  if (relation == "LE") return [](float value, float bound) { return std::isgreater(value, bound); };
  if (relation == "LT") return [](float value, float bound) { return std::isgreaterequal(value, bound); };
  return nullptr;
}

// A component of a write of part of the coefficient, by the elements of the part's own sets: a place within a
// subset is another element than the same place within the coefficient's set, and an argument fixed at an
// element has that element, not the first of its set.
std::string name_in_part(const RangeTest& test, Dimensions7 positions, Status& status) {
  for (std::size_t k = 0; k < test.part_elements.size() && k < positions.size(); ++k) {
    if (test.part_elements[k] >= 1) positions[k] = test.part_elements[k];
  }
  const std::size_t count = test.part_sets.size();
  if (count == 0) return std::string(trimmed(test.name));
  const std::string elements = qvatc2(std::span(positions).first(count), test.part_sets, ",", true, status);
  return count == 1 ? concat(trimmed(test.name), "(", elements, ")") : concat(trimmed(test.name), elements);
}

void count_and_report(const RangeTest& test, const Dimensions7& extents, int component, float value,
                      const Routine& routine) {
  Status& status = routine.status();
  const WarningKind kind = warning_kind(test.kind);
  ++kind.count;
  if (!cplog4.automatic_accuracy) {
    status = concat("W-", kind.name, " value out of range");
    if (kind.count > kind.limit && !zgdebg::debg(kDebugAllRangeWarnings)) return;
  }
  Dimensions7 positions{};
  qvcnta(component, extents, positions, status);
  if (status.failed()) return;
  const std::string name = test.part_sets.empty()
                               ? zgcvac(NameTable::coefficient, test.csno, positions, true, status)
                               : name_in_part(test, positions, status);
  routine.say(R"(\n \%\% Test that %t values of %t %t %t fails since)", lower_case(kind.name), test.name,
              test.relation, test.bound);
  routine.say("   %t=%r", name, value);
  // A value out of its range that only warns lets the run go on to its end, thousands of lines later: the
  // warning is said again there, where a modeller looks.
  if (kind.only_warns && !routine.failed()) {
    repeat_at_end(
        R"( \%\% Test that %t values of %t %t %t fails since\n   %t=%r)",
        {MessageArgument(lower_case(kind.name)), MessageArgument(test.name), MessageArgument(test.relation),
         MessageArgument(test.bound), MessageArgument(name), MessageArgument(value)});
  }
}

void act_on_failure(TestedValues kind, const SubintervalLimits& subinterval, RangeFlags& flags,
                    const Routine& routine) {
  if (!warning_kind(kind).only_warns) {
    flags.in_range = false;
    if (cplog4.automatic_accuracy) flags.contsi = false;
  }
  if (kind == TestedValues::initial) return;
  const bool at_minimum = static_cast<float>(subinterval.silen) <= subinterval.simin;
  if (cplog4.automatic_accuracy && at_minimum && subinterval.simina == 'c') {
    flags.contsi = true;
    routine.say("(But continuing since subinterval length is minimum.)");
  }
  if (flags.contsi) return;
  routine.say(kind == TestedValues::updated ? R"( Redoing this subinterval.\n)"
                                            : " (Will redo this subinterval.)");
}

struct RangeCheckRecord {
  char when = ' ';
  FixedText<2> relation;
  FixedText<20> bound;
  int csno = 0;
  std::vector<int> sets;
  FixedText<12> name;
  bool no_initial_test = false;
};

// A record that does not fit the model is the Auxiliary file's fault, not the program's: it is refused as a
// damaged file (exit code 1) rather than as an internal error, and the argument count is checked before it
// sizes the list of sets.
void read_range_check(int unit, RangeCheckRecord& check, const Routine& routine) {
  InputRecord key(unit);
  key.skip(4);
  const std::string actp = key.text(2);
  if (key.failed(routine)) return;
  if (actp != "cv") return refuse_damaged_files(routine, "E-Unexpected ACTP");

  InputRecord record(unit);
  record.skip(4);
  check.when = record.character();
  check.relation = record.text(2);
  check.bound = record.text(20);
  check.csno = record.integer();
  const int narg = record.integer();
  if (narg < 0 || narg > kMaxArguments) return refuse_damaged_files(routine, "E-NARG out of range");
  check.sets.resize(static_cast<std::size_t>(narg));
  record.integers(check.sets);
  check.name = record.text(12);
  check.no_initial_test = record.logical();
  if (record.failed(routine)) return;
  if (check.when != 's' && check.when != 'u') refuse_damaged_files(routine, "E-Unexpected WHEN");
}

bool check_applies(const RangeCheckRecord& check, const PassContext& context, const Routine& routine) {
  if (check.when == 'u') return zgrcw2.updated != 'n';
  if (zgrcw2.initial == 'n' || check.no_initial_test) return false;
  // The record's number serves only here, to look up the post-simulation flag: it is checked before it
  // indexes that table. The coefficient itself is found by its name.
  if (check.csno < 1 || check.csno > dqinc1::numcs) {
    refuse_damaged_files(routine, "E - csno out of range");
    return false;
  }
  const char postsim = dqinc1::cspostsim(check.csno);
  if (postsim == 'n') return context.kpass == 1 && zgpf1.kmstsl == 1 && context.kattmp == 1;
  if (postsim == 'y') return zgpostsim1.postsimpass3;
  routine.internal_error(std::string("E-Unexpected CSPOSTSIM value:") + postsim);
  return false;
}

// The number of the coefficient that a check names; its sets must be the check's, so that the extents fit its
// array. A name not in the table, or other sets, is refused as a damaged Auxiliary file.
int find_coefficient(const RangeCheckRecord& check, const Routine& routine) {
  for (int csno = 1; csno <= dqinc1::numcs; ++csno) {
    if (!icceq2(dqinc1::csnam(csno), check.name)) continue;
    if (!std::ranges::equal(check.sets, describe_array(ArrayKind::coefficient, csno).sets)) {
      refuse_damaged_files(routine, concat("E-Range check has other sets than ", check.name));
    }
    return csno;
  }
  refuse_damaged_files(routine, concat("E-Unknown coefficient ", check.name));
  return 0;
}

void make_range_check(PassContext& context, std::span<const float> values, bool& in_range,
                      const Routine& routine) {
  Status& status = routine.status();
  RangeCheckRecord check;
  read_range_check(context.axsun, check, routine);
  if (status.failed()) return;
  const bool applies = check_applies(check, context, routine);
  if (status.failed()) return;
  if (!applies) {
    context.range.contsi = true;
    return;
  }
  const bool initial = check.when == 's';
  if (initial) routine.say(" (Checking that values of '%t' are in the required range.)", check.name);
  if (routine.failed()) return;
  const int csno = find_coefficient(check, routine);
  if (status.failed()) return;
  // The flag is the caller's, not chosen by the kind of values that the record names: a record of updated
  // values among the data's checks still stops the run as one of the data's.
  RangeFlags flags{in_range, context.range.contsi};
  zgcuv({check.relation, check.bound, check.name, csno,
         initial ? TestedValues::initial : TestedValues::updated},
        sizes_of_sets(check.sets), values, context.subinterval, flags, status);
  if (routine.failed()) return;
  const bool failure_counts =
      initial ? zgrcw2.initial == 'y' : zgrcw2.updated == 'u' || zgrcw2.updated == 'b';
  in_range = flags.in_range || (!zgrcw1.automatic_accuracy && !failure_counts);
  context.range.contsi = flags.contsi;
}

void test_values(const RangeTest& test, const std::array<int, kMaxArguments>& extents,
                 std::span<const float> values, const SubintervalLimits& subinterval, RangeFlags& flags,
                 const Routine& routine) {
  // The bound and the relation come from the Auxiliary Statement file: one that no check can have is refused
  // as a damaged file, not as an internal error.
  const std::optional<float> bound = qvchtr(test.bound);
  if (!bound) return refuse_damaged_files(routine, "E-Not a real");
  const OutOfRange out_of_range = failing_comparison(test.relation);
  if (out_of_range == nullptr) return refuse_damaged_files(routine, concat("E-Unexpected OP:", test.relation));
  const std::int64_t count = value_count(extents);
  // Guards the reads below: the caller's array must hold every value that the extents name.
  if (count > std::ssize(values)) return routine.internal_error("E-Fewer values than the range check needs");

  const bool every_value = test.kind == TestedValues::initial || zgdebg::debg(kDebugAllRangeWarnings);
  bool any_failed = false;
  for (int k = 0; k < count && (every_value || !any_failed); ++k) {
    const float value = values[static_cast<std::size_t>(k)];
    if (!out_of_range(value, *bound)) continue;
    any_failed = true;
    count_and_report(test, extents, k + 1, value, routine);
    if (routine.failed()) return;
  }
  if (!any_failed) {
    flags.contsi = true;
    return;
  }
  act_on_failure(test.kind, subinterval, flags, routine);
  routine.trace();
}

void summarise_warnings(const Routine& routine) {
  std::int64_t total = 0;
  std::string kinds = " ";
  for (const TestedValues tested :
       {TestedValues::initial, TestedValues::updated, TestedValues::extrapolated}) {
    const WarningKind kind = warning_kind(tested);
    total += kind.count;
    if (kind.count > 0) kinds += concat(kind.name, " ");
  }
  if (total > 0) {
    routine.say(R"(\n \%\%WARNING. There have been %i range-check warnings.\x)"
                R"(\n  [Search for '\%\% Test that ' in your log \n%s)",
                total, "    file to see the first few of each type of these warnings.]");
    routine.say(R"(  These warnings relate to the following types of values:\n%t)", kinds);
  }
  if (zgbas1::naswn > 0) {
    routine.say(R"(\n \%\%WARNING. There have been %i warnings that an assertion failed.\x)"
                R"(\n  [Search for "\%\% Assertion " or "\%\% This assertion"\n%s)",
                zgbas1::naswn, " in your log file to see the first few of these warnings.]");
    routine.say(R"( The values of the Coefficients and Variables involved in\x)"
                R"(  these assertion failures are in Header Array file\n  "%t".)",
                zgbas1::assertfailfilename);
  }
  routine.trace();
}

}  // namespace

void zgirwa() {
  zgrcw1.max_initial_warnings = zgrcw1.max_updated_warnings = zgrcw1.max_extrapolated_warnings = 5;
  zgrcw1.initial_warnings = zgrcw1.updated_warnings = zgrcw1.extrapolated_warnings = 0;
  zgbas1::naswn = 0;
  zgbas1::mxaswn = 5;
  zgbas1::mxassfailpos = 20;
}

// Only the statement groups call it, and they hand over no caller code, so "E-Unexpected CALLER" cannot arise.
// Two routines' descriptions disagree on where the tested values lie: the range check's own has the group hand
// over the coefficient's array, the coefficient memory pools' own counts the range checks among the users of
// the post-simulation pools. We follow the range check's: the values are tested in the array that holds them,
// post-simulation coefficient or not, so no pool is needed.
void zgpcuv(PassContext& context, std::span<const float> values, bool& in_range, Status& status) {
  const Routine routine("ZGPCUV", status);
  // The texts and the list of sets read from the check's records, and its messages, are memory of this
  // routine's own: without it the check is its allocation failure, reported with its trace.
  with_work_arrays(routine, [&] { make_range_check(context, values, in_range, routine); });
}

// One set of sizes serves as the array's dimensions and as the extents to test: every caller tests the whole
// of the array it hands over, the range check of a statement group the coefficient over the current sizes of
// its sets, the writer of extrapolated updated data all the values it writes. So the values are visited in
// storage order over the extents alone; an empty set's extent of 0 leaves none to test.
void zgcuv(const RangeTest& test, const std::array<int, kMaxArguments>& extents,
           std::span<const float> values, const SubintervalLimits& subinterval, RangeFlags& flags,
           Status& status) {
  const Routine routine("ZGCUV", status);
  // The names and reports of the values out of range, and the copies of those that only warn, kept to be said
  // again at the end, are memory of this routine's own: without it the test is its allocation failure,
  // reported with its trace.
  with_work_arrays(routine, [&] { test_values(test, extents, values, subinterval, flags, routine); });
}

void zgerwa(Status& status) {
  const Routine routine("ZGERWA", status);
  // The list of kinds and the messages are memory of this routine's own: without it the summary is its
  // allocation failure, reported with its trace.
  with_work_arrays(routine, [&] { summarise_warnings(routine); });
}

}  // namespace yarv

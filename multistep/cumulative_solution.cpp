// The cumulative solution and the subtotals of the cumulatively-retained components on the Solution file.
#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/internal/pointer_lists.h"
#include "multistep/internal/solution_records.h"
#include "multistep/internal/subtotal_files.h"
#include "multistep/solution_file.h"

namespace yarv {
namespace {

using namespace multistep;

constexpr int kDescriptionLength = 77;
constexpr std::size_t kLongName = 70;

// The work arrays, taken before anything is read, each named in the report of a lack of memory for it. The
// columns of a group are filled in place, slot after slot, and written when the group is complete.
struct WorkArrays {
  std::vector<int> sbcomp;     // a subtotal's shocked components per condensed variable (NUMCVC)
  std::vector<float> sol_val;  // SolValArray: the retained results of the group's slots (TCNDR x G)
  std::vector<int> comp;       // CompArray: their shocked components per variable (NUMBVC x G)
  std::vector<int> list;       // ListArray: their lists one after the other (room for G x MMLIST)
  std::vector<std::string> descriptions;  // SubtotalDescArray: the description of every slot (S)
  std::vector<int> list_lengths;          // NumberInListArray: the list length of every slot (S)
  // cndcmp: the counts and the list of the retained components on the CND Work file; cmpwk3: the work of the
  // marking of their flags; cmpwk1: the flags, one per component of the results vector.
  RetainedRoom retained;
  std::vector<float> this_subtotal;  // ThisSubtotalSol: one slot's values over the results vector (MBNCOL)
};

// Takes room for `room` values, and fills the first `filled` of them with the value that `fill` makes (made
// here, as its memory is the array's too); without the memory, names the array before the allocation error is
// reported.
template <class T, class Fill = T (*)()>
bool take_array(const Routine& routine, std::string_view name, std::vector<T>& array, std::int64_t room,
                std::int64_t filled = 0, Fill fill = [] { return T{}; }) {
  try {
    array.reserve(static_cast<std::size_t>(std::max<std::int64_t>(room, 1)));
    array.assign(static_cast<std::size_t>(std::max<std::int64_t>(filled, 0)), fill());
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  std::vector<T>().swap(array);
  routine.say(R"(\n [Allocate failed at %t])", name);
  fail_allocation(routine);
  return false;
}

// The arrays for S slots packed G to a group, and the room in which the retained list of the CND Work file
// is read and its flags are marked, all before the file is opened.
bool take_work_arrays(int slots, int per_group, int nret, WorkArrays& work, const Routine& routine) {
  const std::int64_t group = per_group;
  const RetainedRoom::Sizes retained = RetainedRoom::sizes();
  if (!take_array(routine, "sbcomp", work.sbcomp, dqinc1::numcvc)) return false;
  if (!take_array(routine, "SolValArray", work.sol_val, std::int64_t{nret} * group)) return false;
  if (!take_array(routine, "CompArray", work.comp, std::int64_t{dqinc1::numbvc} * group)) return false;
  if (!take_array(routine, "ListArray", work.list, std::int64_t{std::max(dqinc5::mmlist, 1)} * group))
    return false;
  return take_array(routine, "SubtotalDescArray", work.descriptions, slots, slots,
                    [] { return std::string(kDescriptionLength, ' '); }) &&
         take_array(routine, "NumberInListArray", work.list_lengths, slots, slots) &&
         take_array(routine, "cndcmp", work.retained.list.counts, retained.counts) &&
         take_array(routine, "cndcmp", work.retained.list.list, retained.list) &&
         take_array(routine, "cmpwk3", work.retained.work, retained.work) &&
         take_array(routine, "cmpwk1", work.retained.flags, retained.flags) &&
         take_array(routine, "ThisSubtotalSol", work.this_subtotal, dqinc5::mbncol,
                    std::max(dqinc5::mbncol, 1));
}

std::string long_name(std::string_view text) { return std::string(text.substr(0, kLongName)); }

// The slot numbers, which count from 1, as digits without blanks.
std::string group_text(int first, int last, Status& status) {
  if (first == last) return concat("for subtotal number ", qvpitc(first, status));
  return concat("for subtotal numbers ", qvpitc(first, status), " to ", qvpitc(last, status));
}

std::string group_header(int group, char kind) {
  std::string digits = qvaitc(group);
  return concat(std::string(3 - std::min<std::size_t>(3, digits.size()), '0'), digits, std::string(1, kind));
}

// Per-condensed-variable counts spread over the condensed and backsolved variables, appended to the group's
// COMP array as the slot's column: a backsolved variable has no shocked components.
void spread_counts(std::span<const int> condensed_counts, std::vector<int>& comp, const Routine& routine) {
  const std::size_t column_start = comp.size();
  std::size_t next = 0;
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    const char stat = dqinc1::vcstat(vcno);
    if (stat == 'b') comp.push_back(0);
    if (stat != 'c') continue;
    // One condensed count per condensed variable: more variables than counts is a fault of the program.
    if (next >= condensed_counts.size()) return routine.internal_error("E-NUMCVC problem");
    comp.push_back(condensed_counts[next++]);
  }
  // One count per condensed or backsolved variable, as the COMP arrays list them: other counts would put each
  // column of a group's COMP array out of step with the variables, a fault of the program.
  if (std::ssize(comp) - static_cast<std::ptrdiff_t>(column_start) != dqinc1::numbvc) {
    return routine.internal_error("E-NUMBVC problem");
  }
}

class SubtotalSource {
 public:
  SubtotalSource(WorkArrays& work, const Routine& routine) : work_(work), routine_(routine) {}

  // The definition of subtotal `number` on the SBT file, which is read in order: its description goes to
  // `description`, its counts and its list to the group's COMP and LIST arrays.
  void read_definition(int number, std::string& description) {
    Status& status = routine_.status();
    if (!zglg1.sbt_open) return routine_.fail("E - Subtotal unit not open");
    const int unit = zgun1.sbtun;
    if (number == 1) qvrew(unit, status);
    if (routine_.failed()) return;
    InputRecord first(unit);
    first.text(4);
    const int read_number = first.integer();
    if (first.failed(routine_)) return;
    tsteqi(read_number, number, "E 2 450", status);
    if (routine_.failed()) return;
    InputRecord second(unit);
    second.text(4);
    description = second.text(kDescriptionLength);
    if (second.failed(routine_)) return;
    InputRecord third(unit);
    third.text(4);
    const int entries = third.integer();
    if (third.failed(routine_)) return;
    work_.sbcomp.assign(static_cast<std::size_t>(std::max(dqinc1::numcvc, 1)), 0);
    const int counted = rd1i1b(unit, work_.sbcomp, 1, status);
    if (routine_.failed()) return;
    tsteqi(counted, dqinc1::numcvc, "E 2 460", status);
    if (routine_.failed()) return;
    // The list is read into room for the longest list of a subtotal, after the lists of the group's slots
    // before it; the count it holds must be the one announced.
    std::vector<int>& list = work_.list;
    const std::size_t at = list.size();
    list.resize(at + static_cast<std::size_t>(std::max(dqinc5::mmlist, 1)), 0);
    const int listed = rd1i1b(unit, std::span<int>(list).subspan(at), 1, status);
    if (routine_.failed()) return;
    tsteqi(listed, entries, "E 2 470", status);
    if (routine_.failed()) return;
    list.resize(at + static_cast<std::size_t>(listed));
    spread_counts(std::span<const int>(work_.sbcomp).first(static_cast<std::size_t>(dqinc1::numcvc)),
                  work_.comp, routine_);
  }

  // The next entry of ENSUN, which must be subtotal `number`, read into ThisSubtotalSol.
  void read_results(int number) {
    Status& status = routine_.status();
    const EntryKey key = read_entry_key(zgun1.ensun, false, routine_);
    if (routine_.failed()) return;
    if (key.number != number) return routine_.fail("E-Unexepcted SubtNoRead (ENSUN)");
    const int count = r1r1bd(zgun1.ensun, "MBNCOL", work_.this_subtotal, 1, status);
    if (routine_.failed()) return;
    if (count != dqinc5::tbcol) return routine_.fail("E-TBCOL problem after R1R1BD");
  }

 private:
  WorkArrays& work_;
  const Routine& routine_;
};

// Appends the retained values (flag 1), in component order, to the group's results as the slot's column.
void pack(std::span<const float> values, const std::vector<int>& flags, int nret, std::vector<float>& results,
          const Routine& routine) {
  const std::size_t column_start = results.size();
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i] == 1) results.push_back(values[i]);
  }
  tsteqi(static_cast<int>(results.size() - column_start), nret, "E 1 110", routine.status());
}

class GroupWriter {
 public:
  GroupWriter(int slots, int per_group, int nret, WorkArrays& work, const Routine& routine)
      : slots_(slots), per_group_(per_group), nret_(nret), work_(work), routine_(routine) {}

  // The slot whose columns have just been filled in.
  void add() {
    ++added_;
    ++in_group_;
    if (in_group_ == per_group_ || added_ == slots_) flush();
  }

  void write_total(std::span<const float> retained) {
    Status& status = routine_.status();
    if (slots_ == 0) write_counts();
    if (routine_.failed()) return;
    static constexpr std::array<float, 1> none{0.0f};
    putrm(zgun1.slnun, "CUMS", retained.empty() ? std::span<const float>(none) : retained, {nret_, 1},
          {nret_, 1}, "Cumulative solution (cum-retained endogenous components only)", status);
    if (routine_.failed()) return;
    routine_.say(R"(\n (Final cumulative solution written to Solution file.))");
  }

  void write_descriptions() {
    Status& status = routine_.status();
    if (slots_ >= 1) {
      put_strings(zgun1.slnun, "STDS", work_.descriptions, kDescriptionLength, "Subtotal Descriptions",
                  status);
      if (routine_.failed()) return;
    }
    if (slots_ >= 2) {
      putiv(zgun1.slnun, "STNL", work_.list_lengths, 1, {slots_, 1},
            "Number in LIST arrays for all subtotals", status);
    }
    routine_.trace();
  }

 private:
  void write_counts() {
    Status& status = routine_.status();
    const std::array<int, 1> per_group{per_group_};
    putiv(zgun1.slnun, "NS1A", per_group, 1, {1, 1},
          "Number of subtotals in all dddS arrays (may be fewer in the last one)", status);
    if (routine_.failed()) return;
    const std::array<int, 2> sizes{slots_, nret_};
    putiv(zgun1.slnun, "STLS", sizes, 1, {2, 1},
          "Number of subtotals and total number of cum-retained endog components", status);
  }

  void flush() {
    Status& status = routine_.status();
    if (routine_.failed()) return;
    ++groups_;
    if (groups_ == 1) write_counts();
    if (routine_.failed()) return;
    const int columns = in_group_;
    in_group_ = 0;
    const std::string text = group_text(added_ - columns + 1, added_, status);
    if (routine_.failed()) return;
    static constexpr std::array<int, 1> no_integers{0};
    static constexpr std::array<float, 1> no_reals{0.0f};
    const auto integers = [](const std::vector<int>& values) {
      return values.empty() ? std::span<const int>(no_integers) : std::span<const int>(values);
    };
    const int entries = static_cast<int>(work_.list.size());
    putim(zgun1.slnun, group_header(groups_, 'C'), integers(work_.comp), {dqinc1::numbvc, columns},
          {dqinc1::numbvc, columns}, long_name(concat("COMP arrays ", text)), status);
    if (routine_.failed()) return;
    putiv(zgun1.slnun, group_header(groups_, 'L'), integers(work_.list), 1, {entries, 1},
          long_name(concat("LIST arrays ", text)), status);
    if (routine_.failed()) return;
    putrm(zgun1.slnun, group_header(groups_, 'S'),
          work_.sol_val.empty() ? std::span<const float>(no_reals) : std::span<const float>(work_.sol_val),
          {nret_, columns}, {nret_, columns},
          long_name(concat("Results ", text, " (cum-retained endog comps only)")), status);
    work_.comp.clear();
    work_.list.clear();
    work_.sol_val.clear();
  }

  int slots_;
  int per_group_;
  int nret_;
  WorkArrays& work_;
  const Routine& routine_;
  int added_ = 0;
  int in_group_ = 0;
  int groups_ = 0;
};

// The older layout of write type "4b": the same values as plain records under the two names STLS and CUMS,
// without groups, NS1A, STDS or STNL. Each slot is written as soon as its columns are filled in.
class PlainWriter {
 public:
  PlainWriter(int slots, int nret, WorkArrays& work, const Routine& routine)
      : slots_(slots), nret_(nret), work_(work), routine_(routine) {}

  void add(std::string_view description) {
    const int unit = zgun1.slnun;
    Status& status = routine_.status();
    if (routine_.failed()) return;
    if (added_ == 0) write_counts();
    if (routine_.failed()) return;
    ++added_;
    if (!OutputRecord::tagged().integer(added_).write(unit, routine_)) return;
    if (!OutputRecord::tagged().text(description, kDescriptionLength).write(unit, routine_)) return;
    wr1i1b(unit, work_.comp, 1, static_cast<int>(work_.comp.size()), status);
    if (!status.failed()) wr1i1b(unit, work_.list, 1, static_cast<int>(work_.list.size()), status);
    if (!status.failed()) wr1r1b(unit, work_.sol_val, 1, static_cast<int>(work_.sol_val.size()), status);
    work_.comp.clear();
    work_.list.clear();
    work_.sol_val.clear();
  }

  void write_total(std::span<const float> retained) {
    const int unit = zgun1.slnun;
    if (routine_.failed()) return;
    if (slots_ == 0) write_counts();
    if (routine_.failed()) return;
    if (!write_name_record(unit, "CUMS", routine_)) return;
    if (!OutputRecord::tagged().integer(nret_).write(unit, routine_)) return;
    wr1r1b(unit, retained, 1, static_cast<int>(retained.size()), routine_.status());
    if (routine_.failed()) return;
    routine_.say(R"(\n (Final cumulative solution written to Solution file.))");
  }

 private:
  void write_counts() {
    const int unit = zgun1.slnun;
    if (!write_name_record(unit, "STLS", routine_)) return;
    if (!OutputRecord::tagged().integer(slots_).write(unit, routine_)) return;
    (void)OutputRecord::tagged().integer(nret_).write(unit, routine_);
  }

  int slots_;
  int nret_;
  WorkArrays& work_;
  const Routine& routine_;
  int added_ = 0;
};

// The result of calculation k of the last subinterval as a slot: its values in ThisSubtotalSol and then the
// group's results, the components shocked in the whole simulation in the group's COMP and LIST arrays.
std::string calculation_slot(int k, const std::vector<int>& flags, int nret, WorkArrays& work,
                             const Routine& routine) {
  const std::span<float> values =
      std::span<float>(work.this_subtotal).first(static_cast<std::size_t>(dqinc5::tbcol));
  if (zgmemwf::usemstsolwk) {
    // The results of the calculations are kept on their work file: the calculation's total is read back from
    // there, whether or not MSTSOL stands in memory at the time.
    dqinc5::readpartmstsol(1, k, values, routine.status());
    if (routine.failed()) return {};
  } else {
    for (int i = 1; i <= dqinc5::tbcol; ++i) values[static_cast<std::size_t>(i - 1)] = dqinc5::mstsol(i, 1, k);
  }
  pack(values, flags, nret, work.sol_val, routine);
  if (routine.failed()) return {};
  // The shock counts are one per condensed variable, and a COMP column holds one per condensed or backsolved
  // variable, 0 for a backsolved one: they are spread as a subtotal's are, for copied as they stand they
  // would be set against other variables wherever a backsolved variable comes before a condensed one.
  work.sbcomp.assign(static_cast<std::size_t>(std::max(dqinc1::numcvc, 1)), 0);
  for (int c = 1; c <= dqinc1::numcvc; ++c) work.sbcomp[static_cast<std::size_t>(c - 1)] = dqinc1::shcomp(c);
  spread_counts(std::span<const int>(work.sbcomp).first(static_cast<std::size_t>(dqinc1::numcvc)), work.comp,
                routine);
  if (routine.failed()) return {};
  // The shock list may be longer than the longest list of a subtotal, for which the LIST array has room: it
  // then grows.
  if (dqinc5::tshlst > 0)
    work.list.insert(work.list.end(), dqinc5::shlst.begin(), dqinc5::shlst.begin() + dqinc5::tshlst);
  return concat("Results from the ", qvaitc(dqinc5::mstsl(k)), "-step solution");
}

void write_cumulative_results(char ssl, const Routine& routine) {
  Status& status = routine.status();
  // The length of a record of reals is the record writers' own limit (machine::mmrlr), so it is not looked up
  // here.
  if (ssl != 'a' && ssl != 'l' && ssl != 'n')
    return routine.fail({"E-Unexpected SSL: ", std::string(1, ssl)});
  const std::string_view write_type = qvbas1::programslfilewritetype;
  if (write_type != "ha" && write_type != "4b")
    return routine.internal_error({"E-Unexpected WriteType:", write_type});
  const int nsubto = dqinc5::nsubto;
  const int nmstsl = zgpf1.nmstsl;
  const int extra = ssl == 'a' ? nmstsl : ssl == 'l' ? 1 : 0;
  const int slots = nsubto + extra;
  const bool plain = write_type == "4b";
  // Write type 4b writes each slot as soon as it is read: its arrays hold one slot.
  const int per_group = plain ? 1 : std::max((slots - 1) / 999 + 1, zgdebg::debg(172) ? 2 : 1);
  if (nsubto >= 1) {
    if (!zglg1.ens_open) return routine.internal_error("E-Expect ENSOP to be true");
    qvrew(zgun1.ensun, status);
    if (routine.failed()) return;
  }
  // TCNDR, set when the top of the Solution file was written, is the number of retained components, and
  // every column must pack to it.
  const int nret = dqinc1::tcndr;
  WorkArrays work;
  if (!take_work_arrays(slots, per_group, nret, work, routine)) return;

  // The retained components are those of CMND, read and marked in the room taken for them.
  const std::optional<RetainedComponents> components = read_retained_components(routine, &work.retained);
  if (!components) return;
  const std::vector<int>& flags = components->flags;

  const HeaderEchoOff echo_off(status);
  SubtotalSource source(work, routine);
  GroupWriter writer(slots, per_group, nret, work, routine);
  PlainWriter plain_writer(slots, nret, work, routine);
  for (int s = 1; s <= slots; ++s) {
    std::string& description = work.descriptions[static_cast<std::size_t>(s - 1)];
    const std::size_t list_start = work.list.size();
    if (s <= nsubto) {
      source.read_results(s);
      if (routine.failed()) return;
      source.read_definition(s, description);
      if (routine.failed()) return;
      pack(std::span<const float>(work.this_subtotal).first(static_cast<std::size_t>(dqinc5::tbcol)), flags,
           nret, work.sol_val, routine);
    } else {
      description = calculation_slot(ssl == 'a' ? s - nsubto : nmstsl, flags, nret, work, routine);
    }
    if (routine.failed()) return;
    work.list_lengths[static_cast<std::size_t>(s - 1)] = static_cast<int>(work.list.size() - list_start);
    if (plain) {
      plain_writer.add(description);
    } else {
      writer.add();
    }
    if (routine.failed()) return;
    routine.say(R"(\n Subtotal %i written to Solution file.)", s);
    if (routine.failed()) return;
  }
  // The total's retained values are packed into the group's results, which the last group has left empty.
  pack(dqinc5::endsol.slice(1, dqinc5::tbcol), flags, nret, work.sol_val, routine);
  if (routine.failed()) return;
  if (plain) {
    plain_writer.write_total(work.sol_val);
    return routine.trace();
  }
  writer.write_total(work.sol_val);
  if (routine.failed()) return;
  writer.write_descriptions();
}

}  // namespace

void zgcmst(char ssl, Status& status) {
  const Routine routine("ZGCMST", status);
  with_work_arrays(routine, [&] { write_cumulative_results(ssl, routine); });
}

void wrvctp(Status& status) {
  wrvctp(zgun1.slnun, qvbas1::programslfilewritetype, 'b', dqinc1::bvctp.slice(1, dqinc1::numbvc), status);
}

}  // namespace yarv

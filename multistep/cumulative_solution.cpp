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

// One column of the subtotal headers: a subtotal, or the result of one calculation of the last subinterval.
struct Slot {
  std::vector<int> counts;  // shocked components of each condensed or backsolved variable
  std::vector<int> list;
  std::string description;
  std::vector<float> retained;  // the retained results
};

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

// Per-condensed-variable counts spread over the condensed and backsolved variables: a backsolved variable
// has no shocked components.
std::vector<int> spread_counts(std::span<const int> condensed_counts, const Routine& routine) {
  std::vector<int> counts;
  std::size_t next = 0;
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    const char stat = dqinc1::vcstat(vcno);
    if (stat == 'b') counts.push_back(0);
    if (stat != 'c') continue;
    // One condensed count per condensed variable: more variables than counts is a fault of the program.
    if (next >= condensed_counts.size()) {
      routine.internal_error("E-NUMCVC problem");
      return {};
    }
    counts.push_back(condensed_counts[next++]);
  }
  // One count per condensed or backsolved variable, as the COMP arrays list them: other counts would put each
  // column of a group's COMP array out of step with the variables, a fault of the program.
  if (std::ssize(counts) != dqinc1::numbvc) {
    routine.internal_error("E-NUMBVC problem");
    return {};
  }
  return counts;
}

class SubtotalSource {
 public:
  explicit SubtotalSource(const Routine& routine) : routine_(routine) {}

  // The definition of subtotal `number` on the SBT file, which is read in order.
  void read_definition(int number, Slot& slot) {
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
    slot.description = second.text(kDescriptionLength);
    if (second.failed(routine_)) return;
    InputRecord third(unit);
    third.text(4);
    const int entries = third.integer();
    if (third.failed(routine_)) return;
    std::vector<int> counts(static_cast<std::size_t>(std::max(dqinc1::numcvc, 1)));
    const int counted = rd1i1b(unit, counts, 1, status);
    if (routine_.failed()) return;
    tsteqi(counted, dqinc1::numcvc, "E 2 460", status);
    if (routine_.failed()) return;
    // The list is read into room for the longest list of a subtotal; the count it holds must be the one announced.
    slot.list.assign(static_cast<std::size_t>(std::max(dqinc5::mmlist, 1)), 0);
    const int listed = rd1i1b(unit, slot.list, 1, status);
    if (routine_.failed()) return;
    tsteqi(listed, entries, "E 2 470", status);
    if (routine_.failed()) return;
    slot.list.resize(static_cast<std::size_t>(listed));
    counts.resize(static_cast<std::size_t>(dqinc1::numcvc));
    slot.counts = spread_counts(counts, routine_);
  }

  // The next entry of ENSUN, which must be subtotal `number`.
  std::vector<float> read_results(int number) {
    Status& status = routine_.status();
    const EntryKey key = read_entry_key(zgun1.ensun, false, routine_);
    if (routine_.failed()) return {};
    if (key.number != number) {
      routine_.fail("E-Unexepcted SubtNoRead (ENSUN)");
      return {};
    }
    std::vector<float> values(static_cast<std::size_t>(std::max(dqinc5::mbncol, 0)));
    const int count = r1r1bd(zgun1.ensun, "MBNCOL", values, 1, status);
    if (routine_.failed()) return {};
    if (count != dqinc5::tbcol) {
      routine_.fail("E-TBCOL problem after R1R1BD");
      return {};
    }
    return values;
  }

 private:
  const Routine& routine_;
};

std::vector<float> pack(std::span<const float> values, const std::vector<int>& flags, int nret, const Routine& routine) {
  std::vector<float> packed;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i] == 1) packed.push_back(values[i]);
  }
  tsteqi(static_cast<int>(packed.size()), nret, "E 1 110", routine.status());
  return packed;
}

class GroupWriter {
 public:
  GroupWriter(int slots, int per_group, int nret, const Routine& routine)
      : slots_(slots), per_group_(per_group), nret_(nret), routine_(routine) {}

  void add(Slot slot) {
    group_.push_back(std::move(slot));
    ++added_;
    if (std::ssize(group_) == per_group_ || added_ == slots_) flush();
  }

  void write_total(std::span<const float> retained) {
    Status& status = routine_.status();
    if (slots_ == 0) write_counts();
    if (routine_.failed()) return;
    const std::vector<float> padded = retained.empty() ? std::vector<float>{0.0f}
                                                       : std::vector<float>(retained.begin(), retained.end());
    putrm(zgun1.slnun, "CUMS", padded, {nret_, 1}, {nret_, 1},
          "Cumulative solution (cum-retained endogenous components only)", status);
    if (routine_.failed()) return;
    routine_.say(R"(\n (Final cumulative solution written to Solution file.))");
  }

  void write_descriptions() {
    Status& status = routine_.status();
    if (slots_ >= 1) {
      put_strings(zgun1.slnun, "STDS", descriptions_, kDescriptionLength, "Subtotal Descriptions", status);
      if (routine_.failed()) return;
    }
    if (slots_ >= 2) {
      putiv(zgun1.slnun, "STNL", list_lengths_, 1, {slots_, 1}, "Number in LIST arrays for all subtotals", status);
    }
    routine_.trace();
  }

 private:
  void write_counts() {
    Status& status = routine_.status();
    const std::vector<int> per_group{per_group_};
    putiv(zgun1.slnun, "NS1A", per_group, 1, {1, 1},
          "Number of subtotals in all dddS arrays (may be fewer in the last one)", status);
    if (routine_.failed()) return;
    const std::vector<int> sizes{slots_, nret_};
    putiv(zgun1.slnun, "STLS", sizes, 1, {2, 1},
          "Number of subtotals and total number of cum-retained endog components", status);
  }

  void flush() {
    Status& status = routine_.status();
    if (routine_.failed()) return;
    ++groups_;
    if (groups_ == 1) write_counts();
    if (routine_.failed()) return;
    const int first = added_ - static_cast<int>(group_.size()) + 1;
    const std::string text = group_text(first, added_, status);
    if (routine_.failed()) return;
    const int columns = static_cast<int>(group_.size());
    std::vector<int> counts;
    std::vector<int> list;
    std::vector<float> results;
    for (const Slot& slot : group_) {
      counts.insert(counts.end(), slot.counts.begin(), slot.counts.end());
      list.insert(list.end(), slot.list.begin(), slot.list.end());
      results.insert(results.end(), slot.retained.begin(), slot.retained.end());
      descriptions_.push_back(slot.description);
      list_lengths_.push_back(static_cast<int>(slot.list.size()));
    }
    const int entries = static_cast<int>(list.size());
    if (list.empty()) list.push_back(0);
    if (results.empty()) results.push_back(0.0f);
    if (counts.empty()) counts.push_back(0);
    putim(zgun1.slnun, group_header(groups_, 'C'), counts, {dqinc1::numbvc, columns}, {dqinc1::numbvc, columns},
          long_name(concat("COMP arrays ", text)), status);
    if (routine_.failed()) return;
    putiv(zgun1.slnun, group_header(groups_, 'L'), list, 1, {entries, 1}, long_name(concat("LIST arrays ", text)),
          status);
    if (routine_.failed()) return;
    putrm(zgun1.slnun, group_header(groups_, 'S'), results, {nret_, columns}, {nret_, columns},
          long_name(concat("Results ", text, " (cum-retained endog comps only)")), status);
    group_.clear();
  }

  int slots_;
  int per_group_;
  int nret_;
  const Routine& routine_;
  std::vector<Slot> group_;
  int added_ = 0;
  int groups_ = 0;
  std::vector<std::string> descriptions_;
  std::vector<int> list_lengths_;
};

// The older layout of write type "4b": the same values as plain records under the two names STLS and CUMS,
// without groups, NS1A, STDS or STNL.
class PlainWriter {
 public:
  PlainWriter(int slots, int nret, const Routine& routine) : slots_(slots), nret_(nret), routine_(routine) {}

  void add(const Slot& slot) {
    const int unit = zgun1.slnun;
    Status& status = routine_.status();
    if (routine_.failed()) return;
    if (added_ == 0) write_counts();
    if (routine_.failed()) return;
    ++added_;
    if (!OutputRecord::tagged().integer(added_).write(unit, routine_)) return;
    if (!OutputRecord::tagged().text(slot.description, kDescriptionLength).write(unit, routine_)) return;
    wr1i1b(unit, slot.counts, 1, static_cast<int>(slot.counts.size()), status);
    if (!status.failed()) wr1i1b(unit, slot.list, 1, static_cast<int>(slot.list.size()), status);
    if (!status.failed()) wr1r1b(unit, slot.retained, 1, static_cast<int>(slot.retained.size()), status);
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
  const Routine& routine_;
  int added_ = 0;
};

Slot calculation_slot(int k, const std::vector<int>& flags, int nret, const Routine& routine) {
  Slot slot;
  std::vector<float> values(static_cast<std::size_t>(dqinc5::tbcol));
  if (zgmemwf::usemstsolwk) {
    // The results of the calculations are kept on their work file: the calculation's total is read back from
    // there, whether or not MSTSOL stands in memory at the time.
    dqinc5::readpartmstsol(1, k, values, routine.status());
    if (routine.failed()) return slot;
  } else {
    for (int i = 1; i <= dqinc5::tbcol; ++i) values[static_cast<std::size_t>(i - 1)] = dqinc5::mstsol(i, 1, k);
  }
  slot.retained = pack(values, flags, nret, routine);
  slot.description = concat("Results from the ", qvaitc(dqinc5::mstsl(k)), "-step solution");
  // The shock counts are one per condensed variable, and a COMP column holds one per condensed or backsolved
  // variable, 0 for a backsolved one: they are spread as a subtotal's are, for copied as they stand they
  // would be set against other variables wherever a backsolved variable comes before a condensed one.
  std::vector<int> condensed(static_cast<std::size_t>(dqinc1::numcvc));
  for (int c = 1; c <= dqinc1::numcvc; ++c) condensed[static_cast<std::size_t>(c - 1)] = dqinc1::shcomp(c);
  slot.counts = spread_counts(condensed, routine);
  if (dqinc5::tshlst > 0) slot.list.assign(dqinc5::shlst.begin(), dqinc5::shlst.begin() + dqinc5::tshlst);
  return slot;
}

// The work arrays are vectors sized as the slots are read, not named arrays allocated up front, so a lack of
// memory has no array of its own to name: it is reported as the routine's allocation failure (qvaerr and the
// routine's trace) by zgcmst below, without a line saying at which array the allocation failed.
void write_cumulative_results(char ssl, const Routine& routine) {
  Status& status = routine.status();
  // The length of a record of reals is the record writers' own limit (machine::mmrlr), so it is not looked up
  // here.
  if (ssl != 'a' && ssl != 'l' && ssl != 'n') return routine.fail(concat("E-Unexpected SSL: ", std::string(1, ssl)));
  const std::string_view write_type = qvbas1::programslfilewritetype;
  if (write_type != "ha" && write_type != "4b") return routine.internal_error(concat("E-Unexpected WriteType:", write_type));
  const int nsubto = dqinc5::nsubto;
  const int nmstsl = zgpf1.nmstsl;
  const int extra = ssl == 'a' ? nmstsl : ssl == 'l' ? 1 : 0;
  const int slots = nsubto + extra;
  const int per_group = std::max((slots - 1) / 999 + 1, zgdebg::debg(172) ? 2 : 1);
  if (nsubto >= 1) {
    if (!zglg1.ens_open) return routine.internal_error("E-Expect ENSOP to be true");
    qvrew(zgun1.ensun, status);
    if (routine.failed()) return;
  }

  // The retained components are those of CMND; TCNDR, set when the top of the Solution file was written, is
  // their number, and every column must pack to it.
  const std::optional<RetainedComponents> components = read_retained_components(routine);
  if (!components) return;
  const std::vector<int>& flags = components->flags;
  const int nret = dqinc1::tcndr;

  const HeaderEchoOff echo_off(status);
  SubtotalSource source(routine);
  const bool plain = write_type == "4b";
  GroupWriter writer(slots, per_group, nret, routine);
  PlainWriter plain_writer(slots, nret, routine);
  for (int s = 1; s <= slots; ++s) {
    Slot slot;
    if (s <= nsubto) {
      const std::vector<float> values = source.read_results(s);
      if (routine.failed()) return;
      source.read_definition(s, slot);
      if (routine.failed()) return;
      slot.retained = pack(values, flags, nret, routine);
    } else {
      slot = calculation_slot(ssl == 'a' ? s - nsubto : nmstsl, flags, nret, routine);
    }
    if (routine.failed()) return;
    if (plain) {
      plain_writer.add(slot);
    } else {
      writer.add(std::move(slot));
    }
    if (routine.failed()) return;
    routine.say(R"(\n Subtotal %i written to Solution file.)", s);
    if (routine.failed()) return;
  }
  const std::vector<float> total = pack(dqinc5::endsol.slice(1, dqinc5::tbcol), flags, nret, routine);
  if (routine.failed()) return;
  if (plain) {
    plain_writer.write_total(total);
    return routine.trace();
  }
  writer.write_total(total);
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

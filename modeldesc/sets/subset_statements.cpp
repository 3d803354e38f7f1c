// The three kinds of subset statement.
#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "exprs/exprs.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgtpsi.h"
#include "manref/manref.h"
#include "modeldesc/internal/set_support.h"
#include "modeldesc/run_tables.h"
#include "modeldesc/subsets.h"

namespace yarv {
namespace {

using namespace dqinc5;

// The names by which a statement's messages call its sets.
struct SetNames {
  std::string small;
  std::string big;
};

SetNames read_set_names(InputRecord& record) { return {record.text(12), record.text(12)}; }

bool pass_key_record(const Routine& routine, std::string_view caller, int unit) {
  if (caller == "zg") return read_key_record(routine, unit, "ss");
  if (caller != "dq") routine.internal_error("E-Unexpected CALLER");
  return caller == "dq";
}

// A record that does not fit together. The model's own statements come from the Auxiliary Statement file,
// so there it is the file's fault; the instructions of the extra statements are this program's own, so
// there it is a fault of the program.
void refuse_record(const Routine& routine, std::string_view caller, std::string_view reason) {
  if (caller == "zg") return refuse_damaged_files(routine, reason);
  routine.internal_error(reason);
}

bool carried_out_now(char postsim, bool fstpas) {
  if (postsim == 'y') return zgpostsim1.postsimpass2;
  return postsim == 'n' && (zgprei.dopre ? zgprei.prelim : fstpas);
}

// The pass on which a subset's words are placed, and its map checked. Where a run has no preliminary pass, an
// ordinary subset's statement is carried out on the first pass instead; that is only the accurate run after
// an approximate one, whose preliminary pass placed and checked the words that the statement now fills again.
bool placed_on_this_pass(int ssno) {
  return (zgprei.prelim && sspostsim(ssno) == 'n') || (zgpostsim1.postsimpass2 && sspostsim(ssno) == 'y');
}

bool begin_statement(const Routine& routine, int ssno, const SetNames& names) {
  routine.say("'%t' as a subset of '%t'", names.small, names.big);
  // The number indexes the subset tables (its sets, its start, its offset); one outside them would reach past
  // their rows, so it is refused before any of them is read.
  return !routine.failed() && auxiliary_value_ok(routine, "a subset number", ssno, 1, numss);
}

// The record's sets must be those by which the rest of the program knows the subset.
bool require_sets_of(const Routine& routine, int ssno, int litsn, int bigsn) {
  return auxiliary_value_ok(routine, "the small set of a subset", litsn, ssltsn(ssno), ssltsn(ssno)) &&
         auxiliary_value_ok(routine, "the big set of a subset", bigsn, ssbgsn(ssno), ssbgsn(ssno)) &&
         require_built_set(routine, litsn) && require_built_set(routine, bigsn);
}

bool mapping_fits(const Routine& routine, int ssno, int litsn) {
  incpar(std::int64_t{ssmpst(ssno)} + ssz(litsn) - 1, dqinc6::dssmp, "DSSMP", routine.status());
  return !routine.failed();
}

bool mapping_is_placed(const Routine& routine, int ssno) {
  if (ssmpst(ssno) <= 0) routine.internal_error("E-Expect SSMPST(SSNO) > 0");
  return ssmpst(ssno) > 0;
}

// A refused offset is not stored: the subset keeps what it had, as one whose elements are refused keeps its
// words, and the difference of two far-apart starts need not fit the table's integers.
void offset_from_starts(const Routine& routine, int ssno, const SetNames& names) {
  const std::int64_t offset = std::int64_t{stist(ssltsn(ssno))} - stist(ssbgsn(ssno));
  if (offset >= 0 && offset + ssz(ssltsn(ssno)) <= ssz(ssbgsn(ssno))) {
    ssios(ssno) = static_cast<int>(offset);
    return;
  }
  routine.say(R"(\n The %t element of '%t' is not in '%t'.)", offset < 0 ? "first" : "last", names.small,
              names.big);
  if (!routine.failed()) routine.fail("E-Not a subset");
}

void refuse_gaps(const Routine& routine, const SetNames& names) {
  routine.say(R"(\n Intertemporal set %t is not a subset of intertemporal set %t.)", names.small, names.big);
  routine.say(" The elements of %t have gaps or do not respect the order of %t.", names.small, names.big);
  if (!routine.status().failed())
    qvmanref::manreftt("qvd2.7.2.1", "[See section 7.2.1 of QVD-2.]", routine.status());
  routine.fail("E-Not an intertemporal subset");
}

void offset_from_names(const Routine& routine, int ssno, const SetNames& names) {
  // Both sets' names are read from dqinc3::stel at their element addresses: a set with an address outside that
  // table is refused before any name is read.
  if (!require_named_set(routine, ssltsn(ssno)) || !require_named_set(routine, ssbgsn(ssno))) return;
  // An empty small set has no first element to look for: it lies at offset 0.
  if (ssz(ssltsn(ssno)) == 0) {
    ssios(ssno) = 0;
    return;
  }
  int number = 0;
  for (const ElementName& element : names_of(ssltsn(ssno))) {
    const int position = position_among(names_of(ssbgsn(ssno)), element);
    if (position == 0)
      return routine.internal_error(number == 0 ? "E-Element not found" : "E-Expected element not found");
    if (++number == 1) ssios(ssno) = position - 1;
    if (position != number + ssios(ssno)) return refuse_gaps(routine, names);
  }
}

// The positions of set `whole` to which the chain of subset mappings carries no element of `removed`.
std::optional<std::vector<int>> positions_left(const Routine& routine, int whole, int removed,
                                               std::span<const int> chain) {
  std::vector<int> positions;
  if (!make_work_vector(routine, positions, ssz(whole))) return std::nullopt;
  std::iota(positions.begin(), positions.end(), 1);
  for (int element = 1; element <= ssz(removed); ++element) {
    int position = element;
    for (const int subset : chain) {
      // Each link must be a subset with placed words and the position so far one of its small set's: else the
      // lookup would read another subset's words, or words outside the mapping store.
      if (!auxiliary_value_ok(routine, "a subset number", subset, 1, numss) ||
          !mapping_is_placed(routine, subset) ||
          !auxiliary_value_ok(routine, "a position in a subset", position, 1, ssz(ssltsn(subset)))) {
        return std::nullopt;
      }
      position = dqinc6::ssmp(ssmpst(subset) + position - 1);
    }
    if (position >= 1 && position <= ssz(whole)) positions[static_cast<std::size_t>(position - 1)] = 0;
  }
  std::erase(positions, 0);
  return positions;
}

}  // namespace

void reserve_subset_mapping(int ssno, int litsn, const Routine& routine) {
  Status& status = routine.status();
  // The subset's tables and the small set's size come from the Auxiliary files: a subset or set number outside
  // the tables would have them read outside their rows, which their index check stops as a fault of the program,
  // and a set that has no size yet would reserve by the mark of an unknown size. So both are refused as damaged
  // files first.
  if (!auxiliary_value_ok(routine, "a subset number", ssno, 1, numss)) return;
  if (!placed_on_this_pass(ssno) || ssmpst(ssno) > 0 || !require_built_set(routine, litsn)) return;
  // Even an empty mapping starts at a word that exists. The room is had before the start and the count are
  // raised, so that a store that cannot grow leaves no start pointing past its end; the run ends either way.
  zgincp(std::int64_t{zgtpsi.nssmp} + std::max(ssz(litsn), 1), dqinc6::dssmp, "DSSMP", status);
  if (routine.failed()) return;
  ssmpst(ssno) = zgtpsi.nssmp + 1;
  zgtpsi.nssmp += ssz(litsn);
}

// The formulas reach the big set's arrays through the map without a test of each position of their own. Only
// damaged Auxiliary files can leave a position outside the big set here: a map matched by names or made as a
// complement lies in the set it was made in, one read from a data file is checked as it is read, and one left by
// a set's condition lies in the tested set, which sound files make the big set. The arrays' index check would
// stop the run at such a position as a fault of the program, so the map is checked once, on the pass that builds
// it, right after its statement, and refused as damaged files.
void check_subset_mapping(int ssno, const Routine& routine) {
  if (!placed_on_this_pass(ssno)) return;
  const int litsn = ssltsn(ssno);
  if (!require_built_set(routine, litsn) || !mapping_is_placed(routine, ssno) ||
      !mapping_fits(routine, ssno, litsn))
    return;
  for (const int position : dqinc6::ssmp.slice(ssmpst(ssno), ssz(litsn))) {
    if (!auxiliary_value_ok(routine, "the position of an element of set ", stnm(litsn), position, 1,
                            ssz(ssbgsn(ssno))))
      return;
  }
}

namespace {

void read_subset_by_elements(std::string_view caller, const SetContext& context, int ssno,
                             const Routine& routine) {
  Status& status = routine.status();
  if (!pass_key_record(routine, caller, context.axsun)) return;
  InputRecord record = untagged_record(context.axsun);
  const int number = record.integer();
  const int litsn = record.integer();
  const int bigsn = record.integer();
  const char kind = record.character();
  const int fileno = record.integer();
  const std::string header = record.text(4);
  const SetNames names = read_set_names(record);
  const char postsim = record.character();
  if (record.failed(routine) || !carried_out_now(postsim, context.fstpas) ||
      !begin_statement(routine, ssno, names))
    return;

  if (number != ssno) return refuse_record(routine, caller, "E-Unexpected N1");
  if (!require_sets_of(routine, ssno, litsn, bigsn) || !mapping_fits(routine, ssno, litsn) || kind == 'f')
    return;
  if (kind != 'e' && kind != 'n') return refuse_record(routine, caller, "E-Unexpected SSTP");
  if (!mapping_is_placed(routine, ssno)) return;
  const std::span<int> mapping = dqinc6::ssmp.slice(ssmpst(ssno), ssz(litsn));
  if (kind == 'e') {
    zgssel(litsn, bigsn, mapping, status);
  } else {
    zgssen(context.files, fileno, header, ssz(bigsn), mapping, status);
  }
}

}  // namespace

// The record of the statement, its texts and the lines of its echo are made on the heap: memory refused for
// one of them is this routine's allocation failure, with its trace line, and not an exception past it.
void zgniss(std::string_view caller, const SetContext& context, int ssno, Status& status) {
  const Routine routine("ZGNISS", status);
  with_work_arrays(routine, [&] { read_subset_by_elements(caller, context, ssno, routine); });
  routine.trace();
}

// The records of these statements, their texts and the lines of their echo are made on the heap as well: a lack
// of memory for one of them is the routine's own allocation failure, with its trace line, as for zgniss.
void zgiss(std::string_view caller, const SetContext& context, int ssno, Status& status) {
  const Routine routine("ZGISS", status);
  with_work_arrays(routine, [&] {
    if (!pass_key_record(routine, caller, context.axsun)) return;
    InputRecord record = untagged_record(context.axsun);
    const int number = record.integer();
    const int litsn = record.integer();
    const int bigsn = record.integer();
    const char elst = record.character();
    const SetNames names = read_set_names(record);
    const char postsim = record.character();
    if (record.failed(routine) || !carried_out_now(postsim, context.fstpas) ||
        !begin_statement(routine, ssno, names))
      return;

    if (number != ssno) return refuse_record(routine, caller, "E-N1 unexpected value");
    if (!require_sets_of(routine, ssno, litsn, bigsn)) return;
    if (elst == 'i') return offset_from_starts(routine, ssno, names);
    if (elst == '=' || elst == 'f') return offset_from_names(routine, ssno, names);
    refuse_record(routine, caller, std::string("E-Unexpected ELST:") + elst);
  });
}

void zgssc(std::string_view caller, const SetContext& context, int ssno, int litsn, Status& status) {
  const Routine routine("ZGSSC", status);
  with_work_arrays(routine, [&] {
    if (!pass_key_record(routine, caller, context.axsun)) return;
    InputRecord record = untagged_record(context.axsun);
    const int whole = record.integer();
    const int removed = record.integer();
    const int links = record.integer();
    if (links < 0 || links > record.remaining() / machine::chpi)
      return refuse_record(routine, caller, "E-NSSMAP problem");
    // The chain is read into a vector of its own length, not into the shared work array, so there is no room
    // of that array ("DSSMAP") to test against the number of links.
    std::vector<int> chain;
    if (!make_work_vector(routine, chain, links)) return;
    record.integers(chain);
    const SetNames names = read_set_names(record);
    if (record.failed(routine) || !carried_out_now('n', context.fstpas) ||
        !begin_statement(routine, ssno, names))
      return;

    // The numbers of A and B come from the record and index the set tables, so both sets are checked first;
    // and the words are written from the subset's start, so a start not yet placed would put them before the
    // array.
    if (!require_sets_of(routine, ssno, litsn, whole) || !require_built_set(routine, removed) ||
        !mapping_fits(routine, ssno, litsn) || !mapping_is_placed(routine, ssno))
      return;
    const std::optional<std::vector<int>> positions = positions_left(routine, whole, removed, chain);
    if (!positions) return;
    // The positions are counted before they are stored: more of them than the set's size would run past the
    // words reserved for it, into the next subset's. Like the record itself, a count that differs is the
    // Auxiliary files' damage for the model's own statement and a fault of the program for an instruction of
    // its own.
    (caller == "zg" ? file_tsteqi : tsteqi)(std::ssize(*positions), ssz(litsn), "E 1 100", status);
    if (!routine.failed()) std::ranges::copy(*positions, dqinc6::ssmp.slice(ssmpst(ssno), ssz(litsn)).begin());
  });
}

}  // namespace yarv

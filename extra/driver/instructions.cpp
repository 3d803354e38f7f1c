// The set and subset instructions on the EXS work file, in the layout of the set and subset records of the
// Auxiliary Statement file, so that the same readers serve both.
#include "extra/internal/instructions.h"

#include <optional>
#include <vector>

#include "extra/internal/reader.h"
#include "extra/subset_chains.h"
#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

// The limit that zbcdss hands to check_chain_room, with the length of the chain, before it writes
// the chain out.
constexpr int kChainCapacity = 200;

bool write_key(const Routine& routine, int unit, std::string_view code) {
  return OutputRecord::tagged().text(code).write(unit, routine);
}

struct Definition {
  char letter = ' ';
  int first = 0;
  int second = 0;
};

// Only a set whose iscn and iecn agree gets a letter; otherwise the letter stays blank and both
// numbers 0. With both codes -130, isin 4 and iein 7 the result is '=', 4, 7; with iscn -130 and
// iecn -140 it is blank, 0, 0.
Definition definition_of(const SetInstruction& set) {
  if (set.iscn != set.iecn) return {};
  switch (set.iscn) {
    case -100:
    case -150: return {'e'};
    case -130: return {'=', set.isin, set.iein};
    case -140: return {'p', set.isin, set.iein};
    case -210: return {'r'};
    default: return {};
  }
}

}  // namespace

// Writes a key record and then one data record. The name, szub, sttp and stelst come from the
// tables by set number and the rest from the instruction, so the set's table row must be filled
// before the call.
void zbcdst(int unit, const SetInstruction& set, Status& status) {
  const Routine routine("ZBCDST", status);
  const int s = set.setno;
  if (!write_key(routine, unit, "st")) return;
  // The test applies only when both codes are -100: a set with just one of them at -100 passes
  // here, and definition_of then gives it no letter.
  if (set.iscn == -100 && set.iecn == -100 && (stelst(s) != 'u' || sttp(s) != 'n'))
    return routine.internal_error("E-Expected simple KU set complement");
  const Definition definition = definition_of(set);
  // The order and the text widths are the record's layout, so a change here must be matched in the
  // readers. For '=' and 'p' the values isin and iein appear twice, once as they stand and once as
  // the definition's numbers.
  const bool written = OutputRecord::tagged()
                           .integer(s)
                           .text(stnm(s).view(), 12)
                           .integer(szub(s))
                           .text(std::string(1, sttp(s)))
                           .text(std::string(1, set.source))
                           .text(std::string(1, stelst(s)))
                           .integer(set.elfn)
                           .text(set.elhd, 4)
                           .integer(set.isin)
                           .integer(set.iein)
                           .integer(set.szcn)
                           .integer(set.iscn)
                           .integer(set.iecn)
                           .text(set.stem, 6)
                           .text(std::string(1, definition.letter))
                           .integer(definition.first)
                           .integer(definition.second)
                           .logical(false)
                           .text(std::string(1, set.postsim))
                           .write(unit, routine);
  if (!written) return;
}

// Writes the key, a head record and then one data record in one of three layouts: for kind 'C',
// for two sets of type 'n', or for two of type 'i'.
void zbcdss(int unit, const SubsetInstruction& subset, Status& status) {
  const Routine routine("ZBCDSS", status);
  const int ss = subset.ssno;
  const int small = ssltsn(ss);
  const int big = ssbgsn(ss);
  if (!write_key(routine, unit, "ss")) return;
  // The head record puts the smaller set's type and the kind ahead of the data, the values by
  // which the layout of the next record is chosen.
  if (!OutputRecord::tagged()
           .integer(ss)
           .text(std::string(1, sttp(small)))
           .integer(small)
           .text(std::string(1, subset.kind))
           .write(unit, routine))
    return;
  const std::string small_name(stnm(small).view());
  const std::string big_name(stnm(big).view());
  const std::string postsim(1, subset.postsim);
  // Kind 'C' has to be tested first: its sets are both of type 'n' too, so the next branch would
  // otherwise take them and write no chain.
  if (subset.kind == 'C') {
    if (stelst(big) == 'u' || stelst(small) != 'u' || sttp(big) != 'n' || sttp(small) != 'n')
      return routine.internal_error("E-Expected special KUSimpleComplement case");
    if (stiscn(small) != -100 || stiecn(small) != -100)
      return routine.internal_error("E-Unexpected STISECN values");
    // The report of a failed check is made on the heap: a lack of memory for it is this routine's own
    // allocation failure.
    with_work_arrays(routine, [&] { tsteqi(stisin(small), big, "E 1 765", status); });
    if (routine.failed()) return;
    const int complemented = stiein(small);
    // The search through the relations takes memory: a lack of it is this routine's allocation failure.
    std::optional<std::vector<int>> chain;
    // The limit nssbfi is the count of relations from before the current statement, so one that
    // this statement added cannot serve as a link.
    with_work_arrays(routine, [&] { chain = zbsmis(complemented, big, subset.postsim == 'n', nssbfi); });
    if (routine.failed()) return;
    if (!chain) return routine.internal_error("E-Not subset");
    // The length is checked before the record is begun, and it is written ahead of the relations
    // so that their number is known when they are read.
    check_chain_room(std::ssize(*chain), kChainCapacity, "DSSDEC declared locally in ZBCDSS", status);
    if (routine.failed()) return;
    if (!OutputRecord::tagged()
             .integer(big)
             .integer(complemented)
             .integer(static_cast<int>(chain->size()))
             .integers(*chain)
             .text(small_name, 12)
             .text(big_name, 12)
             .text(postsim)
             .write(unit, routine))
      return;
    return;
  }
  if (sttp(small) == 'n' && sttp(big) == 'n') {
    // Only kind 'n' has an elfn and elhd of its own. Other kinds write 0 and an empty text in
    // those places, which keeps one layout for the whole branch.
    const bool from_file = subset.kind == 'n';
    if (!OutputRecord::tagged()
             .integer(ss)
             .integer(small)
             .integer(big)
             .text(std::string(1, subset.kind))
             .integer(from_file ? subset.elfn : 0)
             .text(from_file ? subset.elhd : "", 4)
             .text(small_name, 12)
             .text(big_name, 12)
             .text(postsim)
             .write(unit, routine))
      return;
    return;
  }
  if (sttp(small) == 'i' && sttp(big) == 'i') {
    // Both sets must have stelst 'i' or neither: 'i' with 'f' is refused, while 'f' with 'r'
    // passes. The record carries the letter of the smaller set only.
    if ((stelst(small) == 'i') != (stelst(big) == 'i'))
      return routine.internal_error("E-Expected ELST equal");
    if (!OutputRecord::tagged()
             .integer(ss)
             .integer(small)
             .integer(big)
             .text(std::string(1, stelst(small)))
             .text(small_name, 12)
             .text(big_name, 12)
             .text(postsim)
             .write(unit, routine))
      return;
    return;
  }
  // The readers expect a data record for every relation: one between sets of different types is a fault of
  // the parsers.
  routine.internal_error("E-Subset between sets of different types");
}

}  // namespace yarv

// Reading a set statement, deciding whether this pass builds the set, and placing its names.
#include "modeldesc/internal/set_statement.h"

#include <algorithm>

#include "exprs/exprs.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgtpei.h"
#include "modeldesc/internal/set_support.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

// All fields but the last, which the look-ahead does not read.
SetRecord leading_fields(InputRecord& record) {
  return {.setno = record.integer(),
          .name = record.text(12),
          .szub0 = record.integer(),
          .type = record.character(),
          .szst = record.character(),
          .elst = record.character(),
          .elfn = record.integer(),
          .elhd = record.text(4),
          .isin = record.integer(),
          .iein = record.integer(),
          .szcn = record.integer(),
          .iscn = record.integer(),
          .iecn = record.integer(),
          .istem = record.text(6),
          .setcnd = record.character(),
          .setno1 = record.integer(),
          .setno2 = record.integer(),
          .iscomp = record.logical()};
}

// `setno` receives the set's number as soon as the look-ahead has found it.
bool read_statement(const Routine& routine, int unit, SetRecord& set, int& setno) {
  const SetStatementHead head = zgrsti(unit, routine.status());
  if (routine.failed()) return false;
  setno = head.setno;
  if (!read_key_record(routine, unit, "st")) return false;
  InputRecord record = untagged_record(unit);
  set = leading_fields(record);
  set.postsim = record.character();
  if (record.failed(routine)) return false;
  if ((set.setcnd != ' ' || set.iscomp) && set.type != 'n' && set.setcnd != '=') {
    routine.internal_error("E-Unexpected ISCOMP/SETCND,TYPE");
    return false;
  }
  if (set.setno != head.setno) {
    refuse_damaged_files(routine, "E-Unexpected N1");
    return false;
  }
  if (!auxiliary_value_ok(routine, "a set number", head.setno, 1, numst)) return false;
  // Otherwise the set that the program expects here would never be built.
  const bool as_listed =
      iccheq(set.name, stnm(set.setno)) && (set.postsim != 'y' || stpostsim(set.setno) == 'y');
  if (!as_listed) refuse_damaged_files(routine, concat("E-Tables have another set than ", set.name));
  return as_listed;
}

bool fetch_integer(const SetBuild& set, int csno, int word) {
  const Routine& routine = set.routine;
  if (csno <= 0) return true;
  if (!auxiliary_value_ok(routine, "a coefficient number", csno, 1, dqinc1::numcs)) return false;
  // One word of icmem is kept for each value: a real coefficient, or one of several values, would not fit it.
  if (dqinc1::cstp(csno) != 'i' || dqinc1::csnind(csno) != 0) {
    refuse_damaged_files(routine, "E-Expect a single integer for the size of a set");
    return false;
  }
  set.context.values.coefficient(csno, {}, dqinc4::icmem.slice(word, 1), routine.status());
  return !routine.failed();
}

// Two routines' descriptions disagree on the pool that receives these values: the set statement's puts them
// into icmem for every set, the pools' own adds that set statements use the post-simulation pools. We follow
// the set statement: the sizes and limits are read back from icmem, and a post-simulation set's coefficients
// are fetched from the model's storage like any other.
bool fetch_size_coefficients(const SetBuild& set) {
  dqinc4::allicm("?", kEndWord, set.routine.status());
  return !set.routine.failed() && fetch_integer(set, set.record.szcn, kSizeWord) &&
         fetch_integer(set, set.record.iscn, kStartWord) && fetch_integer(set, set.record.iecn, kEndWord);
}

bool built_on_this_pass(char postsim, bool fstpas) {
  if (fstpas && zgprei.sized) return false;
  if (postsim == 'n') return fstpas || zgprei.prelim;
  return postsim != 'y' || zgpostsim1.postsimpass2;
}

// Gives the set its block of names. Blocks stay in set order, so those of later sets move up.
bool make_room_for_names(const Routine& routine, int setno) {
  const int size = ssz(setno);
  const int top = zgtpei.tpstel;
  zgincp(std::int64_t{top} + size, dqinc3::mmel, "MMEL", routine.status());
  if (routine.failed()) return false;
  zgtpei.tpstel = top + size;
  elad(setno) = top + 1;
  for (int later = numst; later > setno; --later) {
    if (elad(later) <= 0) continue;
    const auto block = dqinc3::stel.slice(elad(later), szub(later));
    if (size > 0)
      std::ranges::copy_backward(block, dqinc3::stel.slice(elad(later) + size, szub(later)).end());
    elad(setno) = elad(later);
    elad(later) += size;
  }
  return true;
}

bool check_element_addresses(const Routine& routine) {
  std::int64_t total = 0;
  for (int set = 1; set <= numst; ++set) {
    if (stelst(set) != element_code::kKnown || (ssz(set) < 0 && elad(set) <= 0)) continue;
    if (elad(set) != total + 1) {
      routine.say(R"(\n \%\% For set number %i, ELAD is %i but it should be %r.)", set, elad(set),
                  static_cast<float>(total + 1));
      refuse_damaged_files(routine, "E-ELAD,SSZ,STELST not consistent");
      return false;
    }
    total += ssz(set) >= 0 ? ssz(set) : szub(set);
  }
  return true;
}

void build(SetBuild& set) {
  const Routine& routine = set.routine;
  const int setno = set.record.setno;
  const bool never_built = ssz(setno) == kUnknownSize;
  if (szub(setno) != set.record.szub0) {
    routine.say("SZUB0=%i, SZUB(SETNO)=%i", set.record.szub0, szub(setno));
    return refuse_damaged_files(routine, "E-SZUB0 problem");
  }
  routine.say("Set '%t'", set.record.name);
  if (routine.failed() || !work_out_size(set)) return;

  const bool placing = zgprei.prelim || (zgpostsim1.postsimpass2 && never_built);
  if (placing && element_code::named_at_run_time(set.record.elst) && !make_room_for_names(routine, setno))
    return;
  stist(setno) = set.first_number;
  if (!fill_names(set)) return;

  zgincp(elad(setno), dqinc3::mmel, "MMEL", routine.status());
  routine.say("  [Set has size %i.]", ssz(setno));
  if (!routine.failed() && check_element_addresses(routine)) szub(setno) = ssz(setno);
}

}  // namespace

SetStatementHead zgrsti(int unit, Status& status) {
  const Routine routine("ZGRSTI", status);
  // The records are read into memory of their own, and the messages of a file that ends or cannot be read
  // are made as strings: a lack of memory for any of them is this routine's allocation failure.
  SetStatementHead head{};
  with_work_arrays(routine, [&] {
    InputRecord key = untagged_record(unit);
    const std::string code = key.text(2);
    if (look_ahead_failed(routine, unit, key)) return;
    if (code != "st") return refuse_damaged_files(routine, "E-Expected ST");
    InputRecord record = untagged_record(unit);
    const SetRecord set = leading_fields(record);
    if (look_ahead_failed(routine, unit, record)) return;
    qvbsp(unit, 2, status);
    head = {set.setno, set.szcn, set.iscn, set.iecn};
  });
  routine.trace();
  return head;
}

int zgst(const SetContext& context, Status& status) {
  const Routine routine("ZGST", status);
  // The number that the look-ahead found names the statement's set from then on, also when the statement
  // then fails.
  int setno = 0;
  // The messages, names and texts that building a set makes are the statement's own: a lack of memory for
  // any of them is its allocation failure, with its report and its trace.
  with_work_arrays(routine, [&] {
    SetBuild set{routine, context, {}};
    if (!read_statement(routine, context.axsun, set.record, setno)) return;
    const bool own_pass = set.record.postsim == 'y' ? zgpostsim1.postsimpass2 : zgprei.prelim;
    const bool built = built_on_this_pass(set.record.postsim, context.fstpas);
    // Also fetched when the set is built on a first pass without a preliminary pass: otherwise its size
    // and limits would be whatever an earlier statement left in icmem.
    if ((own_pass || built) && !fetch_size_coefficients(set)) return;
    if (built) build(set);
  });
  return setno;
}

}  // namespace yarv

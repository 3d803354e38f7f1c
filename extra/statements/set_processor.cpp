// The processor of extra SET statements: the new set's entries in the run's tables and its instructions.
#include "exprs/exprs.h"
#include "extra/internal/instructions.h"
#include "extra/internal/processors.h"
#include "extra/internal/reader.h"
#include "extra/internal/set_parse.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

// A coefficient that gives a size or an index must have all its values by now.
void check_assigned(const Routine& routine, int csno) {
  if (csno <= 0) return;
  const char assigned = dqinc1::csas(csno);
  if (assigned == 'a') return;
  // The letter comes from the Auxiliary Table file, so another letter is the file's fault, not the program's.
  if (assigned != 'n' && assigned != 's') return refuse_damaged_files(routine, "E-Unexpected CSAS");
  say_both(routine, R"(\n Coefficient '%t' used in "extra" statement\x to define set '%t'.)",
           dqinc1::csnam(csno), stnm(numst));
  if (routine.failed()) return;
  if (assigned == 'n') {
    say_both(routine, R"(\%\% Semantic problem. No values have been %s)", "assigned to this coefficient.");
    zbsdec::qvok = false;
    pflgl.allok = false;
    return;
  }
  say_both(routine, R"(\%\%WARNING Only some values have been %s)", "assigned to this coefficient.");
  if (routine.failed()) return;
  count_warning();
  routine.status() = R"(W-Only some values assigned to coefficient in "extra" set statement)";
}

bool add_coefficient(const Routine& routine, ExtraRun& run, int ig, int csno) {
  if (csno <= 0) return true;
  incpar(run.csrig_fill + 1, dcsrig, "DCSRIG", routine.status());
  if (routine.failed()) return false;
  csrig(++run.csrig_fill) = csno;
  ++ncsrig(ig);
  return true;
}

}  // namespace

void zgpest(ExtraRun& run, Status& status) {
  const Routine routine("ZGPEST", status);
  const int numig0 = numig;
  const int numss0 = numss;
  SetParse parse;
  // The parser is handed no growth switch: the store of set expressions reads debug switch 211 where it grows
  // (to twice the size needed unless the switch is set), which has the same effect.
  if (!zbsst(parse, status)) {
    if (!routine.failed()) routine.internal_error("E-EOF error");
    return;
  }
  if (routine.failed() || !zbsdec::qvok) return;
  // The messages about the coefficients are made on the heap: a lack of memory for one is this routine's
  // allocation failure, reported under its name, not an exception that leaves past its trace.
  with_work_arrays(routine, [&] {
    for (const int csno : {parse.szcn, parse.iscn, parse.iecn}) {
      check_assigned(routine, csno);
      if (routine.failed()) return;
    }
  });
  if (routine.failed()) return;
  if (!zbsdec::qvok) return;
  const int st = numst;
  stiscn(st) = parse.iscn;
  stiecn(st) = parse.iecn;
  stisin(st) = parse.isin;
  stiein(st) = parse.iein;
  stistm(st) = parse.stem;
  stelhd(st) = parse.elhd;
  stelfn(st) = parse.elfn;
  for (int ig = numig0; ig <= numig; ++ig) ncsrig(ig) = 0;
  if (sttp(st) == 'n') {
    if (!add_coefficient(routine, run, numig0, parse.szcn)) return;
  } else if (sttp(st) == 'i') {
    if (!add_coefficient(routine, run, numig0, parse.iscn) ||
        !add_coefficient(routine, run, numig0, parse.iecn))
      return;
  } else {
    return routine.internal_error("E-Unexpected STTP");
  }
  for (int ig = numig0; ig <= numig; ++ig) igpostsim(ig) = zbsdec::dfpostsim;
  zbcdst(run.exsun,
         {.setno = st,
          .postsim = zbsdec::dfpostsim,
          .source = parse.source,
          .elfn = parse.elfn,
          .elhd = parse.elhd,
          .szcn = parse.szcn,
          .iscn = parse.iscn,
          .iecn = parse.iecn,
          .isin = parse.isin,
          .iein = parse.iein,
          .stem = parse.stem},
         status);
  if (routine.failed()) return;
  run.records_written = true;
  int first = numss0 + 1;
  switch (parse.definition) {
    case '=':
    case 'r':
      if (numss == numss0) {
        if (parse.definition == 'r') return routine.internal_error("E-Expect new subsets");
        return;
      }
      first = numss - 1;
      break;
    case 'e': break;
    default: return;
  }
  for (int ss = first; ss <= numss; ++ss) {
    zbcdss(run.exsun, {.ssno = ss, .postsim = zbsdec::dfpostsim, .kind = parse.subset_kind}, status);
    if (routine.failed()) return;
  }
}

}  // namespace yarv

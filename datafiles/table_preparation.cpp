// Columns of the model tables that are worked out during a run.
#include <algorithm>
#include <cstdint>

#include "datafiles/table_preparation.h"
#include "exprs/exprs.h"
#include "frame/common/zgtpri.h"
#include "frame/common/zgtpsi.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// Sets what lies before each object in the condensed system and returns the total.
std::int64_t lay_out(int count, const Array<int>& components, const Array<char>& states, Array<int>& before) {
  std::int64_t total = 0;
  for (int object = 1; object <= count && total <= machine::max_int; ++object) {
    before(object) = static_cast<int>(total);
    if (states(object) == 'c') total += components(object);
  }
  return total;
}

bool has_results(int vcno) { return dqinc1::vcstat(vcno) == 'c' || dqinc1::vcstat(vcno) == 'b'; }

}  // namespace

void zgbpre() {
  using namespace dqinc1;
  zgtpri.tprcm = zgtpri.tpicm = zgtpsi.nssmp = 0;
  for (int csno = 1; csno <= numcs; ++csno) {
    cswkst(csno) = cssmch(csno) == 'y' ? 0 : -1;
    for (int argument = 1; argument <= dqinc1::kMaxArguments; ++argument) {
      csdim(csno, argument) = argument <= csnind(csno) ? -1 : 1;
    }
  }
  std::ranges::fill(dqinc5::ssmpst.slice(1, dqinc5::numss), 0);
}

void zgobsz(int count, const Array<int>& arguments, const Array<int>& sets, const Array<char>& flags,
            Array<int>& components, Status& status) {
  const Routine routine("ZGOBSZ", status);
  constexpr std::int64_t limit = machine::max_int;
  int first = 1;
  for (int object = 1; object <= count; ++object) {
    // The Table-file reader refuses other letters as damage of the file; one that gets here was put in the
    // table by the program itself.
    if (flags(object) != 'y' && flags(object) != 'n') return routine.internal_error("E-Unexpected OBINCH");
    // A product beyond the integer range is held at the largest integer rather than wrapping round. In the
    // condensed system such an object may make zgrcbf refuse the total of the rows or the columns; else the
    // model report, which works out the rows, the columns and the variables with results again from the
    // sizes of their sets, refuses it before those figures are used.
    std::int64_t size = flags(object) == 'y' ? 1 : 0;
    for (const int set : sets.slice(first, arguments(object)))
      size = std::min(size * dqinc5::ssz(set), limit);
    components(object) = static_cast<int>(size);
    first += arguments(object);
  }
}

void zgrcbf(Status& status) {
  using namespace dqinc1;
  const Routine routine("ZGRCBF", status);
  if (numvc == 1 && vcstat(1) != 'c') return routine.internal_error("E-No vectors in condensed system");
  if (numeq == 1 && eqstat(1) != 'c') return routine.internal_error("E-No equations in condensed system");
  const std::int64_t columns = lay_out(numvc, ncp, vcstat, colbf);
  const std::int64_t rows = lay_out(numeq, neq, eqstat, rowbf);
  // Mends totals that would wrap around the integer range: such a system is refused instead.
  if (rows > machine::max_int) return routine.fail("E-Too many rows");
  if (columns > machine::max_int) return routine.fail("E-Too many columns");
  totcol = static_cast<int>(columns);
  totrow = static_cast<int>(rows);
}

void zgpreq(Status& status) {
  using namespace dqinc1;
  const Routine routine("ZGPREQ", status);
  zgobsz(numvc, vcnind, vcstn, vcpgch, ncp, status);
  if (!status.failed()) zgobsz(numeq, eqnind, eqstn, eqpgch, neq, status);
  if (!status.failed()) zgrcbf(status);
  if (routine.failed()) return;
  // The texts of the messages are strings: a lack of memory for one is this routine's allocation failure.
  with_work_arrays(routine, [&] {
    Status rows, columns;
    incpar(totrow, dqinc5::mmnrow, "MMNROW", rows);
    incpar(totcol, dqinc5::mmncol, "MMNCOL", columns);
    if (!rows.failed() && !columns.failed()) return;
    routine.say(R"(\n \%\% At least one of the parameters MMNROW,MMNCOL %s)",
                "has a value which is too small.");
    if (routine.failed()) return;
    routine.fail("E-At least one of MMNROW,MMNCOL is too small");
  });
}

void zgcvc(char action, Status& status) {
  using namespace dqinc1;
  const Routine routine("ZGCVC", status);
  if (action != 'c' && action != 'b') return routine.internal_error("E-Unexpected ACTION");
  const bool condensed_only = action == 'c';
  const int expected = condensed_only ? numcvc : numbvc;
  int listed = 0;
  for (int vcno = 1; vcno <= numvc; ++vcno) {
    // Beyond the expected count the lists have no room; the variables past it are only counted.
    if (!(condensed_only ? vcstat(vcno) == 'c' : has_results(vcno)) || ++listed > expected) continue;
    (condensed_only ? cvcnam : bvcnam)(listed) = vcnam(vcno);
    (condensed_only ? cvcncp : bvcncp)(listed) = ncp(vcno);
  }
  // The Statement file's count and the Table file's states disagree: the files are damaged, which is said
  // instead of reporting an internal error under the check's code. The texts of the refusal are strings: a
  // lack of memory for one is this routine's allocation failure.
  if (listed != expected) with_work_arrays(routine, [&] { refuse_damaged_files(routine, dcdev("E 1 100")); });
}

void zglevc(Status& status) {
  using namespace dqinc1;
  dqinc5::tlval = 0;
  int listed = 0;
  for (int vcno = 1; vcno <= numvc; ++vcno) {
    if (!has_results(vcno) || ++listed > numbvc) continue;  // as in zgcvc
    vclvc1(listed) = vclev(vcno) != 0 ? 'y' : 'n';
    if (vclev(vcno) != 0) dqinc5::tlval += ncp(vcno);
  }
  // The Statement file's count and the Table file's states disagree: the files are damaged, which is said
  // instead of reporting an internal error. The texts of the refusal are strings: a lack of memory for one is
  // this routine's allocation failure.
  if (listed == numbvc) return;
  const Routine routine("ZGLEVC", status);
  with_work_arrays(routine, [&] { refuse_damaged_files(routine, "E-Unexpected KBVC"); });
}

void zgrlut(Status& status) {
  using namespace dqinc1;
  for (int read = 1; read <= numrd; ++read) {
    if (rdtxor(read) != 's') continue;
    const int file = rdfln(read);
    if (file < 1 || file > dqinc5::numfl)
      return Routine("ZGRLUT", status).internal_error("E-FLNO out of range");
    dqinc5::flrls(file) = std::max(dqinc5::flrls(file), rddrls(read));
  }
  constexpr std::int64_t characters_per_value = 16;
  for (int& length : dqinc5::flrls.slice(1, dqinc5::numfl)) {
    if (length <= 0) continue;
    // A figure that would pass the integer range stops at the largest integer, rather than wrapping round to
    // a negative record length.
    length = static_cast<int>(std::min<std::int64_t>(characters_per_value * length + 1, machine::max_int));
  }
}

LastWrite zglssw(int model_statements, bool end_of_updates) {
  using namespace dqinc5;
  LastWrite last;
  int write = 0;
  for (int statement = 1; statement <= numig; ++statement) {
    if (igtp(statement) != "wr") continue;
    // A write without a file has -1; no number below 1 names a file, nor may it index the file types.
    const int file = wrfln(++write);
    if (igpostsim(statement) == 'n' && file > 0 && fltyp(file) == "new") {
      last = {.position = {"wr", statement}, .none_added = statement <= model_statements};
    }
  }
  if (end_of_updates && last.none_added) last.position = {"eu", numig + 1};
  return last;
}

}  // namespace yarv

/*
 * Carries the values of one statement between a model array, a packed vector and a data file. A
 * text write opens its file with open_file, gathers its part with move_part, then builds a request
 * with text_request and hands it to move_text. The units and open file numbers live in the shared
 * PassContext, so a statement can go on with a file that an earlier one opened. Errors collect in
 * the routine's status.
 */
#include "exprs/exprs.h"
#include "statements/internal/transfer.h"

#include <algorithm>

#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"

namespace yarv {
namespace {

// While the sets are being built, only the subsets declared before the statement can be used.
int subsets_known(int ig) {
  if (!zgprei.prelim && !zgpostsim1.postsimpass1) return dqinc5::numss;
  // Entry ig itself is left out: ig = 5 counts over entries 1 to 4, and ig = 0 or 1 over none.
  const std::span<const FixedText<2>> earlier = dqinc5::igtp.slice(1, std::clamp(ig - 1, 0, dqinc5::numig));
  return static_cast<int>(std::count(earlier.begin(), earlier.end(), std::string_view("ss")));
}

bool text_moved(bool complete, std::string_view mover, const Routine& routine) {
  if (routine.failed()) return false;
  // A mover can stop short without setting the status, so the failure is recorded here.
  if (!complete) routine.fail({"E-Stop because of ", mover, " error"});
  return complete;
}

}  // namespace

bool in_postsim_pass() {
  return zgpostsim1.postsimpass1 || zgpostsim1.postsimpass2 || zgpostsim1.postsimpass3;
}

bool bad_read_number(const Transfer& transfer) {
  if (transfer.statement.readno >= 1 && transfer.statement.readno <= dqinc1::mmnrd) return false;
  refuse_damaged_files(transfer.routine, "E-READNO out of range");
  return true;
}

Selection Transfer::selection() const {
  return {statement.range_sets, statement.elements, !in_postsim_pass(), subsets_known(statement.ig)};
}

bool Transfer::open_file(char action) const {
  DataFileUnits& files = context.files;
  const bool writing = action == 'w';
  // Reads and writes each track their own open file.
  int& open_flno = writing ? files.lfnowr : files.lfnord;
  if (flno < 1 || flno == open_flno) return true;
  const char form = medium == Medium::header_array ? 'h' : 't';
  const std::string name = zgcfn(dqinc5::afn, flno, version, status());
  if (routine.failed()) return false;
  const int record_length = writing && form == 't' ? std::max(dqinc5::flrls(flno), 0) : 0;
  zgcofl(unit, open_flno, writing ? files.lffowr : ' ', {name, action, form, flno, version, record_length},
         dqinc5::afs, status());
  if (routine.failed()) return false;
  // Set only after the open succeeds, since the call above is still given the previous file's
  // form.
  if (writing) files.lffowr = form;
  return true;
}

bool Transfer::move_part(char direction, std::span<float> packed, std::span<float> array) const {
  // An empty part moves nothing, yet an earlier error still gives false.
  if (!packed.empty()) zgtrss(direction, packed, "DWA", array, block, maps(), status());
  return !routine.failed();
}

bool Transfer::move_part(char direction, std::span<int> packed, std::span<int> array) const {
  if (!packed.empty()) zgtiss(direction, packed, "DIWA", array, block, maps(), status());
  return !routine.failed();
}

// The packed part is described as an array of its own, starting at 1 in each dimension. Counts of
// 4 and 0 give sizes 4 and 1, while the count stays 0.
TextArrayRequest Transfer::text_request(char action) const {
  const bool writing = action == 'w';
  return {.action = action,
          .unit = unit,
          .ndim = statement.narg(),
          .block = {at_least_one(block.counts), kOnes7, block.counts},
          .dftopt = writing && statement.flno == kTerminalFile ? context.txoodf : statement.txoo,
          .separator = statement.separator,
          .record_length = writing && statement.flno >= 1 ? dqinc5::flrls(statement.flno) : 0,
          .plain = !context.txlab,
          .element_names = true,
          .name = statement.short_name(),
          .sets = statement.range_sets,
          .elements = statement.elements,
          .tables = run_set_tables(),
          .echo = dqinc1::echo1};
}

bool Transfer::move_text(TextArrayRequest& request, std::span<float> packed) const {
  return text_moved(rwr7tx(request, PackedValues{packed, "DWA"}, status()), "RWR7TX", routine);
}

bool Transfer::move_text(TextArrayRequest& request, std::span<int> packed) const {
  return text_moved(rwi2tx(request, packed, status()), "RWI2TX", routine);
}

}  // namespace yarv

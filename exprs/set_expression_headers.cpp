// The set expressions as headers of the Auxiliary Table file.
#include <algorithm>
#include <optional>

#include "exprs/auxiliary_values.h"
#include "exprs/set_expressions.h"
#include "files/files.h"

namespace yarv::zgbas1 {
namespace {

constexpr int kNameLength = 12;

// The array's own length is passed as its dimension, rather than its capacity variable (dimntermssetexp for the
// counts of terms): the two are equal after every allocation that succeeded, and the length is what keeps the
// read inside the array.
bool read_vector(const Routine& routine, int unit, std::string_view header, Array<int>& values, int count) {
  getimc(unit, header, values, {static_cast<int>(values.size()), 1}, {count, 1}, routine.status());
  return !routine.failed();
}

// Reads a count per set and returns their total. Each count, and their total, stands for as many entries of a
// later header of the same file, so none can pass the file's length: a larger one comes from a damaged file,
// and it would size an allocation that no read could fill.
std::optional<int> read_counts(const Routine& routine, int unit, std::string_view header, Array<int>& counts,
                               int numst) {
  if (!read_vector(routine, unit, header, counts, numst)) return std::nullopt;
  const std::int64_t most = std::min<std::int64_t>(connection(unit)->size(), machine::max_int);
  if (!auxiliary_values_ok(routine, header, counts.slice(1, numst), 0, most)) return std::nullopt;
  const std::int64_t total = inttot(numst, counts, routine.status());
  // The name of the total is joined only when it is shown: a good file is read without asking for memory here.
  if (routine.failed() || !auxiliary_value_ok(routine, "the total of ", header, total, 0, most))
    return std::nullopt;
  return static_cast<int>(total);
}

void read_expressions(const Routine& routine, int numst, int unit) {
  Status& status = routine.status();
  const std::optional<int> terms = read_counts(routine, unit, "NTSE", ntermssetexp, numst);
  if (!terms) return;
  zgasetexparray(std::max(*terms, 1), status);
  if (routine.failed() || !read_vector(routine, unit, "SXPA", setexparray, *terms)) return;
  // A positive term is the number of one of the model's sets, which the evaluator looks up in the tables of
  // sets: one beyond them would reach past those tables. The negative terms, operators and one-element sets,
  // are checked by the evaluator as it takes them.
  if (!auxiliary_values_ok(routine, "SXPA", setexparray, machine::min_int, numst)) return;

  const std::optional<int> singletons = read_counts(routine, unit, "NSSG", numsetsingleton, numst);
  if (!singletons) return;
  zgasetsingletonarray(std::max(*singletons, 1), status);
  if (routine.failed()) return;
  getcvc(unit, "SSGA", setsingletonarray, 1, *singletons, kNameLength, status);
  routine.trace();
}

// The work of zgrdsetexpinfo, under its routine.
void read_or_clear(const Routine& routine, int numst, int unit) {
  Status& status = routine.status();
  const bool present = psfils(unit, "NTSE", status);
  if (routine.failed()) return;
  if (present) return read_expressions(routine, numst, unit);
  std::ranges::fill(ntermssetexp.slice(1, numst), 0);
  std::ranges::fill(numsetsingleton.slice(1, numst), 0);
  zgasetexparray(1, status);
  if (!status.failed()) zgasetsingletonarray(1, status);
  routine.trace();
}

}  // namespace

void zgrdsetexpinfo(int numst, int unit, Status& status) {
  const Routine routine("ZGRDSetExpInfo", status);
  // The refusal of a damaged header names what does not fit in a message made as it is shown: without the
  // memory for it, the failure is this reader's own lack of memory, traced under its name.
  with_work_arrays(routine, [&] { read_or_clear(routine, numst, unit); });
}

void zgwrsetexpinfo(int numst, int unit, Status& status) {
  const Routine routine("ZGWRSetExpInfo", status);
  const auto write_vector = [&](std::string_view header, const Array<int>& values, int count,
                                std::string_view long_name) {
    putim(unit, header, values, {static_cast<int>(values.size()), 1}, {count, 1}, long_name, status);
    return !routine.failed();
  };
  // Each total is taken after the counts that make it are written, just before the header it sizes.
  if (!write_vector("NTSE", ntermssetexp, numst, "NTermsSetExp")) return;
  const int terms = static_cast<int>(inttot(numst, ntermssetexp, status));
  if (routine.failed() || !write_vector("SXPA", setexparray, terms, "SetExpArray")) return;
  if (!write_vector("NSSG", numsetsingleton, numst, "NumSetSingleton")) return;
  const int singletons = static_cast<int>(inttot(numst, numsetsingleton, status));
  if (routine.failed()) return;
  putcv(unit, "SSGA", setsingletonarray, 1, singletons, kNameLength, "SetSingletonArray", status);
  routine.trace();
}

}  // namespace yarv::zgbas1

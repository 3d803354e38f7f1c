#include "statements/array_copies.h"

#include <algorithm>
#include <array>

#include "modeldesc/modeldesc.h"
#include "statements/internal/array_lookup.h"

namespace yarv {
namespace {

// zgutca names the coefficient by its whole 12-character name, the copiers by its name without trailing blanks.
// The descriptions of zgutca disagree on this line: its own gives the name without trailing blanks, the two
// that describe it as the writer of updated values calls it give all 12 characters. We follow those two, since
// they agree and the line is written only on that caller's path.
bool check_updated(int csno, const Routine& routine, bool whole_name = false) {
  if (has_updated_values(csno)) return true;
  routine.say(whole_name ? R"(Coefficient is "%s" - not updated)" : R"(Coefficient is "%t" - not updated)",
              dqinc1::csnam(csno));
  if (!routine.failed()) routine.internal_error("E-Invalid CSNO");
  return false;
}

bool check_variable_copy(int vcno, bool updated, const Routine& routine) {
  if (!in_condensed_model(vcno)) {
    qvto1(R"( Variable "%t" number %i is not in condensed model)", dqinc1::vcnam(vcno), vcno,
          routine.status());
    if (!routine.failed()) routine.internal_error("E-Variable not in condensed model");
    return false;
  }
  if (updated) routine.internal_error("E-Expect CS when are copying updated values");
  return !updated;
}

// The room is checked as the array writer checks it for a real array, and reported the same way.
void copy_integers(std::span<const int> values, std::span<int> vector, int start, const Routine& routine) {
  if (values.empty()) return;
  const auto size = static_cast<std::int64_t>(vector.size());
  if (start < 1 || std::ssize(values) + start - 1 > size) {
    qvto2("DimOutArray=%i and OutArrayStartPos=%i", R"(\x)", " ", " ", size, start, routine.status());
    if (!routine.status().failed())
      qvto1(" So not enough room for array of size %i.", " ", std::ssize(values), routine.status());
    // A report that cannot be written ends the copy with the writer's error.
    if (routine.failed()) return;
    return routine.internal_error("E-DimOutArray is too small");
  }
  std::ranges::copy(values, vector.subspan(static_cast<std::size_t>(start - 1)).begin());
}

template <class T>
void copy_values(std::span<const T> vector, std::string_view vector_name, std::span<T> values,
                 const Routine& routine) {
  if (vector.size() < values.size()) {
    return routine.internal_error({"E-Not enough values in ", vector_name});
  }
  std::copy_n(vector.begin(), values.size(), values.begin());
}

void copy_to_vector(ArrayKind kind, int number, bool updated, std::span<float> reals, int real_start,
                    std::span<int> integers, int integer_start, const Routine& routine) {
  Status& status = routine.status();
  // The copies take no caller code: their callers are all this program's own, which would pass "zg", so the
  // refusal "E - caller should be zg or dq" cannot arise. Nor can "E - bad csvctp (cs/vc)": the kind is an
  // ArrayKind, so no caller can pass one that is neither a coefficient nor a variable.
  if (!check_number(kind, number, routine)) return;
  if (kind == ArrayKind::variable && !check_variable_copy(number, updated, routine)) return;
  if (updated && !check_updated(number, routine)) return;
  // The vector is filled in the array's own order, but those who read it index it by the current sizes of the
  // array's sets: an array of other extents would put its values at other places than they look, so it is
  // refused.
  const ModelArray array = current_array(kind, number, updated, routine);
  if (status.failed()) return;
  if (array.integer) return copy_integers(array.integers, integers, integer_start, routine);
  const ArrayBlock block{.dims = at_least_one(array.extents), .counts = array.extents};
  wr7rbss({.values = array.reals, .block = block}, {.values = reals, .start = real_start}, status);
  routine.trace();
}

void copy_from_vector(ArrayKind kind, int number, std::span<const float> reals, std::span<const int> integers,
                      const Routine& routine) {
  // As in zgcuvtv, "E-Unexpected CALLER: " and "E-Unexpected CSVCTP:" cannot arise. The start position is
  // where the caller's subspan begins, so it cannot lie past the end of the vector, and the room is the
  // subspan's length.
  // Two descriptions of the copy into a coefficient disagree on how its values are counted: by the array's
  // extents as it was allocated, or by the current sizes of its sets. We follow the extents, which are what
  // the array has room for; every array is made with the final sizes of its sets, so both give the same
  // count.
  const ModelArray array = allocated_array(kind, number, false, routine);
  if (routine.status().failed()) return;
  if (array.integer) return copy_values(integers, "InIntArray", array.integers, routine);
  copy_values(reals, "InRealArray", array.reals, routine);
}

void copy_updated_values(int csno, const Selection* selection, const Routine& routine) {
  Status& status = routine.status();
  // Like the copiers it takes no caller code: this program's values live in the model arrays, so the updated
  // values always go into the coefficient's own array, never into a place in the coefficient memory.
  // The tables are looked up by the number: one outside them is refused before they are read.
  if (!check_number(ArrayKind::coefficient, csno, routine) || !check_updated(csno, routine, true)) return;
  // The room handed to the writer is the current-values array itself, whose extents current_array holds to
  // the current sizes of its sets: the size that zgcvsiz would give, already checked against the largest
  // integer when the array was allocated. An array without values gets nothing written into it.
  const ModelArray current = current_array(ArrayKind::coefficient, csno, false, routine);
  if (status.failed()) return;
  zgwcvva({.number = csno,
           .write_to = WriteTo::arr_gaps,
           .updated_values = true,
           .selection = selection,
           .out_array = current.reals},
          status);
  routine.trace();
}

}  // namespace

// The messages of a refusal and its reason are made on the heap: a lack of memory for any of them is the
// copier's own allocation failure, with its trace line, as in the array writer, and not an end of the run
// past them.
void zgcuvtv(ArrayKind kind, int number, bool updated, std::span<float> reals, int real_start,
             std::span<int> integers, int integer_start, Status& status) {
  const Routine routine("ZGCUVTV", status);
  with_work_arrays(routine, [&] {
    copy_to_vector(kind, number, updated, reals, real_start, integers, integer_start, routine);
  });
}

void zg1datcv(ArrayKind kind, int number, std::span<const float> reals, std::span<const int> integers,
              Status& status) {
  const Routine routine("ZG1DATCV", status);
  with_work_arrays(routine, [&] { copy_from_vector(kind, number, reals, integers, routine); });
}

void zgutca(int csno, const Selection* selection, Status& status) {
  const Routine routine("ZGUTCA", status);
  with_work_arrays(routine, [&] { copy_updated_values(csno, selection, routine); });
}

void ssritc(int csno, std::span<const float> reals, std::span<const int> integers, Status& status) {
  zg1datcv(ArrayKind::coefficient, csno, reals, integers, status);
  Routine("SSRITC", status).trace();
}

void ssctri(int csno, std::span<float> reals, std::span<int> integers, Status& status) {
  zgcuvtv(ArrayKind::coefficient, csno, false, reals, 1, integers, 1, status);
  Routine("SSCTRI", status).trace();
}

void ssctu(int csno, std::span<float> reals, Status& status) {
  // Updated values are real only; the copier still gets an integer vector of one place, which it does not use.
  std::array<int, 1> scratch{};
  zgcuvtv(ArrayKind::coefficient, csno, true, reals, 1, scratch, 1, status);
  Routine("SSCTU", status).trace();
}

}  // namespace yarv

// The rules by which the change of an updated coefficient becomes its new value, one per solution method.
#include <cstdint>
#include <new>

#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "modelrun/solution_steps/solution_steps.h"

namespace yarv {
namespace {

constexpr int kDebugGuardNegative = 11;

enum class Rule { euler, midpoint, smoothing };

bool is_two_point(std::string_view method) { return same_text(method, "midpt") || same_text(method, "gragg"); }

// Gragg's method makes one pass more than its steps, which smooths the last two.
Rule rule_of(const UpdateStep& step) {
  if (step.pass <= 1 || !is_two_point(step.method)) return Rule::euler;
  return step.steps < step.pass ? Rule::smoothing : Rule::midpoint;
}

std::int64_t element_count(const Dimensions7& extents) {
  std::int64_t count = 1;
  for (const int extent : extents) count *= extent > 0 ? extent : 0;
  return count;
}

}  // namespace

void zguda(const UpdateStep& step, const Dimensions7& dims, const Dimensions7& block, std::span<const float> old,
           std::span<float> update, std::span<float> work, bool read_previous, UpdateKind kind, Status& status) {
  const Routine routine("ZGUDA", status);
  const Rule rule = rule_of(step);
  const std::int64_t declared = element_count(dims);
  // Arrays, block or place that do not fit one another are refused instead of read or written out of bounds.
  if (std::ssize(old) < declared || std::ssize(update) < declared ||
      (rule != Rule::euler && std::ssize(work) < declared)) {
    return routine.internal_error("E-Arrays smaller than their extents");
  }
  for (std::size_t k = 0; k < block.size(); ++k) {
    if (block[k] > 0 && block[k] > dims[k]) return routine.internal_error("E-Block larger than the array");
  }
  if (read_previous && rule != Rule::euler) {
    // The values of the last step are read back from the coefficient's place on the Data Work file; a
    // coefficient without a place there was never kept, which is a fault of the program.
    if (step.position < 1) return routine.internal_error("E-No place on the Data Work file");
    Dimensions7 starts;
    starts.fill(1);
    r7rdc(step.dwkun, step.position, dims, work, starts, block, status);
    if (routine.failed()) return;
  }
  const bool guarded = zgdebg::debg(kDebugGuardNegative) && kind == UpdateKind::percent;
  if (element_count(block) == 0) return;

  // Dimension 7 outermost, dimension 1 innermost; `stride` holds each dimension's step in memory.
  Dimensions7 stride;
  std::int64_t step_size = 1;
  for (std::size_t k = 0; k < dims.size(); ++k) {
    stride[k] = static_cast<int>(step_size);
    step_size *= dims[k] > 0 ? dims[k] : 0;
  }
  Dimensions7 index{};
  for (;;) {
    std::int64_t at = 0;
    for (std::size_t k = 1; k < dims.size(); ++k) at += std::int64_t{index[k]} * stride[k];
    for (int first = 0; first < block[0]; ++first, ++at) {
      const auto i = static_cast<std::size_t>(at);
      const float change = update[i];
      float x = 0.0f;
      switch (rule) {
        case Rule::euler: x = change + old[i]; break;
        case Rule::midpoint: x = 2.0f * change + work[i]; break;
        case Rule::smoothing: x = (work[i] + old[i] + change) * 0.5f; break;
      }
      update[i] = !guarded || x >= 0.0f ? x : old[i] / 100.0f;
    }
    std::size_t k = 1;
    while (k < dims.size() && ++index[k] == block[k]) index[k++] = 0;
    if (k == dims.size()) return;
  }
}

void qvcvar(const Dimensions7& dims, std::span<float> array, float value, const Dimensions7& starts,
            const Dimensions7& counts, Status& status) {
  const Routine routine("QVCVAR", status);
  const auto check = [&](std::int64_t a, std::int64_t b, int group, std::size_t k) {
    if (status.failed()) return;
    tstlei(a, b, concat("E 1 ", qvaitc(group * 100 + static_cast<int>(k + 1) * 10)), status);
  };
  // The reports of a failed check (its lines, the internal-error notice) are made in memory. Memory refused
  // for one of them ends the fill here, with this routine's trace: as the check's failure once the check has
  // put its code in the status, else as this routine's allocation failure. Nothing has been stored then.
  bool refused = false;
  try {
    for (std::size_t k = 0; k < starts.size(); ++k) check(1, starts[k], 1, k);
    for (std::size_t k = 0; k < counts.size(); ++k) check(1, counts[k], 2, k);
    for (std::size_t k = 0; k < counts.size(); ++k) check(std::int64_t{starts[k]} + counts[k] - 1, dims[k], 3, k);
    // The array comes with its own length, which the declared extents alone cannot show: an array shorter
    // than its extents is the caller's fault, refused as internal before anything is stored, rather than
    // written past.
    if (!status.failed() && std::ssize(array) < element_count(dims)) {
      return routine.internal_error("E-Array smaller than its extents");
    }
  } catch (const std::bad_alloc&) {
    refused = true;
  }
  if (refused && !status.failed()) return fail_allocation(routine);
  if (status.failed()) return routine.fail_as_reported();

  Dimensions7 stride;
  std::int64_t step_size = 1;
  for (std::size_t k = 0; k < dims.size(); ++k) {
    stride[k] = static_cast<int>(step_size);
    step_size *= dims[k];
  }
  Dimensions7 index{};
  for (;;) {
    std::int64_t at = starts[0] - 1;
    for (std::size_t k = 1; k < dims.size(); ++k) at += std::int64_t{starts[k] - 1 + index[k]} * stride[k];
    for (int first = 0; first < counts[0]; ++first) array[static_cast<std::size_t>(at + first)] = value;
    std::size_t k = 1;
    while (k < dims.size() && ++index[k] == counts[k]) index[k++] = 0;
    if (k == dims.size()) return;
  }
}

}  // namespace yarv

#include <algorithm>
#include <vector>

#include "textio/internal/text_values.h"

namespace yarv {
namespace {

constexpr std::string_view kTraceName = "RWR7TX";
constexpr std::string_view kHint = "    [Is the amount of data on the file as expected?]";

bool request_is_valid(const TextArrayRequest& request, const Routine& routine) {
  if (request.unit > 0) qvflatun(request.unit, true, "fatal", routine.status());
  if (routine.failed()) return false;
  if (request.action == 'r') return true;
  if (request.action != 'w') {
    routine.internal_error("E-Unexpected ACTTP");
    return false;
  }
  if (!is_layout(request.dftopt)) {
    routine.say(" Allowed values of DFTOPT are row, col, sse or sso");
  } else if (is_spreadsheet(request.dftopt) && request.unit == 0) {
    routine.say(" Terminal writes (unit %i) are not allowed for DFTOPT = '%t'", request.unit, request.dftopt);
  } else {
    return true;
  }
  routine.internal_error("E - bad call to RWR7TX");
  return false;
}

void report_short_vector(const PackedValues& vector, std::int64_t needed, const Routine& routine) {
  routine.say(R"(\n \%\% The vector array in subroutine '%s' is not large \x\n  enough to complete this read/write.)",
              kTraceName);
  routine.say(R"(\n For this to succeed, the value of the parameter '%s' %s)", vector.capacity_name,
              "would need to");
  routine.say("  be increased from its present value of %i %s %i.", vector.values.size(), "to at least", needed);
  routine.say(kHint);
  routine.trace();
}

void report_small_array(const Routine& routine) {
  routine.say(R"(\n \%\% The array in subroutine '%s' is not large \x\n  enough to complete this read/write.)",
              kTraceName);
  routine.say(R"(\n For this to succeed, at least one of its %s)", "dimensions would need to be increased.");
  routine.say(kHint);
  routine.trace();
}

bool transfer(const TextArrayRequest& request, const RetainedDimensions& retained, std::span<float> packed,
              const Routine& routine) {
  if (request.action == 'w') {
    if (!write_real_values(request, retained, packed, routine)) return false;
  } else {
    const bool done = r7rvtx(request.unit, request.dftopt, retained, packed, routine.status());
    if (routine.failed() || !done) return false;
  }
  return true;
}

bool move_block(TextArrayRequest& request, std::span<float> array, const Routine& routine) {
  if (!request_is_valid(request, routine)) return false;
  if (*std::min_element(request.block.starts.begin(), request.block.starts.end()) < 1) {
    routine.internal_error("E-Start pos error");
    return false;
  }
  const auto retained = begin_text_array(request, 'r', routine);
  if (!retained) return false;
  if (!request.block.fits()) {
    report_small_array(routine);
    return false;
  }
  auto cursor = checked_cursor(request.block, array.size(), {}, routine);
  if (!cursor) return false;
  // The part moved is held packed in a vector of its own: a lack of memory for it is this routine's
  // allocation failure.
  std::vector<float> packed;
  if (!make_work_vector(routine, packed, cursor->size())) return false;
  if (request.action == 'w') cursor->gather<float>(array, packed);
  if (!transfer(request, *retained, packed, routine)) return false;
  if (request.action == 'r') cursor->scatter<float>(packed, array);
  return end_text_array(request, 'r', *retained, routine);
}

bool move_vector(TextArrayRequest& request, const PackedValues& vector, const Routine& routine) {
  if (!request_is_valid(request, routine)) return false;
  // A start before the vector would move values outside it.
  if (vector.start < 1) {
    routine.internal_error("E-Start pos error");
    return false;
  }
  const auto retained = begin_text_array(request, 'r', routine);
  if (!retained) return false;
  const std::int64_t count = value_count(request.block.counts);
  // A negative size, which only a caller's fault gives, counts as -1 values: there is then no part of the
  // vector that the values could take, so the request is refused like a vector too short for them rather
  // than moving a part of negative length.
  if (const std::int64_t needed = count + vector.start - 1; count < 0 || needed > std::ssize(vector.values)) {
    report_short_vector(vector, needed, routine);
    return false;
  }
  if (!transfer(
          request, *retained,
          vector.values.subspan(static_cast<std::size_t>(vector.start - 1), static_cast<std::size_t>(count)),
          routine))
    return false;
  return end_text_array(request, 'r', *retained, routine);
}

}  // namespace

// The messages, comments, labels and lines of values are strings: a lack of memory for one is this routine's
// own allocation failure, reported under its name, and not an end of the run past its trace.
bool rwr7tx(TextArrayRequest& request, std::span<float> array, Status& status) {
  const Routine routine(kTraceName, status);
  bool moved = false;
  with_work_arrays(routine, [&] { moved = move_block(request, array, routine); });
  return moved;
}

bool rwr7tx(TextArrayRequest& request, const PackedValues& vector, Status& status) {
  const Routine routine(kTraceName, status);
  bool moved = false;
  with_work_arrays(routine, [&] { moved = move_vector(request, vector, routine); });
  return moved;
}

}  // namespace yarv

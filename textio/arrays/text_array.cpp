/*
 * Brackets the transfer of an array: one function settles shape and layout before the values move,
 * the other echoes the shape afterwards and reports the status.
 */
#include <algorithm>

#include "textio/internal/text_values.h"

namespace yarv {

std::optional<RetainedDimensions> begin_text_array(TextArrayRequest& request, char kind, const Routine& routine) {
  const bool writing = request.action == 'w';
  const Dimensions7& counts = request.block.counts;
  // When writing, a size of 1 among these is dropped from the shape shown, so counts 2, 1, 3
  // appear as 2x3 with a comment saying so.
  const auto arguments = std::span(counts).first(static_cast<std::size_t>(std::clamp(request.ndim, 0, 7)));
  HowMuchDataRequest line{.action = request.action,
                          .unit = request.unit,
                          .kind = kind,
                          .separator = request.separator,
                          .show_shape = writing && std::count(arguments.begin(), arguments.end(), 1) > 0,
                          .element_names = request.element_names};
  if (writing || request.sizes_known || kind == 'i') line.sizes = counts;
  auto retained = txphmd(line, request.dftopt, routine.status());
  // With no sizes to check against, the file's line sets the counts, leaving 1 where it states
  // none.
  if (retained && !line.sizes) request.block.counts = retained->sizes;
  if (retained && !writing && request.unit == 0) request.dftopt = txortr(retained->count, routine.status());
  // The layout question can still fail after the shape is settled, so the status is tested last.
  return routine.failed() ? std::nullopt : retained;
}

bool end_text_array(const TextArrayRequest& request, char kind, const RetainedDimensions& retained,
                    const Routine& routine) {
  if (request.echo && request.unit != 0) {
    rprwhs(request.action, kind, retained.shown(), "", kEchoWidth, routine.status());
  }
  return !routine.failed();
}

}  // namespace yarv

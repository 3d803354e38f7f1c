#include "closure/internal/text_values.h"

#include "files/files.h"
#include "textio/textio.h"

namespace yarv::closure_internal {

TextValues read_text_values(const std::string& name, std::string_view capacity_name, std::int64_t limit,
                            const Routine& routine) {
  Status& status = routine.status();
  TextValues result;
  const bool echo = qveci();
  qvseci(false);
  const int unit = new_unit("text values", status);
  if (!status.failed()) result.opened = opflpn(unit, name, "old", "formatted", status);
  qvseci(echo);
  if (routine.failed()) return result;
  if (!result.opened) {
    free_unit(unit, status);
    return result;
  }
  const HowMuchData how_much = txhmd2(unit, 'r', status);
  if (!status.failed()) {
    result.sizes = how_much.sizes;
    result.count = 1;
    for (const int size : result.sizes) result.count *= size;
    qvrew(unit, status);
  }
  if (!status.failed() && result.count <= limit) {
    result.values.assign(static_cast<std::size_t>(std::max<std::int64_t>(result.count, 1)), 0.0f);
    TextArrayRequest request{.unit = unit, .sizes_known = false};
    result.read = rwr7tx(request, PackedValues{result.values, capacity_name}, status);
    result.values.resize(static_cast<std::size_t>(result.count));
  }
  Status closing;
  close_and_free(unit, "keep", status.failed() ? closing : status);
  routine.trace();
  return result;
}

}  // namespace yarv::closure_internal

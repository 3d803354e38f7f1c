#include "closure/internal/text_values.h"

#include "files/files.h"
#include "textio/textio.h"

namespace yarv::closure_internal {

namespace {

enum class WhenRead { fits, always, exact };

TextValues read_values(const std::string& name, std::string_view capacity_name, std::int64_t limit,
                       WhenRead when, const Routine& routine) {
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
    // Sizes that a user wrote may multiply beyond any integer: the count then stands at the largest one
    // that is told apart, which no room holds, rather than wrapping round to a small or negative one.
    result.count = value_count(result.sizes);
    qvrew(unit, status);
  }
  const bool fits = when == WhenRead::exact ? result.count == limit : result.count <= limit;
  if (!status.failed() && (fits || when == WhenRead::always)) {
    // An array larger than the room is handed to the reader in the room alone, which it says is too small.
    const std::int64_t room = fits ? result.count : std::max<std::int64_t>(limit, 0);
    result.values.assign(static_cast<std::size_t>(std::max<std::int64_t>(room, 1)), 0.0f);
    TextArrayRequest request{.unit = unit, .sizes_known = false};
    result.read = rwr7tx(request, PackedValues{result.values, capacity_name}, status);
    result.values.resize(static_cast<std::size_t>(room));
  }
  Status closing;
  close_and_free(unit, "keep", status.failed() ? closing : status);
  routine.trace();
  return result;
}

}  // namespace

TextValues read_text_values(const std::string& name, std::string_view capacity_name, std::int64_t limit,
                            const Routine& routine, bool room_told_by_reader) {
  return read_values(name, capacity_name, limit, room_told_by_reader ? WhenRead::always : WhenRead::fits,
                     routine);
}

TextValues read_text_values_of_size(const std::string& name, std::string_view capacity_name, std::int64_t size,
                                    const Routine& routine) {
  return read_values(name, capacity_name, size, WhenRead::exact, routine);
}

}  // namespace yarv::closure_internal

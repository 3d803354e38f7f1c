// Shocks chosen at the terminal: which exogenous components are shocked, then their values.
#include "closure/internal/terminal_shocks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "closure/internal/component_menu.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/text_values.h"
#include "closure/pointer_lists.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {
namespace {

// The `count` shocks of one variable from the array of a text file, after the `read` values before them.
bool shocks_from_file(int count, int read, const Routine& routine) {
  Status& status = routine.status();
  routine.say(R"(\n  NAME OF FILE CONTAINING THE SHOCKS)");
  routine.say("  ----------------------------------");
  if (routine.failed()) return false;
  std::string name = qvincs(status);
  if (routine.failed()) return false;
  name.erase(0, std::min(name.find_first_not_of(" \t"), name.size()));
  name.erase(std::min(name.find_last_not_of(" \t") + 1, name.size()));
  // The values go into the shocks after the `read` already there, so only the room left after them may hold
  // the array: a larger one, which a vector of the whole capacity would take, would run past the shocks'
  // end. The reader tells the capacity MMSHK itself and the places needed counted from its start.
  const TextValues values =
      read_text_values(name, "MMSHK in FQSHK", dqinc5::mmshk - read, routine, true, read);
  if (status.failed()) return false;
  if (!values.opened) {
    routine.fail("E-Shock file not opened");
    return false;
  }
  // The array is read before its size is compared.
  if (!values.read) {
    routine.fail("E-Error reading shocks");
    return false;
  }
  if (values.count != count) {
    routine.say(R"(\n Expected %i values but found %i.)", count, values.count);
    routine.fail("E-Error reading shocks");
    return false;
  }
  warn_of_lines_not_read(name, values, routine);
  if (routine.failed()) return false;
  for (int k = 0; k < count; ++k) dqinc5::shock(read + 1 + k) = values.values[static_cast<std::size_t>(k)];
  qvtoar('t', 0, values.values, 1, count, 1, status);
  return !routine.failed();
}

// The values of the shocks, variable after variable.
void fqshk(Status& status) {
  const Routine routine("FQSHK", status);
  using namespace dqinc1;
  routine.say(R"(\n  Are all (repeat ALL) shocks equal to 1.0? [y/n])");
  if (routine.failed()) return;
  const char all_one = ansck("yn", status);
  if (routine.failed()) return;
  if (all_one == 'y') {
    for (int k = 1; k <= dqinc5::tshock; ++k) dqinc5::shock(k) = 1.0F;
    routine.say(R"( All shocks equal 1\%.)");
    routine.say(" Total number of components shocked is %i.", dqinc5::tshock);
    return;
  }
  int read = 0;
  for (int v = 1; v <= numcvc; ++v) {
    const int count = shcomp(v);
    if (count == 0) continue;
    const std::string name = condensed_variable_name(v);
    if (count == 1) {
      routine.say(" Type in numerical shock for '%t'.", name);
      if (routine.failed()) return;
      const float value = qvinrl(status);
      if (routine.failed()) return;
      dqinc5::shock(++read) = value;
      continue;
    }
    routine.say(" Do you want uniform shocks for '%t'  [y/n]?", name);
    if (routine.failed()) return;
    const char uniform = ansck("yn", status);
    if (routine.failed()) return;
    if (uniform == 'y') {
      routine.say(" Type in numerical uniform shock for '%t'.", name);
      if (routine.failed()) return;
      const float value = qvinrl(status);
      if (routine.failed()) return;
      for (int k = 0; k < count; ++k) dqinc5::shock(++read) = value;
      continue;
    }
    routine.say(R"(\n  Do you want to read the shocks for '%t')", name);
    routine.say("   from a file [f] or the terminal [t] ?   ");
    if (routine.failed()) return;
    const char where = ansck("ft", status);
    if (routine.failed()) return;
    if (where == 'f') {
      if (!shocks_from_file(count, read, routine)) return;
      read += count;
      continue;
    }
    routine.say(" Type in the %i numerical shocks for '%t'", count, name);
    if (routine.failed()) return;
    qvinra(0, "qv", dqinc5::shock.slice(1, dqinc5::shock.size()), read + 1, count, 1, status);
    if (routine.failed()) return;
    read += count;
  }
  tsteqi(read, dqinc5::tshock, "E 4 170", status);
  routine.trace();
}

}  // namespace

void choose_terminal_shocks(const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  const std::int64_t total = total_components();
  const std::span<const int> sizes = cvcncp.slice(1, numcvc);
  std::vector<char> allowed(static_cast<std::size_t>(total));
  std::vector<char> chosen(static_cast<std::size_t>(total), 'n');
  ssltc('y', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, dqinc5::exlst.size()), sizes, total, numcvc,
        allowed, 1, status);
  if (routine.failed()) return;
  if (!chss({.from = "exogenous", .to = "shocked", .letters = "am1fsLw", .allowed = allowed}, chosen, status))
    return routine.trace();
  std::int64_t shocked = 0;
  for (int v = 1; v <= numcvc; ++v) {
    const auto own = std::span<const char>(chosen).subspan(static_cast<std::size_t>(components_before(v)),
                                                           static_cast<std::size_t>(cvcncp(v)));
    shcomp(v) = static_cast<int>(std::count(own.begin(), own.end(), 'y'));
    shocked += shcomp(v);
  }
  if (shocked > dqinc5::mmshk) {
    routine.say(
        R"(\n **STOP because must increase parameter MMSHK (declared\x in subroutine SSEQB) to at least %i.)",
        shocked);
    routine.say(R"( (Total number of variables shocked is %i.)\n)", shocked);
    return routine.fail("E-MMSHK too small");
  }
  dqinc5::tshock = static_cast<int>(shocked);
  ssctl('y', chosen, 1, numcvc, sizes, shcomp.slice(1, numcvc), dqinc5::shlst.slice(1, dqinc5::shlst.size()),
        "MMLIST", dqinc5::tshlst, status);
  if (routine.failed()) return;
  fqshk(status);
  routine.trace();
}

}  // namespace yarv::closure_internal

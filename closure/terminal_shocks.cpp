// Shocks chosen at the terminal: which exogenous components are shocked, then their values.
#include "closure/internal/terminal_shocks.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "closure/internal/component_menu.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/text_values.h"
#include "closure/pointer_lists.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {
namespace {

std::string size_text(std::span<const int> sizes) {
  std::string text;
  for (const int size : sizes) text += concat(text.empty() ? "" : "x", std::to_string(size));
  return text.empty() ? "1" : text;
}

// The sizes other than 1 of at most seven, in their order, kept where they are counted: the comparison of a
// sound file needs no memory of its own.
struct Sizes {
  std::array<int, 7> sizes{};
  std::size_t count = 0;
  void add(int size) {
    if (size != 1 && count < sizes.size()) sizes[count++] = size;
  }
  std::span<const int> view() const { return {sizes.data(), count}; }
};

// The values of an array are taken in the order of its sizes, the first fastest, so an array of two or more
// dimensions (sizes of 1 left out) is only the values of the variable's shocked components when its sizes are
// those of the variable's sets in their order and every component is shocked: a 3 by 2 variable's values
// written as 2 by 3 have the right number, all of them misplaced. One list of the values is always taken.
// The terminal's reading checks only the number of values; we also refuse a shape that cannot be the shocked
// components', as the file of a shock statement is refused: for 4 of a variable's components, a file of two
// rows "1 2" and "3 4" would give them 1, 3, 2 and 4, where its writer most likely meant 1, 2, 3 and 4, and a
// shock misread without a word is worse than one refused with its sizes.
bool array_shape_fits(int variable, int count, const std::string& file_name, const Dimensions7& sizes,
                      const Routine& routine) {
  Sizes found;
  for (const int size : sizes) found.add(size);
  if (found.count < 2) return true;
  Sizes expected;
  if (count != dqinc1::cvcncp(variable)) {
    expected.sizes[expected.count++] = count;
  } else {
    for (const int set : condensed_variable_sets(variable)) expected.add(dqinc5::ssz(set));
  }
  if (std::ranges::equal(found.view(), expected.view())) return true;
  // The texts of the sizes are made for the message: without memory for them it stops there, and the reading
  // still fails as it should.
  write_as_memory_allows([&] {
    routine.say(
        R"(\n The array on shock file "%t" is of size %t, but the components\x\n shocked are of size %t.)",
        file_name, size_text(found.view()), size_text(expected.view()));
    routine.say(
        R"( (An array of two or more dimensions needs the sizes of the components,\x\n  in the order of the arguments; sizes of 1 may be added or left out.))");
  });
  if (!routine.failed()) routine.fail("E-Error reading shocks");
  return false;
}

// The `count` shocks of one variable from the array of a text file, after the `read` values before them.
bool shocks_from_file(int variable, int count, int read, const Routine& routine) {
  Status& status = routine.status();
  routine.say(R"(\n  NAME OF FILE CONTAINING THE SHOCKS)");
  routine.say("  ----------------------------------");
  if (routine.failed()) return false;
  // The name is asked for as that of any file to be opened: a name the file cannot be opened by may be given
  // again in recovery mode, and ends the run outside it.
  const bool echo = qveci();
  qvseci(false);
  // On a unit of its own from the pool, not on the run's unit for shock files: the reader of the array closes
  // the file and gives its unit back to the pool, as it does for every text file of values.
  const int unit = new_unit("shock file", status);
  OpenResult file;
  if (!status.failed()) file = opfile(unit, "old", "formatted", status);
  qvseci(echo);
  if (routine.failed()) return false;
  if (!file.opened) {
    free_unit(unit, status);
    if (!routine.failed()) routine.fail("E-Shock file not opened");
    return false;
  }
  const std::string& name = file.name;
  // The values go into the shocks after the `read` already there, so only the room left after them may hold
  // the array: a larger one, which a vector of the whole capacity would take, would run past the shocks'
  // end. The reader tells the capacity MMSHK itself and the places needed counted from its start.
  const TextValues values =
      read_opened_text_values(unit, name, "MMSHK in FQSHK", dqinc5::mmshk - read, routine, true, read);
  if (status.failed()) return false;
  // The array is read before its size is compared.
  if (!values.read) {
    routine.fail("E-Error reading shocks");
    return false;
  }
  if (values.count != count) {
    routine.say(R"(\n Expected %i values but found %i.)", count, values.count);
    if (!routine.failed()) routine.fail("E-Error reading shocks");
    return false;
  }
  if (!array_shape_fits(variable, count, name, values.sizes, routine)) return false;
  // One array is read from the file; values after it are a mistake that the run would otherwise hide, as it
  // would for the file of a shock statement.
  warn_of_lines_not_read(name, values, routine);
  if (routine.failed()) return false;
  for (int k = 0; k < count; ++k) dqinc5::shock(read + 1 + k) = values.values[static_cast<std::size_t>(k)];
  qvtoar('t', 0, values.values, 1, count, 1, status);
  return !routine.failed();
}

// The values of the shocks, variable after variable.
void read_typed_shocks(const Routine& routine) {
  Status& status = routine.status();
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
      if (!shocks_from_file(v, count, read, routine)) return;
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

void fqshk(Status& status) {
  const Routine routine("FQSHK", status);
  // The questions, the names of the variables and the lines typed are made on the heap: memory refused for
  // one of them is this routine's allocation failure, with its trace line before that of the shocks' routine,
  // not an exception past it.
  with_work_arrays(routine, [&] { read_typed_shocks(routine); });
}

}  // namespace

void choose_terminal_shocks(const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  const std::int64_t total = total_components();
  const std::span<const int> sizes = cvcncp.slice(1, numcvc);
  // The two status lists have a place for every component of the model: without the memory for them the
  // shocks cannot be chosen, which is the allocation failure of the shocks' routine.
  std::vector<char> allowed;
  std::vector<char> chosen;
  if (!make_work_vector(routine, allowed, total) || !make_work_vector(routine, chosen, total, 'n'))
    return;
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
    if (routine.failed()) return;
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

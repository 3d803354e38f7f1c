/*
 * Compares a proposed output name with the Command file, the Stored-input file and the data files
 * in the stored statements; the first match yields the role text that refuses the name.
 */
#include "cmdfile/reader/input_files.h"

#include "cmdfile/reader/option_values.h"
#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"
#include "files/files.h"
#include "frame/common/zgbas1.h"

namespace yarv {

namespace {

// Looks at the statements "file <logical name> = <name> ;" without taking them from their reader.
bool named_as_data_file(std::string_view name, StepwiseRoutine& routine) {
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    if (!statement_text(statement).starts_with("file ")) continue;
    const std::vector<std::string_view> values = values_of(statement);
    if (values.empty()) continue;
    // A copy, since qvreps rewrites its text in place: with Command file "run1.cmf", "file x =
    // <cmf>.har ;" is compared as "run1.har". Passing true keeps "<cmf>" from being refused when
    // the root is empty.
    std::string data_file(values.back());
    routine.call(qvreps, "cmf", true, zgcmrt().root, data_file);
    if (same_file(name, data_file)) return true;
  }
  return false;
}

// Empty when the file is no input of the run.
std::string_view role_as_input(std::string_view name, StepwiseRoutine& routine) {
  if (same_file(name, qvbas1::cmdfil) || same_file(name, zgbas1::origcmfname)) return "the Command file";
  if (qvbas1::sticml && same_file(name, qvbas1::stifil)) return "the Stored-input file";
  return named_as_data_file(name, routine) ? R"(named in a "file ... = ... ;" statement)" : "";
}

}  // namespace

bool may_create(std::string_view name, StepwiseRoutine& routine) {
  const std::string_view role = role_as_input(name, routine);
  // An empty role is the only answer that permits creation.
  if (role.empty()) return true;
  routine.say(R"(\n \%\% Will not create the file \b'%t'\n   since it is %t.)", name, role);
  return false;
}

}  // namespace yarv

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
    std::string data_file(values.back());
    routine.call(qvreps, "cmf", true, zgcmrt().root, data_file);
    if (same_file(name, data_file)) return true;
  }
  return false;
}

}  // namespace

bool may_create(std::string_view name, StepwiseRoutine& routine) {
  const bool command_file = same_file(name, qvbas1::cmdfil) || same_file(name, zgbas1::origcmfname);
  if (!command_file && !named_as_data_file(name, routine)) return true;
  routine.say(R"(\n \%\% Will not create the file \b'%t'\n   since it is %t.)", name,
              command_file ? "the Command file" : R"(named in a "file ... = ... ;" statement)");
  return false;
}

}  // namespace yarv

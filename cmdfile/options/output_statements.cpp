// The statements on displays, information files and Header Array files.
#include <utility>

#include "cmdfile/options/statement_groups.h"
#include "cmdfile/statement_access.h"
#include "frame/common/zgchel.h"
#include "frame/common/zgdspi.h"
#include "frame/common/zgdspl.h"

namespace yarv::option_statements {

namespace {

struct BoundedNumber {
  std::string_view phrase;
  int minimum, maximum;
  std::string_view confirmation, refusal;
};

void read_bounded(const BoundedNumber& number, int& setting, StepwiseRoutine& routine) {
  const std::optional<int> value = integer_value(number.phrase, routine.status);
  if (!value) return;
  if (*value < number.minimum || *value > number.maximum)
    return routine.refuse(unexpected_input, number.refusal);
  setting = *value;
  routine.say(number.confirmation, *value);
}

// A statement found asks for its file under the name it gives; the quotes and "<cmf>" are dealt with after
// that, so a name whose "<cmf>" is refused leaves the file asked for, under the name as qvreps left it.
RequestedFile requested_file(std::string_view phrase, Status& status) {
  const std::optional<std::string> name = word_value(phrase, status);
  if (!name) return {};
  RequestedFile file{true, *name};
  const CommandFileRoot root = zgcmrt();
  qvreps("cmf", root.found, root.root, file.name, status);
  return file;
}

}  // namespace

void read_terminal_writes(RunOptions& options, StepwiseRoutine& routine) {
  if (!routine.ok()) return;
  yes_no("DWS", options.displays_all_steps, "Doing displays and writes to terminal at all steps",
         "Not doing displays and writes to terminal at all steps", routine.status);
  // A refused statement ends the routine: the settings derived from it and from later statements stay as
  // they were.
  if (!routine.ok()) return;
  options.terminal_writes_all_steps = options.displays_all_steps;
  bool column_order = options.terminal_write_order == "col";
  yes_no("TWC", column_order, "Writes to the terminal will be in column order",
         "Writes to the terminal will be in row order", routine.status);
  if (!routine.ok()) return;
  options.terminal_write_order = column_order ? "col" : "row";
}

void read_display_layout(RunOptions& options, StepwiseRoutine& routine) {
  Status& status = routine.status;
  read_bounded({"display width =", 70, 200, R"(\n (Display file width set to %i.))",
                R"(\n \%\% Display width must be between 70 and 200.)"},
               zgdspi.width, routine);
  read_bounded({"display length =", 20, machine::max_int, R"(\n (Display file length set to %i.))",
                R"(\n \%\% Display length must be at least 20.)"},
               zgdspi.length, routine);
  read_bounded({"display decimals =", 0, 10, R"(\n (%i figures after decimal place in display files.))",
                R"(\n \%\% Display decimals must be between 0 and 10.)"},
               zgdspi.decimals, routine);
  yes_no_inverted("DPN", zgdspl.new_page_each, "New page will be started on display file only when needed",
                  "New page will be started on display file for each coefficient", status);
  yes_no_inverted("D1C", zgdspl.vectors_as_rows, "Will display 1-dimensional arrays as columns",
                  "Will display 1-dimensional arrays as rows", status);
  yes_no("DOI", zgdspl.omit_identical, R"("Identical" row messages will be suppressed in displays)",
         R"("Identical" row messages will be shown in displays)", status);
  yes_no("NEL", options.no_element_labels, "No element labels will be written on text files",
         "Element labels will be written on text files", status);
}

void read_information_files(RunOptions& options, StepwiseRoutine& routine) {
  // Each file's flag and name are cleared as it is looked up; those after a refused statement are not. A
  // statement refused as a repetition leaves its own file cleared, where the lookup would have left the first
  // statement's name in it: the refusal stops the run, and nothing reads these flags or names after it.
  const std::pair<std::string_view, RequestedFile&> files[] = {
      {"closure information file =", options.closure_information_file},
      {"SVI file =", options.svi_file},
      {"condensation information file =", options.condensation_information_file}};
  for (const auto& [phrase, file] : files) {
    if (!routine.ok()) return;
    file = requested_file(phrase, routine.status);
  }
}

void read_check_on_read(StepwiseRoutine& routine) {
  if (!routine.ok()) return;
  const auto read = [&](std::string_view what) {
    return letter_value(concat("check-on-read ", what, " ="), "ywn", routine.status);
  };
  const std::optional<char> exact = read("exact");
  if (exact == 'w') {
    return routine.refuse("E-Unexpected check-on-read statement",
                          R"(\n \%\% The statement "check-on-read exact = warn ;" %s.)", "is not allowed");
  }
  zgchel.exact = exact.value_or(zgchel.exact);

  if (const std::optional<char> all = read("all")) {
    zgchel.sets = zgchel.elements = zgchel.coefficients = *all;
    if (cmgnck("check-on-read") != 0) {
      return routine.refuse("E:Check-on-read problem",
                            R"(\n \%\% Since is a "check-on-read all" statement,\n%s)",
                            R"(  cannot have any "check-on-read coeff|sets|elem" ones.)");
    }
  }
  const auto take = [&](std::string_view what, char& setting) { setting = read(what).value_or(setting); };
  take("sets", zgchel.sets);
  take("elements", zgchel.elements);
  take("coefficients", zgchel.coefficients);
  // After a refused statement no switch is changed from y to f.
  if (!routine.ok()) return;
  for (char* setting : {&zgchel.sets, &zgchel.elements, &zgchel.coefficients}) {
    if (*setting == 'y') *setting = 'f';
  }
}

void read_duplicate_headers(StepwiseRoutine& routine) {
  char policy = letter_value("duplicate headers =", "dkwi", routine.status).value_or(' ');
  if (policy == ' ') return;
  char occurrence = ' ';  // whether duplicates have occurred already stays as it is
  routine.call(qvdphs, "s", policy, occurrence, 0);
  if (policy == 'd' || policy == 'k') {
    routine.say(R"((Duplicate headers on any file are a fatal error.\n A new file with them will be %t.))",
                policy == 'd' ? "DELETED" : "KEPT");
  } else {
    // Only a new file's duplicates can be let pass: a file read with a header twice cannot be read for sure,
    // and two writes or transfers to one header are refused as the statements are checked. So the line says
    // "a new file", not "any file", and names what is refused all the same. Two rules disagree on "ignore":
    // its line says that not even a warning will be issued, while the closing of a new file lists its
    // duplicates under a warning and the end of the run warns of such a file, under "ignore" as under "warn".
    // The line keeps its words and both warnings stay: the policy decides only that duplicates are no error,
    // and the reader of a file with two arrays under one header cannot know which is meant, so the user is
    // told of such a file whatever the policy.
    routine.say(R"((Duplicate headers on a new file are not a fatal error.\n%s)",
                policy == 'w' ? " A warning only will be issued.)"
                              : " They will be ignored - not even a warning  will be issued.)");
    routine.say(R"( (A file read with a header twice, and two writes or transfers to one\n%s)",
                "  header of a file, are refused whatever this setting.)");
  }
}

void read_sparse_headers(StepwiseRoutine& routine) {
  yes_no("WHS", qvbas1::writesparseha, "Writing Header arrays Sparsely", "Not Writing Header arrays Sparsely",
         routine.status);
  yes_no("ESH", qvbas1::echosparseheaderreadswrites, "Echoing Sparse Header Reads and Writes",
         "Not Echoing Sparse Header Reads and Writes", routine.status);
}

void read_version2_headers(StepwiseRoutine& routine) {
  choose("writehav2", qvbas1::writehav2char,
         {{'n', 'n', R"(\n (Will never write version 2 header arrays.))"},
          {'a', 'a', R"(\n (Will always write version 2 header arrays.))"},
          {'i', 'y', R"(\n (Will write version 2 header arrays only if needed.))"}},
         routine);
}

}  // namespace yarv::option_statements

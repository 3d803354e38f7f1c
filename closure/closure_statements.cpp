// The "exogenous", "endogenous", "rest" and "swap" statements.
#include <vector>

#include "closure/internal/closure_statements.h"
#include "closure/internal/component_choice.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/statement_scan.h"
#include "closure/internal/text_values.h"
#include "closure/pointer_lists.h"
#include "cmdfile/cmdfile.h"
#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {
namespace {

int count_of(int variable, char wanted) {
  const std::int64_t before = components_before(variable);
  int count = 0;
  for (int c = 1; c <= dqinc1::cvcncp(variable); ++c) count += dqinc5::sbset1(before + c) == wanted ? 1 : 0;
  return count;
}

// Gives the components of one item the kind character and recounts the other kind.
void apply_item(const VariableItem& item, char kind, bool modify, int statement, const Routine& routine) {
  Status& status = routine.status();
  const bool exogenous = kind == 'x';
  ComponentChoice choice{.variable = item.variable,
                         .all = item.all,
                         .components = item.components,
                         .new_character = kind,
                         .mark = '?',
                         .required_text = "",
                         .new_text = exogenous ? "exogenous" : "endogenous",
                         .status_list = dqinc5::sbset1.slice(1, dqinc5::sbset1.size()),
                         .new_counts = (exogenous ? dqinc1::excmp : dqinc1::endcmp).slice(1, dqinc1::numcvc),
                         .statement = statement,
                         .position = item.next};
  const ChoiceResult result = cai1v2(choice, status);
  if (routine.failed()) return;
  if (exogenous) {
    dqinc1::endcmp(item.variable) = count_of(item.variable, 'n');
  } else {
    dqinc1::excmp(item.variable) = count_of(item.variable, 'x');
  }
  if (!result.done) return routine.internal_error("E-CHAI1V error");
  if (modify || result.already == 0) return;
  // The item named again is marked under its first character.
  mark_statement(statement, item.start, status);
  routine.say(R"(\n \%\% Some components of '%t' have been specified \xmore than once.)", item.name);
  if (!routine.failed()) routine.fail("E-NOTNEW > 0 after CHAI1V called.");
}

// The values of a header of a Header Array file: "header" quoted-header ";" follows the file name.
void read_header_values(int statement, int& position, int after_name, std::string_view next_word,
                        std::string file_name, int size, std::vector<float>& values, const Routine& routine) {
  Status& status = routine.status();
  if (!icceq2(next_word, "header")) {
    mark_statement(statement, first_character_from(statement, after_name), status);
    routine.say(R"(\n \%\% Expected "header" or ";" but found "%t".)", next_word);
    if (!routine.failed()) routine.fail(R"(E-Expected "header" or ";")");
    return;
  }
  const int header_position = first_character_from(statement, position);
  const std::string quoted = cmgnwc(statement, position, position, 0, status);
  if (routine.failed()) return;
  if (quoted.size() <= 2 || quoted.front() != '"' || quoted.back() != '"') {
    mark_statement(statement, header_position, status);
    routine.say(R"(\n \%\% Expected header to be specified between "" but\x found %t)", quoted);
    if (!routine.failed()) routine.fail("E-Unexpected header");
    return;
  }
  const std::string header = quoted.substr(1, quoted.size() - 2);
  if (header.size() > 4) {
    mark_statement(statement, header_position, status);
    routine.say(R"(\n \%\% Headers are restricted to 4 characters but found\x header '%t'.)", header);
    if (!routine.failed()) routine.fail("E-Header is too long");
    return;
  }
  cmexwd(";", statement, position, position, 0, status);
  if (routine.failed()) return;
  // The name is settled before the echo is turned off and a unit is taken, so that a name refused for its
  // "<cmf>" leaves neither behind.
  zgecmf(file_name, status);
  if (routine.failed()) return;

  const bool echo = qveci();
  qvseci(false);
  const int unit = new_unit("closure values", status);
  bool opened = false;
  // A Header Array file is opened as one ("header"), which reads its creation information as such and marks its
  // unit for the readers of its headers; as a plain unformatted file its headers could not be found.
  if (!status.failed()) opened = opflpn(unit, file_name, "old", "header", status);
  qvseci(echo);
  if (routine.failed()) return;
  if (!opened) {
    // The opener has said why; the statement is not shown again. The unit goes back to the pool, as after
    // the values are read.
    free_unit(unit, status);
    if (routine.failed()) return;
    return routine.fail("E-Closure values file not opened");
  }
  const int found = hahmd1(unit, padded(header, 4), status);
  if (!status.failed() && found != size) {
    mark_statement(statement, header_position, status);
    routine.say(R"(\n Expected %i values but found %i.\x)", size, found);
    if (!status.failed()) routine.fail("E-Unexpected amount of data on closure values file");
  }
  // No room for the values is this statement's allocation failure.
  if (!status.failed() && !make_work_vector(routine, values, std::max(size, 1), 0.0f)) {
    Status closing;
    close_and_free(unit, "keep", closing);
    return;
  }
  // The header's number of values has just been found equal to the variable's components, and the reader
  // fills the vector with exactly the header's values, so the sizes it reads back cannot multiply to another
  // number: they are not compared with the components again.
  if (!status.failed()) gtrvad(unit, padded(header, 4), values, 1, {.users_file = true}, status);
  Status closing;
  close_and_free(unit, "keep", status.failed() ? closing : status);
  routine.trace();
}

// name "=" selector "value" "on" "file" file-name ["header" quoted-header] ";"
void apply_values_on_file(int statement, int& position, char kind, bool modify, const Routine& routine) {
  Status& status = routine.status();
  // A refused word is marked under its first character.
  const int name_position = first_character_from(statement, position);
  VariableItem item;
  item.start = name_position;
  item.name = cmgnwc(statement, position, position, 0, status);
  cmexwd("=", statement, position, position, 0, status);
  if (routine.failed()) return;
  item.variable = find_condensed_variable(item.name, false);
  if (item.variable == 0) {
    mark_statement(statement, name_position, status);
    routine.say(R"( \n \%\% Unknown variable '%t'.)", item.name);
    if (!routine.failed()) routine.fail("E-Unknown variable");
    return;
  }
  const int selector_position = first_character_from(statement, position);
  const std::string written = cmgnwc(statement, position, position, 0, status);
  const std::string selector = lower_case(written);
  if (routine.failed()) return;
  if (selector != "zero" && selector != "nonzero" && selector != "positive" && selector != "negative") {
    mark_statement(statement, selector_position, status);
    routine.say(R"(\n \%\% Expected 'zero', 'nonzero', 'positive' or\x\n   'negative' but found '%t'.)",
                written);
    if (!routine.failed()) routine.fail("E-Expected zero/nonzero etc");
    return;
  }
  for (const std::string_view word : {"value", "on", "file"}) {
    cmexwd(word, statement, position, position, 0, status);
    if (routine.failed()) return;
  }
  // A file of the wrong size is marked under the first character of its name. The name is one word of a
  // Command-file record of 512 characters; it is kept whole, also after "<cmf>" in it is replaced.
  const int file_position = first_character_from(statement, position);
  std::string file_name = cmgnwc(statement, position, position, 0, status);
  if (routine.failed()) return;
  // A statement that ends after "file" names no file: its ";" is no file name, and no word follows it to be
  // read as "header" or ";", so the mistake is told here as the user's, not as a word missing in the program.
  if (file_name == ";") {
    mark_statement(statement, file_position, status);
    routine.say(R"(\x Expected a file name but found ';'.)");
    if (!routine.failed()) routine.fail("E-Error in Command file statement");
    return;
  }
  const int after_name = position;
  const std::string next_word = cmgnwc(statement, position, position, 0, status);
  if (routine.failed()) return;
  const int size = dqinc1::cvcncp(item.variable);
  std::vector<float> values;
  if (next_word == ";") {
    // Settled before the file is opened, as for a Header Array file.
    zgecmf(file_name, status);
    if (routine.failed()) return;
    TextValues text = read_text_values_of_size(file_name, "DRVECT locally in ENINCF", size, routine);
    if (status.failed()) return;
    if (!text.opened) return routine.fail("E-Closure values file not opened");
    if (text.count != size) {
      mark_statement(statement, file_position, status);
      routine.say(R"(\n Expected %i values but found %i.\x)", size, text.count);
      if (!routine.failed()) routine.fail("E-Unexpected amount of data on closure values file");
      return;
    }
    if (!text.read) return routine.fail("E-Error reading closure values file");
    // The reader reads the sizes of the "how much data" line whose product was just found equal to the
    // variable's components, so they cannot multiply to another number ("E-NTEMP, data size error").
    // One array is read from the file; values it does not read are a mistake that the run would otherwise hide.
    warn_of_lines_not_read(file_name, text, routine, kClosureValuesFile);
    if (status.failed()) return;
    // The values are taken over, not copied: their room is the one allocation of the statement.
    values = std::move(text.values);
  } else {
    read_header_values(statement, position, after_name, next_word, file_name, size, values, routine);
    if (status.failed()) return;
  }

  item.all = false;
  const auto chosen = [&](int c) {
    const float v = values[c - 1];
    return selector == "zero"       ? v == 0.0f
           : selector == "nonzero"  ? !(v == 0.0f)
           : selector == "positive" ? v > 0.0f
                                    : v < 0.0f;
  };
  // The list holds at most the variable's own components, and MMCOMP is the size of the largest variable, so
  // the chosen count is not compared with MMCOMP before each store. The chosen components are counted first
  // and the list is made for them: no room for it is this statement's allocation failure.
  int count = 0;
  for (int c = 1; c <= size; ++c) count += chosen(c) ? 1 : 0;
  if (!make_work_vector(routine, item.components, count)) return;
  for (int c = 1, k = 0; c <= size; ++c) {
    if (chosen(c)) item.components[static_cast<std::size_t>(k++)] = c;
  }
  if (item.components.empty()) {
    routine.say(kind == 'x' ? R"(\n (No components of '%t' set exogenous.))"
                            : R"(\n (No components of '%t' set endogenous.))",
                item.name);
    return;
  }
  item.next = position;
  apply_item(item, kind, modify, statement, routine);
}

void apply_exogenous_or_endogenous(int statement, int position, char kind, bool modify,
                                   const Routine& routine) {
  Status& status = routine.status();
  while (!at_end(statement, position)) {
    // A name followed by "=" takes its components from a file; a word with "(" is always an item.
    const bool bracketed = peek_word(statement, position, 0, status).find('(') != std::string::npos;
    if (!bracketed && !status.failed() && peek_word(statement, position, 1, status) == "=") {
      apply_values_on_file(statement, position, kind, modify, routine);
      return;
    }
    if (routine.failed()) return;
    // An item may name a variable by its levels name too.
    const VariableItem item = read_variable_item(statement, position, true, routine);
    // An argument list that selects no component (a subset that is empty in this database) changes nothing
    // and is no error. Mends the internal error that such a list raised: a closure that holds for every
    // aggregation of the data ended as a fault of the program.
    if (routine.failed()) return;
    apply_item(item, kind, modify, statement, routine);
    if (routine.failed()) return;
    position = item.next;
  }
}

void apply_rest(int statement, int position, const Routine& routine) {
  const std::string word = lower_case(peek_word(statement, position, 0, routine.status()));
  if (routine.failed()) return;
  const char kind = word.starts_with("exo") ? 'x' : word.starts_with("end") ? 'n' : ' ';
  if (kind == ' ') return routine.internal_error("E-Unexpected word");
  for (int v = 1; v <= dqinc1::numcvc; ++v) {
    const std::int64_t before = components_before(v);
    for (int c = 1; c <= dqinc1::cvcncp(v); ++c) {
      char& state = dqinc5::sbset1(before + c);
      if (state == 'x' || state == 'n') continue;
      state = kind;
      ++(kind == 'x' ? dqinc1::excmp : dqinc1::endcmp)(v);
    }
  }
}

// A side whose argument list selects no component is taken as it is, as an item of the other statements is
// (no internal error), and the swap checks it against the other side.
void apply_swap(int statement, int position, const Routine& routine) {
  Status& status = routine.status();
  const VariableItem left = read_variable_item(statement, position, true, routine);
  if (routine.failed()) return;
  int next = left.next;
  cmexwd("=", statement, next, next, 0, status);
  if (routine.failed()) return;
  const VariableItem right = read_variable_item(statement, next, true, routine);
  if (routine.failed()) return;
  next = right.next;
  cmexwd(";", statement, next, next, 0, status);
  if (routine.failed()) return;
  encksw({left.name, left.all, left.components}, {right.name, right.all, right.components}, statement,
         right.next, status);
  routine.trace();
}

// The variables whose components have not all been given a status.
bool report_unspecified(const Routine& routine) {
  bool any = false;
  for (int v = 1; v <= dqinc1::numcvc; ++v) {
    const int exogenous = count_of(v, 'x');
    const int endogenous = count_of(v, 'n');
    const int size = dqinc1::cvcncp(v);
    if (exogenous + endogenous == size) continue;
    if (!any) {
      routine.say(R"(\n \%\% Some components of the following variables have\n%t)",
                  "  not been specified exogenous or endogenous:");
      routine.say("   Variable              Exog        Endog %t", "      Unspecified  Total");
    }
    any = true;
    std::string line = "    " + padded(condensed_variable_name(v), 12);
    for (const int n : {exogenous, endogenous, size - exogenous - endogenous, size}) {
      line += right_aligned(std::to_string(n), 12);
    }
    routine.say("%t", line);
  }
  return any;
}

// The body of enincf (`routine`).
void apply_closure_statements(bool modify, const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  const std::int64_t total = total_components();
  std::span<char> status_list = dqinc5::sbset1.slice(1, dqinc5::sbset1.size());
  if (modify) {
    ssltc('x', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, dqinc5::exlst.size()),
          cvcncp.slice(1, numcvc), total, numcvc, status_list, 1, status);
    if (routine.failed()) return;
  }
  while (true) {
    const int statement = modify ? take_first_statement({"exogenous", "endogenous", "swap"})
                                 : take_first_statement({"exogenous", "endogenous", "rest", "swap"});
    if (statement == 0) break;
    int position = 0;
    const std::string keyword = lower_case(first_word(statement, position));
    if (keyword == "exogenous" || keyword == "endogenous") {
      apply_exogenous_or_endogenous(statement, position, keyword[0] == 'e' && keyword[1] == 'x' ? 'x' : 'n',
                                    modify, routine);
    } else if (keyword == "rest") {
      apply_rest(statement, position, routine);
    } else {
      apply_swap(statement, position, routine);
    }
    if (routine.failed()) return;
  }
  if (report_unspecified(routine)) {
    routine.say(R"(\n ? Maybe put "rest endogenous ;" in Command file?\n)");
    if (!routine.failed()) routine.fail("E-not all variables specified exogenous or endogenous");
    return;
  }
  ssctl('x', status_list, 1, numcvc, cvcncp.slice(1, numcvc), excmp.slice(1, numcvc),
        dqinc5::exlst.slice(1, dqinc5::exlst.size()), "MMLIST", dqinc5::texlst, status);
  if (routine.failed()) return;
  ssctl('n', status_list, 1, numcvc, cvcncp.slice(1, numcvc), endcmp.slice(1, numcvc),
        dqinc5::endlst.slice(1, dqinc5::endlst.size()), "MMLIST", dqinc5::tndlst, status);
  if (routine.failed()) return;
  routine.say("(Finished specifying closure.)");
}

}  // namespace

void enincf(bool modify, Status& status) {
  const Routine routine("ENINCF", status);
  // The words of the statements, the lines of the table of variables without a status and the messages are
  // texts made as the statements are applied: a lack of memory for one of them is this routine's allocation
  // failure, not an exception out of it.
  with_work_arrays(routine, [&] { apply_closure_statements(modify, routine); });
}

}  // namespace yarv::closure_internal

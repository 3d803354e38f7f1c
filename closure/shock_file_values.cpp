// Shock values from a text data file, or from a header or a slice of a header of a Header Array file.
#include "closure/internal/condensed_variables.h"
#include "closure/internal/shock_values.h"
#include "closure/internal/statement_scan.h"
#include "closure/internal/text_values.h"
#include "cmdfile/cmdfile.h"
#include "files/files.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "textio/textio.h"

namespace yarv::closure_internal {
namespace {

// When the values cover the whole variable, the sizes of 2 or more on the file must be those of its sets.
bool shape_fits(const ValueRequest& request, const Dimensions7& sizes, std::string_view what,
                const Routine& routine) {
  Status& status = routine.status();
  const std::span<const int> sets = condensed_variable_sets(request.variable);
  const int large = static_cast<int>(std::count_if(sizes.begin(), sizes.end(), [](int s) { return s >= 2; }));
  if (!(request.select_from || std::ssize(request.components) == dqinc1::cvcncp(request.variable)) ||
      large < 2) {
    return true;
  }
  Dimensions7 expected_sizes = kOnes7;
  for (std::size_t k = 0; k < sets.size() && k < expected_sizes.size(); ++k)
    expected_sizes[k] = dqinc5::ssz(sets[k]);
  // Every one of the seven sizes found counts, wherever a size of 1 stands among them. Those after the last
  // size that is not 1 are left out only to keep the size text short: they are 1 already.
  int found_dimensions = 7;
  while (found_dimensions > 0 && sizes[static_cast<std::size_t>(found_dimensions - 1)] == 1) --found_dimensions;
  const SizeMatch match = qvchmd2(expected_sizes, found_dimensions, sizes, what, status);
  if (routine.failed()) return false;
  if (match.same_up_to_ones) return true;
  qvmanref::manreftt("qvd3.5.8", R"( [See section 5.8 of QVD-3.]\n)", status);
  refuse(routine, "E-Error reading shocks");
  return false;
}

// The sizes of the components that a statement's values are for, sizes of 1 left out: those of the variable's
// sets when the values cover the whole variable, those of the sets of its argument list (elements left out)
// when they cover just what the list names, and else one list of them.
std::vector<int> shape_of_values(const ValueRequest& request) {
  std::vector<int> shape;
  if (request.select_from || std::ssize(request.components) == dqinc1::cvcncp(request.variable)) {
    for (const int set : condensed_variable_sets(request.variable)) shape.push_back(dqinc5::ssz(set));
  } else if (request.by_arguments) {
    for (const Argument& argument : request.arguments) {
      if (argument.set != 0) shape.push_back(dqinc5::ssz(argument.set));
    }
  }
  std::erase(shape, 1);
  std::int64_t count = 1;
  for (const int size : shape) count *= size;
  if (count != request.expected) shape.assign(1, static_cast<int>(request.expected));
  std::erase(shape, 1);
  return shape;
}

std::string size_text(std::span<const int> sizes) {
  if (sizes.empty()) return "1";
  std::string text;
  for (const int size : sizes) text += concat(text.empty() ? "" : "x", std::to_string(size));
  return text;
}

// An array of two or more dimensions is taken in the order of its sizes, first fastest, so its sizes
// must be those of the components, in the order of their arguments, or its values land on other components:
// a 4 by 3 array written as 3 by 4 has the right number of values, all of them misplaced. Sizes of 1 may be
// added or left out; one list of the values in the components' order is always accepted.
bool array_shape_fits(const ValueRequest& request, const std::string& file_name, std::string_view header,
                      const Dimensions7& sizes, int value_position, const Routine& routine) {
  std::vector<int> found(sizes.begin(), sizes.end());
  std::erase(found, 1);
  const std::vector<int> expected = shape_of_values(request);
  if (found.size() < 2 || found == expected) return true;
  mark_statement(request.statement, value_position, routine.status());
  if (header.empty()) {
    routine.say(
        R"(\n The array on shock file "%t" is of size %t, but the components\x\n shocked are of size %t.)",
        file_name, size_text(found), size_text(expected));
  } else {
    routine.say(
        R"(\n The array at header "%t" on shock file "%t" is of size %t,\x\n but the components shocked are of size %t.)",
        trimmed(header), file_name, size_text(found), size_text(expected));
  }
  routine.say(
      R"( (An array of two or more dimensions needs the sizes of the components,\x\n  in the order of the arguments; sizes of 1 may be added or left out.))");
  refuse(routine, "E-Error reading shocks");
  return false;
}

bool checking_labels() { return zgchel.sets != 'n' || zgchel.elements != 'n' || zgchel.exact != 'n'; }

// A header's values are taken by position, so its sets and element names must be those of the components
// shocked, as a data file's are checked when a coefficient is read from it, under the same check-on-read
// settings and with the same messages. A shock names no coefficient: the coefficient name is not compared.
// Unlike a data file's, the element names are compared under another set name as well: a set renamed with
// the same elements only warns (by default), but a header over GOODS for a variable over REGIONS would put
// every value on a component it does not belong to, and its names stop the run by default.
// Values for neither the whole variable nor an argument list (components given by number, or the exogenous
// ones of a variable) have no sets to compare.
bool labels_fit(const ValueRequest& request, std::string_view header, const std::string& file_name,
                const RealHeader& read, const Routine& routine) {
  if (!checking_labels()) return true;
  ExpectedLabels expected{.checks = zgchel,
                          .numst = dqinc5::numst,
                          .tables = {dqinc5::stnm, dqinc5::ssz, dqinc5::stelst, dqinc5::elad, dqinc3::stel},
                          .elements_of_any_set = true};
  expected.checks.coefficients = 'n';
  const std::span<const int> sets = condensed_variable_sets(request.variable);
  const std::string name = condensed_variable_name(request.variable);
  expected.name = name;
  expected.narg = static_cast<int>(std::min<std::size_t>(sets.size(), 7));
  for (std::size_t k = 0; k < static_cast<std::size_t>(expected.narg); ++k) expected.sets[k] = sets[k];
  const bool whole =
      request.select_from || std::ssize(request.components) == dqinc1::cvcncp(request.variable);
  if (!whole) {
    if (!request.by_arguments || request.arguments.size() != sets.size()) return true;
    for (std::size_t k = 0; k < static_cast<std::size_t>(expected.narg); ++k) {
      const Argument& argument = request.arguments[k];
      if (argument.set != 0) {
        expected.sets[k] = argument.set;
        continue;
      }
      const int set = sets[k];
      for (int e = 1; e <= dqinc5::ssz(set) && dqinc5::stelst(set) == 'k'; ++e) {
        if (icceq2(argument.element, dqinc3::stel(dqinc5::elad(set) + e - 1).view()))
          expected.elements[k] = e;
      }
    }
  }
  Status& status = routine.status();
  const bool fit = zgcse(header, expected, read.labels, read.sizes, status);
  if (routine.failed()) return false;
  // The values were taken by position all the same: a warning that must not be missed.
  if (!fit) {
    repeat_at_end(
        R"( (\%\%WARNING. The labels of header "%t" on shock file "%t" are not those\x\n   of the components of '%t' shocked: check-on-read warned.))",
        {MessageArgument(trimmed(header)), MessageArgument(file_name), MessageArgument(name)});
  }
  return true;
}

// "file" name ";": the one array of a text data file.
std::optional<std::vector<float>> read_text_file(const ValueRequest& request, int& position,
                                                 const std::string& file_name, int value_position, ShockFile& file,
                                                 const Routine& routine) {
  Status& status = routine.status();
  close_shock_file(file, status);
  if (routine.failed()) return std::nullopt;
  // The values are read into the room after the committed shocks and the statement's free room. The
  // statement's room check allowed the values expected, so an array of no more values fits this room: one
  // that does not fit has more values than expected and is refused for that below ("E-MMSHK/NTEMP/NEXTRA
  // problem 1" cannot arise), and an array that fits is either read or refused ("E-Expect DONEOK or
  // OkButNotRoomToRead true" cannot arise either).
  const std::int64_t room = dqinc5::mmshk - dqinc5::tshock - std::ssize(request.components);
  const TextValues text = read_text_values(file_name, "MMSHK", room, routine);
  if (status.failed()) return std::nullopt;
  // The opener and the reader have said what went wrong; the statement is not shown again.
  if (!text.opened) return refuse(routine, "E-Shock file not opened");
  if (text.count <= room && !text.read) return refuse(routine, "E-Error reading shocks (text file case)");
  if (text.count != request.expected) {
    mark_statement(request.statement, value_position, status);
    routine.say(R"(\n Expected %i values on shock file "%t" but found %i.)", request.expected, file_name,
                text.count);
    return refuse(routine, "E-Error reading shocks");
  }
  if (!shape_fits(request, text.sizes, "data ", routine)) return std::nullopt;
  if (!array_shape_fits(request, file_name, {}, text.sizes, value_position, routine)) return std::nullopt;
  cmexwd(";", request.statement, position, position, 0, status);
  if (routine.failed()) return std::nullopt;
  // One array is read from a text file; values after it are a mistake that the run would otherwise hide.
  warn_of_lines_not_read(file_name, text, routine);
  if (routine.failed()) return std::nullopt;
  return text.values;
}

// "file" name ["header" "XXXX" ["slice" "element"]] ";"
}  // namespace

std::optional<std::vector<float>> read_file_values(const ValueRequest& request, int& position,
                                                   ShockFile& file, const Routine& routine) {
  Status& status = routine.status();
  // Faults of the values are shown under the first character of the first value word, "file".
  const int value_position = first_character_from(request.statement, request.position);
  // The name is kept whole, however long it is: cut short to a fixed room, it would name another file.
  std::string file_name = cmgnwc(request.statement, position, position, 0, status);
  if (routine.failed()) return std::nullopt;
  // A statement that ends after "file" names no file: its ";" is no file name, and no word follows it to be
  // read as "header" or ";", so the mistake is told here as the user's, not as a word missing in the program.
  if (file_name == ";") {
    mark_statement(request.statement, value_position, status);
    routine.say(R"(\x Expected a file name but found ';'.)");
    return refuse(routine, "E - Syntax error reading CMF shock statement");
  }
  const CommandFileRoot root = zgcmrt();
  qvreps("cmf", root.found, root.root, file_name, status);
  if (routine.failed()) return std::nullopt;
  const int after_name = position;
  std::string word = cmgnwc(request.statement, position, position, 0, status);
  if (routine.failed()) return std::nullopt;
  if (word.size() < 6 || !icceq2(word.substr(0, 6), "header")) {
    position = after_name;
    return read_text_file(request, position, file_name, value_position, file, routine);
  }
  // A refused header name is marked under the first character of its word: the quoted name's, or that of
  // "header" when the name is glued to it.
  const int header_position =
      first_character_from(request.statement, word.size() == 6 ? position : after_name);
  std::string quoted =
      word.size() == 6 ? cmgnwc(request.statement, position, position, 0, status) : word.substr(6);
  if (routine.failed()) return std::nullopt;
  quoted = std::string(trimmed(quoted));
  if (quoted.size() < 3 || quoted.size() > 6 || quoted.front() != '"' || quoted.back() != '"') {
    mark_statement(request.statement, header_position, status);
    routine.say(" Incorrect syntax for header name [%t]", quoted);
    return refuse(routine, "E - Syntax error reading CMF shock statement");
  }
  const std::string header = padded(quoted.substr(1, quoted.size() - 2), 4);
  std::string element;
  const int after_header = position;
  if (icceq2(peek_word(request.statement, position, 0, status), "slice")) {
    cmgnwc(request.statement, position, position, 0, status);
    const int element_position = first_character_from(request.statement, position);
    std::string quoted_element(trimmed(cmgnwc(request.statement, position, position, 0, status)));
    if (quoted_element.size() < 3 || quoted_element.size() > 14 || quoted_element.front() != '"' ||
        quoted_element.back() != '"') {
      mark_statement(request.statement, element_position, status);
      routine.say(" Incorrect syntax for slice element name [%t]", quoted_element);
      return refuse(routine, "E - Syntax error reading CMF shock statement");
    }
    element = quoted_element.substr(1, quoted_element.size() - 2);
  } else {
    position = after_header;
  }

  // The file stays open for the next statement only when that names it exactly: names that differ only in
  // the case of their letters are two files here, and taking one for the other would read the wrong values.
  if (file.unit != 0 && file.name != file_name) close_shock_file(file, status);
  if (routine.failed()) return std::nullopt;
  if (file.unit == 0) {
    const bool echo = qveci();
    qvseci(false);
    const int unit = new_unit("shock file", status);
    bool opened = false;
    if (!status.failed()) opened = opflpn(unit, file_name, "old", "header", status);
    qvseci(echo);
    if (routine.failed()) return std::nullopt;
    if (!opened) {
      // The opener has said why; the statement is not shown again.
      free_unit(unit, status);
      return refuse(routine, "E-Shock file not opened");
    }
    file = {unit, file_name};
  }
  if (!ps4bfsbs(file.unit, header, status)) {
    if (routine.failed()) return std::nullopt;
    routine.say(R"( Header "%s" not found on shock file\x \n "%t")", header, file_name);
    return refuse(routine, "E - Header not found on shock file");
  }
  std::vector<float> values;
  Dimensions7 sizes = kOnes7;
  std::int64_t found = 0;
  std::optional<RealHeader> read;
  // The values may take the room of the shock array after the committed shocks and the statement's free
  // room, and are read whenever they fit it, however many they are: a header that cannot be read is refused
  // by its reader, and one of another number of values by its count below. The statement's room check allowed
  // the values expected, so values no more than those always fit ("E-MMSHK/NTEMP/NEXTRA problem 1" cannot
  // arise), and values that do not fit are not read and are refused by their count, so no reader state is
  // left undecided ("E-Expect DONEOK or OkButNotRoomToRead true").
  const std::int64_t room = dqinc5::mmshk - dqinc5::tshock - std::ssize(request.components);
  if (!element.empty()) {
    values.assign(static_cast<std::size_t>(std::max<std::int64_t>(room, 1)), 0.0f);
    const HeaderSlice slice = gtrslc(file.unit, header, element, values, 1, status);
    if (routine.failed()) return std::nullopt;
    if (!slice.found && !slice.no_room) {
      mark_statement(request.statement, value_position, status);
      routine.say("%t", slice.message);
      return refuse(routine, "E - error reading slice of header array");
    }
    // A slice too large for the room is not read, but its size is told.
    sizes = slice.sizes;
    found = 1;
    for (const int s : sizes) found *= s;
  } else {
    const HeaderSizes on_file = hahmd7(file.unit, header, {}, status);
    if (routine.failed()) return std::nullopt;
    sizes = on_file.sizes;
    found = on_file.total;
    // The values are read into a vector of their own number, not into the shock array itself.
    if (found <= room) {
      values.assign(static_cast<std::size_t>(std::max<std::int64_t>(found, 1)), 0.0f);
      // The reader with the details itself, not its entry gtrvad, which never keeps the labels: under the
      // check-on-read settings they are wanted for the comparison of labels_fit below.
      read = grvade(file.unit, header, values, 1, {.labels_wanted = checking_labels(), .users_file = true},
                    status);
      if (routine.failed()) return std::nullopt;
    }
  }
  if (found != request.expected) {
    mark_statement(request.statement, value_position, status);
    if (!element.empty()) {
      routine.say(R"(\n Expected %i values in slice "%t" at header "%t")", request.expected, element,
                  trimmed(header));
      routine.say(R"(    on file "%t" but found %i.)", file_name, found);
    } else {
      routine.say(R"(\n Expected %i values at header "%t" on file "%t" but found %i.)", request.expected,
                  trimmed(header), file_name, found);
    }
    return refuse(routine, "E-Error reading shocks");
  }
  values.resize(static_cast<std::size_t>(found));
  if (!shape_fits(request, sizes, element.empty() ? "data " : "slice", routine)) return std::nullopt;
  if (element.empty() && !array_shape_fits(request, file_name, header, sizes, value_position, routine))
    return std::nullopt;
  // The labels are compared only with values of the components' shape: a header of other sizes is refused for
  // its sizes, which say what is wrong with it, before its labels could be.
  if (read && !labels_fit(request, header, file_name, *read, routine)) return std::nullopt;
  cmexwd(";", request.statement, position, position, 0, status);
  if (routine.failed()) return std::nullopt;
  return values;
}

}  // namespace yarv::closure_internal

#include "manref/manref.h"
#include "textio/format/how_much_data.h"

namespace yarv {
namespace {

constexpr std::size_t kLongestLine = 500;

void explain_format(char kind, const Routine& routine) {
  if (kind != 'c') {
    routine.say(R"( For real or integer data, the expected format is\x)"
                R"(\n   <sizes>  <type>  <order>  <header>  <longname> ; \n %s)",
                " where <sizes> is a list of 1 to 7 positive integers,");
    routine.say(
        R"(        <type> is either 'real' or 'integer', and\x\n        <order> is either 'row_order', %s)",
        "'col_order' or 'spreadsheet'.");
  }
  if (kind != 'r' && kind != 'i') {
    routine.say(R"( For character string data, the expected format is\x)"
                R"(\n   <n1>  strings length <n2>  <header> <longname> ; \n %s %s)",
                "      where <n1> and <n2> are positive integers specifying", "respectively");
    routine.say("     the number of strings and the length of each string.");
  }
  routine.say(R"(  <header> and <longname> are optional.\x\n They take the form HEADER "...." and %s.)",
              R"(LONGNAME "....." respectively)");
  routine.say(" In all cases a semicolon ';' is required at the end.");
  routine.say(" The documentation has syntax details and examples.");
  if (routine.status().failed()) return;
  qvmanref::manreftt("qvd4.6", "See chapter 6 of Morvane document QVD-4.", routine.status());
}

class Parser {
 public:
  Parser(int unit, std::optional<char> expected_kind, const NameCapacities& capacities,
         const Routine& routine)
      : unit_(unit), expected_kind_(expected_kind), capacities_(capacities), routine_(routine) {}

  HowMuchData parse() {
    Step step = Step::go_on;
    while (step == Step::go_on) {
      step = read_next_line();
      for (position_ = 1; step == Step::go_on;) {
        const auto word = qvgnw2(line_, position_, delimiters());
        if (!word) break;
        found_.nothing_read = false;
        position_ = word->end + 1;
        step = take(*word);
      }
    }
    if (step == Step::fault) give_up();
    return found_;
  }

 private:
  enum class Step { go_on, done, fault };
  enum class Awaited { anything, header, long_name, length_keyword, length };

  Step read_next_line() {
    std::string line;
    const int status_value = read_line(unit_, line);
    if (status_value == iostat::end_of_file && found_.nothing_read) return Step::done;
    if (status_value != iostat::ok) {
      routine_.say(R"(\n  %t %s)",
                   status_value == iostat::end_of_file ? "End of file reached unexpectedly while reading"
                                                       : "There was an error reading",
                   "data from a text file.");
      return Step::fault;
    }
    line_ = line.substr(0, machine::max_read_length);
    qvisex(line_);
    line_.resize(trimmed(line_).size());
    warn_of_control_characters();
    if (line_.size() <= kLongestLine) return routine_.status().failed() ? Step::fault : Step::go_on;
    routine_.say(R"(\n %s)", line_);
    routine_.say(
        R"(\n \%\% Unable to read the file since the \n%s\n  Please modify the file to break this line %s)",
        " above line from the file has more than 500 characters.", "into shorter lines.");
    return Step::fault;
  }

  void warn_of_control_characters() const {
    const int count = qvrmcc2(line_, "", "", ' ').count;
    if (count == 0) return;
    routine_.say(R"(\n ?? The "how much data" line contains %i control characters.\x)"
                 R"(\n %t Is this really a text file (or perhaps a binary file)?\n)",
                 count, "%%WARNING.");
    if (routine_.status().failed()) return;
    count_warning();
    routine_.status() = "W-Is this really a text file?";
  }

  // A comma after the coefficient's name still stands by itself: glued to a word such as "col_order," it
  // would otherwise make that word one to pass over, and the values would be read in another order than
  // the line states, without a word of warning.
  std::string_view delimiters() const { return name_awaited_ ? "(;" : found_.coefficient ? "(;)," : ";,"; }

  Step take(const Word& word) {
    const std::string_view text = word.text;
    if (text == ",") return Step::go_on;
    switch (awaited_) {
      case Awaited::header:
        return take_quoted(word, found_.header, capacities_.header,
                           "found header name with more than 4 characters");
      case Awaited::long_name:
        return take_quoted(word, found_.long_name, capacities_.long_name,
                           "found a long name with more than 70 characters");
      case Awaited::length_keyword:
        return iccheq(text, "length") ? await(Awaited::length) : fault("expecting 'length'");
      case Awaited::length: return take_length(text);
      case Awaited::anything: break;
    }
    if (text == ";") return finish();
    if (iccheq(text, "strings") || iccheq(text, "string")) return take_strings();
    if (const auto size = qvctip(text)) return take_size(*size);
    if (iccheq(text, "real")) return take_kind('r');
    if (iccheq(text, "integer")) return take_kind('i');
    if (iccheq(text, "col_order")) return take_order("col");
    if (iccheq(text, "row_order")) return take_order("row");
    if (iccheq(text, "spreadsheet")) return take_order("sso");
    if (iccheq(text, "header")) return await(Awaited::header);
    if (iccheq(text, "longname")) return await(Awaited::long_name);
    return take_coefficient_word(word);
  }

  Step await(Awaited what) {
    awaited_ = what;
    return Step::go_on;
  }

  // The text after the opening character of `word` up to the next closing one, which is passed over.
  std::optional<std::string_view> enclosed(const Word& word, char closing) {
    const auto first = static_cast<std::size_t>(word.start);
    const std::size_t end = line_.find(closing, first);
    if (end == std::string::npos) return std::nullopt;
    position_ = static_cast<int>(end) + 2;
    return std::string_view(line_).substr(first, end - first);
  }

  Step take_quoted(const Word& word, std::optional<std::string>& value, std::size_t capacity,
                   std::string_view too_long) {
    if (!word.text.starts_with('"')) return fault("was expecting \"");
    const auto text = enclosed(word, '"');
    if (!text) return fault("was expecting closing \"");
    if (text->empty()) return fault("did not expect two adjacent \"");
    if (text->size() > capacity) return fault(too_long);
    value = *text;
    return await(Awaited::anything);
  }

  Step take_length(std::string_view text) {
    const auto length = qvctip(text);
    if (!length) return fault("expecting integer to indicate length of each string");
    found_.sizes[1] = *length;
    found_.count = 2;
    return await(Awaited::anything);
  }

  Step take_strings() {
    if (kind_stated_) return fault("Type already specified in character case");
    if (take_kind('c') == Step::fault) return Step::fault;
    if (found_.count == 0) return fault("no sizes were specified");
    if (found_.count > 1) return fault("more than one size was given before the word 'strings'");
    return await(Awaited::length_keyword);
  }

  Step take_size(int size) {
    if (kind_stated_ || order_stated_ || found_.header || found_.long_name) {
      return fault("found an integer after one of order, type etc was specified");
    }
    if (found_.count == 7) return fault("found more than 7 sizes");
    found_.sizes[static_cast<std::size_t>(found_.count++)] = size;
    return Step::go_on;
  }

  Step take_kind(char kind) {
    if (kind_stated_) return fault("type was specified twice");
    kind_stated_ = true;
    found_.kind = kind;
    return !expected_kind_ || qvcdt(*expected_kind_, kind, routine_.status()) ? Step::go_on : Step::fault;
  }

  Step take_order(std::string_view layout) {
    if (order_stated_) return fault("order found specified twice");
    order_stated_ = true;
    found_.dftopt = layout;
    return Step::go_on;
  }

  Step take_coefficient_word(const Word& word) {
    if (iccheq(word.text, "coefficient")) {
      name_awaited_ = true;
    } else if (name_awaited_) {
      found_.coefficient = word.text.substr(0, capacities_.coefficient);
      name_awaited_ = false;
    } else if (!found_.coefficient) {
      return fault(concat("encoutered unexpected word '", word.text, "'"));
    } else if (word.text == "(") {
      return take_set_list(word);
    }
    return Step::go_on;
  }

  Step take_set_list(const Word& bracket) {
    const auto sets = enclosed(bracket, ')');
    if (!sets || sets->empty()) {
      routine_.say(sets ? " Did not expect adjacent brackets ()" : " Expecting closing )");
      return Step::fault;
    }
    routine_.say(R"(\n Coefficient = %t %t.)", *found_.coefficient, concat("(", *sets, ")").substr(0, 100));
    return routine_.status().failed() ? Step::fault : Step::go_on;
  }

  Step finish() {
    if (!kind_stated_ && take_kind('r') == Step::fault) return Step::fault;
    if (found_.count == 0) return fault("no sizes were specified");
    if (found_.kind == 'i' && found_.count > 2)
      return fault("more than 2 sizes were specified for integer data");
    if (name_awaited_) return fault("no coefficient name was specified");
    return Step::done;
  }

  Step fault(std::string_view message) const {
    explain_format(expected_kind_.value_or(kind_stated_ ? found_.kind : ' '), routine_);
    routine_.say(R"(\n  When reading "amount of data" information from a \xtext file,\n  %t.)",
                 message.substr(0, 128));
    routine_.say(R"(Line: %t \n)", line_);
    return Step::fault;
  }

  void give_up() {
    found_.success = false;
    found_.kind = expected_kind_.value_or('x');
    found_.dftopt = "xxx";
    routine_.say(R"(Line: %t \n)", line_);
    // An error already in the status (an internal error of the kind check, a lack of memory, a message that
    // could not be written) is the cause of the failure and is kept rather than replaced by this one.
    if (!routine_.failed() && !qvrec()) routine_.fail("E-Unexpected input in non-recovery mode");
  }

  int unit_;
  std::optional<char> expected_kind_;
  NameCapacities capacities_;
  const Routine& routine_;
  HowMuchData found_;
  std::string line_;
  int position_ = 1;
  Awaited awaited_ = Awaited::anything;
  bool kind_stated_ = false;
  bool order_stated_ = false;
  bool name_awaited_ = false;  // keywords and sizes may still come before the coefficient's name
};

}  // namespace

HowMuchData txhmdf(int unit, std::optional<char> expected_kind, const NameCapacities& capacities,
                   Status& status) {
  const Routine routine("TXHMDF", status);
  if (unit == 0) {
    routine.internal_error("E-Unexpected ACTUN");
    return {.success = false};
  }
  // A line of the file is read whole, whatever its length, before its first 512 characters are examined, and
  // the words and messages are strings: a lack of memory for any of them is the parser's own allocation
  // failure, reported under its name, and not an end of the run past its trace.
  HowMuchData found{.success = false};
  with_work_arrays(routine, [&] { found = Parser(unit, expected_kind, capacities, routine).parse(); });
  return found;
}

HowMuchData txhmd2(int unit, std::optional<char> expected_kind, Status& status) {
  const Routine routine("TXHMD2", status);
  HowMuchData found = txhmdf(unit, expected_kind, {80, 80, 80}, status);
  // Two descriptions of this reader differ on a faulty line outside recovery mode: one turns every failed
  // line into this error, the other only one in recovery mode, where the parser leaves the status alone. We
  // keep an error that the parser has set: "E-Unexpected input in non-recovery mode" is the status of all
  // faulty text input outside recovery mode, and an internal error or a lack of memory is the cause, which
  // this one would hide. A missing line, or a faulty one in recovery mode, becomes this error.
  if (!routine.failed() && (found.nothing_read || !found.success)) {
    routine.fail("E-Error reading how much data is on text file");
  }
  return found;
}

}  // namespace yarv

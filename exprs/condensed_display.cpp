// A stretch of a token store written in the model's language, in lines of at most 75 characters.
#include <cstdio>

#include "exprs/statement_parts.h"
#include "exprs/stored_statement.h"
#include "frame/common/units1.h"

namespace yarv {
namespace {

constexpr int kLineWidth = 75;
constexpr int kFirstColumn = 6;
constexpr int kMappingRoom = 50;
// The scanner keeps a part's arguments in a list as long as the part's count of them, so no room for a number
// of arguments is set here: the model's tables give no object more than seven, and a count taken from a token
// is read only as far as its arguments' tokens go.
constexpr int kCharacterBuffer = 24;

// The scanner checks the numbers of coefficients, variables and elements against the model's tables, but not
// those of indices, of the sets of grouped operators or of mapping coefficients, which come from the stored
// statement as they stand. A number outside its table is shown as "?" rather than read past the table, so that
// the report of the error that brought the statement here still goes on.
template <class T>
std::string name_in(std::span<const T> table, int number) {
  if (number < 1 || number > std::ssize(table)) return "?";
  return table[static_cast<std::size_t>(number - 1)].str();
}

// An index pointer in two digits with a leading zero. A number of three digits or more is shown whole rather
// than as two stars, so that the line still says which pointer it was.
std::string two_digits(int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", number);
  return digits;
}

class Display {
 public:
  Display(std::string_view caller, std::string_view mode, int unit, const ExpressionTables& tables,
          std::string_view statement_type, const Routine& routine)
      : caller_(caller), mode_(mode), unit_(unit), tables_(tables), statement_type_(statement_type),
        routine_(routine) {}

  bool show(std::span<const TokenWord> records, int first, int last);

 private:
  bool place(const std::string& piece, bool argument_piece = false);
  bool write_line();
  bool simple(const StatementPart& part, int position);
  bool object(const StatementPart& part);
  bool coefficient_text(int number, std::string& text);
  bool operator_text(const StatementPart& part, std::string& text);
  bool grouped(const StatementPart& part, std::string_view word, std::string& text);
  bool push_mode(char mode);
  bool ignored(const StatementPart& part, int position);
  bool fail(std::string_view reason) {
    routine_.internal_error(reason);
    return false;
  }

  std::string_view caller_;
  std::string_view mode_;
  int unit_;
  const ExpressionTables& tables_;
  std::string_view statement_type_;
  const Routine& routine_;
  std::string line_ = std::string(kFirstColumn - 1, ' ');
  int bracket_ = 1;
};

bool Display::show(std::span<const TokenWord> records, int first, int last) {
  int position = first;
  while (position <= last) {
    std::optional<StatementPart> part =
        zbnxt3(caller_, records, position, last, kMappingRoom, "DSTMAP declared locally in ZBCNDM2", tables_,
               kCharacterBuffer, routine_.status());
    if (!part) return false;
    const std::string& kind = part->token.kind;
    const bool with_arguments =
        kind == "ie" || kind == "$p" || ((kind == "rv" || kind == "vv") && !part->arguments.empty());
    if (!(with_arguments ? object(*part) : simple(*part, position))) return false;
    position = part->next;
  }
  if (std::ssize(line_) >= kFirstColumn) return write_line();  // the line holds text
  return true;
}

// On the terminal the format's blank and the line's margin of five make six blanks before the text, and the
// terminal layout puts its own blank in front of them.
bool Display::write_line() {
  if (mode_ == "TER" || mode_ == "BOT") {
    qvto1(R"( %s\n)", line_, 0, routine_.status());
  }
  // A terminal line that could not be written ends the display: BOT writes nothing more.
  if ((mode_ == "INF" || mode_ == "BOT") && !routine_.status().failed()) {
    qvtow('f', unit_, 'a', concat("     ", line_), routine_.status());
    if (!routine_.status().failed()) qvtow('f', unit_, 'a', "", routine_.status());
  }
  line_.assign(kFirstColumn - 1, ' ');
  return !routine_.failed();
}

// A simple piece goes on the line when it fits, else it starts the next one; an argument piece of 38
// characters or more always starts a line. The line is written out before the piece starts the next one,
// even when it holds no text yet: an argument piece that long at the start of the display comes after a
// line of blanks.
bool Display::place(const std::string& piece, bool argument_piece) {
  const auto length = std::ssize(piece);
  if (!argument_piece && length > kLineWidth) return fail("E-NUMADD too long");
  const auto column = std::ssize(line_) + 1;
  const bool fits = column + length < kLineWidth + 1 && (!argument_piece || length < 38);
  if (!fits) {
    if (!write_line()) return false;
    if (length > kLineWidth - kFirstColumn + 1) return fail("E-NUMADD too long");
  }
  line_ += piece;
  return true;
}

bool Display::push_mode(char mode) {
  if (zbstack::tpmosk >= zbstack::mmmosk) {
    zbstack::zbamok("d", zbstack::tpmosk + 1, zbstack::mmmosk, routine_.status());
    if (routine_.failed()) return false;
  }
  zbstack::mosk.at(++zbstack::tpmosk) = mode;
  return true;
}

// The skipped part is reported first; a failure of that report passes up as it stands, with no warning counted.
bool Display::ignored(const StatementPart& part, int position) {
  const char choice = mode_ == "TER" ? 't' : 'b';
  routine_.say_to(choice, unit_, R"(\n \%\%W Record number %i ignored. TKTP is '%t'.)", position,
                  part.token.kind);
  if (part.token.kind == "op") routine_.say_to(choice, unit_, R"(  [TKOP="%t"])", part.token.op.view());
  if (routine_.failed()) return false;
  count_warning();
  routine_.status() = "W-Unexpected token encountered in ZBCNDM2";
  return true;
}

bool Display::grouped(const StatementPart& part, std::string_view word, std::string& text) {
  const std::string set = name_in(tables_.stnm, part.set);
  if (word == "ALL") {
    text = concat("(ALL,", name_in(tables_.innam, part.index), ",", set, part.condition ? ":" : ")", " ");
    return !part.condition || push_mode('a');
  }
  const std::string_view opening = word == "RSUM" || word == "VSUM" ? "SUM(" : word == "RPROD" ? "PROD(" : "";
  const std::string head = opening.empty() ? concat(word, "(") : std::string(opening);
  text = part.index < 0 ? concat("SUM(*", two_digits(-part.index), ",", set, ",")
                        : concat(head, name_in(tables_.innam, part.index), ",", set, ",");
  if (part.condition) {
    text.back() = ':';
    return push_mode('s');
  }
  return true;
}

// The text of an operator part, or an empty text with the part reported as ignored.
bool Display::operator_text(const StatementPart& part, std::string& text) {
  const std::string word(part.token.op.trimmed());
  auto is = [&](std::initializer_list<std::string_view> words) {
    for (const std::string_view each : words) {
      if (word == each) return true;
    }
    return false;
  };
  if (word == "(") {
    text = bracket_ == 1 ? "{" : bracket_ == 2 ? "[" : "(";
    bracket_ = bracket_ % 3 + 1;
  } else if (word == ")") {
    text = bracket_ == 1 ? ")" : bracket_ == 2 ? "}" : "]";
    bracket_ = bracket_ == 1 ? 3 : bracket_ - 1;
  } else if (is({"SM", "*"})) {
    text = " * ";
  } else if (is({"R+", "V+"})) {
    text = " + ";
  } else if (is({"R-", "V-"})) {
    text = " - ";
  } else if (is({"RN", "VN"})) {
    text = "-";
  } else if (word == "RP") {
    text = " ";
  } else if (word == ":=") {
    text = " = ";
  } else if (word == "/") {
    text = " / ";
  } else if (word == "^") {
    text = "^";
  } else if (is({"LE", "LT", "GE", "GT", "EQ", "NE"})) {
    text = concat(" ", word, " ");
  } else if (is({"NOT", "AND", "OR"})) {
    text = concat(" ", FixedText<3>(word).view(), " ");
  } else if (word == "IN") {
    text = "IN ";
  } else if (word == ",") {
    text = " , ";
  } else if (word == ";;") {
    text = " ; ";
  } else if (word == "!!") {
    text = " ! ";
  } else if (is({"ALL", "RSUM", "VSUM", "RPROD", "MAXS", "MINS"})) {
    return grouped(part, word, text);
  } else if (word == "BCE") {
    text = " IF(";
    return push_mode('e');
  } else if (word == "BCOND") {
    if (zbstack::tpmosk <= 0) return fail("E-Expect TPMOSK > 0");
    text = " ";
  } else if (word == "ECOND") {
    const char mode = zbstack::tpmosk > 0 ? zbstack::mosk.at(zbstack::tpmosk--) : ' ';
    if (mode == 'a') {
      text = " ) ";
    } else if (mode == 'e' || mode == 's') {
      text = " , ";
    } else {
      return fail("E-MOSK problem");
    }
  } else if (is({"ESUM", "ECE", "EPROD", "EMAXS", "EMINS"})) {
    text = ")";
  } else if (is({"BEQ", "EEQ", "BFM", "EFM", "BUD", "EUD", "BFARG", "EFARG", "EALL"})) {
    text.clear();
  } else {
    return false;
  }
  return true;
}

bool Display::simple(const StatementPart& part, int position) {
  const std::string& kind = part.token.kind;
  std::string text;
  if (kind == "st") {
    text = concat(name_in(tables_.stnm, part.token.integer), " ");
  } else if (kind == "rc") {
    text = part.token.characters;
  } else if (kind == "fn") {
    text = trimmed(part.token.characters);
  } else if (kind == "rv") {
    if (!coefficient_text(part.token.integer, text)) return false;
  } else if (kind == "vv") {
    // "Zero" is not reached from the scanner, which refuses a variable beyond the model's tables before this.
    text = part.token.integer == tables_.mmnvc + 1 ? "Zero" : name_in(tables_.vcnam, part.token.integer);
  } else if (kind == "op") {
    if (!operator_text(part, text)) {
      if (routine_.status().failed()) return false;
      return ignored(part, position);
    }
  } else {
    return ignored(part, position);
  }
  return text.empty() || place(text);
}

// A coefficient number below 1 stands for the statement being reported, with or without arguments. Only the
// report of a failing statement has such a statement; the writer of extra statements has none.
bool Display::coefficient_text(int number, std::string& text) {
  if (number >= 1) {
    text = name_in(tables_.csnam, number);
  } else if (caller_ == "zuvel") {
    return fail("E-unexpected currentIGTP with tkint<0");
  } else if (same_text(statement_type_, "as")) {
    text = "Assertion";
  } else if (same_text(statement_type_, "st")) {
    text = "Data dependent set";
  } else {
    return fail("E-unexpected currentIGTP with tkint<0");
  }
  return true;
}

bool Display::object(const StatementPart& part) {
  const std::string& kind = part.token.kind;
  std::string text;
  if (kind == "rv") {
    if (!coefficient_text(part.token.integer, text)) return false;
  } else if (kind == "vv") {
    // As for a variable without arguments, "Zero" is not reached from the scanner.
    text = part.token.integer == tables_.mmnvc + 1 ? "Zero" : name_in(tables_.vcnam, part.token.integer);
  } else if (kind == "$p") {
    text = "$POS";
  }
  if ((kind == "$p" || kind == "ie") && part.arguments.size() != 1) return fail("E-Expect 1");
  if (kind != "ie") text += "(";
  std::size_t mapping = 0;
  for (std::size_t argument = 0; argument < part.arguments.size(); ++argument) {
    const PartArgument& entry = part.arguments[argument];
    const std::size_t first_mapping = mapping;
    for (int each = 0; each < entry.mappings; ++each, ++mapping) {
      text += concat(name_in(tables_.csnam, part.mappings.at(mapping).coefficient), "(");
    }
    if (entry.type == 'i') {
      text += name_in(tables_.innam, entry.integer);
    } else if (entry.type == 'e') {
      // The scanner has bounded the set by the sets in use; a set beyond the table of first positions is taken
      // as starting at 0 and so refused below, rather than read past that table.
      const auto set = static_cast<std::size_t>(entry.set - 1);
      const std::int64_t at =
          static_cast<std::int64_t>(set < tables_.elad.size() ? tables_.elad[set] : 0) + entry.integer - 1;
      if (at < 1 || at > std::ssize(tables_.stel)) return fail("E-Unexpected eltpos");
      text += concat("\"", tables_.stel[static_cast<std::size_t>(at - 1)].trimmed(), "\"");
    } else if (entry.type == '*') {
      text += concat("*", two_digits(entry.integer));
    } else {
      routine_.fail("E-Invalid ISINEL value");
      return false;
    }
    if (entry.offset != 0) {
      if (entry.type == 'e') return fail("E-No offset with element");
      text += qvistc(entry.offset);
    }
    for (std::size_t each = mapping; each > first_mapping; --each) {
      const int offset = part.mappings.at(each - 1).offset;
      text += offset != 0 ? concat(")", qvistc(offset)) : std::string(")");
    }
    if (argument + 1 < part.arguments.size()) {
      text += ",";
    } else if (kind == "$p") {
      text += concat(" , ", name_in(tables_.stnm, part.set), " )");
    } else {
      text += kind == "ie" ? " " : ")";
    }
    if (!place(text, true)) return false;
    text.clear();
  }
  return text.empty() || place(text, true);
}

void display_stretch(std::string_view caller, std::span<const TokenWord> records, int first, int last,
                     std::string_view mode, int unit, const ExpressionTables& tables,
                     std::string_view statement_type, const Routine& routine) {
  Status& status = routine.status();
  if (caller != "zuvel" && caller != "zgdq") return routine.internal_error({"E-unexpected caller: ", caller});
  mode = trimmed(mode);
  if (mode != "INF" && mode != "TER" && mode != "BOT" && mode != "FIL") {
    return routine.internal_error({"E-Invalid MODE value: ", mode});
  }
  if (mode == "FIL" && caller == "zgdq")
    return routine.internal_error({"E-Invalid MODE value for zuvel: ", mode});
  if (!zbstack::allocated_mosk()) {
    zbstack::zbamok("p", 50, 0, status);
    if (routine.failed()) return;
  }
  zbstack::tpmosk = 0;
  // INF and BOT write to the INF file of the extra statements; only FIL writes to the caller's unit.
  Display display(caller, mode == "FIL" ? "INF" : mode, mode == "FIL" ? unit : units1.infun, tables,
                  statement_type, routine);
  if (!display.show(records, first, last)) routine.trace();
}

}  // namespace

void zbcndm2(std::string_view caller, std::span<const TokenWord> records, int first, int last,
             std::string_view mode, int unit, const ExpressionTables& tables, std::string_view statement_type,
             Status& status) {
  const Routine routine("ZBCNDM2", status);
  // The line, its pieces and the texts of a refusal are strings made here: a lack of memory for one is this
  // display's own allocation failure, reported under its name, and not an end of the report past its trace.
  with_work_arrays(routine, [&] {
    display_stretch(caller, records, first, last, mode, unit, tables, statement_type, routine);
  });
}

}  // namespace yarv

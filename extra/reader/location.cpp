// The location clause of reads and writes in extra statements.
#include "extra/internal/location.h"

#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

// A keyword of the clause, as zbsxw takes one: letter case is ignored, trailing blanks are not.
bool is_word(const Token& token, std::string_view word) {
  return token.kind == 'n' && iccheq(token.text, word);
}

struct Clause {
  const Routine& routine;
  Location& location;
  const Token& token;
  bool writing;

  template <class... Arguments>
  void semantic(std::string_view format, const Arguments&... arguments) const {
    zbsme2(token.position, routine.status());
    say_both(routine, format, arguments...);
  }

  void syntax(std::string_view expected) const {
    // As in zbsxw: a malformed token has had its syntax error from the tokeniser; only the message is added.
    if (token.kind != 'e') zbsse2(token.position, routine.status());
    say_both(routine, R"( Expecting %t.)", expected);
  }

  void logical_file() const {
    location.file = 0;
    for (int fl = 1; fl <= numfl; ++fl) {
      if (icceq2(fllnam(fl).trimmed(), token.text)) {
        location.file = fl;
        break;
      }
    }
    if (location.file == 0) return semantic(R"( Unknown logical file.)");
    const std::string_view type = fltyp(location.file).trimmed();
    if (!writing && type != "old") semantic(R"( Wrong file type to read from.)");
    if (writing && type != "new") semantic(R"( Wrong file type to write to.)");
    if (location.header_array && flfm(location.file) != 'h') semantic(R"( Header Array file expected.)");
  }

  void header() const {
    const std::string_view text = token.kind == 'q' && token.text != " " ? std::string_view(token.text) : "";
    // Each check stands alone: a header of five blanks is both too long and blank.
    if (text.size() > 4) semantic(R"( Headers must not have more than 4 characters.)");
    if (trimmed(text).empty()) semantic(R"( Headers must contain an nonblank character.)");
    if (text.size() >= 2 && text.size() <= 4 && icceq2(text.substr(0, 2), "XX"))
      semantic(R"( Headers beginning with XX are reserved for system use.)");
    location.header = std::string(text.substr(0, 4));
    location.header.resize(4, ' ');
  }

  void longname() const {
    const std::string_view text = token.text == " " ? std::string_view() : std::string_view(token.text);
    if (text.size() > 70) semantic(R"( Long names must not have more than 70 characters.)");
    location.longname = std::string(text.substr(0, 70));
    if (writing && trimmed(location.longname).empty()) location.longname = " % Blank long name %";
  }
};

}  // namespace

bool zbsxw(const Token& token, std::string_view keyword, Status& status) {
  const Routine routine("ZBSXW", status);
  // The name must have the keyword's length: letter case is ignored, trailing blanks are not.
  if (token.kind == 'n' && iccheq(token.text, keyword)) return true;
  // A malformed token has been reported as a syntax error by the tokeniser already; it is not counted twice.
  // The report's lines are made on the heap: memory refused for them is this routine's allocation failure,
  // traced once, not an exception past its trace line.
  with_work_arrays(routine, [&] {
    if (token.kind != 'e') zbsse2(token.position, status);
    say_both(routine, R"( Expecting '%s'.)", keyword);
  });
  routine.trace();
  return false;
}

namespace {

// One token of the clause, of the kind 'r' or 'w'; `only_file` for a write whose clause ends after its file.
LocationStep take_token(Location& location, const Token& token, bool only_file, const Routine& routine) {
  Status& status = routine.status();
  LocationStep step;
  if (location.kind != 'r' && location.kind != 'w') {
    routine.internal_error("E-Unexpected type");
    return step;
  }
  const Clause clause{routine, location, token, location.kind == 'w'};
  const bool has_file = location.file > 0;
  switch (location.state) {
    case 1:
      location.header = "    ";
      location.longname.clear();
      location.file = 0;
      if (!zbsxw(token, location.kind == 'r' ? "FROM" : "TO", status)) break;
      location.state = 2;
      step.error = false;
      break;
    case 2:
      if (is_word(token, "FILE")) {
        location.state = 3;
        step.error = false;
      } else if (is_word(token, "TERMINAL")) {
        location.file = -1;
        step.complete = true;
        if (location.header_array) {
          zbsse2(token.position, status);
          say_both(routine, R"( Header Array file required here.)");
        } else {
          step.error = false;
        }
      } else {
        clause.syntax("'FILE' or 'TERMINAL'");
      }
      break;
    case 3:
      if (token.kind != 'n') {
        clause.syntax("a logical file name");
        break;
      }
      clause.logical_file();
      location.state = 4;
      step.error = false;
      break;
    case 4:
      step.error = false;
      if (!only_file && is_word(token, "HEADER")) {
        if (has_file && flfm(location.file) != 'h')
          clause.semantic(R"( Header specified but file is not Header Array file.)");
        location.state = 5;
        break;
      }
      if (!only_file && has_file && flfm(location.file) == 'h')
        clause.semantic(R"( Header not specified but file is Header Array file.)");
      step.consumed = false;
      break;
    case 5:
      if (token.kind != 'q') {
        clause.syntax("a header");
        break;
      }
      clause.header();
      step.error = false;
      if (location.kind == 'r')
        step.complete = true;
      else
        location.state = 6;
      break;
    case 6:
      step.error = false;
      if (is_word(token, "LONGNAME")) {
        if (has_file && flfm(location.file) != 'h')
          clause.semantic(R"( Longname specified but file is not Header Array file.)");
        location.state = 7;
        break;
      }
      step.consumed = false;
      break;
    case 7:
      if (token.kind != 'q') {
        clause.syntax("a long name");
        break;
      }
      clause.longname();
      step.error = false;
      step.complete = true;
      break;
    default: routine.internal_error("E-Unexpected substate"); return step;
  }
  if (!step.consumed) step.complete = true;
  return step;
}

}  // namespace

LocationStep zbsloc(Location& location, const Token& token, Status& status) {
  const Routine routine("ZBSLOC", status);
  LocationStep step;
  const bool only_file = location.kind == 'S';
  if (only_file) location.kind = 'w';
  // The header and the long name are kept as strings, and the messages are made as strings: a lack of memory
  // for one is this routine's allocation failure, reported under its name, and the token is refused, so that
  // the caller stops the statement.
  with_work_arrays(routine, [&] { step = take_token(location, token, only_file, routine); });
  // The caller's kind is 'w' for this call only: it keeps 'S' in its Location for the calls that follow, as it
  // would hand over 'S' afresh for each of them, so that the clause still ends after the file name.
  if (only_file) location.kind = 'S';
  routine.trace();
  return step;
}

}  // namespace yarv

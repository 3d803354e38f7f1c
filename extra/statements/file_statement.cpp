// The FILE statement among the extra statements: a logical file that later reads and writes may name.
#include <string>

#include "extra/internal/processors.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

struct FileParse {
  const Routine& routine;
  int fl;  // the new entry
  int qualifiers = 0;
  bool qualifier_list = false;
  bool origin_given = false;
  bool form_given = false;
  bool order_given = false;
  bool separator_given = false;
  bool actual_given = false;
  bool information_given = false;
  std::string information;

  Status& status() const { return routine.status(); }

  // A semantic error at the token, then its message.
  template <class... Arguments>
  void semantic(const Token& token, std::string_view format, const Arguments&... arguments) {
    say_semantic(routine, token.position, format, arguments...);
  }

  // A syntax error at the token (unless the tokeniser has reported it), then the message of the state.
  void syntax(const Token& token, int state) {
    if (token.kind != 'e') zbsse2(token.position, status());
    if (status().failed()) return;
    switch (state) {
      case 1:
        say_both(routine, qualifier_list ? R"( Expected logical file name.)"
                                         : R"( Expected logical file name or '('.)");
        return;
      case 2:
        if (!actual_given && !information_given)
          say_both(routine, R"( Expected actual file name, information or '%s'.)", ";");
        else if (!actual_given)
          say_both(routine, R"( Expected actual file name or '%s'.)", ";");
        else if (!information_given)
          say_both(routine, R"( Expected information or '%s'.)", ";");
        else
          say_both(routine, R"( Expected '%s'.)", ";");
        return;
      case 3:
        say_both(
            routine,
            R"( Expected file qualifier [OLD/NEW], [HEADER/TEXT/GAMS], \x\n  [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE] or 'SEPARATOR'.)");
        return;
      case 4: say_both(routine, qualifiers < 4 ? R"( Expected ',' or ')'.)" : R"( Expected ')'.)"); return;
      case 8: say_both(routine, R"( Expected '=' following 'SEPARATOR'.)"); return;
      case 9: say_both(routine, R"( Expecting "<ch>" - SEPARATOR character.)"); return;
      // The parser enters only the states above, each with its message: another one is a fault of the
      // program.
      default: routine.internal_error("E-Unexpected state");
    }
  }

  void origin(const Token& token, std::string_view value) {
    if (origin_given) return semantic(token, R"( File origin [OLD/NEW] has already been specified.)");
    origin_given = true;
    fltyp(fl) = value;
  }

  void form(const Token& token, char value) {
    if (form_given) return semantic(token, R"( File form [HEADER/TEXT/GAMS] has already been specified.)");
    if (value == 'g' && fltyp(fl).trimmed() != "new")
      return semantic(token, R"( This is only valid for a NEW file.)");
    form_given = true;
    flfm(fl) = value;
  }

  void order(const Token& token, std::string_view value) {
    if (fltyp(fl).trimmed() != "new" || flfm(fl) != 't')
      return semantic(token, R"( This is only valid for a NEW, TEXT file.)");
    if (order_given)
      return semantic(
          token,
          R"(Text file output order [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE]\x has already been specified.)");
    order_given = true;
    fltoo(fl) = value;
    if (value == "sso" || value == "sse") flspsp(fl) = ',';
  }

  // Returns the next state, or 0 for a word that is no qualifier.
  int qualifier(const Token& token) {
    ++qualifiers;
    const std::string_view word = token.text;
    if (icceq2(word, "OLD"))
      origin(token, "old");
    else if (icceq2(word, "NEW"))
      origin(token, "new");
    else if (icceq2(word, "FOR_UPDATES")) {
      semantic(token, R"( File qualifier FOR_UPDATES is not allowed in %s.)", R"("extra" statements)");
      if (!status().failed()) origin(token, "wuv");
    } else if (icceq2(word, "HEADER"))
      form(token, 'h');
    else if (icceq2(word, "TEXT"))
      form(token, 't');
    else if (icceq2(word, "GAMS"))
      form(token, 'g');
    else if (icceq2(word, "COL_ORDER"))
      order(token, "col");
    else if (icceq2(word, "ROW_ORDER"))
      order(token, "row");
    else if (icceq2(word, "SPREADSHEET"))
      order(token, "sso");
    else if (icceq2(word, "SSE"))
      order(token, "sse");
    else if (icceq2(word, "SEPARATOR")) {
      const std::string_view current = fltoo(fl).trimmed();
      if (current != "sso" && current != "sse")
        semantic(token, R"( This is only valid for a NEW, TEXT file \xwith SPREADSHEET or SSE order.)");
      else if (separator_given)
        semantic(token, R"(Spreadsheet output separator character\x has already been specified.)");
      return 8;
    } else {
      --qualifiers;
      return 0;
    }
    return 4;
  }

  void separator(const Token& token) {
    ++qualifiers;
    const std::string_view text = token.text;
    if (token.length == 1) {
      flspsp(fl) = text.front();
    } else if (icceq2(text, "TAB")) {
      flspsp(fl) = static_cast<char>(qvbnf1("tab", status()));
    } else {
      zbsme2(token.position, status());
      if (!status().failed()) say_both(routine, R"( Expecting "<ch>" - SEPARATOR character.)");
      return;
    }
    separator_given = true;
  }

  void logical_name(const Token& token) {
    if (!origin_given) fltyp(fl) = "old";
    if (!form_given) flfm(fl) = 'h';
    if (fltyp(fl).trimmed() == "new" && flfm(fl) == 't' && !order_given) fltoo(fl) = "row";
    std::string message;
    // The name is a word of the tokeniser, which after its first character holds only letters, digits, "_"
    // and "@": the checker need not test those characters again.
    const bool legal = qvchname("logical file", token.text, false, message, status());
    if (status().failed()) return;
    if (!legal) {
      zbsse2(token.position, status());
      if (!status().failed()) say_both(routine, R"( %t)", message);
    }
    for (int earlier = 1; earlier < fl && !status().failed(); ++earlier) {
      if (icceq2(fllnam(earlier).trimmed(), token.text)) {
        semantic(token, R"( This has already been used as a logical file name.)");
        break;
      }
    }
    if (status().failed()) return;
    fllnam(fl) = std::string_view(token.text).substr(0, 20);
    flstat(fl) = 'u';
  }

  void actual_name(const Token& token) {
    if (actual_given) {
      say_syntax(routine, token.position,
                 R"( More than one actual file name given. All but the\x first are ignored.)");
      return;
    }
    actual_given = true;
    const std::string_view name = token.text;
    if (name.size() > 40)
      say_syntax(routine, token.position, R"( Actual file names are restricted to %i characters.)", 40);
    if (status().failed()) return;
    // The length routine counts a blank name as one character, so a blank name (an empty quoted text comes
    // as one blank) is recognised by its text.
    if (trimmed(name).empty() || nlfnam(name) == 0)
      semantic(token, R"( First character cannot be part of a legal file name.)");
    flanam(fl) = name.substr(0, 40);
    flstat(fl) = 'a';
  }

  void information_text(const Token& token) {
    if (information_given) {
      say_syntax(routine, token.position,
                 R"( More than one lot of information given.\x  All but the first are ignored.)");
      return;
    }
    information_given = true;
    information = std::string(token.text).substr(0, 80);
  }

  // Returns false when the text ended inside the statement.
  bool parse(int& count) {
    int state = 1;
    while (!status().failed()) {
      const Token token = zbsnt2(status());
      if (status().failed()) return true;
      const bool punctuation = token.kind == 'o';
      const auto is = [&](std::string_view text) { return punctuation && token.text == text; };
      int next = -1;
      switch (state) {
        case 1:
          if (is("(") && !qualifier_list) {
            qualifier_list = true;
            next = 3;
          } else if (token.kind == 'n' || token.kind == 'd') {
            logical_name(token);
            next = 2;
          } else if (punctuation) {
            say_syntax(routine, token.position,
                       R"( %t is reserved as an operator.\x It cannot be used as the name of a FILE.)",
                       token.text);
            // A report that failed ends the parse here: the reference would only add a trace line of its own.
            if (!status().failed())
              qvmanref::manreftt("qvd2.4.2.1", "[See Section 4.2.1 of QVD-2.]", status());
            return true;
          }
          break;
        case 2:
          if (token.kind == 'q') {
            actual_name(token);
            next = 2;
          } else if (token.kind == 'i') {
            information_text(token);
            next = 2;
          } else if (is(";")) {
            if (zbsdec::qvok) ++count;
            return true;
          }
          break;
        case 3:
          if (token.kind == 'n') next = qualifier(token);
          if (next == 0) next = -1;
          break;
        case 4:
          if (is(")"))
            next = 1;
          else if (is(","))
            next = 3;
          break;
        case 8:
          if (is("=")) next = 9;
          break;
        case 9:
          if (token.kind == 'q') {
            separator(token);
            next = 4;
          }
          break;
        // The states are the parser's own and each has its message; another one is a fault of the program,
        // reported here as the choice of message reports it.
        default: routine.internal_error("E-Unexpected state"); return true;
      }
      if (next > 0) {
        state = next;
        continue;
      }
      syntax(token, state);
      return token.kind != 'f';
    }
    return true;
  }
};

}  // namespace

// Parses a FILE statement into entry count + 1 of the file table; the count grows when the statement is
// correct. Returns false when the text ended inside the statement.
bool zbsfl(int& count, std::string& information, Status& status) {
  const Routine routine("ZBSFL", status);
  const int fl = count + 1;
  fltyp(fl) = "und";
  flfm(fl) = 'u';
  fltoo(fl) = "";
  flspsp(fl) = ' ';
  flanam(fl) = "";
  FileParse parse{routine, fl};
  // The reports of the statement's faults, the checker's message and the information are texts: a lack of
  // memory for one is this statement's allocation failure, reported under its name, and not an end of the
  // run past its trace.
  bool ended = true;
  with_work_arrays(routine, [&] {
    ended = parse.parse(count);
    information = parse.information;
  });
  routine.trace();
  return ended;
}

void zgpefl(ExtraRun&, Status& status) {
  const Routine routine("ZGPEFL", status);
  std::string information;
  if (!zbsfl(numfl, information, status)) {
    if (!routine.failed()) routine.internal_error("E-EOF error");
    return;
  }
  if (routine.failed() || !zbsdec::qvok) return;
  flsm(numfl) = true;
  fludst(numfl) = 'n';
}

}  // namespace yarv

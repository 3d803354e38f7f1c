// The tokeniser of the extra statements.
#include <algorithm>
#include <array>

#include "cmdfile/cmdfile.h"
#include "extra/internal/reader.h"

namespace yarv {
namespace {

constexpr std::string_view kNameCharacters =
    "1234567890_@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kPunctuation = R"(,()+-*/=[]{}^:<>&\)";
constexpr std::array<std::string_view, 14> kReservedWords{"LT", "LE",  "GT",  "GE",  "EQ",   "NE",   "OR",
                                                          "IF", "AND", "NOT", "SUM", "PROD", "MAXS", "MINS"};

bool is_name_character(char c) { return kNameCharacters.find(c) != kNameCharacters.npos; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool all_digits(std::string_view text) { return std::ranges::all_of(text, is_digit); }

bool is_reserved_word(std::string_view word) {
  return std::ranges::any_of(kReservedWords, [word](std::string_view reserved) { return iccheq(word, reserved); });
}

struct Tokeniser {
  const Routine& routine;
  Token token;
  bool quiet = false;     // this read repeats one that has reported its fault already
  bool reported = false;  // this read has reported a fault

  // The next character of the statement from the character reader, or nothing at its end.
  bool next_character(char& c) {
    const NextCharacter next = zbsgnc(true, qvcm::cmch, zbsdec::last, routine.status());
    if (next.end_of_text || routine.status().failed()) return false;
    c = next.character;
    return true;
  }

  std::string upper(std::string_view text) {
    std::string result(text);
    zbtrcs(result, "UPPER", routine.status());
    return result;
  }

  template <class... Arguments>
  void report(int at, std::string_view format, const Arguments&... arguments) {
    if (quiet) return;
    reported = true;
    zbsse2(at, routine.status());
    if (!routine.failed()) say_both(routine, format, arguments...);
  }

  template <class... Arguments>
  Token& malformed(int at, std::string_view format, const Arguments&... arguments) {
    report(at, format, arguments...);
    token.kind = 'e';
    token.text = " ";
    token.length = 1;
    return token;
  }

  Token& quoted(char opening) {
    token.position = zbsdec::rdcpos;
    std::string text;
    char c = ' ';
    while (true) {
      if (!next_character(c)) return malformed(zbsdec::last, R"( Expected '%s'.)", std::string(1, opening));
      if (c == opening) break;
      if (std::ssize(text) == kTokenWidth)
        return malformed(zbsdec::rdcpos - 1, R"( Expected '%s'.)", std::string(1, opening));
      text += c;
    }
    token.kind = opening == '"' ? 'q' : 'i';
    token.length = std::max<int>(1, std::ssize(text));
    token.text = text.empty() ? " " : text;
    return token;
  }

  // A word or a real number has at most the characters of the token's buffer: the character read last, which
  // would be one more, is refused (and is not read again), as the rest of a longer text is read as new tokens.
  Token& too_long() { return malformed(zbsdec::rdcpos, R"( Words may have at most %i characters.)", kTokenWidth); }

  // The word or number ends at the character read last, which is given back.
  void give_back(bool ended_by_character) {
    if (ended_by_character) --zbsdec::rdcpos;
  }

  Token& number(std::string text) {
    char c = ' ';
    while (true) {
      const bool more = next_character(c);
      if (more && is_digit(c)) {
        if (std::ssize(text) == kTokenWidth) return too_long();
        text += c;
        continue;
      }
      if (more && c == '.') return malformed(zbsdec::rdcpos, R"( Two decimal points.)");
      give_back(more);
      break;
    }
    token.kind = 'r';
    token.text = text;
    token.length = std::ssize(text);
    if (text == ".") report(zbsdec::rdcpos, R"( Not a real number. (No digit before or after dot.))");
    return token;
  }

  Token& word(char first) {
    std::string text(1, first);
    char c = ' ';
    while (true) {
      const bool more = next_character(c);
      if (more && c == '.' && all_digits(text)) {
        if (std::ssize(text) == kTokenWidth) return too_long();
        text += c;
        return number(text);
      }
      if (more && is_name_character(c)) {
        if (std::ssize(text) == kTokenWidth) return too_long();
        text += c;
        continue;
      }
      give_back(more);
      break;
    }
    token.kind = all_digits(text) ? 'd' : 'n';
    token.text = text;
    token.length = std::ssize(text);
    if (text.size() >= 2 && text.size() <= 4 && is_reserved_word(text)) {
      token.kind = 'o';
      token.text = upper(text);
    } else if (text.front() == '$') {
      if (!iccheq(text, "$POS")) return malformed(zbsdec::rdcpos, R"( Unexpected word.)");
      token.kind = '$';
      token.text = "$POS";
    }
    return token;
  }

  Token& operator_at(char c) {
    token.kind = 'o';
    token.position = zbsdec::rdcpos;
    token.text = std::string(1, c);
    token.length = 1;
    if (c != '<' && c != '>') return token;
    char next = ' ';
    const bool more = next_character(next);
    token.length = 2;
    if (more && c == '<' && next == '=')
      token.text = "LE";
    else if (more && c == '<' && next == '>')
      token.text = "NE";
    else if (more && c == '>' && next == '=')
      token.text = "GE";
    else {
      give_back(more);
      token.text = c == '<' ? "LT" : "GT";
    }
    return token;
  }

  Token& read() {
    char c = ' ';
    do {
      if (!next_character(c)) {
        token.kind = 'f';
        token.position = zbsdec::rdcpos;
        token.text = " ";
        return token;
      }
    } while (c == ' ' || c == '\t');
    token.position = zbsdec::rdcpos;
    if (kPunctuation.find(c) != kPunctuation.npos) return operator_at(c);
    if (c == ';') {
      token.kind = 'o';
      token.text = ";";
      return token;
    }
    if (c == '!')
      return malformed(zbsdec::rdcpos, R"( Zuvel-like comments are not allowed in "extra" statements.)");
    if (c == '"' || c == '#') return quoted(c);
    if (c == '.') return number(".");
    if (pflgl.semchk && !is_name_character(c) && c != '$') {
      return malformed(zbsdec::rdcpos, R"( Unexpected character '%s'.\x\n   [ICHAR value is %i.])",
                       std::string(1, c), static_cast<unsigned char>(c));
    }
    return word(c);
  }
};

}  // namespace

// A token is read again after a look ahead put the reader back (zbssrp, zbsrrp). A token whose reading
// reported a fault is delivered the same the second time, but its fault is not reported again: the statement
// is marked faulty once, and the user reads one message for one fault. A read can start at a place it
// started before only after the reader was put back, so the places of the reads that reported are enough to
// know it; they are forgotten when the next statement is started.
// The tokeniser is not free of allocation: the token's characters are a string, as every name handed to the
// parsers is, which holds a short word in place and takes memory for a longer one (up to its 255 characters),
// and the list of those places grows by one for each fault reported, as many as the user wrote. The memory of
// a token is that of one word and is given back with it; a refusal of it is this routine's own allocation
// failure, reported with its trace line, and the token then comes back as the end of the statement.
Token zbsnt2(Status& status) {
  const Routine routine("ZBSNT2", status);
  const int start = zbsdec::rdcpos;
  Token token;
  with_work_arrays(routine, [&] {
    Tokeniser tokeniser{routine, {}};
    tokeniser.quiet = std::ranges::find(zbsdec::reported_reads, start) != zbsdec::reported_reads.end();
    tokeniser.token.text = " ";
    token = tokeniser.read();
    if (tokeniser.reported) zbsdec::reported_reads.push_back(start);
  });
  if (routine.failed()) return {.kind = 'f', .position = zbsdec::rdcpos, .text = " "};
  return token;
}

}  // namespace yarv

// The message formatter and the line writers: all output to the user goes through here.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace yarv {

// An argument of a message. Texts serve %t and %s, integers %i and reals %r, each kind in its own order.
struct MessageArgument {
  enum class Kind { text, integer, real };

  template <std::convertible_to<std::string_view> Text>
  MessageArgument(const Text& value) : kind(Kind::text), text(value) {}
  MessageArgument(const char& value) : kind(Kind::text), text(&value, 1) {}
  template <std::integral Integer>
  MessageArgument(Integer value) : kind(Kind::integer), integer(static_cast<std::int64_t>(value)) {}
  MessageArgument(float value) : kind(Kind::real), real(value) {}
  MessageArgument(double value) : kind(Kind::real), real(static_cast<float>(value)) {}

  Kind kind;
  std::string_view text;
  std::int64_t integer = 0;
  float real = 0.0f;
};

// The formatter. The choice is 't' terminal output, 'f' the file on the unit, 'u' the unit or, for unit 0,
// terminal output, 'b' both. Directives: %t trimmed text, %s text as it is, %i, %r. Escapes: \n new line,
// \b break mark, \x nothing, \f form feed, \t tab, \% and \\. Write formats as raw strings: R"(\n \%\% ...)".
// Called while the status holds an error, it stops the run.
void qvtog(char choice, int unit, std::initializer_list<std::string_view> pieces,
           std::initializer_list<MessageArgument> arguments, Status& status);

// The same for one format whose arguments were gathered at run time.
void qvtog_list(char choice, int unit, std::string_view format, std::span<const MessageArgument> arguments,
                Status& status);

// Terminal output with a status of its own, for messages written while an error is being passed up.
template <class... Arguments>
void tell(std::string_view format, const Arguments&... arguments) {
  Status own;
  qvtog('t', 0, {format}, {MessageArgument(arguments)...}, own);
}

// Terminal messages of fixed shapes. Routine::say takes any shape.
void qvto(std::string_view piece, Status& status);
void qvto1(std::string_view piece, std::string_view text, std::int64_t integer, Status& status);
void qvto2(std::string_view piece1, std::string_view piece2, std::string_view text1, std::string_view text2,
           std::int64_t integer1, std::int64_t integer2, Status& status);
void qvto2i(std::string_view piece1, std::string_view piece2, std::int64_t integer1, std::int64_t integer2,
            Status& status);
void qvto2c(std::string_view piece1, std::string_view piece2, std::string_view text1, std::string_view text2,
            Status& status);
void qvto2r(std::string_view piece1, std::string_view piece2, std::string_view text1, std::string_view text2,
            float real1, float real2, Status& status);
void qvto2rb(std::string_view piece1, std::string_view piece2, float real1, float real2, Status& status);
void qvtol(std::string_view name, bool value, Status& status);

// Writes count texts from position first (from 1), one to a line; count reals, five to a line.
void qvtoac(char choice, int unit, std::span<const std::string> texts, int first, int count, Status& status);
void qvtoar(char choice, int unit, std::span<const float> values, int first, int count, int step,
            Status& status);

// The line writers. Layout 'x' puts one blank before the line, 'a' none. qvtow checks widths, replaces
// control characters in terminal lines and reports failures; qvtowe never fails, but a lack of memory for its
// line, or for the file of choice 'f' to hold it, goes up as std::bad_alloc (the LOG's copy of a terminal
// line is lost without a word, as any failed write of that line is).
void qvtow(char choice, int unit, char layout, std::string_view line, Status& status);
void qvtowe(char choice, int unit, char layout, std::string_view line);

// qvtowe to the terminal output in the terminal layout.
void terminal_line(std::string_view line);

// The same for a line already in the terminal layout, its leading blank included: nothing is copied, so a
// writer that has made its lines beforehand writes them without asking for memory in between.
void terminal_line_laid_out(std::string_view text);

// The record width of a unit.
int qvwide(int unit, Status& status);

// A rising sequence of integers being written compactly, as in "3, 5-9, 12".
struct RangeList {
  int unit = 0;  // 0: terminal output
  int width = 79;
  std::string line;
  bool run_open = false;
  int run_start = 0;
  int run_end = 0;
};

// Adds one range to the list's line, writing the line when it is full or final.
void qvlspr(RangeList& list, int first, int last, bool final, Status& status);

// Adds one value; more = false finishes the list. The line grows as needed, so the width alone bounds it: there is
// no shorter line text to take the place of the width.
void qvlstc(RangeList& list, bool more, int value, Status& status);

// The streams that stand for the terminal; tests point them elsewhere.
namespace terminal {
inline std::FILE* input = stdin;
inline std::FILE* output = stdout;
}  // namespace terminal

}  // namespace yarv

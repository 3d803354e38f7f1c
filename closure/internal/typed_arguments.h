// Bracketed argument lists such as "(COM,REG)" or "(SUB, "r1")", typed at the terminal or written in the
// statements of the Command file.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "closure/internal/condensed_variables.h"
#include "frame/frame.h"

namespace yarv::closure_internal {

// Shows the text being read and a line with "?" under the position (from 1; tabulators of the text before it
// kept). A position beyond `limit` is an internal error.
void show_marked(std::string_view text, int position, int limit, const Routine& routine);

// Reads an argument list word by word, from one text or from several in turn (a list that runs over several
// words of a statement). Each mistake is shown as three lines: the text being read, a line with "?" under the
// word (tabulators before it kept) and the message. After a mistake in a word that still has the form of an
// argument (an unknown set, an element where none is allowed, a name too long, one argument too many) the
// reading goes on, so that the later mistakes of the text are shown too; after any other mistake it stops.
// Without `elements`, element names are refused. At most 7 arguments.
// The elements are named alone, in double quotes: no reader of this program takes the form in which each element
// is followed by ":" and its set, so that form is not read.
// This is clas; typed_arguments below drives it over a typed line, read_arguments (cmgas) over a statement.
// A reader is started by its constructor and goes on with each later call of read(), so there is no action to
// refuse ("E-Unexpected ACTION").
class ArgumentReader {
 public:
  ArgumentReader(bool elements, const Routine& routine) : elements_(elements), routine_(routine) {}

  // Reads the words of the text from `position` (from 1). With `whole` the list must end in this text;
  // otherwise a later call may go on with the next text. Text after ")" is not looked at.
  void read(std::string_view text, int position, bool whole);

  bool done() const { return done_; }            // ")" has been read
  bool going_on() const { return going_on_; }    // no mistake that stops the reading
  bool no_mistake() const { return no_mistake_; }
  int end() const { return end_; }               // the position of ")" in the last text
  const std::vector<Argument>& arguments() const { return arguments_; }

 private:
  enum class State { open, argument, separator };

  void show(std::string_view text, int position, std::string_view message);

  bool elements_;
  const Routine& routine_;
  State state_ = State::open;
  std::vector<Argument> arguments_;
  bool done_ = false;
  bool going_on_ = true;
  bool no_mistake_ = true;
  int end_ = 0;
};

struct TypedArguments {
  std::vector<Argument> arguments;
  std::size_t next = 0;  // the index in the line after the word that holds ")"
};

// Reads the argument list whose "(" is at index `open` of the line; the list must end in the line and may run
// over its later words. After any mistake (shown as ArgumentReader does) nothing is returned.
std::optional<TypedArguments> typed_arguments(std::string_view line, std::size_t open, bool elements,
                                              const Routine& routine);

// The sets of a list of sets, and the message that no variable ranges over exactly these sets.
std::vector<int> sets_of(const TypedArguments& typed);
void say_no_variable_over(const std::vector<int>& sets, const Routine& routine);

}  // namespace yarv::closure_internal

/*
 * Turns a bracketed, comma-separated list of set names and quoted element names into arguments,
 * and shows each mistake as the text with a "?" under its place. The reader keeps its state
 * between calls, so a list can be fed a word at a time, or taken whole from one line by
 * typed_arguments. Mistakes in the list are kept in the reader's own flags, apart from the
 * routine's status, so a caller has to look at both.
 */
#include "closure/internal/typed_arguments.h"

#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {
namespace {

constexpr int kMaxArguments = 7;
constexpr int kMarkedPositions = 512;

}  // namespace

// The text and a line with "?" under the position (tabulators before it kept).
void show_marked(std::string_view text, int position, int limit, const Routine& routine) {
  tstlei(position, limit, "E 1 410", routine.status());
  if (routine.failed()) return;
  std::string marker;
  for (int p = 1; p < position; ++p) {
    // Positions count from 1, so position 4 puts three fill characters before the "?". The
    // position may lie past the end of the text, hence the size test before the character is read.
    const std::size_t at = static_cast<std::size_t>(p - 1);
    marker += at < text.size() && text[at] == '\t' ? '\t' : ' ';
  }
  marker += '?';
  routine.say("%t", text);
  routine.say("%t", marker);
}

void ArgumentReader::show(std::string_view text, int position, std::string_view message) {
  show_marked(text, position, kMarkedPositions, routine_);
  if (routine_.failed()) return;
  routine_.say("%t", message);
}

// Without `whole`, running out of text is no mistake: the state stays as it is and the next call
// goes on from there with new text.
void ArgumentReader::read(std::string_view text, int position, bool whole) {
  Status& status = routine_.status();
  while (going_on_ && !done_) {
    const std::optional<Word> word = qvgnw2(text, position, "(),");
    if (!word) {
      if (!whole) return;
      going_on_ = no_mistake_ = false;
      const std::string_view message = state_ == State::open ? "Expecting '('."
                                       : state_ == State::argument
                                           ? (elements_ ? "Expecting set/element followed by ')' to end arguments"
                                                        : "Expecting set followed by ')' to end arguments")
                                           : "Expecting ')' to end arguments";
      show(text, static_cast<int>(text.size()) + 1, message);
      return;
    }
    position = word->end + 1;
    const std::string_view w = word->text;
    const auto stop = [&](std::string_view message) {
      going_on_ = no_mistake_ = false;
      show(text, word->start, message);
    };
    // Unlike stop, this leaves going_on_ set, so the rest of the list is still read and later
    // mistakes in it are shown too.
    const auto note = [&](std::string_view message) {
      no_mistake_ = false;
      show(text, word->start, message);
    };
    switch (state_) {
      case State::open:
        if (w != "(") {
          stop("Expecting '('.");
          break;
        }
        state_ = State::argument;
        break;
      case State::argument:
        // Set before the argument is checked, so that after a noted mistake the reader expects ","
        // or ")" next.
        state_ = State::separator;
        if (w.front() == '"') {
          if (w.size() < 3 || w.back() != '"') {
            stop(R"(Element names must begin and end with " and contain no spaces.)");
          } else if (!elements_) {
            note("Element names not allowed here");
          } else if (w.size() - 2 > 12) {
            // The two quotes are not counted: a name of 12 characters makes a word of 14 and
            // passes.
            note("Element names are restricted to 12 characters.");
          } else if (arguments_.size() == kMaxArguments) {
            note("Too many arguments. At most 7 are allowed.");
          } else {
            // Set number 0 marks an element. Whether a set holds that element is not checked here.
            arguments_.push_back({0, std::string(w.substr(1, w.size() - 2))});
          }
          break;
        }
        // An empty list "()" and a doubled or trailing comma are refused here.
        if (!qvislt(w.front())) {
          stop("Expecting a set name");
          break;
        }
        {
          const int set = gicfd(w, dqinc5::stnm.slice(1, dqinc5::numst), 1, dqinc5::numst, status);
          if (routine_.failed()) {
            going_on_ = no_mistake_ = false;
            return;
          }
          if (set == 0) {
            note(concat("Unknown set name '", w, "'."));
          } else if (arguments_.size() == kMaxArguments) {
            note("Too many arguments. At most 7 are allowed.");
          } else {
            arguments_.push_back({set, {}});
          }
        }
        break;
      case State::separator:
        if (w == ",") {
          state_ = State::argument;
        } else if (w == ")") {
          done_ = true;
          // The position of ")" counted from 1 is also the index from 0 of the character after it,
          // which typed_arguments relies on: in "x(A) y" it is 4, the index of the blank.
          end_ = word->start;
        } else {
          stop("Expected ',' or ')'.");
        }
        break;
    }
    if (routine_.failed()) {
      going_on_ = no_mistake_ = false;
      return;
    }
  }
}

std::optional<TypedArguments> typed_arguments(std::string_view line, std::size_t open, bool elements,
                                              const Routine& routine) {
  ArgumentReader reader(elements, routine);
  reader.read(line, static_cast<int>(open) + 1, true);
  // A list with noted mistakes can still reach its ")", so done() alone does not show that the
  // arguments are complete.
  if (routine.failed() || !reader.done() || !reader.no_mistake()) return std::nullopt;
  TypedArguments result{reader.arguments(), 0};
  // Text after ")" in the same word is not looked at.
  result.next = line.find_first_of(" \t", static_cast<std::size_t>(reader.end()));
  if (result.next == std::string_view::npos) result.next = line.size();
  return result;
}

std::vector<int> sets_of(const TypedArguments& typed) {
  std::vector<int> sets;
  for (const Argument& argument : typed.arguments) sets.push_back(argument.set);
  return sets;
}

void say_no_variable_over(const std::vector<int>& sets, const Routine& routine) {
  // The form is built in a string that grows with the set names, so seven long names are told as they are
  // rather than refused as a line too short for them ("E-LINE not long enough" has no room to test).
  std::string form;
  for (const int set : sets) form += concat(form.empty() ? "" : ",", dqinc5::stnm(set).trimmed());
  routine.say(R"(\n There are no variables of the form '(%t)'\x\n available for selection.)", form);
}

}  // namespace yarv::closure_internal

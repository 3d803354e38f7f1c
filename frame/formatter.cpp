#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "frame/end_of_run.h"
#include "frame/internal/line_writers.h"
#include "frame/messages.h"
#include "frame/number_edits.h"
#include "frame/routine.h"

namespace yarv {
namespace {

constexpr int terminal_width = 79;

bool is_comment(std::string_view line) { return line.starts_with('!') || line.starts_with(" !"); }

// Gathers the items of a message into lines of one destination. Comment lines stay comments when wrapped.
// Pieces, items and the line being filled are strings that take any length, not texts of a fixed size: a text
// argument longer than such a size is shown whole, split into lines, rather than cut where the size ends.
// When the memory for them is refused, std::bad_alloc goes up to a caller that guards its work memory, or to
// the run driver, and the run ends as a lack of memory, rather than through this routine's own status and
// trace line: that report is itself a message of this formatter, which would want memory again.
class LineFiller {
 public:
  LineFiller(char choice, int unit, int width, Status& status)
      : choice_(choice), unit_(unit), width_(static_cast<std::size_t>(width)), status_(status) {}

  void append(std::string_view item) {
    after_newline_ = false;
    if (!fits(item) && break_mark_ > 0) break_at_mark();
    if (fits(item)) {
      line_ += item;
      return;
    }
    const bool comment = is_comment(line_);
    if (!line_.empty()) write(line_);
    break_mark_ = 0;
    start_line(std::string(item), comment);
  }

  void mark_break() { break_mark_ = line_.size(); }

  void end_line() {
    in_comment_ = is_comment(line_);
    write_and_clear();
    after_newline_ = true;
    anything_yet_ = true;
  }

  void form_feed() {
    if (!line_.empty()) write_and_clear();
    if (!status_.failed()) qvtow(choice_, unit_, 'a', "\f", status_);
    after_newline_ = false;
    anything_yet_ = true;
  }

  void append_escaped(char character) {
    append({&character, 1});
    anything_yet_ = true;
  }

  // A message that ends on an empty line gives a blank line only after a new line, or when it had no line
  // end, form feed or escaped character at all.
  void finish() {
    if (line_.empty() && anything_yet_ && !after_newline_) return;
    if (!line_.empty() && in_comment_ && !is_comment(line_)) line_.insert(0, " !");
    write_and_clear();
  }

  // Shows what there is of a message that cannot be completed: the line that the line writer failed to write,
  // or else the line being filled.
  void abandon() const {
    if (unwritten_) return qvtowe(choice_, unit_, layout(), *unwritten_);
    if (!line_.empty() || after_newline_) qvtowe(choice_, unit_, layout(), line_);
  }

  bool failed() const { return status_.failed(); }

 private:
  char layout() const { return choice_ == 't' ? 'x' : 'a'; }
  bool fits(std::string_view item) const { return line_.size() + item.size() <= width_; }

  // The comment mark put before a full line makes it too long for a file's record, and for the LOG, which takes
  // a copy of every terminal line; it then takes two, rather than being refused by the line writer as too long.
  void write(std::string_view line) {
    while (trimmed(line).size() > width_ && width_ > 1) {
      if (!write_one(line.substr(0, width_))) return;
      overflow_ = concat("!", line.substr(width_));
      line = overflow_;
    }
    write_one(line);
  }

  // Nothing more is written once the line writer has failed.
  bool write_one(std::string_view line) {
    if (status_.failed()) return false;
    qvtow(choice_, unit_, layout(), line, status_);
    if (status_.failed()) unwritten_ = std::string(line);
    return !status_.failed();
  }

  void write_and_clear() {
    write(line_);
    line_.clear();
    break_mark_ = 0;
  }

  void break_at_mark() {
    const std::string head = line_.substr(0, break_mark_);
    write(head);
    // What is shown again after a failed write is the line as it stood, not only the part before the mark.
    if (status_.failed()) unwritten_ = line_;
    in_comment_ = is_comment(head);
    line_.erase(0, break_mark_);
    if (in_comment_ && !line_.empty()) line_.insert(0, " !");
    break_mark_ = 0;
  }

  // Begins a line with the text, first writing as many full lines as it needs, broken after a blank in their
  // second half: the last blank of the window from its character W/2 on ends the chunk, wherever in that half
  // it is, and only a window without one is written whole. Two accounts of this rule disagree on a text whose
  // only blank is its 60th character on the terminal: one writes a first chunk of 79, the rule ends it at
  // that blank. We follow the rule: the other account grounds its 79 on the window having no blank from its
  // 39th character on, which that text does not bear out.
  void start_line(std::string text, bool comment) {
    while (text.size() + (comment ? 1 : 0) > width_ && !status_.failed()) {
      const std::size_t after_blank = text.rfind(' ', width_ - 1) + 1;
      // On a line of two or three characters a blank in the first place would end a comment chunk before its
      // first character, and the splitting would never end.
      const std::size_t end = after_blank >= std::max<std::size_t>(2, width_ / 2) ? after_blank : width_;
      if (comment) text.insert(0, "!");
      const std::string chunk = text.substr(0, end);
      write(chunk);
      comment = is_comment(chunk);
      text.erase(0, end);
    }
    line_ = concat(comment ? "!" : "", text);
    in_comment_ = comment;
  }

  char choice_;
  int unit_;
  std::size_t width_;
  Status& status_;
  std::string line_;
  std::string overflow_;
  std::optional<std::string> unwritten_;
  std::size_t break_mark_ = 0;
  bool in_comment_ = false;
  bool after_newline_ = false;
  bool anything_yet_ = false;  // a line end, form feed, tab, \% or \\ has come
};

// A real of a message rounded to the 8 significant digits that it shows. The exponent form of the edit, with its
// scale factor, shows one digit more, which is then 0: 0.001 is written 1.00000000E-03, not with the ninth digit
// of its single-precision value (1.00000005E-03). A zero is shown as 0.0000000 whatever its sign: a negative
// zero, which a computation may leave (the negation of an empty sum, say), is no negative value.
double to_eight_digits(float value) {
  if (value == 0.0f) return 0.0;
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.7e", static_cast<double>(value));
  return std::strtod(text.data(), nullptr);
}

// Reads the format pieces of a message. Each step returns the reason why the format is faulty, or nothing.
class FormatScanner {
 public:
  FormatScanner(LineFiller& lines, std::span<const MessageArgument> arguments)
      : lines_(lines), end_(arguments.data() + arguments.size()) {
    next_.fill(arguments.data());
  }

  std::string_view scan(std::string_view piece) {
    if (piece.empty()) return "E - Error in format message";
    while (!piece.empty() && !lines_.failed()) {
      const std::size_t literal = std::min(piece.size(), piece.find_first_of("\\%"));
      if (literal > 0) {
        lines_.append(piece.substr(0, literal));
        piece.remove_prefix(literal);
        continue;
      }
      const bool is_escape = piece[0] == '\\';
      if (piece.size() == 1) return is_escape ? "E Missing escape character" : "E Missing percent character";
      const std::string_view fault = is_escape ? escape(piece[1]) : directive(piece[1]);
      if (!fault.empty()) return fault;
      piece.remove_prefix(2);
    }
    return {};
  }

 private:
  using Kind = MessageArgument::Kind;

  std::string_view escape(char letter) {
    switch (letter) {
      case 'n': lines_.end_line(); break;
      case 'b': lines_.mark_break(); break;
      case 'x': break;
      case 'f': lines_.form_feed(); break;
      case 't': lines_.append_escaped('\t'); break;
      case '%':
      case '\\': lines_.append_escaped(letter); break;
      default: return "E Error in escape character";
    }
    return {};
  }

  std::string_view directive(char letter) {
    if (letter == 's' || letter == 't') {
      const MessageArgument* argument = take(Kind::text);
      if (!argument) return "E -Too many character strings";
      lines_.append(letter == 's' ? argument->text : argument->text.substr(0, zbsll(argument->text)));
    } else if (letter == 'i') {
      const MessageArgument* argument = take(Kind::integer);
      if (!argument) return "E - Too many integer strings";
      // Every integer has its digits here, the most negative one included: there is no failed conversion.
      lines_.append(std::to_string(argument->integer));
    } else if (letter == 'r') {
      const MessageArgument* argument = take(Kind::real);
      if (!argument) return "E - Too many real strings";
      // The edit always gives digits; the check keeps the formatter's own rule for a real without any. Nor
      // can the edit fail, as an internal write into a fixed text can: every real, the largest included, fits
      // its 15 characters, so there is no write error of the conversion to report.
      const std::string text(stripped(edit_g(to_eight_digits(argument->real), 15, 8, 1)));
      if (text.empty()) return "E - Real string all blank";
      lines_.append(text);
    } else {
      return "E - Error in percent character";
    }
    return {};
  }

  // The arguments are the caller's list rather than three texts, two integers and two reals: a message may pass
  // more of a kind than that (a report of six sizes passes six integers), and each kind's directives are counted
  // against the arguments of that kind that it passed. So "Too many ..." means a directive beyond them, and
  // there is no blank or zero for a directive whose argument was left out: that is the same fault of the message.
  const MessageArgument* take(Kind kind) {
    const MessageArgument*& next = next_[static_cast<std::size_t>(kind)];
    while (next != end_ && next->kind != kind) ++next;
    return next == end_ ? nullptr : next++;
  }

  LineFiller& lines_;
  const MessageArgument* end_;
  std::array<const MessageArgument*, 3> next_;
};

// The width of a unit, asked before anything of the message is written.
int unit_width(const Routine& routine, int unit) {
  const int width = qvwide(unit, routine.status());
  if (routine.failed()) return 0;
  if (width <= 0) routine.internal_error("E Output width not positive integer");
  return width;
}

void format_to(const Routine& routine, char choice, int unit, int width,
               std::initializer_list<std::string_view> pieces, std::span<const MessageArgument> arguments) {
  Status& status = routine.status();
  LineFiller lines(choice, unit, width, status);
  FormatScanner scanner(lines, arguments);
  for (const std::string_view piece : pieces) {
    const std::string_view fault = scanner.scan(piece);
    if (fault.empty() && !status.failed()) continue;
    lines.abandon();
    return status.failed() ? routine.trace() : routine.internal_error(fault);
  }
  lines.finish();
  if (status.failed()) lines.abandon();
  routine.trace();
}

[[noreturn]] void stop_for_call_after_error(Status& status) {
  terminal_line("");
  terminal_line("(Stopping because QVTOG called in a fatal error situation.)");
  terminal_line(status.text());
  status = "E-Fatal error at start of QVTOG";
  qvstop(status);
}

// The routine QVTOG, shared by its two entries.
void write_message(char choice, int unit, std::initializer_list<std::string_view> pieces,
                   std::span<const MessageArgument> arguments, Status& status) {
  const Routine routine("QVTOG", status);
  qvtoxx::replaced_count = 0;
  if (status.failed()) stop_for_call_after_error(status);

  const bool terminal_only = choice == 't' || (choice == 'u' && unit == 0);
  // A choice of no destination goes to the line writer, which refuses it at the first line, before the unit
  // pool is asked the width of a unit that it may not hold.
  const bool known = terminal_only || choice == 'b' || choice == 'f' || choice == 'u';
  const int width = terminal_only || !known ? terminal_width : unit_width(routine, unit);
  if (status.failed()) return;
  if (terminal_only || choice == 'b') format_to(routine, 't', 0, terminal_width, pieces, arguments);
  if (!terminal_only && !status.failed())
    format_to(routine, choice == 'b' ? 'f' : choice, unit, width, pieces, arguments);
  if (status.failed() || choice != 't' || qvtoxx::replaced_count == 0) return;
  qvtow('t', 0, 'x',
        concat("[[", std::to_string(qvtoxx::replaced_count), " control characters replaced in above by ?]]"),
        status);
  routine.trace();
}

}  // namespace

void qvtog(char choice, int unit, std::initializer_list<std::string_view> pieces,
           std::initializer_list<MessageArgument> arguments, Status& status) {
  write_message(choice, unit, pieces, std::span(arguments.begin(), arguments.size()), status);
}

void qvtog_list(char choice, int unit, std::string_view format, std::span<const MessageArgument> arguments,
                Status& status) {
  write_message(choice, unit, {format}, arguments, status);
}

}  // namespace yarv

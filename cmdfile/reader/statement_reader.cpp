#include "cmdfile/reader/statement_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cmdfile/reader/prototypes.h"
#include "cmdfile/statement_store.h"

namespace yarv {

namespace {

// Puts line-break marks into a line of the verbal description, so that no piece is wider than a line of output:
// a blank among the last 30 characters of the widest piece becomes the mark; without one, the mark goes in after
// the widest piece, so that no character of the description is lost.
std::string broken_for_display(std::string text) {
  constexpr std::size_t widest = 79, narrowest = 49;
  for (std::size_t done = 0; text.size() - done > widest;) {
    std::size_t width = widest;
    while (width > narrowest && text[done + width - 1] != ' ') --width;
    if (text[done + width - 1] == ' ') {
      done += width;
      text[done - 1] = line_break_mark;
    } else {
      done += widest;
      text.insert(done, 1, line_break_mark);
      ++done;
    }
  }
  return text;
}

class StatementReader {
 public:
  StatementReader(std::span<const std::string_view> prototypes, bool quiet, const Routine& routine)
      : prototypes_(prototypes), quiet_(quiet), routine_(routine) {}

  void read_line(std::string_view raw, int number) {
    std::string line = without_control_characters(raw.substr(0, zbsll(raw)), number);
    if (line.empty()) line = " ";
    if (!quiet_) routine_.say("%t", line);
    if (routine_.status().failed()) return;
    const int length = qvisex(line);
    last_line_ = line;
    if (length == 0) return;
    if (verbal_ && word_number_ > 3) return take_description_line(line);
    std::size_t next = 1;  // the position after the last word taken
    for (auto word = qvgnw3(line, 1, "=;", true); word && !routine_.status().failed();
         word = qvgnw3(line, word->end + 1, "=;", true)) {
      last_word_start_ = word->start;
      last_word_end_ = word->end;
      next = static_cast<std::size_t>(word->end) + 1;
      take_word(word->text);
    }
    if (routine_.status().failed() || skipping_ || next > line.size()) return;
    // The words stop short of the line's end only at a double quote without its partner, which the word
    // scanner has shown. The rest of the line, its ";" too, would be passed over, and the statement would run
    // on into the next one and take it in (a "method = euler ;" after a verbal description with such a quote
    // became part of the description, and the run went on with another method): the statement is refused
    // instead, as one with unexpected input, so that the run stops after the reading.
    const std::string_view after = std::string_view(line).substr(next - 1);
    const std::size_t start = after.find_first_not_of(" \t");
    if (start == std::string_view::npos) return;
    const std::string_view rest = trimmed(after.substr(start));
    last_word_ = rest;
    refuse("Unexpected input");
  }

  // An unfinished statement is shown by what the last line read holds where its last word stood: the word
  // itself when the file ends on its line, else what stands there in the last line, comment removed.
  void finish() {
    if (!inside_statement_) return;
    const std::size_t width = last_word_end_ - last_word_start_ + 1;
    std::string shown =
        last_line_.substr(std::min<std::size_t>(last_word_start_ - 1, last_line_.size()), width);
    shown.resize(width, ' ');
    last_word_ = shown;
    refuse("Last command not complete");
  }

  bool ok() const { return ok_; }
  const std::vector<std::string>& statements() const { return statements_; }

 private:
  struct Place {
    int position, line;
  };

  // Only a Control-Z after which the file holds nothing more is let through.
  std::string without_control_characters(std::string_view line, int number) {
    if (control_z_ && !is_blank(line)) {
      report_control_character(machine::ctrlz, *control_z_);
      return {};
    }
    const CleanedText cleaned = qvrmcc(line, "\t", "");
    if (cleaned.count > 0) {
      const Place place{cleaned.first_position, number};
      const char character = line[place.position - 1];
      if (character == machine::ctrlz && place.position == std::ssize(line)) {
        control_z_ = place;
      } else {
        report_control_character(character, place);
      }
    }
    return cleaned.text;
  }

  void report_control_character(char character, Place place) {
    routine_.say(R"(\n \%\% Found a %t in the Command file\n   at character position %i of line number %i.)"
                 R"(\n   Please remove this character and try again.\n)",
                 character == machine::ctrlz ? "Control-Z character" : "Control Character", place.position,
                 place.line);
    if (character == machine::ctrlz) {
      routine_.say(R"([Having such a character before the end of the file will\x)"
                   R"(  confuse some compilers and editors.]\n)");
    } else {
      routine_.say(R"(   [The offending character has ICHAR value %i.]\n)", static_cast<int>(character));
    }
    if (!routine_.failed()) routine_.fail("E-Control character in Command file");
  }

  void take_word(std::string_view word) {
    last_word_ = word;
    if (skipping_) {
      if (word == ";") skipping_ = inside_statement_ = false;
    } else if (inside_statement_) {
      continue_statement(word);
    } else {
      begin_statement(word);
    }
  }

  void begin_statement(std::string_view word) {
    std::optional<std::string_view> keyword;
    for (const std::string_view prototype : prototypes_) {
      const auto first = cmsubw(prototype, 1);
      if (!first) return routine_.internal_error("E-first word of a prototype command not found");
      const auto match = matched(word, *first);
      if (routine_.status().failed()) return;
      if (!match) continue;
      if (keyword) return refuse("Ambiguous keyword");
      keyword = match;
      prototype_ = prototype;
    }
    if (!keyword) return refuse("Unknown keyword");
    statements_.emplace_back(*keyword);
    inside_statement_ = true;
    verbal_ = *keyword == "verbal";
    word_number_ = 2;
  }

  void continue_statement(std::string_view word) {
    const auto prototype_word = cmsubw(prototype_, word_number_);
    if (!prototype_word) return routine_.internal_error("E-Word not found in prototype command");
    const std::string_view expected = *prototype_word;
    const auto match = matched(word, expected);
    if (routine_.status().failed()) return;
    if (!match) return refuse("Unexpected input");
    statements_.back() += concat(" ", *match);
    if (word == ";") return end_statement();
    if (expected != "...") ++word_number_;
  }

  // The text to store for a word; a match is at most 512 characters long. No run reaches the test: the loader
  // refuses a line that holds more than 500 characters before its comment, and no alternative is that long.
  std::optional<std::string_view> matched(std::string_view word, std::string_view prototype_word) {
    constexpr std::size_t longest_match = 512;
    const auto match = cmmat(word, prototype_word);
    if (match && match->size() > longest_match) {
      routine_.internal_error("E-MATCH too short");
      return std::nullopt;
    }
    return match;
  }

  // After the line with its "=", the verbal description is kept line by line as it was typed.
  void take_description_line(std::string_view line) {
    statements_.back() += broken_for_display(std::string(line.substr(0, zbsll(line))));
    if (statements_.back().ends_with(';')) return end_statement();
    statements_.back() += line_break_mark;
  }

  void end_statement() { inside_statement_ = verbal_ = false; }

  // Skipping starts after the offending word, so an offending ";" costs the next statement as well. A refused
  // verbal description no longer counts as one: else the next statement that spans lines would take its later
  // lines whole and unchecked, and their faults would not be reported.
  void refuse(std::string_view reason) {
    if (!quiet_) routine_.say(R"( \%\% %t '%t')", reason, last_word_);
    ok_ = false;
    skipping_ = true;
    verbal_ = false;
  }

  std::span<const std::string_view> prototypes_;
  bool quiet_;
  const Routine& routine_;

  std::vector<std::string> statements_;
  std::string_view prototype_;  // of the statement being read
  int word_number_ = 0;         // the word of the prototype that comes next
  std::string last_word_;
  std::string last_line_;                        // with its comment removed
  int last_word_start_ = 1, last_word_end_ = 1;  // positions of the last word in its line
  std::optional<Place> control_z_;
  bool inside_statement_ = false;
  bool skipping_ = false;
  bool verbal_ = false;
  bool ok_ = true;
};

// Copies a text into the store after position `start`. The start is the count of characters stored before, never
// negative ("E 1 110"), and the store holds single characters by its type ("E 1 130").
void qvcsca(std::string_view text, int start, Status& status) {
  const Routine routine("QVCSCA", status);
  incpar(start + std::ssize(text), qvcm::mmcmch, "MMCMCH", status);
  if (routine.failed()) return;
  std::copy(text.begin(), text.end(), qvcm::cmch.slice(start + 1, std::ssize(text)).begin());
}

// The reader holds the statements until the last line is read, and they go into the store together: a reading
// that stops on an error leaves the store and the statement count as they were, and the run ends there. The
// capacities come from the counting pass over the same lines, so the test of "MMCM", made once for all the
// statements, and that of "MMCMCH", made once for each statement rather than word by word, fail only if the two
// passes disagree. A refused statement is stored as far as it was read, with its end; the run stops after such
// a reading all the same.
void store(const std::vector<std::string>& statements, Status& status) {
  incpar(std::ssize(statements), qvcm::mmcm, "MMCM", status);
  int used = 0;
  for (int i = 1; i <= std::ssize(statements) && !status.failed(); ++i) {
    qvcsca(statements[i - 1], used, status);
    qvcm::cmst(i) = used + 1;
    used += static_cast<int>(statements[i - 1].size());
    qvcm::cmen(i) = used;
  }
}

void leave_character_count(const std::vector<std::string>& statements, Status& status) {
  std::int64_t characters = 0;
  for (const std::string& statement : statements) characters += std::ssize(statement);
  // The positions in the store are 32-bit: a file whose statements would need more characters is refused here
  // rather than counted past the largest position.
  incpar(characters, machine::max_int, "MMCMCH", status);
  if (!status.failed()) qvcm::cmst(1) = static_cast<int>(characters);
}

bool read_statements(std::span<const std::string_view> prototypes, bool count_only, const Routine& routine) {
  Status& status = routine.status();
  StatementReader reader(prototypes, count_only, routine);
  int number = 0;
  for (const std::string& line : qvcm::cmflines) {
    reader.read_line(line, ++number);
    if (routine.failed()) return false;
  }
  reader.finish();
  if (routine.failed()) return false;

  qvcm::ncm = static_cast<int>(reader.statements().size());
  if (count_only) {
    leave_character_count(reader.statements(), status);
  } else {
    store(reader.statements(), status);
    routine.say(R"(\n (Finished reading the command file.))");
  }
  return !routine.failed() && reader.ok();
}

}  // namespace

bool cmrdf(std::span<const std::string_view> prototypes, bool count_only, Status& status) {
  const Routine routine("CMRDF", status);
  bool ok = false;
  // The statements are gathered in memory that grows as they are read, in both passes, and the lines that the
  // reader writes, its first one included, are texts of their own: a lack of memory for any of them is the
  // reader's own allocation failure, and the store is left as it was.
  with_work_arrays(routine, [&] {
    if (!count_only) routine.say(R"(\n --> Reading the Command file.\n)");
    if (!routine.failed()) ok = read_statements(prototypes, count_only, routine);
  });
  return ok && !routine.failed();
}

}  // namespace yarv

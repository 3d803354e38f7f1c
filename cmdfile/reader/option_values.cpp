// Reading the value of an option statement.
#include "cmdfile/reader/option_values.h"

#include <algorithm>

#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"
#include "manref/manref.h"

namespace yarv {

namespace {

// A kind of cmpsc for this folder's own use: an integer that may be negative. Two descriptions disagree here:
// the kind "i" takes digits alone, without a sign, but the statements of the Newton steps and of the Euler steps
// of an approximate run refuse a negative number with messages of their own. We read those with this kind, so
// that "-1" gets the statement's own message and not "Expected integer".
constexpr char signed_kind = 's';

int count_words(std::string_view text) { return static_cast<int>(words_of(text).size()); }

int value_word_number(std::string_view phrase) {
  return count_words(phrase) + (phrase.ends_with('=') ? 1 : 2);
}

struct ValueWord {
  std::string_view phrase;
  int statement;
  std::string text;
};

void mark_value(const ValueWord& word, Status& status) {
  mark_statement(word.statement, static_cast<int>(word.phrase.size()) + 2, status);
}

void refuse_value(const ValueWord& word, std::string_view expected, const Routine& routine) {
  mark_value(word, routine.status());
  routine.say(R"(Expected %t after \b"%t".)", expected, word.phrase);
  if (routine.failed()) return;
  routine.fail({"E-Expected ", expected, " in Command file statement"});
}

int to_integer(const ValueWord& word, bool sign_allowed, const Routine& routine) {
  const bool negative = sign_allowed && word.text.starts_with('-') && word.text.size() > 1;
  const UnsignedReading reading = qvctip2(word.text.substr(negative ? 1 : 0));
  if (reading.too_large) {
    mark_value(word, routine.status());
    routine.say(R"(  After "%t", %t.)", word.phrase, reading.message);
    if (routine.failed()) return -1;
    qvmanref::manreftt("qvd9.4.1.1", "[See section 4.1.1 of QVD-9.]", routine.status());
    if (!routine.failed()) routine.fail("E-Integer is too large");
  } else if (!reading.valid) {
    refuse_value(word, "integer", routine);
  }
  return negative ? -reading.value : reading.value;
}

void convert(const ValueWord& word, char kind, CommandValue& value, const Routine& routine) {
  if (kind == 'c') {
    if (word.text == ";") return refuse_value(word, "word", routine);
    // Kept whole, with no cut at a fixed width: a file name cut short would name another file. The openers
    // refuse a name longer than a file name may be.
    value.text = word.text;
  } else if (kind == 'i' || kind == signed_kind) {
    value.integer = to_integer(word, kind == signed_kind, routine);
  } else if (kind == 'r') {
    const std::optional<float> real = qvchtr(word.text);
    if (!real) return refuse_value(word, "real number", routine);
    value.real = *real;
  } else {
    routine.internal_error("E-Unexpected EXVAL");
  }
}

void refuse_repetition(std::string_view phrase, const Routine& routine) {
  const int statement = cmgnck(phrase);
  if (statement == 0) return;
  mark_statement(statement, 1, routine.status());
  routine.say(R"(\%\% Found more than one command beginning with \n '%t'\n This should not happen.)", phrase);
  if (routine.failed()) return;
  routine.fail("E-Repeated command not allowed here");
}

template <class T>
std::optional<T> value_of_kind(std::string_view phrase, char kind, T CommandValue::*member, Status& status) {
  if (status.failed()) return std::nullopt;
  const CommandValue value = cmpsc(phrase, kind, value_word_number(phrase), status);
  if (status.failed() || !value.found) return std::nullopt;
  return value.*member;
}

}  // namespace

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (auto word = qvgnw3(text, 1, "", true); word; word = qvgnw3(text, word->end + 1, "", true)) {
    words.push_back(word->text);
  }
  return words;
}

std::vector<std::string_view> values_of(int statement) {
  std::vector<std::string_view> words = words_of(statement_text(statement));
  words.pop_back();
  const auto equals = std::find(words.begin(), words.end(), "=");
  words.erase(words.begin(), (equals == words.end() ? words.begin() : equals) + 1);
  return words;
}

namespace {

void read_value(std::string_view phrase, char kind, int word_number, CommandValue& value,
                const Routine& routine) {
  Status& status = routine.status();
  const int statement = cmgnck(phrase);
  if (statement == 0) return;
  value.found = true;
  int next = 0;
  // A statement with free words may end before its value; its last word, the ";", is then refused as the
  // user's error instead of failing the program with the internal error of a word not found.
  const int skip = std::min(word_number, count_words(statement_text(statement))) - 1;
  const ValueWord word{phrase, statement, cmgnwc(statement, 1, next, skip, status)};
  if (routine.failed()) return;
  convert(word, kind, value, routine);
  if (status.failed()) return;
  cmexwd(";", statement, 1, next, word_number, status);
  if (routine.failed()) return;
  refuse_repetition(phrase, routine);
}

void refuse_option(std::string_view phrase, int word_number, std::string_view word, const Routine& routine) {
  Status& status = routine.status();
  routine.say(R"(\n \%\% Unexpected word number %i "%t" in Command file\n    statement beginning "%t".)",
              word_number, word, phrase);
  if (!status.failed()) {
    qvmanref::manreftt("qvd3.18", "[See QVD-3 for allowed options for this statement.]", status);
  }
  if (!status.failed()) qvmanref::manreftt("qvd3.14", "[See chapter 14 of QVD-3]", status);
  if (!routine.failed()) routine.fail({"E-Unexpected option ", word, " in Command file statement"});
}

}  // namespace

// The words of the statement, the value and the texts of the refusals are texts of their own: a lack of
// memory for them is this routine's allocation failure.
CommandValue cmpsc(std::string_view phrase, char kind, int word_number, Status& status) {
  const Routine routine("CMPSC", status);
  CommandValue value;
  with_work_arrays(routine, [&] { read_value(phrase, kind, word_number, value, routine); });
  return value;
}

std::optional<char> cmpsoc(std::string_view phrase, int word_number, std::string_view letters,
                           Status& status) {
  const Routine routine("CMPSOC", status);
  const CommandValue value = cmpsc(phrase, 'c', word_number, status);
  if (routine.failed() || !value.found) return std::nullopt;
  for (const char letter : letters) {
    if (value.text[0] == letter || value.text[0] == chcs1(letter)) return letter;
  }
  // The status that names the word is a text of its own: a lack of memory for it is this routine's allocation
  // failure.
  with_work_arrays(routine, [&] { refuse_option(phrase, word_number, value.text, routine); });
  return std::nullopt;
}

void cmpyn(std::string_view phrase, bool& flag, std::string_view yes_text, std::string_view no_text,
           Status& status) {
  const Routine routine("CMPYN", status);
  // The count of the phrase's words and the line of the answer take memory: a lack of it is this routine's
  // allocation failure, with its trace, as it is for the routines it calls.
  with_work_arrays(routine, [&] {
    // The phrase's words are counted, not its blanks: the finder splits the phrase into words, so a phrase
    // with two blanks together names the same statement, whose value is still the word after its "=".
    const std::optional<char> letter = cmpsoc(phrase, count_words(phrase) + 2, "yn", status);
    if (routine.failed() || !letter) return;
    // cmpsoc returns only a letter of the list it is given, so any letter but "y" is "n" and there is no
    // third letter to refuse as unexpected.
    flag = *letter == 'y';
    routine.say(R"(\n (%t.))", flag ? yes_text : no_text);
  });
  routine.trace();
}

std::optional<std::string> word_value(std::string_view phrase, Status& status) {
  return value_of_kind(phrase, 'c', &CommandValue::text, status);
}

std::optional<int> integer_value(std::string_view phrase, Status& status) {
  return value_of_kind(phrase, 'i', &CommandValue::integer, status);
}

std::optional<int> signed_integer_value(std::string_view phrase, Status& status) {
  return value_of_kind(phrase, signed_kind, &CommandValue::integer, status);
}

std::optional<float> real_value(std::string_view phrase, Status& status) {
  return value_of_kind(phrase, 'r', &CommandValue::real, status);
}

std::optional<std::string> file_name_value(std::string_view phrase, Status& status) {
  std::optional<std::string> name = word_value(phrase, status);
  if (name) {
    const CommandFileRoot root = zgcmrt();
    qvreps("cmf", root.found, root.root, *name, status);
  }
  return status.failed() ? std::nullopt : name;
}

std::optional<char> letter_value(std::string_view phrase, std::string_view letters, Status& status) {
  if (status.failed()) return std::nullopt;
  return cmpsoc(phrase, value_word_number(phrase), letters, status);
}

void yes_no(std::string_view phrase, bool& setting, std::string_view yes_text, std::string_view no_text,
            Status& status) {
  if (!status.failed()) cmpyn(phrase, setting, yes_text, no_text, status);
}

void yes_no_inverted(std::string_view phrase, bool& setting, std::string_view yes_text,
                     std::string_view no_text, Status& status) {
  bool answer = !setting;
  yes_no(phrase, answer, yes_text, no_text, status);
  setting = !answer;
}

void mark_statement(int statement, int position, Status& status) {
  if (!status.failed()) cmsep("sm", statement, statement_start(statement) + position - 1, status);
}

}  // namespace yarv

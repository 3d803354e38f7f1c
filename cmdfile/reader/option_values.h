// Short forms of the value readers, for the routines of this folder that apply many statements in a row.
//
// Each does nothing once the status holds an error and writes no trace line for its caller, so a run of them
// needs one test at its end. The value is the word after the phrase and its "=", which the phrase may
// include.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cmdfile/stepwise_routine.h"

namespace yarv {

// The words of a stored text; a text in double quotes is one word.
std::vector<std::string_view> words_of(std::string_view text);

// The words of a statement between its "=" (its first word when it has none) and its ";".
std::vector<std::string_view> values_of(int statement);

std::optional<std::string> word_value(std::string_view phrase, Status& status);
std::optional<int> integer_value(std::string_view phrase, Status& status);
std::optional<int> signed_integer_value(std::string_view phrase, Status& status);
std::optional<float> real_value(std::string_view phrase, Status& status);

// The word as a file name: quotes removed and "<cmf>" replaced by the root of the Command file (qvreps).
std::optional<std::string> file_name_value(std::string_view phrase, Status& status);

// cmpyn, and cmpyn for a setting that is the negation of the answer.
void yes_no(std::string_view phrase, bool& setting, std::string_view yes_text, std::string_view no_text,
            Status& status);
void yes_no_inverted(std::string_view phrase, bool& setting, std::string_view yes_text,
                     std::string_view no_text, Status& status);

std::optional<char> letter_value(std::string_view phrase, std::string_view letters, Status& status);

// One value of a statement: its first letter, what it sets, and the message (a format) that confirms it.
template <class Value>
struct Choice {
  char letter;
  Value value;
  std::string_view message;
};

// Gives the setting the value that the statement chooses; true when there was such a statement.
template <class Setting>
bool choose(std::string_view phrase, Setting& setting,
            std::initializer_list<Choice<std::type_identity_t<Setting>>> choices, StepwiseRoutine& routine) {
  std::string letters;
  for (const auto& choice : choices) letters += choice.letter;
  const std::optional<char> letter = letter_value(phrase, letters, routine.status);
  if (!letter) return false;
  const auto& choice = choices.begin()[letters.find(*letter)];
  setting = choice.value;
  routine.say(choice.message);
  return true;
}

// Shows a statement with a semantic-error marker under a position in it (from 1).
void mark_statement(int statement, int position, Status& status);

}  // namespace yarv

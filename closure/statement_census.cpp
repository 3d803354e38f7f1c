#include "closure/statement_census.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "cmdfile/cmdfile.h"
#include "frame/common/zgdebg.h"

namespace yarv {
namespace {

using Keywords = std::initializer_list<std::string_view>;

// The words of a stored statement as its readers take them: between blanks, where a word that begins with a
// double quote runs to the next one, blanks and all. Its reader has paired every such quote.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (auto word = qvgnw3(text, 1, "", true); word; word = qvgnw3(text, word->end + 1, "", true)) {
    words.push_back(word->text);
  }
  return words;
}

// The statements not yet taken that begin with one of the keywords.
std::vector<std::string_view> statements_beginning(Keywords keywords) {
  std::vector<std::string_view> found;
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    if (statement_taken(statement)) continue;
    const std::string_view text = statement_text(statement);
    const std::string_view first_word = text.substr(0, text.find(' '));
    const auto matches = [&](std::string_view keyword) { return icceq2(first_word, keyword); };
    if (std::ranges::any_of(keywords, matches)) found.push_back(text);
  }
  return found;
}

bool any_statement_beginning(Keywords keywords) { return !statements_beginning(keywords).empty(); }

bool gives_a_rate(std::string_view shock) { return lower_case(shock).find("rate%") != std::string::npos; }

// "= coefficient ..." or "= select from coefficient ...".
bool takes_values_from_a_coefficient(std::string_view shock) {
  const std::vector<std::string_view> words = words_of(shock);
  const auto equals = std::ranges::find(words, "=");
  const auto word_is = [&](std::ptrdiff_t offset, std::string_view expected) {
    return words.end() - equals > offset && icceq2(equals[offset], expected);
  };
  return word_is(1, "coefficient") || (word_is(1, "select") && word_is(3, "coefficient"));
}

}  // namespace

// The searches read the stored statements directly, without taking them, and have no failure of their own,
// so zgclos has no status to pass up and no trace name; nor has it used marks to clear again.
ClosureStatements zgclos() {
  if (!any_statement_beginning({"exogenous", "endogenous", "modify", "rest", "swap", "use", "take"}))
    return {};
  if (any_statement_beginning({"final_level", "tfinal_level", "change", "achange", "tchange",
                               "percent_change", "apercent_change", "tpercent_change"})) {
    return {.closure = true, .shocks = true, .shocks_need_data = true};
  }
  const std::vector<std::string_view> shocks = statements_beginning({"shock", "ashock", "tshock"});
  return {.closure = true,
          .shocks = !shocks.empty(),
          .shocks_need_data = std::ranges::any_of(statements_beginning({"shock"}), gives_a_rate) ||
                              std::ranges::any_of(shocks, takes_values_from_a_coefficient)};
}

int zgcsbt(bool command_file_used, bool simulating, Status& status) {
  const Routine routine("ZGCSBT", status);
  const int count =
      command_file_used && simulating ? static_cast<int>(statements_beginning({"subtotal"}).size()) : 0;
  if (zgdebg::debg(81)) routine.say(" NSUBTO=%i", count);
  routine.trace();
  return count;
}

}  // namespace yarv

#include "closure/statement_census.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "cmdfile/cmdfile.h"
#include "frame/common/zgdebg.h"

namespace yarv {
namespace {

using Keywords = std::initializer_list<std::string_view>;

bool begins_with(std::string_view text, Keywords keywords) {
  const std::string_view first_word = text.substr(0, text.find(' '));
  return std::ranges::any_of(keywords, [&](std::string_view keyword) { return icceq2(first_word, keyword); });
}

// The number of statements not yet taken that begin with one of the keywords and pass the test.
template <class Test>
int count_statements(Keywords keywords, Test test) {
  int count = 0;
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    if (statement_taken(statement)) continue;
    const std::string_view text = statement_text(statement);
    if (begins_with(text, keywords) && test(text)) ++count;
  }
  return count;
}

int count_statements(Keywords keywords) {
  return count_statements(keywords, [](std::string_view) { return true; });
}

template <class Test>
bool any_statement(Keywords keywords, Test test) {
  return count_statements(keywords, test) > 0;
}

bool any_statement_beginning(Keywords keywords) { return count_statements(keywords) > 0; }

// A "%" with "rate" before it, in any case.
bool gives_a_rate(std::string_view shock) {
  for (std::size_t at = shock.find('%'); at != std::string_view::npos; at = shock.find('%', at + 1)) {
    if (at >= 4 && iccheq(shock.substr(at - 4, 4), "rate")) return true;
  }
  return false;
}

// "= coefficient ..." or "= select from coefficient ...". The words are those of the stored statement as its
// readers take them: between blanks, where a word that begins with a double quote runs to the next one,
// blanks and all. Its reader has paired every such quote.
bool takes_values_from_a_coefficient(std::string_view shock) {
  const auto next = [&](const std::optional<Word>& word) { return qvgnw3(shock, word->end + 1, "", true); };
  std::optional<Word> word = qvgnw3(shock, 1, "", true);
  while (word && word->text != "=") word = next(word);
  if (!word || !(word = next(word))) return false;
  if (icceq2(word->text, "coefficient")) return true;
  if (!icceq2(word->text, "select")) return false;
  // A statement that ends before the second word after "select" ("= select ;") gives no values from a
  // coefficient. It is not stopped here as a word missing from the stored text, which would blame the program
  // for the user's slip: the shock reader shows it with its mark and says that "from" was expected.
  for (int skip = 0; skip < 2 && word; ++skip) word = next(word);
  return word && icceq2(word->text, "coefficient");
}

}  // namespace

// The searches read the stored statements and their words in place, without taking them and without taking
// any memory, and have no failure of their own, so zgclos has no status to pass up and no trace name; nor has
// it used marks to clear again.
ClosureStatements zgclos() {
  if (!any_statement_beginning({"exogenous", "endogenous", "modify", "rest", "swap", "use", "take"}))
    return {};
  if (any_statement_beginning({"final_level", "tfinal_level", "change", "achange", "tchange",
                               "percent_change", "apercent_change", "tpercent_change"})) {
    return {.closure = true, .shocks = true, .shocks_need_data = true};
  }
  const Keywords shocks{"shock", "ashock", "tshock"};
  return {.closure = true,
          .shocks = any_statement_beginning(shocks),
          .shocks_need_data = any_statement({"shock"}, gives_a_rate) ||
                              any_statement(shocks, takes_values_from_a_coefficient)};
}

int zgcsbt(bool command_file_used, bool simulating, Status& status) {
  const Routine routine("ZGCSBT", status);
  const int count = command_file_used && simulating ? count_statements({"subtotal"}) : 0;
  if (zgdebg::debg(81)) routine.say(" NSUBTO=%i", count);
  routine.trace();
  return count;
}

}  // namespace yarv

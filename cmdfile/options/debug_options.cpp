// Setting the numbered debug switches from the Command file and from the options menu.
#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "cmdfile/command_file.h"
#include "cmdfile/menus/menu_dialogue.h"
#include "cmdfile/reader/option_values.h"
#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"
#include "frame/common/zgdebg.h"

namespace yarv {

void cmdbop(Status& status) {
  StepwiseRoutine routine("CMDBOP", status);
  constexpr std::string_view phrase = "debug options =";
  const int statement = cmgnck(phrase);
  if (statement == 0) return;
  const auto refuse = [&](std::string_view reason, std::string_view message) {
    mark_statement(statement, 2, status);
    routine.refuse(reason, message, zgdebg::switch_count);
  };

  // The echo of the statement and the lines of the reports are made on the heap: a lack of memory for one of
  // them is this routine's allocation failure, with its trace line, and not an exception past it.
  routine.with_work_arrays([&] {
    // The words after the "=" are taken one at a time from the stored statement, up to its ";". No list of
    // them is made: a statement of any length needs no memory beyond the store's.
    const std::string_view text = statement_text(statement);
    const auto after = [text](const Word& word) { return qvgnw3(text, word.end + 1, "", true); };
    std::optional<Word> word = qvgnw3(text, 1, "", true);
    while (word && word->text != "=") word = after(*word);
    int count = 0;
    for (word = word ? after(*word) : word; word && word->text != ";"; word = after(*word)) {
      ++count;
      const int number = qvctip(word->text).value_or(0);
      if (number < 1) {
        return refuse("E-integer debug options expected",
                      R"( \%\% Positive integer debug options expected but not found.)");
      }
      if (number > zgdebg::switch_count) {
        return refuse("E-debug option too large", R"( \%\% Debug options cannot exceed %i.)");
      }
      zgdebg::debg(number) = true;
    }
    if (count == 0) return refuse("E-No debug options listed", R"( \%\% No debug options listed.)");
    routine.say("(%i debug options set.)", count);
    if (routine.ok() && cmgnck(phrase) != 0) {
      routine.refuse("E-Two 'DEBUG OPTIONS =' statements",
                     R"(\n \%\% Only one "debug options = ... ;" statement is %s)",
                     "allowed in a Command file.");
    }
  });
}

// The dialogue takes at most this many numbers. The number of switches is fixed when the program is built,
// so a count beyond the list is refused by the compiler here rather than as "E-Must increase DDNO" in a run.
constexpr int most_numbers_asked = 500;
static_assert(zgdebg::switch_count <= most_numbers_asked, "E-Must increase DDNO");

void qvdbsl(Status& status) {
  StepwiseRoutine routine("QVDBSL", status);
  // The lines written and the answers read are made on the heap: a lack of memory for one of them is this
  // routine's allocation failure, with its trace line, and not an exception past it.
  routine.with_work_arrays([&] {
    routine.say(R"(\n Setting DEBUG options)");
    zgdebg::reset();
    routine.say(R"(\n Enter the total number of DEBUG options:)");
    const int count = routine.call(qvbet, 0, std::min(zgdebg::switch_count, most_numbers_asked));
    routine.say(R"(\n Enter the list of DEBUG numbers:)");
    if (!routine.ok() || count == 0) return;
    // Read into a list of the dialogue's own, with room for the most numbers it takes.
    std::array<int, most_numbers_asked> numbers{};
    qvinia(numbers, 1, count, 1, status);
    for (const int number : std::span(numbers).first(static_cast<std::size_t>(count))) {
      if (!routine.ok()) return;
      if (number >= 1 && number <= zgdebg::switch_count) {
        zgdebg::debg(number) = true;
        continue;
      }
      routine.say(" DEBUG option number %i is %s", number, "invalid and has been ignored.");
      if (!qvrec()) routine.fail(unexpected_input);
    }
  });
}

}  // namespace yarv

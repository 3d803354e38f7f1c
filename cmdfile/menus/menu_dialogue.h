// What the option screens have in common: their answers, their markers and their fixed lines.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cmdfile/run_options.h"
#include "cmdfile/stepwise_routine.h"

namespace yarv {

struct MenuAnswer {
  enum class Kind { finish, redisplay, help, choice };
  Kind kind = Kind::finish;
  std::string text;    // in lower case: the option code of a choice, or what follows the "?"
  bool select = true;  // false after a "-"
};

// Prompts for the next answer; after an error it is "finish".
MenuAnswer read_menu_answer(std::string_view prompt, StepwiseRoutine& routine);

// An option that only turns a setting on or off.
struct MenuSwitch {
  std::string_view code;
  bool& setting;
  bool value_when_selected;
  std::string_view selected;  // the replies
  std::string_view deselected;
};

// Carries out the choice and returns the reply; empty when the code is none of these switches.
std::string_view apply_switch(std::span<const MenuSwitch> switches, std::string_view code, bool select);

// A wrong answer cannot be asked for again in batch or when the answers come from a file.
inline bool cannot_ask_again(const BasicOptions& options) {
  return options.bat || options.stored_input_mode != 'n';
}

void reject_option_code(const BasicOptions& options, StepwiseRoutine& routine);

inline std::string_view marker(bool in_effect) { return in_effect ? "-->" : "   "; }

void show_screen_title(std::string_view title, int indent, StepwiseRoutine& routine);

// Asks whether output should go to the terminal too ('b') or only to the LOG file ('l'); a blank answer means
// 'b' when the choices allow it.
char ask_log_mode(StepwiseRoutine& routine, std::string_view choices = "bl ");

// Opens a text file on the unit. Unless its name is given it is asked for, and stored in `name`.
bool open_named_or_asked(int unit, std::string_view status_word, std::string& name, bool name_given,
                         StepwiseRoutine& routine);

// The options screen. The check-on-read options share one marker.
void zgdop(const RunOptions& options, const BasicOptions& basic, bool check_on_read_changed, Status& status);

// The dialogue of option DEB.
void qvdbsl(Status& status);

// Which of the numbers on the extra options screen the user has changed.
struct DisplayChanges {
  bool width = false;
  bool length = false;
  bool decimals = false;
};

// The extra options screen (option DTO).
void zgcxo1(RunOptions& options, DisplayChanges& changes, const BasicOptions& basic, Status& status);

}  // namespace yarv

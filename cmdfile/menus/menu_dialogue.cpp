#include "cmdfile/menus/menu_dialogue.h"

#include "files/files.h"

namespace yarv {

MenuAnswer read_menu_answer(std::string_view prompt, StepwiseRoutine& routine) {
  using Kind = MenuAnswer::Kind;
  routine.say(prompt);
  // The answer is taken whole rather than cut to a 70-character field: the rest of a choice is ignored anyway,
  // and a help word that begins near the end of the field is then read whole instead of as a shorter code.
  // Only the field decides whether the answer is blank: what stands beyond it does not keep the menu open.
  constexpr std::size_t answer_field = 70;
  const std::string line = lower_case(routine.call(qvincs));
  if (!routine.ok() || is_blank(std::string_view(line).substr(0, answer_field))) return {};
  if (line[0] == '/') return {Kind::redisplay, ""};
  if (line[0] == '?') return {Kind::help, line.substr(1)};
  const bool select = line[0] != '-';
  return {Kind::choice, std::string(trimmed(line.substr(select ? 0 : 1, 3))), select};
}

std::string_view apply_switch(std::span<const MenuSwitch> switches, std::string_view code, bool select) {
  for (const MenuSwitch& option : switches) {
    if (option.code != code) continue;
    option.setting = select == option.value_when_selected;
    return select ? option.selected : option.deselected;
  }
  return {};
}

void reject_option_code(const BasicOptions& options, StepwiseRoutine& routine) {
  routine.say(R"(\n Invalid option code)");
  if (cannot_ask_again(options)) routine.fail(unexpected_input);
}

void show_screen_title(std::string_view title, int indent, StepwiseRoutine& routine) {
  routine.say(R"(\n\n %s)", std::string(60, '+'));
  routine.say(R"(\n\n%s%s OPTIONS)", std::string(indent, ' '), title);
}

char ask_log_mode(StepwiseRoutine& routine, std::string_view choices) {
  routine.say(R"( Do you want output to go both to the terminal%s\x  or just to the log file  [L]?  %s)",
              " and the log file   [B]", "([B] is the default)");
  return routine.call(ansck, choices) == 'l' ? 'l' : 'b';
}

bool open_named_or_asked(int unit, std::string_view status_word, std::string& name, bool name_given,
                         StepwiseRoutine& routine) {
  if (name_given) return routine.call(opflpn, unit, name, status_word, "formatted");
  // After an earlier error (no unit for the file) no name is asked for, and the name held stays as it was.
  if (!routine.ok()) return false;
  const OpenResult file = routine.call(opfile, unit, status_word, "formatted");
  name = file.name;
  return file.opened;
}

}  // namespace yarv

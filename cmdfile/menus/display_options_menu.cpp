// The extra options screen: Display files, writes to the terminal and text files.
#include "cmdfile/menus/help_pages.h"
#include "cmdfile/menus/menu_dialogue.h"
#include "frame/common/zgdspi.h"
#include "frame/common/zgdspl.h"

namespace yarv {

namespace {

// The marks are worked out from the current settings at each call. For the three numbers the mark
// follows the flags in `changes`, not the value, so a width entered again at its default still
// shows as in effect.
void show_screen(const RunOptions& options, const DisplayChanges& changes, StepwiseRoutine& routine) {
  // DPN and D1C are negated because their settings hold the opposite of the option. The senses
  // here must agree with those in set_switch, or the arrow would stand beside an option that is
  // off.
  const std::pair<bool, std::string_view> rows[] = {
      {options.displays_all_steps, "DWS Displays, terminal writes at all steps of a multi-step sim"},
      {options.terminal_write_order == "col", "TWC Terminal writes in column order"},
      {changes.width, "DPW Change page width of display file"},
      {changes.length, "DPL Change page length of display file"},
      {changes.decimals, "DDC Change number of figures after decimal point in displays"},
      {!zgdspl.new_page_each, "DPN New page in display files only if needed"},
      {!zgdspl.vectors_as_rows, "D1C In display files, show 1-dimensional array as a column"},
      {zgdspl.omit_identical, "DOI In display files, omit \"identical\" row messages"},
      {options.no_element_labels, "NEL No element labels on ROW_ORDER or COL_ORDER text files"},
  };
  show_screen_title("DISPLAY/TERMINAL/TEXT FILE", 14, routine);
  routine.say(R"(%s ( --> indicates those in effect )\n\n)", std::string(13, ' '));
  // Four blanks, a marker of three characters and one blank put the option code in column 9,
  // marked or not.
  for (const auto& [in_effect, text] : rows) routine.say("%t", concat("    ", marker(in_effect), " ", text));
  routine.say(R"(\n  Select an option   :  <opt>      Deselect an option      : -<opt>)");
  routine.say("  Help for an option : ?<opt>      Help on all options     : ??");
  routine.say("  Redisplay options  : /           Return to other Options : Carriage return");
}

void zgdxo1(const RunOptions& options, const DisplayChanges& changes, Status& status) {
  StepwiseRoutine routine("ZGDXO1", status);
  // The rule and the lines of the options are texts of their own: a lack of memory for one is this routine's
  // allocation failure.
  routine.with_work_arrays([&] { show_screen(options, changes, routine); });
}

std::string_view set_switch(RunOptions& options, std::string_view code, bool select) {
  // A MenuSwitch refers to a bool, but the order is kept as a word: this copy stands in for it and
  // is turned back into "col" or "row" after the choice.
  bool column_order = options.terminal_write_order == "col";
  // The third entry is the value the setting takes when its option is selected. For "-dpn" both
  // `select` and that entry are false, so apply_switch sets new_page_each to true; "dpn" sets it
  // to false.
  const MenuSwitch switches[] = {
      {"dws", options.displays_all_steps, true, "Doing displays and terminal writes at all steps",
       "Not doing displays and terminal writes at all steps"},
      {"twc", column_order, true, "Terminal writes will be in column order",
       "Terminal writes will be in row order"},
      {"dpn", zgdspl.new_page_each, false, "Will start a new page on display file only when needed",
       "Each coefficient displayed will start on a new page"},
      {"d1c", zgdspl.vectors_as_rows, false, "Any one dimensional array will be displayed as a column",
       "Any one dimensional array will be displayed as a row"},
      {"doi", zgdspl.omit_identical, true, "\"Identical\" messages will be not be given in displays",
       "\"Identical\" messages will be given in displays"},
      {"nel", options.no_element_labels, true,
       "Element labels will be not written onROW_ORDER or COL_ORDER text files",
       "Element labels will be written onROW_ORDER or COL_ORDER text files."},
  };
  const std::string_view reply = apply_switch(switches, code, select);
  // DWS governs displays and terminal writes through one switch, so the second setting is copied
  // from the first, even when the code matched no switch.
  options.terminal_writes_all_steps = options.displays_all_steps;
  options.terminal_write_order = column_order ? "col" : "row";
  return reply;
}

// An option that sets a number; each reply is followed by that number.
struct NumberOption {
  std::string_view code;
  // A pointer to member lets one entry reach the same field in the live zgdspi and in a fresh
  // Zgdspi.
  int Zgdspi::*setting;
  bool DisplayChanges::*changed;
  int minimum;
  // Empty when there is no upper limit; set_number then reads the number with qvinim instead of
  // qvbet.
  std::optional<int> maximum;
  std::string_view question, selected, deselected;
};

constexpr NumberOption number_options[] = {
    {"dpw", &Zgdspi::width, &DisplayChanges::width, 70, 200, "new page width (between 70 and 200).",
     "Display page width changed to ", "Resetting display page width to its default value of "},
    {"dpl", &Zgdspi::length, &DisplayChanges::length, 20, std::nullopt, "new page length (at least 20).",
     "Display page length changed to ", "Resetting display page length to its default value of "},
    {"ddc", &Zgdspi::decimals, &DisplayChanges::decimals, 0, 10,
     "number of figures after the decimal place (between 0 and 10).",
     "Resetting number of figures after decimal point indisplays to ",
     "Resetting number of figures after decimal point in displays to "},
};

// An empty result means either that the code is not in the table or that the number could not be
// read; the caller tells the two apart by routine.ok().
std::string set_number(DisplayChanges& changes, std::string_view code, bool select,
                       StepwiseRoutine& routine) {
  for (const NumberOption& option : number_options) {
    if (option.code != code) continue;
    int& value = zgdspi.*option.setting;
    if (select) {
      // Two messages, each opening with a line end: a blank line stands between the question and the value.
      routine.say(R"(\n Please enter %s)", option.question);
      routine.say(R"(\n  (Current value is %i.))", value);
      const int given = option.maximum ? routine.call(qvbet, option.minimum, *option.maximum)
                                       : routine.call(qvinim, option.minimum);
      // A number that could not be read changes nothing: the error ends the screen.
      if (!routine.ok()) return {};
      value = given;
    } else {
      // A newly made Zgdspi holds the defaults, so they need no second copy in the table.
      value = Zgdspi{}.*option.setting;
    }
    changes.*option.changed = select;
    return concat(select ? option.selected : option.deselected, routine.call(qvpitc, value));
  }
  return {};
}

}  // namespace

void zgcxo1(RunOptions& options, DisplayChanges& changes, const BasicOptions& basic, Status& status) {
  using Kind = MenuAnswer::Kind;
  StepwiseRoutine routine("ZGCXO1", status);
  // The answers and the replies are texts of their own: a lack of memory for one is this routine's allocation
  // failure, and the choices made before it stand.
  routine.with_work_arrays([&] {
    // Starting from a redisplay answer shows the screen before the first prompt. read_menu_answer
    // gives "finish" for a blank answer and also after an error, so a failure within the loop ends
    // it too.
    for (MenuAnswer answer{Kind::redisplay, ""}; answer.kind != Kind::finish;
         answer = read_menu_answer(R"(\nYour selection >)", routine)) {
      if (answer.kind == Kind::redisplay) {
        zgdxo1(options, changes, status);
      } else if (answer.kind == Kind::help) {
        zghxo1(answer.text, status);
      } else {
        std::string reply(set_switch(options, answer.text, answer.select));
        // The number options are tried only when no switch replied. The answer "dpw 120" arrives
        // here as "dpw", so the width is still asked for.
        if (reply.empty()) reply = set_number(changes, answer.text, answer.select, routine);
        if (reply.empty() && routine.ok()) {
          // In batch, or with answers from a file, this also fails the routine, which ends the
          // dialogue; otherwise the user is prompted again.
          reject_option_code(basic, routine);
        } else {
          routine.say("%t", reply);
        }
      }
    }
  });
}

}  // namespace yarv

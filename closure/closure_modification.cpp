// Modifying a closure at the terminal by commands: set whole variables exogenous or endogenous, swap two,
// show them, save, finish or abort.
#include <algorithm>
#include <map>
#include <new>
#include <vector>

#include "closure/internal/closure_files.h"
#include "closure/internal/closure_modification.h"
#include "closure/internal/component_choice.h"
#include "closure/internal/component_menu.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/environment_choice.h"
#include "closure/internal/typed_arguments.h"
#include "closure/pointer_lists.h"
#include "frame/frame.h"
#include "files/files.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv::closure_internal {
namespace {

std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : line) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The dialogue's status list is sbset1, the one-character-per-column list of the closure statements: no
// closure statement runs while the dialogue does. shenv, of the same columns, is the solver's table of column
// kinds per subtotal, which the passes fill from the exogenous and shocked lists.
std::span<char> own_characters(int v) {
  return dqinc5::sbset1.slice(components_before(v) + 1, dqinc1::cvcncp(v));
}

// enchv: all components of one variable get the character.
void enchv(char character, bool report, std::string_view name, int v, Status& status) {
  const Routine routine("ENCHV ", status);
  using namespace dqinc1;
  // Only a fault of the program passes another character: the swap gives the characters of the status list,
  // which holds 'x' and 'n' only.
  if (character != 'x' && character != 'n') return routine.internal_error("E-invalid value for variable COMP.");
  const std::string_view word = character == 'x' ? "exogenous" : "endogenous";
  const std::span<char> own = own_characters(v);
  if (std::all_of(own.begin(), own.end(), [&](char c) { return c == character; })) {
    routine.say(R"(\n All %i component(s) of variable '%t'\x were already %t.)", cvcncp(v), name, word);
    return routine.trace();
  }
  std::fill(own.begin(), own.end(), character);
  excmp(v) = character == 'x' ? cvcncp(v) : 0;
  endcmp(v) = cvcncp(v) - excmp(v);
  if (report) routine.say(R"(\n All %i component(s) of variable '%t'\x set %t.)", cvcncp(v), name, word);
  routine.trace();
}

// enswp: the types of two whole variables are swapped.
void swap_variables(const std::vector<std::string>& words, const Routine& routine) {
  using namespace dqinc1;
  if (words.size() < 2) {
    routine.say(R"(\nNo variables specified.)");
    routine.say("(No change made.)");
    return;
  }
  const int first = find_condensed_variable(words[1], false);
  if (first == 0) routine.say(R"(\nThere is no variable called '%t'.)", words[1]);
  if (words.size() < 3) {
    routine.say(R"(\nOnly one variable specified.)");
    routine.say("(No change made.)");
    return;
  }
  const int second = find_condensed_variable(words[2], false);
  if (second == 0) routine.say(R"(\nThere is no variable called '%t'.)", words[2]);
  if (first == 0 || second == 0) return routine.say("(No change made.)");
  if (cvcncp(first) != cvcncp(second)) {
    routine.say(R"(\n'%t' does not have the same \xnumber of components as '%t'.)", words[1], words[2]);
    return routine.say("(No change made.)");
  }
  for (const auto& [v, word] : {std::pair{first, words[1]}, std::pair{second, words[2]}}) {
    if (excmp(v) != 0 && excmp(v) != cvcncp(v)) {
      routine.say(R"(\nComponents of '%t' are a mixture of exogenous/endogenous.)", word);
      return routine.say("(No change made.)");
    }
  }
  if (excmp(first) == excmp(second)) {
    routine.say(excmp(first) != 0 ? R"(\nBoth variables are all exogenous.)"
                                  : R"(\nBoth variables are all endogenous.)");
    return routine.say("(No change made.)");
  }
  const char first_character = own_characters(first)[0];
  enchv(own_characters(second)[0], true, words[1], first, routine.status());
  if (routine.failed()) return;
  enchv(first_character, true, words[2], second, routine.status());
}

void enswp(const std::vector<std::string>& words, Status& status) {
  const Routine routine("ENSWP ", status);
  swap_variables(words, routine);
  routine.trace();
}

// endec: which components of one variable are of the kind.
void endec(char kind, std::string_view name, int v, Status& status) {
  const Routine routine("ENDEC ", status);
  using namespace dqinc1;
  const std::string_view word = kind == 'x' ? "exogenous" : "endogenous";
  const int count = kind == 'x' ? excmp(v) : endcmp(v);
  if (count == 0) {
    routine.say(R"( None of the %i component(s) of '%t' are %t.\x)", cvcncp(v), name, word);
    return routine.trace();
  }
  if (count == cvcncp(v)) {
    routine.say(R"( All of the %i component(s) of '%t' are %t.\x)", cvcncp(v), name, word);
    return routine.trace();
  }
  // The room for the whole list is taken before anything is shown, so that a refusal is this routine's own
  // allocation failure rather than an exception out of the dialogue.
  std::vector<int> list;
  try {
    list.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return fail_allocation(routine);
  }
  const std::span<char> own = own_characters(v);
  for (std::size_t c = 0; c < own.size(); ++c) {
    if (own[c] == kind) list.push_back(static_cast<int>(c) + 1);
  }
  routine.say(R"(The following component(s) of '%t' are %t.\x)", name, word);
  if (routine.failed()) return;
  prcmp(0, list, static_cast<int>(list.size()), 0, kCompactListWidth, status);
  routine.trace();
}

void enwxn(char kind, const std::vector<std::string>& words, Status& status) {
  const Routine routine("ENWXN ", status);
  // Only a fault of the program passes another kind: the dialogue gives the letter of "wx" or "wn".
  if (kind != 'x' && kind != 'n') return routine.internal_error("E-illegal value in the variable COMParer.");
  if (words.size() == 1) {
    for (int v = 1; v <= dqinc1::numcvc && !routine.failed(); ++v)
      endec(kind, condensed_variable_name(v), v, status);
    return routine.trace();
  }
  for (std::size_t w = 1; w < words.size() && !routine.failed(); ++w) {
    const int v = find_condensed_variable(words[w], false);
    if (v != 0) {
      endec(kind, words[w], v, status);
      continue;
    }
    routine.say(R"(\nThere is no variable called '%t'.)", words[w]);
    if (!qvrec() && !routine.failed()) return routine.fail("E - Error in non-recovery mode");
  }
  routine.trace();
}

void rebuild_lists(Status& status) {
  using namespace dqinc1;
  const std::span<char> status_list = dqinc5::sbset1.slice(1, total_components());
  ssctl('x', status_list, 1, numcvc, cvcncp.slice(1, numcvc), excmp.slice(1, numcvc),
        dqinc5::exlst.slice(1, dqinc5::exlst.size()), "MMLIST", dqinc5::texlst, status);
  if (!status.failed())
    ssctl('n', status_list, 1, numcvc, cvcncp.slice(1, numcvc), endcmp.slice(1, numcvc),
          dqinc5::endlst.slice(1, dqinc5::endlst.size()), "MMLIST", dqinc5::tndlst, status);
}

void save(std::string_view creation, const Routine& routine) {
  Status& status = routine.status();
  routine.say(R"(\nENVIRONMENT FILE TO BE SAVED\n%s)", "----------------------------");
  const std::string suffix = routine.failed() ? "" : qvsuf("env", status);
  // The save unit is taken from the pool on first use, by whichever of the two savers of Environment files runs
  // first; the other finds it and uses the same unit.
  if (zgun1.saveun == 0 && !status.failed()) zgun1.saveun = new_unit("SAVEUN", status);
  if (routine.failed()) return;
  // Opened as a result of the run ("res", frame/result_files.h): the file takes its name at the good end of the
  // run, as the run's other results do.
  const OpenResult opened = opapps(zgun1.saveun, "res", "unformatted", suffix, status);
  if (routine.failed()) return;
  if (!opened.opened) return routine.say("(Current closure NOT saved to an Environment file.)");
  rebuild_lists(status);
  if (!status.failed()) write_environment_file(zgun1.saveun, creation, "Environment", routine);
  if (!status.failed()) clseq(zgun1.saveun, "keep", status);
  routine.say("(Environment saved.)");
}

// sx, sn, sxs and sns: all ('a') or some ('s') components of the listed variables get the character, 'x'
// (exogenous) or 'n' (endogenous), as the command mode of the component choice gives them; the count of the
// other status then takes the rest of each variable.
void set_listed(char letter, char character, std::string_view line, int position, Status& status) {
  using namespace dqinc1;
  Array<int>& counts = character == 'x' ? excmp : endcmp;
  Array<int>& others = character == 'x' ? endcmp : excmp;
  const ListChoice lists{.from = "",
                         .to = character == 'x' ? "exogenous" : "endogenous",
                         .allowed = {},
                         .allowed_counts = variable_sizes(),
                         .arguments_known = true,
                         .status_list = dqinc5::sbset1.slice(1, total_components()),
                         .character = character,
                         .counts = counts.slice(1, numcvc)};
  chasl(letter, line, position, lists, status);
  for (int v = 1; v <= numcvc; ++v) others(v) = cvcncp(v) - counts(v);
}

// The list of commands, or the detailed help of the commands named after the "?".
void give_help(std::string_view after_question, const Routine& routine) {
  struct Line {
    std::string_view format, text;
  };
  const std::vector<std::string> names = words_of(after_question);
  if (names.empty()) {
    static constexpr Line kList[] = {
        {R"(\nThe commands are:\n\n%s)", "COMMAND           MEANING"},
        {"sx  <list>        Set eXogenous   all %s", "components of all variables in the list."},
        {"sn  <list>        Set eNdogenous  all %s", "components of all variables in the list."},
        {"sxs <list>        Set eXogenous  Some %s", "components of the variables in the list."},
        {"sns <list>        Set eNdogenous Some %s", "components of the variables in the list."},
        {"sw <v1> <v2>      SWap v1 and v2 %s", "(two variables)."},
        {"wx                Which components of all %s", "variables are eXogenous?"},
        {"wn                Which components of all %s", "variables are eNdogenous?"},
        {"wx <list>         Which components of the %s", "listed variables are eXogenous?"},
        {"wn <list>         Which components of the %s", "listed variables are eNdogenous?"},
        {"save              SAVE the current closure.", ""},
        {"?                 Help.", ""},
        {"?  <list>         Detailed help for the %s", "specified commands."},
        {"f                 Finish.", ""},
        {"a                 Abort (Give up this attempt %s", "to specify closure)."},
    };
    for (const Line& line : kList) {
      if (line.text.empty()) {
        routine.say(line.format);
      } else {
        routine.say(line.format, line.text);
      }
    }
    return routine.trace();
  }
  static const std::map<std::string, std::vector<Line>, std::less<>> kHelp = {
      {"sx",
       {{R"(\nTo set ALL components of a variable exogenous.\n%s)", "---------------------------------------------"},
        {R"(\nCommand: sx <list>  (for '%t'))", "Setting all eXogenous"},
        {R"(\n  <list> Is the variables which are to have all\n%s)", "         components set exogenous."}}},
      {"sn",
       {{R"(\nTo set ALL components of a variable endogenous.\n%s)",
         "----------------------------------------------"},
        {R"(\nCommand: sn <list>  (for '%t'))", "Setting all eNdogenous"},
        {R"(\n  <list> Is the variables which are to have all\n%s)", "         components set endogenous."}}},
      {"sxs",
       {{R"(\nTo set SOME components of a variable exdogenous.\n%s)",
         "----------------------------------------------"},
        {R"(\nCommand: sxs <list>  (for '%t'))", "Setting eXogenous Some"},
        {R"(\n  <list> Is the variables which are to have some\n%s)", "         components set exogenous."},
        {R"(\n  Prompted for: The number of components %s)", "to be set."},
        {"                The ACTUAL components.", ""}}},
      {"sns",
       {{R"(\nTo set SOME components of a variable endogenous.\n%s)",
         "-----------------------------------------------"},
        {R"(\nCommand: sns <list>  (for '%t'))", "Setting eNdogenous Some"},
        {R"(\n  <list> Is the variables which are to have some\n%s)", "         components set endogenous."},
        {R"(\n  Prompted for: The number of components %s)", "to be set."},
        {"                The ACTUAL components.", ""}}},
      {"sw",
       {{R"(\nTo SWAP two variables.\n%s)", "---------------------"},
        {R"(\nCommand: sw <v1> <v2>  (for '%t'))", "SWap two variables"},
        {R"(\n<v1> and <v2> are variables.)", ""},
        {R"(\nRules for use:)", ""},
        {"      - Variables v1 and v2 must have the same %s", "number of components."},
        {"      - Both variables must either have all %s", "components being exogenous,"},
        {"        or all components being endogenous.", ""},
        {"      - If v1 has all components being %s", "exogenous, then v2 must have"},
        {"        all components being endogenous %s", "(and vice-versa)."}}},
      {"wx",
       {{"\\nTo see which components of variables %s", "are exogenous."},
        {"-------------------------------------%s", "-------------"},
        {R"(\nCommands: wx)", ""},
        {"          wx <list>  (for '%t')", "Which variables are eXogenous"},
        {R"(\n   <list> Is the variables which are to be viewed.)", ""},
        {"   (Note if NO list is specified all variables %s", "are shown.)"}}},
      {"wn",
       {{"\\nTo see which components of variables %s", "are endogenous."},
        {"-------------------------------------%s", "--------------"},
        {R"(\nCommands: wn)", ""},
        {"          wn <list>  (for '%t')", "Which variables are eNdogenous"},
        {R"(\n   <list> Is the variables which are to be viewed.)", ""},
        {"   (Note if NO list is specified all variables %s", "are shown.)"}}},
      {"f",
       {{R"(\nTo finish modification.\n%s)", "----------------------"},
        {R"(\nCommand: f    (for 'Finish'))", ""},
        {R"(\nRules for use:)", ""},
        {"      - Must have the correct numbers of %s", "exogenous and"},
        {"        endogenous variables.", ""}}},
      {"a",
       {{R"(\nTo abort an attempt at specifying a closure.\n%s)", "-------------------------------------------"},
        {R"(\nCommand: a    (for 'Abort'))", ""},
        {R"(\n(Note that if you abort you will lose any %s)", "changes you have"},
        {"made, and you will have to start again from Step 1.)", ""}}},
      {"save",
       {{R"(\nTo save a closure.\n%s)", "-----------------"},
        {"Command: save  (for 'SAVE a closure')", ""},
        {R"(\nPrompted for:  The name of the file to be saved.)", ""},
        {R"(\nRules for use:)", ""},
        {"      - Must have the correct numbers of exogenous and\\n%s", "        endogenous variables."}}},
      {"?", {}},
  };
  // Each word is a command name as a whole: unlike the command itself, it is not cut to four characters.
  for (const std::string& name : names) {
    const auto found = kHelp.find(lower_case(name));
    if (found == kHelp.end()) {
      routine.say(R"(\n There is no command called '%t'.)", name);
      continue;
    }
    for (const Line& line : found->second) {
      if (line.text.empty()) {
        routine.say(line.format);
      } else {
        routine.say(line.format, line.text);
      }
    }
  }
}

// enhlp: the help of the dialogue.
void enhlp(std::string_view after_question, Status& status) {
  const Routine routine("ENHLP ", status);
  // The names asked about are kept as they are read: a lack of memory for them is this routine's allocation
  // failure.
  with_work_arrays(routine, [&] { give_help(after_question, routine); });
  routine.trace();
}

// The dialogue's loop; true when the closure was finished.
bool take_commands(std::string_view creation, const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  routine.say("(Starting modifying your current closure.)");
  if (routine.failed()) return false;
  ssltc('x', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, dqinc5::exlst.size()),
        cvcncp.slice(1, numcvc), total_components(), numcvc, dqinc5::sbset1.slice(1, total_components()), 1,
        status);
  if (routine.failed()) return false;
  // Outside recovery mode a refused command ends the dialogue (true).
  const auto refused = [&]() {
    if (qvrec() || status.failed()) return status.failed();
    routine.fail("E - Error in non-recovery mode");
    return true;
  };
  while (true) {
    const bool valid = ensum(status);
    routine.say(R"(\n > Next command (or ? for help)\n)");
    if (routine.failed()) return false;
    const std::string line = qvincs(status);
    if (routine.failed()) return false;
    const std::string typed = line.substr(0, std::min<std::size_t>(line.size(), 80));
    const std::vector<std::string> words = words_of(typed);
    if (words.empty()) continue;
    const std::string command = lower_case(words[0].substr(0, 4));
    if (command[0] == '?') {
      enhlp(std::string_view(typed).substr(typed.find('?') + 1), status);
    } else if (command == "sx" || command == "sn" || command == "sxs" || command == "sns") {
      set_listed(command.size() == 3 ? 's' : 'a', command[1], typed, qvgnwl(typed, 1)->end + 1, status);
    } else if (command == "sw") {
      enswp(words, status);
    } else if (command == "wx" || command == "wn") {
      enwxn(command[1], words, status);
    } else if (command == "save") {
      if (valid) {
        save(creation, routine);
      } else {
        routine.say("(Your current closure cannot be used,");
        routine.say(" and will NOT be saved to an Environment file.)");
        if (refused()) return false;
      }
    } else if (command == "f") {
      if (valid) {
        rebuild_lists(status);
        routine.say("(Finished specifying closure.)");
        return !routine.failed();
      }
      routine.say("(Because your current closure is invalid,");
      routine.say("you must use the 'a' command to finish closure selection.)");
      if (refused()) return false;
    } else if (command == "a") {
      routine.say(R"(\nWARNING - If you abort you will %s)", "have lost all the changes you made");
      routine.say("and will have to specify the %s", "closure from the start.");
      bool abort = true;
      if (qvrec()) {
        routine.say(R"(\nDo you still wish to abort?  [Y/n])");
        abort = routine.failed() || ansck("yn", status) == 'y';
        if (!abort) routine.say(R"(\n(Continuing to modify your current closure.))");
      } else {
        routine.say("(Aborting in non-recovery mode)");
      }
      if (abort) {
        routine.say("(Giving up attempt to specify closure.)");
        routine.trace();
        return false;
      }
    } else {
      routine.say(R"(\nThis is not one of the expected commands.)");
      if (qvrec()) {
        routine.say("(Enter '?' for a list of legal commands)");
      } else if (refused()) {
        return false;
      }
    }
    if (routine.failed()) return false;
  }
}

}  // namespace

bool enmod(std::string_view creation, Status& status) {
  const Routine routine("ENMOD ", status);
  // Each line typed and its words are kept as they are read: a lack of memory for them is this routine's
  // allocation failure.
  bool finished = false;
  with_work_arrays(routine, [&] { finished = take_commands(creation, routine); });
  return finished && !routine.failed();
}

}  // namespace yarv::closure_internal

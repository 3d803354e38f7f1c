#include "closure/internal/component_choice.h"

#include "closure/internal/condensed_variables.h"
#include "frame/common/sh0x.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv::closure_internal {
namespace {

std::string component_text(int variable, int component, Status& status) {
  return qvcta2(condensed_variable_name(variable), condensed_variable_sets(variable), component, ",", true,
                status);
}

ChoiceResult choose_components(const ComponentChoice& choice, const Routine& routine) {
  Status& status = routine.status();
  ChoiceResult result;
  // The choice of all or some components is a flag and the report lines are always 80 wide, so only the
  // length of the status given is left to check: it must fit in one report line.
  constexpr std::size_t report_width = 80;
  if (choice.new_text.size() > report_width) {
    routine.internal_error("E-SSDSC2 not long enough");
    return result;
  }
  // The variable comes by its number: each caller has looked its name up first (among the levels names too,
  // where they count) and has itself refused a name that is no variable, so no name is looked up here.
  const int v = choice.variable;
  const std::string name = condensed_variable_name(v).substr(0, 15);
  const int size = variable_size(v);
  const std::int64_t before = components_before(v);
  const bool check = !choice.allowed.empty();
  const bool additional_target = choice.new_text == "shocked" && choice.mark == '?' &&
                                 (choice.new_character == 'a' || choice.new_character == 't');
  const std::string_view report_word = !additional_target            ? choice.new_text
                                       : choice.new_character == 'a' ? R"("ashocked")"
                                                                     : R"("tshocked")";
  const char final_mark = choice.new_character == 'a' ? 'A' : 'T';

  const auto refuse = [&]() {
    routine.say(" (No change made to components of '%t'.)", name);
    // A report of the refusal that failed is an error, to be returned even where the choice may be asked again.
    if (routine.failed()) return result;
    // Only the choices made at the terminal can be asked again. The statements of a Command file are read in
    // a run that is never in recovery mode, and their readers take a choice left undone as a fault of the
    // program: a refusal there always ends the run with the user's error.
    if (choice.may_ask_again && qvrec()) return result;
    routine.fail("E-Unexpected input in non-recovery mode");
    return result;
  };
  const auto show_statement = [&]() {
    if (choice.statement > 0 && qvcmdf()) mark_statement(choice.statement, choice.position, status);
  };
  const auto allowed_at = [&](int c) {
    return !check || choice.allowed[before + c - 1] == choice.allowed_character;
  };

  if (check && choice.allowed_counts[v - 1] == 0) {
    const bool nothing_to_refuse = size == 0 || choice.new_text == "summed over" ||
                                   (choice.new_text == "shocked" && sh0x.none_exogenous_ok);
    if ((choice.all && !nothing_to_refuse) || (!choice.all && !choice.components.empty())) {
      show_statement();
      routine.say(R"(\n No components of '%t' are %t.)", name, choice.required_text);
      routine.say(" Hence none can be chosen to be %t.", choice.new_text);
      return refuse();
    }
  }
  if (!choice.all) {
    if (std::ssize(choice.components) > size) {
      show_statement();
      routine.say(R"(\n The number of components nominated (%i) %s)",
                  static_cast<std::int64_t>(choice.components.size()), "is out of range.");
      routine.say(" Variable '%t' only has %i components. ", name, size);
      return refuse();
    }
    for (const int c : choice.components) {
      if (c < 1 || c > size) {
        show_statement();
        routine.say(R"(\n Component number %i chosen is out of range.)", c);
        routine.say(" Variable '%t' only has %i components. ", name, size);
        return refuse();
      }
    }
    for (const int c : choice.components) {
      if (!allowed_at(c)) {
        show_statement();
        if (routine.failed()) return result;
        if (choice.component_text) {
          const std::string text = component_text(v, c, status);
          routine.say(R"(\n %t [this is component number %i] is not\b %t)", text, c, choice.required_text);
        } else {
          routine.say(R"(\n Component number %i of variable '%t'\x is not\b %t)", c, name, choice.required_text);
        }
        routine.say("  and so it cannot be chosen to be %t.", choice.new_text);
        return refuse();
      }
    }
  }

  // Marking.
  int newly_marked = 0;
  const auto mark = [&](int c) {
    char& state = choice.status_list[before + c - 1];
    if (state == choice.new_character) ++result.already;
    if (!additional_target) {
      state = choice.mark;
    } else if (state == 'a' || state == 't' || state == 'y') {
      if (choice.new_character == 't' && state == 'a') ++result.already;
      state = '+';
    } else if (state == 'n') {
      state = choice.mark;
      ++newly_marked;
    } else {
      routine.internal_error("E-Unexpected SUBSET case 0");
      return false;
    }
    ++result.chosen;
    return true;
  };
  if (choice.all) {
    for (int c = 1; c <= size; ++c) {
      if (allowed_at(c) && !mark(c)) return result;
    }
  } else {
    for (const int c : choice.components) {
      if (!mark(c)) return result;
    }
  }
  choice.new_counts[v - 1] += additional_target ? newly_marked : result.chosen - result.already;
  if (choice.all && check && result.chosen != choice.allowed_counts[v - 1]) {
    routine.internal_error("E-BGCOMP,BIGSET,BIGVAL problem");
    return result;
  }

  // Final characters and the report.
  const auto finish = [&](int c) {
    char& state = choice.status_list[before + c - 1];
    if (!additional_target) {
      state = choice.new_character;
    } else if (state == choice.mark) {
      state = 'N';
    } else if (state == '+') {
      state = final_mark;
    } else {
      routine.internal_error("E-Unexpected SUBSET case 1");
      return false;
    }
    return true;
  };
  if (result.chosen == size) {
    routine.say(R"( (All components of '%t' chosen to be\b %t.))", name, report_word);
    for (int c = 1; c <= size; ++c) {
      if (!finish(c)) return result;
    }
  } else if (result.chosen > 0) {
    routine.say(R"( (The following components of '%t' have been chosen to be\b %t :)", name, report_word);
    if (routine.failed()) return result;
    RangeList list{.width = report_width};
    int listed = 0;
    for (int c = 1; c <= size; ++c) {
      const char state = choice.status_list[before + c - 1];
      if (state != choice.mark && state != '+') continue;
      if (!finish(c)) return result;
      qvlstc(list, true, c, status);
      if (routine.failed()) return result;
      ++listed;
    }
    qvlstc(list, false, 0, status);
    if (routine.failed()) return result;
    tsteqi(listed, result.chosen, "E 1 320", status);
    if (routine.failed()) return result;
  } else {
    routine.say(R"( (Zero components of '%t' have been chosen to be\b %t.))", name, report_word);
  }
  if (result.already > 0) {
    routine.say(R"(\n (%i of these components were already %t.))", result.already, report_word);
  }
  if (routine.failed()) return result;
  result.done = true;
  return result;
}

}  // namespace

// The names and texts of the components and the lines of the reports are made on the heap: memory refused for
// one of them is this routine's allocation failure, with its trace line, and not an exception past it.
ChoiceResult cai1v2(const ComponentChoice& choice, Status& status) {
  const Routine routine("CAI1V2", status);
  ChoiceResult result;
  with_work_arrays(routine, [&] { result = choose_components(choice, routine); });
  return result;
}

ChoiceResult chai1v(const ComponentChoice& choice, Status& status) {
  const Routine routine("CHAI1V", status);
  const ChoiceResult result = cai1v2(choice, status);
  routine.trace();
  return result;
}

}  // namespace yarv::closure_internal

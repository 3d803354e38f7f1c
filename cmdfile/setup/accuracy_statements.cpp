// Scaling, automatic accuracy and the range tests.
#include "cmdfile/setup/setup_phases.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgrcw2.h"

namespace yarv::setup_phases {

namespace {

// A value that must be spelled in full. It is stored as its first letter.
struct WordChoice {
  std::string_view word;
  std::string_view message;
};

// False when the word is none of the choices.
bool choose_word(std::string_view word, char& setting, std::initializer_list<WordChoice> choices,
                 Setup& setup) {
  for (const WordChoice& choice : choices) {
    if (!icceq2(word, choice.word)) continue;
    setting = choice.word[0];
    setup.say(choice.message);
    return true;
  }
  return false;
}

// The value from the command line, which is announced, or else that of the statement.
template <class T>
std::optional<T> accuracy_value(std::string_view name, const std::optional<T>& from_command_line,
                                std::string_view directive,
                                std::optional<T> (*read_statement)(std::string_view, Status&), Setup& setup) {
  if (!from_command_line) return read_statement(concat("accuracy ", name, " ="), setup.status);
  setup.say(concat("[Automatic accuracy ", name, " set to ", directive, " (command line).]"),
            *from_command_line);
  return from_command_line;
}

void read_figures(int& figures, Setup& setup) {
  if (!setup.ok()) return;
  const auto given =
      accuracy_value("figures", setup.request.overrides.accuracy_figures, "%i", integer_value, setup);
  if (!given) return setup.say("(Using default accuracy figures value of %i.)", figures);
  if (*given < 1 || *given > machine::machf) {
    return setup.refuse("E-Unexpected Accuracy figures",
                        R"(\n \%\% Accuracy figures must be between 1 and %i)", machine::machf);
  }
  figures = *given;
  setup.say("(Accuracy figures set at %i.)", figures);
}

void read_percent(float& percent, Setup& setup) {
  if (!setup.ok()) return;
  const auto given =
      accuracy_value("percent", setup.request.overrides.accuracy_percent, "%r", real_value, setup);
  if (!given) return setup.say("(Using default accuracy percent value of %r.)", percent);
  if (*given < 0.0f || *given > 100.0f) {
    return setup.refuse("E-Unexpected Accuracy percent",
                        R"(\n \%\% Accuracy percent must be positive and %s)", "not more than 100.");
  }
  percent = *given;
  setup.say("(Accuracy percent set at %r.)", percent);
}

void read_criterion(char& criterion, Setup& setup) {
  if (!setup.ok()) return;
  const auto given =
      accuracy_value("criterion", setup.request.overrides.accuracy_criterion, "%t", word_value, setup);
  if (!given) return setup.say("(Using default accuracy criterion DATA.)");
  if (!choose_word(*given, criterion,
                   {{"data", "(Accuracy criterion is DATA.)"},
                    {"solution", "(Accuracy criterion is the SOLUTION.)"},
                    {"both", "(Accuracy criterion is both DATA and the SOLUTION.)"}},
                   setup)) {
    setup.refuse("E-Unexpected accuracy criterion", R"( \%\% Unexpected accuracy criterion - expect %s.)",
                 "'data', 'solution' or 'both'");
  }
}

void read_minimum_length(float& length, Setup& setup) {
  if (!setup.ok()) return;
  const std::optional<float> given = real_value("minimum subinterval length =", setup.status);
  if (!given) return setup.say("(Using default minimum subinterval length of %r.)", length);
  if (*given < 0.0f) {
    return setup.refuse("E-Unexpected Min subinterval length",
                        R"(\n \%\% Minimum subinterval length must be positive.)");
  }
  length = *given;
  setup.say("(Minimum subinterval length set at %r.)", length);
}

void read_minimum_length_action(char& action, Setup& setup) {
  if (!setup.ok()) return;
  const std::optional<std::string> given = word_value("minimum subinterval fails =", setup.status);
  if (!given) return setup.say("(Will STOP %s if minimum subinterval length fails.)", "- the default -");
  if (!choose_word(*given, action,
                   {{"stop", "(Will STOP if minimum subinterval length fails.)"},
                    {"continue", "(Will CONTINUE if minimum subinterval length fails.)"}},
                   setup)) {
    setup.refuse("E-Unexpected min subint fails value",
                 R"( \%\% Unexpected "minimum subinterval fails =" value - %s.)",
                 "expect 'stop' or 'continue'");
  }
}

}  // namespace

void read_accuracy(Setup& setup) {
  yes_no("scale equations", setup.result.scale_equations, "The equations will be scaled before solving",
         "The equations will not be scaled before solving", setup.status);
  if (!setup.ok()) return;
  if (setup.request.overrides.automatic_accuracy) {
    zgrcw1.automatic_accuracy = true;
    setup.say("[Doing automatic accuracy (command line)]");
  } else {
    yes_no("automatic accuracy", zgrcw1.automatic_accuracy, "Automatic accuracy testing will be done",
           "Automatic accuracy testing will not be done", setup.status);
  }
  if (!setup.ok()) return;
  if (!zgrcw1.automatic_accuracy) {
    // Without automatic accuracy its statements are not read, and values that leave their ranges only warn
    // unless a range test of updated values says otherwise.
    zgrcw2.updated = 'w';
    return;
  }

  AccuracySettings& accuracy = setup.result.accuracy;
  read_figures(accuracy.figures, setup);
  read_percent(accuracy.percent, setup);
  read_criterion(accuracy.criterion, setup);
  read_minimum_length(accuracy.minimum_subinterval_length, setup);
  read_minimum_length_action(accuracy.minimum_subinterval_fails, setup);
}

void read_range_test_of_updated_values(Setup& setup) {
  if (!setup.ok()) return;
  const std::optional<std::string> given = word_value("range test updated values =", setup.status);
  if (!given && !zgrcw1.automatic_accuracy) {
    return setup.say("(Range test of updated or extrapolated values will %s.)", "produce warnings");
  }
  if (!choose_word(given.value_or("both"), zgrcw2.updated,
                   {{"updated", "(Will only range test updated values.)"},
                    {"extrapolated", "(Will only range test extrapolated updated values.)"},
                    {"both", "(Will range test both updated and extrapolated values.)"},
                    {"no", "(Will range test neither updated nor extrapolated values.)"},
                    {"warn", "(Range test of updated or extrapolated values willproduce warnings.)"}},
                   setup)) {
    setup.refuse("E-Unexpected range test upd values",
                 R"( \%\% Unexpected "range test updated values =" value.)"
                 R"(\n   Expect 'updated', 'extrapolated', 'both', %s.)",
                 "'none' or 'warn'");
  }
}

void read_range_test_of_initial_values(Setup& setup) {
  if (!setup.ok()) return;
  // Without automatic accuracy the default is to warn; it is taken before the statement is read.
  if (!zgrcw1.automatic_accuracy) zgrcw2.initial = 'w';
  const std::optional<std::string> given = word_value("range test initial values =", setup.status);
  if (!choose_word(given.value_or(zgrcw1.automatic_accuracy ? "yes" : "warn"), zgrcw2.initial,
                   {{"yes", "(Will range test initial values.)"},
                    {"no", "(Will not range test initial values.)"},
                    {"warn", "(Range test of initial values will produce warnings.)"}},
                   setup)) {
    setup.refuse("E-Unexpected range test initial values",
                 R"( \%\% Unexpected "range test initial values =" value.\n %s.)",
                 "   Expect 'yes' or 'no' or 'warn'");
  }
}

}  // namespace yarv::setup_phases

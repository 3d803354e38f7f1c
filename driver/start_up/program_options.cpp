// Reading the words of the command line that the run frame leaves to the program.
#include <optional>
#include <string>
#include <vector>

#include "driver/internal/phases.h"
#include "frame/common/mslave.h"
#include "frame/common/zgbas1.h"

namespace yarv::driver {
namespace {

// A word "-name" or "-name=value". Only a name with a value is converted to lower case. Names are compared
// blank-padded, so blanks that a quoted word leaves after the name do not count.
struct Option {
  std::string name;
  std::optional<std::string> value;
  std::size_t length;  // of the whole word

  explicit Option(std::string_view word) : name(word.substr(1)), length(word.size()) {
    const std::size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = lower_case(name.substr(0, equals));
    }
    name.resize(trimmed(name).size());
  }

  std::string text(std::size_t at_most = std::string::npos) const {
    return value.value_or("").substr(0, at_most);
  }
};

int required_number(Run& run, const Option& option, std::string_view name) {
  const std::optional<int> number = qvctip(option.text());
  if (!number) fail(run, concat("E-", name, " string not a positive integer"));
  return *number;
}

bool read_parameter(Run& run, const Option& option) {
  if (option.name.size() != 2 || option.name[0] != 'p' || !qvisdg(option.name[1])) return false;
  if (is_blank(option.text())) {
    say(run, R"(\n\%\% Expecting "=" when using command-line parameters, for example -p1=10.5.)");
    fail(run, R"(E-Expecting "=" when using command-line parameters)");
  }
  const std::size_t digit = option.name[1] - '0';
  zgbas1::cmfparam[digit] = *option.value;
  zgbas1::cmfparamset[digit] = true;
  // The length of the word less that of "-pN=": blanks typed before the "=" count, as in the word.
  zgbas1::lencmfparam[digit] = static_cast<int>(option.length) - 4;
  return true;
}

bool read_switch(ProgramOptions& options, std::string_view name) {
  const std::pair<std::string_view, bool&> switches[] = {
      {"shm", options.share_memory},
      {"nrp", options.no_pivot_reuse},
      {"aa", options.overrides.automatic_accuracy},
      {"aafllast", options.forced_rejections.last_subinterval},
      {"tr", options.transpose},
      {"m28", options.use_ma28},
      {"nosim", options.no_simulation},
      {"nps", options.no_postsim},
      {"udc", options.overrides.udc_file}};
  for (const auto& [switch_name, setting] : switches) {
    if (name == switch_name) return setting = true;
  }
  return false;
}

bool read_setup_override(Run& run, const Option& option) {
  SetupOverrides& overrides = run.command_line.overrides;
  if (option.name == "si") {
    overrides.subintervals = required_number(run, option, "si");
  } else if (option.name == "meth") {
    overrides.method = option.text(6);
    // Checked here, so that a run that does not simulate refuses it too. "path", which no Command file of a
    // run may choose, is refused as well: such a run would end before solving with an internal error.
    if (const char letter = method_letter_of(*overrides.method); letter == ' ' || letter == 'p') {
      say(run, R"(\n \%\% Unknown method "%t" on the command line.\n   Expect johansen, euler, midpoint, gragg or newton.)",
          *overrides.method);
      fail(run, R"(E-Unexpected value after "-meth=" on command line)");
    }
  } else if (option.name == "ap") {
    overrides.accuracy_percent = qvchtr(option.text());
    if (!overrides.accuracy_percent) fail(run, "E-ap string not a positive integer");
  } else if (option.name == "af") {
    overrides.accuracy_figures = required_number(run, option, "af");
  } else if (option.name == "ac") {
    overrides.accuracy_criterion = option.text(10);
  } else if (option.name == "steps") {
    overrides.steps = option.text();  // cutting it could turn it into other numbers
    // Checked here as well as where the steps are set, so that a run that does not simulate refuses it too.
    if (!steps_option_is_valid(*overrides.steps)) {
      say(run, R"(\n \%\% "-steps=%t" on the command line is not a list of 1 to %i step numbers.)",
          *overrides.steps, max_calculations);
      fail(run, R"(E-Expect up to 3 integers after "-steps=" on command line)");
    }
  } else if (option.name == "msc") {
    overrides.calculations = option.text(6);
  } else {
    return false;
  }
  return true;
}

bool read_minimum_face(Run& run, const Option& option) {
  using namespace zgbas1;
  const struct {
    std::string_view name, label;
    bool& given;
    int& minimum;
  } faces[] = {{"minvf", "MinVFaceInt", minvfacesetcommandline, minvfaceintcommandline},
               {"mindf", "MinDFaceInt", mindfacesetcommandline, mindfaceintcommandline},
               {"minoallvf", "MinOALLVFaceInt", minoallvfacesetcommandline, minoallvfaceintcommandline},
               {"minoalldf", "MinOALLDFaceInt", minoalldfacesetcommandline, minoalldfaceintcommandline}};
  for (const auto& face : faces) {
    if (option.name != face.name) continue;
    face.given = true;
    face.minimum = qvctip(option.text()).value_or(-1);
    say(run, " [Set %t=%i on command line]", face.label, face.minimum);
    return true;
  }
  return false;
}

bool read_test_hook(Run& run, const Option& option) {
  ProgramOptions& options = run.command_line;
  if (option.name == "aaflsi") {
    options.forced_rejections.subinterval = required_number(run, option, "aaflsi");
  } else if (option.name == "aaflsia") {
    options.forced_rejections.attempt = required_number(run, option, "aaflsi");
  } else if (option.name.starts_with("aaflsi")) {
    fail(run, concat("E-Unexpected AAFLSI word:", option.name));
  } else if (option.name == "csifludexsi") {
    options.csifludexsi = required_number(run, option, "csifludexsi");
    say(run, " [CSIFLUDEXSI set to %i (command line)]", *options.csifludexsi);
  } else if (option.name == "csiflud") {
    const std::vector<int> numbers = qvpli(option.text()).value_or(std::vector<int>());
    if (numbers.size() != 2) fail(run, R"(E-Expect two integers after "-csiflud=")");
    options.csiflud = {numbers[0], numbers[1]};
    say(run, " [CSIFLUD set to KSINT=%i, KMSTSL=%i (command line)]", numbers[0], numbers[1]);
  } else if (option.name == "deb") {
    const int number = required_number(run, option, "deb");
    if (number < 1 || number > zgdebg::switch_count) fail(run, R"(E-"-deb=" value out of range)");
    debg(number) = true;
    say(run, "[DEBG(%i) set (from command line)]", number);
  } else {
    return false;
  }
  return true;
}

bool read_servant_option(Run& run, const Option& option) {
  if (option.name == "serv1" || option.name == "serv2") {
    run.command_line.servants = option.name.back() - '0';
  } else if (option.name == "likeserv1" || option.name == "likeserv2") {
    // Two switches in one number: with both, the step solver follows likeserv1, whichever came first.
    if (run.command_line.like_servant != 1) run.command_line.like_servant = option.name.back() - '0';
  } else if (option.name.starts_with("servant")) {
    const int kmstsl = option.name.size() > 7 ? option.name[7] - '0' : 0;
    if (kmstsl < 1 || kmstsl > max_calculations) fail(run, "E-Unexpected -servantx on command line");
    // Two routines disagree here: the reading of the options takes any name that begins with "servant" and
    // the digit, while the start of a servant wants the digit followed at once by "=" and the directory. We
    // follow the start of a servant and refuse "-servant1x=dir": the master always writes the option that
    // way, so a longer name is a mistyped word, which would otherwise make this run a servant.
    if (option.name.size() != 8 || !option.value)
      fail(run, R"(E-Expect "=" after -servantx on command line)");
    start_as_servant(run, kmstsl, *option.value);
  } else {
    return false;
  }
  return true;
}

void read_option(Run& run, const Option& option) {
  if (option.name == "newcmf") {
    zgbas1::newcmfsetcommandline = true;
    zgbas1::newcmfnamecommandline = option.text();
    return;
  }
  const bool known = read_parameter(run, option) || read_switch(run.command_line, option.name) ||
                     read_setup_override(run, option) || read_minimum_face(run, option) ||
                     read_test_hook(run, option) || read_servant_option(run, option);
  if (!known) fail(run, concat("E-Unexpected option on command line: ", option.name));
}

}  // namespace

void read_program_options(Run& run) {
  std::vector<std::string>& words = qvbas1::pgotherwordscommandline;
  if (words.empty()) return;
  if (!qvbas1::cmfcml && !lower_case(words.front()).starts_with("-servant")) {
    fail(run, R"(E-Options on command line allowed only if also have "-cmf")");
  }
  const auto is_option = [](const std::string& word) { return word.starts_with('-'); };
  for (const std::string& word : words) {
    if (is_option(word)) read_option(run, Option(word));
  }
  std::erase_if(words, is_option);
  const bool redirected_errors = mslave::isslave && words.size() == 2 && words.front() == "2>";
  if (!words.empty() && !redirected_errors) fail(run, "E-Found unknown options on command line");
}

}  // namespace yarv::driver

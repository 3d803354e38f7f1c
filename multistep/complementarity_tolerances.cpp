// The tolerances with which the states and bounds of each complementarity are tested, from the Command file's
// "complementarity tolerance", "expression_tolerance" and "variable_tolerance" statements.
#include <array>
#include <vector>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "modeldesc/modeldesc.h"
#include "multistep/complementarities.h"

namespace yarv {
namespace {

constexpr float kDefaultTolerance = 0.00002f;

// Which tolerances a statement sets; the order is the order in which the statements are taken.
enum Kind { kBoth = 0, kExpression = 1, kVariable = 2 };
constexpr std::array<std::string_view, 3> kKeywords{"tolerance", "expression_tolerance",
                                                    "variable_tolerance"};

// The 'set' marks of one complementarity, or of all of them together.
struct Marks {
  std::array<bool, 3> set{};
  // A statement of this kind may still set the tolerances: "tolerance" conflicts with any other mark, the
  // others only with their own and with "tolerance".
  bool allows(Kind kind) const {
    if (kind == kBoth) return !set[kBoth] && !set[kExpression] && !set[kVariable];
    return !set[kind] && !set[kBoth];
  }
  void mark(Kind kind) {
    set[kind] = true;
    if (kind == kBoth) set[kExpression] = set[kVariable] = true;
  }
};

std::string_view complementarity_name(int c) { return dqcomp::cpchar(c).view().substr(3, 20); }

int find_complementarity(std::string_view name) {
  for (int c = 1; c <= dqcomp::numcp; ++c) {
    if (icceq2(trimmed(complementarity_name(c)), name)) return c;
  }
  return 0;
}

// The next tolerance statement, "tolerance" ones first; 0 when none is left.
int next_statement(Kind& kind) {
  for (const Kind candidate : {kBoth, kExpression, kVariable}) {
    const int statement = cmgnck(concat("complementarity ", kKeywords[candidate], " ="));
    if (statement == 0) continue;
    kind = candidate;
    return statement;
  }
  return 0;
}

// Shows the statement with its marker at a position within it (from 1).
void show_statement(int statement, int position, const Routine& routine) {
  cmsep("sm", statement, statement_start(statement) + std::max(position, 1) - 1, routine.status());
}

struct Settings {
  Marks all;
  std::vector<Marks> each;
  float general = kDefaultTolerance;
  float expression = kDefaultTolerance;
  float variable = kDefaultTolerance;
};

void take_statement(int statement, Kind kind, Settings& settings, const Routine& routine) {
  int next = 1;
  const std::string value_text = cmgnwc(statement, 1, next, 3, routine.status());
  if (routine.failed()) return;
  const int value_at = next - static_cast<int>(value_text.size());
  const std::optional<float> value = qvchtr(value_text);
  // Any real value is taken as it stands, zero and negative ones too.
  if (!value) {
    show_statement(statement, value_at, routine);
    routine.say(" Expected real value for complementarity tolerance");
    if (routine.failed()) return;
    // The ';' belongs to this status text.
    return routine.fail("E-real value complementarity tolerance not valid;");
  }
  const std::string word = cmgnwc(statement, next, next, 0, routine.status());
  if (routine.failed()) return;
  const int word_at = next - static_cast<int>(word.size());

  std::string refused;
  if (word == ";") {
    if (!settings.all.allows(kind)) {
      refused = std::string(kKeywords[kind]);
    } else {
      settings.all.mark(kind);
      if (kind != kVariable) settings.expression = *value;
      if (kind != kExpression) settings.variable = *value;
      if (kind == kBoth) settings.general = *value;
    }
  } else {
    const int c = find_complementarity(word);
    if (c == 0) {
      show_statement(statement, word_at - 1, routine);
      routine.say(R"( Complementarity name "%t" not in model)", word);
      if (routine.failed()) return;
      return routine.fail("E-Complementarity name not found");
    }
    Marks& marks = settings.each[static_cast<std::size_t>(c - 1)];
    if (!marks.allows(kind)) {
      refused = concat(kKeywords[kind], " for complementarity ", trimmed(complementarity_name(c)));
    } else {
      marks.mark(kind);
      if (kind != kVariable) dqcomp::cpeactol(c) = *value;
      if (kind != kExpression) dqcomp::cpbactol(c) = *value;
    }
  }
  if (refused.empty()) return;
  show_statement(statement, 1, routine);
  routine.say(" Complementarity %t has already been set.", refused.substr(0, 50));
  if (routine.failed()) return;
  routine.fail("E-conflict in setting complementarity tolerance");
}

}  // namespace

void zgcpbt(bool command_file_used, Status& status) {
  const Routine routine("ZGCPBT", status);
  // Without a Command file no statement can set a tolerance: the defaults, and no marks to take.
  if (!command_file_used) {
    for (int c = 1; c <= dqcomp::numcp; ++c) dqcomp::cpeactol(c) = dqcomp::cpbactol(c) = kDefaultTolerance;
    return;
  }
  Settings settings;
  if (!make_work_vector(routine, settings.each, dqcomp::numcp)) return;
  // The statements' words, the keyword phrases and the messages about them are texts of their own: a lack of
  // memory for any of them is the routine's allocation failure, as it is for the marks.
  with_work_arrays(routine, [&] {
    Kind kind = kBoth;
    for (int statement = next_statement(kind); statement != 0; statement = next_statement(kind)) {
      take_statement(statement, kind, settings, routine);
      if (status.failed()) return;
    }
  });
  if (status.failed()) return;
  // A named setting wins over one for all complementarities, whatever their order in the file.
  for (int c = 1; c <= dqcomp::numcp; ++c) {
    const Marks& marks = settings.each[static_cast<std::size_t>(c - 1)];
    if (!marks.set[kExpression])
      dqcomp::cpeactol(c) = settings.all.set[kExpression] ? settings.expression : settings.general;
    if (!marks.set[kVariable])
      dqcomp::cpbactol(c) = settings.all.set[kVariable] ? settings.variable : settings.general;
  }
}

}  // namespace yarv

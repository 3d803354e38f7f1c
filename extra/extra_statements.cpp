/*
 * Scans the stored statements for the extra keywords and stops at the first one it finds, with the
 * outcome left in the status. Only when there is none does control reach the check of the
 * post-simulation flags of the sets and subsets, followed by the closing message.
 */
#include "extra/extra_statements.h"

#include <algorithm>
#include <array>
#include <string>

#include "cmdfile/cmdfile.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// The first word must match a keyword exactly: "xset (all" gives "xset" and matches, "xsets" does
// not. A text without a blank is compared whole, as find then returns npos. Statements already
// taken are passed over.
bool is_extra_statement(int statement) {
  static constexpr std::array<std::string_view, 7> keywords{"xfile",    "xset",      "xsubset", "xwrite",
                                                            "xdisplay", "xtransfer", "xpostsim"};
  const std::string_view text = statement_text(statement);
  return !statement_taken(statement) &&
         std::ranges::find(keywords, text.substr(0, text.find(' '))) != keywords.end();
}

bool is_postsim_flag(char flag) { return flag == 'n' || flag == 'y'; }

// Reports every set and subset that is marked as neither ordinary nor post-simulation.
bool postsim_flags_are_valid(const Routine& routine) {
  using namespace dqinc5;
  // A bad flag does not end the loops, so one run reports all of them before the caller fails.
  bool valid = true;
  for (int set = 1; set <= numst; ++set) {
    if (is_postsim_flag(stpostsim(set))) continue;
    valid = false;
    routine.say(R"( \n \%\% STPOSTSIM(%i)="%t" - bad value - STNAM here is "%t")", set, stpostsim(set),
                stnm(set));
  }
  for (int subset = 1; subset <= numss; ++subset) {
    if (is_postsim_flag(sspostsim(subset))) continue;
    valid = false;
    routine.say(R"( \n \%\% SSPOSTSIM(%i)="%t" - bad value)", subset, sspostsim(subset));
    routine.say(R"( STNAM(LITSN)="%t" and STNAM(BIGSN)="%t" here)", stnm(ssltsn(subset)),
                stnm(ssbgsn(subset)));
  }
  return valid;
}

}  // namespace

// The result is false on every path, so a caller must look at the status to tell success from
// failure.
bool zgpeac(bool extras_allowed, int& /*numds*/, int /*eltun*/, Status& status) {
  const Routine routine("ZGPEAC", status);
  routine.say(R"(\n [Starting to check "extra" statements %t.]\n)", "on the Command file");
  if (routine.failed()) return false;
  dqinc5::numin = 0;
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    if (!is_extra_statement(statement)) continue;
    if (extras_allowed) {
      // The work files (zgpebg, zgpend) come with the parsers: nothing else writes to them.
      not_built("zgpebg", status);
      routine.trace();
    } else {
      routine.say(
          R"(\n Cannot have "extra" statements here.\x\n (These can only be allowed if you rerun Zuvel\n%s)",
          "  without selecting option NXS at the Code stage.)");
      routine.fail("E-Extra statements not allowed");
    }
    return false;
  }
  if (!postsim_flags_are_valid(routine)) {
    routine.internal_error("E-Bad ST/SSPOSTSIM - see earlier messages");
    return false;
  }
  routine.say(R"(\n [Finished checking "extra" statements %t.]\n)", "on the Command file");
  routine.trace();
  return false;
}

}  // namespace yarv

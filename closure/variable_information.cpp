// The variable and equation information headers of Equations and Solution files.
#include <string>
#include <vector>

#include "closure/internal/header_writes.h"
#include "closure/model_information.h"
#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace closure_internal;

// The long names of VCNA, VCAR and VCLB, each ending with the kind's text. They are fixed texts rather than
// strings joined at the call, so that writing the headers takes no memory of its own for them.
struct KindLongNames {
  std::string_view arguments;
  std::string_view sets;
  std::string_view labels;
};

KindLongNames kind_long_names(char kind) {
  if (kind == 'c') {
    return {"VCNIND - number of arguments for variables (condensed only)",
            "VCSTN - arguments for variables (condensed only)",
            "VCLB - labelling information for variables (condensed only)"};
  }
  if (kind == 'b') {
    return {"VCNIND - number of arguments for variables (condensed+backsolved)",
            "VCSTN - arguments for variables (condensed+backsolved)",
            "VCLB - labelling information for variables (condensed+backsolved)"};
  }
  return {"VCNIND - number of arguments for variables ", "VCSTN - arguments for variables ",
          "VCLB - labelling information for variables "};
}

// Set numbers become their ordinals among the ordinary sets.
void renumber(std::vector<int>& sets, const Routine& routine) {
  std::vector<int> ordinals(std::max(dqinc5::numst, 1));
  zgords(dqinc5::stpostsim.slice(1, dqinc5::numst), ordinals, routine.status());
  if (routine.status().failed()) return;
  // A set number outside the sets (damaged tables) gets 0, as a left-out set, instead of reading past the ordinals.
  for (int& set : sets) set = set >= 1 && set <= dqinc5::numst ? ordinals[set - 1] : 0;
}

// The argument sets are handed over as a list of exactly the numbers of arguments added up, built with them in
// one walk, so there is no argument capacity that their sum could exceed ("E 1 110").
void wrvcal(int unit, std::string_view write_type, char kind, std::span<const int> arguments,
            std::span<const int> sets, std::span<const std::string> labels, Status& status) {
  const Routine routine("WRVCAL", status);
  if (!known_write_type(write_type, routine)) return;
  if (kind != 'c' && kind != 'b' && kind != '?') {
    return routine.internal_error({"E-Unexpected WhichVar:", std::string(1, kind)});
  }
  const KindLongNames long_names = kind_long_names(kind);
  write_integers(unit, write_type, "VCNA", "VCNA", arguments, long_names.arguments, routine);
  if (routine.failed()) return;
  write_integers(unit, write_type, "VCAR", "VCAR", sets, long_names.sets, routine);
  if (routine.failed()) return;
  write_strings(unit, write_type, "VCLB", "VCLB", labels, 80, long_names.labels, routine);
  routine.trace();
}

void wrvcst(int unit, std::string_view write_type, std::span<const std::string> statuses, Status& status) {
  const Routine routine("WRVCST", status);
  if (!known_write_type(write_type, routine)) return;
  write_strings(unit, write_type, "VCST", "VCST", statuses, 1,
                "VCSTAT(NUMBVC) c=condensed b=backsolved [condensed+backsolve var only]", routine);
  routine.trace();
}

// As in wrvcal, the argument sets come as a list of exactly the blocks' numbers of arguments added up, so their
// sum cannot exceed an argument capacity ("E 1 110").
void wreqi(int unit, std::string_view write_type, std::span<const std::string> names,
           std::span<const int> sizes, std::span<const int> arguments, std::span<const int> sets,
           std::span<const std::string> labels, Status& status) {
  const Routine routine("WREQI", status);
  // The rule of the binary writers, that another write type is an internal error ("E-Unexpected WriteType:"),
  // and this writer's own description, that it then writes nothing, disagree. We keep this writer's: it makes
  // no difference to a run, since the Equations file's write type is "ha" or "4b" from start-up on, and its
  // one caller, zgwcei, comes after zgwcva, whose wrvcal has refused any other type as an internal error.
  if (write_type != "ha" && write_type != "4b") return;
  write_strings(unit, write_type, "EQNM", "EQNM", names, 20, "Equation block names", routine);
  if (routine.failed()) return;
  write_integers(unit, write_type, "EQSZ", "EQSZ", sizes, "Number of equations in each block", routine);
  if (routine.failed()) return;
  write_integers(unit, write_type, "EQNA", "EQNA", arguments,
                 "Number of all quantifiers in each equation block", routine);
  if (routine.failed()) return;
  write_integers(unit, write_type, "EQAR", "EQAR", sets, "Set numbers equation block quantifiers range over",
                 routine);
  if (routine.failed()) return;
  write_strings(unit, write_type, "EQLB", "EQLB", labels, 80, "Equation block labelling information",
                routine);
  routine.trace();
}

}  // namespace

void zgords(std::span<const char> flags, std::span<int> ordinals, Status& status) {
  const Routine routine("ZGORDS", status);
  int count = 0;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i] == 'y') {
      ordinals[i] = 0;
    } else if (flags[i] == 'n') {
      ordinals[i] = ++count;
    } else {
      return routine.internal_error({"E-Unexpected STPOSTSIM: ", std::string(1, flags[i])});
    }
  }
}

void zgwcva(char kind, int unit, std::string_view write_type, bool renumber_sets, Status& status) {
  const Routine routine("ZGWCVA", status);
  if (kind != 'c' && kind != 'b') return routine.internal_error("E-Unexpected ACTION");
  // The lists grow as the variables are walked, in one pass, so they are not counted first and cannot
  // come to another count ("E-Count problem").
  using namespace dqinc1;
  std::vector<int> arguments;
  std::vector<int> sets;
  std::vector<std::string> labels;
  std::vector<std::string> statuses;
  // The copies are this routine's work arrays: a lack of memory for them is its own allocation failure.
  with_work_arrays(routine, [&] {
    int first_argument = 0;
    for (int v = 1; v <= numvc; ++v) {
      const char state = vcstat(v);
      const int count = vcnind(v);
      if (state == 'c' || (kind == 'b' && state == 'b')) {
        arguments.push_back(count);
        labels.push_back(padded(vclb(v).view(), 80));
        statuses.emplace_back(1, state);
        for (int k = 1; k <= count; ++k) sets.push_back(vcstn(first_argument + k));
      }
      first_argument += count;
    }
    if (renumber_sets) renumber(sets, routine);
  });
  if (routine.failed()) return;
  if (arguments.empty()) return routine.internal_error("E-Unexpected TempNUMVC");
  wrvcal(unit, write_type, kind, arguments, sets, labels, status);
  if (routine.failed()) return;
  if (kind == 'b') wrvcst(unit, write_type, statuses, status);
  routine.trace();
}

void zgwcei(int unit, bool renumber_sets, Status& status) {
  const Routine routine("ZGWCEI", status);
  // As in zgwcva, the lists grow in one pass over the blocks and cannot come to another count than their
  // own ("E-Count problem").
  using namespace dqinc1;
  std::vector<std::string> names;
  std::vector<int> sizes;
  std::vector<int> arguments;
  std::vector<int> sets;
  std::vector<std::string> labels;
  // As in zgwcva, a lack of memory for the copies is this routine's own allocation failure.
  with_work_arrays(routine, [&] {
    int first_argument = 0;
    for (int e = 1; e <= numeq; ++e) {
      const int count = eqnind(e);
      if (eqstat(e) == 'c') {
        if (neq(e) < 0) return routine.internal_error("E-Expected EQSZ > 0");
        names.push_back(padded(eqnam(e).view(), 20));
        sizes.push_back(neq(e));
        arguments.push_back(count);
        labels.push_back(padded(eqlb(e).view(), 80));
        for (int k = 1; k <= count; ++k) sets.push_back(eqstn(first_argument + k));
      } else if (eqstat(e) != 'b' && neq(e) != 0) {
        return routine.internal_error("E-Expected EQSZ = 0");
      }
      first_argument += count;
    }
    if (renumber_sets) renumber(sets, routine);
  });
  if (routine.failed()) return;
  if (names.empty()) return routine.internal_error("E-Unexpected TempNUMEQ2");
  wreqi(unit, qvbas1::programeqfilewritetype, names, sizes, arguments, sets, labels, status);
  routine.trace();
}

}  // namespace yarv

// Runs that only describe a closure: the Solution file gets its top with zero results and the run ends. The
// analysis of a policy closure first marks, in the shocks, how it differs from a base closure.
#include <algorithm>
#include <string>
#include <vector>

#include "closure/closure.h"
#include "datafiles/datafiles.h"
#include "cmdfile/cmdfile.h"
#include "files/files.h"
#include "frame/common/zganalpolclosure.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/internal/closure_analysis.h"
#include "multistep/internal/solution_records.h"

namespace yarv::multistep {
namespace {

// The shocks that show a difference from the base closure.
constexpr float kExogenousButEndogenousInBase = 111.0f;
constexpr float kShockedButEndogenousInBase = 222.0f;
constexpr float kShockedInBoth = 333.0f;

// One letter per component of the condensed variables: 'y' exogenous, 's' shocked, 'n' endogenous.
std::vector<char> component_status(std::span<const int> exogenous_counts, std::span<const int> exogenous_list,
                                   std::span<const int> shocked_counts, std::span<const int> shocked_list,
                                   const Routine& routine) {
  const int numcvc = dqinc1::numcvc;
  const std::int64_t total = dqinc1::totcol;
  const std::span<const int> sizes = dqinc1::cvcncp.slice(1, std::max(numcvc, 1));
  std::vector<char> status(static_cast<std::size_t>(std::max<std::int64_t>(total, 1)), 'n');
  std::vector<char> shocked = status;
  const std::vector<int> none{0};
  const auto list_of = [&](std::span<const int> list) { return list.empty() ? std::span<const int>(none) : list; };
  ssltc('y', 'n', exogenous_counts, list_of(exogenous_list), sizes, total, numcvc, status, 1, routine.status());
  if (!routine.status().failed()) {
    ssltc('s', 'n', shocked_counts, list_of(shocked_list), sizes, total, numcvc, shocked, 1, routine.status());
  }
  for (std::size_t k = 0; k < status.size(); ++k) {
    if (shocked[k] == 's') status[k] = 's';
  }
  return status;
}

struct BaseClosure {
  std::vector<char> status;
  std::vector<float> shocks;
};

// What differs between the condensed variables of a file and those of the model, or nothing.
std::string other_variables(const VariablesRead& on_file) {
  const int numcvc = dqinc1::numcvc;
  if (std::ssize(on_file.names) != numcvc) {
    return concat("It has ", std::to_string(on_file.names.size()), " condensed variables, the model ",
                  std::to_string(numcvc), ".");
  }
  for (int v = 1; v <= numcvc; ++v) {
    const FixedText<15>& name = on_file.names[static_cast<std::size_t>(v - 1)];
    const int size = on_file.sizes[static_cast<std::size_t>(v - 1)];
    if (!icceq2(name.trimmed(), dqinc1::cvcnam(v).trimmed())) {
      return concat("Its condensed variable ", std::to_string(v), " is '", name.trimmed(), "', the model's '",
                    dqinc1::cvcnam(v).trimmed(), "'.");
    }
    if (size != dqinc1::cvcncp(v)) {
      return concat("Its variable '", name.trimmed(), "' has ", std::to_string(size),
                    " components, the model's ", std::to_string(dqinc1::cvcncp(v)), ".");
    }
  }
  return "";
}

int open_base_file(const Routine& routine) {
  Status& status = routine.status();
  // The statement is looked for, and its "<cmf>" replaced, before a unit is taken and the suffix is asked for,
  // so that a run without it, or with a name that cannot be formed, stops with no unit to give back.
  CommandValue statement;
  if (qvcmdf()) statement = cmpsc("base analyse-closure file =", 'c', 5, status);
  if (routine.failed()) return 0;
  if (!statement.found) {
    routine.say(R"( \%\% Expect statement of the form %t\x   but did not find one on the Command file.)",
                R"("base analyse-closure file = * ;")");
    if (!routine.failed()) routine.fail("E-Base analyse-closure file not specified");
    return 0;
  }
  std::string name = statement.text;
  zgecmf(name, status);
  if (routine.failed()) return 0;
  const int unit = new_unit("BASSLU", status);
  if (routine.failed()) return 0;
  const std::string suffix = qvsuf("sln", status);
  if (routine.failed()) {
    Status own;
    free_unit(unit, own);
    return 0;
  }
  // Outside recovery mode the opener itself stops the run when the file cannot be opened, with its own
  // message and status; the status below is for a run in recovery mode, where the opener only reports that
  // the file is not open.
  const OpenResult opened = opflps(unit, "old", "unformatted", name, suffix, status);
  if (routine.failed() || !opened.opened) {
    free_unit(unit, status);
    if (!routine.failed()) routine.fail("E-Cannot open Base analyse-closure file");
    return 0;
  }
  return unit;
}

BaseClosure read_base_closure(int unit, const Routine& routine) {
  Status& status = routine.status();
  const int numbvc = dqinc1::numbvc;
  FileClosure closure;
  // A Solution file written as "4b" (debug option 184) is sound, but its closure cannot be read: the user's
  // choice of file is refused, where the reader of the closure would report a fault of the program.
  FixedText<2> write_type;
  qvflwt("rd", unit, write_type, status);
  if (routine.failed()) return {};
  if (write_type.trimmed() != "ha") {
    routine.say(R"(\n The base analyse-closure file '%t' was written as '%t':\x\n only a Solution file written as 'ha')"
                R"(\x gives the closure of its run.)",
                file_name_of(unit), write_type.trimmed());
    if (!routine.failed()) routine.fail("E-Can only read HA Solution file");
    return {};
  }
  rdensl(unit, false, std::max(dqinc5::mmlist, 1), false, closure, status);
  if (routine.failed()) return {};
  // Its lists are taken apart with the model's sizes: a file whose condensed variables are not the model's
  // would put components where they do not belong, or past the end of the lists. Such a file is another
  // model's, or damaged, which is no fault of the program: it is refused as the file's, not reported as an
  // internal error.
  if (const std::string problem = other_variables(closure.variables); !problem.empty()) {
    refuse_damaged_file(routine, unit, "", {at_header(unit, "VARS"), problem}, "E-KCVC/NUMCVC problem");
    return {};
  }
  std::vector<int> counts(static_cast<std::size_t>(std::max(numbvc, 1)));
  std::vector<int> list(static_cast<std::size_t>(std::max(dqinc5::mmlist, 1)));
  int entries = 0;
  rptrd(unit, "SHCK", "ha", numbvc, dqinc1::bvcncp.slice(1, std::max(numbvc, 1)), counts, entries, list, "MMLIST",
        status);
  if (routine.failed()) return {};
  // The shocked components of the condensed variables alone, in the list convention. The values to read are
  // counted over the backsolved variables too: SHOC holds one for every shocked component on the file, so a
  // file that shocks a backsolved variable (which this program never writes) is refused below, where reading
  // only the condensed variables' count would take its values for the wrong components.
  std::vector<int> shocked_counts;
  std::vector<int> shocked_list;
  std::int64_t shocked_total = 0;
  int b = 0;
  int condensed = 0;
  int next = 0;
  for (int v = 1; v <= dqinc1::numvc; ++v) {
    const char stat = dqinc1::vcstat(v);
    if (stat != 'c' && stat != 'b') continue;
    const int count = counts[static_cast<std::size_t>(b)];
    const int size = dqinc1::bvcncp(b + 1);
    const bool listed = count > 0 && count < size;
    if (stat == 'c') {
      ++condensed;
      shocked_counts.push_back(count);
      for (int k = 0; listed && k < count; ++k) shocked_list.push_back(list[static_cast<std::size_t>(next + k)]);
    }
    if (listed) next += count;
    shocked_total += count;
    ++b;
  }
  if (condensed != dqinc1::numcvc) {
    routine.internal_error("E-KCVC/NUMCVC problem");
    return {};
  }
  if (b != numbvc) {
    routine.internal_error("E-KBVC/NUMBVC problem");
    return {};
  }
  BaseClosure base;
  base.shocks.assign(static_cast<std::size_t>(std::max<std::int64_t>(shocked_total, 1)), 0.0f);
  const int values = static_cast<int>(shocked_total);
  getrmc(unit, "SHOC", base.shocks, {values, 1}, {values, 1}, status);
  if (routine.failed()) return {};
  base.shocks.resize(static_cast<std::size_t>(values));
  // The status string is built while the file is still open, not after it is closed: the check of its shocks
  // against it below names the file, and where on it they stand, when the two do not fit.
  closure.exogenous.list.resize(static_cast<std::size_t>(closure.exogenous.entries));
  base.status = component_status(std::span(closure.exogenous.counts).first(static_cast<std::size_t>(condensed)),
                                 closure.exogenous.list, shocked_counts, shocked_list, routine);
  if (routine.status().failed()) return {};
  if (std::ssize(base.shocks) != std::count(base.status.begin(), base.status.end(), 's')) {
    refuse_damaged_file(routine, unit, "",
                        {at_header(unit, "SHCK"), "Its shocks are not one to each shocked component."},
                        "E-Shocks of the closures do not add up");
    return {};
  }
  return base;
}

}  // namespace

void rebuild_policy_closure_shocks(const Routine& routine) {
  Status& status = routine.status();
  const int numcvc = dqinc1::numcvc;
  const std::vector<char> current =
      component_status(dqinc1::excmp.slice(1, std::max(numcvc, 1)), dqinc5::exlst.slice(1, dqinc5::texlst),
                       dqinc1::shcomp.slice(1, std::max(numcvc, 1)), dqinc5::shlst.slice(1, dqinc5::tshlst), routine);
  if (routine.failed()) return;
  const int unit = open_base_file(routine);
  if (status.failed()) return;
  const BaseClosure base = read_base_closure(unit, routine);
  Status own;
  close_and_free(unit, "keep", status.failed() ? own : status);
  if (status.failed()) return;

  std::vector<int> counts;
  std::vector<int> list;
  std::vector<float> shocks;
  std::size_t next_current = 0;
  std::size_t next_base = 0;
  std::size_t position = 0;
  for (int v = 1; v <= numcvc; ++v) {
    const int size = dqinc1::cvcncp(v);
    std::vector<int> shocked;
    for (int component = 1; component <= size; ++component, ++position) {
      const char now = current.at(position);
      const char before = base.status.at(position);
      float value = 0.0f;
      bool is_shocked = false;
      if (now == 's') {
        // Two descriptions of this rebuild disagree: by one, a policy closure equal to its base, with the same
        // shocks, keeps its shocks unmarked; by the rule for each component, one shocked in both closures is
        // marked whatever its two shocks are. We follow the rule, which the other cases agree with: the marker
        // is what tells the reader of the file that the base shocked the component too, so a policy closure
        // equal to its base shows it at each of its shocked components.
        is_shocked = true;
        const float own = dqinc5::shock(static_cast<std::int64_t>(++next_current));
        value = before == 'n' ? kShockedButEndogenousInBase : before == 's' ? kShockedInBoth : own;
        if (before == 's') ++next_base;
      } else if (now == 'y' && before != 'y') {
        is_shocked = true;
        value = before == 'n' ? kExogenousButEndogenousInBase : base.shocks.at(next_base++);
      } else if (before == 's') {
        ++next_base;
      }
      if (!is_shocked) continue;
      shocked.push_back(component);
      shocks.push_back(value);
    }
    counts.push_back(static_cast<int>(shocked.size()));
    if (!shocked.empty() && std::ssize(shocked) < size) list.insert(list.end(), shocked.begin(), shocked.end());
  }
  // The run's shocks are one to each of its shocked components, so that each is taken for its own component.
  if (next_current != static_cast<std::size_t>(dqinc5::tshock)) {
    return routine.internal_error("E-Shocks of the closures do not add up");
  }
  // The rebuilt shocks fall on exogenous components only, for which the lists were sized: lists too short for
  // them are a fault of the program, reported before they are overrun.
  incpar(std::ssize(list), dqinc5::mmlist, "MMLIST", status);
  if (!routine.failed()) incpar(std::ssize(shocks), dqinc5::mmshk, "MMSHK", status);
  if (routine.failed()) return;
  for (int v = 1; v <= numcvc; ++v) dqinc1::shcomp(v) = counts[static_cast<std::size_t>(v - 1)];
  for (std::size_t k = 0; k < list.size(); ++k) dqinc5::shlst(static_cast<std::int64_t>(k + 1)) = list[k];
  dqinc5::tshlst = static_cast<int>(list.size());
  for (std::size_t k = 0; k < shocks.size(); ++k) dqinc5::shock(static_cast<std::int64_t>(k + 1)) = shocks[k];
  dqinc5::tshock = static_cast<int>(shocks.size());
}

void write_zero_results(int retained, const Routine& routine) {
  const int unit = zgun1.slnun;
  const std::vector<float> zeros(static_cast<std::size_t>(std::max(retained, 1)), 0.0f);
  if (qvbas1::programslfilewritetype == "4b") {
    // As the cumulative solution of a run that simulates: the name, the number of values, then the values.
    if (!write_name_record(unit, "CUMS", routine)) return;
    if (!OutputRecord::tagged().integer(retained).write(unit, routine)) return;
    wr1r1b(unit, std::span<const float>(zeros).first(static_cast<std::size_t>(retained)), 1, retained,
           routine.status());
    return;
  }
  putrv(unit, "CUMS", zeros, 1, {retained, 1}, "Cumulative solution (cum-retained endogenous components only)",
        routine.status());
}

void end_closure_analysis(const Routine& routine) {
  Status& status = routine.status();
  const std::vector<std::string> analysed{"y"};
  put_solution_strings(zgun1.slnun, qvbas1::programslfilewritetype, "ANCL", analysed, 1,
                       "This is an analyse-closure Solution file", routine);
  if (routine.failed()) return;
  const std::string solution_name = file_name_of(zgun1.slnun);
  clnwhf(zgun1.slnun, "keep", status);
  if (routine.failed()) return;
  zglg1.solution_open = false;
  zglg1.solution_complete = true;
  // The files are meant to be loaded after the fatal error that ends the run, so they take their names now.
  commit_result_file(solution_name, status);
  // The SLC file holds the values of this first and only pass and is loaded together with the Solution file,
  // so it is finished here too: the clean-up after the error deletes only the files left unfinished.
  if (zgslc1.open) {
    qviefn(0, zgslc1.unit, "SLC file is", status);
    const std::string slc_name = file_name_of(zgslc1.unit);
    if (!routine.failed()) close_slc_file(zgslc1.unit, status);
    if (!routine.failed()) commit_result_file(slc_name, status);
    if (routine.failed()) return;
    zgslc1.open = false;
    zgslc1.complete = true;
  }
  const std::string_view simulation = zganalpolclosure.on ? "policy-closure-analyse" : "analyse-closure";
  routine.say(R"(\n \%\% Have now completed the %t case.\x\n  Are about to end with a fatal error.\x)"
              R"(\n  You should be able to load the SL4 and SLC %t.\n%t)",
              concat("\"simulation = ", simulation, " ;\""), "files into Cordane",
              " Good luck with sorting out your closure problem!");
  if (!routine.failed()) routine.fail("E-Solution contains closure and zero endogenous values");
}

}  // namespace yarv::multistep

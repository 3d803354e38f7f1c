// The top of the Solution file: the variables of the model, the simulation's description, closure and shocks,
// the components whose results the file keeps, the sets, and the CND Work file with the retained lists.

#include "closure/closure.h"
#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/cpch1.h"
#include "frame/common/cpin1.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog4.h"
#include "frame/common/zganalpolclosure.h"
#include "frame/common/zgclospluszeros.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgsubt1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/internal/closure_analysis.h"
#include "multistep/internal/pointer_lists.h"
#include "multistep/internal/solution_records.h"
#include "multistep/solution_file.h"
#include "multistep/step_results.h"

namespace yarv {
namespace {

using namespace multistep;

// The top is written once per run.
namespace solution_top {
inline bool written = false;
inline const StateReset state_reset{[] { written = false; }};
}  // namespace solution_top

// The exogenous, endogenous and shocked components of the condensed and backsolved variables: a condensed
// variable's from the closure, a backsolved variable wholly endogenous and unshocked.
struct Closure {
  PointerList exogenous, endogenous, shocked;
};

Closure closure_of_results_variables(const Routine& routine) {
  Closure closure;
  int condensed = 0;
  int next_ex = 0, next_end = 0, next_sh = 0;
  const auto take = [](PointerList& pointers, const Array<int>& list, int& next, int count, int components) {
    pointers.counts.push_back(count);
    if (count == components) return;
    for (int k = 1; k <= count; ++k) pointers.list.push_back(list(next + k));
    next += count;
  };
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    const char stat = dqinc1::vcstat(vcno);
    if (stat == 'b') {
      const int components = dqinc1::ncp(vcno);
      closure.exogenous.counts.push_back(0);
      closure.endogenous.counts.push_back(components);
      closure.shocked.counts.push_back(0);
      continue;
    }
    if (stat != 'c') continue;
    ++condensed;
    const int components = dqinc1::cvcncp(condensed);
    take(closure.exogenous, dqinc5::exlst, next_ex, dqinc1::excmp(condensed), components);
    take(closure.endogenous, dqinc5::endlst, next_end, dqinc1::endcmp(condensed), components);
    take(closure.shocked, dqinc5::shlst, next_sh, dqinc1::shcomp(condensed), components);
  }
  // One closure count per condensed or backsolved variable, as the Solution file lists them: others are a
  // fault of the program.
  if (std::ssize(closure.exogenous.counts) != dqinc1::numbvc) routine.internal_error("E-NUMBVC problem");
  return closure;
}

// All components of the condensed and backsolved variables, as a pointer list.
PointerList all_components() {
  PointerList all;
  for (int v = 1; v <= dqinc1::numbvc; ++v) all.counts.push_back(dqinc1::bvcncp(v));
  return all;
}

// The components that a Command-file statement chooses among the candidates (the components of class `from`)
// of the condensed and backsolved variables; without the statement, `default_code` decides, "d" meaning the
// endogenous components. Without a Command file the user chooses them at the terminal.
PointerList chosen_components(std::string_view from, const PointerList& candidates, std::string_view keyword,
                              char default_code, const PointerList& endogenous, const Routine& routine) {
  Status& status = routine.status();
  PointerList chosen;
  if (!qvcmdf()) {
    // The menu offers no "none": chss itself refuses a choice of no component and asks again, so the choice
    // that comes back is never empty and needs no "At least one component must be" check here. Two
    // descriptions disagree on such a choice outside recovery mode: chss's own asks again in any mode, the
    // other has the run fail. We follow chss's: the refusal is made inside the choice, before chss returns,
    // where the terminal dialogue is, and leaves nothing for this routine to refuse.
    chss_results(from, keyword, candidates.counts, candidates.list, chosen.counts, chosen.list, status);
    return routine.failed() ? PointerList{} : chosen;
  }
  const int numbvc = dqinc1::numbvc;
  std::int64_t components = 0;
  for (int v = 1; v <= numbvc; ++v) components += dqinc1::bvcncp(v);
  const std::vector<int> allowed = candidates.list.empty() ? std::vector<int>{0} : candidates.list;
  const std::vector<int> defaults = endogenous.list.empty() ? std::vector<int>{0} : endogenous.list;
  const ListRequest request{.required_text = from,
                            .keyword = keyword,
                            .default_code = default_code,
                            .allowed_counts = candidates.counts,
                            .allowed_list = allowed,
                            .default_counts = endogenous.counts,
                            .default_entries = static_cast<int>(endogenous.list.size()),
                            .default_list = defaults,
                            .backsolved = true};
  chosen.counts.assign(static_cast<std::size_t>(std::max(numbvc, 1)), 0);
  chosen.list.assign(static_cast<std::size_t>(std::max<std::int64_t>(components, 1)), 0);
  std::vector<char> flags(static_cast<std::size_t>(std::max<std::int64_t>(components, 1)), 'n');
  int entries = 0;
  cmchss(request, chosen.counts, entries, chosen.list, flags, status);
  if (routine.failed()) return {};
  chosen.counts.resize(static_cast<std::size_t>(numbvc));
  chosen.list.resize(static_cast<std::size_t>(entries));
  return chosen;
}

// Per variable the position of its first entry in a vector that holds the listed components only.
std::vector<int> start_positions(const PointerList& pointers) {
  std::vector<int> starts;
  int before = 0;
  for (const int count : pointers.counts) {
    starts.push_back(count > 0 ? before + 1 : 0);
    before += count;
  }
  return starts;
}

std::vector<int> padded(std::vector<int> values) {
  if (values.empty()) values.push_back(0);
  return values;
}

void write_variable_table(int unit, std::string_view write_type, const Routine& routine) {
  const int numvc = dqinc1::numvc;
  std::vector<std::string> names, statuses, types, labels;
  for (int v = 1; v <= numvc; ++v) {
    names.emplace_back(dqinc1::vcnam(v).view());
    const char stat = dqinc1::vcstat(v);
    statuses.emplace_back(1, stat == 'B' ? 's' : stat);
    types.emplace_back(1, dqinc1::vctp(v));
    labels.emplace_back(dqinc1::vclb(v).view());
  }
  std::vector<int> arguments, pointers;
  for (int v = 1; v <= numvc; ++v) {
    arguments.push_back(dqinc1::vcnind(v));
    pointers.push_back(dqinc1::vcstnp(v));
  }
  const int nvcstn = dqinc1::nvcstn;
  std::vector<int> sets;
  for (int k = 1; k <= nvcstn; ++k) sets.push_back(dqinc1::vcstn(k));
  put_solution_strings(unit, write_type, "VCNM", names, 15, "VCNAM(NUMVC) - names of all the variables", routine);
  put_solution_integers(unit, write_type, "VCNI", arguments, "VCNIND(NUMVC) - how many arguments each variable has",
                        routine);
  put_solution_integers(unit, write_type, "VCSP", pointers,
                        "VCSTNP(NUMVC) - pointers into VCSTN array for each variable", routine);
  put_solution_integers(unit, write_type, "VCSN", sets,
                        "VCSTN(NVCSTN) - set numbers arguments range over var1,var2 etc", routine);
  put_solution_strings(unit, write_type, "VCS0", statuses, 1,
                       "VCSTAT(NUMVC) - c=condensed b=backsolved o=omitted s=subbed out", routine);
  put_solution_strings(unit, write_type, "VCT0", types, 1, "VCTP(NUMVC) p=%-change, c=change", routine);
  put_solution_strings(unit, write_type, "VCL0", labels, 80, "VCLB(NUMVC) - Labelling information for variables",
                       routine);
}

void write_description(int unit, std::string_view write_type, const Routine& routine) {
  std::vector<std::string> lines;
  for (int k = 1; k <= verbal_description::numdes; ++k) lines.emplace_back(verbal_description::desc(k).view());
  put_solution_strings(unit, write_type, "VDSC", lines, verbal_description::kLineWidth,
                       "Verbal description of this simulation", routine);
}

void write_sets(int unit, const Routine& routine) {
  Status& status = routine.status();
  const HeaderEchoOff echo_off(status);
  const std::string_view write_type = qvbas1::programslfilewritetype;
  // All sets and subsets are kept in this file; the flags are valid, so that a set of unknown size keeps the
  // room of its elements among the names.
  wrsts(unit, write_type, true, false, status);
  const int numst = dqinc5::numst;
  std::vector<int> starts;
  std::vector<std::string> stems;
  for (int s = 1; s <= numst; ++s) {
    starts.push_back(dqinc5::stist(s));
    stems.emplace_back(dqinc5::stistm(s).view());
  }
  put_solution_integers(unit, write_type, "SIST", starts, "STIST - intertemporal set start positions", routine);
  put_solution_strings(unit, write_type, "STIM", stems, 6, "STISTM - intertemporal set element stems", routine);
  // The element writer's own order stands, here as on the Equations file: ELST, under "4b" the per-set
  // headers Eddd, then STEL and after it ELAD, the addresses into the names just written.
  if (!status.failed()) wrstel(unit, write_type, true, false, true, status);
  if (!status.failed()) wrssmp(unit, write_type, true, false, status);
}

// A "4b" array of one short record: the name record, then one record of the blank tag and the fields.
void write_short_array(int unit, std::string_view header, const OutputRecord& fields, const Routine& routine) {
  if (write_name_record(unit, header, routine)) (void)fields.write(unit, routine);
}

// The closure, the shocks and the retained components of the condensed and backsolved variables. Under "4b"
// the lists follow their counts in one array, the shock values follow the shocked components' array, and
// PSHK is left out.
void write_closure_and_shocks(int unit, std::string_view write_type, char ssl, const Closure& closure,
                              const PointerList& retained, const Routine& routine) {
  Status& status = routine.status();
  const bool ha = write_type == "ha";
  write_pointer_list(unit, write_type, "OREX", "Exogenous components (condensed+backsolved)", closure.exogenous,
                     status);
  if (status.failed()) return;
  write_pointer_list(unit, write_type, "ORND", "Endogenous components (condensed+backsolved)", closure.endogenous,
                     status);
  if (status.failed()) return;
  const std::vector<float> harwell{zgpf1.harwell_u};
  if (ha) {
    putrv(unit, "UVAL", harwell, 1, {1, 1}, "Value of Harwell U parameter", status);
  } else {
    write_short_array(unit, "UVAL", OutputRecord::tagged().real(zgpf1.harwell_u), routine);
  }
  if (status.failed()) return;
  write_pointer_list(unit, write_type, "SHCK", "Shocked components (condensed+backsolved)", closure.shocked, status);
  if (status.failed()) return;
  const int tshock = dqinc5::tshock;
  const std::vector<float> none{0.0f};
  const std::span<const float> shocks =
      tshock > 0 ? std::span<const float>(dqinc5::shock.slice(1, tshock)) : std::span<const float>();
  if (ha) {
    putiv(unit, "PSHK", padded(start_positions(closure.shocked)), 1, {dqinc1::numbvc, 1},
          "Start pos of shocks for vars [header VARS] in shocks [header SHOC]", status);
    if (status.failed()) return;
    putrv(unit, "SHOC", tshock > 0 ? shocks : std::span<const float>(none), 1, {tshock, 1},
          "Shock values (nonzero ones only)", status);
  } else if (!status.failed()) {
    wr1r1b(unit, shocks, 1, tshock, status);
  }
  if (status.failed()) return;
  const char answer = ssl != 'n' || zgsubt1.nsubtoac > 0 ? 'b' : 'y';
  const std::vector<std::string> letters{std::string(1, answer), "n"};
  if (ha) {
    put_strings(unit, "CINA", letters, 1, "Cumulative answer (b=cum+subtotals, y=cum only) and Indiv col answer",
                status);
  } else {
    write_short_array(unit, "CINA", OutputRecord::tagged().text(letters[0]).text(letters[1]), routine);
  }
  if (status.failed()) return;
  write_pointer_list(unit, write_type, "CMND", "Cumulatively-retained endogenous components (condensed+backsolved)",
                     retained, status);
  put_solution_integers(unit, write_type, "PCUM", start_positions(retained),
                        "Start pos of results for vars [header VARS] in cum've or subtot sols", routine);
}

void read_shocks_again(const Routine& routine) {
  Status& status = routine.status();
  qvrew(zgun1.swkun, status);
  if (routine.failed()) return;
  const int count =
      read_shock_values(zgun1.swkun, "SHOC", dqinc5::shock.slice(1, dqinc5::shock.size()), routine);
  if (status.failed()) return;
  // Shocks that do not match their count would be written against the wrong components.
  if (count != dqinc5::tshock) routine.internal_error("E-TSHOCK problem");
}

}  // namespace

void zgbvc1(Status& status) {
  const Routine routine("ZGBVC1", status);
  // The reports of too little room are made on the heap: a lack of memory for them is this routine's
  // allocation failure.
  with_work_arrays(routine, [&] {
    int b = 0;
    int entries = 0;
    for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
      const char stat = dqinc1::vcstat(vcno);
      if (stat != 'c' && stat != 'b') continue;
      ++b;
      // The room of the tables of the condensed and backsolved variables is tested before they are written,
      // so that a lack of it is told by the name of its capacity.
      if (b > dqinc1::mmnbvc) return routine.internal_error("E-MMNBVC error");
      const int arguments = dqinc1::vcnind(vcno);
      dqinc1::bvcnin(b) = arguments;
      // The room of the argument sets is the count that the Auxiliary files give for them: too little of it
      // means that those files' count and their variable tables disagree, the files' damage and not the
      // program's fault.
      if (entries + arguments > dqinc1::dbvcsn) return refuse_damaged_files(routine, "E-DBVCSN error");
      for (int k = 0; k < arguments; ++k) dqinc1::bvcstn(++entries) = dqinc1::vcstn(dqinc1::vcstnp(vcno) + k);
    }
  });
}

namespace {

// The work of zgssim, whose trace line is the routine's.
void write_top(std::string_view part, char ssl, const Routine& routine) {
  Status& status = routine.status();
  if (part != "all" && part != "notstss" && part != "juststss") {
    return routine.internal_error({"E-Unexpected ACTION:", part});
  }
  const int unit = zgun1.slnun;
  const std::string_view write_type = qvbas1::programslfilewritetype;
  // Two descriptions disagree on another write type: one writes no VDSC for it and goes on, the other has every
  // writer of this file's headers refuse it. We refuse it first, before anything is asked or written (so also
  // for "juststss" and in the accurate run): the set-up gives this file only "ha" or "4b", so another value is a
  // fault of the program, and going on would write the other headers in a form no reader knows.
  if (write_type != "ha" && write_type != "4b") {
    return routine.internal_error({"E-Unexpected WriteType:", write_type});
  }
  if (part == "juststss") {
    write_sets(unit, routine);
    return routine.trace();
  }
  if (cplog1.accurate_run) return;
  if (cplog1.approx_run && cplog2.redo_step) return routine.internal_error("E-Expect CPRDOS false here");
  if (dqinc1::scshm) return routine.internal_error("E-Expect SCSHM false");
  // Checked before anything is asked or read (not after the choices): a second call would otherwise ask the
  // user again and rebuild the shocks of a policy-closure analysis a second time before it failed.
  if (solution_top::written) return routine.internal_error("E-Top of Solution file written twice");
  solution_top::written = true;
  if (dqinc1::fmrhsc) {
    read_shocks_again(routine);
    if (routine.failed()) return;
  }
  if (zganalpolclosure.on) rebuild_policy_closure_shocks(routine);
  if (routine.failed()) return;

  zgbvc1(status);
  if (routine.failed()) return;
  const Closure closure = closure_of_results_variables(routine);
  if (routine.failed()) return;

  // The cumulatively-retained endogenous components.
  if (qvcmdf()) {
    routine.say(R"(\n CUMULATIVELY-RETAINED ENDOGENOUS\n%s\n)", " --------------------------------");
    if (routine.failed()) return;
  }
  const PointerList retained = chosen_components("endogenous", closure.endogenous, "cumulatively-retained endogenous",
                                                 'a', closure.endogenous, routine);
  if (routine.failed()) return;
  dqinc5::tcnlst = static_cast<int>(retained.list.size());

  // Two routines' descriptions disagree on the settings that a description from the Command file states: the
  // description's own routines take the method and steps of the calculation under way (dqinc1::method,
  // dqinc5::mstsl), this writer the user's method, calculations and automatic-accuracy switch as saved at set-up
  // (cpch1, cpin1, cplog4). We follow this writer: in a simulation with complementarities the top is written in
  // the approximate run, whose one Euler calculation without automatic accuracy is the program's own and not the
  // simulation that the user's description and the Solution file record. The description typed at the terminal
  // is given the calculation under way, with the main program's automatic-accuracy switch, as both say.
  if (qvcmdf()) {
    const MethodLine users{.method = cpch1.method,
                           .steps = std::span(cpin1.mstsl).first(std::clamp(cpin1.nmstsl, 0, 3)),
                           .subintervals = zgpf1.nsubint,
                           .automatic_accuracy = cplog4.automatic_accuracy};
    fqvdcf(users, status);
  } else {
    const int calculations = std::clamp(zgpf1.nmstsl, 0, 3);
    const MethodLine current{.method = dqinc1::method.view(),
                             .steps = calculations > 0 ? std::span<const int>(dqinc5::mstsl.slice(1, calculations))
                                                       : std::span<const int>(),
                             .subintervals = zgpf1.nsubint,
                             .automatic_accuracy = zgrcw1.automatic_accuracy};
    vbdsc(current, status);
  }
  if (routine.failed()) return;

  // The XAC-retained components, for the report of extrapolations: any components, by default the endogenous
  // ones.
  const bool xac_wanted = cpin1.nmstsl > 1 || zgdebg::debg(1);
  PointerList xac;
  if (xac_wanted) {
    if (qvcmdf() || zgpf1.select_xac_variables) {
      xac = chosen_components("all", all_components(), "XAC-retained", 'd', closure.endogenous, routine);
      if (routine.failed()) return;
    } else {
      xac = closure.endogenous;
      routine.say(R"(\n  Total number (of components) chosen to\x\n   be XAC-retained is %i.\n)",
                  static_cast<int>(xac.total()));
    }
    dqinc5::tsxlst = static_cast<int>(xac.list.size());
  }

  {
    // Written without the echo of headers, like the sets after it: the main program has the echo off at this
    // point of the first pass anyway, and the top is one file's preamble, not activity to report header by
    // header. The setting found is restored.
    const HeaderEchoOff echo_off(status);
    write_variable_table(unit, write_type, routine);
    if (!status.failed()) wmodel(unit, write_type, status);
    write_description(unit, write_type, routine);
    if (!status.failed()) wrvars(unit, write_type, 'b', dqinc1::bvcnam.slice(1, dqinc1::numbvc), dqinc1::bvcncp.slice(1, dqinc1::numbvc),
           status);
    if (!status.failed()) write_closure_and_shocks(unit, write_type, ssl, closure, retained, routine);
    if (routine.failed()) return;
  }
  if (analysing_closure()) {
    write_zero_results(static_cast<int>(retained.total()), routine);
    if (routine.failed()) return;
  }
  if (part == "all") write_sets(unit, routine);
  if (routine.failed()) return;
  zgwcva('b', unit, write_type, false, status);
  if (routine.failed()) return;

  int condensed = 0;
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    dqinc1::smnd(vcno) = 'n';
    if (dqinc1::vcstat(vcno) != 'c') continue;
    ++condensed;
    if (dqinc1::endcmp(condensed) > 0 || dqinc1::shcomp(condensed) > 0) dqinc1::smnd(vcno) = 'y';
  }
  if (analysing_closure()) return end_closure_analysis(routine);

  write_cnd_file(retained, xac_wanted ? &xac : nullptr, routine);
  if (routine.failed()) return;
  // The number of retained components, not of all endogenous ones: the results headers hold TCNDR values per
  // column, and the cumulative solution checks the retained components against it.
  dqinc1::tcndr = static_cast<int>(retained.total());
}

}  // namespace

void zgssim(std::string_view part, char ssl, const PassContext&, const SimulationSetup&, Status& status) {
  const Routine routine("ZGSSIM", status);
  // The closure, the choices and the headers' values are built in work vectors of this routine: a lack of
  // memory for them is its own allocation failure.
  with_work_arrays(routine, [&] { write_top(part, ssl, routine); });
}

}  // namespace yarv

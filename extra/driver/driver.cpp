// The extra-statement driver: finds the extra statements of the Command file and has each processed.
#include <algorithm>
#include <array>
#include <ranges>
#include <string>

#include "cmdfile/cmdfile.h"
#include "extra/extra_statements.h"
#include "extra/internal/processors.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

constexpr std::array<std::string_view, 7> kKeywords{"xfile",    "xset",      "xsubset", "xwrite",
                                                    "xdisplay", "xtransfer", "xpostsim"};

std::string_view keyword_of(int statement) {
  if (statement_taken(statement)) return {};
  const std::string_view text = statement_text(statement);
  const std::string_view first = text.substr(0, text.find(' '));
  const auto found = std::ranges::find(kKeywords, first);
  return found == kKeywords.end() ? std::string_view{} : *found;
}

bool is_postsim_flag(char flag) { return flag == 'n' || flag == 'y'; }

// Reports every set and subset that is marked as neither ordinary nor post-simulation.
bool postsim_flags_are_valid(const Routine& routine) {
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
    routine.say(R"( \n \%\% SSPOSTSIM(%i)="%t" - bad value\x STNAM(LITSN)="%t" and STNAM(BIGSN)="%t" here)",
                subset, sspostsim(subset), stnm(ssltsn(subset)), stnm(ssbgsn(subset)));
  }
  return valid;
}

// The name of a work file of the run: the Command file's root with the kind's suffix, else a temporary one.
std::string work_file_name(std::string_view kind, Status& status) {
  const std::string suffix = qvsuf(kind, status);
  if (status.failed()) return {};
  const CommandFileRoot root = zgcmrt();
  // A temporary name is made only when there is no root to name the file by: making one only looks for a
  // free name, which the root's name would replace.
  if (!root.found) return qvtmpn(suffix);
  return concat(root.root, suffix).substr(0, 512);
}

bool inf_open = false;
const StateReset inf_open_reset{[] { inf_open = false; }};

void open_work_files(const Routine& routine) {
  Status& status = routine.status();
  const WorkFileOpenings work;
  zgun1.exsun = new_unit("EXSUN", status);
  if (routine.failed()) return;
  const std::string exs_name = work_file_name("exs", status);
  if (routine.failed()) return;
  zglg1.exs_open = opflpn(zgun1.exsun, exs_name, "new", "unformatted", status);
  if (routine.failed()) return;
  if (!zglg1.exs_open) return routine.fail("E-Unable to open EXS file");
  const std::string inf_name = work_file_name("inx", status);
  if (routine.failed()) return;
  inf_open = opflpn(units1.infun, inf_name, "new", "formatted", status);
  if (routine.failed()) return;
  if (!inf_open) return routine.fail("E-Unable to open INF file");
}

void zgpebg(Status& status) {
  const Routine routine("ZGPEBG", status);
  // The openings of the two work files are not echoed; the echo comes back once both are open, and a failure,
  // which ends the run, leaves it off.
  qvsefo(false);
  // The names of the work files are made on the heap (a long Command-file root does not fit in place): memory
  // refused for one is this routine's allocation failure, with its trace line, not an exception past it.
  with_work_arrays(routine, [&] { open_work_files(routine); });
  if (routine.failed()) return;
  qvsefo(true);
  pflgl.semchk = true;
  pflgl.allok = true;
}

void zgpend(bool records_written, Status& status) {
  const Routine routine("ZGPEND", status);
  clseq(units1.infun, "delete", status);
  inf_open = false;
  if (routine.failed()) return;
  if (!pflgl.allok) {
    // The lines are made on the heap: a lack of memory for them is this routine's allocation failure.
    with_work_arrays(routine, [&] {
      routine.say(R"(\n \%\% Stopping because errors have been found in\n%s)",
                  R"(  the "extra" Zuvel-like statements on the Command file.)");
      if (!routine.failed()) routine.fail(R"(E-Errors found in "extra" statements on Command file)");
    });
    return routine.trace();
  }
  if (!records_written) return;
  if (!OutputRecord::tagged().text("dn").write(zgun1.exsun, routine)) return;
  qvrew(zgun1.exsun, status);
  routine.trace();
}

// A new row of a table, checked against its capacity.
bool room_for(const Routine& routine, int needed, int capacity, std::string_view name) {
  incpar(needed, capacity, name, routine.status());
  return !routine.failed();
}

void mark_added_subsets(char postsim) {
  for (int subset = nssbfi + 1; subset <= numss; ++subset) sspostsim(subset) = postsim;
}

void process(const Routine& routine, ExtraRun& run, std::string_view keyword) {
  Status& status = routine.status();
  const int ig = numig;
  if (keyword == "xfile") {
    igtp(ig) = "fl";
    igpostsim(ig) = zbsdec::dfpostsim;
    if (!room_for(routine, numfl + 1, mmnfl, "MMNFL")) return;
    zgpefl(run, status);
    ncsrig(ig) = 0;
  } else if (keyword == "xset") {
    igtp(ig) = "st";
    if (!room_for(routine, numst + 1, mmnst, "MMNST")) return;
    zgpest(run, status);
    // A statement that fails with an error may have added no set: marking then would change the flag of the
    // set before it, a model's own set among them, and the run stops at the end in any case.
    if (status.failed()) return;
    // The last set takes the flag, as does every relation that its statement implied. A faulty statement in a
    // table without sets leaves no last set to mark.
    if (numst > 0) stpostsim(numst) = zbsdec::dfpostsim;
    mark_added_subsets(zbsdec::dfpostsim);
  } else if (keyword == "xsubset") {
    igtp(ig) = "ss";
    igpostsim(ig) = zbsdec::dfpostsim;
    if (!room_for(routine, numss + 1, mmnss, "MMNSS")) return;
    zgpess(run, status);
    ncsrig(ig) = 0;
    // Only the relation that the statement added is marked. A faulty statement adds none, and then no earlier
    // relation (the model's own included) has its flag changed; the run stops at the end in any case.
    if (!status.failed()) mark_added_subsets(zbsdec::dfpostsim);
  } else if (keyword == "xwrite" || keyword == "xdisplay") {
    const std::string_view kind = keyword == "xwrite" ? "wr" : "ds";
    igtp(ig) = kind;
    zgpe3t(run, kind, status);
  } else if (keyword == "xtransfer") {
    igtp(ig) = "tr";
    igpostsim(ig) = zbsdec::dfpostsim;
    zgpetr(run, status);
    ncsrig(ig) = 0;
  } else {
    igtp(ig) = "ps";
    igpostsim(ig) = zbsdec::dfpostsim;
    // The statement store ends every statement with its ";", so a text that ends inside a POSTSIM statement is
    // a fault of the program, as it is for the other kinds: taken in silence, an unfinished statement would
    // pass as correct.
    if (!zbsps(status) && !status.failed()) routine.internal_error("E-EOF error");
    ncsrig(ig) = 0;
  }
}

void leave_by_error_path() {
  Status own;
  if (inf_open) clseq(units1.infun, "delete", own);
  inf_open = false;
}

bool check_extra_statements(bool extras_allowed, int& numds, int eltun, const Routine& routine) {
  Status& status = routine.status();
  routine.say(R"(\n [Starting to check "extra" statements %t.]\n)", "on the Command file");
  if (routine.failed()) return false;
  units1 = {.infun = new_unit("INFUN", status), .records = 0, .eltun = eltun};
  if (routine.failed()) return false;
  // The table of index names holds the model's own, which the arithmetic error report names the indices of a
  // failing formula by: the extra statements enter theirs after them, and search only their own, instead of
  // starting the table afresh, so that the model's names are still there when a formula fails later.
  zbsdec::model_indices = numin;
  // The two switches that the driver would set for the expression rewriters are not kept: the rewriters of
  // this program read no such switch.
  pflgl = {};
  zbsdec::rqszub = false;
  zbsdec::dfpostsim = zbsdec::currentpostsim = 'n';
  ExtraRun run{.numds = numds};
  // The coefficient lists of the statements lie one after another in csrig, so the entries in use are the sum
  // of their lengths; the main program keeps no count of its own, and reads the lengths afterwards.
  for (int ig = 1; ig <= numig; ++ig) run.csrig_fill += ncsrig(ig);
  // The work files are made whether or not the Command file has extra statements.
  zgpebg(status);
  if (routine.failed()) return leave_by_error_path(), false;
  run.exsun = zgun1.exsun;
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    const std::string_view keyword = keyword_of(statement);
    if (keyword.empty()) continue;
    if (!extras_allowed) {
      routine.say(
          R"(\n Cannot have "extra" statements here.\x\n (These can only be allowed if you rerun Zuvel\n%s)",
          "  without selecting option NXS at the Code stage.)");
      if (!routine.failed()) {
        status = "E-Extra statements not allowed";
        routine.trace();
      }
      return leave_by_error_path(), false;
    }
    ++numig;
    start_reading(statement, static_cast<int>(keyword.size()) + 1);
    nssbfi = numss;
    if (!room_for(routine, numig, mmnig, "MMNIG")) return leave_by_error_path(), false;
    zbsdec::qvok = true;
    process(routine, run, keyword);
    if (routine.failed()) return leave_by_error_path(), false;
  }
  zgpend(run.records_written, status);
  if (routine.failed()) return leave_by_error_path(), false;
  const bool flags_valid = postsim_flags_are_valid(routine);
  if (routine.failed()) return false;
  if (!flags_valid) {
    status = "E-Bad ST/SSPOSTSIM - see earlier messages";
    qvpger(0);
    routine.trace();
    return false;
  }
  routine.say(R"(\n [Finished checking "extra" statements %t.]\n)", "on the Command file");
  routine.trace();
  return run.records_written;
}

}  // namespace

// The lines of the reports, the texts of the statements and the lists of their work are made on the heap:
// memory refused for one of them is this routine's allocation failure, with its trace line, and not an
// exception past it. The INF work file is then deleted, as on the routine's other ways out after a failure.
bool zgpeac(bool extras_allowed, int& numds, int eltun, Status& status) {
  const Routine routine("ZGPEAC", status);
  bool written = false;
  bool finished = false;
  with_work_arrays(routine, [&] {
    written = check_extra_statements(extras_allowed, numds, eltun, routine);
    finished = true;
  });
  if (!finished) leave_by_error_path();
  return written;
}

}  // namespace yarv

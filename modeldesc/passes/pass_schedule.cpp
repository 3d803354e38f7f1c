#include "modeldesc/pass_schedule.h"

#include <algorithm>
#include <string>
#include <vector>

#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog1a.h"
#include "frame/common/dolevl.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgrcw2.h"
#include "modeldesc/dqinc1.h"
#include "modeldesc/internal/table_reader.h"
#include "modeldesc/run_tables.h"

namespace yarv {
namespace {

using namespace dqinc1;
using namespace dqinc5;

// What kind of pass this is.
bool first_step() { return zgpf1.kpass == 1 && zgpf1.kmstsl == 1 && zgpf1.ksint == 1; }
bool opening_pass() { return first_step() || zgprei.prelim; }
bool sets_pass() { return zgprei.prelim || zgpostsim1.postsimpass2; }
bool postsim_statements_run() { return zgpostsim1.postsimpass2 || zgpostsim1.postsimpass3; }
bool simulation_step() { return !zgprei.prelim && !zgpostsim1.postsimpass1 && !postsim_statements_run(); }
bool do_all() { return zgdebg::debg(14); }

// Only an entry that is a coefficient's number is marked, or looked at as a mark or a mapping. Below 1 the
// lists hold the marks of the sets pass and of assertions, minus the numbers of variables and minus that of
// the set an extra write of a set writes, and a variable without levels has 0. Above the coefficients can lie
// the entry of a write of a variable, which is the variable's number and marks nothing, and that of a damaged
// write of a coefficient, which names no coefficient.
bool is_coefficient(int entry) { return entry >= 1 && entry <= numcs; }
bool marked(int entry) { return is_coefficient(entry) && cscalc(entry) == 'y'; }
bool is_mapping(int entry) { return is_coefficient(entry) && csmpdm(entry) > 0 && csmpcd(entry) > 0; }

void mark(int entry) {
  if (is_coefficient(entry)) cscalc(entry) = 'y';
}

void mark_all(std::span<const int> entries) { std::ranges::for_each(entries, mark); }

// Mappings are worked out once, with the sets they belong to.
bool mapping_due(char postsim) {
  return postsim == 'y' ? postsim_statements_run() : postsim == 'n' && opening_pass();
}

void mark_wanted_coefficients(const PassRequest& request) {
  for (int c = 1; c <= numcs; ++c) {
    const bool for_mapping = is_mapping(c) && csmptp(c)[1] == 'p' && mapping_due(cspostsim(c));
    const bool for_file = !csow(c) && (request.file_pass ? cspostsim(c) == 'n' : request.updated_file_pass);
    const bool for_update = simulation_step() && pgdsim && csnud(c) == 'y';
    if (for_mapping || for_file || for_update) mark(c);
  }
  // A program without a linear system has no rows for its variables.
  for (int v = 1, start = 1; v <= std::min(numvc, mmnvc); start += ncsmvc(v++)) {
    if (dolevl.wanted && first_step()) mark(vclev(v));
    if (simulation_step() && request.equations && smnd(v) == 'y') mark_all(csmvc.slice(start, ncsmvc(v)));
  }
}

struct Group {
  int number = 0;
  std::span<const int> list;
  int write_number = 0;  // of a write: its row of the write table

  bool is(std::string_view type) const { return igtp(number) == type; }
  bool postsim() const { return igpostsim(number) == 'y'; }
  bool of_this_pass() const { return igpostsim(number) == (postsim_statements_run() ? 'y' : 'n'); }
  int first() const { return list.empty() ? 0 : list[0]; }
  std::span<const int> others() const { return list.subspan(list.empty() ? 0 : 1); }
  bool done() const { return doig(number) == 'y'; }
  void set_done(bool done) const { doig(number) = done ? 'y' : 'n'; }
  bool is_paired_read() const { return is("rd") && list.size() == 2; }
  // The reader of the tables lets a formula's number among the formulas be 0: such a formula has no flags of
  // its own, and is taken as using neither the RAS procedure nor a random function.
  char formula_flag(const Array<char>& flags) const {
    return igtbn(number) >= 1 ? flags(igtbn(number)) : 'n';
  }
};

int writes_among(int groups) {
  int writes = 0;
  for (int g = 1; g <= groups; ++g) writes += igtp(g) == "wr" ? 1 : 0;
  return writes;
}

// The lists of the groups lie back to back in csrig and are reached by a running offset, from the total
// length of all lists when walking backwards: no table of where each list starts is kept. False when the total
// cannot be taken; the routine has then failed. The visit returns false to stop the walk.
template <class Visit>
bool walk_backwards(const Routine& routine, Visit&& visit) {
  std::int64_t end = inttot(numig, ncsrig, routine.status());
  if (routine.failed()) return false;
  for (int g = numig, writes = writes_among(numig); g >= 1; --g) {
    end -= ncsrig(g);
    const Group group{g, csrig.slice(end + 1, ncsrig(g)), writes};
    if (group.is("wr")) --writes;
    if (!visit(group)) break;
  }
  return true;
}

template <class Visit>
void walk_forwards(int last, Visit&& visit) {
  for (int g = 1, start = 1, writes = 0; g <= last; start += ncsrig(g++)) {
    if (igtp(g) == "wr") ++writes;
    visit(Group{g, csrig.slice(start, ncsrig(g)), writes});
  }
}

class Scheduler {
 public:
  Scheduler(const Routine& routine, const PassRequest& request) : routine_(routine), request_(request) {}

  void run() {
    do {
      const bool walked = walk_backwards(routine_, [&](const Group& group) {
        if (group.of_this_pass()) decide(group);
        return !routine_.status().failed();
      });
      if (!walked || routine_.status().failed()) return;
      if (opening_pass() && !join_reads()) return;
    } while (sets_pass() && add_free_outputs());
  }

 private:
  void decide(const Group& group) {
    if (group.is("ds")) decide_output(group, request_.displays);
    if (group.is("wr")) decide_output(group, request_.writes);
    if (group.is("rd")) decide_read(group);
    if (group.is("fm")) decide_formula(group);
    if (group.is("st") && (group.postsim() ? zgpostsim1.postsimpass2 : zgprei.prelim)) mark_all(group.list);
    if (group.is("zd")) {
      if (group.list.size() > 1) return routine_.internal_error("E-NCSIV/zd problem");
      mark(group.first());
    }
  }

  void decide_output(const Group& group, const OutputSwitches& switches) const {
    tsteqi(std::ssize(group.list), 1, "E 1 110", routine_.status());
    if (routine_.failed() || sets_pass() || zgpostsim1.postsimpass1) return;
    const bool wanted = switches.run && (switches.model || group.number > request_.numig0);
    const bool due = zgpostsim1.postsimpass3 || first_step() || switches.every_step ||
                     (cplog1.accurate_run && !cplog1a.past_first_writes);
    group.set_done(wanted && due);
    if (!group.done() || group.first() <= 0) return;
    const char source = group.is("wr") ? wrvltp(group.write_number) : 'c';
    if (source != 'c' && source != 'v') {
      // The model's own writes come from the Auxiliary Table file: there a wrong letter is the file's fault.
      if (group.number <= request_.numig0) return refuse_damaged_files(routine_, "E-Expect WRVLTP to be c or v");
      return routine_.internal_error("E-Expect WRVLTP to be c or v");
    }
    if (source == 'c') mark(group.first());
  }

  static bool read_due(const Group& group) {
    if (is_mapping(group.first())) return mapping_due(igpostsim(group.number));
    return do_all() || marked(group.first()) ||
           (group.postsim() ? zgpostsim1.postsimpass3 : zgpostsim1.postsimpass1) ||
           (zgprei.prelim && group.is_paired_read() && group.list[1] == kSetsPassMark);
  }

  static void decide_read(const Group& group) {
    if (read_due(group)) group.set_done(true);
    if (group.done()) mark(group.first());
  }

  bool formula_needed(const Group& group) {
    const int result = group.first();
    if (result == kAssertionMark) return request_.assertions && !sets_pass();
    if (is_mapping(result)) return mapping_due(igpostsim(group.number));
    const bool needed = result == kSetsPassMark ? sets_pass() : do_all() || marked(result);
    if (needed && group.formula_flag(fmhasrandom) == 'y') random_seen_ = true;
    return needed;
  }

  // A random formula draws the same numbers only if every earlier one has drawn its own.
  bool keeps_random_sequence(const Group& group) const {
    return random_seen_ && group.formula_flag(fmhasrandom) == 'y' &&
           (group.postsim() ? zgpostsim1.postsimpass2 : opening_pass());
  }

  // The RAS procedure has three further results, at the end of its list or just before the last entry.
  bool ras_result_needed(const Group& group) const {
    const char ras = group.formula_flag(fmhasras);
    if (ras != 'y' && ras != 'Y') return false;
    if (group.list.size() != 7 && group.list.size() != 8) {
      routine_.say("  [NCSIV=%i]", group.list.size());
      if (!routine_.failed()) routine_.internal_error("E-Unexpected NCSIV for RAS formula");
      return false;
    }
    return std::ranges::any_of(group.list.last(ras == 'y' ? 3 : 4).first(3), marked);
  }

  bool recomputed_after_simulation(const Group& group) const {
    if (group.first() < 1) return false;
    return group.postsim() ? zgpostsim1.postsimpass3
                           : zgpostsim1.postsimpass1 && group.first() <= request_.nucs;
  }

  void decide_formula(const Group& group) {
    const int result = group.first();
    if (result < 1 && result != kSetsPassMark && result != kAssertionMark)
      return routine_.internal_error("E-Unexpected CSNO here");
    const bool needed = formula_needed(group);
    const bool for_ras = ras_result_needed(group);
    if (routine_.status().failed()) return;
    if (needed || for_ras || keeps_random_sequence(group) || recomputed_after_simulation(group)) {
      group.set_done(true);
      // An entry above the number of coefficients is refused with those below 1: marking it would write
      // beyond CSCALC. On the passes that skip entries below 1, mark() passes over it too.
      if (!postsim_statements_run() && !std::ranges::all_of(group.others(), is_coefficient)) {
        return routine_.internal_error("E-Expect CSRIG positive except on PostSimPass3 or 2");
      }
      mark_all(group.others());
    }
    if (group.done()) mark(result);
  }

  // Reads that share their second entry take their data from one file in sequence, so a later one
  // needs the earlier ones.
  bool join_reads() const {
    return walk_backwards(routine_, [](const Group& read) {
      if (!read.is_paired_read() || !read.done()) return true;
      walk_forwards(zgprei.prelim ? numig : read.number - 1, [&read](const Group& other) {
        if (other.is_paired_read() && other.list[1] == read.list[1]) other.set_done(true);
      });
      return true;
    });
  }

  static bool has_its_values(const Group& assertion) {
    return std::ranges::all_of(assertion.others(), [](int entry) {
      return !is_coefficient(entry) || (!zgprei.prelim && cspostsim(entry) != 'y') || marked(entry);
    });
  }

  // On a pass that builds sets, also does the assertions and writes whose coefficients are calculated
  // anyway. True when it has added one.
  bool add_free_outputs() const {
    bool added = false;
    walk_forwards(numig, [&](const Group& group) {
      const bool was_done = group.done();
      if (group.is("fm") && group.first() == kAssertionMark) {
        group.set_done(group.of_this_pass() && zgbas1::doasch != 'n' && has_its_values(group));
      } else if (group.is("wr")) {
        // The entry of a write of a variable is the variable's number, which says nothing about the
        // coefficient of that number: such a write is left to the passes that carry out writes by their
        // own rule.
        const bool of_coefficient = wrvltp(group.write_number) != 'v';
        group.set_done(group.of_this_pass() && request_.writes.run && of_coefficient &&
                       marked(group.first()));
      }
      added = added || (group.done() && !was_done);
    });
    return added;
  }

  const Routine& routine_;
  const PassRequest& request_;
  bool random_seen_ = false;
};

// The letters go out one to a line through the formatter, as qvtoac writes the lines of a list of texts,
// without a list of one-letter texts made for them.
void show_schedule(const Routine& routine) {
  routine.say("DOIG values at end of ZGRFTD:");
  for (const char letter : doig.slice(1, numig)) routine.say("%t", letter);
  routine.trace();
}

}  // namespace

void zgrftd(const PassRequest& request, Status& status) {
  const Routine routine("ZGRFTD", status);
  const QuietHeaders quiet(status);
  // The lines of its reports, of the internal-error notice and of the schedule shown under debug flag 176 are
  // made as they are written: a lack of memory for any of them is this routine's allocation failure, with its
  // report and its trace line, not an exception out of the pass.
  with_work_arrays(routine, [&] {
    if (zgprei.prelim && do_all()) return routine.internal_error("E-PRELIM/DOALLI problem");
    doig.fill('n');
    cscalc.fill('n');
    if (first_step() && zgrcw2.initial != 'n') {
      TableReader(request.axtun, routine).texts("CSRC", cscalc, numcs);
      if (status.failed()) return;
    }
    mark_wanted_coefficients(request);
    Scheduler(routine, request).run();
    if (!status.failed() && zgdebg::debg(176)) show_schedule(routine);
  });
}

}  // namespace yarv

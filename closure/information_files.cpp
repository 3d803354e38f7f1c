// The Set/Variable Information file and the Closure Information file: the model's sets, the variables of the
// condensed system (with the closure, in the latter) and the subsets, as fixed-field text.
#include <algorithm>
#include <vector>

#include "closure/closure_and_shocks.h"
#include "closure/pointer_lists.h"
#include "exprs/exprs.h"
#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// Fills the table of condensed and backsolved variables from the model's variables, and gives each its
// number of exogenous components (0 for a backsolved one) in the work array of the counts, one for each place
// of the table. The model's own labels and statuses are left where they are and read in place by the writers,
// so they need not be read back from the Auxiliary Table file afterwards, for the section that the caller
// adds. The table's capacities come from the counts of the Auxiliary files, so a model that holds more
// condensed and backsolved variables, or more of their argument sets, than those counts is refused as damaged
// files rather than as a fault of the program; the count of variables is checked as well as that of the
// argument sets, since the table of names has the same origin and no more room.
bool fill_backsolved_table(const Routine& routine, std::vector<int>& exogenous) {
  using namespace dqinc1;
  if (!make_work_vector(routine, exogenous, bvcnam.size(), 0)) return false;
  int listed = 0;
  int condensed = 0;
  int top = 0;
  for (int v = 1; v <= numvc; ++v) {
    const char status = vcstat(v);
    if (status != 'c' && status != 'b') continue;
    if (++listed > bvcnam.size()) {
      refuse_damaged_files(routine, "E - NUMBVC incorrect");
      return false;
    }
    bvcnin(listed) = vcnind(v);
    bvcnam(listed) = vcnam(v);
    bvcncp(listed) = ncp(v);
    exogenous[static_cast<std::size_t>(listed - 1)] = status == 'c' ? excmp(++condensed) : 0;
    for (int a = 0; a < vcnind(v); ++a) {
      if (++top > dbvcsn) {
        refuse_damaged_files(routine, "E-DBVCSN error");
        return false;
      }
      bvcstn(top) = vcstn(vcstnp(v) + a);
    }
  }
  numbvc = listed;
  return true;
}

// The model's variables in the order of the table of condensed and backsolved variables.
bool in_table(int v) { return dqinc1::vcstat(v) == 'c' || dqinc1::vcstat(v) == 'b'; }

// The lines are built in a blank field of 200 characters and written without its trailing blanks, so that
// making them takes no memory.
using Field = FixedText<200>;

// Puts a text into the field from a column (counted from 1); what would go beyond the field is dropped.
void place(Field& field, int column, std::string_view text) {
  const std::size_t at = static_cast<std::size_t>(column - 1);
  if (at < field.size()) std::ranges::copy(text.substr(0, field.size() - at), field.data() + at);
}

bool write_sets(int unit, const Routine& routine) {
  using namespace dqinc5;
  if (!write_line(unit, "#SETS", routine) || !write_line(unit, edit_i(numst, 5), routine)) return false;
  for (int s = 1; s <= numst; ++s) {
    const int size = ssz(s) < 0 ? -1 : ssz(s);
    Field line;
    place(line, 1, edit_i(s, 5));
    place(line, 7, stnm(s).view());
    place(line, 19, edit_i(size, 6));
    line[26] = stelst(s);
    place(line, 28, stlb(s).view());
    if (!write_line(unit, line.trimmed(), routine)) return false;
    if (stelst(s) != 'k' || size <= 0) continue;
    for (int e = 0; e < size; ++e) {
      if (!write_line(unit, dqinc3::stel(elad(s) + e).view(), routine)) return false;
    }
  }
  return true;
}

// The runs of consecutive component numbers among a variable's exogenous components.
bool write_exogenous_runs(int unit, std::span<const int> components, const Routine& routine) {
  if (!write_line(unit, edit_i(static_cast<std::int64_t>(components.size()), 9), routine)) return false;
  std::size_t k = 0;
  while (k < components.size()) {
    std::size_t end = k;
    while (end + 1 < components.size() && components[end + 1] == components[end] + 1) ++end;
    Field run;
    place(run, 1, edit_i(components[k], 9));
    place(run, 10, edit_i(components[end], 9));
    if (!write_line(unit, run.trimmed(), routine)) return false;
    k = end + 1;
  }
  Field last;
  place(last, 1, edit_i(0, 9));
  place(last, 10, edit_i(0, 9));
  return write_line(unit, last.trimmed(), routine);
}

bool write_variables(int unit, bool closure, const std::vector<int>& exogenous, const Routine& routine) {
  using namespace dqinc1;
  if (!write_line(unit, "#VARIABLES", routine) || !write_line(unit, edit_i(numbvc, 10), routine))
    return false;
  int top = 0;
  std::int64_t list_position = 0;
  for (int v = 1, i = 0; v <= numvc; ++v) {
    if (!in_table(v)) continue;
    ++i;
    const std::size_t at = static_cast<std::size_t>(i - 1);
    const int size = bvcncp(i);
    const int count = exogenous[at];
    char flag = '?';
    if (closure) flag = count == size ? 'X' : count == 0 ? 'N' : 'x';
    Field line;
    place(line, 1, edit_i(i, 5));
    place(line, 7, bvcnam(i).view());
    place(line, 23, edit_i(size, 10));
    place(line, 34, edit_i(bvcnin(i), 5));
    line[39] = flag;
    place(line, 41, vclb(v).view());
    if (!write_line(unit, line.trimmed(), routine)) return false;
    if (bvcnin(i) > 0) {
      // The line holds seven sets (7I5): the sets of a variable with more do not fit it.
      if (bvcnin(i) > dqinc1::kMaxArguments) {
        qviwer(iostat::wrong_form, routine.status());
        routine.fail_as_reported();
        return false;
      }
      Field sets;
      for (int a = 0; a < bvcnin(i); ++a) place(sets, 1 + 5 * a, edit_i(bvcstn(++top), 5));
      if (!write_line(unit, sets.trimmed(), routine)) return false;
    }
    // Only the closure's file reads the exogenous list: the other is written before the closure is chosen, when
    // the counts need not have a list to match them.
    if (!closure || vcstat(v) != 'c') continue;
    // The exogenous list holds entries only for the partly exogenous variables.
    if (count <= 0 || count >= size) continue;
    const std::span<const int> components = dqinc5::exlst.slice(list_position + 1, count);
    list_position += count;
    if (!write_exogenous_runs(unit, components, routine)) return false;
  }
  if (numbvc == 0) return true;
  // The statuses, then the types, of the variables of the table, 40 to a line.
  const auto write_forty = [&](std::string_view heading, auto character_of) {
    if (!write_line(unit, heading, routine)) return false;
    FixedText<40> text;
    std::size_t used = 0;
    for (int v = 1, i = 0; v <= numvc; ++v) {
      if (!in_table(v)) continue;
      text[used++] = character_of(v, ++i);
      if (used < text.size() && i < numbvc) continue;
      if (!write_line(unit, text.view().substr(0, used), routine)) return false;
      used = 0;
    }
    return true;
  };
  return write_forty("#VCSTAT", [](int v, int) { return vcstat(v); }) &&
         write_forty("#VCTP", [](int, int i) { return bvctp(i); });
}

bool write_subsets(int unit, const Routine& routine) {
  using namespace dqinc5;
  if (!write_line(unit, "#SUBSETS", routine) || !write_line(unit, edit_i(numss, 6), routine)) return false;
  for (int k = 1; k <= numss; ++k) {
    Field line;
    place(line, 1, edit_i(k, 6));
    place(line, 7, edit_i(ssltsn(k), 6));
    place(line, 13, edit_i(ssbgsn(k), 6));
    if (!write_line(unit, line.trimmed(), routine)) return false;
  }
  return true;
}

// Writes the sections of either file.
void enwcli(std::string_view kind, int unit, const std::vector<int>& exogenous, Status& status) {
  const Routine routine("ENWCLI", status);
  if (kind != "cli" && kind != "svi") return routine.internal_error("E-Unexpected ACTION");
  if (!write_sets(unit, routine) || !write_variables(unit, kind == "cli", exogenous, routine)) return;
  if (!write_subsets(unit, routine)) return;
}

}  // namespace

int zgwcli(std::string_view kind, std::string_view file_name, Status& status) {
  const Routine routine("ZGWCLI", status);
  if (kind != "cli" && kind != "svi") {
    routine.internal_error({"E-Unexpected ACTION ", kind});
    return 0;
  }
  int unit = new_unit("CLIUN", status);
  if (!status.failed()) qvunit("w132", unit, status);
  if (routine.failed()) return unit;
  if (!opflpn(unit, file_name, "new", "formatted", status)) {
    if (!routine.failed()) routine.fail("E-Unable to open Closure Info file");
    return unit;
  }
  std::vector<int> exogenous;
  if (!fill_backsolved_table(routine, exogenous)) return unit;
  enwcli(kind, unit, exogenous, status);
  if (routine.failed()) return unit;
  qviefn(0, unit, kind == "cli" ? "Closure Information file is" : "Set/Variable Information file is", status);
  routine.trace();
  return unit;
}

}  // namespace yarv

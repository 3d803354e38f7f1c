#include "modeldesc/statement_file_start.h"

#include <initializer_list>

#include "exprs/exprs.h"
#include "files/files.h"
#include "modeldesc/dqinc1.h"
#include "modeldesc/internal/set_support.h"
#include "modeldesc/model_memory.h"
#include "modeldesc/run_tables.h"

namespace yarv {
namespace {

// Far above any real model, yet low enough that a damaged count cannot exhaust the memory.
constexpr int kMostRows = 1'000'000;
constexpr int kMostListEntries = 20'000'000;
constexpr int kMostFiles = 10'000;

struct Count {
  std::string_view name;
  int& value;
  int most = kMostRows;
};

class StartReader {
 public:
  StartReader(int unit, const Routine& routine) : unit_(unit), routine_(routine) {}

  // Each marker is looked for from the start of the file, wherever the file stands.
  bool marker(std::string_view word) const {
    qvrew(unit_, routine_.status());
    if (!routine_.failed()) posfil(unit_, word, routine_.status());
    return !routine_.failed();
  }

  bool counts(std::initializer_list<Count> fields) const {
    InputRecord record = untagged_record(unit_);
    for (const Count& field : fields) field.value = record.integer();
    if (record.failed(routine_)) return false;
    for (const Count& field : fields) {
      if (!auxiliary_value_ok(routine_, field.name, field.value, 0, field.most)) return false;
    }
    return true;
  }

  // Integers that size and index nothing.
  bool integers(std::initializer_list<int*> fields) const {
    InputRecord record = untagged_record(unit_);
    for (int* field : fields) *field = record.integer();
    return !record.failed(routine_);
  }

  bool logicals(std::initializer_list<bool*> fields) const {
    InputRecord record = untagged_record(unit_);
    for (bool* field : fields) *field = record.logical();
    return !record.failed(routine_);
  }

  bool text(int width, std::string& field) const {
    InputRecord record = untagged_record(unit_);
    field = trimmed(record.text(width));
    return !record.failed(routine_);
  }

 private:
  int unit_;
  const Routine& routine_;
};

bool check_version(const Routine& routine, int unit, int required) {
  qvrew(unit, routine.status());
  if (routine.failed()) return false;
  const bool marked = psfils(unit, "XSVN", routine.status());
  if (routine.failed()) return false;
  int version = 0;
  if (marked && !StartReader(unit, routine).integers({&version})) return false;
  if (marked && version == required) return true;
  routine.say(" [RQVNO=%i but version number on AXS/DXS file is %i.]", required, version);
  routine.say(
      R"(\n \%\% This AXS/DXS file must have been written by %s.\n   It is not compatible with the program you are %s.)",
      "a different version of Zuvel", "running");
  routine.say(R"(\n You need to rerun the current version of Zuvel first.)");
  if (!routine.failed()) routine.fail("E-Incompatible Auxiliary files");
  return false;
}

bool read_list_sizes(const StartReader& file, AxsStart& axs) {
  return file.marker("BENF") &&
         file.counts({{"NUMCVC", dqinc1::numcvc},
                      {"DCVCSN", axs.condensed_arguments, kMostListEntries},
                      {"NUMBVC", dqinc1::numbvc},
                      {"DBVCSN", axs.backsolved_arguments, kMostListEntries}}) &&
         file.counts({{"NUMIG", dqinc5::numig},
                      {"DCSRIG", axs.group_coefficients, kMostListEntries},
                      {"DCSMVC", axs.variable_coefficients, kMostListEntries}}) &&
         file.counts({{"NUMIN", dqinc5::numin}}) && file.counts({{"NUMFM", dqinc5::numfm}}) &&
         file.counts({{"TOPEQOCCINFO", dqinc1::topeqoccinfo, kMostListEntries},
                      {"TOPVCOCCINFO", dqinc1::topvcoccinfo, kMostListEntries}});
}

// Two descriptions of the start part disagree on this marker: one summary names it "GSEN" and counts seven
// maxima, the description of the records has "DQEN" with eight. We follow the latter, which is what the model
// compiler writes: the Auxiliary Statement file of this program holds "DQEN" and a record of eight integers.
bool read_stack_maxima(const StartReader& file) {
  using namespace dqinc1;
  return file.marker("DQEN") &&
         file.integers({&mxdqrs, &mxdqis, &mxdqlg, &mxdqop, &mxdqin, &mxdqrc, &mxdqic, &mxdqns});
}

bool read_switches(const StartReader& file, ProgramSwitches& s) {
  return file.logicals({&s.has_displays, &s.linear_system, &s.has_updates, &s.creates_equations_file,
                        &s.simulates, &s.complementarities_only, &s.lowmem, &s.has_writes, &s.switch9,
                        &s.switch10, &s.switch11, &s.switch12, &s.switch13, &s.switch14, &s.switch15,
                        &s.has_assertions, &s.switch17});
}

// A model without complementarities clears the run's complementarity switch as soon as their number is known.
bool read_program_facts(const StartReader& file, AxsStart& axs, bool& complementarity_run) {
  int unused = 0;
  if (!file.marker("BPNF") || !read_switches(file, axs.switches)) return false;
  dqinc1::pgdsim = axs.switches.simulates;
  const bool counted = file.counts({{"NUMCS", dqinc1::numcs},
                                    {"NUMVC", dqinc1::numvc},
                                    {"NUMEQ", dqinc1::numeq},
                                    {"NUMFL", dqinc5::numfl, kMostFiles},
                                    {"NUMST", dqinc5::numst},
                                    {"NUMSS", dqinc5::numss},
                                    {"NUMRD", dqinc1::numrd},
                                    {"NUMWR", dqinc5::numwr},
                                    {"NUMDS", axs.numds},
                                    {"NVCSTN", dqinc1::nvcstn, kMostListEntries},
                                    {"NEQSTN", dqinc1::neqstn, kMostListEntries},
                                    {"NCSSTN", dqinc1::ncsstn, kMostListEntries},
                                    {"NUMAS", axs.numas},
                                    {"NUMTR", dqinc5::numtr},
                                    {"NUMCP", dqcomp::numcp}});
  if (!counted) return false;
  if (dqcomp::numcp == 0) complementarity_run = false;
  return file.integers({&axs.equations_file_count, &axs.display_actions, &axs.write_actions,
                        &axs.equations_before_condensation, &unused}) &&
         file.text(512, axs.information_file) && file.text(40, axs.created);
}

}  // namespace

AxsStart zgraxs(int axsun, int required_version, bool& complementarity_run, Status& status) {
  const Routine routine("ZGRAXS", status);
  const StartReader file(axsun, routine);
  AxsStart axs;
  // The texts of the last two records and the messages of the version check are strings of their own: a lack
  // of memory for one is this routine's allocation failure, and what was read before it stays stored.
  bool read = false;
  with_work_arrays(routine, [&] {
    read = check_version(routine, axsun, required_version) && read_list_sizes(file, axs) &&
           read_stack_maxima(file) && read_program_facts(file, axs, complementarity_run);
  });
  if (!read) return axs;
  axs.numig = dqinc5::numig;
  axs.numst = dqinc5::numst;
  axs.numss = dqinc5::numss;
  axs.numfl = dqinc5::numfl;
  axs.numwr = dqinc5::numwr;
  axs.numtr = dqinc5::numtr;
  return axs;
}

void check_program_switches(const ProgramSwitches& switches, bool run_time_set_sizes,
                            const Routine& routine) {
  const bool suit_linear_system = !switches.complementarities_only && !switches.switch9 &&
                                  !switches.switch13 && switches.creates_equations_file && switches.switch14;
  if (!switches.lowmem && (!switches.linear_system || suit_linear_system)) return;
  // Refused as damaged files, not as an internal error: the flags are read from the Auxiliary Statement file, so
  // flags that do not go together come from a damaged file or one made for another build, which is the input's
  // fault (exit code 1 and the advice to make the files again), never a fault of this program.
  refuse_damaged_files(routine, switches.lowmem && run_time_set_sizes ? "E-LOWMEM and RUNTSS incompatible"
                                                                      : "E-Program flag inconsistency");
}

}  // namespace yarv

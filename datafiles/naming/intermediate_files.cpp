// Versions 3 to 9, which carry the data between steps, calculations and subintervals.
#include <algorithm>

#include "datafiles/internal/logical_files.h"
#include "datafiles/naming/naming.h"
#include "files/files.h"
#include "frame/frame.h"
#include "frame/common/mslave.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"

namespace yarv::naming {
namespace {

using namespace logical_files;

constexpr int kDebugShowNames = 174;

bool is_extra(int row) { return row == extra_row(); }
bool has_several_passes() { return zgpf1.nmstsl != 1 || dqinc5::mstsl(1) != 1; }

bool extra_file_needed(const DataFileSettings& settings) {
  if (first_text_input() != 0) return true;
  return settings.termrd && (zgpf1.nmstsl > 1 || settings.termup || settings.ufidat || dqinc5::mstsl(1) > 1 ||
                             (settings.stepfl && dqinc1::method == "gragg"));
}

// The stems that "intermediate file" statements give, by row.
Array<std::string> read_stems(const Naming& naming) {
  Array<std::string> stems;
  if (!stems.try_allocate({dqinc5::mmnfl})) {
    fail_allocation(naming.routine);
    return stems;
  }
  while (const std::optional<FileStatement> statement = next_file_statement("intermediate file", naming)) {
    if (!stems(statement->row).empty()) {
      refuse_statement(
          *statement,
          R"(\n \%\% Name of intermediate version of file '%t'\x\n  has been specified twice on the Command file.)",
          "E-Intermediate file name specified twice", naming);
    }
    stems(statement->row) = statement->name;
  }
  return stems;
}

// The name of the final updated file without its suffix; empty when there is none.
std::string default_stem(int row, const DataFileSettings& settings) {
  const int base_row = is_extra(row) && !settings.termup && !settings.ufidat ? first_text_input() : row;
  if (!settings.finupd || base_row == 0) return {};
  const std::string base = dqinc5::afn(base_row, kUpdated).str();
  Status ignored;  // the suffixes are built in
  const std::size_t cut = std::min(qvsuf("ud3", ignored).size(), qvsuf("ud4", ignored).size());
  return base.size() > cut ? base.substr(0, base.size() - cut) : std::string();
}

std::string stem_from_command_file(int row, std::string_view given, const Naming& naming) {
  std::string stem(given);
  if (is_extra(row)) stem = file_name_statement("intermediate extra data =", naming).value_or("");
  if (stem.empty()) stem = default_stem(row, naming.settings);
  if (!stem.empty() || naming.failed()) return stem;
  const std::string digits = qvaitc(row);
  if (naming.root.found) return concat(naming.root.root, "-QVXXX", digits);
  if (is_extra(row)) return "QVXXX";
  if (digits.size() <= 4) return std::string("QVXXX", 5 - digits.size()) + digits;
  naming.routine.internal_error("E-LCHINT too large");
  return {};
}

std::string ask_for_stem(int row, const Naming& naming) {
  const Routine& routine = naming.routine;
  const std::string offered = default_stem(row, naming.settings);
  routine.say(R"(\n Name of file to use for intermediate updated versions)");
  if (is_extra(row)) {
    routine.say("   of extra data. (No suffix is necessary.)");
  } else {
    routine.say("   of data file with logical name '%t'.", dqinc5::fllnam(row));
  }
  if (!offered.empty()) {
    routine.say(" Enter carriage-return to use the name:");
    routine.say("   '%t'", offered);
  }
  const std::string answer = naming.failed() ? "" : qvincs(naming.status());
  routine.trace();
  return is_blank(answer) ? offered : answer;
}

void reject_blank_stem(const Naming& naming) {
  if (naming.command_file) return naming.routine.fail("E-first character cannot be part of file name");
  naming.routine.say(R"(\n The first character of your answer cannot %s)", "be part of a file name.");
  if (naming.routine.failed()) return;
  if (!qvrec()) return naming.routine.fail("E-Unexpected input in non-recovery mode");
  naming.routine.say(" Please enter your answer again.");
}

// Each of the checks of a stem is false when the stem has been rejected, with or without a failure. The
// versions are kept off the input files: each is tried by creating it, and deleted once it has served.
bool name_versions(int row, std::string_view stem, const Naming& naming) {
  for (int version = kFirstStep; version <= kLast; ++version) {
    const std::string name = concat(trimmed(stem), qvsuf(concat("ud", qvaitc(version)), naming.status()));
    if (naming.routine.failed()) return false;
    if (const int input = input_row_named(name, naming)) {
      say_input_would_be_overwritten(name, dqinc5::fllnam(row), input, naming);
      retry_after_input_clash(naming);
      return false;
    }
    set_name(row, version, name, naming);
    if (naming.failed()) return false;
  }
  return true;
}

bool stem_is_unique(int row, std::string_view stem, const Naming& naming) {
  for (int earlier = 1; earlier < row; ++earlier) {
    if (!same_file(dqinc5::afn(row, kFirstResult), dqinc5::afn(earlier, kFirstResult))) continue;
    naming.routine.say(
        R"(\n \%\% Names excluding suffix for %s\x\n  be different for different logical files.)",
        "updated data files must");
    naming.routine.say(
        R"( But you have used the same name excluding \xsuffix '%t'\n  for logical files '%t'\x and '%t'.)",
        stem, dqinc5::fllnam(earlier), dqinc5::fllnam(row));
    retry_after_name_clash("E-Intermediate file name problem", naming);
    return false;
  }
  return true;
}

bool run_uses_version(int row, int version, const DataFileSettings& settings) {
  if (mslave::isslave && version != kFirstResult - 1 + mslave::thisslavekmstsl) return false;
  if (is_step_version(version)) return settings.stepfl;
  if (is_result_version(version)) {
    return version - kFirstResult < zgpf1.nmstsl && (zgpf1.nmstsl > 1 || is_extra(row));
  }
  // The post-simulation job reads the extra file as if it were one more subinterval.
  const int starts = zgpf1.nsubint - 1 + (is_extra(row) && psimmod1::dopostsimpass1 ? 1 : 0);
  return zgrcw1.automatic_accuracy || version - kFirstStart < starts;
}

// An intermediate version is deleted once it has served, and would take the final data of that name with it.
bool spares_final_files(int row, std::string_view name, const Naming& naming) {
  const int final_row = updated_row_named(name, extra_row());
  if (final_row == 0 && !same_file(name, naming.settings.ufinam)) return true;
  say_name_used_twice(name, final_row != 0 ? dqinc5::fllnam(final_row).str() : "", dqinc5::fllnam(row),
                      naming);
  retry_after_name_clash("E-Intermediate file name problem", naming);
  return false;
}

bool versions_can_be_written(int row, const Naming& naming) {
  const Routine& routine = naming.routine;
  for (int version = kFirstStep; version <= kLast; ++version) {
    if (!run_uses_version(row, version, naming.settings)) continue;
    // The name is a stem that is not blank followed by a suffix, so it needs no test for a blank name.
    const std::string name = dqinc5::afn(row, version).str();
    if (!spares_final_files(row, name, naming)) return false;
    // Also a result that a servant writes: the master's lock lists it.
    note_run_file(name, RunFileKind::work);
    if (!can_write_file(naming.units.wrun, name, "unformatted", naming.status())) {
      routine.say(R"(\n Unable to open one of the intermediate %s)", "update files.");
      // Another name can only be typed: asked again, the Command file would give the same stem.
      const bool again = !naming.failed() && !naming.command_file && qvdfnm(naming.status());
      if (!routine.failed() && !again) routine.fail("E-File not opened");
      return false;
    }
    if (!zgdebg::debg(kDebugShowNames)) continue;
    if (is_extra(row)) {
      routine.say(R"(Will be using extra temp update file\n   %t)", name);
    } else {
      routine.say(R"(Associated with logical file "%t",\x  will be using temp update file\n   %t)",
                  dqinc5::fllnam(row), name);
    }
  }
  return true;
}

void name_row(int row, std::string_view given_stem, const Naming& naming) {
  while (!naming.failed()) {
    const std::string stem =
        naming.command_file ? stem_from_command_file(row, given_stem, naming) : ask_for_stem(row, naming);
    if (naming.failed()) return;
    // Two descriptions of the length of a file name disagree: one gives 0 for a name whose first character
    // cannot start one, the file layer's gives the length without trailing blanks, and 1 for a blank name. We
    // follow the file layer, which refuses no first character, so the stem that has no usable length is the
    // blank one, and that is what is tested.
    if (is_blank(stem)) {
      reject_blank_stem(naming);
    } else if (name_versions(row, stem, naming) && stem_is_unique(row, stem, naming) &&
               versions_can_be_written(row, naming)) {
      return;
    }
  }
}

// Later subintervals read the original of a file that is never updated.
void reuse_original(int row, const Routine& routine) {
  if (!zgpf1.useeqf || !(zgrcw1.automatic_accuracy || zgpf1.nsubint > 1)) {
    dqinc5::afn(row, kFirstStart) = dqinc5::afn(row, kLast) = dqinc5::afn(row, kOriginal);
    return;
  }
  routine.say(R"(\n \%\% Nothing on data file with logical name '%t' is %s.\x)"
              R"(\n Consequently, at present you cannot carry out this)",
              dqinc5::fllnam(row), "updated");
  routine.say(R"(  simulation starting from existing Equations and BCV files.\x)"
              R"(\n Please re-run this starting from the original data\n%s)",
              "  files (rather than from the Equations/BCV files).");
  if (!routine.failed()) routine.fail("E-Must start from original data");
}

}  // namespace

void name_intermediate_files(Naming& naming) {
  if (!naming.settings.updrun || !dqinc1::pgdsim) return;
  // The test openings of the intermediate versions are not echoed; the echo comes back when every row is
  // named, and a failure, which ends the run, leaves it off.
  qvsefo(false);
  const bool extra = extra_file_needed(naming.settings);
  if (extra && !has_extra_row("E 1 430", naming.routine)) return;
  const Array<std::string> stems = read_stems(naming);
  for (int row = 1; row <= dqinc5::numfl && !naming.failed(); ++row) {
    if (!is_header_input(row) || !has_several_passes()) continue;
    is_updated(row) ? name_row(row, stems(row), naming) : reuse_original(row, naming.routine);
  }
  if (extra) name_row(extra_row(), "", naming);
  if (!naming.failed()) qvsefo(true);
}

}  // namespace yarv::naming

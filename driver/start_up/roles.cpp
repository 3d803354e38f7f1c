// Whether the run is a servant, a master or on its own.
#include <algorithm>
#include <string>

#include "driver/internal/phases.h"
#include "driver/internal/position.h"
#include "frame/common/cplog8.h"
#include "frame/common/mslave.h"
#include "frame/common/zgmemwf.h"
#include "frame/frame.h"

namespace yarv::driver {
namespace {

// Why the servants statement is ignored; empty when it is not.
std::string_view reason_for_no_servants() {
  if (!simulating()) return " file since are not doing a simulation. %t";
  if (zgpf1.nmstsl == 1) return R"( file since only doing 1 multi-step calculation.\n  %t)";
  if (zgmemwf::nzshm || zgmemwf::csshm) return " file since are sharing memory.%t";
  return {};
}

void refuse_impossible_master(Run& run) {
  if (zgpf1.useeqf) fail(run, "E-Cannot be a master since are using existing EQ/BCV files");
  if (dqcomp::numcp == 0) return;
  if (!run.approximate_run) fail(run, "E-Not be master. Are complementarities but not doing approx run");
  if (cplog7.no_accurate_run) fail(run, "E-Not a master. Complementarities but not doing accurate run");
  if (dqinc5::nsubto > 0 && !cplog8.subtotals_on_approximate_run) {
    say(run,
        R"(\n \%\% Cannot be a master. There are complementarities %t\x\n   but you are not doing subtotals on the %t.\n)",
        "and subtotals", "approximate run");
    // The main program's own step gives the status in full; the protocol's summary of it leaves off the end.
    fail(run, "E-When a master, complement subtots must be done on approx run");
  }
}

// The servants get the last, and longest, calculations; debug switch 145 gives them one earlier each.
void assign_calculations(Run& run) {
  if (zgpf1.nmstsl == 2 && mslave::numberslaves == 2) {
    mslave::numberslaves = 1;
    say(run, " [Will only use one servant since only doing 2 %t.]", "multi-step calculations");
  }
  const int last = zgpf1.nmstsl - (debg(145) ? 1 : 0);
  for (int k = 1; k <= max_calculations; ++k) {
    mslave::dokmstslbyslave[k] = k <= last && k > last - mslave::numberslaves;
    mslave::slavekmstsl[k] = mslave::dokmstslbyslave[k] ? k : 0;
  }
}

}  // namespace

void decide_on_servants(Run& run) {
  if (!mslave::ismaster) return;
  // The master's stop reason and the label it jumps to (run.master_jump) are not made blank here: they are
  // blank from the start of the run, and only the loops, which begin later, set them.
  if (const std::string_view reason = reason_for_no_servants(); !reason.empty()) {
    say(run, concat(R"(\n \%\% INFORMATION. Ignoring servants statement in Command\x)", reason),
        " [Will not be a master.]");
    mslave::ismaster = false;
    return;
  }
  refuse_impossible_master(run);
  assign_calculations(run);
  // Two descriptions disagree on what the names are formed from: the program stem, or the Solution file's name.
  // We follow the routine's own, the Solution file's name: the servant directories are named after it (its name
  // without directory and suffix, "-ms" and the calculation's number).
  YARV_CALL(mslave::masterslavefilenames(run.setup.names.solution, errmes));
  // Made by makeslaveworkdir, not by qvmkdir, which leaves a failure to show when the directory is used: one
  // that is there already is taken over when a killed run of the same name left it, and refused otherwise, and
  // one that cannot be made ends the run here, for no servant could work in it.
  for (int k = 1; k <= max_calculations; ++k) {
    if (mslave::dokmstslbyslave[k]) YARV_CALL(mslave::makeslaveworkdir(k, errmes));
  }
}

void start_as_servant(Run& run, int kmstsl, std::string_view directory) {
  using namespace mslave;
  isslave = true;
  // A servant whose master has gone would wait for its next job for ever.
  watchmaster();
  thisslavekmstsl = kmstsl;
  thisslaveworkdir = directory;
  const auto in_directory = [&](std::string_view name) {
    std::string full_name = qvflfn(thisslaveworkdir, name, errmes);
    check(run);
    return full_name;
  };

  ShortNames names;
  YARV_CALL(names = slaveshortnames(errmes));
  // Nothing of the servant is to stay in its master's folder, however it ends.
  if (run.options.temporary_log) move_temporary_log_into(thisslaveworkdir);
  thisslaverunningfile = in_directory("servant-running.ms0");
  // A test's hold (docs/command_file.md), between the temporary LOG and the Running file.
  hold_for_tests_until_file("YARV_TEST_HOLD_SERVANT_UNTIL");
  YARV_CALL(writeslaverunningfile(errmes));
  say(run, " [Servant Running file created %t.]", qvtdc());

  thisslavesetinfofile = in_directory("servant-set.ms0");
  thisslaveslcinfofile = in_directory("servant-slc.ms0");
  // No name is formed for "servant-topsol.ms0": the servant's solution goes to its Solution file, which takes
  // its name from the output file (as masterslavefilenames has it), and nothing reads or writes a file of
  // that name.
  thisslaveoutputfile = in_directory("servant-output");
  thisslavejobfile = in_directory("servant-job.ms0");
  thisslavelogfile = in_directory("servant-log.ms0");
  thisslavecmffile = in_directory("servant-cmf.cmf");
  // Named by their stems, as the Auxiliary files always are: their suffixes are added where they are opened.
  thisslavexsfile = in_directory("servant-xs");
  thisslavextfile = in_directory("servant-xt");
  // No BCV work file is named: a BCV file is only ever an existing one read by a run that starts from existing
  // Equations files, and such a run is refused as a master, so a servant never has one.
  thisslaveswkfile = in_directory(names.swk);
  thisslavepwkfile = in_directory(names.pwk);
  thisslavesbtfile = in_directory(names.sbt);
  thisslaveiwkfile = in_directory(names.iwk);
  thisslaveensfile = in_directory(names.ens);
  thisslavepnsfile = in_directory(names.pns);
  qvbas1::zgmnzworkfile = in_directory(names.zgmnz_work);
  thisslavestopfile = in_directory("servant-stop");
  thisslavemasterstopfile = in_directory("master-stop");
  // A servant that its watchdog ends at once tells its master why, as its orderly fatal exit does.
  note_last_word_file(thisslavemasterstopfile);
  thisslavefinishedfile = in_directory("servant-finished.ms0");
  // The Running file's name was formed above, before it was written; it is the same name, so it is not
  // formed again. The servant's Checksums file tells its master what the servant wrote, and its Inputs file
  // lists what the master wrote for it, so that each side can check the other's files.
  thisslavechecksumsfile = in_directory("servant-checksums.ms0");
  thisslaveinputsfile = in_directory("servant-inputs.ms0");
  // Before anything of the job is read: each file that the master wrote for it must be as the master wrote it.
  YARV_CALL(checkslaveinputs(true, errmes));

  qvbas1::cmfcml = true;
  qvbas1::cmdfil = thisslavecmffile;
  qvsrec(false);  // nobody is there to answer a question
}

}  // namespace yarv::driver

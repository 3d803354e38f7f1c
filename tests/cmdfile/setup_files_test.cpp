#include <stdlib.h>

#include <filesystem>

#include "frame/common/e2wk.h"
#include "frame/common/mslave.h"
#include "frame/common/niouf.h"
#include "frame/common/rdti.h"
#include "frame/common/zgaal1.h"
#include "frame/common/zgaal2.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgrcw2.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgslc2.h"
#include "tests/cmdfile/setup_run.h"

namespace yarv::test {
namespace {

// The headers of an open file in their order, separated by blanks.
std::string headers_on(int unit) {
  Status status;
  qvrew(unit, status);
  std::string headers;
  for (const auto& header : lsthd2(unit, status)) headers += concat(" ", trimmed(header));
  return std::string(stripped(headers));
}

// The strings of a header, joined.
std::string text_of(int unit, std::string_view header, int strings, int length) {
  Status status;
  TextArray texts(strings, length);
  getcvc(unit, header, texts, 1, strings, length, status);
  std::string text;
  for (int i = 0; i < strings; ++i) text += texts[i];
  return std::string(trimmed(text));
}

std::string closed_text(int unit) {
  Status status;
  const std::string name = file_name_of(unit);
  clseq(unit, "keep", status);
  return read_file(name);
}

TEST(SetupFiles, EachKindOfSimulationGetsTheFilesItNeeds) {
  const std::tuple<std::string, int, std::string> cases[] = {
      {"method = johansen ;", 0, "sim-assert-arith-fail.har sim.e2k sim.pwk sim.rdt sim.sl4 sim.slc sim.swk"},
      {"method = euler ; steps = 1 2 ; solution file = <cmf>2.SL4 ; equations file = eq ; cvl file = yes ;",
       1, "eq.eq4 sim.e2k sim2-assert-arith-fail.har sim2.en0 sim2.pwk sim2.rdt sim2.sl4 sim2.slc sim2.swk"},
      {"method = midpoint ; steps = 2 ; extrapolation accuracy file = yes ; share_memory yes ; sol file = a "
       ";",
       0, "a-assert-arith-fail.har a.dwk a.msk a.pwk a.rdt a.s1k a.sl4 a.slc a.smk a.swk sim.e2k"},
      {"steps = 2 4 6 ; subint = 2 ; extrap acc file = yes ; udc file = yes ; avc file = yes ; sol file = a "
       ";",
       2,
       "a-assert-arith-fail.har a.avc a.dwk a.en0 a.iwk a.pn0 a.pwk a.rdt a.sl4 a.slc a.swk a.udc a.xac "
       "sim.e2k"},
      {"automatic accuracy = yes ; method = euler ; share_memory yes ; sol file = a ;", 0,
       "a-assert-arith-fail.har a.aal a.ewk a.fak a.iwk a.msk a.mvk a.pwk a.rdt a.s1k a.sl4 a.slc a.smk "
       "a.swk sim.e2k"},
  };
  for (const auto& [text, subtotals, files] : cases) {
    SCOPED_TRACE(text);
    SetupRun run(text);
    run.request.nsubto = subtotals;
    run.set_up();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(run.files(), files);

    // The end of the run closes and deletes by these switches.
    const std::pair<bool, int> switches[] = {
        {zglg1.equations_open, zgun1.eqsun}, {zglg1.solution_open, zgun1.slnun},
        {zglg1.swk_open, zgun1.swkun},       {zglg1.pwk_open, zgun1.pwkun},
        {zglg1.dwk_open, zgun1.dwkun},       {zglg1.iwk_open, zgun1.iwkun},
        {zglg1.ewk_open, zgun1.ewkun},       {zglg1.xac_open, zgun1.slxun},
        {zglg1.pns_open, zgun1.pnsun},       {zglg1.ens_open, zgun1.ensun},
        {zglg1.sbt_open, zgun1.sbtun},       {zgslc1.open, zgslc1.unit}};
    for (const auto& [open, unit] : switches) EXPECT_EQ(open, connection(unit) != nullptr) << unit;
    EXPECT_TRUE(qvefo());
    EXPECT_EQ(qveha(), "on");
  }
}

TEST(SetupFiles, ResultFilesIdentifyTheRunAndTheModel) {
  SetupRun run(
      "steps = 2 4 ; slc file = no ; equations file = eq.eq4 ; model = longmodelname ; version = 3 ;\n"
      "iden=the  base case;");
  run.request.overrides.udc_file = true;
  run.set_up();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(run.result.identity.model, "longmode");
  EXPECT_EQ(run.result.identity.vers, 3);
  EXPECT_EQ(run.result.identity.modid, "the base case");
  EXPECT_TRUE(zgslc2.unwanted);
  EXPECT_EQ(headers_on(zgun1.eqsun), "XXCR XXCD XXCP XXHS XXWT XXNB XXPG XXPR XXVN");
  EXPECT_EQ(headers_on(zgun1.slnun),
            "XXCR XXCD XXCP XXHS XXTD XXWT XXNB XXPG XXPR XXVN PGNM WDIR CMDL ZBFL STFL XXTT TSFN CMDF CMFN");
  EXPECT_EQ(headers_on(zgslc1.unit), "XXCR XXCD XXCP XXHS XXTD XXWT XXNB XXTT TSFN CMFN");
  EXPECT_EQ(headers_on(run.result.udc.unit), "XXCR XXCD XXCP XXTD XXWT XXNB XXTT TSFN CMFN");
  EXPECT_EQ(text_of(zgslc1.unit, "XXTD", 1, 40), text_of(zgun1.slnun, "XXTD", 1, 40));
  EXPECT_EQ(text_of(zgslc1.unit, "XXTT", 1, 40), "when compiled");
  EXPECT_EQ(text_of(zgslc1.unit, "TSFN", 2, 256), padded("model.zuv", 256) + "model.sti");
  EXPECT_EQ(text_of(zgun1.slnun, "CMFN", 1, 256), "sim.cmf");
  EXPECT_EQ(text_of(zgun1.slnun, "WDIR", 1, 128), "<not known>");
  EXPECT_EQ(unit_of_file("sim.cmf"), 0);
}

// The texts that identify the run are written without the echo of headers; the echo comes back after them, and
// a Table file without its stamp ends the run with it still off.
TEST(SetupFiles, TheEchoOfHeadersComesBackOnlyAfterTheTextsAreWritten) {
  for (const bool stamped : {true, false}) {
    SCOPED_TRACE(stamped);
    SetupRun run("steps = 2 ;");
    if (!stamped) {
      clseq(zgun1.axtun, "keep", run.status);
      opflpn(zgun1.axtun, "model.axt", "new", "header", run.status);
      put_string(zgun1.axtun, "ZBFL", "model text", 20, "source", run.status);
      qvrew(zgun1.axtun, run.status);
      ASSERT_EQ(run.status.text(), "");
      run.take_terminal();
    }
    qvseha("on", run.status);
    run.set_up();
    EXPECT_EQ(run.status.text(), stamped ? "" : "E-Time/date stamp not found on AXT/DXT file") << run.terminal();
    EXPECT_EQ(qveha(), stamped ? "on" : "off");
    EXPECT_THAT(run.terminal(), Not(HasSubstr("Header 'ZBFL'")));
  }
}

// The longest command line and folder that a run can have (1024 and 512 characters) are stored whole.
TEST(SetupFiles, LongCommandLinesAndDirectoriesAreStoredWhole) {
  SetupRun run("method = johansen ;");
  qvbas1::qvcommandline = std::string(1024, 'c');
  qvbas1::currentdirectoryknown = true;
  qvbas1::currentdirectory = std::string(max_file_name_length, 'd');
  run.set_up();
  ASSERT_EQ(run.status.text(), "");
  EXPECT_EQ(text_of(zgun1.slnun, "CMDL", 8, 128), qvbas1::qvcommandline);
  EXPECT_EQ(text_of(zgun1.slnun, "WDIR", 4, 128), qvbas1::currentdirectory);
}

TEST(SetupFiles, NamesUpToTheLimitWorkAndLongerOnesAreTheUsersError) {
  const std::string directory = std::string(200, 'a') + "/" + std::string(200, 'b') + "/";
  for (const std::string ending : {"", "x"}) {
    SetupRun run("method = johansen ; solution file = <cmf>" + ending + " ;");
    std::filesystem::create_directories(directory);
    qvbas1::cmdfil = directory + std::string(106, 'c') + ".cmf";
    run.set_up();
    if (!ending.empty()) {
      run.expect_refusal("E-Unable to open Solution file", "at most 512 characters", "ZGONDF");
      continue;
    }
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(zgbas1::assertfailfilename, directory + std::string(88, 'c') + "-assert-arith-fail.har");
  }
}

TEST(SetupFiles, ANameThatTheRootMakesTooLongIsTheUsersError) {
  SetupRun run("method = johansen ; display file = <cmf><cmf><cmf> ;", std::string(200, 'n') + ".cmf");
  run.request.display_file_wanted = true;
  run.set_up();
  run.expect_refusal("E-NAME too long", "at most 512 characters", "ZGONDF");
}

TEST(SetupFiles, AccuracyAndDisplayFilesBeginWithTheirHeadings) {
  SetupRun run("steps = 2 4 6 ; extrapolation accuracy file = yes ; display width = 90 ;");
  run.request.display_file_wanted = true;
  zgdebg::debg(1) = true;
  run.set_up();
  EXPECT_EQ(qvwide(zgun1.dspun, run.status), 90);
  EXPECT_THAT(closed_text(zgun1.dspun), HasSubstr("This Display file is 'sim.dis'"));
  EXPECT_THAT(closed_text(zgun1.slxun),
              ::testing::StartsWith(" \n  Results shown in the extrapolation part of this file are\n"
                                    "   2-step,  4-step,  6-step  and extrapolated results.\n \n"
                                    " (Partial results from each step are also shown here.)\n"));
}

// A single calculation is not extrapolated: it has an Extrapolation Accuracy file only for the partial results of
// its steps, which the file then begins with.
TEST(SetupFiles, OneCalculationHasAnAccuracyFileOnlyForItsPartialResults) {
  for (const bool partial_results : {false, true}) {
    SCOPED_TRACE(partial_results);
    SetupRun run("method = euler ; steps = 3 ; extrapolation accuracy file = yes ;");
    zgdebg::debg(1) = partial_results;
    run.set_up();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(zglg1.xac_open, partial_results);
    if (!partial_results) {
      EXPECT_THAT(run.files(), Not(HasSubstr(".xac")));
      continue;
    }
    EXPECT_THAT(run.terminal(), HasSubstr("Extrapolation Accuracy file is"));
    EXPECT_THAT(closed_text(zgun1.slxun),
                ::testing::StartsWith(" \n (Partial results from each of the 3 steps are shown here.)\n"));
  }
}

// The RDT file is tried under its name again and again; the run stops once 30 attempts have failed.
TEST(SetupFiles, AnRdtFileThatCannotBeCreatedStopsTheRun) {
  SetupRun run("steps = 2 4 6 ;");
  std::filesystem::create_directory("sim.rdt");
  run.set_up();
  run.expect_refusal("E-Unable to open RDT file", "(E-Unable to open RDT file)", "ZGONDF");
  EXPECT_FALSE(rdti.open);
  EXPECT_FALSE(zgbas1::assertfailopen);
}

TEST(SetupFiles, ARunThatDoesNotSimulateReadsNoMethodAndMayWriteACvlFile) {
  SetupRun run("steps = 0 ; cvl file = YES ; report newton errors = none ; share_memory yes ;");
  run.request.simulating = false;
  run.set_up();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(run.files(), "sim-assert-arith-fail.har sim.cvl sim.rdt");
  EXPECT_EQ(headers_on(zgslc1.unit), "XXTD XXWT XXNB XXCR XXCD XXCP XXHS ZBFL XXTT TSFN CMDF CMFN");
  EXPECT_FALSE(run.result.equations_needed || zgslc1.open || zgmemwf::nzshm || zgmemwf::csshm);
}

// Memory sharing in a run that does not simulate: it matters only to a run that writes a new Equations file,
// which keeps the switch but opens no memory work file; for any other run it is said to be of no use and is
// switched off.
TEST(SetupFiles, MemorySharingInARunThatDoesNotSimulate) {
  const struct {
    std::string statements;
    bool saves_equations;
  } cases[] = {
      {"share_memory yes ;", false},
      {"equations file = e ; share_memory yes ;", true},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.statements);
    SetupRun run("steps = 0 ; " + each.statements);
    run.request.simulating = false;
    run.set_up();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(run.result.new_equations_file, each.saves_equations);
    // The line is broken where it is too long for the terminal.
    EXPECT_EQ(occurrences(run.terminal(),
                          "[Memory sharing not relevant since not doing\n simulation or saving Equations file.]"),
              each.saves_equations ? 0 : 1)
        << run.terminal();
    EXPECT_EQ(zgmemwf::nzshm, each.saves_equations);
    EXPECT_EQ(zgmemwf::csshm, each.saves_equations);
    EXPECT_FALSE(zgmemwf::usefgawk || zgmemwf::usemvwk || zgmemwf::usesol1wk || zgmemwf::usemstsolwk ||
                 zgmemwf::usesimwk);
    for (const char* suffix : {".fak", ".mvk", ".s1k", ".msk", ".smk", ".cdk"}) {
      EXPECT_EQ(run.files().find(suffix), std::string::npos) << run.files();
    }
    EXPECT_EQ(zgmemwf::cndwkfil, "");
  }
}

TEST(SetupFiles, WithoutACommandFileNamesAreAskedForOrTemporary) {
  SetupRun run("");
  qvscmf(false);
  qvbas1::cmdfil = "";
  run.request = {.display_file_wanted = true};
  write_file("qvxx1.rdt", "another run's");
  run.type("mine.txt\n");
  zgondf(run.request, run.status);
  EXPECT_EQ(run.files(), "mine.txt qvxx1.rdt qvxx2-assert-arith-fail.har qvxx2.rdt sim.cmf");

  run.request.equations_needed = true;
  zgondf(run.request, run.status);
  run.expect_refusal("E-Must use Command file", "You must use a Command file", "ZGONDF");
}

// The run units and the record limits are taken before the Command file is asked for; the defaults only after
// it, so a refused run leaves the settings it had.
TEST(SetupFiles, RefusalForWantOfACommandFileComesBeforeTheDefaults) {
  SetupRun run("");
  qvscmf(false);
  qvbas1::cmdfil = "";
  run.request = {.equations_needed = true};
  niouf.count = 5;
  zgpf1.mmrlr = 0;
  zgpf1.nmstsl = 3;
  zgpf1.useeqf = zglg1.bcv_open = zgrcw1.automatic_accuracy = true;
  zgrcw2 = {.initial = 'n', .updated = 'u'};
  const SimulationSetup result = zgondf(run.request, run.status);
  run.expect_refusal("E-Must use Command file", "You must use a Command file", "ZGONDF");
  EXPECT_EQ(niouf.count, 0);
  EXPECT_EQ(zgpf1.mmrlr, machine::mmrlr);
  EXPECT_NE(zgun1.eqsun, 0);
  EXPECT_NE(zgun1.sbtun, 0);
  EXPECT_FALSE(result.equations_needed);
  EXPECT_EQ(zgpf1.nmstsl, 3);
  EXPECT_TRUE(zgpf1.useeqf && zglg1.bcv_open && zgrcw1.automatic_accuracy);
  EXPECT_EQ(zgrcw2.initial, 'n');
  EXPECT_EQ(zgrcw2.updated, 'u');
}

// Leaves Equations and SLC files as an earlier run would have.
void prepare_old_files(SetupRun& run) {
  for (const char* name : {"old.eq4", "old.slc", "other.slc", "SIM.slc"})
    std::filesystem::copy_file("model.axt", name);
  run.request.read_model_identity = [](int unit, Status&) {
    return ModelIdentity{file_name_of(unit), 7, ""};
  };
}

TEST(SetupFiles, ExistingEquationsFileComesWithItsSlcFile) {
  for (const auto& [statement, slc] : {std::pair{"", "old.slc"}, {"use slc file other ;", "other.slc"}}) {
    SetupRun run(concat("method = johansen ; use equations file old.eq4 ; ", statement));
    prepare_old_files(run);
    run.request.display_file_wanted = true;
    run.set_up();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(run.result.identity.model, "old.eq4");
    EXPECT_EQ(file_name_of(zgun1.bcvun), slc);
    EXPECT_TRUE(zglg1.bcv_open && zglg1.equations_complete && zgpf1.useeqf);
    EXPECT_FALSE(run.result.new_equations_file || zglg1.display_open);
  }
}

TEST(SetupFiles, RefusesFilesThatCannotGoTogether) {
  const std::string old = "use equations file old ; ";
  const Refusal cases[] = {
      {old + "use bcv file x ;", "E-Use BCV file no longer supported", "replaced in Release 10"},
      {old + "use slc file SIM ;", "E-Old/new SLC name clash", "same name"},
      {old + "use slc file missing ;", "E-Unable to open existing file", "missing.slc"},
      {old + "share_memory yes ;", "E-Sharing memory not compatible with old EQ,BCV files",
       "Cannot share memory"},
      {old + "svi file = x ;", "E-WRSVI,USOEBC incompatible", "Writing SVI file is not allowed"},
      {"equations file = e ; share_memory yes ;", "E-Sharing memory. Do sim or save Eq file (not both)",
       "choose one"},
      {"avc file = yes ;", "E-AVC/SLC/UDC problem", "both SLC and UDC files"},
      {"avc file = yes ; udc file = yes ; slc file = no ;", "E-AVC/SLC/UDC problem", "both SLC and UDC files"},
      {"complementarity do_acc_run = no ;", "E-Problem setting up not to do accurate run", "is only allowed"},
      {"display file = no/such/directory ;", "E-Display file not opened", "no/such/directory"},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    SetupRun run("steps = 2 ; " + refusal.input);
    prepare_old_files(run);
    run.request.display_file_wanted = true;
    run.request.svi_file_wanted = refusal.input.find("svi") != std::string::npos;
    run.set_up();
    run.expect_refusal(refusal.reason, refusal.message, "ZGONDF");
    EXPECT_EQ(zgpf1.useeqf, refusal.input.starts_with(old)) << "or the clean-up would delete the user's file";
  }
}

// A program without updates cannot simulate, so it refuses an existing Equations file before opening it.
TEST(SetupFiles, AProgramThatCannotSimulateRefusesAnExistingEquationsFile) {
  SetupRun run("use equations file old ;");
  prepare_old_files(run);
  run.request.simulating = run.request.can_simulate = false;
  run.set_up();
  run.expect_refusal("E-Cannot do sim so cannot use Eq file",
                     "This program is not capable of doing simulations", "ZGONDF");
  EXPECT_THAT(run.terminal(), HasSubstr("You must use Fenik for simulations."));
  EXPECT_FALSE(zglg1.equations_open || zgpf1.useeqf);
  EXPECT_EQ(unit_of_file("old.eq4"), 0);
}

// Without its accurate run a simulation must be one Euler calculation over one subinterval without automatic
// accuracy (more subintervals or automatic accuracy come only with more calculations); Johansen's method is
// one 1-step Euler calculation, and a run that does not simulate is not asked.
TEST(SetupFiles, OnlyOneEulerCalculationOverOneSubintervalMayDoWithoutTheAccurateRun) {
  const struct {
    std::string statements;
    bool simulating, accepted;
  } cases[] = {
      {"method = euler ; steps = 2 ;", true, true},
      {"method = euler ; steps = 2 ; subintervals = 1 ;", true, true},
      {"method = gragg ; steps = 2 ;", true, false},
      {"method = midpoint ; steps = 2 ;", true, false},
      {"method = johansen ;", true, true},
      {"method = euler ; steps = 2 4 ;", true, false},
      {"method = euler ; steps = 2 4 ; subintervals = 2 ;", true, false},
      {"method = euler ; automatic accuracy = yes ;", true, false},
      {"method = gragg ; steps = 2 4 6 ; subintervals = 3 ;", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    SetupRun run("complementarity do_acc_run = no ; " + c.statements);
    run.request.simulating = c.simulating;
    run.set_up();
    if (c.accepted) {
      EXPECT_EQ(run.status.text(), "") << run.terminal();
      EXPECT_THAT(run.terminal(), Not(HasSubstr("is only allowed")));
      continue;
    }
    run.expect_refusal("E-Problem setting up not to do accurate run",
                       "\"complementarity do_acc_run = no ;\" is only allowed\n"
                       "   if are doing single multi-step Euler solve over one\n"
                       "   subinterval without automatic accuracy. Since this\n"
                       "   not the case here, will not continue.\n",
                       "ZGONDF");
    EXPECT_THAT(run.terminal(), HasSubstr("[TopicID:qvd3.16.5.6]"));
  }
}

// The E2K file is named from the Command file; once neither its directory nor the current one can hold a file,
// no name is left for it.
// Its folder is gone: no fault of the program, but the user's error, which names the file and says so.
TEST(SetupFiles, AnE2kFileThatCannotBeCreatedNamesItsFolderAsGone) {
  namespace fs = std::filesystem;
  const auto new_directory = [](std::string_view kind) {
    std::string name = (fs::temp_directory_path() / concat("yarv-", kind, "-XXXXXX")).string();
    EXPECT_NE(mkdtemp(name.data()), nullptr);
    return fs::path(name);
  };
  const fs::path gone = new_directory("gone"), outputs = new_directory("outputs");
  SetupRun run(concat("steps = 2 ; solution file = ", (outputs / "sim").string(), " ;"),
               (gone / "sim.cmf").string());
  fs::current_path(gone);
  fs::remove_all(gone);
  run.set_up();
  fs::current_path(run.directory());
  EXPECT_EQ(run.status.text(), "E-E2K file not opened");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("sim.e2k'\n    is gone: it was removed while the run used it."))
      << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("%% The folder of the file '" + (gone / "sim.e2k").string()));
  // The failure ends the run with the openings still quiet.
  EXPECT_FALSE(qvefo());
  EXPECT_FALSE(e2wk.open);
  fs::remove_all(outputs);
}

// The work files from the SWK file to the E2K file are opened quietly; the subtotal and memory work files that
// follow are opened as any other file, with their echo.
TEST(SetupFiles, OnlyTheWorkFilesOfTheStepsAndCalculationsAreOpenedQuietly) {
  SetupRun run("steps = 2 4 6 ; subint = 2 ; share_memory yes ; sol file = a ;");
  run.request.nsubto = 1;
  run.set_up();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  std::string echoed;
  for (const std::string& line : run.lines_with("(Opened")) {
    const std::size_t quote = line.find('\'');
    if (quote != std::string::npos) echoed += " " + line.substr(quote + 1, line.find('\'', quote + 1) - quote - 1);
  }
  EXPECT_EQ(echoed, " a.sl4 a.slc sim.cmf a.pn0 a.en0 a.fak a.mvk a.s1k a.msk a.smk") << run.terminal();
  EXPECT_TRUE(qvefo());
}

// A refusal ends the set-up where it is: the AAL file, memory sharing and the memory work files that come after
// it are not settled. The memory work files take their use flags and lose their open flags before the first is
// opened, and the name of the CND work file comes between the MSTSOL and the Simulation work file.
// The names of the step work files are formed before the Extrapolation Accuracy file is opened, so that a
// refused accuracy file leaves them formed.
TEST(SetupFiles, TheStepWorkFilesAreNamedBeforeTheAccuracyFileIsOpened) {
  SetupRun run("steps = 2 4 6 ; extrapolation accuracy file = yes ; file BASE = sim.xac ;");
  write_file("sim.xac", "input\n");
  run.set_up();
  EXPECT_EQ(run.status.text(), "E-Output file would replace an input file") << run.terminal();
  EXPECT_FALSE(zglg1.xac_open);
  EXPECT_EQ(run.result.names.ewk, "sim.ewk");
  EXPECT_EQ(run.result.names.uwk, "sim.uwk");
}

TEST(SetupFiles, ARefusedWorkFileLeavesWhatComesAfterItUnsettled) {
  const std::string sharing = "method = euler ; share_memory yes ; sol file = a ; ";
  const struct {
    std::string statements, input;
    std::string_view reason;
    bool aal, memory_work_files_used;
  } cases[] = {
      {"file BASE = a.pn0 ; automatic accuracy = yes ; " + sharing, "a.pn0",
       "E-Output file would replace an input file", false, false},
      {"complementarity do_acc_run = no ; automatic accuracy = yes ; " + sharing, "",
       "E-Problem setting up not to do accurate run", true, false},
      {"file BASE = a.fak ; automatic accuracy = yes ; " + sharing, "a.fak",
       "E-Output file would replace an input file", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    SetupRun run(c.statements);
    if (!c.input.empty()) write_file(c.input, "input\n");
    run.request.nsubto = 1;
    run.set_up();
    EXPECT_EQ(run.status.text(), c.reason) << run.terminal();
    EXPECT_EQ(zgaal1.name, c.aal ? "a.aal" : "");
    EXPECT_EQ(zgaal2.exists, c.aal);
    EXPECT_EQ(zgmemwf::udcshm || zgmemwf::vcshm, c.memory_work_files_used);
    for (const bool used : {zgmemwf::usefgawk, zgmemwf::usemvwk, zgmemwf::usesol1wk, zgmemwf::usemstsolwk,
                            zgmemwf::usesimwk}) {
      EXPECT_EQ(used, c.memory_work_files_used);
    }
    EXPECT_FALSE(zgmemwf::fgawkop || zgmemwf::mvwkop || zgmemwf::sol1wkop || zgmemwf::mstsolwkop ||
                 zgmemwf::simwkop);
    EXPECT_EQ(zgmemwf::cndwkfil, "");
    for (const char* name : {"a.mvk", "a.s1k", "a.msk", "a.smk", "a.cdk"}) {
      EXPECT_EQ(run.files().find(name), std::string::npos) << run.files();
    }
  }
}

TEST(SetupFiles, NeitherADataFileNorTheCommandFileIsReplaced) {
  const std::pair<std::string, std::string> cases[] = {
      {"file BASE = <cmf>.slc ;", "sim.slc"},
      {"file BASE = \"./a b.sl4\" ; solution file = \"a b\" ;", "a b.sl4"},
      {"display file = sim.cmf ;", "sim.cmf"},
  };
  for (const auto& [statements, input] : cases) {
    SCOPED_TRACE(statements);
    SetupRun run("method = johansen ; " + statements);
    // The Command file stays as the run has read it: one that changes under a run stops it for that.
    if (input != "sim.cmf") write_file(input, "input\n");
    const std::string before = read_file(input);
    run.request.display_file_wanted = true;
    run.set_up();
    run.expect_refusal("E-Output file would replace an input file",
                       "Will not create the file '" + input + "'", "ZGONDF");
    EXPECT_EQ(read_file(input), before);
    EXPECT_FALSE(before.empty());
  }
}

// A Display file named like a data file is held back, so that the check of its name against the data files,
// once they are open, names the clash.
TEST(SetupFiles, ADisplayFileNamedLikeADataFileIsHeldBack) {
  SetupRun run("method = johansen ; file ; file BASE = data.har ; display file = data.har ;");
  write_file("data.har", "input\n");
  run.request.display_file_wanted = true;
  run.set_up();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_TRUE(run.result.display_named_like_data);
  EXPECT_FALSE(zglg1.display_open);
  EXPECT_EQ(read_file("data.har"), "input\n");
}

TEST(SetupFiles, WithoutTheRootOfTheCommandFileNamesMustBeGiven) {
  const Refusal cases[] = {
      {"", "E-Solution file name not specified", "\"solution file = <file_name> ;\""},
      {"solution file = a ;", "E-Display file name not specified", "same root name as the Command file.)"},
      {"solution file = <cmf> ;", "E-<cmf> replacement not allowed here", "not allowed to use"},
  };
  for (const Refusal& refusal : cases) {
    SetupRun run("method = johansen ; " + refusal.input, "sim.txt");
    run.request.display_file_wanted = true;
    run.set_up();
    run.expect_refusal(refusal.reason, refusal.message, "ZGONDF");
    EXPECT_THAT(" " + run.files(), Not(HasSubstr(" .")));
  }
}

// A "<cmf>" that cannot be replaced is traced by the replacement and the set-up alone; the name of a BCV file,
// which is only refused, is not looked at.
TEST(SetupFiles, FileNamesOfStatementsPassStraightToTheReplacement) {
  const std::string old = "use equations file old ; ";
  const Refusal cases[] = {
      {"use equations file <cmf> ;", "E-<cmf> replacement not allowed here", "not allowed to use"},
      {old + "use slc file <cmf> ;", "E-<cmf> replacement not allowed here", "not allowed to use"},
      {"equations file = <cmf> ;", "E-<cmf> replacement not allowed here", "not allowed to use"},
      {"solution file = <cmf> ;", "E-<cmf> replacement not allowed here", "not allowed to use"},
      {old + "use bcv file <cmf> ;", "E-Use BCV file no longer supported", "replaced in Release 10"},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    SetupRun run("method = johansen ; " + refusal.input, "sim.txt");
    prepare_old_files(run);
    run.set_up();
    run.expect_refusal(refusal.reason, refusal.message, "ZGONDF");
    const bool replaced = refusal.reason.find("<cmf>") != std::string_view::npos;
    std::vector<std::string> trace{"(ERROR RETURN FROM ROUTINE: ZGONDF)"};
    if (replaced) trace.insert(trace.begin(), "(ERROR RETURN FROM ROUTINE: QVREPS)");
    EXPECT_EQ(run.lines_with("ERROR RETURN FROM ROUTINE"), trace);
  }
  SetupRun run("CVL file = yes ;", "sim.txt");
  run.request.simulating = false;
  run.set_up();
  run.expect_refusal("E-<cmf> replacement not allowed here", "not allowed to use", "ZGONDF");
  EXPECT_THAT(run.lines_with("ERROR RETURN FROM ROUTINE"),
              ElementsAre("(ERROR RETURN FROM ROUTINE: QVREPS)", "(ERROR RETURN FROM ROUTINE: ZGONDF)"));
}

TEST(SetupFiles, AServantTakesOverItsMastersFiles) {
  SetupRun run(
      "steps = 2 4 ; subint = 2 ; method = euler ; equations file = e ; solution file = s ; udc file = yes "
      ";");
  using namespace mslave;
  isslave = true;
  thisslavekmstsl = 2;
  thisslaveoutputfile = "out";
  thisslavelogfile = "out.log";
  std::string swk;
  const std::pair<std::string&, const char*> given[] = {
      {thisslaveslcinfofile, "m.slc"}, {thisslavepwkfile, "m.pwk"},
      {thisslaveiwkfile, "m.iwk"},     {swk, "out.swk"},
      {thisslavepnsfile, "m.pns"},     {thisslaveensfile, "m.ens"},
      {thisslavesbtfile, "m.sbt"}};
  for (const auto& [variable, name] : given) std::filesystem::copy_file("model.axt", variable = name);
  run.request.nsubto = 1;
  run.request.display_file_wanted = true;
  run.set_up();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(run.files(),
            "m.ens m.iwk m.pns m.pwk m.sbt m.slc out-assert-arith-fail-ms2.har out.log out.rdt out.sl4 "
            "out.swk sim.e2k");
  for (const auto& [variable, name] : given) {
    EXPECT_NE(unit_of_file(name), 0) << name;
    EXPECT_EQ(read_file(name), read_file("model.axt")) << name;
  }
  EXPECT_TRUE(zglg1.sbt_open && !zglg1.exs_open && !zgslc1.open);
}

// A servant writes no Equations file and leaves its statement unread: even one that its master would refuse
// (here for being repeated) is not looked at.
TEST(SetupFiles, AServantLeavesTheEquationsFileStatementUnread) {
  SetupRun run("steps = 2 4 ; method = euler ; equations file = e ; equations file = f ;");
  using namespace mslave;
  isslave = true;
  thisslavekmstsl = 2;
  thisslaveoutputfile = "out";
  thisslavelogfile = "out.log";
  const std::pair<std::string&, const char*> given[] = {
      {thisslaveslcinfofile, "m.slc"}, {thisslavepwkfile, "m.pwk"}, {thisslaveiwkfile, "m.iwk"},
      {thisslavepnsfile, "m.pns"},     {thisslaveensfile, "m.ens"}, {thisslavesbtfile, "m.sbt"}};
  for (const auto& [variable, name] : given) std::filesystem::copy_file("model.axt", variable = name);
  std::filesystem::copy_file("model.axt", "out.swk");
  run.set_up();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_FALSE(run.result.new_equations_file || zglg1.equations_open);
  EXPECT_EQ(run.result.names.equations, "");
  EXPECT_NE(cmgnck("equations file ="), 0) << "the statement was read";
  EXPECT_EQ(run.files().find(".eq4"), std::string::npos) << run.files();
}

// Debug switch 145 gives calculation 1 to a servant too; each servant's file of failed assertions is its own.
TEST(SetupFiles, AServantNamesItsAssertionFileAfterItsCalculation) {
  for (const int calculation : {1, 2, 3}) {
    SetupRun run("steps = 2 4 6 ; method = euler ; solution file = s ;");
    using namespace mslave;
    isslave = true;
    thisslavekmstsl = calculation;
    thisslaveoutputfile = "out";
    thisslavelogfile = "out.log";
    const std::pair<std::string&, const char*> given[] = {
        {thisslaveslcinfofile, "m.slc"}, {thisslavepwkfile, "m.pwk"}, {thisslaveiwkfile, "m.iwk"},
        {thisslavepnsfile, "m.pns"},     {thisslaveensfile, "m.ens"}, {thisslavesbtfile, "m.sbt"}};
    for (const auto& [variable, name] : given) std::filesystem::copy_file("model.axt", variable = name);
    std::filesystem::copy_file("model.axt", "out.swk");
    run.set_up();
    ASSERT_EQ(run.status.text(), "") << calculation << run.terminal();
    EXPECT_EQ(zgbas1::assertfailfilename, concat("out-assert-arith-fail-ms", qvaitc(calculation), ".har"));
    EXPECT_TRUE(zgbas1::assertfailopen) << calculation;
  }
}

}  // namespace
}  // namespace yarv::test

#include <filesystem>
#include <fstream>
#include <functional>

#include "datafiles/datafiles.h"
#include "files/files.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog7.h"
#include "frame/common/mslave.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "tests/cmdfile/command_run.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using dqinc5::afn;
using dqinc5::afs;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr int OUT = 1, DATA = 2, PARM = 3, MORE = 4, EXTRA = 5;
const std::string kInputs = "file DATA = data.har ; file PARM = parm.har ; file OUT = out.har ;\n";
const std::string kUpdated = "updated file DATA = <cmf>.upd ; updated file MORE = more.upd ;\n";

// A Gragg 2-4 simulation. OUT is new, DATA is updated, PARM is only read, MORE only holds updated values.
class DataFileRun : public CommandRun {
 public:
  DataFileRun() { describe_files(); }
  explicit DataFileRun(const std::string& statements) : CommandRun(statements) { describe_files(); }

  void name_files() { zgoadf(settings, files, status); }

  void write_numbers(const std::string& name, std::initializer_list<std::string_view> headers) {
    const int unit = new_unit("TEST", status);
    opflpn(unit, name, "new", "header", status);
    for (const auto header : headers) putiv(unit, header, std::array{1}, 1, {1, 1}, "", status);
    close_and_free(unit, "keep", status);
  }

  std::vector<std::string> headers_of(const std::string& name) {
    const int unit = new_unit("TEST", status);
    EXPECT_TRUE(opflpn(unit, name, "old", "header", status));
    const std::vector<std::string> headers = lsthd2(unit, status);
    close_and_free(unit, "keep", status);
    return headers;
  }

  DataFileSettings settings{
      .identification = "test", .updrun = true, .finupd = true, .wrrun = true, .termrd = true};
  DataFileUnits files;
  std::string data_contents;

 private:
  void describe_files() {
    using namespace dqinc5;
    numfl = 4;
    allfl(numfl + 3, status);
    zgiafs();
    const std::tuple<const char*, const char*, char> rows[] = {
        {"OUT", "new", 'n'}, {"DATA", "old", 'y'}, {"PARM", "old", 'n'}, {"MORE", "wuv", 'n'}};
    for (int row = 1; row <= numfl; ++row) {
      std::tie(fllnam(row), fltyp(row), fludst(row)) = rows[row - 1];
      flfm(row) = 'h';
      flsm(row) = true;
    }
    dqinc1::pgdsim = true;
    dqinc1::method = "gragg";
    zgpf1.nmstsl = 2;
    mstsl(1) = 2;
    mstsl(2) = 4;
    const WritingTestInputs writing;
    write_numbers("data.har", {"DATA"});
    write_numbers("parm.har", {"PARM"});
    data_contents = read_file("data.har");
    std::filesystem::create_symlink("data.har", "link.har");
    take_terminal();
  }
};

TEST(NamingDataFiles, FillsTheTableAndLeavesOnlyTheOutputFiles) {
  DataFileRun run(kInputs + kUpdated + "intermediate file more = work ;");
  const int report = new_unit("REPORT", run.status);
  opflpn(report, "report", "new", "formatted", run.status);
  qvsrpt(true, report);
  write_file("sim.upd", "the result of an earlier run");
  write_file("work.ud5", "somebody's file");
  run.name_files();
  ASSERT_EQ(run.status.text(), "") << run.terminal();

  EXPECT_EQ(afn(DATA, 2), "sim.upd");
  EXPECT_EQ(afn(DATA, 3), "sim.ud3");
  EXPECT_EQ(afn(MORE, 9), "work.ud9");
  EXPECT_EQ(afn(PARM, 8), "parm.har");
  EXPECT_EQ(afn(EXTRA, 5), "sim-QVXXX5.ud5");
  EXPECT_EQ((std::string{afs(OUT, 1), afs(DATA, 1), afs(DATA, 2), afs(DATA, 5)}), "dknn");
  EXPECT_THAT(list_directory(), ElementsAre("data.har", "link.har", "more.upd", "out.har", "parm.har",
                                            "report", "sim.cmf", "sim.upd", "work.ud5"));
  EXPECT_EQ(read_file("sim.upd"), "");
  EXPECT_EQ(read_file("work.ud5"), "somebody's file");
  EXPECT_THAT(run.headers_of("out.har"), ElementsAre("XXCR", "XXCD", "XXCP"));
  clseq(report, "keep", run.status);
  EXPECT_THAT(read_file("report"), HasSubstr("Lfile 2 =     HA   input   DATA\nFile 2 = data.har\n"));
  EXPECT_THAT(read_file("report"),
              HasSubstr("HA   updated MORE\nFile 5 = more.upd\nNumber of IOU files = 5\n"));
}

// The names as the Command file gives them have a row for every file the model may have. When there is no
// memory for that table, the naming reports its own allocation failure and the run ends the orderly way.
TEST(NamingDataFiles, ReportsAFailedAllocationOfItsTableAsItsOwn) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  DataFileRun run(kInputs + kUpdated);
  dqinc5::mmnfl = 1 << 26;  // rows for 2 GiB of names, more than the limit leaves
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    run.name_files();
  }
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  EXPECT_THAT(run.terminal(), HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGOADF)"));
  EXPECT_THAT(run.terminal(), Not(HasSubstr("ARRAY")));
  EXPECT_EQ(read_file("data.har"), run.data_contents);
}

TEST(NamingDataFiles, FaultyStatementsAreRefusedAndHarmNoFile) {
  const std::string more = "updated file MORE = more.upd ;";
  const Refusal cases[] = {
      {"file WHAT = x ;", "E-Unknown logical file name", "Unknown logical file name 'WHAT'."},
      {kInputs + "file data = data.har ;", "E-Original file name specified twice", "version of file 'DATA'"},
      {"file OUT = o ; file PARM = parm.har ;", "E-One data file not named", "\"file DATA = <file_name> ;\""},
      {"file OUT = o ; file DATA = gone ;", "E-File not opened", "UNABLE TO OPEN EXISTING FILE 'gone'"},
      {"file OUT = ./data.har ; file DATA = data.har ;", "E-File name conflict",
       "logical names 'DATA' and 'OUT'."},
      {kInputs + "updated file OUT = x ;", "E-Do not update NEW file", "'OUT' is a NEW file"},
      {kInputs + kUpdated + more, "E-Updated file name specified twice", "updated version of file 'MORE'"},
      {kInputs + more, "E-One updated data file not named", "\"updated file DATA = <file_name> ;\""},
      {kInputs + more + "updated file DATA = link.har ;", "E-Update file name same as orig file name",
       "original logical file \"DATA\"."},
      {kInputs + "updated file DATA = sim.upd ; updated file MORE = ./sim.upd ;",
       "E-Update file name problem", "for logical files 'DATA' and 'MORE'."},
      {kInputs + more + "updated file DATA = no/where ;", "E-Unable to open updated data file",
       "UNABLE TO CREATE"},
      {kInputs + kUpdated + "intermediate file DATA = a ; intermediate file DATA = b ;",
       "E-Intermediate file name specified twice", "intermediate version of file 'DATA'"},
      {kInputs + kUpdated + "intermediate file MORE = sim ;", "E-Intermediate file name problem",
       "suffix 'sim'"},
      {kInputs + more + "updated file DATA = sim.ud5 ;", "E-Intermediate file name problem",
       "same name 'sim.ud5'"},
      {kInputs + kUpdated + "intermediate extra data = no/where ;", "E-File not opened",
       "one of the intermediate"},
      {"file OUT = o ; file DATA = data.har ; file PARM = sim.ud6 ;" + kUpdated,
       "E-Update file name same as orig file name", "original logical file \"PARM\"."}};
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    DataFileRun run(refusal.input);
    write_file("sim.upd", "the result of an earlier run");
    write_file("sim.ud6", run.data_contents);
    run.name_files();
    run.expect_refusal(refusal.reason, refusal.message, "ZGOADF");
    EXPECT_EQ(read_file("data.har"), run.data_contents);
    EXPECT_EQ(read_file("sim.ud6"), run.data_contents);
    EXPECT_EQ(read_file("sim.upd"), "the result of an earlier run");
  }
}

// The naming makes its names, headings, messages and report lines in memory. Every allocation that it makes
// is refused in turn, on a sound run and on runs that are refused: each refusal is the naming's own failure,
// traced once under its name, and no std::bad_alloc leaves it.
TEST(NamingDataFiles, EveryAllocationIsTheNamingsOwnFailure) {
  const struct {
    std::string input;
    std::string_view outcome;
  } cases[] = {
      {kInputs + kUpdated + "intermediate file more = work ;", ""},
      {"file WHAT = x ;", "E-Unknown logical file name"},
      {kInputs + "updated file MORE = more.upd ;", "E-One updated data file not named"},
      {kInputs + "updated file DATA = sim.upd ; updated file MORE = ./sim.upd ;",
       "E-Update file name problem"},
      {kInputs + kUpdated + "intermediate file MORE = sim ;", "E-Intermediate file name problem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    int refused = 0;
    for (std::size_t size = 1; size <= 1200; ++size) {
      DataFileRun run(c.input);
      const int report = new_unit("REPORT", run.status);
      opflpn(report, "report", "new", "formatted", run.status);
      qvsrpt(true, report);
      run.take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { run.name_files(); });
      const std::string said = run.take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(run.status.failed());
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGOADF)"), 1) << said;
    }
    EXPECT_GT(refused, 0);
    DataFileRun run(c.input);
    run.name_files();
    EXPECT_EQ(run.status.text(), c.outcome) << run.terminal();
  }
}

// The intermediate versions are tried without an echo of their openings; the echo comes back once every row
// is named, and a failure among them ends the run with the echo still off.
TEST(NamingDataFiles, TheEchoOfOpeningsComesBackOnlyWhenTheIntermediateVersionsAreNamed) {
  const struct {
    std::string input;
    std::string reason;
    bool echo_after;
  } cases[] = {
      {kInputs + kUpdated, "", true},
      {kInputs + kUpdated + "intermediate file DATA = a ; intermediate file DATA = b ;",
       "E-Intermediate file name specified twice", false},
      {kInputs + kUpdated + "intermediate extra data = no/where ;", "E-File not opened", false},
  };
  for (const auto& [input, reason, echo_after] : cases) {
    SCOPED_TRACE(input);
    DataFileRun run(input);
    qvsefo(true);
    run.name_files();
    EXPECT_EQ(run.status.text(), reason) << run.terminal();
    EXPECT_EQ(qvefo(), echo_after);
    EXPECT_THAT(run.terminal(), Not(HasSubstr("(Opened new binary file"))) << run.terminal();
  }
}

// A model without data files, reading nothing from the terminal, takes the two units and names nothing: the
// report file gets only its closing line, and no file is opened or made.
TEST(NamingDataFiles, AModelWithoutDataFilesOnlyTakesTheUnits) {
  DataFileRun run(kInputs + kUpdated);
  dqinc5::numfl = 0;
  run.settings.termrd = false;
  const int report = new_unit("REPORT", run.status);
  opflpn(report, "report", "new", "formatted", run.status);
  qvsrpt(true, report);
  const std::vector<std::string> files_before = list_directory();
  run.take_terminal();
  run.name_files();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_GT(run.files.rdun, 0);
  EXPECT_GT(run.files.wrun, 0);
  EXPECT_NE(run.files.rdun, run.files.wrun);
  EXPECT_EQ(std::pair(zgun1.rdun, zgun1.wrun), std::pair(run.files.rdun, run.files.wrun));
  EXPECT_EQ(std::pair(run.files.lfnord, run.files.lfnowr), std::pair(0, 0));
  EXPECT_EQ(run.take_terminal(), "");
  EXPECT_EQ(list_directory(), files_before);
  for (int row = 1; row <= dqinc5::mmnfl; ++row) {
    for (int version = 1; version <= 9; ++version) EXPECT_TRUE(afn(row, version).blank()) << row << version;
  }
  clseq(report, "keep", run.status);
  EXPECT_EQ(read_file("report"), "Number of IOU files = 0\n");
}

TEST(NamingDataFiles, InputStaysProtectedForTheRestOfTheRun) {
  DataFileRun run;
  write_file("out.har", "the result of an earlier run");
  run.type("out.har\nlink.har\nparm.har\nd.upd\nm.upd\nd\nm\nextra\n");
  run.name_files();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  qvdfld(".");
  EXPECT_THAT(list_directory(), ElementsAre("data.har", "link.har", "parm.har"));
  zgrwcv('w', 'u', run.files.wrun, "data.har", run.status);
  run.expect_refusal("E-Output file would replace an input file", "'data.har'", "ZGRWCV");
  EXPECT_EQ(read_file("data.har"), run.data_contents);
}

TEST(NamingDataFiles, AnUpdatedFileReplacesNeitherTheCommandFileNorDataThatTheRunDoesNotRead) {
  for (const std::string name : {"sim.cmf", "data.har"}) {
    DataFileRun run(kInputs + "updated file MORE = more.upd ; updated file DATA = " + name + " ;");
    zgpf1.useeqf = true;
    const std::string before = read_file(name);
    run.name_files();
    run.expect_refusal("E-Output file would replace an input file", name, "ZGOADF");
    EXPECT_EQ(read_file(name), before);
  }
}

TEST(NamingDataFiles, TextFilesAreHeadedAndTheirUpdatedDataGoThroughTheExtraFile) {
  DataFileRun run("file DATA = data.txt ; file PARM = parm.har ; file OUT = out.txt ;" + kUpdated);
  write_file("data.txt", "1 real ;\n2.5\n");
  write_file("out.txt", "the result of an earlier run");
  dqinc5::flfm(DATA) = 't';
  dqinc5::flrls(DATA) = 10;
  dqinc5::flfm(OUT) = 'g';
  run.settings.termrd = false;
  run.name_files();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(dqinc5::flrls(DATA), 161);
  EXPECT_THAT(read_file("out.txt"), ::testing::ContainsRegex("^\\*\n.*eolcom !.*! This file was created"));
  EXPECT_TRUE(afn(DATA, 5).blank());
  EXPECT_EQ(afn(EXTRA, 5), "sim.ud5");

  run.files.wrfsno = 2;
  zgocuf(run.settings, run.files, run.status);
  EXPECT_EQ(run.status.text(), "");
  EXPECT_TRUE(file_exists("sim.ud5"));
  EXPECT_FALSE(file_exists("sim.upd")) << "a text file is not prepared as a Header Array file";
  EXPECT_EQ(read_file("data.txt"), "1 real ;\n2.5\n");
}

TEST(NamingDataFiles, TheEqualsSignIsChecked) {
  for (const std::string& statements :
       {std::string("file DATA = data.har ;"), "intermediate file DATA = w ;" + kInputs + kUpdated}) {
    DataFileRun run(statements);
    *std::find(qvcm::cmch.begin(), qvcm::cmch.end(), '=') = 'x';
    run.name_files();
    EXPECT_TRUE(run.status.failed());
    EXPECT_THAT(run.terminal(), HasSubstr("Expected '=' but found 'x'."));
  }
}

TEST(NamingDataFiles, NeedlessStatementsAreOnlyRemarkedOn) {
  DataFileRun run(kInputs + kUpdated + "file MORE = m ; updated file PARM = p ; updated terminal data = t ;");
  run.settings.termup = true;
  run.name_files();
  EXPECT_EQ(run.status.text(), "");
  EXPECT_EQ(run.lines_with("For information only.").size(), 3u);
  EXPECT_TRUE(afn(MORE, 1).blank() && afn(PARM, 2).blank() && afn(EXTRA, 2).blank());
}

// A remark that cannot be written ends the naming with the naming's own trace line, after the remark's
// writer.
TEST(NamingDataFiles, ARemarkThatCannotBeWrittenIsTracedThroughTheNaming) {
  struct Case {
    std::string statements;
    std::string_view line;
    bool debug_names;
  };
  const Case cases[] = {
      {kInputs + kUpdated + "file MORE = m ;", "For information only. Logical file 'MORE'", false},
      {kInputs + kUpdated + "updated file PARM = p ;", "For information only. Nothing read from logical file",
       false},
      {kInputs + kUpdated + "updated terminal data = t ;",
       "For information only. Nothing read from the terminal", false},
      {kInputs + kUpdated, "Will be using extra temp update file", true},
  };
  for (const Case& c : cases) {
    const auto set_up = [&c](DataFileRun& run) {
      run.settings.termup = true;
      zgdebg::debg(174) = c.debug_names;
    };
    std::int64_t room = -1;
    {
      DataFileRun sound(c.statements);
      set_up(sound);
      room = room_halfway_into(
          c.line, [&sound] { sound.name_files(); }, sound.status);
    }
    ASSERT_GE(room, 0) << c.line;
    DataFileRun run(c.statements);
    set_up(run);
    {
      NearlyFullLog log(room, run.status);
      run.name_files();
    }
    const std::string shown = run.take_terminal();
    expect_traced_last_and_once(routines_traced_at_full_log(shown, run.status, c.line), "ZGOADF", shown);
  }
}

TEST(NamingDataFiles, TheFormulaInitialFileHasADefaultNameOnlyForThePostSimulationJob) {
  for (const bool postsim : {true, false}) {
    DataFileRun run(kInputs + kUpdated);
    run.settings.fiupd = run.settings.ufidat = true;
    psimmod1::dopostsimpass1 = postsim;
    run.name_files();
    EXPECT_EQ(run.status.text(), postsim ? "" : "E-Updated formula initial data file not named");
    EXPECT_EQ(run.settings.ufinam, postsim ? "sim-suifil.ud0" : "");
  }
}

// The file of the initial formulas is a result beside the final updated files: under the name of one of them,
// one of the two would be lost at the end of the run.
TEST(NamingDataFiles, TheFormulaInitialFileTakesNoNameOfAFinalUpdatedFile) {
  DataFileRun run(kInputs + kUpdated + "updated formula initial data = more.upd ;\n");
  run.settings.fiupd = run.settings.ufidat = true;
  run.name_files();
  EXPECT_EQ(run.status.text(), "E-Update file name problem");
  EXPECT_THAT(run.take_terminal(),
              HasSubstr("the same name 'more.upd'\n   for logical files 'MORE' and ''."));
}

TEST(NamingDataFiles, OnlyTheVersionsThatTheRunUsesAreTried) {
  const auto tried = [](auto set_up) {
    DataFileRun run(kInputs + kUpdated);
    zgdebg::debg(174) = true;
    set_up(run);
    run.name_files();
    std::string versions;
    for (const std::string& line : run.lines_with("sim.ud")) versions += line.back();
    return versions;
  };
  EXPECT_EQ(tried([](DataFileRun&) {}), "56");
  EXPECT_EQ(tried([](DataFileRun&) { zgpf1.nmstsl = 1, zgpf1.nsubint = 2; }), "8");
  EXPECT_EQ(tried([](DataFileRun& run) { run.settings.stepfl = zgrcw1.automatic_accuracy = true; }),
            "345689");
  EXPECT_EQ(tried([](DataFileRun&) {
              mslave::isslave = true, mslave::thisslavekmstsl = 2, mslave::mastercmffile = "sim.cmf";
            }),
            "6");
}

TEST(NamingDataFiles, ARunFromOldEquationsCannotRereadAFileThatIsNotUpdated) {
  DataFileRun run(kUpdated);
  zgpf1.useeqf = true;
  zgpf1.nsubint = 2;
  run.name_files();
  run.expect_refusal("E-Must start from original data", "logical name 'PARM' is updated.", "ZGOADF");
}

TEST(NamingDataFiles, TypedNamesThatClashAreAskedForAgain) {
  DataFileRun run;
  qvsrec(true);
  run.type(
      "out.har\ngone\ny\ndata.har\nparm.har\n"
      "link.har\nd.upd\nd.upd\nm.upd\n"
      "\nd\nm\n\nextra\n");
  run.name_files();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(run.lines_with("Please enter your answer again.").size(), 4u);
  EXPECT_EQ(afn(DATA, 5), "d.ud5");
  EXPECT_EQ(afn(MORE, 2), "m.upd");
  EXPECT_EQ(afn(EXTRA, 7), "extra.ud7");
  EXPECT_EQ(read_file("data.har"), run.data_contents);
}

TEST(NamingDataFiles, AConvertedCopyStandsForItsFileUntilTheRunEnds) {
  DataFileRun run("file DATA = foreign.har ; file PARM = parm.har ; file OUT = out.har ;" + kUpdated);
  ASSERT_TRUE(qvtclf("fuj", "data.har", "lah", "foreign.har", true, run.status));
  qvsclf(true, false);
  run.name_files();
  const std::string copy = afn(DATA, 1).str();
  EXPECT_EQ(read_file(copy), run.data_contents);
  zgcdfe(run.settings, run.files, run.status);
  EXPECT_EQ(run.status.text(), "");
  EXPECT_FALSE(file_exists(copy));
  EXPECT_TRUE(file_exists("foreign.har"));
}

// A logical file that the run does not read: its name is no input of the run, and no new file's turn comes
// before it is compared with that file. A new file that the run does not write is still compared.
TEST(NamingDataFiles, OnlyTheFilesThatTheRunReadsAreKeptOffItsOutputs) {
  const struct {
    std::string input;
    bool parm_read;
    bool writes;
    std::string reason;
    std::string data_updated;
  } cases[] = {
      {"file DATA = data.har ; file PARM = p.har ; file OUT = out.har ;"
       "updated file DATA = p.har ; updated file MORE = more.upd ;",
       false, true, "", "p.har"},
      {"file DATA = data.har ; file PARM = x.har ; file OUT = x.har ;" + kUpdated, false, true, "",
       "sim.upd"},
      {"file DATA = data.har ; file PARM = x.har ; file OUT = x.har ;" + kUpdated, true, true,
       "E-File name conflict", ""},
      {"file DATA = data.har ; file PARM = parm.har ; file OUT = data.har ;" + kUpdated, true, false,
       "E-File name conflict", ""},
  };
  for (const auto& [input, parm_read, writes, reason, data_updated] : cases) {
    SCOPED_TRACE(input);
    DataFileRun run(input);
    write_file("x.har", run.data_contents);
    dqinc5::flsm(PARM) = parm_read;
    run.settings.wrrun = writes;
    run.name_files();
    EXPECT_EQ(run.status.text(), reason) << run.terminal();
    EXPECT_EQ(read_file("data.har"), run.data_contents);
    EXPECT_EQ(afn(DATA, 2), data_updated);
  }
}

// An input file is compared with the new files once it is open; a new file before it is created.
TEST(NamingDataFiles, AnInputFileIsOpenedBeforeItsNameIsComparedWithTheNewFiles) {
  DataFileRun run("file OUT = data.har ; file DATA = data.har ; file PARM = parm.har ;");
  run.settings.wrrun = false;
  qvsefo(true);
  run.name_files();
  run.expect_refusal("E-File name conflict", "logical names 'DATA' and 'OUT'.", "ZGOADF");
  const std::string terminal = run.terminal();
  const std::size_t heading = terminal.find("(Data file with logical name 'DATA')");
  const std::size_t opened = terminal.find("data.har", heading);
  ASSERT_NE(heading, std::string::npos) << terminal;
  EXPECT_LT(opened, terminal.find("The same name has been given")) << terminal;
  EXPECT_EQ(read_file("data.har"), run.data_contents);
}

// Outside recovery mode a name typed for a file that cannot be opened or created ends the run as the opener
// that asks for a name does; no question of another try.
TEST(NamingDataFiles, ATypedNameThatFailsOutsideRecoveryModeEndsTheRunInTheOpener) {
  const std::string typed[] = {"out.har\ngone\n", "out.har\ndata.har\nparm.har\nno/where\n"};
  for (const std::string& answers : typed) {
    SCOPED_TRACE(answers);
    DataFileRun run;
    qvsrec(false);
    run.type(answers);
    run.name_files();
    run.expect_refusal("E-Unexpected input in non-recovery mode", "Input the full name", "ZGOADF");
    EXPECT_EQ(run.lines_with("ROUTINE: OPSFL )").size(), 1u) << run.terminal();
    EXPECT_EQ(run.lines_with("ROUTINE: OPFILE)").size(), 1u);
    EXPECT_THAT(run.terminal(), Not(HasSubstr("QVDFNM")));
    EXPECT_THAT(run.terminal(), Not(HasSubstr("Do you wish to enter a different file name?")));
  }
}

// The model fixes the name of a file, and the Auxiliary files hold it: when it is blank they are damaged, and
// no statement of the Command file could help.
TEST(NamingDataFiles, AFixedNameThatIsBlankIsTheAuxiliaryFilesFault) {
  DataFileRun run(kInputs);
  dqinc5::flstat(PARM) = 'a';
  run.name_files();
  run.expect_refusal("E-AFN problem", "The Auxiliary files are damaged.", "ZGOADF");
  EXPECT_THAT(run.terminal(), HasSubstr("(Data file with logical name 'PARM')\n  \n  [AFN(3,1) is blank.]"));
  EXPECT_THAT(run.terminal(), Not(HasSubstr("No name has been given")));
}

// A row whose type is none of those a logical file can have comes from damaged Auxiliary files: it is refused
// when its file is to be opened, after the check that it is named and before its file is announced.
TEST(NamingDataFiles, AnUnknownFileTypeIsRefusedOnceTheFileIsNamed) {
  const Refusal cases[] = {
      {"file OUT = out.har ; file DATA = data.har ;", "E-One data file not named",
       "\"file PARM = <file_name> ;\""},
      {kInputs, "E-Unexpected FLTYP", "The Auxiliary files are damaged."},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    DataFileRun run(refusal.input);
    dqinc5::fltyp(PARM) = "odd";
    run.name_files();
    run.expect_refusal(refusal.reason, refusal.message, "ZGOADF");
    EXPECT_THAT(run.terminal(), Not(HasSubstr("(Data file with logical name 'PARM')")));
  }
}

// A servant takes the root of file names from the master's Command file, whose name the Slave Job file holds.
TEST(NamingDataFiles, AServantReadsTheMastersCommandFileNameAsPartOfTheNaming) {
  for (const bool readable : {true, false}) {
    DataFileRun run(kInputs + kUpdated);
    mslave::isslave = true, mslave::thisslavekmstsl = 2;
    run.settings.read_master_command_file = [readable](Status& status) {
      if (readable) mslave::mastercmffile = "master.cmf";
      if (!readable) Routine("ZGRJSL", status).fail("E-Unable to open Slave Job file");
    };
    run.name_files();
    if (readable) {
      EXPECT_EQ(run.status.text(), "") << run.terminal();
      EXPECT_EQ(afn(EXTRA, 6), "master-QVXXX5.ud6");
    } else {
      run.expect_refusal("E-Unable to open Slave Job file", "ROUTINE: ZGRJSL", "ZGOADF");
      EXPECT_EQ(run.files.rdun, zgun1.rdun);
    }
  }
}

class NamedDataFiles : public ::testing::Test, protected DataFileRun {
 protected:
  NamedDataFiles() : DataFileRun(kInputs + kUpdated) { name_files(); }

  // A header with labels and sparse values, as a transfer may leave it.
  void transfer_to_updated_file() {
    opflpn(files.wrun, "sim.upd", "wro", "header", status);
    const ArrayLabels labels{.arguments = {{"SET", 'k', 0, 1}}, .stel = {"a", "b", "c"}};
    put7re(files.wrun, "MOVE", std::array{0.0f, 0.0f, 1.0f}, ArrayBlock::whole({3, 1, 1, 1, 1, 1, 1}),
           &labels, "", false, status);
    clseq(files.wrun, "keep", status);
    dqinc5::flntru(DATA) = 1;
    files.wrfsno = 2;
  }

  // The intermediate versions of DATA that a call of zgcdf deletes.
  std::string deleted_by(char phase, int version_read, bool accepted = true) {
    for (int version = 3; version <= 9; ++version) write_file(afn(DATA, version).str(), "");
    files.rdfsno = version_read;
    zgcdf(phase, settings, files, accepted, status);
    EXPECT_EQ(status.text(), "");
    EXPECT_TRUE(file_exists("parm.har"));
    std::string versions;
    for (int version = 3; version <= 9; ++version) {
      if (!file_exists(afn(DATA, version).str())) versions += qvaitc(version);
    }
    return versions;
  }
};

// Deleting a version takes memory for its name and for the echo of its deletion, and cutting back a final
// updated file for its records. Whichever allocation is refused, nothing is thrown past zgcdf: it fails with
// its own trace line, or ends as a good call ends.
TEST(ClosingDataFiles, ARefusedAllocationIsTracedThroughTheRoutine) {
  struct Case {
    char phase;
    int version_read;
    bool automatic_accuracy;
  };
  for (const Case& call : {Case{'c', 8, false}, Case{'e', 1, true}}) {
    for (std::size_t refused = 1; refused <= 256; ++refused) {
      SCOPED_TRACE(
          concat(std::string(1, call.phase), " refused ", qvaitc(static_cast<std::int64_t>(refused))));
      DataFileRun run(kInputs + kUpdated);
      run.name_files();
      ASSERT_EQ(run.status.text(), "");
      for (int version = 3; version <= 9; ++version) write_file(afn(DATA, version).str(), "");
      run.write_numbers("sim.upd", {"MOVE", "XXCR", "XXCD"});
      run.files.rdfsno = call.version_read;
      zgrcw1.automatic_accuracy = call.automatic_accuracy;
      zgpf1.ksint = zgpf1.nsubint = 2;
      qvsefo(true);
      run.take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(
          refused, [&] { zgcdf(call.phase, run.settings, run.files, false, run.status); });
      EXPECT_FALSE(refusal.thrown);
      if (run.status.failed()) {
        EXPECT_EQ(run.lines_with("ROUTINE: ZGCDF )").size(), 1u) << run.terminal();
      }
    }
  }
}

TEST_F(NamedDataFiles, TheFinalFileKeepsItsTransfersThroughARejectedSubinterval) {
  transfer_to_updated_file();
  zgocuf(settings, files, status);
  EXPECT_THAT(headers_of("sim.upd"), ElementsAre("MOVE", "XXCR", "XXCD", "XXCP", "XXHS"));
  zgrcw1.automatic_accuracy = true;
  zgpf1.ksint = zgpf1.nsubint = 2;
  zgcdf('e', settings, files, false, status);
  EXPECT_THAT(headers_of("sim.upd"), ElementsAre("MOVE"));
  EXPECT_THAT(headers_of("more.upd"), IsEmpty());
  EXPECT_EQ(status.text(), "");
}

// A final updated file that has no creation information to cut back to is not what this run wrote: the end of
// the file is an error, and the file stays as it was.
TEST_F(NamedDataFiles, ARejectedSubintervalFindsNoCreationInformationInTheFinalFile) {
  write_numbers("sim.upd", {"MOVE", "GONE"});
  zgrcw1.automatic_accuracy = true;
  zgpf1.ksint = zgpf1.nsubint = 2;
  take_terminal();
  zgcdf('e', settings, files, false, status);
  EXPECT_EQ(status.text(), "E--END OF FILE DURING READ");
  EXPECT_THAT(lines_with("ROUTINE: "), ::testing::Contains("(ERROR RETURN FROM ROUTINE: ZGCDF )"))
      << terminal();
  status.clear();
  EXPECT_THAT(headers_of("sim.upd"), ElementsAre("MOVE", "GONE"));
}

// A run that writes no final updated data has no name for them: a rejected last subinterval then has nothing
// to cut back, and that is no fault.
TEST_F(NamedDataFiles, ARejectedSubintervalWithoutFinalUpdatedFilesCutsNothingBack) {
  for (const int row : {DATA, MORE, EXTRA}) afn(row, 2) = "";
  zgrcw1.automatic_accuracy = true;
  zgpf1.ksint = zgpf1.nsubint = 2;
  take_terminal();
  zgcdf('e', settings, files, false, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ((std::string{afs(DATA, 2), afs(MORE, 2)}), "nn");
}

TEST_F(NamedDataFiles, TheApproximateRunWritesOverAllButTheTransfers) {
  transfer_to_updated_file();
  cplog1.approx_run = cplog7.no_accurate_run = true;
  zgocuf(settings, files, status);
  zgocuf(settings, files, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(headers_of("sim.upd"), ElementsAre("MOVE", "XXCR", "XXCD", "XXCP", "XXHS"));
}

// Special headers, in either case, are passed over without counting as transfers.
TEST_F(NamedDataFiles, TheApproximateRunPassesOverSpecialHeadersBeforeTheTransfers) {
  write_numbers("sim.upd", {"xxab", "XXCD", "MOVE", "GONE"});
  dqinc5::flntru(DATA) = 1;
  files.wrfsno = 2;
  cplog1.approx_run = cplog7.no_accurate_run = true;
  zgocuf(settings, files, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(headers_of("sim.upd"), ElementsAre("xxab", "XXCD", "MOVE", "XXCR", "XXCD", "XXCP", "XXHS"));
}

// A transfer without arguments has a labelling record that announces no blocks of element names; passing over
// it leaves the file at the next header, as over any other.
TEST_F(NamedDataFiles, TheApproximateRunPassesOverATransferWithoutArguments) {
  opflpn(files.wrun, "sim.upd", "wro", "header", status);
  const ArrayLabels scalar{.coefficient = "ONE"};
  put7re(files.wrun, "ONE", std::array{2.0f}, ArrayBlock::whole({1, 1, 1, 1, 1, 1, 1}), &scalar, "", false,
         status);
  putiv(files.wrun, "NEXT", std::array{1}, 1, {1, 1}, "", status);
  putiv(files.wrun, "GONE", std::array{1}, 1, {1, 1}, "", status);
  clseq(files.wrun, "keep", status);
  ASSERT_EQ(status.text(), "");
  dqinc5::flntru(DATA) = 2;
  files.wrfsno = 2;
  cplog1.approx_run = cplog7.no_accurate_run = true;
  zgocuf(settings, files, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(headers_of("sim.upd"), ElementsAre("ONE", "NEXT", "XXCR", "XXCD", "XXCP", "XXHS"));
}

// Where the final updated file is taken up, and whether the creation information and history go there: at its
// end outside the approximate complementarity run (at its start when it has no header yet), after its
// transfers (none here, so over everything) when no accurate run follows, at its end and without them when
// one does.
TEST_F(NamedDataFiles, TheFinalFileIsTakenUpWhereThePhaseOfTheRunSays) {
  const std::vector<std::string> stamped{"XXCR", "XXCD", "XXCP", "XXHS"};
  struct Case {
    bool approx_run, no_accurate_run;
    std::initializer_list<std::string_view> before;
    std::vector<std::string> after;
  };
  for (const Case& c : {Case{false, false, {}, stamped}, Case{true, true, {"MOVE", "GONE"}, stamped},
                        Case{true, false, {"MOVE"}, {"MOVE"}}}) {
    SCOPED_TRACE(testing::Message() << c.approx_run << c.no_accurate_run);
    write_numbers("sim.upd", c.before);
    dqinc5::flntru(DATA) = 0;
    files.wrfsno = 2;
    cplog1.approx_run = c.approx_run;
    cplog7.no_accurate_run = c.no_accurate_run;
    zgocuf(settings, files, status);
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(headers_of("sim.upd"), c.after);
  }
}

// Each file that cannot be prepared fails the preparation with its own status, traced through ZGOCUF; a file
// met while it was being taken up stays connected for the fatal exit to close.
TEST(PreparingUpdateFiles, AFileThatCannotBePreparedFailsThePreparation) {
  struct Case {
    const char* what;
    int version;
    std::function<void()> spoil;
    bool approx_run;
    const char* status;
    std::vector<std::string> trace;
    bool connected;
  };
  const std::vector<Case> cases{
      {"final file gone",
       2,
       [] { std::filesystem::remove("sim.upd"); },
       false,
       "E-WRO header file not opened",
       {"(ERROR RETURN FROM ROUTINE: ZGOCUF)"},
       false},
      {"intermediate file barred",
       5,
       [] { std::filesystem::create_directory("sim.ud5"); },
       false,
       "E-Unable to open a header update file",
       {"(ERROR RETURN FROM ROUTINE: ZGOCUF)"},
       false},
      {"fewer headers than transfers",
       2,
       [] { dqinc5::flntru(DATA) = 2; },
       true,
       "E--END OF FILE DURING READ",
       {"(ERROR RETURN FROM ROUTINE: SKIP1HA)", "(ERROR RETURN FROM ROUTINE: ZGOCUF)"},
       true},
      {"final file ends inside a record",
       2,
       [] { std::ofstream("sim.upd", std::ios::binary | std::ios::app) << std::string("\x09\0\0\0MOV", 7); },
       false,
       "E-ENDSEQ failed",
       {"(ERROR RETURN FROM ROUTINE: ENDSEQ)", "(ERROR RETURN FROM ROUTINE: ZGOCUF)"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFileRun run(kInputs + kUpdated);
    run.name_files();
    run.write_numbers("sim.upd", {"MOVE"});
    run.take_terminal();
    c.spoil();
    cplog1.approx_run = cplog7.no_accurate_run = c.approx_run;
    run.files.wrfsno = c.version;
    zgocuf(run.settings, run.files, run.status);
    EXPECT_EQ(run.status.text(), c.status);
    EXPECT_EQ(run.lines_with("ROUTINE: "), c.trace) << run.terminal();
    EXPECT_EQ(connection(run.files.wrun) != nullptr, c.connected);
  }
}

// Preparing the files takes memory for their names, the echo of their openings, the description of each header
// passed over and the history written into the final file. Whichever allocation is refused, nothing is thrown
// past zgocuf: it fails with its own trace line once, or ends as a good call ends.
TEST(PreparingUpdateFiles, ARefusedAllocationIsTracedThroughTheRoutine) {
  struct Case {
    int version;
    bool approx_run;
  };
  for (const Case& call : {Case{2, false}, Case{2, true}, Case{5, false}}) {
    int refused_count = 0;
    for (std::size_t refused = 1; refused <= 512; ++refused) {
      SCOPED_TRACE(concat(qvaitc(call.version), call.approx_run ? " approximate" : "", " refused ",
                          qvaitc(static_cast<std::int64_t>(refused))));
      DataFileRun run(kInputs + kUpdated);
      run.name_files();
      ASSERT_EQ(run.status.text(), "");
      run.write_numbers("sim.upd", {"MOVE", "XXCR", "GONE"});
      dqinc5::flntru(DATA) = 1;
      cplog1.approx_run = cplog7.no_accurate_run = call.approx_run;
      run.files.wrfsno = call.version;
      qvsefo(true);
      run.take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(refused, [&] { zgocuf(run.settings, run.files, run.status); });
      if (refusal.used) ++refused_count;
      EXPECT_FALSE(refusal.thrown);
      if (run.status.failed()) {
        EXPECT_EQ(run.lines_with("ROUTINE: ZGOCUF)").size(), 1u) << run.terminal();
      }
    }
    EXPECT_GT(refused_count, 0);
  }
}

// A file that cannot be prepared is refused with a message that names it, and that message and the name take
// memory too. Whichever allocation is refused on the way, nothing is thrown past zgocuf: it ends with the
// file's own refusal or with its allocation failure, its trace line once.
TEST(PreparingUpdateFiles, ARefusedAllocationWhileRefusingAFileIsTracedThroughTheRoutine) {
  struct Case {
    const char* what;
    int version;
    std::function<void()> spoil;
    std::string_view refusal;
  };
  const std::vector<Case> cases{
      {"final file gone", 2, [] { std::filesystem::remove("sim.upd"); }, "E-WRO header file not opened"},
      {"intermediate file barred", 5, [] { std::filesystem::create_directory("sim.ud5"); },
       "E-Unable to open a header update file"},
      // The table has no row for the extra file that the terminal data need: the check's internal error.
      {"no row for the extra file", 5, [] { dqinc5::mmnfl = dqinc5::numfl; }, "E--TYPE: 1  POSITION: 430"},
  };
  for (const Case& c : cases) {
    int refused_count = 0;
    for (std::size_t refused = 1; refused <= 512; ++refused) {
      SCOPED_TRACE(concat(c.what, " refused ", qvaitc(static_cast<std::int64_t>(refused))));
      DataFileRun run(kInputs + kUpdated);
      run.name_files();
      ASSERT_EQ(run.status.text(), "");
      run.write_numbers("sim.upd", {"MOVE"});
      c.spoil();
      cplog1.approx_run = cplog7.no_accurate_run = false;
      run.files.wrfsno = c.version;
      run.take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(refused, [&] { zgocuf(run.settings, run.files, run.status); });
      if (refusal.used) ++refused_count;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_THAT(run.status.text(), ::testing::AnyOf(std::string(c.refusal), "E-Insufficient memory"));
      EXPECT_EQ(run.lines_with("ROUTINE: ZGOCUF)").size(), 1u) << run.terminal();
    }
    EXPECT_GT(refused_count, 0);
  }
}

TEST_F(NamedDataFiles, IntermediateVersionsAreCreatedOnlyForWhatIsUpdated) {
  for (files.wrfsno = 4; files.wrfsno <= 5; ++files.wrfsno) zgocuf(settings, files, status);
  EXPECT_THAT(list_directory(), ElementsAre("data.har", "link.har", "more.ud5", "more.upd", "out.har",
                                            "parm.har", "sim-QVXXX5.ud5", "sim.cmf", "sim.ud5", "sim.upd"));
}

// The final result of the extra file is its version 5, prepared when the terminal data are updated, the
// updated formula-initial data are written, or a text data file is read; the text file itself is never
// opened.
TEST_F(NamedDataFiles, TheExtraFileTakesItsFinalResultInVersionFive) {
  const struct {
    bool termup, ufidat, text_data, prepared;
  } cases[] = {{false, false, false, false},
               {true, false, false, true},
               {false, true, false, true},
               {false, false, true, true}};
  const std::string result = afn(EXTRA, 5).str();
  ASSERT_FALSE(result.empty());
  const std::string parm = read_file("parm.har");
  afn(EXTRA, 2) = "terminal.upd";  // the name of the updated terminal data, which are written from version 5
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.termup << c.ufidat << c.text_data);
    std::filesystem::remove(result);
    settings.termup = c.termup;
    settings.ufidat = c.ufidat;
    dqinc5::flfm(PARM) = c.text_data ? 't' : 'h';
    files.wrfsno = 2;
    zgocuf(settings, files, status);
    ASSERT_EQ(status.text(), "") << terminal();
    EXPECT_EQ(file_exists(result), c.prepared);
    EXPECT_FALSE(file_exists("terminal.upd"));
    EXPECT_EQ(read_file("parm.har"), parm);
  }
}

TEST_F(NamedDataFiles, AVersionIsDeletedOnceNothingCanNeedIt) {
  zgpf1.nsubint = 9;
  zgpf1.ksint = 3;
  EXPECT_EQ(deleted_by('u', 4), "");
  settings.stepfl = true;
  EXPECT_EQ(deleted_by('u', 4), "4");
  EXPECT_EQ(deleted_by('c', 1), "");
  EXPECT_EQ(deleted_by('c', 9), "9");
  EXPECT_EQ(deleted_by('e', 9), "");
  zgrcw1.automatic_accuracy = true;
  EXPECT_EQ(deleted_by('c', 9), "");
  EXPECT_EQ(deleted_by('e', 9), "9");
  EXPECT_EQ(deleted_by('e', 9, false), "8");
  zgdebg::debg(6) = true;
  EXPECT_EQ(deleted_by('e', 9), "");
}

// The file read during the first post-simulation pass is the final updated data, copied to version 3; it
// becomes 'k' when closed, as an earlier close leaves it. Any other version, any other letter or an unknown
// phase can only be a fault of the program: an internal error, traced once, with the file read still closed.
TEST_F(NamedDataFiles, ClosingTheFileReadRefusesWhatOnlyAFaultOfTheProgramCanCause) {
  const struct {
    bool postsim;
    int version;
    char letter;
    char phase;
    std::string_view reason;
    char letter_after;
  } cases[] = {{true, 3, 'r', 'c', "", 'k'},
               {true, 3, 'k', 'c', "", 'k'},
               {false, 3, 'r', 'c', "", 'd'},
               {false, 8, 'r', 'u', "", 'k'},
               {true, 4, 'r', 'c', "E-Expect RDFSNO=3 during PostsimPass1", 'r'},
               {true, 3, 'w', 'c', "E-Unexpected AFS(,3) value", 'w'},
               {false, 4, 'r', 'x', "E-Unexpected PHASE", 'd'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.postsim << c.version << c.letter << c.phase);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    zgpostsim1.postsimpass1 = c.postsim;
    write_file(afn(DATA, c.version).str(), "");
    ASSERT_TRUE(opflpn(files.rdun, afn(DATA, c.version), "old", "unformatted", status)) << terminal();
    files.lfnord = DATA;
    files.rdfsno = c.version;
    afs(DATA, c.version) = c.letter;
    take_terminal();
    zgcdf(c.phase, settings, files, false, status);
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_EQ(connection(files.rdun), nullptr);
    EXPECT_EQ(afs(DATA, c.version), c.letter_after);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, !c.reason.empty());
    EXPECT_EQ(lines_with("ROUTINE: ZGCDF )").size(), c.reason.empty() ? 0u : 1u) << terminal();
    if (c.reason.empty()) {
      EXPECT_EQ(files.lfnord, 0);
    }
  }
}

// With the echo of file openings on, the deletion of a version is told after its opening.
TEST_F(NamedDataFiles, TheDeletionOfAVersionIsToldWhenFileOpeningsAreEchoed) {
  settings.stepfl = true;
  qvsefo(true);
  take_terminal();
  EXPECT_EQ(deleted_by('u', 3), "3");
  EXPECT_THAT(terminal(), HasSubstr("'sim.ud3'.)\n       ... and has now been deleted.\n"));
  EXPECT_EQ(afs(DATA, 3), 'n');
}

// After a fatal error the letters that disagree with the units are told, and the clean-up goes on.
TEST_F(NamedDataFiles, AFailedRunTellsOfLettersThatDisagreeWithTheOpenFiles) {
  const struct {
    int version_read;
    char letter;
    bool postsim;
    std::string_view line;  // empty: no line of the kind
  } cases[] = {{8, 'k', false, "[Inconsistent LFNORD]"},
               {3, 'r', false, "?? [Expected PostsimPass1 true when RDFSNO=3]"},
               {3, 'r', true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version_read);
    status.clear();
    zgpostsim1.postsimpass1 = c.postsim;
    write_file(afn(DATA, c.version_read).str(), "");
    ASSERT_TRUE(opflpn(files.rdun, afn(DATA, c.version_read), "old", "unformatted", status));
    files.lfnord = DATA;
    files.rdfsno = c.version_read;
    afs(DATA, c.version_read) = c.letter;
    take_terminal();
    status = "E-The first error";
    zgcdfe(settings, files, status);
    EXPECT_EQ(status.text(), "E-The first error");
    for (const std::string_view line : {"[Inconsistent LFNORD]", "?? [Expected PostsimPass1 true when RDFSNO=3]"}) {
      EXPECT_EQ(lines_with(line), line == c.line ? std::vector<std::string>{std::string(line)}
                                                 : std::vector<std::string>{})
          << terminal();
    }
    EXPECT_EQ(connection(files.rdun), nullptr);
  }
}

// A version of the extra file marked for deletion is one that only the terminal data have: without them the
// table is inconsistent, which is told before the version is settled.
TEST_F(NamedDataFiles, AFailedRunTellsOfAnExtraFileVersionWithoutTerminalData) {
  for (const bool termrd : {true, false}) {
    SCOPED_TRACE(termrd);
    status.clear();
    settings.termrd = termrd;
    write_file(afn(EXTRA, 6).str(), "");
    afs(EXTRA, 6) = 'd';
    take_terminal();
    status = "E-The first error";
    zgcdfe(settings, files, status);
    EXPECT_EQ(lines_with("[EXTIF problem]").size(), termrd ? 0u : 1u) << terminal();
    EXPECT_FALSE(file_exists(afn(EXTRA, 6).str()));
  }
}

TEST_F(NamedDataFiles, AFailedRunRetainsResultsAndInputsButNoIntermediateVersion) {
  write_file("sim.ud5", "");
  afs(DATA, 5) = 'd';
  write_file("converted.har", "");
  afn(DATA, 1) = "converted.har";
  dqinc5::fltempcopy(DATA) = 'y';
  files = {.rdun = files.rdun, .lfnord = PARM, .rdfsno = 8, .wrun = files.wrun, .lfnowr = MORE, .wrfsno = 6};
  opflpn(files.rdun, afn(PARM, 8), "old", "header", status);
  opflpn(files.wrun, afn(MORE, 6), "new", "header", status);
  afs(PARM, 8) = 'r';
  afs(MORE, 6) = 'w';
  status = "E-The first error";
  zgcdfe(settings, files, status);
  EXPECT_EQ(status.text(), "E-The first error");
  EXPECT_THAT(list_directory(),
              ElementsAre("data.har", "link.har", "more.upd", "out.har", "parm.har", "sim.cmf", "sim.upd"));
  EXPECT_THAT(terminal(), HasSubstr("%%Information. Retained (possibly incomplete) file 'out.har'"));
}

// The temporary copy of an original file goes at the end of every run; with debug flag 201 its deletion is
// told, and a copy that is no longer there is neither deleted nor told.
TEST_F(NamedDataFiles, TheEndOfARunDeletesTemporaryCopiesAndToldSoOnRequest) {
  zgdebg::debg(201) = true;
  write_file("converted.har", "");
  afn(DATA, 1) = "converted.har";
  dqinc5::fltempcopy(DATA) = 'y';
  afn(PARM, 1) = "gone.har";
  dqinc5::fltempcopy(PARM) = 'y';
  zgcdfe(settings, files, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_FALSE(file_exists("converted.har"));
  EXPECT_EQ(dqinc5::fltempcopy(DATA), 'n');
  EXPECT_EQ(dqinc5::fltempcopy(PARM), 'y');
  EXPECT_THAT(
      terminal(),
      HasSubstr("\n Deleted following file - it is a temporary copy of an original file:\n converted.har\n"));
  EXPECT_THAT(terminal(), Not(HasSubstr("gone.har")));
}

// A version open for writing whose letter does not say so is told, and still closed as its version says: an
// intermediate one is deleted, not left open and behind.
TEST_F(NamedDataFiles, AFailedRunClosesTheVersionBeingWrittenThoughItsLetterDisagrees) {
  files = {.rdun = files.rdun, .wrun = files.wrun, .lfnowr = MORE, .wrfsno = 6};
  opflpn(files.wrun, afn(MORE, 6), "new", "header", status);
  ASSERT_TRUE(file_exists(afn(MORE, 6).str()));
  afs(MORE, 6) = 'n';
  status = "E-The first error";
  zgcdfe(settings, files, status);
  EXPECT_EQ(status.text(), "E-The first error");
  EXPECT_THAT(terminal(), HasSubstr("[Inconsistent LFNOWR]"));
  EXPECT_EQ(connection(files.wrun), nullptr);
  EXPECT_THAT(list_directory(),
              ElementsAre("data.har", "link.har", "more.upd", "out.har", "parm.har", "sim.cmf", "sim.upd"));
}

// A stop signal is heeded at the first safe point after the versions for the update have been prepared,
// before the update opens them: the failed run leaves none of them.
TEST_F(NamedDataFiles, AFailedRunLeavesNoVersionPreparedForAnUpdateThatNeverBegan) {
  for (files.wrfsno = 5; files.wrfsno <= 7; ++files.wrfsno) {
    SCOPED_TRACE(files.wrfsno);
    status = "";
    zgocuf(settings, files, status);
    ASSERT_EQ(status.text(), "");
    ASSERT_TRUE(file_exists(afn(DATA, files.wrfsno).str()));
    status = "E-Stopped by signal SIGTERM";
    zgcdfe(settings, files, status);
    EXPECT_EQ(status.text(), "E-Stopped by signal SIGTERM");
    EXPECT_THAT(list_directory(),
                ElementsAre("data.har", "link.har", "more.upd", "out.har", "parm.har", "sim.cmf", "sim.upd"));
    EXPECT_EQ(read_file("data.har"), data_contents);
  }
}

// Under automatic accuracy the results of a subinterval's calculations and the data at its start are kept
// until they have served: a run that stops in between leaves none of them, of the data files or of the extra
// file.
TEST_F(NamedDataFiles, AFailedRunLeavesNoVersionKeptForLaterInTheRun) {
  zgrcw1.automatic_accuracy = true;
  for (const int version : {5, 6, 8, 9}) {
    for (const int row : {DATA, MORE, EXTRA}) {
      write_file(afn(row, version).str(), "kept");
      afs(row, version) = 'k';
    }
  }
  status = "E-Stopped by signal SIGTERM";
  zgcdfe(settings, files, status);
  EXPECT_EQ(status.text(), "E-Stopped by signal SIGTERM");
  EXPECT_THAT(list_directory(),
              ElementsAre("data.har", "link.har", "more.upd", "out.har", "parm.har", "sim.cmf", "sim.upd"));
  EXPECT_EQ(read_file("data.har"), data_contents);
}

// The updated formula-initial data that only the post-simulation job reads go with the job's end; a run that
// fails before then deletes them too, once it has made them. Those the user asked for stay, and so does a
// file of that name that the run never made.
TEST_F(NamedDataFiles, AFailedRunDeletesTheTemporaryInitialDataItMade) {
  struct Case {
    bool created, asked_for;
    bool deleted;
  };
  for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    SCOPED_TRACE(testing::Message() << "created " << c.created << ", asked for " << c.asked_for);
    settings.ufidat = true;
    settings.ufireq = c.asked_for;
    settings.ufinam = "sim-suifil.ud0";
    write_file(settings.ufinam, "initial data");
    formula_initial_data::created = c.created;
    status = "E-The first error";
    zgcdfe(settings, files, status);
    EXPECT_EQ(status.text(), "E-The first error");
    EXPECT_EQ(file_exists(settings.ufinam), !c.deleted);
    std::filesystem::remove(settings.ufinam);
  }
}

// The end of the run makes names and lines as it puts the data files in order. Whichever allocation is
// refused, nothing is thrown past zgcdfe: a good run fails with its trace or ends as a good run ends, and a
// failed run keeps its error and still closes the files it had open and deletes its intermediate version.
TEST(EndOfRunDataFiles, ARefusedAllocationStopsNothingOfTheCleanUp) {
  for (const std::string_view earlier : {"", "E-The first error"}) {
    for (std::size_t refused = 1; refused <= 256; ++refused) {
      SCOPED_TRACE(concat(earlier, " refused ", qvaitc(static_cast<std::int64_t>(refused))));
      DataFileRun run(kInputs + kUpdated);
      run.name_files();
      ASSERT_EQ(run.status.text(), "");
      zgdebg::debg(201) = true;
      write_file("sim.ud5", "");
      afs(DATA, 5) = 'd';
      write_file("converted.har", "");
      afn(DATA, 1) = "converted.har";
      dqinc5::fltempcopy(DATA) = 'y';
      DataFileUnits& files = run.files;
      files = {
          .rdun = files.rdun, .lfnord = PARM, .rdfsno = 8, .wrun = files.wrun, .lfnowr = MORE, .wrfsno = 6};
      opflpn(files.rdun, afn(PARM, 8), "old", "header", run.status);
      opflpn(files.wrun, afn(MORE, 6), "new", "header", run.status);
      afs(PARM, 8) = 'r';
      afs(MORE, 6) = 'w';
      ASSERT_EQ(run.status.text(), "");
      run.status = earlier;
      run.take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(refused, [&] { zgcdfe(run.settings, run.files, run.status); });
      EXPECT_FALSE(refusal.thrown);
      zgdebg::debg(201) = false;
      if (!earlier.empty()) {
        EXPECT_EQ(run.status.text(), earlier);
        EXPECT_EQ(connection(files.rdun), nullptr);
        EXPECT_EQ(connection(files.wrun), nullptr);
        EXPECT_FALSE(file_exists(afn(MORE, 6).str()));
      } else if (run.status.failed()) {
        EXPECT_EQ(run.lines_with("ROUTINE: ZGCDFE)").size(), 1u) << run.terminal();
      }
    }
  }
}

TEST_F(NamedDataFiles, AFailedExtrapolationDeletesWhatItHadOpenAndTheResultsOfTheCalculations) {
  dqinc1::isextp = true;
  const auto open_version = [&](int version, int& unit, char state) {
    unit = new_unit("UXUN", status);
    opflpn(unit, afn(DATA, version), "new", "header", status);
    afs(DATA, version) = state;
  };
  open_version(5, zgun1.uxun[0], 'r');
  open_version(6, zgun1.uxun[1], 'r');
  open_version(8, zgun1.uxun[3], 'w');
  write_file("more.ud5", "");
  afs(MORE, 5) = afs(MORE, 2) = 'd';
  afs(PARM, 8) = 'r';
  // A calculation's version already deleted when it was read: nothing to settle, nothing to complain of.
  afs(DATA, 7) = 'd';
  status = "E-The first error";
  zgcdfe(settings, files, status);
  EXPECT_EQ(status.text(), "E-The first error");
  EXPECT_THAT(list_directory(),
              ElementsAre("data.har", "link.har", "more.upd", "out.har", "parm.har", "sim.cmf", "sim.upd"));
  EXPECT_THAT(lines_with("Retained"), ElementsAre(HasSubstr("(possibly incomplete) file 'more.upd'")));
  EXPECT_THAT(terminal(), Not(HasSubstr("UNABLE TO OPEN")));
}

// A refusal of the naming whose message cannot be written, at any of its lines, ends with the write error and
// not with the refusal's own status, and with the naming's trace line once: the status of the failed output is
// passed up.
TEST(NamingDataFiles, ARefusalThatCannotBeWrittenPassesUpTheWriteError) {
  const std::string more = "updated file MORE = more.upd ;";
  const struct {
    std::string input;
    std::string_view line, refused;
  } cases[] = {
      {"file WHAT = x ;", "Unknown logical file name", "E-Unknown logical file name"},
      {"file OUT = o ; file PARM = parm.har ;", "(Put a statement of the form", "E-One data file not named"},
      {"file OUT = ./data.har ; file DATA = data.har ;", "You must change one of these", "E-File name conflict"},
      {kInputs + more, "(Put a statement of the form", "E-One updated data file not named"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::int64_t room = -1;
    {
      DataFileRun sound(c.input);
      room = room_halfway_into(c.line, [&] { sound.name_files(); }, sound.status, c.refused);
    }
    ASSERT_GE(room, 0);
    DataFileRun run(c.input);
    {
      const NearlyFullLog log(room, run.status);
      run.name_files();
    }
    const std::string shown = run.terminal();
    expect_traced_last_and_once(routines_traced_at_full_log(shown, run.status, c.line), "ZGOADF", shown);
  }
}

}  // namespace
}  // namespace yarv::test

#include <algorithm>
#include <climits>

#include "frame/common/mslave.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgtpei.h"
#include "frame/common/zglg1.h"
#include "tests/modeldesc/toy_run.h"

namespace yarv::test {
namespace {

using namespace dqinc1;
using namespace dqinc5;

constexpr std::string_view kBadValue = "E-Bad value on Auxiliary file";

class AuxiliaryFiles : public ToyRun {
 protected:
  AuxiliaryFiles() {
    model = {.sets = {{"REG", {"usa", "eu"}},
                      aux::read_set("COMM", 1, "H1"),
                      {"TIME", {"now"}},
                      aux::expression_set("ALL", {1, -3, -21}, {"row"})},
             .subsets = {{1, 4}},
             .coefficients = {{"A", {1, 2}}, {"B"}, {"C", {3}}},
             .variables = {{"x", {1}, {1, 3}}, {"y", {2, 1}, {2}}},
             .equations = {{"E_x", {1}}, {"E_y", {2, 1}}},
             .statements = {{"fm", {2, 1}}, {"rd", {3, -1}}, {"fm", {1}}, {"rd", {1}}, {"wr", {2}}},
             .files = {{"DATA"}, {"OUT", "new"}}};
  }

  // The Auxiliary files written from these records and headers, opened as the run opens them.
  void open_auxiliary_files(const aux::Records& start_part, const aux::Headers& headers) {
    restart();
    aux::write_records("toy.axs", start_part);
    aux::write_headers("toy.axt", headers);
    std::string statement_stem = "toy";
    std::string table_stem = "toy";
    zgoaxf(statement_stem, table_stem, false, status);
  }

  std::string_view outcome(const aux::Records& start_part, const aux::Headers& headers) {
    restart();
    aux::write_records("toy.axs", start_part);
    aux::write_headers("toy.axt", headers);
    start();
    return status.text();
  }
};

TEST_F(AuxiliaryFiles, FillTheTables) {
  ASSERT_TRUE(load()) << terminal();
  EXPECT_THAT(terminal(),
              HasSubstr("Auxiliary Table File was created by Zuvel at 17:30:36 on 16-MAR-2017.]"));
  EXPECT_TRUE(zglg1.axs_open && zglg1.axt_open && pgdsim);
  EXPECT_EQ(axs.information_file, "toy.inf");
  EXPECT_EQ(mxdqns, 8);
  EXPECT_THAT(csstnp, ElementsAre(1, 3, 3));
  EXPECT_THAT(vcstnp, ElementsAre(1, 2));
  EXPECT_THAT(eqstn, ElementsAre(1, 2, 1));
  EXPECT_THAT(rdcsn, ElementsAre(3, 1));
  EXPECT_EQ(fllnam(2).str(), "OUT");
  EXPECT_EQ(afs(mmnfl, 9), 'n');
  EXPECT_EQ(stpostsim(numst + 1), '?');
  EXPECT_EQ(ssz(1), kUnknownSize);
  EXPECT_EQ(dqinc3::stel(elad(3)).str(), "now");
  EXPECT_THAT(list_directory(), ElementsAre("toy.axs", "toy.axt"));
}

TEST_F(AuxiliaryFiles, AnEmptyModelGetsTablesOfOneRow) {
  model = {};
  model.write("toy");
  zgdebg::debg(165) = true;
  ASSERT_TRUE(start()) << terminal();
  EXPECT_THAT((std::vector{mmncs, mmnvc, mmnig, mmnst, mmnss, mmnud, dimudcvi, zbzgcom1::mmnmf}),
              ::testing::Each(1));
  EXPECT_EQ(ssmpst.size(), 2);
}

TEST_F(AuxiliaryFiles, TablesHaveRoomForExtraStatements) {
  extras = {.nexwr = 2, .nexds = 1, .nexig = 3};
  ASSERT_TRUE(load());
  EXPECT_EQ(mmnig, numig + 3 + 142);
  EXPECT_EQ(mmnst, numst + 71);
  EXPECT_EQ(mmnwr, numwr + 2);
}

TEST_F(AuxiliaryFiles, TheSpareRowsWithoutExtraStatementsAndWithoutThemUnderDebugFlag165) {
  for (const bool no_spare : {false, true}) {
    SCOPED_TRACE(no_spare);
    restart();
    model.write("toy");
    zgdebg::debg(165) = no_spare;
    ASSERT_TRUE(start()) << terminal();
    const int spare = no_spare ? 0 : 50;
    EXPECT_EQ(mmnig, numig + 2 * spare);
    EXPECT_EQ(mmnst, numst + spare);
    EXPECT_EQ(mmnss, numss + spare);
    EXPECT_EQ(ssmpst.size(), mmnss + 1);
    EXPECT_EQ(mmnfl, numfl + 3);
  }
}

TEST_F(AuxiliaryFiles, UpdatesAndMappings) {
  model.statements.push_back({.type = "mf", .postsim = 'y'});
  aux::Headers headers = model.table_headers();
  headers["PGCN"].integers[10] = 2;
  headers["NOMF"] = aux::integers({1});
  headers.insert({{"UDTP", aux::letters("pc")},
                  {"UDLC", aux::integers({1, 3})},
                  {"UDNC", aux::integers({2, 1})},
                  {"UDCP", aux::integers({1, 3})},
                  {"UDCV", aux::integers({1, -1, -2})},
                  {"MFDM", aux::integers({1})},
                  {"MFCD", aux::integers({3})},
                  {"MFGT", aux::letters("t")}});
  ASSERT_EQ(outcome(model.start_part(), headers), "");
  EXPECT_THAT(udcvi, ElementsAre(1, -1, -2));
  EXPECT_EQ(zbzgcom1::findmfnumber(1, 3, 't'), 1);
  EXPECT_EQ(zbzgcom1::findmfnumber(1, 3, 'g'), 0);
  EXPECT_EQ(zbzgcom1::mfpostsim(1), 'y');

  // The tables are read as steps of the caller's start: a refusal is traced by the caller alone.
  const struct {
    std::string header;
    int value;
  } faults[] = {{"UDCP", 4}, {"MFDM", 9}};
  for (const auto& fault : faults) {
    aux::Headers damaged = headers;
    damaged[fault.header].integers[fault.header == "UDCP" ? 1 : 0] = fault.value;
    take_terminal();
    EXPECT_EQ(outcome(model.start_part(), damaged), kBadValue) << fault.header;
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: TOY)")) << fault.header;
    EXPECT_THAT(terminal(), Not(HasSubstr("_TABLES"))) << fault.header;
  }
}

TEST_F(AuxiliaryFiles, OccurrencesAndComplementaritiesPointIntoTheTables) {
  aux::Records records = model.start_part();
  records[7] = aux::Fields().integers({6, 3});
  records[12].replace(records[12].size() - 4, 1, "\1");  // one complementarity
  aux::Headers sound = model.table_headers();
  sound["ENSB"] = aux::integers({1, 1});
  sound["EOIN"] = aux::integers({1, 1, 1, 2, 1, 2});
  sound["VOIN"] = aux::integers({1, 1, 2});
  sound["VOSI"] = aux::integers({1, 2, 1});
  sound["CPIN"] = aux::matrix(11, 1, {1, 3, 1, 2, 2, 0, 2, 0, 1, 0, -1});
  sound["CPCH"] = aux::strings({"LasQUOTA"}, 63);
  ASSERT_EQ(outcome(records, sound), "") << terminal();

  const struct {
    std::string header;
    std::size_t entry;
    int value;
  } cases[] = {{"ENSB", 1, 2}, {"EOIN", 1, 0}, {"EOIN", 4, 3}, {"EOIN", 2, -1}, {"EOIN", 5, INT_MAX},
               {"EOIN", 3, 0}, {"EOIN", 6, 3}, {"VOIN", 2, 8}, {"VOSI", 3, 5},  {"CPIN", 1, 0},
               {"CPIN", 2, 4}, {"CPIN", 7, 3}, {"CPIN", 5, 0}, {"CPIN", 6, 4},  {"CPIN", 11, 3}};
  for (const auto& each : cases) {
    aux::Headers headers = sound;
    headers[each.header].integers[each.entry - 1] = each.value;
    EXPECT_EQ(outcome(records, headers), kBadValue) << each.header << " " << each.entry;
  }
}

TEST_F(AuxiliaryFiles, AreFoundByTheProgramsPathUnlessAServantHasCopies) {
  model.write("program");
  qvbas1::programfullpathnameknown = true;
  qvbas1::programfullpathname = directory() + "/program";
  EXPECT_TRUE(start("absent"));

  restart();
  qvbas1::programfullpathnameknown = mslave::isslave = true;
  mslave::thisslavexsfile = "program";
  mslave::thisslavextfile = "absent";
  EXPECT_FALSE(start());
  EXPECT_TRUE(zglg1.axs_open);
  EXPECT_FALSE(zglg1.axt_open);
}

TEST_F(AuxiliaryFiles, AreFoundThroughTheCommandFileWhenThePathIsUnknown) {
  model.write("sim1");
  write_file("sim1.cmf", "auxiliary files = <cmf> ;\n");
  qvbas1::cmdfil = "sim1.cmf";
  qvscmf(true);
  zgrwcmf("sim1.cmf", status);
  qvcm::qvalcm("p", 1, 1, status);
  read_command_statements(status);
  std::string statement_name = "yarv";
  std::string table_name = "yarv";
  zgoaxf(statement_name, table_name, true, status);
  ASSERT_EQ(status.text(), "") << terminal();
  EXPECT_EQ(table_name, "sim1");

  bool complementarity_run = true;
  axs = zgraxs(zgun1.axsun, aux::kVersion, complementarity_run, status);
  EXPECT_FALSE(complementarity_run);
  allocate_model_tables(axs, extras, Routine("TOY", status));
  read_update_tables(zgun1.axtun, Routine("TOY", status));
  zgrxt1(zgun1.axtun, axs, status);
  // The element file's opening is not echoed, and the echo of openings is on after it, whatever it was before.
  qvsefo(false);
  take_terminal();
  zgrfe(zgun1.axtun, status);
  EXPECT_TRUE(file_exists("sim1.el2"));
  EXPECT_TRUE(qvefo());
  EXPECT_THAT(take_terminal(), Not(HasSubstr("sim1.el2")));
}

// A program that knows its own path takes the files beside it, whatever the Command file says.
TEST_F(AuxiliaryFiles, TheProgramsPathWinsOverTheCommandFile) {
  model.write("program");
  model.write("sim1");
  write_file("sim1.cmf", "auxiliary files = <cmf> ;\n");
  qvbas1::cmdfil = "sim1.cmf";
  qvscmf(true);
  zgrwcmf("sim1.cmf", status);
  qvcm::qvalcm("p", 1, 1, status);
  read_command_statements(status);
  qvbas1::programfullpathnameknown = true;
  qvbas1::programfullpathname = directory() + "/program";
  std::string statement_name = "yarv";
  std::string table_name = "yarv";
  zgoaxf(statement_name, table_name, true, status);
  ASSERT_EQ(status.text(), "") << terminal();
  EXPECT_EQ(statement_name, directory() + "/program");
  EXPECT_EQ(table_name, directory() + "/program");
  EXPECT_THAT(terminal(), HasSubstr("program.axt"));
  EXPECT_THAT(terminal(), Not(HasSubstr("sim1.ax")));
}

TEST_F(AuxiliaryFiles, DamagedStatementFilesAreRefused) {
  using aux::Fields;
  const struct {
    std::size_t record;
    std::string replacement;
    std::string_view status;
  } cases[] = {
      {0, "NONE", "E-Incompatible Auxiliary files"},
      {1, Fields().integer(61), "E-Incompatible Auxiliary files"},
      {3, Fields().integers({2, 3, 2}), "E-Read error"},
      {4, Fields().integers({-1, 7, 3}), kBadValue},
      {4, Fields().integers({INT_MAX, 7, 3}), kBadValue},
      {4, Fields().integers({5, 8, 3}), kBadValue},
      {8, "GSEN", "E-Header \"DQEN\" not found"},
      {11, Fields().integers({1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1}),
       "E-LOWMEM and RUNTSS incompatible"},
      {11, Fields().integers({1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1}),
       "E-Program flag inconsistency"},
      {15, Fields().text("at 09:00:00 on 01-JAN-2020", 40), "E-AX date problem"},
  };
  for (const auto& each : cases) {
    aux::Records records = model.start_part();
    records[each.record] = each.replacement;
    EXPECT_EQ(outcome(records, model.table_headers()), each.status) << "record " << each.record;
  }

  aux::Records records = model.start_part();
  aux::Headers headers = model.table_headers();
  records.back() = Fields().text("later", 40);
  headers["DTXT"].strings = {"later"};
  EXPECT_EQ(outcome(records, headers), "E-PG date problem");
  records.pop_back();
  EXPECT_EQ(outcome(records, headers), "E--END OF FILE DURING READ");
}

// The build flags are checked as part of the program's own start: the refusal names the files, and its trace
// begins with the line of the routine that asked, with the status under it.
TEST_F(AuxiliaryFiles, BuildFlagsAreRefusedInTheTraceOfTheCaller) {
  const struct {
    ProgramSwitches switches;
    bool run_time_set_sizes;
    std::string_view status;
  } cases[] = {
      {{.lowmem = true}, true, "E-LOWMEM and RUNTSS incompatible"},
      {{.lowmem = true}, false, "E-Program flag inconsistency"},
      {{.linear_system = true, .creates_equations_file = true}, true, "E-Program flag inconsistency"},
      {{.linear_system = true, .creates_equations_file = true, .switch14 = true}, true, ""},
  };
  // The files that the refusal names are those of a run that has opened them.
  ASSERT_EQ(outcome(model.start_part(), model.table_headers()), "");
  const auto traces = [](const std::string& text) { return occurrences(text, "ERROR RETURN"); };
  for (const auto& each : cases) {
    Status own;
    take_terminal();
    check_program_switches(each.switches, each.run_time_set_sizes, Routine("ZGPROG", own));
    EXPECT_EQ(own.text(), each.status);
    if (each.status.empty()) {
      EXPECT_EQ(terminal(), "");
      continue;
    }
    EXPECT_THAT(terminal(), HasSubstr("%% The Auxiliary files are damaged."));
    EXPECT_THAT(terminal(),
                HasSubstr(concat("\n  \n   (ERROR RETURN FROM ROUTINE: ZGPROG)\n   (", each.status, ")\n")));
    EXPECT_THAT(terminal(), Not(HasSubstr("CHECK_PROGRAM_SWITCHES")));
    EXPECT_EQ(traces(terminal()), 1);
  }
}

// The complementarity switch is cleared as soon as the counts show none, even when a later record of the start
// part is damaged; a damaged record before the counts leaves it as the run set it.
TEST_F(AuxiliaryFiles, TheComplementaritySwitchFollowsTheCountOfComplementarities) {
  const struct {
    std::size_t record;
    bool switch_after;
    std::string_view status;
  } cases[] = {
      {13, false, "E-Read error"},
      {12, true, "E-Read error"},
      {14, false, "E--END OF FILE DURING READ"},
  };
  for (const auto& each : cases) {
    aux::Records records = model.start_part();
    if (each.record == 14) {
      records.resize(14);
    } else {
      records[each.record] = aux::Fields().integers({1});
    }
    open_auxiliary_files(records, model.table_headers());
    ASSERT_EQ(status.text(), "") << terminal();
    bool complementarity_run = true;
    zgraxs(zgun1.axsun, aux::kVersion, complementarity_run, status);
    EXPECT_EQ(status.text(), each.status) << "record " << each.record;
    EXPECT_EQ(complementarity_run, each.switch_after) << "record " << each.record;
  }
}

// The switch of multi-step simulations is stored as soon as the switches are read, as every count of the start
// part is stored as its record is read: a damaged record after the switches leaves it set.
TEST_F(AuxiliaryFiles, TheSimulationSwitchIsStoredWithTheSwitches) {
  const struct {
    std::size_t record;
    bool simulates;
  } cases[] = {{11, false}, {12, true}, {13, true}};
  for (const auto& each : cases) {
    aux::Records records = model.start_part();
    records[each.record] = aux::Fields().integers({1});
    open_auxiliary_files(records, model.table_headers());
    ASSERT_EQ(status.text(), "") << terminal();
    bool complementarity_run = false;
    zgraxs(zgun1.axsun, aux::kVersion, complementarity_run, status);
    EXPECT_EQ(status.text(), "E-Read error") << "record " << each.record;
    EXPECT_EQ(pgdsim, each.simulates) << "record " << each.record;
  }
}

// Markers stand in any order, and each is looked for from the start of the file: a record that only looks like
// a marker, further on, is not taken for it.
TEST_F(AuxiliaryFiles, EachMarkerIsTheFirstOfItsName) {
  aux::Records records = model.start_part();
  ASSERT_EQ(records[0], "XSVN");
  std::rotate(records.begin(), records.begin() + 2, records.end());
  const aux::Records decoy = {"BENF", aux::Fields().integers({-1, 0, 0, 0})};
  records.insert(records.end(), decoy.begin(), decoy.end());
  EXPECT_EQ(outcome(records, model.table_headers()), "");
}

TEST_F(AuxiliaryFiles, DamagedTableFilesAreRefused) {
  using aux::integers;
  const struct {
    std::string header;
    aux::Header replacement;
    std::string_view status;
  } cases[] = {
      {"XXPR", integers({1, 110000}), "E-Zuvel and libraries from different Morvane releases"},
      {"XXCP", aux::strings({"OTHER"}, 6), "E-Zuvel and EXE built with different compilers"},
      {"90CD", aux::letters("n"), "E-Earlier-generation code linked with current libraries"},
      {"90CD", aux::letters("x"), "E-Unexpected CH90CD"},
      {"CSOW", aux::letters("nYn"), "E-Unexpected CSOW"},
      {"ELST", aux::letters("krfE"), "E-Unexpected ELST"},
      {"VCTP", aux::letters("pP"), "E-Unexpected VCTP"},
      {"WRVL", aux::letters("C"), "E-Unexpected WRVL"},
      {"FMHR", aux::letters("nY"), kBadValue},
      {"CSRI", integers({-3, 1, 3, -1, 1, 1, 2}), kBadValue},
      {"FLUS", aux::letters("nn"), "E-UNEXPECTED NUMBER OF STRINGS"},
      {"CSTN", integers({1, 5, 3}), kBadValue},
      {"CNIN", integers({2, 1, 1}), kBadValue},
      {"CSRI", integers({2, 4, 3, -1, 1, 1, 2}), kBadValue},
      {"CSRI", integers({2, 1, -1, -1, 1, 1, 2}), kBadValue},
      {"SSBS", integers({0}), kBadValue},
      {"STEF", integers({0, 3, 0, 0}), kBadValue},
      {"SXPA", integers({5, -3, -21}), kBadValue},
      {"CSMV", integers({1, 3, 4}), kBadValue},
      {"ELAD", integers({1, 0, 4, 0}), kBadValue},
      {"ELAD", integers({0, 0, 3, 0}), kBadValue},
  };
  for (const auto& each : cases) {
    aux::Headers headers = model.table_headers();
    headers[each.header] = each.replacement;
    EXPECT_EQ(outcome(model.start_part(), headers), each.status) << each.header;
    EXPECT_THAT(list_directory(), ElementsAre("toy.axs", "toy.axt")) << each.header;
  }
}

// The element file takes the names of the sets with fixed elements: more of them than a 32-bit count of their
// bytes can hold is a failure to allocate, fewer that the file cannot hold make the files damaged.
TEST_F(AuxiliaryFiles, TheElementNamesMustFitInMemoryAndOnTheFile) {
  const struct {
    int size;  // of the first set; one more name belongs to another set
    std::string_view status;
  } cases[] = {{357913941, "E-Insufficient memory"}, {357913940, kBadValue}, {2, ""}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.size);
    aux::Headers headers = model.table_headers();
    headers["SZUB"].integers[0] = each.size;
    EXPECT_EQ(outcome(model.start_part(), headers), each.status);
    EXPECT_EQ(terminal().find("(IOSTAT value is 5014.)") != std::string::npos,
              each.status == "E-Insufficient memory");
    EXPECT_THAT(list_directory(), ElementsAre("toy.axs", "toy.axt"));
  }
}

// A model without coefficients, sets, files, reads, transfers or writes needs none of their headers; those of
// the subsets and of the updated files it needs all the same.
TEST_F(AuxiliaryFiles, AnEmptyModelReadsOnlyTheHeadersEveryModelHas) {
  model = {};
  aux::Headers headers = model.table_headers();
  for (const std::string_view unused :
       {"CSNM", "CSMT", "STNM", "SZUB", "STPS", "FLSM", "FLSP", "RDFN", "RDLN", "WRFN", "WRVL"}) {
    ASSERT_EQ(headers.erase(std::string(unused)), 1u) << unused;
  }
  EXPECT_EQ(outcome(model.start_part(), headers), "");
  for (const std::string needed : {"SSLS", "SSPS", "FLUS"}) {
    SCOPED_TRACE(needed);
    aux::Headers without = headers;
    without.erase(needed);
    EXPECT_EQ(outcome(model.start_part(), without), "E-HEADER NOT FOUND");
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRXT1)"));
  }
}

// The element addresses are read for the element file even when the model has no sets.
TEST_F(AuxiliaryFiles, AModelWithoutSetsStillNeedsItsElementAddresses) {
  model = {};
  aux::Headers headers = model.table_headers();
  ASSERT_EQ(headers.at("ELAD").integers.size(), 0u);
  headers.erase("ELAD");
  EXPECT_EQ(outcome(model.start_part(), headers), "E-HEADER NOT FOUND");
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRFE)"));
}

// The number of element positions in use is set once the names of the sets with fixed elements are read.
TEST_F(AuxiliaryFiles, TheElementPositionsInUseAreCountedOnceTheNamesAreRead) {
  const struct {
    bool without_names;
    std::string_view status;
    int positions;
  } cases[] = {{true, "E-HEADER NOT FOUND", 0}, {false, "", 3}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.status);
    aux::Headers headers = model.table_headers();
    if (each.without_names) headers.erase("STEL");
    open_auxiliary_files(model.start_part(), headers);
    bool complementarity_run = false;
    axs = zgraxs(zgun1.axsun, aux::kVersion, complementarity_run, status);
    allocate_model_tables(axs, extras, Routine("TOY", status));
    read_update_tables(zgun1.axtun, Routine("TOY", status));
    zgrxt1(zgun1.axtun, axs, status);
    ASSERT_EQ(status.text(), "") << terminal();
    const int eltun = zgrfe(zgun1.axtun, status);
    EXPECT_EQ(status.text(), each.status);
    EXPECT_EQ(zgtpei.tpstel, each.positions);
    // A failed copy leaves no element file behind; a good one leaves it for the sets.
    const std::vector<std::string> files = list_directory();
    EXPECT_EQ(std::ranges::count_if(files, [](const std::string& file) { return file.ends_with(".el2"); }),
              eltun > 0 ? 1 : 0);
    if (eltun > 0) zgtem(eltun, status);
  }
}

// The reading of the Table file stops at the first header that fails: the columns after it, the flags read
// as letters and the spare rows of the sets among them, keep what they held, and so does the length of the
// value-restriction list, read before.
TEST_F(AuxiliaryFiles, TheTablesAfterAFailedHeaderAreLeftAsTheyWere) {
  aux::Headers headers = model.table_headers();
  ASSERT_EQ(headers.erase("CSNM"), 1u);
  headers["TPCR"] = aux::integers({1});
  open_auxiliary_files(model.start_part(), headers);
  bool complementarity_run = false;
  axs = zgraxs(zgun1.axsun, aux::kVersion, complementarity_run, status);
  allocate_model_tables(axs, extras, Routine("TOY", status));
  read_update_tables(zgun1.axtun, Routine("TOY", status));
  ASSERT_EQ(status.text(), "") << terminal();
  ASSERT_EQ(tpcsvr, 1);
  std::ranges::fill(csow, true);
  std::ranges::fill(flsm, true);
  stpostsim(numst + 1) = 'x';
  zgrxt1(zgun1.axtun, axs, status);
  EXPECT_EQ(status.text(), "E-HEADER NOT FOUND");
  EXPECT_THAT(csow.slice(1, numcs), ::testing::Each(true));
  EXPECT_THAT(flsm.slice(1, numfl), ::testing::Each(true));
  EXPECT_EQ(stpostsim(numst + 1), 'x');
  EXPECT_EQ(tpcsvr, 1);
}

// A number that nothing checked would end the test through a bad index or a huge allocation.
TEST_F(AuxiliaryFiles, NoIntegerOfTheTableFileCanDerailStartUp) {
  int refused = 0;
  for (const auto& [key, header] : model.table_headers()) {
    for (std::size_t entry = 0; entry < header.integers.size(); ++entry) {
      for (const int value : {INT_MIN, -1, 0, INT_MAX}) {
        aux::Headers headers = model.table_headers();
        headers[key].integers[entry] = value;
        ASSERT_NO_THROW(refused += !outcome(model.start_part(), headers).empty()) << key << " = " << value;
      }
    }
  }
  EXPECT_GT(refused, 0);
}

TEST_F(AuxiliaryFiles, RunIdentificationIsShortenedToFit) {
  const auto text = [](std::size_t length, char letter) { return std::string(length, letter); };
  const struct {
    std::string program, source, sti, expected;
  } cases[] = {
      {"<m 1-JAN-2020 (a Zuvel-generated program)>", "/m/m.zuv", "", "<m 1-JAN-2020> [m.zuv]"},
      {"<m 1-JAN-2020 (a Zuvel-generated program)>", "/m/m.zuv", "/m/m.sti", "<m 1-JAN-2020> [m.zuv,m.sti]"},
      {text(61, 'p'), "model.zuv", "", text(61, 'p')},
      {text(57, 'p'), "longmodelname.zuv", "", text(57, 'p') + " [long...zuv]"},
      {text(51, 'p'), "m.zuv", "longmodelname.sti", text(51, 'p') + " [m.zuv,long...sti]"},
      {text(52, 'p'), "m.zuv", "longmodelname.sti", text(52, 'p') + " [m.zuv,<sti>]"},
      {text(51, 'p'), "longmodelname.zuv", "m.sti", text(51, 'p') + " [long...zuv,<sti>]"},
      {text(59, 'p'), "model.zuv", "m.sti", text(59, 'p')},
  };
  for (const auto& each : cases) {
    restart();
    aux::write_headers("toy.axt", {{"TSFN", aux::strings({each.source, each.sti}, 256)}});
    EXPECT_EQ(zgipnv(each.program, open_unit("toy.axt", "old", "unformatted"), status), each.expected);
    EXPECT_EQ(zgbas1::zuvfilename, each.source);
  }
}

// The Table file is read without the echo of headers; the echo comes back after the reading, and a header
// that is missing ends the run with it still off.
TEST_F(AuxiliaryFiles, TheEchoOfHeadersComesBackOnlyAfterTheTableFileIsRead) {
  for (const std::string header : {"TSFN", "NONE"}) {
    SCOPED_TRACE(header);
    restart();
    aux::write_headers("toy.axt", {{header, aux::strings({"m.zuv", ""}, 256)}});
    qvseha("on", status);
    take_terminal();
    zgipnv("<m>", open_unit("toy.axt", "old", "unformatted"), status);
    EXPECT_EQ(status.failed(), header != "TSFN") << status.text();
    EXPECT_EQ(qveha(), header == "TSFN" ? "on" : "off");
    EXPECT_THAT(take_terminal(), Not(HasSubstr("read. Header")));
  }
}

// The check of the creation times reads the Table file's time with the run's echo of headers, and its code
// generation without it; the echo is as it was afterwards. The releases and compilers are never echoed.
TEST_F(AuxiliaryFiles, TheCheckOfCreationTimesEchoesOnlyItsReadingOfTheTime) {
  for (const std::string_view echo : {"on", "off"}) {
    SCOPED_TRACE(echo);
    restart();
    model.write("toy");
    std::string statement_stem = "toy";
    std::string table_stem = "toy";
    zgoaxf(statement_stem, table_stem, false, status);
    ASSERT_EQ(status.text(), "") << terminal();
    qvseha(echo, status);
    take_terminal();
    zgcaxd(aux::kCreated, zgun1.axtun, aux::kCreated, status);
    zgcgrn(zgun1.axtun, status);
    ASSERT_EQ(status.text(), "") << terminal();
    EXPECT_EQ(qveha(), echo);
    const std::string told = take_terminal();
    EXPECT_EQ(occurrences(told, "read. Header"), echo == "on" ? 1 : 0) << told;
    EXPECT_EQ(occurrences(told, "(1 character strings, each of length 40 read. Header 'DTXT')"),
              echo == "on" ? 1 : 0)
        << told;
    EXPECT_LT(told.find("[This ZG-program was created by Zuvel"), told.find("read. Header"));
  }
}

TEST_F(AuxiliaryFiles, ThoseOfTheYarvModelAreRead) {
  ASSERT_TRUE(start(build_path("yarv"))) << terminal();
  EXPECT_THAT((std::vector{numst, numss, numcs, numvc, numud}),
              ElementsAre(12, 12, 379, 243, ::testing::Ge(38)));
  EXPECT_EQ(stnm(10).str(), "ENDWS_COMM");

  zgrftd({.axtun = zgun1.axtun, .assertions = true, .numig0 = numig, .nucs = nucs}, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(cscalc(7), 'y');  // the condition of ENDWS_COMM
  EXPECT_EQ(cscalc(379), 'n');
}

}  // namespace
}  // namespace yarv::test

// The variable, equation and set information headers, read back by the project's own Header Array reader.
#include <filesystem>

#include "closure/environment_file.h"
#include "closure/equations_file.h"
#include "closure/internal/header_writes.h"
#include "closure/model_headers.h"
#include "tests/closure/closure_run.h"
#include "tests/closure/four_byte_variables.h"
#include "tests/support/auxiliary_writer.h"

namespace yarv::test {
namespace {

// Every header of the file as "NAME long name: value,value,...", read by tools/header_array.
std::vector<std::string> headers_read_back(const std::string& file) {
  const std::string script =
      concat("import sys; sys.path.insert(0, '", source_path("tools"), "')\n",
             "from header_array import read_file\n", "for name, header in read_file('", file, "').items():\n",
             "    print(f\"{name} {header.long_name}: {','.join(map(str, header.values))}\")\n");
  const ProgramRun run = run_program("python3", {"-c", script});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return lines_of(run.output);
}

void write_information(ClosureRun& run, bool equations_file) {
  const int unit = new_unit("TEST", run.status);
  opflpn(unit, "info.har", "new", "header", run.status);
  const std::string_view ha = "ha";
  wrsts(unit, ha, true, equations_file, run.status);
  wrstel(unit, ha, true, equations_file, true, run.status);
  zgwcva(equations_file ? 'c' : 'b', unit, ha, equations_file, run.status);
  if (equations_file) zgwcei(unit, true, run.status);
  wrssmp(unit, ha, true, equations_file, run.status);
  close_and_free(unit, "keep", run.status);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
}

TEST(ModelInformation, HeadersOfASolutionFileComeBackAsWritten) {
  ClosureRun run("cpu = yes ;");
  write_information(run, false);
  EXPECT_THAT(
      headers_read_back("info.har"),
      ElementsAre("STNM STNAM(NUMST) - names of the sets: REG,COM,SUB",
                  "SSZ SSZ(NUMST) - sizes of the sets: 2,3,2",
                  "STLB STLB(NUMST) - labelling information for the sets: Set REG,Set COM,Set SUB",
                  "ELST STELST(NUMST) - whether sets have known elements (k means known): k,k,k",
                  "STEL STEL array: r1,r2,c1,c2,c3,c1,c3", "ELAD ELAD array: 1,3,6",
                  "VCNA VCNIND - number of arguments for variables (condensed+backsolved): 2,2,1,1,0",
                  "VCAR VCSTN - arguments for variables (condensed+backsolved): 2,1,2,1,1,2",
                  "VCLB VCLB - labelling information for variables (condensed+backsolved): "
                  "Variable p,Variable q,Variable y,Variable t,Variable w",
                  "VCST VCSTAT(NUMBVC) c=condensed b=backsolved [condensed+backsolve var only]: c,c,c,c,c",
                  "STTP STTP(NUMST) - set types (n=nonintertemporal, i=intertemporal): n,n,n",
                  "SSLS SSLTSN(NUMSS) - Subsets. Small set numbers: 3",
                  "SSBS SSBGSN(NUMSS) - Subsets. Big set numbers: 2",
                  "SSIO SSIOS(NUMSS) - Subsets. Offsets when sets are intertemporal: 0",
                  "SSMS SSMPST(NUMSS) - Start position in SSMP of subset mappings: 1",
                  "SSMP SSMP(NSSMP) - Values of subset mappings - starts at header SSMS: 1,3"));
}

TEST(ModelInformation, AnEquationsFileLeavesOutPostSimulationSetsAndRenumbersTheRest) {
  ClosureRun run("cpu = yes ;");
  // REG becomes a post-simulation set, and the subset one: COM is then set 1 and SUB set 2.
  dqinc5::stpostsim(1) = 'y';
  dqinc5::sspostsim(1) = 'y';
  write_information(run, true);
  const std::vector<std::string> headers = headers_read_back("info.har");
  EXPECT_THAT(headers, testing::IsSupersetOf({
                           "STNM STNAM(NUMST) - names of the sets: COM,SUB",
                           "SSZ SSZ(NUMST) - sizes of the sets: 3,2",
                           "STEL STEL array: c1,c2,c3,c1,c3",
                           "ELAD ELAD array: 1,4",
                           "VCAR VCSTN - arguments for variables (condensed only): 1,0,1,0,0,1",
                           "EQNM Equation block names: E1,E2",
                           "EQSZ Number of equations in each block: 6,2",
                           "EQNA Number of all quantifiers in each equation block: 2,1",
                           "EQAR Set numbers equation block quantifiers range over: 1,0,0",
                           "EQLB Equation block labelling information: Equation E1,Equation E2",
                           "SSLS SSLTSN(NUMSS) - Subsets. Small set numbers: ",
                           "SSMP SSMP(NSSMP) - Values of subset mappings - starts at header SSMS: ",
                       }));
  EXPECT_THAT(headers, Not(testing::Contains(testing::StartsWith("VCST "))));
}
// The Equations file leaves out post-simulation sets and subsets each on their own flags: with every set left out
// the set headers are there without values; with only the subset left out the set headers are whole; a subset
// that is kept names its sets by their places among the sets that are kept.
TEST(ModelInformation, AnEquationsFileLeavesOutSetsAndSubsetsEachByItsOwnFlag) {
  const struct {
    const char* set_flags;
    char subset_flag;
    std::vector<std::string> headers;
  } cases[] = {
      {"yyy", 'y',
       {"STNM STNAM(NUMST) - names of the sets: ", "SSZ SSZ(NUMST) - sizes of the sets: ",
        "STLB STLB(NUMST) - labelling information for the sets: ",
        "ELST STELST(NUMST) - whether sets have known elements (k means known): ", "STEL STEL array: ",
        "ELAD ELAD array: ", "STTP STTP(NUMST) - set types (n=nonintertemporal, i=intertemporal): ",
        "SSLS SSLTSN(NUMSS) - Subsets. Small set numbers: ", "SSBS SSBGSN(NUMSS) - Subsets. Big set numbers: ",
        "SSIO SSIOS(NUMSS) - Subsets. Offsets when sets are intertemporal: ",
        "SSMS SSMPST(NUMSS) - Start position in SSMP of subset mappings: ",
        "SSMP SSMP(NSSMP) - Values of subset mappings - starts at header SSMS: "}},
      {"nnn", 'y',
       {"STNM STNAM(NUMST) - names of the sets: REG,COM,SUB", "SSZ SSZ(NUMST) - sizes of the sets: 2,3,2",
        "STLB STLB(NUMST) - labelling information for the sets: Set REG,Set COM,Set SUB",
        "ELST STELST(NUMST) - whether sets have known elements (k means known): k,k,k",
        "STEL STEL array: r1,r2,c1,c2,c3,c1,c3", "ELAD ELAD array: 1,3,6",
        "STTP STTP(NUMST) - set types (n=nonintertemporal, i=intertemporal): n,n,n",
        "SSLS SSLTSN(NUMSS) - Subsets. Small set numbers: ", "SSBS SSBGSN(NUMSS) - Subsets. Big set numbers: ",
        "SSIO SSIOS(NUMSS) - Subsets. Offsets when sets are intertemporal: ",
        "SSMS SSMPST(NUMSS) - Start position in SSMP of subset mappings: ",
        "SSMP SSMP(NSSMP) - Values of subset mappings - starts at header SSMS: "}},
      {"ynn", 'n',
       {"STNM STNAM(NUMST) - names of the sets: COM,SUB", "SSZ SSZ(NUMST) - sizes of the sets: 3,2",
        "STLB STLB(NUMST) - labelling information for the sets: Set COM,Set SUB",
        "ELST STELST(NUMST) - whether sets have known elements (k means known): k,k",
        "STEL STEL array: c1,c2,c3,c1,c3", "ELAD ELAD array: 1,4",
        "STTP STTP(NUMST) - set types (n=nonintertemporal, i=intertemporal): n,n",
        "SSLS SSLTSN(NUMSS) - Subsets. Small set numbers: 2", "SSBS SSBGSN(NUMSS) - Subsets. Big set numbers: 1",
        "SSIO SSIOS(NUMSS) - Subsets. Offsets when sets are intertemporal: 0",
        "SSMS SSMPST(NUMSS) - Start position in SSMP of subset mappings: 1",
        "SSMP SSMP(NSSMP) - Values of subset mappings - starts at header SSMS: 1,3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set_flags);
    ClosureRun run("cpu = yes ;");
    for (int s = 1; s <= 3; ++s) dqinc5::stpostsim(s) = c.set_flags[s - 1];
    dqinc5::sspostsim(1) = c.subset_flag;
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "info.har", "new", "header", run.status);
    wrsts(unit, "ha", true, true, run.status);
    wrstel(unit, "ha", true, true, true, run.status);
    wrssmp(unit, "ha", true, true, run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(headers_read_back("info.har"), c.headers);
  }
}

// A set whose size is not known yet (negative) but whose names have their room among the others: the Solution file
// keeps that room, its upper bound of names, in STEL; the Equations file leaves it out.
TEST(ModelInformation, TheRoomOfASetOfUnknownSizeIsKeptInTheSolutionFileOnly) {
  const struct {
    bool equations_file;
    const char* names;
  } cases[] = {{false, "STEL STEL array: r1,r2,c1,c2,c3,c1,c3"}, {true, "STEL STEL array: r1,r2,c1,c2,c3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.equations_file);
    ClosureRun run("cpu = yes ;");
    dqinc5::ssz(3) = -1;  // SUB, with its upper bound 2 and its names from position 6
    write_information(run, c.equations_file);
    EXPECT_THAT(headers_read_back("info.har"),
                testing::IsSupersetOf(std::vector<std::string>{"SSZ SSZ(NUMST) - sizes of the sets: 2,3,-1",
                                                               c.names, "ELAD ELAD array: 1,3,6"}));
  }
}

// What only a fault of the program can give is an internal error of the writer, or of the writer of the data that
// is handed more names than the element table holds or more mapping values than their array. Flags too few for the sets are refused before any flag is
// looked at, even though the two they hold are not 'y' or 'n' either.
TEST(ModelInformation, TheWritersReportTablesThatDisagreeAsInternalErrors) {
  using Write = std::function<void(int, Status&)>;
  const Write set_names = [](int unit, Status& status) { wrsts(unit, "ha", true, true, status); };
  const Write element_names = [](int unit, Status& status) { wrstel(unit, "ha", true, true, true, status); };
  const Write subsets = [](int unit, Status& status) { wrssmp(unit, "ha", true, true, status); };
  const Write solution_element_names = [](int unit, Status& status) {
    wrstel(unit, "ha", true, false, true, status);
  };
  const Write solution_subsets = [](int unit, Status& status) { wrssmp(unit, "ha", true, false, status); };
  const Write four_byte_subsets = [](int unit, Status& status) { wrssmp(unit, "4b", true, false, status); };
  const struct {
    const char* what;
    std::function<void()> spoil;
    Write write;
    std::string status;
    std::vector<std::string> trace;
  } cases[] = {
      {"set flags short", [] { dqinc5::stpostsim = Array<char>(2); }, set_names, "E-DimSTPostsim error", {"WRSTS"}},
      {"set flags short", [] { dqinc5::stpostsim = Array<char>(2); }, element_names, "E-DimSTPostsim error",
       {"WRSTEL"}},
      {"set flags short", [] { dqinc5::stpostsim = Array<char>(2); }, subsets, "E-DimSTPostsim error", {"WRSSMP"}},
      {"more names than the table", [] { dqinc5::ssz(2) = 9; }, solution_element_names,
       std::string(trimmed(dcdev("E 1 140"))), {"TSTLEI", "XMPWCB", "PUTCV", "WRSTEL"}},
      {"more mapping values than the array", [] { zgtpsi.nssmp = static_cast<int>(dqinc6::ssmp.size()) + 1; }, solution_subsets,
       std::string(trimmed(dcdev("E 1 140"))), {"TSTLEI", "XW1I2B", "PUTIV", "WRSSMP"}},
      {"more mapping values than the array", [] { zgtpsi.nssmp = static_cast<int>(dqinc6::ssmp.size()) + 1; }, four_byte_subsets,
       std::string(trimmed(dcdev("E 1 140"))), {"TSTLEI", "WR1I1B", "WRSSMP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClosureRun run("cpu = yes ;");
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "info.har", "new", "header", run.status);
    ASSERT_EQ(run.status.text(), "");
    c.spoil();
    run.take_terminal();
    c.write(unit, run.status);
    EXPECT_EQ(run.status.text(), c.status);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_EQ(traced_routines(run.terminal()), c.trace) << run.terminal();
  }
}

TEST(ModelInformation, AFourByteFileHoldsTheSameArraysUnderItsOwnHeaders) {
  ClosureRun run("cpu = yes ;");
  const int unit = new_unit("TEST", run.status);
  opflpn(unit, "info.bin", "new", "unformatted", run.status);
  wrsts(unit, "4b", true, false, run.status);
  wrstel(unit, "4b", true, false, true, run.status);
  zgwcva('b', unit, "4b", false, run.status);
  wrssmp(unit, "4b", true, false, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  std::vector<int> values(10);
  const auto integers_after = [&](std::string_view header, int groups) {
    posfil(unit, header, run.status);
    std::vector<std::vector<int>> read;
    for (int g = 0; g < groups; ++g) {
      const int count = r1i1bd(unit, "TEST", values, 1, run.status);
      read.emplace_back(values.begin(), values.begin() + count);
    }
    return read;
  };
  EXPECT_THAT(integers_after("STSZ", 1), ElementsAre(ElementsAre(2, 3, 2)));
  EXPECT_THAT(integers_after("VCNA", 1), ElementsAre(ElementsAre(2, 2, 1, 1, 0)));
  EXPECT_THAT(integers_after("SSI1", 4),
              ElementsAre(ElementsAre(3), ElementsAre(2), ElementsAre(0), ElementsAre(1)));
  TextArray names(3, 12);
  posfil(unit, "E002", run.status);
  EXPECT_EQ(r1c1bd(unit, "TEST", names, 1, run.status), 3);
  EXPECT_THAT(names.trimmed_texts(), ElementsAre("c1", "c2", "c3"));
  EXPECT_EQ(run.status.text(), "") << run.terminal();
}
// The names of a set on a "4b" file go under E and its number in three digits, taken from the element table one
// set after the other from its start, over the sets whose names are known: set 1000 cannot have a header of its
// own, and the sets before it keep theirs.
TEST(ModelInformation, AFourByteFileCannotNameTheElementsOfSet1000) {
  ClosureRun run("cpu = yes ;");
  Array<int> sizes(1000);
  Array<char> statuses(1000);
  for (int s = 1; s <= 1000; ++s) {
    sizes(s) = s <= 3 ? dqinc5::ssz(s) : 0;
    statuses(s) = s == 1 || s == 3 || s == 1000 ? 'k' : 'f';  // COM too is left without names
  }
  dqinc5::ssz = sizes;
  dqinc5::stelst = statuses;
  dqinc5::numst = 1000;
  const int unit = new_unit("TEST", run.status);
  opflpn(unit, "info.bin", "new", "unformatted", run.status);
  run.take_terminal();
  wrstel(unit, "4b", true, false, true, run.status);
  EXPECT_EQ(run.status.text(), "E - too many sets");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to write header Eddd for set 1000"));
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"WRSTEL"}) << shown;
  run.status.clear();
  TextArray names(3, 12);
  posfil(unit, "E003", run.status);
  EXPECT_EQ(r1c1bd(unit, "TEST", names, 1, run.status), 2);
  EXPECT_THAT(names.trimmed_texts(), ElementsAre("c1", "c2", ""));  // the table's third and fourth names
  EXPECT_FALSE(ps4bfs(unit, "E002", run.status));
  EXPECT_EQ(run.status.text(), "") << run.terminal();
}

// The room for the variables is bounded by the bytes of the file from their header on: on a '4b' file, whose
// names are passed over as they are counted, what follows the names is fewer bytes than the names themselves.
TEST(ModelInformation, AFourByteFileOfManyVariablesGivesThemAllWhateverFollowsTheirNames) {
  ClosureRun run("cpu = yes ;");
  constexpr int kVariables = 1000;
  write_four_byte_variables("variables.eq4", kVariables, "variable", run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();

  const int reading = new_unit("EQSUN", run.status);
  opflpn(reading, "variables.eq4", "old", "unformatted", run.status);
  const ModelInformationCounts counts = rdneqsl(reading, run.status);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(counts.variables, kVariables);
  EXPECT_EQ(counts.largest_variable, 1);
  EXPECT_EQ(counts.sets, 1);
  Status closing;
  close_and_free(reading, "keep", closing);
}

TEST(PointerListHeaders, ComeBackInBothWriteTypesAndAreChecked) {
  ClosureRun run("cpu = yes ;");
  const std::vector<int> sizes{6, 6, 2, 3, 1};
  const std::vector<int> counts{0, 4, 2, 1, 1};
  const std::vector<int> list{1, 3, 4, 6, 2};
  for (const std::string_view type : {"ha", "4b"}) {
    SCOPED_TRACE(type);
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, concat("lists.", type), "new", "unformatted", run.status);
    wrptr(unit, "OREX", type, "Exogenous components", 5, counts, 5, list, run.status);
    wrptr(unit, "BADX", type, "Out of order", 5, counts, 5, std::vector<int>{3, 1, 4, 6, 2}, run.status);
    wrptr(unit, "TWIX", type, "Twice", 5, counts, 5, std::vector<int>{1, 3, 3, 6, 2}, run.status);
    qvrew(unit, run.status);
    std::vector<int> read_counts(5), read_list(10);
    int entries = 0;
    rptrd(unit, "OREX", type, 5, sizes, read_counts, entries, read_list, "MMLIST", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(read_counts, counts);
    EXPECT_EQ(std::vector<int>(read_list.begin(), read_list.begin() + entries), list);
    // Out of order is a warning, and the list is read as it stands.
    rptrd(unit, "BADX", type, 5, sizes, read_counts, entries, read_list, "MMLIST", run.status);
    EXPECT_EQ(run.status.text(), "W-Components not in increasing order");
    EXPECT_THAT(std::vector<int>(read_list.begin(), read_list.begin() + entries), ElementsAre(3, 1, 4, 6, 2));
    EXPECT_THAT(run.terminal(),
                HasSubstr("%%WARNING IN RPTRD Components in list for variable number  2\n"
                          "  are not in strictly increasing order. When J= 1 N3= 3 and N4= 1"));
    run.status.clear();
    rptrd(unit, "TWIX", type, 5, sizes, read_counts, entries, read_list, "MMLIST", run.status);
    EXPECT_EQ(run.status.text(), "E-Component named twice in pointer list");
    EXPECT_THAT(run.terminal(), HasSubstr("Component 3 of variable q is named twice at header"));
    EXPECT_THAT(run.terminal(), HasSubstr(concat("of file 'lists.", type, "'")));
    run.status.clear();
    close_and_free(unit, "keep", run.status);
  }
}

// A list over the condensed and backsolved variables names a variable from their own table, not from that of
// the condensed ones.
TEST(PointerListHeaders, AComponentNamedTwiceIsToldWithItsVariablesName) {
  ClosureRun run("cpu = yes ;");
  dqinc1::numbvc = 6;
  const std::vector<std::string_view> names{"back", "p", "q", "y", "t", "w"};
  for (int b = 1; b <= 6; ++b) dqinc1::bvcnam(b) = names[b - 1];
  const std::vector<int> sizes{1, 6, 6, 2, 3, 1};
  const std::vector<int> counts{0, 0, 4, 2, 1, 1};
  const int unit = new_unit("TEST", run.status);
  opflpn(unit, "lists.har", "new", "header", run.status);
  wrptr(unit, "SHCK", "ha", "Shocked", 6, counts, 5, std::vector<int>{1, 3, 3, 6, 2}, run.status);
  qvrew(unit, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  std::vector<int> read_counts(6), read_list(10);
  int entries = 0;
  rptrd(unit, "SHCK", "ha", 6, sizes, read_counts, entries, read_list, "MMLIST", run.status);
  EXPECT_EQ(run.status.text(), "E-Component named twice in pointer list");
  EXPECT_THAT(run.terminal(), HasSubstr("Component 3 of variable q is named twice at header 'SHCL'"));
  run.status.clear();
  close_and_free(unit, "keep", run.status);
}

// What the writer is given is checked before anything is written: the entries within the list, at least one
// variable, and no more variables than counts.
TEST(PointerListHeaders, TheWriterChecksTheListsItIsGiven) {
  const struct {
    int variables, entries;
    const char* code;
  } cases[] = {{5, 6, "E 1 110"}, {0, 5, "E 1 120"}, {6, 5, "E 1 130"}};
  for (const std::string_view type : {"ha", "4b"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(concat(type, " ", c.code));
      ClosureRun run("cpu = yes ;");
      const std::vector<int> counts{0, 4, 2, 1, 1};
      const std::vector<int> list{1, 3, 4, 6, 2};
      const int unit = new_unit("TEST", run.status);
      opflpn(unit, "lists.bin", "new", type == "ha" ? "header" : "unformatted", run.status);
      wrptr(unit, "OREX", type, "Exogenous components", c.variables, counts, c.entries, list, run.status);
      EXPECT_EQ(run.status.text(), trimmed(dcdev(c.code))) << run.terminal();
      EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
      EXPECT_THAT(run.terminal(), HasSubstr("WRPTR")) << run.terminal();
      run.status.clear();
      qvbas1::qvinternalerroroccurred = false;
      close_and_free(unit, "delete", run.status);
    }
  }
}

// In 'ha' the list goes under the name with 'L' as its fourth character: a short name is padded first, and a
// name that has 'L' there already cannot keep its counts and its list apart ('4b' has no second header).
TEST(PointerListHeaders, TheListHeaderDiffersFromTheCountsHeader) {
  ClosureRun run("cpu = yes ;");
  const std::vector<int> sizes{6, 6, 2, 3, 1};
  const std::vector<int> counts{0, 4, 2, 1, 1};
  const std::vector<int> list{1, 3, 4, 6, 2};
  const int unit = new_unit("TEST", run.status);
  opflpn(unit, "lists.har", "new", "header", run.status);
  wrptr(unit, "OX", "ha", "Short name", 5, counts, 5, list, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  wrptr(unit, "OREL", "ha", "Taken name", 5, counts, 5, list, run.status);
  EXPECT_EQ(run.status.text(), "E-Headers must not agree");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  run.status.clear();
  qvbas1::qvinternalerroroccurred = false;
  close_and_free(unit, "keep", run.status);
  const std::vector<std::string> headers = headers_read_back("lists.har");
  // The counts of the refused list are written before the names are compared; its list is not.
  EXPECT_THAT(headers, ElementsAre(testing::StartsWith("OX Short name"),
                                   testing::StartsWith("OX L LIST for Short name"),
                                   testing::StartsWith("OREL Taken name")));

  const int four_byte = new_unit("TEST", run.status);
  opflpn(four_byte, "lists.4b", "new", "unformatted", run.status);
  wrptr(four_byte, "OREL", "4b", "", 5, counts, 5, list, run.status);
  qvrew(four_byte, run.status);
  std::vector<int> read_counts(5), read_list(10);
  int entries = 0;
  rptrd(four_byte, "OREL", "4b", 5, sizes, read_counts, entries, read_list, "MMLIST", run.status);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(read_counts, counts);
  close_and_free(four_byte, "keep", run.status);
}

// A closure in which each variable is wholly exogenous or wholly endogenous leaves both lists empty: in 'ha' the
// list headers are still written, without values; '4b' has neither them nor VNCP. Either comes back as written.
TEST(PointerListHeaders, AnEnvironmentFileOfWholeVariablesKeepsItsEmptyLists) {
  const std::vector<FixedText<15>> names{"p1", "q2", "y3"};
  const std::vector<int> sizes{4, 2, 3};
  const std::vector<int> exogenous{4, 0, 3};
  const std::vector<int> endogenous{0, 2, 0};
  const std::vector<int> no_list{0};
  for (const std::string type : {"ha", "4b"}) {
    SCOPED_TRACE(type);
    ClosureRun run("cpu = yes ;");
    qvbas1::programenvfilewritetype = type;
    const std::string file = concat("whole.", type);
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, file, "new", type == "ha" ? "header" : "unformatted", run.status);
    FixedText<2> written = type;
    qvflwt("wr", unit, written, run.status);
    wren4(unit, {"WHOLE", 7, "whole variables"}, names, sizes, exogenous, 0, no_list, endogenous, 0, no_list,
          run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    if (type == "ha") {
      using testing::AllOf, testing::EndsWith, testing::StartsWith;
      EXPECT_THAT(headers_read_back(file),
                  ElementsAre(StartsWith("XXWT "), AllOf(StartsWith("MODL "), EndsWith(": WHOLE,7,whole variables")),
                              "VARS Names of the variables: p1,q2,y3",
                              AllOf(StartsWith("VNCP "), EndsWith(": 4,2,3")), "OREX Exogenous components: 4,0,3",
                              "OREL LIST for Exogenous components: ", "ORND Endogenous components: 0,2,0",
                              "ORNL LIST for Endogenous components: "));
    } else {
      const std::string bytes = read_file(file);
      for (const std::string_view absent : {"VNCP", "OREL", "ORNL"}) {
        EXPECT_EQ(bytes.find(absent), std::string::npos) << absent;
      }
      EXPECT_NE(bytes.find("ORND"), std::string::npos);
    }
    const int again = new_unit("TEST", run.status);
    opflpn(again, file, "old", type == "ha" ? "header" : "unformatted", run.status);
    const FileClosure closure = rden4(again, 10, 10, false, run.status);
    close_and_free(again, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(trimmed(closure.identity.model), "WHOLE");
    EXPECT_EQ(closure.variables.sizes, sizes);
    EXPECT_EQ(closure.variables.largest, 4);
    EXPECT_EQ(closure.exogenous.counts, exogenous);
    EXPECT_EQ(closure.exogenous.entries, 0);
    EXPECT_EQ(closure.endogenous.counts, endogenous);
    EXPECT_EQ(closure.endogenous.entries, 0);
  }
}

// In 'ha' the header is found as in '4b', so that a missing one is told alike, and the counts are read as a matrix
// of one column and a row per variable: a header of counts of another size is refused by that reader.
TEST(PointerListHeaders, HeaderArrayCountsAreFoundAndReadAsOneColumn) {
  ClosureRun run("cpu = yes ;");
  const int unit = new_unit("TEST", run.status);
  opflpn(unit, "lists.har", "new", "header", run.status);
  wrptr(unit, "OREX", "ha", "Six variables", 6, std::vector<int>{0, 4, 2, 1, 1, 0}, 5,
        std::vector<int>{1, 3, 4, 6, 2}, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const struct {
    std::string_view header, expected;
    std::vector<std::string_view> shown;
  } cases[] = {
      {"ORND", "E-Header \"ORND\" not found", {"unable to find header 'ORND'.", "(ERROR RETURN FROM ROUTINE: RPTRD)"}},
      {"OREX", "E-SIZES DO NOT MATCH",
       {"The integer matrix on the file has\n     6 rows and 1 columns.",
        "This does not match the specified size of\n     5 rows and 1 columns.",
        "(ERROR RETURN FROM ROUTINE: GETISC)\n   (E-SIZES DO NOT MATCH)\n   (ERROR RETURN FROM ROUTINE: GETIMC)\n"
        "   (ERROR RETURN FROM ROUTINE: RPTRD)"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.header);
    run.take_terminal();
    std::vector<int> read_counts(6), read_list(10);
    int entries = 0;
    rptrd(unit, each.header, "ha", 5, std::vector<int>{6, 6, 2, 3, 1}, read_counts, entries, read_list, "MMLIST",
          run.status);
    EXPECT_EQ(run.status.text(), each.expected);
    const std::string shown = run.terminal();
    for (const std::string_view line : each.shown) EXPECT_THAT(shown, HasSubstr(std::string(line)));
    EXPECT_THAT(shown, Not(HasSubstr("E 2 150")));
    run.status.clear();
  }
  close_and_free(unit, "keep", run.status);
}

// The list of an 'ha' pointer list is one column, also when it has no entries: a list header of another number
// of columns is refused as the file's, however few values it holds.
TEST(PointerListHeaders, AHeaderArrayListOfOtherThanOneColumnIsRefused) {
  const std::vector<int> counts{0, 6, 2, 0, 1};
  const std::vector<int> sizes{6, 6, 2, 3, 1};
  const struct {
    MatrixSize list_size;
    std::string_view expected;
  } cases[] = {
      {{0, 1}, ""},
      {{0, 2}, "E-Expect NCREAD=1"},
      {{1, 0}, "E-Expect NCREAD=1"},
      {{1, 2}, "E-Expect NCREAD=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(qvaitc(c.list_size.rows), "x", qvaitc(c.list_size.columns)));
    ClosureRun run("cpu = yes ;");
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "lists.har", "new", "header", run.status);
    putiv(unit, "OREX", counts, 1, {5, 1}, "Exogenous components", run.status);
    putiv(unit, "OREL", std::vector<int>{1, 2}, 1, c.list_size, "LIST for Exogenous components", run.status);
    qvrew(unit, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    run.take_terminal();
    std::vector<int> read_counts(5), read_list(10, -1);
    int entries = -1;
    rptrd(unit, "OREX", "ha", 5, sizes, read_counts, entries, read_list, "MMLIST", run.status);
    EXPECT_EQ(run.status.text(), c.expected) << run.terminal();
    if (c.expected.empty()) {
      EXPECT_EQ(entries, 0);
      EXPECT_EQ(read_counts, counts);
    } else {
      EXPECT_THAT(run.terminal(), HasSubstr("(What the file 'lists.har' holds does not fit together"));
      EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: RPTRD)"));
      EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    }
    run.status.clear();
    close_and_free(unit, "keep", run.status);
  }
}

// In '4b' the counts are read into room for the variables asked for: more on the file is the file's fault, told
// as such and not as too small a capacity of the lists ("MMLIST").
TEST(PointerListHeaders, FourByteCountsOfMoreVariablesAreRefusedAsTheFiles) {
  ClosureRun run("cpu = yes ;");
  const std::vector<int> counts{0, 4, 2, 1, 1, 0};
  const std::vector<int> list{1, 3, 4, 6, 2};
  const int unit = new_unit("TEST", run.status);
  opflpn(unit, "lists.4b", "new", "unformatted", run.status);
  wrptr(unit, "OREX", "4b", "", 6, counts, 5, list, run.status);
  qvrew(unit, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  std::vector<int> read_counts(5), read_list(10);
  int entries = 0;
  rptrd(unit, "OREX", "4b", 5, std::vector<int>{6, 6, 2, 3, 1}, read_counts, entries, read_list, "MMLIST",
        run.status);
  EXPECT_EQ(run.status.text(), trimmed(dcdev("E 3 240"))) << run.terminal();
  EXPECT_THAT(run.terminal(), Not(HasSubstr("MMLIST")));
  EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: RD1I1B)"));
  run.status.clear();
  close_and_free(unit, "keep", run.status);
}

// The condensed variables may all be without arguments (VCAR then holds no values), and a condensed equation
// block may have no rows; only the kind 'b' writes the status of each variable.
TEST(ModelInformation, VariablesWithoutArgumentsAndEmptyBlocksAreWritten) {
  for (const char kind : {'c', 'b'}) {
    SCOPED_TRACE(kind);
    ClosureRun run("cpu = yes ;");
    for (int v = 1; v <= 4; ++v) dqinc1::vcstat(v) = 'b';  // only w, without arguments, stays condensed
    dqinc1::neq(2) = 0;
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "info.har", "new", "header", run.status);
    zgwcva(kind, unit, "ha", true, run.status);
    zgwcei(unit, true, run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const std::vector<std::string> headers = headers_read_back("info.har");
    if (kind == 'c') {
      EXPECT_THAT(headers, ElementsAre("VCNA VCNIND - number of arguments for variables (condensed only): 0",
                                       "VCAR VCSTN - arguments for variables (condensed only): ",
                                       "VCLB VCLB - labelling information for variables (condensed only): Variable w",
                                       "EQNM Equation block names: E1,E2", "EQSZ Number of equations in each block: 6,0",
                                       "EQNA Number of all quantifiers in each equation block: 2,1",
                                       "EQAR Set numbers equation block quantifiers range over: 2,1,1",
                                       "EQLB Equation block labelling information: Equation E1,Equation E2"));
    } else {
      EXPECT_THAT(headers, testing::IsSupersetOf({
                               "VCNA VCNIND - number of arguments for variables (condensed+backsolved): 2,2,1,1,0",
                               "VCST VCSTAT(NUMBVC) c=condensed b=backsolved [condensed+backsolve var only]: "
                               "b,b,b,b,c",
                           }));
    }
  }
}

// Tables that only a fault of the program could leave are refused as internal errors, with the trace of the
// routine that finds them and of the writer that called it.
TEST(ModelInformation, TablesThatCannotBeWrittenAreInternalErrors) {
  const struct {
    std::string_view expected;
    std::function<void()> damage;
    bool equations;  // written by zgwcei, else by zgwcva
    char kind;
    std::vector<std::string_view> traces;
  } cases[] = {
      {"E-Unexpected ACTION", [] {}, false, '?', {"ZGWCVA"}},
      {"E-Unexpected TempNUMVC", [] { for (int v = 1; v <= 5; ++v) dqinc1::vcstat(v) = 'o'; }, false, 'b',
       {"ZGWCVA"}},
      {"E-Unexpected STPOSTSIM: x", [] { dqinc5::stpostsim(2) = 'x'; }, false, 'c', {"ZGORDS", "ZGWCVA"}},
      {"E-Unexpected STPOSTSIM: x", [] { dqinc5::stpostsim(2) = 'x'; }, true, 'c', {"ZGORDS", "ZGWCEI"}},
      {"E-Expected EQSZ > 0", [] { dqinc1::neq(2) = -1; }, true, 'c', {"ZGWCEI"}},
      {"E-Expected EQSZ = 0", [] { dqinc1::eqstat(1) = 'o'; }, true, 'c', {"ZGWCEI"}},
      {"E-Unexpected TempNUMEQ2", [] { dqinc1::eqstat(1) = dqinc1::eqstat(2) = 'b'; }, true, 'c', {"ZGWCEI"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.expected);
    ClosureRun run("cpu = yes ;");
    each.damage();
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "info.har", "new", "header", run.status);
    run.take_terminal();
    if (each.equations) {
      zgwcei(unit, true, run.status);
    } else {
      zgwcva(each.kind, unit, "ha", true, run.status);
    }
    EXPECT_EQ(run.status.text(), each.expected);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    const std::string shown = run.terminal();
    for (const std::string_view name : each.traces) {
      EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", name, ")")), 1) << shown;
    }
    EXPECT_THAT(shown, Not(HasSubstr("WRVCAL")));
    EXPECT_THAT(shown, Not(HasSubstr("WREQI")));
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}


class VariableHeaders : public RunTest {};

// The names are counted quietly; a header of names that is missing, or that holds more than the caller has room
// for, is told by the reader of strings.
TEST_F(VariableHeaders, AreToldByTheReaderOfTheNames) {
  const aux::Header names = aux::strings({"p", "q", "y"}, 15);
  const struct {
    aux::Headers headers;
    int capacity;
    std::string_view expected;
    std::vector<std::string_view> shown;
  } cases[] = {
      {{{"VARS", names}, {"VNCP", aux::integers({2, 3, 1})}}, 3, "", {}},
      {{{"VNCP", aux::integers({2, 3, 1})}},
       3,
       "E-HEADER NOT FOUND",
       {"There is no header 'VARS' on the file.",
        "(ERROR RETURN FROM ROUTINE: GETCVN)\n   (E-HEADER NOT FOUND)\n   (ERROR RETURN FROM ROUTINE: RDVARS)"}},
      {{{"VARS", names}, {"VNCP", aux::integers({2, 3, 1})}},
       2,
       "E-INSUFFICIENT MEMORY TO READ DATA",
       {"(i) there are 3 strings on the file but", "vector of total size 2,",
        "(ERROR RETURN FROM ROUTINE: GETCVC)\n   (E-INSUFFICIENT MEMORY TO READ DATA)\n"
        "   (ERROR RETURN FROM ROUTINE: GETCVN)\n   (ERROR RETURN FROM ROUTINE: RDVARS)"}},
      // Names of another width are refused, however many there are.
      {{{"VARS", aux::strings({"p", "q", "y"}, 12)}, {"VNCP", aux::integers({2, 3, 1})}},
       3,
       "E-NCRead/LLVC problem",
       {"Its variable names are not 15 characters long.", "(ERROR RETURN FROM ROUTINE: RDVARS)"}},
      {{{"VARS", aux::strings({}, 12)}, {"VNCP", aux::integers({})}},
       3,
       "E-NCRead/LLVC problem",
       {"Its variable names are not 15 characters long.", "(ERROR RETURN FROM ROUTINE: RDVARS)"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.expected);
    std::filesystem::remove("vars.har");
    aux::write_headers("vars.har", each.headers);
    status.clear();
    take_terminal();
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "vars.har", "old", "header", status)) << status.text();
    const VariablesRead read = rdvars(unit, "ha", each.capacity, "NUMCVC", status);
    EXPECT_EQ(status.text(), each.expected);
    const std::string shown = terminal();
    for (const std::string_view line : each.shown) EXPECT_THAT(shown, HasSubstr(std::string(line)));
    EXPECT_THAT(shown, Not(HasSubstr("RHMDV2")));
    if (each.expected.empty()) {
      ASSERT_EQ(read.names.size(), 3u);
      EXPECT_EQ(read.names[2].trimmed(), "y");
      EXPECT_THAT(read.sizes, ElementsAre(2, 3, 1));
      EXPECT_EQ(read.largest, 3);
    }
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

}  // namespace
}  // namespace yarv::test

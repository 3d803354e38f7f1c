// The top of the Solution file of a small model, read back by the project's independent reader.
#include "frame/common/cpch1.h"
#include "frame/common/cpin1.h"
#include "frame/common/zganalpolclosure.h"
#include "frame/common/zgclospluszeros.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/cplog4.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "multistep/internal/pointer_lists.h"
#include "multistep/multistep.h"
#include "tests/closure/closure_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

std::map<std::string, std::string> headers_read_back(const std::string& file) {
  const std::string script = concat("import sys; sys.path.insert(0, '", source_path("tools"), "')\n",
                                    "from header_array import read_solution_file\n",
                                    "for name, header in read_solution_file('", file, "').items():\n",
                                    "    print(f\"{name}|{header.long_name}|{','.join(map(str, header.values))}\")\n");
  const ProgramRun run = run_program("python3", {"-c", script});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::map<std::string, std::string> values;
  for (const std::string& line : lines_of(run.output)) {
    const std::size_t first = line.find('|');
    values[line.substr(0, first)] = line.substr(line.find('|', first + 1) + 1);
  }
  return values;
}

// 10 exogenous components: q 1, 3, 4, 6; y 1-2; t 1-3; w. Shocks to t(c1), t(c3) and w, so that the shocks of
// the second shocked variable start after those of the first.
class SolutionTop : public ClosureRun {
 public:
  explicit SolutionTop(std::string_view more = "")
      : ClosureRun(concat("exogenous y t w q(SUB,REG) ; rest endogenous ;\nshock t 1 3 = 2 5 ;\nshock w = 7 ;\n",
                          "verbal description =\nA cut\nof two lines ;\n", more)) {
    read_closure();
    PassContext context;
    RunOptions options;
    zgshk(true, 0, context, options, status);
    // The backsolved table of the Auxiliary Table file: here the condensed variables alone.
    for (int b = 1; b <= dqinc1::numcvc; ++b) {
      dqinc1::bvcnam(b) = dqinc1::cvcnam(b);
      dqinc1::bvcncp(b) = dqinc1::cvcncp(b);
      dqinc1::bvctp(b) = dqinc1::cvctp(b);
    }
    cpin1.nmstsl = 3;
    cpin1.mstsl = {2, 4, 6};
    cpch1.method = "gragg";
    zgmemwf::cndwkfil = "sim.cdk";
    zgun1.slnun = new_unit("SLNUN", status);
    opflpn(zgun1.slnun, "sim.sl4", "new", "header", status);
    EXPECT_EQ(status.text(), "") << terminal();
    take_terminal();
  }
};

TEST(SolutionTop, DescribesTheClosureTheShocksAndTheResultsKept) {
  SolutionTop run;
  Status& status = run.status;
  PassContext context;
  zgssim("all", 'n', context, {}, status);
  ASSERT_EQ(status.text(), "") << run.terminal();
  close_and_free(zgun1.slnun, "keep", status);
  const auto headers = headers_read_back("sim.sl4");
  EXPECT_EQ(headers.at("VCNM"), "p,q,y,t,w");
  EXPECT_EQ(headers.at("VCS0"), "c,c,c,c,c");
  EXPECT_EQ(headers.at("VARS"), "p,q,y,t,w");
  EXPECT_EQ(headers.at("VNCP"), "6,6,2,3,1");
  EXPECT_EQ(headers.at("OREX"), "0,4,2,3,1");
  EXPECT_EQ(headers.at("OREL"), "1,3,4,6");
  EXPECT_EQ(headers.at("ORND"), "6,2,0,0,0");
  EXPECT_EQ(headers.at("ORNL"), "2,5");
  EXPECT_EQ(headers.at("SHCK"), "0,0,0,2,1");
  EXPECT_EQ(headers.at("SHCL"), "1,3");
  EXPECT_EQ(headers.at("PSHK"), "0,0,0,1,3");
  EXPECT_EQ(headers.at("SHOC"), "2.0,5.0,7.0");
  EXPECT_EQ(headers.at("CINA"), "y,n");
  EXPECT_EQ(headers.at("CMND"), "6,2,0,0,0");
  EXPECT_EQ(headers.at("PCUM"), "1,7,0,0,0");
  EXPECT_THAT(headers.at("VDSC"), HasSubstr("A cut,of two lines,[Solution method is gragg. Steps = 2,4,6.]"));
  EXPECT_TRUE(headers.contains("STNM") && headers.contains("VCST"));
  // The retained lists are on the CND Work file for the results.
  EXPECT_EQ(dqinc1::tcndr, 8);
  EXPECT_EQ(dqinc5::tcnlst, 2);
  EXPECT_EQ(dqinc5::tsxlst, 2);
  EXPECT_TRUE(zgmemwf::slxoncndwk);
  const multistep::PointerList xac = multistep::read_cnd_list("SLXR", 2, "E-TSXLST", Routine("TEST", status));
  EXPECT_THAT(xac.counts, ElementsAre(6, 2, 0, 0, 0));
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(std::string(dqinc1::smnd.begin(), dqinc1::smnd.begin() + 5), "yynyy");
}

// A set whose size is not known yet keeps the room reserved for its elements among the element names, so that
// the names of the sets after it stay at their addresses.
TEST(SolutionTop, KeepsTheRoomOfASetOfUnknownSize) {
  SolutionTop run;
  Status& status = run.status;
  // COM (addresses 3 to 5) has not its size yet; SUB's names follow at 6.
  dqinc5::ssz(2) = -1;
  PassContext context;
  zgssim("all", 'n', context, {}, status);
  ASSERT_EQ(status.text(), "") << run.terminal();
  close_and_free(zgun1.slnun, "keep", status);
  const auto headers = headers_read_back("sim.sl4");
  EXPECT_EQ(headers.at("ELAD"), "1,3,6");
  EXPECT_EQ(headers.at("STEL"), "r1,r2,c1,c2,c3,c1,c3");
}

// Under write type "4b" the same values follow bare name records: the lists and the shock values within the
// arrays of their counts, no PSHK.
TEST(SolutionTop, HoldsTheSameValuesInWriteType4b) {
  SolutionTop run;
  Status& status = run.status;
  qvbas1::programslfilewritetype = "4b";
  zgpf1.harwell_u = 0.25f;
  PassContext context;
  zgssim("all", 'n', context, {}, status);
  ASSERT_EQ(status.text(), "") << run.terminal();
  close_and_free(zgun1.slnun, "keep", status);
  const auto headers = headers_read_back("sim.sl4");
  for (const auto& [header, values] : std::vector<std::pair<std::string, std::string>>{
           {"VCNM", "p,q,y,t,w"}, {"VCS0", "c,c,c,c,c"}, {"VARS", "p,q,y,t,w"}, {"VNCP", "6,6,2,3,1"},
           {"OREX", "0,4,2,3,1"}, {"OREL", "1,3,4,6"}, {"ORND", "6,2,0,0,0"}, {"ORNL", "2,5"},
           {"SHCK", "0,0,0,2,1"}, {"SHCL", "1,3"}, {"SHOC", "2.0,5.0,7.0"}, {"CINA", "y,n"}, {"UVAL", "0.25"},
           {"CMND", "6,2,0,0,0"}, {"CMNL", "2,5"}, {"PCUM", "1,7,0,0,0"}}) {
    EXPECT_EQ(headers.at(header), values) << header;
  }
  EXPECT_FALSE(headers.contains("PSHK"));
  EXPECT_THAT(headers.at("VDSC"), HasSubstr("A cut,of two lines,[Solution method is gragg. Steps = 2,4,6.]"));
  EXPECT_TRUE(headers.contains("STNM") && headers.contains("VCST"));

  // The program's own readers find the shocked components and, right after them, the shock values.
  const int unit = new_unit("SL4", status);
  ASSERT_TRUE(opflpn(unit, "sim.sl4", "old", "unformatted", status));
  const std::vector<int> sizes{6, 6, 2, 3, 1};
  std::vector<int> counts(5), list(4);
  int entries = 0;
  rptrd(unit, "SHCK", "4b", 5, sizes, counts, entries, list, "MMLIST", status);
  std::vector<float> shocks(3);
  const int found = r1r1bd(unit, "MMSHK", shocks, 1, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_THAT(counts, ElementsAre(0, 0, 0, 2, 1));
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(found, 3);
  EXPECT_THAT(shocks, ElementsAre(2.0f, 5.0f, 7.0f));
}

// The cumulatively-retained components are endogenous ones; the XAC-retained components may be any, here all
// of q and the exogenous t as well.
TEST(SolutionTop, KeepsTheComponentsThatTheStatementsChoose) {
  SolutionTop run("cumulatively-retained endogenous q ;\nXAC-retained p q t ;\n");
  Status& status = run.status;
  PassContext context;
  zgssim("all", 'n', context, {}, status);
  ASSERT_EQ(status.text(), "") << run.terminal();
  close_and_free(zgun1.slnun, "keep", status);
  const auto headers = headers_read_back("sim.sl4");
  EXPECT_EQ(headers.at("CMND"), "0,2,0,0,0");
  EXPECT_EQ(headers.at("CMNL"), "2,5");
  EXPECT_EQ(dqinc1::tcndr, 2);
  EXPECT_EQ(dqinc5::tsxlst, 0);
  const multistep::PointerList xac = multistep::read_cnd_list("SLXR", 0, "E-TSXLST", Routine("TEST", status));
  EXPECT_EQ(status.text(), "") << run.terminal();
  EXPECT_THAT(xac.counts, ElementsAre(6, 6, 0, 3, 0));
}

// The description from the Command file names the user's method and calculations; the one typed at the
// terminal those of the calculation under way, here the Euler calculation of an approximate run, with the
// automatic accuracy that the main program has switched off for it.
TEST(SolutionTop, TheMethodLineOfTheDescriptionIsThatOfItsSource) {
  struct Case {
    std::string_view answers, line;
  };
  const Case cases[] = {
      {"", "A cut,of two lines,[Solution method is gragg. Steps = 2,4,6. Automatic accuracy.]"},
      {"a\nTyped\n**end\n", "Typed,[Solution method is euler. Steps = 5.]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    SolutionTop run;
    Status& status = run.status;
    dqinc1::method = "euler";
    zgpf1.nmstsl = 1;
    dqinc5::mstsl(1) = 5;
    zgpf1.nsubint = 1;
    cplog4.automatic_accuracy = true;
    zgrcw1.automatic_accuracy = false;
    if (!c.answers.empty()) {
      qvscmf(false);
      run.type(c.answers);
    }
    PassContext context;
    zgssim("all", 'n', context, {}, status);
    ASSERT_EQ(status.text(), "") << run.terminal();
    close_and_free(zgun1.slnun, "keep", status);
    EXPECT_THAT(headers_read_back("sim.sl4").at("VDSC"), HasSubstr(c.line));
  }
}

// A Solution file that cannot be written: the first header that fails ends the top, reported once.
TEST(SolutionTop, AFailedWriteIsReportedOnce) {
  for (const char* write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    SolutionTop run;
    Status& status = run.status;
    qvbas1::programslfilewritetype = write_type;
    Status closing;
    close_and_free(zgun1.slnun, "keep", closing);
    zgun1.slnun = new_unit("SLNUN", status);
    ASSERT_TRUE(opseq2(zgun1.slnun, "sim.sl4", "old", "unformatted", 0, status));
    run.take_terminal();
    PassContext context;
    zgssim("all", 'n', context, {}, status);
    EXPECT_TRUE(status.failed());
    const std::string shown = run.take_terminal();
    int reports = 0;
    for (std::size_t at = shown.find("ERROR during write to unit"); at != std::string::npos;
         at = shown.find("ERROR during write to unit", at + 1)) {
      ++reports;
    }
    EXPECT_EQ(reports, 1) << shown;
    EXPECT_EQ(shown.find("ROUTINE: ZGSSIM)"), shown.rfind("ROUTINE: ZGSSIM)")) << shown;
    EXPECT_NE(shown.find("ROUTINE: ZGSSIM)"), std::string::npos) << shown;
  }
}

// The heading of the cumulatively-retained components that cannot be written ends the top there, with its
// trace line once: their statements are not read, so no routine of the choice is traced.
TEST(SolutionTop, TheHeadingOfTheRetainedComponentsThatCannotBeWrittenEndsTheTop) {
  const std::string_view line = " CUMULATIVELY-RETAINED ENDOGENOUS";
  std::int64_t room = -1;
  {
    SolutionTop sound;
    PassContext context;
    room = room_halfway_into(line, [&] { zgssim("all", 'n', context, {}, sound.status); }, sound.status);
  }
  ASSERT_GE(room, 0);
  SolutionTop run;
  {
    const NearlyFullLog full(room, run.status);
    ASSERT_FALSE(run.status.failed()) << run.status.text();
    PassContext context;
    zgssim("all", 'n', context, {}, run.status);
  }
  const std::string shown = run.take_terminal();
  const std::vector<std::string> routines = routines_traced_at_full_log(shown, run.status, line);
  expect_traced_last_and_once(routines, "ZGSSIM", shown);
  EXPECT_THAT(routines, ElementsAre("QVTOW", "QVTOG", "ZGSSIM")) << shown;
}

// The analysis of a policy closure needs the base file named in the Command file: without a Command file, or
// without the statement, it stops before anything is asked or written.
TEST(SolutionTop, APolicyClosureWithoutItsBaseFileStopsAtOnce) {
  for (const bool command_file : {true, false}) {
    SCOPED_TRACE(command_file);
    SolutionTop run;
    Status& status = run.status;
    zganalpolclosure.on = true;
    if (!command_file) qvscmf(false);
    PassContext context;
    zgssim("all", 'n', context, {}, status);
    EXPECT_EQ(status.text(), "E-Base analyse-closure file not specified");
    const std::string shown = run.take_terminal();
    EXPECT_THAT(shown, HasSubstr("  %% Expect statement of the form \"base analyse-closure file = * ;\"\n"
                                 "    but did not find one on the Command file.\n"));
    EXPECT_THAT(shown, Not(HasSubstr("CUMULATIVELY-RETAINED")));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSSIM)"), 1) << shown;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    Status closing;
    close_and_free(zgun1.slnun, "keep", closing);
    EXPECT_FALSE(headers_read_back("sim.sl4").contains("VCNM"));
  }
}

// A base file that cannot be opened or named: outside recovery mode the opener stops the run with its own
// status; in it, the opener only reports the file not open, and the analysis stops with its own. A name whose
// "<cmf>" cannot be replaced stops the run before the file is looked for. No unit stays taken.
TEST(SolutionTop, APolicyClosureWhoseBaseFileCannotBeOpenedStops) {
  struct Case {
    std::string_view name;
    std::string_view command_file;
    bool recovery;
    std::string_view error;
    std::string_view shown;
  };
  for (const Case& c : {Case{"missing", "sim.cmf", false, "E-Unable to open existing file", "missing.sl4"},
                        Case{"missing", "sim.cmf", true, "E-Cannot open Base analyse-closure file", "missing.sl4"},
                        Case{"<cmf>-base", "sim.txt", false, "E-<cmf> replacement not allowed here",
                             R"(You are not allowed to use "<cmf>")"}}) {
    SCOPED_TRACE(c.error);
    SolutionTop run(concat("base analyse-closure file = ", c.name, " ;\n"));
    Status& status = run.status;
    zganalpolclosure.on = true;
    qvbas1::cmdfil = c.command_file;
    qvsrec(c.recovery);
    // The lowest free unit, which the analysis takes for the base file.
    Status probing;
    const int lowest = new_unit("PROBE", probing);
    free_unit(lowest, probing);
    PassContext context;
    zgssim("all", 'n', context, {}, status);
    EXPECT_EQ(status.text(), c.error);
    const std::string shown = run.take_terminal();
    EXPECT_THAT(shown, HasSubstr(std::string(c.shown))) << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSSIM)"), 1) << shown;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    EXPECT_EQ(new_unit("PROBE", probing), lowest);
    EXPECT_FALSE(probing.failed());
  }
}

// Shocks that cannot be read again end the top there: the shocks of a policy-closure analysis are not rebuilt
// after them, so the trace is this routine's line alone.
TEST(SolutionTop, ShocksThatCannotBeReadAgainEndTheTopThere) {
  SolutionTop run;
  Status& status = run.status;
  dqinc1::fmrhsc = true;
  zganalpolclosure.on = true;
  zgun1.swkun = new_unit("SWKUN", status);
  opflpn(zgun1.swkun, "sim.swk", "new", "unformatted", status);
  write_shock_work_file(zgun1.swkun, status);
  ASSERT_EQ(status.text(), "") << run.terminal();
  run.take_terminal();
  // Three shocks are on the work file: another count is the program's fault.
  dqinc5::tshock = 2;
  PassContext context;
  zgssim("all", 'n', context, {}, status);
  EXPECT_EQ(status.text(), "E-TSHOCK problem");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string shown = run.take_terminal();
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"ZGSSIM"}) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("analyse-closure"))) << shown;
}

TEST(SolutionTop, IsWrittenOnceAndLeavesTheSetsForLater) {
  SolutionTop run;
  Status& status = run.status;
  PassContext context;
  zgssim("notstss", 'a', context, {}, status);
  zgssim("all", 'n', context, {}, status);
  EXPECT_EQ(status.text(), "E-Top of Solution file written twice");
}

// With one calculation and no debugging the top asks for no XAC-retained components: the CND Work file holds
// the cumulatively-retained ones alone, says so, and the count of XAC-retained entries stays as it was.
TEST(SolutionTop, OneCalculationKeepsNoXacRetainedComponents) {
  SolutionTop run("XAC-retained p ;\n");
  Status& status = run.status;
  cpin1.nmstsl = 1;
  zgmemwf::slxoncndwk = true;
  dqinc5::tsxlst = 5;
  PassContext context;
  zgssim("all", 'n', context, {}, status);
  ASSERT_EQ(status.text(), "") << run.terminal();
  EXPECT_FALSE(zgmemwf::slxoncndwk);
  EXPECT_TRUE(zgmemwf::iscndwkfil);
  EXPECT_EQ(dqinc5::tsxlst, 5);
  EXPECT_THAT(run.terminal(), Not(HasSubstr("XAC-retained")));
  const auto work_file = headers_read_back("sim.cdk");
  EXPECT_TRUE(work_file.contains("CMND"));
  EXPECT_FALSE(work_file.contains("SLXR"));
  EXPECT_FALSE(work_file.contains("SLXL"));
}

// "notstss" leaves the set headers out; "juststss" later writes them and nothing else.
TEST(SolutionTop, TheSetHeadersComeWithTheirOwnCall) {
  const struct {
    std::vector<std::string_view> parts;
    bool sets;
  } cases[] = {{{"notstss"}, false}, {{"notstss", "juststss"}, true}, {{"all"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parts.back());
    SolutionTop run;
    Status& status = run.status;
    PassContext context;
    for (const std::string_view part : c.parts) zgssim(part, 'n', context, {}, status);
    ASSERT_EQ(status.text(), "") << run.terminal();
    close_and_free(zgun1.slnun, "keep", status);
    const auto headers = headers_read_back("sim.sl4");
    EXPECT_TRUE(headers.contains("VCNM"));
    EXPECT_EQ(occurrences(run.terminal(), "CUMULATIVELY-RETAINED ENDOGENOUS"), 1);
    for (const char* header : {"STNM", "SSZ", "SIST", "STIM", "ELST", "STEL"}) {
      EXPECT_EQ(headers.contains(header), c.sets) << header;
    }
  }
}

// The top and the sets are written without the echo of their headers, and the echo setting is as it was after;
// the variable information that follows them (VCNA and the rest) is its writer's to echo.
TEST(SolutionTop, IsWrittenWithoutTheEchoOfItsHeaders) {
  SolutionTop run;
  Status& status = run.status;
  qvseha("on", status);
  PassContext context;
  zgssim("all", 'n', context, {}, status);
  ASSERT_EQ(status.text(), "") << run.terminal();
  EXPECT_EQ(trimmed(qveha()), "on");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Header 'VCNA'"));
  for (const char* header : {"VCNM", "VCS0", "MODL", "VDSC", "OREX", "UVAL", "SHOC", "CINA", "CMND", "PCUM",
                             "STNM", "SIST", "ELST", "STEL"}) {
    EXPECT_THAT(shown, Not(HasSubstr(concat("Header '", header, "'")))) << header;
  }
}

// Room for fewer argument sets of the condensed and backsolved variables than their arguments need is the damage
// of the Auxiliary files that gave both, refused as such; one place short is enough.
TEST(SolutionTop, TooLittleRoomForTheArgumentSetsIsTheAuxiliaryFilesDamage) {
  SolutionTop run;
  Status& status = run.status;
  int needed = 0;
  for (int v = 1; v <= dqinc1::numvc; ++v) {
    if (dqinc1::vcstat(v) == 'c' || dqinc1::vcstat(v) == 'b') needed += dqinc1::vcnind(v);
  }
  ASSERT_GT(needed, 0);
  dqinc1::dbvcsn = needed - 1;
  PassContext context;
  zgssim("all", 'n', context, {}, status);
  EXPECT_EQ(status.text(), "E-DBVCSN error");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(run.terminal(), HasSubstr("The Auxiliary files are damaged."));
  EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGBVC1)\n   (E-DBVCSN error)\n"
                                          "   (ERROR RETURN FROM ROUTINE: ZGSSIM)"));
  // With the room they need, the same tables are copied.
  Status again;
  dqinc1::dbvcsn = needed;
  zgbvc1(again);
  EXPECT_TRUE(again.blank()) << again.text();
}

// The report of that damage is made on the heap: every allocation of 1 to 1024 bytes that it makes is refused
// in turn, and each refusal is the copying routine's own failure, traced once under its name, with no
// std::bad_alloc out of it.
TEST(SolutionTop, EveryAllocationOfTheReportOfTooLittleRoomIsItsOwnFailure) {
  SolutionTop run;
  Status& status = run.status;
  int needed = 0;
  for (int v = 1; v <= dqinc1::numvc; ++v) {
    if (dqinc1::vcstat(v) == 'c' || dqinc1::vcstat(v) == 'b') needed += dqinc1::vcnind(v);
  }
  dqinc1::dbvcsn = needed - 1;
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    status.clear();
    run.take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgbvc1(status); });
    const std::string said = run.take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_THAT(std::string(status.text()),
                ::testing::AnyOf(::testing::Eq("E-Insufficient memory"), ::testing::Eq("E-DBVCSN error")));
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGBVC1)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
}

// The closure and the retained components are built in work vectors of the routine: a refusal of that memory is
// its own allocation failure, with its trace line, not an exception out of it.
TEST(SolutionTop, WithoutRoomForItsWorkVectorsItFailsWithItsOwnTrace) {
  SolutionTop run;
  Status& status = run.status;
  PassContext context;
  // The first of them is the count of the exogenous components of the first variable.
  const bool thrown =
      allocations::throws_when_refused(sizeof(int), [&] { zgssim("all", 'n', context, {}, status); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = run.take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"ZGSSIM"}) << shown;
}

// A run that analyses its closure ends after the top without the CND Work file, the numbers of entries of the
// retained lists known as soon as the components are chosen.
TEST(SolutionTop, AClosureAnalysisEndsAfterTheTopWithTheRetainedListsCounted) {
  SolutionTop run;
  Status& status = run.status;
  zgclospluszeros.on = true;
  dqinc5::tcnlst = -1;
  dqinc5::tsxlst = -1;
  PassContext context;
  zgssim("all", 'n', context, {}, status);
  EXPECT_EQ(status.text(), "E-Solution contains closure and zero endogenous values") << run.terminal();
  EXPECT_EQ(dqinc5::tcnlst, 2);
  EXPECT_EQ(dqinc5::tsxlst, 2);
  EXPECT_FALSE(zgmemwf::iscndwkfil);
  const auto headers = headers_read_back("sim.sl4");
  EXPECT_EQ(headers.at("ANCL"), "y");
  EXPECT_EQ(headers.at("CUMS"), "0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0");
}

TEST(SolutionTop, AnotherActionIsAnInternalError) {
  SolutionTop run;
  Status& status = run.status;
  PassContext context;
  zgssim("ALL", 'n', context, {}, status);
  EXPECT_EQ(status.text(), "E-Unexpected ACTION:ALL");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSSIM)"));
}

}  // namespace
}  // namespace yarv::test

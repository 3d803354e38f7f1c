
/*
 * Calls the getters of post-simulation flags, the routines that only end the run with a fault, and
 * the statement reader directly, on global tables and positions that the tests set themselves. A
 * fault shows in two places, the status and the terminal text, and the tests check both: the
 * reason in the one, the report and the trace lines in the other. The status, the terminal text
 * and the internal error flag are carried from call to call, so they are cleared or taken before a
 * step whose own effect is to be seen.
 */
#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using InstructionRecords = RunTest;

// A stored 'y' is returned without a fault, while '?' in the set table and 'x' in the subset table
// are faults. Numbers 0 and -1 give 'n' even though the table has entries.
TEST_F(InstructionRecords, PostSimulationFlagsAreYOrN) {
  dqinc5::stpostsim = Array<char>(2);
  dqinc5::stpostsim(1) = 'y';
  dqinc5::stpostsim(2) = '?';
  EXPECT_EQ(zbsstp(0, status), 'n');
  EXPECT_EQ(zbsstp(-1, status), 'n');
  EXPECT_EQ(zbsstp(1, status), 'y');
  EXPECT_EQ(status.text(), "");
  zbsstp(2, status);
  EXPECT_EQ(status.text(), "E-Invalid value for STPOSTSIM");
  status.clear();
  dqinc5::sspostsim = Array<char>(1);
  // The report of an invalid subset flag also prints the subset's two set numbers, so both tables
  // need an entry 1 before the getter is called.
  dqinc5::ssltsn = Array<int>(1);
  dqinc5::ssbgsn = Array<int>(1);
  dqinc5::sspostsim(1) = 'x';
  dqinc5::ssltsn(1) = 4;
  dqinc5::ssbgsn(1) = 9;
  // Drops the report of the set getter's fault, so that the text taken below comes from the subset
  // getter alone.
  take_terminal();
  zbsssp(1, status);
  EXPECT_EQ(status.text(), "E-Invalid value for SSPOSTSIM");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr(R"(PSIMCH="x", SSNO=1)"));
  EXPECT_THAT(shown, HasSubstr("LitSetNo=4, BigSetNo=9"));
}

// Each getter's report names the flag and the number, then (for a subset) its two sets; the fault is an internal
// error with the getter's trace line. A number of 0 or less reads no table: these ones are empty.
TEST_F(InstructionRecords, AnInvalidPostSimulationFlagIsReportedAsAFault) {
  // Entry 3 is the only one filled, because the failing call below uses number 3 and only its
  // report prints these values.
  dqinc5::ssltsn = Array<int>(3);
  dqinc5::ssbgsn = Array<int>(3);
  dqinc5::ssltsn(3) = 5;
  dqinc5::ssbgsn(3) = 2;
  const struct {
    std::string_view name;
    char (*routine)(int, Status&);
    Array<char>* table;
    std::string_view report;
    std::string_view further;  // empty: none
    std::string_view status;
  } cases[] = {
      {"ZBSSTP", zbsstp, &dqinc5::stpostsim, R"(PSIMCH="Y", SETNO=3)", "", "E-Invalid value for STPOSTSIM"},
      {"ZBSSSP", zbsssp, &dqinc5::sspostsim, R"(PSIMCH="Y", SSNO=3)", "LitSetNo=5, BigSetNo=2",
       "E-Invalid value for SSPOSTSIM"},
      {"ZBSCSP", zbscsp, &dqinc1::cspostsim, R"(PSIMCH="Y", CSNO=3)", "", "E-Invalid value for CSPOSTSIM"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    *each.table = Array<char>(0);
    EXPECT_EQ(each.routine(0, status), 'n');
    EXPECT_EQ(each.routine(-1, status), 'n');
    EXPECT_EQ(status.text(), "");
    *each.table = Array<char>(3);
    (*each.table)(2) = 'y';
    (*each.table)(3) = 'Y';
    // The invalid entry 3 is already in the table here: a call for entry 2 checks that entry alone
    // and writes nothing.
    EXPECT_EQ(each.routine(2, status), 'y');
    EXPECT_EQ(status.text(), "");
    EXPECT_EQ(take_terminal(), "");
    // The flag is global and the case before has set it; without this reset the check after the
    // call could pass on that old value.
    qvbas1::qvinternalerroroccurred = false;
    // The flag comes back as the table holds it, beside the error.
    EXPECT_EQ(each.routine(3, status), 'Y');
    EXPECT_EQ(status.text(), each.status);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    const std::string shown = take_terminal();
    const std::size_t report = shown.find(each.report);
    const std::size_t trace = shown.find(concat("(ERROR RETURN FROM ROUTINE: ", each.name, ")"));
    ASSERT_NE(report, std::string::npos) << shown;
    ASSERT_NE(trace, std::string::npos) << shown;
    // The order is part of the check: the report comes first, then the two set numbers where there
    // are any, and the trace line last.
    EXPECT_LT(report, trace);
    if (each.further.empty()) {
      EXPECT_EQ(shown.find("LitSetNo"), std::string::npos) << shown;
    } else {
      const std::size_t further = shown.find(each.further);
      ASSERT_NE(further, std::string::npos) << shown;
      EXPECT_LT(report, further);
      EXPECT_LT(further, trace);
    }
    status.clear();
  }
}

// Each routine is expected to fail through a common reporter, traced as QVNCAL, and then to add a
// trace line under its own name. The terminal therefore shows the line naming the routine, the
// fatal error notice, QVNCAL's trace and the routine's trace, in that order.
TEST_F(InstructionRecords, TheModelCompilersRoutinesEndTheRunAsAFault) {
  const struct {
    std::string_view name;
    void (*routine)(Status&);
  } cases[] = {{"ZBCDFA", zbcdfa}, {"ZBCDSC", zbcdsc}, {"ZBSAOR", zbsaor}, {"ZBSCVI", zbscvi},
               {"ZBSEL", zbsel},   {"ZBSESC", zbsesc}, {"ZBSGNL", zbsgnl}, {"ZBSGNT", zbsgnt},
               {"ZBSGSC", zbsgsc}, {"ZBSME", zbsme},   {"ZBSSE", zbsse},   {"ZBSSNM", zbssnm},
               {"ZBINCP", zbincp}, {"ZBTMO", zbtmo}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    qvbas1::qvinternalerroroccurred = false;
    each.routine(status);
    EXPECT_EQ(status.text(), "E-Routine should not be called");
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    const std::string shown = take_terminal();
    const std::size_t line = shown.find(concat("Subroutine '", each.name, "' should not be called in this setting."));
    const std::size_t notice = shown.find("A fatal error has occurred while running this program.");
    const std::size_t report = shown.find("(ERROR RETURN FROM ROUTINE: QVNCAL)");
    const std::size_t stub = shown.find(concat("(ERROR RETURN FROM ROUTINE: ", each.name, ")"));
    ASSERT_NE(line, std::string::npos) << shown;
    ASSERT_NE(notice, std::string::npos) << shown;
    ASSERT_NE(report, std::string::npos) << shown;
    ASSERT_NE(stub, std::string::npos) << shown;
    EXPECT_LT(line, notice);
    EXPECT_LT(notice, report);
    EXPECT_LT(report, stub);
    // The text from QVNCAL's trace up to the routine's own trace must give the reason, so it is
    // already printed with the inner trace line.
    EXPECT_THAT(shown.substr(report, stub - report), HasSubstr("(E-Routine should not be called)"));
    status.clear();
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// Positions count from 1 and name the character read last. From position 4 of "read X;" the calls
// give the blank at 5, X at 6 and ";" at 7; the fourth and fifth calls report the end and leave
// the position at 7.
TEST_F(InstructionRecords, TheStatementReaderStopsAtTheEndAndRestoresItsPositionOnce) {
  const std::string text = "read X;";
  zbsdec::rdcpos = 4;
  // Stores position 4, which the first restore below brings back.
  zbssrp();
  std::string read;
  for (int call = 0; call < 5; ++call) {
    const NextCharacter next = zbsgnc(true, text, 7, status);
    if (!next.end_of_text) read += next.character;
    EXPECT_EQ(next.end_of_text, call >= 3);
  }
  EXPECT_EQ(read, " X;");
  EXPECT_EQ(zbsdec::rdcpos, 7);
  zbsrrp(status);
  EXPECT_EQ(zbsdec::rdcpos, 4);
  EXPECT_EQ(status.text(), "");
  // The first restore used up the stored position, so a second one without a new store is a fault.
  zbsrrp(status);
  EXPECT_EQ(status.text(), "E-values not stored");
}

// Memory refused for any request of a getter's report of an invalid flag: the getter fails under its own
// name, once, with the report's lack of memory or, when the report was written, its fault; nothing leaves it.
TEST_F(InstructionRecords, EveryAllocationOfTheReportOfAnInvalidFlagIsTheGettersOwnFailure) {
  // One entry is enough, as the getters are called with number 1 only; the subset getter's report
  // reads both tables.
  dqinc5::ssltsn = Array<int>(1);
  dqinc5::ssbgsn = Array<int>(1);
  const struct {
    std::string_view name;
    char (*routine)(int, Status&);
    Array<char>* table;
    std::string_view status;
  } cases[] = {
      {"ZBSSTP", zbsstp, &dqinc5::stpostsim, "E-Invalid value for STPOSTSIM"},
      {"ZBSSSP", zbsssp, &dqinc5::sspostsim, "E-Invalid value for SSPOSTSIM"},
      {"ZBSCSP", zbscsp, &dqinc1::cspostsim, "E-Invalid value for CSPOSTSIM"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    *each.table = Array<char>(1);
    (*each.table)(1) = '?';
    int refused = 0;
    // Each pass refuses a request of one size. A size that the report never asks for leaves the
    // refusal unused, and the pass is skipped.
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      status.clear();
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { each.routine(1, status); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      // A refusal need not reach the status: when the report is written in spite of it, the reason
      // is still the invalid flag. The trace line must appear exactly once either way.
      if (!lacks_memory(status)) {
        EXPECT_EQ(status.text(), each.status);
      }
      EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", each.name, ")")), 1) << shown;
    }
    // Without a refusal that took effect, the loop would have checked nothing and still passed.
    EXPECT_GT(refused, 0);
  }
  // The last call of the loop leaves a failed status, and the internal error flag is global and
  // outlives this test.
  status.clear();
  qvbas1::qvinternalerroroccurred = false;
}

}  // namespace
}  // namespace yarv::test

// The parsers of SUBSET and FILE statements report the statements' faults through the formatter, which makes
// texts, and compare element names made on the heap: a refusal of that memory is the parser's own allocation
// failure, traced once under its name, not an exception out of the statement reader.
#include "exprs/exprs.h"
#include "extra/extra.h"
#include "extra/internal/processors.h"
#include "extra/internal/reader.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/extra/element_file.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// Statements 1 to 3 declare the sets, 4 the file; each of the others has its fault.
constexpr std::string_view kStatements =
    "xset REG (a, b, c) ;\nxset SUB (A, d) ;\nxset R1 SIZE 3 ;\nxfile f1 ;\n"
    "xsubset SUB is subset of REG ;\n"
    "xsubset (by_elements) R1 is subset of REG ;\n"
    "xsubset (by_numbers) (by_elements) SUB is subset of REG ;\n"
    "xfile (spreadsheet, new, text) g ;\n"
    "xfile F1 ;\n"
    "xfile (new, text, spreadsheet, separator = \"ab\") h \"a.csv\" #one# #two# ;\n";

TEST(SubsetFileMemory, EveryAllocationOfTheParseOfAFaultyStatementIsItsOwnFailure) {
  CommandRun run(kStatements);
  dqinc5::allig(12, run.status);
  dqinc5::allrig(12, run.status);
  dqinc5::allst("p", 8, run.status);
  zgbas1::zgantermnsing(8, run.status);
  dqinc5::allss("p", 8, run.status);
  dqinc5::allfl(4, run.status);
  const int eltun = open_element_file(run.status);
  int displays = 0;
  // Only the first four statements: the others are parsed one by one below.
  zgpeac(true, displays, eltun, run.status);
  ASSERT_EQ(dqinc5::numst, 3) << run.terminal();
  ASSERT_EQ(dqinc5::numfl, 1) << run.terminal();
  units1.infun = 0;  // the INF work file is closed: the reports go to the terminal alone
  const struct {
    int statement;
    bool subset;
    std::string_view report;  // of the fault, with the memory
  } cases[] = {
      {5, true, " Element 'd' of the first set is not in this set."},
      {6, true, " Cannot be a subset (BY_ELEMENTS) as no elements of it have been specified."},
      {7, true, " Expecting name of the small set."},
      {8, false, " This is only valid for a NEW, TEXT file."},
      {9, false, " This has already been used as a logical file name."},
      {10, false, " More than one lot of information given."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.statement);
    const std::string_view keyword = each.subset ? "xsubset" : "xfile";
    const std::string_view trace =
        each.subset ? "(ERROR RETURN FROM ROUTINE: ZBSSS)" : "(ERROR RETURN FROM ROUTINE: ZBSFL)";
    const int relations = dqinc5::numss;
    const int files = dqinc5::numfl;
    const auto parse = [&] {
      run.status.clear();
      zbsdec::qvok = true;
      start_reading(each.statement, static_cast<int>(keyword.size()) + 1);
      ExtraRun extra{.numds = displays};
      if (each.subset)
        zgpess(extra, run.status);
      else
        zgpefl(extra, run.status);
    };
    const int refused = run.each_refused_size(parse, [&](const std::string& said) {
      EXPECT_EQ(run.status.text(), "E-Insufficient memory") << said;
      EXPECT_EQ(occurrences(said, trace), 1) << said;
      EXPECT_EQ(dqinc5::numss, relations);
      EXPECT_EQ(dqinc5::numfl, files);
    });
    EXPECT_GT(refused, 0);
    // With the memory, the fault is reported and the statement is not recorded.
    run.take_terminal();
    parse();
    EXPECT_EQ(run.status.text(), "");
    EXPECT_FALSE(zbsdec::qvok);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(each.report)));
    EXPECT_EQ(dqinc5::numss, relations);
    EXPECT_EQ(dqinc5::numfl, files);
  }
}

// A FILE statement that names a reserved word is refused with a syntax error, two lines and a reference to
// the manual. When memory for the report of the error is refused, the statement's parse ends there: the
// reference is not looked up, so no trace line of its routine comes, only the parser's. The reference's trace
// line comes only when the refusal fell in the reference itself, after the two lines were written.
TEST(SubsetFileMemory, ARefusedReportOfAReservedFileNameEndsTheParseBeforeTheManualReference) {
  CommandRun run("xfile sum ;\n");
  dqinc5::allig(4, run.status);
  dqinc5::allfl(4, run.status);
  int displays = 0;
  zgpeac(true, displays, 0, run.status);
  units1.infun = 0;  // the INF work file is closed: the reports go to the terminal alone
  const auto parse = [&] {
    run.status.clear();
    zbsdec::qvok = true;
    start_reading(1, static_cast<int>(std::string_view("xfile").size()) + 1);
    ExtraRun extra{.numds = displays};
    zgpefl(extra, run.status);
  };
  constexpr std::string_view reserved = " SUM is reserved as an operator.";
  int before_reference = 0;
  const int refused = run.each_refused_size(parse, [&](const std::string& said) {
    EXPECT_EQ(run.status.text(), "E-Insufficient memory") << said;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZBSFL)"), 1) << said;
    if (said.find(reserved) == std::string::npos) {
      ++before_reference;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: MANREFTT)"), 0) << said;
    }
    EXPECT_EQ(dqinc5::numfl, 0);
  });
  EXPECT_GT(refused, 0);
  EXPECT_GT(before_reference, 0);
  run.take_terminal();
  parse();
  EXPECT_EQ(run.status.text(), "");
  EXPECT_FALSE(zbsdec::qvok);
  EXPECT_THAT(run.terminal(), HasSubstr(std::string(reserved)));
}

}  // namespace
}  // namespace yarv::test

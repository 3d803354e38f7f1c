// The check of an extra set's listed elements for repeated names takes a list of them, and a set expression keeps
// its terms in one: a refusal of that memory is the SET statement's own allocation failure, not an exception out
// of the statement reader.
#include <new>
#include <string>
#include <string_view>

#include "exprs/exprs.h"
#include "extra/extra.h"
#include "extra/internal/set_parse.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/extra/element_file.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

// c1 to c42 and d.
constexpr std::string_view kSet = "xset s (c1 - c42, d) ;";
constexpr int kNames = 43;

// Checks the extra statements with an element file and room for a few sets; `refused`, when not 0, is the size
// of the one allocation that is refused meanwhile. Returns whether an exception left the check.
bool check_statements(CommandRun& run, std::size_t refused) {
  Status& status = run.status;
  dqinc5::allig(10, status);
  dqinc5::allrig(6, status);
  dqinc5::allst("p", 6, status);
  zgbas1::zgantermnsing(6, status);
  dqinc5::allss("p", 6, status);
  dqinc5::allfl(6, status);
  const int eltun = open_element_file(status);
  int displays = 0;
  return allocations::throws_when_refused(refused, [&] { zgpeac(true, displays, eltun, status); });
}

TEST(SetElementMemory, WithoutRoomForTheListOfNamesTheStatementFailsInOrder) {
  {
    CommandRun run(kSet);
    EXPECT_FALSE(check_statements(run, kNames * sizeof(std::string)));
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string said = run.terminal();
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)"));
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSST)"));
    EXPECT_EQ(dqinc5::numst, 0);
  }
  // With the memory, the same statement is entered.
  CommandRun run(kSet);
  EXPECT_FALSE(check_statements(run, 0));
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  ASSERT_EQ(dqinc5::numst, 1);
  EXPECT_EQ(dqinc5::szub(1), kNames);
}

// The terms of "a + b" are kept in a list that grows to room for two and then for three of them, 8 and 16 bytes,
// which nothing before them in the check of these statements asks for: without that room the third statement
// fails under its name, and the two before it are entered.
TEST(SetElementMemory, WithoutRoomForTheTermsOfAnExpressionTheStatementFailsInOrder) {
  constexpr std::string_view kSets = "xset a (x1 - x3) ;\nxset b (y1 - y3) ;\nxset s = a + b ;\n";
  const auto check = [](CommandRun& run, std::size_t refused) {
    // As for a model without set expressions of its own: each store holds one place.
    zgbas1::zgasetexparray(1, run.status);
    zgbas1::zgasetsingletonarray(1, run.status);
    zgbas1::zgasetexpstack(true, run.status);
    return check_statements(run, refused);
  };
  for (const std::size_t refused : {2 * sizeof(int), 4 * sizeof(int)}) {
    SCOPED_TRACE(refused);
    CommandRun run(kSets);
    EXPECT_FALSE(check(run, refused));
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string said = run.terminal();
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)"));
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSST)"));
    EXPECT_EQ(dqinc5::numst, 2);
  }
  // With the memory, the set is formed.
  CommandRun run(kSets);
  EXPECT_FALSE(check(run, 0));
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  ASSERT_EQ(dqinc5::numst, 3);
  EXPECT_EQ(dqinc5::szub(3), 6);
}

// Tables of set expressions too short for the new set are an internal error, shown after two lines of counts
// that are made on the heap: without the memory for them the statement fails under its own name, once, and
// nothing leaves it by an exception.
TEST(SetElementMemory, WithoutRoomForTheCountsOfTooShortTablesTheStatementFailsInOrder) {
  const auto check = [](CommandRun& run, std::size_t refused) {
    Status& status = run.status;
    dqinc5::allig(4, status);
    dqinc5::allst("p", 4, status);
    zgbas1::zgantermnsing(1, status);  // room for one set only
    dqinc5::numst = 1;
    dqinc5::numig = 2;
    dqinc5::igtp(1) = "st";
    SetParse parse;
    return allocations::refuse_allocation(refused, [&] { zbsst(parse, status); });
  };
  {
    CommandRun run("xset b (y) ;");
    check(run, 0);
    EXPECT_EQ(run.status.text(), "E-DimNTermsSetExp is too small");
    EXPECT_THAT(run.terminal(), HasSubstr("NUMST=1, DimNTermsSetExp=1\n NUMIG=2, IGTP(NUMIG-1)=\"st\""));
  }
  int refused = 0;
  for (std::size_t size = 1; size <= 400; ++size) {
    CommandRun run("xset b (y) ;");
    const allocations::Refusal refusal = check(run, size);
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    const std::string said = run.terminal();
    EXPECT_FALSE(refusal.thrown) << said;
    EXPECT_EQ(run.status.text(), "E-Insufficient memory") << said;
    EXPECT_EQ(occurrences(said, "Unable to allocate sufficient memory"), 1) << said;
    EXPECT_EQ(traced_routines(said), std::vector<std::string>{"ZBSST"}) << said;
    EXPECT_EQ(dqinc5::numst, 1);
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test

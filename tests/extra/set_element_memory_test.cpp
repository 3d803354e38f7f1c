// The check of an extra set's listed elements for repeated names takes a list of them: a refusal of that memory
// is the SET statement's own allocation failure, not an exception out of the statement reader.
#include <new>
#include <string>
#include <string_view>

#include "exprs/exprs.h"
#include "extra/extra.h"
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

}  // namespace
}  // namespace yarv::test

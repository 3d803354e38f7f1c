// The check that the failed runs of run_yarv make: one fault is told once.
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

constexpr std::string_view kOnce =
    "  %% The Auxiliary files are damaged.\n"
    "  (Unit 12 is the file 'sim.axs'.)\n"
    "\n"
    "  (ERROR RETURN FROM ROUTINE: ZGUDEX)\n"
    "  (E-Unexpected RDFN or WRFN)\n"
    "  (ERROR RETURN FROM ROUTINE: ZGPROG)\n";

TEST(ToldTwice, FindsATraceLineOrAMessageToldAgain) {
  EXPECT_THAT(told_twice(kOnce), ElementsAre());
  const std::string trace_again = concat(kOnce, "  (ERROR RETURN FROM ROUTINE: ZGPROG)\n");
  EXPECT_THAT(told_twice(trace_again), ElementsAre(HasSubstr("ZGPROG) follows an equal trace line")));
  const std::string message_again = concat(kOnce.substr(0, kOnce.find("\n\n") + 1), kOnce);
  EXPECT_THAT(told_twice(message_again), ElementsAre(HasSubstr("the message of line 1 again")));
}

}  // namespace
}  // namespace yarv::test

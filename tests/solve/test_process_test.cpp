// The test program starts as the program does, with no thread but its own: threads that a library starts as it
// is loaded would map memory at any moment of a test, also under an address-space limit.
#include <gtest/gtest.h>

#include "tests/support/test_process.h"

namespace yarv::test {
namespace {

TEST(TestProcess, HasNoThreadButItsOwnWhenTheTestsBegin) { EXPECT_EQ(threads_before_main(), 1); }

}  // namespace
}  // namespace yarv::test

// The reader of the local manual holds each line it reads, however long, and the rows it has taken: a refusal of
// that memory is the reader's own allocation failure, reported with its trace and its callers', not an exception
// out of the reference.
#include <cstdlib>
#include <string>
#include <vector>

#include "manref/internal/topics.h"
#include "tests/support/run_test.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

class ManualMemory : public RunTest {
 protected:
  ManualMemory() { setenv("QVDIR", directory().c_str(), 1); }
  ~ManualMemory() override { unsetenv("QVDIR"); }
};

TEST_F(ManualMemory, WithoutRoomForALineOfTheManualTheReaderFailsWithItsOwnReport) {
  // A line is read whole before it is cut to 200 characters. Nothing else in a reference asks for as much memory
  // as one of these lines, so the refusal meets the line.
  const struct {
    std::string where;
    std::size_t length;
  } cases[] = {{"before the topic block", 3000}, {"a row of the block", 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    reset_all_state();
    status.clear();
    const std::string long_line(c.length, 'x');
    const std::string before = c.where == "before the topic block" ? long_line : "<html>";
    const std::string row = c.where == "a row of the block"
                                ? concat("qvd9.7.4            4.2         ", long_line.substr(32))
                                : "qvd9.7.4            4.2         Arithmetic problems";
    write_file("qvmanual.htm", concat(before, "\nBeginHelpIDs\n   1  20200905  20  12  70\n", row, "\nEndHelpIDs\n"));
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        c.length + 1, [&] { qvmanref::manreftt("qvd9.7.4", "[See section 7.4 of QVD-9.]", status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"QVReadHTMManRefs", "QVIQVMANREFS", "MANREFTT"}))
        << shown;
    EXPECT_THAT(shown, Not(HasSubstr("TopicID"))) << shown;
  }
}

}  // namespace
}  // namespace yarv::test

// The token records of an extra WRITE or DISPLAY statement grow as the statement is parsed: a refusal of that
// memory is the statement parser's own allocation failure, not an exception out of the statement reader.
#include <new>
#include <string>
#include <string_view>

#include "tests/extra/one_coefficient_model.h"

namespace yarv::test {
namespace {

// The statement's tokens take 32 records: "BWRIT", the kind of write and its form, the name, the file, a
// header of 2 records, a long name of 70 characters in 24 records, and "EWRIT". The record buffer grows to
// room for 31 of them with the long name, then to room for 62 with the last token.
constexpr std::string_view kStatements =
    "xfile (new) out1 ;\n"
    "xwrite VFA to file out1 header \"ABCD\" longname "
    "\"0123456789012345678901234567890123456789012345678901234567890123456789\" ;\n";
constexpr std::size_t kLastGrowth = 62 * sizeof(TokenWord);

allocations::Refusal check_statements(CommandRun& run, std::size_t refused) {
  return check_with_one_coefficient(run, "VFA", {}, refused);
}

TEST(WriteRecordMemory, WithoutRoomForTheTokenRecordsTheStatementFailsInOrder) {
  {
    CommandRun run(kStatements);
    const allocations::Refusal refusal = check_statements(run, kLastGrowth);
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string said = run.terminal();
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)"));
    EXPECT_EQ(run.lines_with("(ERROR RETURN FROM ROUTINE: ZBSRWD)").size(), 1u) << said;
    EXPECT_EQ(run.lines_with("(ERROR RETURN FROM ROUTINE: ZGPE3T)").size(), 1u) << said;
    EXPECT_EQ(dqinc5::numwr, 0);
  }
  // With the memory, the same statement is entered.
  CommandRun run(kStatements);
  const allocations::Refusal refusal = check_statements(run, 0);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  ASSERT_EQ(dqinc5::numwr, 1);
  EXPECT_EQ(dqinc5::wrhd(1).view(), "ABCD");
}

}  // namespace
}  // namespace yarv::test

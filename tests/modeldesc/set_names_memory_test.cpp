// The list through which the names of a set read from a file are tested for repeats is the set statement's
// own: memory refused for it is the statement's allocation failure, told with its trace, and not an exception
// out of the sets pass.
#include <string>
#include <string_view>

#include "tests/modeldesc/toy_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using SetNamesMemory = ToyRun;

TEST_F(SetNamesMemory, TheListOfNamesTestedForRepeatsThatCannotBeHadEndsTheStatementInOrder) {
  const Names regions{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"};
  model.files = {{"SETS"}};
  model.sets = {aux::read_set("REG", 1, "REG")};
  aux::write_headers("file1.har", {{"REG", aux::strings(regions)}});
  ASSERT_TRUE(load()) << terminal();
  const SetContext context = statements(model.set_records(1));
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(
      regions.size() * sizeof(std::string_view), [&] { zgst(context, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGST)\n   (E-Insufficient memory)"));

  // With the memory, the same statement gives the set.
  ASSERT_TRUE(build_all()) << terminal();
  EXPECT_EQ(names(1), regions);
}

}  // namespace
}  // namespace yarv::test

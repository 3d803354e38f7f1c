// A range check of an integer coefficient takes its values as reals, in a work vector of their own: a refusal of
// that memory is the group's own allocation failure, with its trace, not an exception out of it.
#include <string>
#include <vector>

#include "modelrun/steps/steps.h"
#include "tests/generated/model_fixture.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

using RangeCheckMemory = ModelTest;

TEST_F(RangeCheckMemory, WithoutRoomForTheValuesAsRealsTheGroupFailsWithItsOwnReport) {
  constexpr int kEndowments = 37;  // so that the values as reals have a size of their own
  resize_sets({{6, kEndowments}});
  yarv_c6::ssdaac();
  yarv_c0::ssalac(true, status);
  ASSERT_EQ(status.text(), "");
  ASSERT_EQ(model::IS_SLUGGISH.size(), kEndowments);

  PassContext context;
  const step::Step steps[] = {step::RangeCheck{7}};
  const allocations::Refusal refusal = allocations::refuse_allocation(
      kEndowments * sizeof(float), [&] { step::run_group({"M00005", steps}, context, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"M00005"}) << shown;
}

}  // namespace
}  // namespace yarv::test

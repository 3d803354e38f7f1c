// A range check of the data clears the flag by which the run ends after the formulas, whatever kind of values
// its record names: the flag is the one that the group making the check hands over.
#include <string>

#include "files/files.h"
#include "frame/common/cplog4.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgrcw2.h"
#include "modelrun/steps/steps.h"
#include "tests/generated/model_fixture.h"

namespace yarv::test {
namespace {

using namespace model;
using RangeCheckFlags = ModelTest;

TEST_F(RangeCheckFlags, TheDataGroupsChecksClearTheCoefficientRangeFlagWhateverValuesTheirRecordsName) {
  yarv_c6::ssdaac();
  yarv_c0::ssalac(true, status);
  ASSERT_EQ(status.text(), "");
  dqinc1::csnam(9) = "VDGA";
  VDGA(1, 1) = -1;
  zgirwa();
  // The values are counted but not named: this fixture has no element names.
  zgrcw1.max_initial_warnings = zgrcw1.max_updated_warnings = 0;
  zgrcw2.initial = 'y';
  zgrcw2.updated = 'b';
  zgrcw1.automatic_accuracy = cplog4.automatic_accuracy = false;
  zgpf1.kmstsl = 1;
  const step::Step steps[] = {step::RangeCheck{9}};
  for (const char when : {'s', 'u'}) {
    SCOPED_TRACE(when);
    status.clear();
    PassContext context;
    context.kpass = context.kattmp = 1;
    context.axsun = open_unit(std::string("checks-") + when, "new", "unformatted");
    ASSERT_EQ(OutputRecord::tagged().text("cv").write(context.axsun), iostat::ok);
    ASSERT_EQ(OutputRecord::tagged()
                  .text({&when, 1})
                  .text("GE")
                  .text("0", 20)
                  .integer(9)
                  .integer(2)
                  .integers(std::vector<int>{GOODS, REGIONS})
                  .text("VDGA", 12)
                  .logical(false)
                  .write(context.axsun),
              iostat::ok);
    qvrew(context.axsun, status);
    step::run_group({"M00005", steps}, context, status);
    EXPECT_EQ(status.text(), when == 's' ? "W-Initial value out of range" : "W-Updated value out of range");
    EXPECT_FALSE(context.initial_values_in_range);
    EXPECT_TRUE(context.range.in_range);
  }
}

}  // namespace
}  // namespace yarv::test

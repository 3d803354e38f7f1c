#include "frame/common/zgtpri.h"
#include "multistep/multistep.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

// Three coefficients over one set; the first and the last are updated.
class UpdatedValues : public RunTest {
 protected:
  UpdatedValues() {
    zgtpri.runtss = true;
    dqinc5::allst("p", 1, status);
    allcs(3, status);
    allcss(1, status);
    dqinc5::numst = ncsstn = csstn(1) = 1;
    numcs = 3;
    csnind.fill(1);
    csstnp.fill(1);
    csiufm.fill('y');
    csiufm(2) = 'n';
  }
};

TEST_F(UpdatedValues, LieBackToBackWithTheirTotalLast) {
  dqinc5::ssz(1) = 4;
  zgucwkst(status);
  EXPECT_THAT(ucwkst.slice(1, 4), ElementsAre(1, 0, 5, 8));
}

TEST_F(UpdatedValues, MoreThanAnIntegerCountsAreRefused) {
  dqinc5::ssz(1) = 1 << 30;
  zgucwkst(status);
  EXPECT_EQ(status.text(), "E-Too many values of updated coefficients");
}

}  // namespace
}  // namespace yarv::test

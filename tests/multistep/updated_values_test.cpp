#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "frame/common/zgpf1.h"
#include "frame/common/zgtpri.h"
#include "multistep/multistep.h"
#include "tests/support/run_test.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/refused_allocation_size.h"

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

// Without updated coefficients every start is 0 and so is the total; without run-time sets nothing is laid out.
TEST_F(UpdatedValues, NoUpdatedCoefficientLeavesEveryStartAtZero) {
  dqinc5::ssz(1) = 4;
  csiufm.fill('n');
  ucwkst.fill(7);
  zgucwkst(status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(ucwkst.slice(1, 4), ElementsAre(0, 0, 0, 0));
  zgtpri.runtss = false;
  csiufm.fill('y');
  zgucwkst(status);
  EXPECT_THAT(ucwkst.slice(1, 4), ElementsAre(0, 0, 0, 0));
}

TEST_F(UpdatedValues, MoreThanAnIntegerCountsAreRefused) {
  dqinc5::ssz(1) = 1 << 30;
  zgucwkst(status);
  EXPECT_EQ(status.text(), "E-Too many values of updated coefficients");
}

// Updated coefficients over an empty set have no values: each starts one past the values laid out before it,
// which for the last is one past the end of the copies; copying them is no fault of the layout.
TEST_F(UpdatedValues, CoefficientsWithoutValuesAreCopiedWithoutFault) {
  struct EmptyArrays : ModelStorage {
    ModelArray none() {
      ModelArray array;
      array.rank = 2;
      array.extents[0] = 0;
      return array;
    }
    ModelArray ssctp(int, Status&) override { return none(); }
    ModelArray ssutp(int, Status&) override { return none(); }
    ModelArray ssvtp(int, Status&) override { return none(); }
  };
  static EmptyArrays storage;  // outlives the test, until the run's state is reset
  install_model_storage(storage);
  cstp.fill('r');
  cspostsim.fill('n');
  dqinc5::ssz(1) = 0;
  for (const char middle : {'n', 'y'}) {
    SCOPED_TRACE(middle);
    status.clear();
    dqinc7::ucmemud5.release();
    csiufm(2) = middle;
    zgucwkst(status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(ucwkst(numcs + 1), 0);
    dqinc7::ducmemudx = ucwkst(numcs + 1);
    zgucm567(1, status);
    EXPECT_FALSE(status.failed()) << status.text();
    EXPECT_TRUE(dqinc7::ucmemud5.allocated());
  }
}

// The copies of the calculations are extrapolated value by value, and freed.
TEST_F(UpdatedValues, TheCopiesOfTheCalculationsAreExtrapolatedAndFreed) {
  dqinc7::ducmemudx = 2;
  dqinc5::mstsl = Array<int>(3);
  dqinc5::mstsl(1) = 2;
  dqinc5::mstsl(2) = 4;
  dqinc1::method = "euler";
  const auto keep = [](Array<float>& copy, float first, float second) {
    copy = Array<float>(2);
    copy(1) = first;
    copy(2) = second;
  };
  // Euler's 2 and 4 steps leave the limits 10 and -3 plus 8 / steps.
  zgpf1.nmstsl = 2;
  keep(dqinc7::ucmemud5, 14.0f, 1.0f);
  keep(dqinc7::ucmemud6, 12.0f, -1.0f);
  zgucmext(status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(dqinc7::ucmemextrap.slice(1, 2), ElementsAre(10.0f, -3.0f));
  EXPECT_FALSE(dqinc7::ucmemud5.allocated());
  EXPECT_FALSE(dqinc7::ucmemud6.allocated());
  zgucmext(status);
  EXPECT_EQ(status.text(), "E-Expect UcmemUD5 to be allocated");
  status.clear();
  zgpf1.nmstsl = 1;
  keep(dqinc7::ucmemud5, 7.0f, 8.0f);
  zgucmext(status);
  EXPECT_THAT(dqinc7::ucmemextrap.slice(1, 2), ElementsAre(7.0f, 8.0f));
}

// With three calculations the convergence of each value decides what is kept, as for the results: the
// extrapolation of values on a + b/N, the mean of values very close together, the last of oscillating ones.
TEST_F(UpdatedValues, ThreeCalculationsKeepWhatTheConvergenceOfEachValueDecides) {
  dqinc7::ducmemudx = 3;
  dqinc5::mstsl = Array<int>(3);
  dqinc5::mstsl(1) = 2;
  dqinc5::mstsl(2) = 4;
  dqinc5::mstsl(3) = 6;
  dqinc1::method = "euler";
  dqinc1::machf = 6;
  zgpf1.nmstsl = 3;
  const auto keep = [](Array<float>& copy, float exact, float close, float oscillating) {
    copy = Array<float>(3);
    copy(1) = exact;
    copy(2) = close;
    copy(3) = oscillating;
  };
  keep(dqinc7::ucmemud5, 5.0f + 1.5f, 1.0f, 1.0f);
  keep(dqinc7::ucmemud6, 5.0f + 0.75f, 1.000001f, 1.1f);
  keep(dqinc7::ucmemud7, 5.0f + 0.5f, 1.000005f, 1.0f);
  zgucmext(status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_FLOAT_EQ(dqinc7::ucmemextrap(1), 5.0f);
  EXPECT_FLOAT_EQ(dqinc7::ucmemextrap(2), static_cast<float>((1.0 + double{1.000001f} + double{1.000005f}) / 3.0));
  EXPECT_FLOAT_EQ(dqinc7::ucmemextrap(3), 1.0f);
  EXPECT_FALSE(dqinc7::ucmemud5.allocated());
  EXPECT_FALSE(dqinc7::ucmemud6.allocated());
  EXPECT_FALSE(dqinc7::ucmemud7.allocated());
}

// Numbers of steps that do not grow cannot be extrapolated; the failure is traced by this routine alone.
TEST_F(UpdatedValues, StepNumbersThatDoNotGrowAreRefusedByTheExtrapolation) {
  dqinc7::ducmemudx = 1;
  dqinc5::mstsl = Array<int>(3);
  dqinc5::mstsl(1) = 4;
  dqinc5::mstsl(2) = 4;
  zgpf1.nmstsl = 2;
  dqinc7::ucmemud5 = Array<float>(1);
  dqinc7::ucmemud6 = Array<float>(1);
  take_terminal();
  zgucmext(status);
  EXPECT_EQ(status.text(), "E-Step numbers not in increasing order");
  const std::string told = take_terminal();
  EXPECT_THAT(told, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGUCMExt)"));
  EXPECT_THAT(told, Not(HasSubstr("ZGREXT")));
  EXPECT_EQ(told.find("ZGUCMExt"), told.rfind("ZGUCMExt"));
}

// A subinterval has one to three calculations: another count is refused by the extrapolation, traced by this
// routine, without reading numbers of steps beyond the three there are.
TEST_F(UpdatedValues, CountsOfCalculationsBeyondTheThreeAreRefused) {
  dqinc7::ducmemudx = 1;
  dqinc5::mstsl = Array<int>(3);
  dqinc5::mstsl(1) = 2;
  dqinc5::mstsl(2) = 4;
  dqinc5::mstsl(3) = 6;
  for (const int nmstsl : {0, 4}) {
    SCOPED_TRACE(nmstsl);
    status.clear();
    zgpf1.nmstsl = nmstsl;
    for (Array<float>* copy : {&dqinc7::ucmemud5, &dqinc7::ucmemud6, &dqinc7::ucmemud7}) *copy = Array<float>(1);
    take_terminal();
    zgucmext(status);
    EXPECT_EQ(status.text(), "E-not implemented");
    EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGUCMExt)"));
  }
}


// Copies that cannot be had are reported like every other allocation, and the run goes on to its orderly end.
TEST_F(UpdatedValues, CopiesThatCannotBeAllocatedAreReportedAsShortOfMemory) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  dqinc5::ssz(1) = 4;
  zgucwkst(status);
  dqinc7::ducmemudx = 1 << 30;  // 4 GiB of reals
  zgpf1.nmstsl = 1;
  take_terminal();
  for (const char* routine : {"ZGUCM567", "ZGUCMExt"}) {
    SCOPED_TRACE(routine);
    status.clear();
    {
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      if (routine == std::string_view("ZGUCM567")) {
        zgucm567(1, status);
      } else {
        zgucmext(status);
      }
    }
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string told = take_terminal();
    EXPECT_THAT(told, HasSubstr("5014"));
    EXPECT_THAT(told, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", routine, ")")));
    EXPECT_FALSE(dqinc7::ucmemud5.allocated());
    EXPECT_FALSE(dqinc7::ucmemextrap.allocated());
  }
}

// The refusals of the three routines are made on the heap: whichever of their allocations is refused, the call
// still fails, traced once under its name, never by an exception out of it.
TEST_F(UpdatedValues, ARefusalWithoutMemoryForItsReportIsTheRoutinesOwnFailure) {
  dqinc5::mstsl = Array<int>(3);
  dqinc5::mstsl(1) = 4;
  dqinc5::mstsl(2) = 4;
  dqinc1::method = "euler";
  const struct {
    std::string_view routine;
    std::function<void()> call;
  } cases[] = {
      {"ZGUCWKST",
       [&] {
         dqinc5::ssz(1) = 1 << 30;
         zgucwkst(status);
       }},
      {"ZGUCM567",
       [&] {
         ucwkst.fill(0);
         ucwkst(1) = 4;  // beyond copies of two values
         dqinc7::ducmemudx = 2;
         dqinc7::ucmemud5.release();
         zgucm567(1, status);
       }},
      {"ZGUCMExt",
       [&] {
         dqinc7::ducmemudx = 1;
         dqinc7::ucmemud5.release();
         zgucmext(status);
       }},
      {"ZGUCMExt",
       [&] {
         zgpf1.nmstsl = 2;
         dqinc7::ducmemudx = 1;
         dqinc7::ucmemud5 = Array<float>(1);
         dqinc7::ucmemud6 = Array<float>(1);
         zgucmext(status);  // 4 and 4 steps
       }},
  };
  int refused = 0;
  for (const auto& c : cases) {
    // Without a refusal: a refusal whose report is its status and trace alone asks for no memory (the trace
    // lines are made in place), and has no request to refuse.
    status.clear();
    take_terminal();
    c.call();
    EXPECT_TRUE(status.failed()) << c.routine;
    EXPECT_EQ(occurrences(take_terminal(), concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1);
    for (std::size_t size = 1; size <= 1024; ++size) {
      SCOPED_TRACE(concat(c.routine, ", refused size ", std::to_string(size)));
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << shown;
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test

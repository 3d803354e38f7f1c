#include <functional>

#include "frame/common/dolevl.h"
#include "tests/multistep/results_fixture.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/sandbox.h"

namespace yarv::test {
namespace {

using ::testing::FloatEq;

// "pc" has its levels values in coefficient 1, "ch" the constant "1"; "empty" and "cp" have none.
class LevelsValues : public ResultsTest {
 protected:
  LevelsValues() {
    dqinc1::vclev = Array<int>(4);
    dqinc1::vclevc = Array<FixedText<16>>(4);
    dqinc1::vclev(1) = 1;
    dqinc1::vclev(2) = -1;
    dqinc1::vclevc(2) = "1";
    dqinc5::mbncol = kComponents + 1;
    dqinc5::alllva(3, 1, status);
    dqinc5::all_levres(kComponents, status);
    dqinc4::allrcm("p", 2, status);
    EXPECT_FALSE(status.failed()) << status.text();
  }

  void record_all() {
    for (int vcno = 1; vcno <= 4; ++vcno) {
      dqinc4::rcmem(1) = 50.0f;
      dqinc4::rcmem(2) = 20.0f;
      zgorlv(vcno, false, status);
    }
  }
};

TEST_F(LevelsValues, PreAndPostSimulationValuesByTheTypeOfTheResult) {
  record_all();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(dqinc5::prelev.slice(1, 3), ElementsAre(50.0f, 20.0f, 1.0f));
  EXPECT_THAT(dqinc5::levres.slice(1, 4), ElementsAre(50.0f, 20.0f, 1.0f, 1.0e10f));
  // 10 percent on 50 gives 55; a change of 10 on 1 gives 11.
  dqinc5::endsol(1) = 10.0f;
  dqinc5::endsol(2) = -50.0f;
  dqinc5::endsol(3) = 10.0f;
  zgfnlv("post", false, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(dqinc5::pstlev.slice(1, 3), ElementsAre(FloatEq(55.0f), FloatEq(10.0f), FloatEq(11.0f)));
}

TEST_F(LevelsValues, TheSecondCopyLeavesTheFirstAndTheLevelsResultsAlone) {
  record_all();
  dqinc5::prelvi = Array<float>(3);
  dqinc4::rcmem(1) = 7.0f;
  zgorlv(1, true, status);
  EXPECT_THAT(dqinc5::prelvi.slice(1, 2), ElementsAre(7.0f, 20.0f));
  EXPECT_THAT(dqinc5::prelev.slice(1, 2), ElementsAre(50.0f, 20.0f));
  EXPECT_EQ(dqinc5::levres(1), 50.0f);
}

// The end of a subinterval of the accurate complementarity run works out the second copy only; the end of the
// run works out the first only.
TEST_F(LevelsValues, EachCallWorksOutOnlyTheCopyItNames) {
  record_all();
  ASSERT_FALSE(status.failed()) << status.text();
  dqinc5::endsol(1) = 10.0f;
  for (int q = 1; q <= 3; ++q) dqinc5::pstlev(q) = dqinc5::pstlvi(q) = -1.0f;
  zgfnlv("post", true, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(dqinc5::pstlvi.slice(1, 3), ElementsAre(FloatEq(55.0f), FloatEq(20.0f), FloatEq(1.0f)));
  EXPECT_THAT(dqinc5::pstlev.slice(1, 3), ElementsAre(-1.0f, -1.0f, -1.0f));
  dqinc5::endsol(1) = 20.0f;
  zgfnlv("post", false, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(dqinc5::pstlev.slice(1, 3), ElementsAre(FloatEq(60.0f), FloatEq(20.0f), FloatEq(1.0f)));
  EXPECT_THAT(dqinc5::pstlvi.slice(1, 3), ElementsAre(FloatEq(55.0f), FloatEq(20.0f), FloatEq(1.0f)));
}

TEST_F(LevelsValues, RefusesWhatCannotBeWorkedOut) {
  dqinc1::vclevc(2) = "one";
  zgorlv(2, false, status);
  EXPECT_EQ(status.text(), "E-VCLEVC conversion error");
  status.clear();
  zgfnlv("change", false, status);
  EXPECT_EQ(status.text(), "E-Unexpected call to ZGFNLV");
  status.clear();
  zgfnlv("pre", false, status);
  EXPECT_EQ(status.text(), "E-Unexpected WHICH");
  status.clear();
  // LEVRES one short of the components of the results: only the second copy, which leaves it alone, is made.
  dqinc5::mbncol = kComponents + 2;
  zgorlv(1, false, status);
  EXPECT_EQ(status.text(), "E-DLEVRES problem");
  status.clear();
  dqinc5::prelvi = Array<float>(3);
  zgorlv(1, true, status);
  EXPECT_FALSE(status.failed()) << status.text();
  dqinc5::mbncol = kComponents + 1;
  // Without levels results nothing was recorded to work out.
  dolevl.wanted = false;
  zgfnlv("post", false, status);
  EXPECT_EQ(status.text(), "E-Unexpected call to ZGFNLV");
  status.clear();
  dolevl.wanted = true;
  dqinc1::bvctp(1) = 'n';
  zgfnlv("post", false, status);
  EXPECT_EQ(status.text(), "E-Unexpected TYPE,VCLEV");
}

// A constant as long as its field is read from a copy of its own: without the memory for that copy, the
// recording fails with its own report and trace, and nothing comes out of it past them.
TEST_F(LevelsValues, WithoutRoomToReadTheConstantTheRecordingFailsWithItsOwnTrace) {
  dqinc1::vclevc(2) = "1.00000000000000";
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(17, [&] { zgorlv(2, false, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGORLV)"));
  status.clear();
  zgorlv(2, false, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(dqinc5::prelev(3), 1.0f);
}

// Each refusal of the two routines, with every request of its report refused in turn: the lack of memory is
// the routine's own failure, traced once, and nothing comes out of it past its trace.
TEST_F(LevelsValues, EveryAllocationOfARefusalIsTheRoutinesOwnFailure) {
  const struct {
    std::string_view name;
    std::string_view trace;
    std::function<void(Status&)> call;
  } cases[] = {
      {"constant that is no number", "ZGORLV",
       [](Status& s) {
         dqinc1::vclevc(2) = "one";
         zgorlv(2, false, s);
       }},
      {"coefficient shorter than the variable", "ZGORLV",
       [](Status& s) {
         dqinc4::rcmem = Array<float>(1);
         zgorlv(1, false, s);
       }},
      {"LEVRES too short", "ZGORLV",
       [](Status& s) {
         dqinc5::mbncol = kComponents + 2;
         zgorlv(1, false, s);
       }},
      {"levels arrays too short", "ZGORLV",
       [](Status& s) {
         dqinc5::prelvi = Array<float>(1);
         zgorlv(1, true, s);
       }},
      {"unknown request", "ZGFNLV", [](Status& s) { zgfnlv("pre", false, s); }},
      {"no levels results", "ZGFNLV", [](Status& s) { zgfnlv("change", false, s); }},
      {"unknown type", "ZGFNLV",
       [](Status& s) {
         dqinc1::bvctp(1) = 'n';
         zgfnlv("post", false, s);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int refused = 0;
    for (std::size_t size = 1; size <= 400; ++size) {
      status.clear();
      record_all();
      ASSERT_FALSE(status.failed()) << status.text();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(status); });
      const std::string shown = take_terminal();
      dqinc1::vclevc(2) = "1";
      dqinc4::rcmem = Array<float>(2);
      dqinc5::mbncol = kComponents + 1;
      dqinc1::bvctp(1) = 'p';
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_TRUE(traced_last_and_once(shown, c.trace)) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test

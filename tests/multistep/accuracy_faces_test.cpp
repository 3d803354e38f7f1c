#include <array>
#include <string>

#include "datafiles/extrapolated_data.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglowacc.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "multistep/extrapolation.h"
#include "multistep/internal/accuracy_faces.h"
#include "multistep/internal/pointer_lists.h"
#include "multistep/multistep.h"
#include "tests/multistep/results_fixture.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using Counts = std::array<int, 21>;

Counts counts(std::initializer_list<std::pair<int, int>> by_figures) {
  Counts result{};
  for (const auto& [figures, number] : by_figures) result[static_cast<std::size_t>(figures)] = number;
  return result;
}

TEST(FaceNumber, ScoresTheAverageFiguresInTenthsAgainstTheTable) {
  struct Case {
    Counts counts;
    int face;
  };
  const std::vector<Case> cases{
      {counts({{6, 5}}), 10},
      {counts({{0, 5}}), 0},
      {counts({{3, 1}, {4, 1}}), 4},           // 3.5 figures
      {counts({{5, 1}, {6, 1}}), 8},           // 5.5 figures: 55 tenths
      {counts({{5, 3}, {6, 1}}), 7},           // 5.25: 53 tenths
      {counts({{1, 1}, {0, 9}}), 0},           // 0.1: 1 tenth
      {counts({{0, 1}, {6, 9}}), 7},           // 5.4: 54 tenths
      {counts({{6, 3}, {20, 100}}), 10},       // figures beyond 6 are not read
      {counts({}), multistep::kNoFace},
  };
  for (const Case& c : cases) {
    Status status;
    const int face = multistep::face_number(c.counts, status);
    EXPECT_FALSE(status.failed());
    EXPECT_EQ(face, c.face);
  }
}

class Faces : public RunTest {
 protected:
  Faces() { zgpf1.nmstsl = 3; }

  void judge(std::string_view when, char kind, const Counts& data, const Counts& solution, int current, int last) {
    multistep::judge_faces(when, kind, data, solution, current, last, status);
  }
};

TEST_F(Faces, PrintsBothFacesAndLetsTheLastSubintervalFinishWhenAccuracyIsLow) {
  judge("endint", 'b', counts({{2, 4}}), counts({{3, 4}}), 2, 2);
  EXPECT_FALSE(status.failed()) << status.text();
  const std::string out = take_terminal();
  EXPECT_THAT(out, HasSubstr(R"(Variable accuracy "face" number is 3 (out of 10).)"));
  EXPECT_THAT(out, HasSubstr(R"(Data accuracy "face" number is 2 (out of 10).)"));
  EXPECT_THAT(out, HasSubstr("will continue to the end"));
  EXPECT_TRUE(zglowacc.too_low);
  zgface("veryend", status);
  EXPECT_EQ(status.text(), "E-Accuracy too low");
  EXPECT_THAT(take_terminal(), HasSubstr("at the end of the final subinterval."));
}

TEST_F(Faces, StopsAtAnIntermediateSubintervalWithoutAutomaticAccuracy) {
  judge("endint", 'b', counts({{6, 1}}), counts({{1, 4}}), 1, 3);
  EXPECT_EQ(status.text(), "E-Accuracy too low");
  EXPECT_THAT(take_terminal(), HasSubstr("Stopping because accuracy is too low."));
  EXPECT_FALSE(zglowacc.too_low);
}

TEST_F(Faces, AutomaticAccuracyAndDataAloneAreNeverJudgedLowPerSubinterval) {
  zgrcw1.automatic_accuracy = true;
  judge("endint", 'b', counts({{0, 1}}), counts({{0, 4}}), 1, 1);
  EXPECT_FALSE(status.failed());
  zgrcw1.automatic_accuracy = false;
  judge("endint", 'b', counts({{0, 1}}), counts({}), 1, 1);
  EXPECT_FALSE(status.failed());
  const std::string out = take_terminal();
  EXPECT_THAT(out, HasSubstr(R"(Data accuracy "face" number is 0)"));
  EXPECT_FALSE(zglowacc.too_low);
  // The overall verdict is final even under automatic accuracy.
  zgrcw1.automatic_accuracy = true;
  judge("end", 'v', counts({{1, 4}}), counts({{1, 4}}), 3, 3);
  EXPECT_FALSE(status.failed());
  EXPECT_TRUE(zglowacc.too_low);
}

TEST_F(Faces, CommandLineMinimumsEndTheRunInTheirOrder) {
  zgbas1::mindfacesetcommandline = true;
  zgbas1::mindfaceintcommandline = 9;
  zgbas1::minoallvfacesetcommandline = true;
  zgbas1::minoallvfaceintcommandline = 10;
  judge("endint", 'b', counts({{5, 1}}), counts({{6, 1}}), 1, 2);
  EXPECT_EQ(status.text(), "E-DataFaceNo less than MinDFaceIntCommandLine");
  EXPECT_THAT(take_terminal(), HasSubstr("DataFaceNo=6 is less than MinDFaceIntCommandLine=9"));
  status.clear();
  zgbas1::mindfacesetcommandline = false;
  judge("endint", 'b', counts({{5, 1}}), counts({{5, 1}}), 1, 2);  // the overall minimum waits for "end"
  EXPECT_FALSE(status.failed()) << status.text();
  judge("end", 'v', counts({{5, 1}}), counts({{5, 1}}), 2, 2);
  EXPECT_EQ(status.text(), "E-VarFaceNo less than MinOALLVFaceIntCommandLine");
}

TEST_F(Faces, DebugFlagsSwitchTheVerdictOffOrMakeItFinishThenStop) {
  zgdebg::debg(191) = true;
  judge("endint", 'b', counts({}), counts({{0, 4}}), 1, 3);
  EXPECT_FALSE(status.failed());
  zgdebg::debg(191) = false;
  zgdebg::debg(171) = true;
  judge("endint", 'b', counts({}), counts({{0, 4}}), 1, 3);
  EXPECT_FALSE(status.failed());
  EXPECT_TRUE(zglowacc.too_low);
  zgface("veryend", status);
  EXPECT_THAT(take_terminal(), HasSubstr("at the end of each subinterval."));
}

TEST_F(Faces, DoesNothingWithoutThreeCalculationsAndRefusesUnknownMoments) {
  zgpf1.nmstsl = 2;
  judge("endint", 'b', counts({}), counts({{0, 4}}), 1, 3);
  zgface("veryend", status);
  EXPECT_FALSE(status.failed());
  EXPECT_EQ(take_terminal(), "");
  zgpf1.nmstsl = 3;
  judge("later", 'b', counts({}), counts({}), 1, 1);
  EXPECT_THAT(std::string(status.text()), HasSubstr("E-Unexpected WhenCalled:later"));
}

TEST_F(Faces, TheSubintervalCallJudgesTheCountsTheExtrapolationsLeft) {
  zgpf1.ksint = zgpf1.nsubint = 1;
  subinterval_accuracy::by_figures[6] = 3;
  updated_data_accuracy::all.by_figures[4] = 2;
  zgface("endint", status);
  EXPECT_FALSE(status.failed()) << status.text();
  const std::string out = take_terminal();
  EXPECT_THAT(out, HasSubstr(R"(Variable accuracy "face" number is 10 (out of 10).)"));
  EXPECT_THAT(out, HasSubstr(R"(Data accuracy "face" number is 5 (out of 10).)"));
}

// The messages of the faces and of the verdict are made on the heap. Every allocation of 1 to 1024 bytes that
// a verdict of too low accuracy at the end, and the stop at the very end of the run, make is refused in turn:
// each refusal is the routine's own failure, traced once under its name, and no std::bad_alloc leaves it.
TEST_F(Faces, EveryAllocationOfTheVerdictIsItsOwnFailure) {
  zgpf1.ksint = zgpf1.nsubint = 1;
  subinterval_accuracy::by_figures[2] = 3;
  updated_data_accuracy::all.by_figures[2] = 2;
  take_terminal();
  for (const std::string_view when : {"endint", "veryend"}) {
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      zglowacc.too_low = false;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgface(when, status); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(concat(when, " ", qvaitc(static_cast<int>(size))));
      EXPECT_FALSE(refusal.thrown);
      // A refusal after the verdict has set its status leaves that status.
      EXPECT_THAT(std::string(status.text()), ::testing::AnyOf(::testing::Eq("E-Insufficient memory"),
                                                               ::testing::Eq("E-Accuracy too low")));
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGFACE)"), 1) << said;
      EXPECT_FALSE(zglowacc.too_low);
    }
    EXPECT_GT(refused, 0) << when;
  }
  status.clear();
  zgface("endint", status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(zglowacc.too_low);
  EXPECT_THAT(take_terminal(), HasSubstr("will then end with a fatal error."));
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The overall summary counts the accuracy records of the XAC-retained components only: here "pc"(2) and "ch".
class OverallAccuracy : public ResultsTest {
 protected:
  OverallAccuracy() {
    zgpf1.nmstsl = 3;
    zgpf1.nsubint = 2;
    zgmemwf::cndwkfil = "run.cdk";
    const multistep::PointerList all{{2, 1, 0, 1}, {}};
    const multistep::PointerList xac{{1, 1, 0, 0}, {2}};
    multistep::write_cnd_file(all, &xac, Routine("TEST", status));
    zgmemwf::iscndwkfil = zgmemwf::slxoncndwk = true;
    dqinc5::tsxlst = 1;
    dqinc5::allfga(kComponents + 1, status);
    // Records: least linearised figures in character 2, levels figures in 4, the combined code in 6.
    dqinc5::vnfga(1) = "000000";
    dqinc5::vnfga(2) = "060601";  // code 1, 6 figures
    dqinc5::vnfga(3) = "040403";  // code 3, 4 figures
    dqinc5::vnfga(4) = "000000";
    EXPECT_FALSE(status.failed()) << status.text();
  }
};

TEST_F(OverallAccuracy, SummarisesTheRetainedRecordsAndEndsWithTheFinalFace) {
  zgwoas(status);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string out = take_terminal();
  EXPECT_THAT(out, HasSubstr("ACCURACY SUMMARY FOR OVERALL RESULTS"));
  EXPECT_THAT(out, HasSubstr("1 results are judged accurate to 6 figures."));
  EXPECT_THAT(out, HasSubstr("(The summary above covers all endogenous variables.)"));
  // Levels figures 6 and 4: 5 on average, face number 6.
  EXPECT_THAT(out, HasSubstr(R"(Variable accuracy "face" number is 6 (out of 10).)"));
  EXPECT_THAT(out, HasSubstr("END OF ACCURACY SUMMARY FOR OVERALL RESULTS"));
  EXPECT_EQ(qvaccsum::varaccsumtype, 'o');
  EXPECT_GT(qvaccsum::numvarsumstrings, 0);
}

TEST_F(OverallAccuracy, ARetainedListOfAnotherLengthIsAnInternalError) {
  dqinc5::tsxlst = 2;
  zgwoas(status);
  EXPECT_EQ(status.text(), "E-LISTUS problem");
  // Reported by the routine itself, in its own words, with no trace line of a helper.
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGWOAS)\n   (E-LISTUS problem)"));
  EXPECT_THAT(shown, Not(HasSubstr("RDCNDL")));
  EXPECT_THAT(shown, Not(HasSubstr("entries differ")));
}

// The work vectors for the retained list have room for every component of the variables; when there is no memory
// for them, the summary reports the failed allocation as its own error, and the CND Work file's unit goes back.
TEST_F(OverallAccuracy, NoMemoryForTheRetainedListIsItsAllocationFailure) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  take_terminal();
  dqinc1::bvcncp(3) = 1 << 29;  // 2 GiB of component numbers, more than the limit leaves
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    zgwoas(status);
  }
  dqinc1::bvcncp(3) = 0;
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGWOAS)\n   (E-Insufficient memory)"));
  // The file was closed: the summary can be made from it afterwards.
  status.clear();
  zgwoas(status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(take_terminal(), HasSubstr("END OF ACCURACY SUMMARY FOR OVERALL RESULTS"));
}

TEST_F(OverallAccuracy, NeedsTheRetainedListOnTheCndWorkFile) {
  zgmemwf::slxoncndwk = false;
  zgwoas(status);
  EXPECT_THAT(std::string(status.text()), HasSubstr("E-Expect SLXONCNDWK to be true"));
}

// The lines of the overall summary and its final face are made on the heap. Every allocation of 1 to 1024
// bytes that the summary makes is refused in turn: each refusal is an allocation failure traced under the
// summary's name once (after the face's own line when it is the face's), and no std::bad_alloc leaves it.
TEST_F(OverallAccuracy, EveryAllocationOfTheSummaryIsItsOwnFailure) {
  take_terminal();
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    status.clear();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgwoas(status); });
    const std::string said = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGWOAS)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
  status.clear();
  zgwoas(status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(take_terminal(), HasSubstr("END OF ACCURACY SUMMARY FOR OVERALL RESULTS"));
}

}  // namespace
}  // namespace yarv::test

// The components of a coefficient that whole sets cover, through the subset mappings.
#include "tests/closure/closure_run.h"

namespace yarv::test {
namespace {

// V(COM,REG): COM has c1, c2, c3, REG r1, r2, and SUB = c1, c3 is a subset of COM.
class CoveredComponentsTest : public ClosureRun {
 public:
  CoveredComponentsTest() : ClosureRun("cpu = yes ;") {
    using namespace dqinc1;
    numcs = 1;
    allcss(2, status);
    csnind(1) = 2;
    csstnp(1) = 1;
    csstn(1) = 2;  // COM
    csstn(2) = 1;  // REG
  }
};

constexpr int REG = 1, COM = 2, SUB = 3;

TEST(CoefficientComponents, FollowTheSubsetsInTheOrderOfTheirElements) {
  CoveredComponentsTest run;
  CoveredComponents covered = clcmpa(1, std::vector<int>{SUB, REG}, 6, run.status);
  EXPECT_THAT(covered.list, ElementsAre(1, 3, 4, 6));
  EXPECT_TRUE(covered.arguments_valid && covered.in_order);
  covered = clcmpa(1, std::vector<int>{COM, REG}, 6, run.status);
  EXPECT_THAT(covered.list, ElementsAre(1, 2, 3, 4, 5, 6));

  // The subset's elements in another order than the set's.
  dqinc6::ssmp(1) = 3;
  dqinc6::ssmp(2) = 1;
  covered = clcmpa(1, std::vector<int>{SUB, REG}, 6, run.status);
  EXPECT_THAT(covered.list, ElementsAre(3, 1, 6, 4));
  EXPECT_TRUE(covered.arguments_valid);
  EXPECT_FALSE(covered.in_order);
  EXPECT_EQ(run.status.text(), "");
}

// Sets that do not fit the coefficient are said as in any argument list; outside recovery mode the run stops,
// in it only the flag tells the caller.
TEST(CoefficientComponents, OtherSetsAreNotValidArguments) {
  CoveredComponentsTest run;
  dqinc1::csnam(1) = "V";
  struct Case {
    std::vector<int> sets;
    std::string said;
  };
  const std::vector<Case> cases{
      {{REG, REG},
       "  Argument number 1 of variable 'V' is 'REG'.\n   This is not a subset of the required set 'COM'.\n"},
      {{SUB}, "  Expected 2 arguments for variable 'V', but found 1.\n"},
  };
  for (const bool recovery : {false, true}) {
    qvsrec(recovery);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.said << recovery);
      run.status.clear();
      run.take_terminal();
      EXPECT_FALSE(clcmpa(1, c.sets, 6, run.status).arguments_valid);
      const std::string said = run.take_terminal();
      EXPECT_THAT(said, HasSubstr(c.said));
      EXPECT_EQ(run.status.text(), recovery ? "" : "E-Unexpected input in non-recovery mode");
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: CLCMPA)"), recovery ? 0 : 1) << said;
    }
  }
  qvsrec(false);
  run.status.clear();
  clcmpa(1, std::vector<int>{SUB, REG}, 3, run.status);
  EXPECT_EQ(run.status.text(), "E-Parameter value problem");
  EXPECT_THAT(run.terminal(), HasSubstr("(Parameter problem with 'MMCOMP'.)"));
  EXPECT_THAT(run.terminal(), HasSubstr("(Current value is 3 but should be at least 4.)"));
}

// SUB is a subset of COM only for the part after the simulation: no way to the coefficient's set.
TEST(CoefficientComponents, ASubsetOfThePostSimulationPartIsNoLink) {
  CoveredComponentsTest run;
  dqinc5::sspostsim(1) = 'y';
  const CoveredComponents covered = clcmpa(1, std::vector<int>{SUB, REG}, 6, run.status);
  EXPECT_FALSE(covered.arguments_valid);
  EXPECT_THAT(covered.list, ElementsAre());
  EXPECT_THAT(run.terminal(), HasSubstr("This is not a subset of the required set 'COM'."));
  run.status.clear();
  EXPECT_TRUE(clcmpa(1, std::vector<int>{COM, REG}, 6, run.status).arguments_valid);
  EXPECT_EQ(run.status.text(), "");
}

// Through an intertemporal subset the positions move by its offset, whatever the type of the set above it,
// and through an ordinary one they are mapped, also below an intertemporal set.
TEST(CoefficientComponents, TheTypeOfTheSetWrittenChoosesOffsetOrMapping) {
  CoveredComponentsTest run;
  dqinc5::sttp(SUB) = 'i';
  dqinc5::ssios(1) = 1;
  CoveredComponents covered = clcmpa(1, std::vector<int>{SUB, REG}, 6, run.status);
  EXPECT_EQ(run.status.text(), "");
  EXPECT_THAT(covered.list, ElementsAre(2, 3, 5, 6));
  dqinc5::sttp(SUB) = 'n';
  dqinc5::sttp(COM) = 'i';
  covered = clcmpa(1, std::vector<int>{SUB, REG}, 6, run.status);
  EXPECT_EQ(run.status.text(), "");
  EXPECT_THAT(covered.list, ElementsAre(1, 3, 4, 6));
}

// A mapping that points outside the subset table is a fault of the program, found where the elements are
// mapped and traced there before the conversion.
TEST(CoefficientComponents, AMappingOutsideItsTableIsTracedWhereItIsFollowed) {
  CoveredComponentsTest run;
  dqinc5::ssmpst(1) = 5;
  EXPECT_FALSE(clcmpa(1, std::vector<int>{SUB, REG}, 6, run.status).arguments_valid);
  EXPECT_EQ(run.status.text(), "E-Bad SSMP POS");
  const std::string said = run.terminal();
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: CLCMA1)"), 1) << said;
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: CLCMPA)"), 1) << said;
  EXPECT_LT(said.find("CLCMA1"), said.find("CLCMPA"));
}

// The chains of subsets from the given sets up to the coefficient's sets share one work list of 200
// relations, as those of every argument list do: a set 200 subsets below COM fits, one 201 below it does not.
TEST(CoefficientComponents, KeepTheSubsetChainsInAListOfTwoHundred) {
  for (const auto& [depth, said] :
       {std::pair<int, std::string_view>{200, ""},
        std::pair<int, std::string_view>{201,
                                         "(Parameter problem with 'DSMAP declared in subroutine CLCMPA'.)\n "
                                         " (Current value is 200 but should be at least 201.)"}}) {
    SCOPED_TRACE(depth);
    CoveredComponentsTest run;
    // Sets L1 (4) to L<depth>, each of the one element "c1" and each a subset of the next; the last is a
    // subset of COM. The tables are made larger for them (without their contents, which are put back).
    struct Set {
      FixedText<12> name;
      int size, elements;
    };
    std::vector<Set> sets;
    for (int set = 1; set <= 3; ++set)
      sets.push_back({dqinc5::stnm(set), dqinc5::ssz(set), dqinc5::elad(set)});
    dqinc5::allst("d", 3 + depth, run.status);
    dqinc5::allss("d", 1 + depth, run.status);
    dqinc6::allssm("d", 2 + depth, run.status);
    ASSERT_EQ(run.status.text(), "");
    const auto put = [](int set, std::string_view name, int size, int elements) {
      dqinc5::stnm(set) = name;
      dqinc5::ssz(set) = dqinc5::szub(set) = size;
      dqinc5::stelst(set) = 'k';
      dqinc5::sttp(set) = 'n';
      dqinc5::stpostsim(set) = 'n';
      dqinc5::elad(set) = elements;
    };
    for (int set = 1; set <= 3; ++set) {
      const Set& kept = sets[static_cast<std::size_t>(set - 1)];
      put(set, kept.name.view(), kept.size, kept.elements);
    }
    dqinc5::ssltsn(1) = SUB, dqinc5::ssbgsn(1) = COM, dqinc5::ssmpst(1) = 1, dqinc5::ssios(1) = 0;
    dqinc5::sspostsim(1) = 'n';
    dqinc6::ssmp(1) = 1;
    dqinc6::ssmp(2) = 3;
    for (int k = 1; k <= depth; ++k) {
      const int set = 3 + k;
      put(set, concat("L", std::to_string(k)), 1, 3);
      dqinc5::ssltsn(1 + k) = set;
      dqinc5::ssbgsn(1 + k) = k == depth ? COM : set + 1;
      dqinc5::ssmpst(1 + k) = 3;  // the one element is the first of the next set
      dqinc5::sspostsim(1 + k) = 'n';
    }
    dqinc6::ssmp(3) = 1;
    zgtpsi.nssmp = 3;
    dqinc5::numst = 3 + depth;
    dqinc5::numss = 1 + depth;
    const CoveredComponents covered = clcmpa(1, std::vector<int>{4, REG}, 6, run.status);
    if (said.empty()) {
      EXPECT_EQ(run.status.text(), "");
      EXPECT_THAT(covered.list, ElementsAre(1, 4));
    } else {
      EXPECT_TRUE(run.status.failed());
      EXPECT_THAT(run.terminal(), HasSubstr(said));
      EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: CLCMPA)"));
    }
  }
}

}  // namespace
}  // namespace yarv::test

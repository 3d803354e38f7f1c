#include <limits>
#include <string>
#include <vector>

#include "closure/closure_and_shocks.h"
#include "frame/common/cplog1.h"
#include "frame/common/shsolcheck1.h"
#include "frame/common/shsolcheck2.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgun1.h"
#include "multistep/internal/shock_check.h"
#include "multistep/multistep.h"
#include "tests/solve/small_system.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using ::testing::FloatNear;
using ::testing::IsEmpty;

// x1 (percentage change): component 1 endogenous, 2 shocked by 10, 3 exogenous; the backsolved b; x2 (change)
// shocked by 4. The results vector holds x1(1..3), b, x2.
class ShockCheck : public SmallSystem {
 protected:
  ShockCheck() {
    describe(1, {3, 1}, "nsxs");
    dqinc1::cvctp(1) = 'p';
    // x1 runs over the set COM of three elements, named by their numbers.
    dqinc5::allst("p", 1, status);
    dqinc5::numst = 1;
    dqinc5::stnm(1) = "COM";
    dqinc5::ssz(1) = 3;
    dqinc1::cvcnin(1) = 1;
    dqinc1::cvcstn(1) = 1;
    dqinc1::numvc = 3;
    dqinc1::allvc(3, status);
    const std::vector<std::string> names{"x1", "b", "x2"};
    const std::vector<int> sizes{3, 1, 1};
    for (int v = 1; v <= 3; ++v) {
      dqinc1::vcnam(v) = names[v - 1];
      dqinc1::vcstat(v) = v == 2 ? 'b' : 'c';
      dqinc1::ncp(v) = sizes[v - 1];
    }
    dqinc5::allsh(4, status);
    dqinc5::shock(1) = 10.0f;
    dqinc5::shock(2) = 4.0f;
    dqinc5::tshock = 2;
    zgun1.swkun = open_unit("shocks.swk", "new", "unformatted");
    write_shock_work_file(zgun1.swkun, status);
    dqinc5::mmsbt = dqinc5::nsubto = 1;
    dqinc5::dmstsl = 3;
    dqinc5::tbcol = 5;
    dqinc5::all_mstsol(6, status);
    dqinc5::allbnc(6, status);
    zgpf1.ksint = 2;
    zgpf1.kmstsl = 1;
    EXPECT_FALSE(status.failed()) << status.text();
  }

  void calculation_results(const std::vector<float>& values) {
    for (int i = 1; i <= 5; ++i) dqinc5::mstsol(i, 1, zgpf1.kmstsl) = values[static_cast<std::size_t>(i - 1)];
  }
  void cumulative_results(const std::vector<float>& values) {
    for (int i = 1; i <= 5; ++i) dqinc5::endsol(i) = values[static_cast<std::size_t>(i - 1)];
  }
  std::string problem() const {
    std::string text;
    for (const std::string& line : shsolcheck2.lines) text += concat(trimmed(line), "|");
    return text;
  }
};

TEST_F(ShockCheck, ACalculationMatchesItsShareOfTheShocks) {
  // From 0.5 to 0.75: 10 * 0.25 * 100 / 105 percent and 4 * 0.25.
  const std::vector<float> shares = multistep::shocks_of_stretch(zgun1.swkun, std::vector<int>{1, 1},
                                                                 std::vector<char>{'p', 'c'}, 0.5, 0.25, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(shares, ElementsAre(FloatNear(2.38095f, 1e-5f), 1.0f));
  calculation_results({0.7f, 2.3809f, 0.0f, 9.0f, 1.0f});
  zgcshs("endmstsl", {.done = 0.5, .length = 0.25, .end = 0.75}, status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(shsolcheck1.found);
  // An exogenous, unshocked component must be exactly zero.
  calculation_results({0.7f, 2.3809f, 1.0e-30f, 9.0f, 1.0f});
  zgcshs("endmstsl", {.done = 0.5, .length = 0.25, .end = 0.75}, status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(shsolcheck1.found);
  EXPECT_EQ(shsolcheck1.count, 1);
  EXPECT_THAT(problem(), HasSubstr("x1(3) which is exogenous and not shocked.|"));
  EXPECT_THAT(problem(), HasSubstr("This happened in subinterval number 2|    at the end of multi-step solution number 1.|"));
  EXPECT_THAT(problem(), HasSubstr("[Error reported is a difference.]"));
  EXPECT_THAT(take_terminal(), HasSubstr("Found 1 new fatal errors in routine ZGCSHS"));
}

TEST_F(ShockCheck, TheLastSubintervalMatchesTheWholeShocksWithinTheRatios) {
  cumulative_results({0.7f, 10.05f, 0.0f, 9.0f, 4.02f});
  zgcshs("endint", {.done = 0.75, .length = 0.25, .end = 1.0}, status);
  EXPECT_FALSE(shsolcheck1.found);
  zgdebg::debg(198) = true;  // the tight tolerances
  zgcshs("endint", {.done = 0.75, .length = 0.25, .end = 1.0}, status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(shsolcheck1.count, 2);
  // Without debug flag 197 the first problem stays the one described.
  EXPECT_THAT(problem(), HasSubstr("x1(2) (which is a shocked component).|"));
  EXPECT_THAT(problem(), HasSubstr("[Error reported is a ratio.]"));
  EXPECT_THAT(shsolcheck1.error, FloatNear(0.005f, 1e-6f));
}

TEST_F(ShockCheck, AnEarlierSubintervalMatchesTheShocksUpToItsEnd) {
  // From 0 to 0.5: 5 percent and 2.
  cumulative_results({0.7f, 5.0f, 0.0f, 9.0f, 2.1f});
  zgcshs("endint", {.done = 0.25, .length = 0.25, .end = 0.5}, status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(problem(), HasSubstr("x2 (which is a shocked component).|"));
  EXPECT_THAT(problem(), HasSubstr("This happened in subinterval number 2.|"));
}

TEST_F(ShockCheck, TheEndOverwritesTheShockedResultsWithTheirShocks) {
  cumulative_results({0.7f, 10.01f, 0.0f, 9.0f, 3.99f});
  zgcshs("end", {}, status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(shsolcheck1.found);
  EXPECT_THAT(dqinc5::endsol.slice(1, 5), ElementsAre(0.7f, 10.0f, 0.0f, 9.0f, 4.0f));
}

// The Newton variable is never compared with its shocks, whatever the case in which its name is written;
// any other shocked variable is.
TEST_F(ShockCheck, TheNewtonVariableIsNeverComparedWhateverTheCaseOfItsName) {
  struct Case {
    std::string_view name;
    bool compared;
  } cases[] = {{"$del_Newton", false}, {"$DEL_NEWTON", false}, {"x1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shsolcheck1 = {};
    dqinc1::cvcnam(1) = c.name;
    cumulative_results({0.7f, 3.0f, 0.0f, 9.0f, 4.0f});  // x1(2) far from its shock of 10
    zgcshs("endint", {.done = 0.75, .length = 0.25, .end = 1.0}, status);
    EXPECT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(shsolcheck1.found, c.compared);
  }
}

TEST_F(ShockCheck, SmallShocksAreTestedByDifference) {
  struct Case {
    float result;
    bool fails;
  };
  for (const Case c : {Case{0.00025f, false}, Case{0.0004f, true}}) {
    shsolcheck1 = {};
    dqinc5::shock(1) = 0.0001f;
    qvrew(zgun1.swkun, status);
    write_shock_work_file(zgun1.swkun, status);
    cumulative_results({0.0f, c.result, 0.0f, 0.0f, 4.0f});
    zgcshs("end", {}, status);
    EXPECT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(shsolcheck1.found, c.fails) << c.result;
  }
}

// A result that is not a number matches no shock: it fails the ratio test of a shock and the difference test of
// a small one alike.
TEST_F(ShockCheck, AResultThatIsNotANumberFailsEitherTest) {
  struct Case {
    float shock;
    std::string_view kind;
  } cases[] = {{10.0f, "[Error reported is a ratio.]"}, {0.0001f, "[Error reported is a difference.]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    shsolcheck1 = {};
    dqinc5::shock(1) = c.shock;
    qvrew(zgun1.swkun, status);
    write_shock_work_file(zgun1.swkun, status);
    cumulative_results({0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 4.0f});
    zgcshs("end", {}, status);
    EXPECT_FALSE(status.failed()) << status.text();
    EXPECT_TRUE(shsolcheck1.found);
    EXPECT_THAT(problem(), HasSubstr("x1(2) (which is a shocked component).|"));
    EXPECT_THAT(problem(), HasSubstr(c.kind));
  }
}

TEST_F(ShockCheck, RefusesAZeroLevelAndUnknownMoments) {
  std::vector<float> none = multistep::shocks_of_stretch(zgun1.swkun, std::vector<int>{1, 0},
                                                         std::vector<char>{'p', 'c'}, 1.0, 0.5, status);
  EXPECT_THAT(std::string(status.text()), HasSubstr("POSITION: 150"));  // the counts must cover every shock read
  status.clear();
  dqinc5::shock(1) = -100.0f;
  qvrew(zgun1.swkun, status);
  write_shock_work_file(zgun1.swkun, status);
  none = multistep::shocks_of_stretch(zgun1.swkun, std::vector<int>{1, 1}, std::vector<char>{'p', 'c'}, 1.0, 0.5,
                                      status);
  EXPECT_EQ(status.text(), "E-Partition shock error");
  status.clear();
  zgcshs("later", {}, status);
  EXPECT_THAT(std::string(status.text()), HasSubstr("E-Unexpected WhenCalled:later"));
}

// The shares are worked out with the shocks positioned and a zero level reported in memory made on the heap.
// Every allocation of 1 to 1024 bytes that a share with a zero level makes is refused in turn: each refusal
// is the routine's own failure, traced once under its name, and no std::bad_alloc leaves it.
TEST_F(ShockCheck, EveryAllocationOfTheSharesIsTheirOwnFailure) {
  dqinc5::shock(1) = -100.0f;
  qvrew(zgun1.swkun, status);
  write_shock_work_file(zgun1.swkun, status);
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  const std::vector<int> shocked{1, 1};
  const std::vector<char> types{'p', 'c'};
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    status.clear();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { (void)multistep::shocks_of_stretch(zgun1.swkun, shocked, types, 1.0, 0.5, status); });
    const std::string said = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    // A refusal after the zero level has set its status leaves that status.
    EXPECT_THAT(std::string(status.text()), ::testing::AnyOf(::testing::Eq("E-Insufficient memory"),
                                                             ::testing::Eq("E-Partition shock error")));
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGCPSI)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
  status.clear();
  (void)multistep::shocks_of_stretch(zgun1.swkun, shocked, types, 1.0, 0.5, status);
  EXPECT_EQ(status.text(), "E-Partition shock error");
  EXPECT_THAT(take_terminal(),
              HasSubstr("  Levels value is zero before this subinterval.\n  Error partitioning shock.\n"));
}

// The shocked components that the counts give must be as many as the shock values read: the check reports the
// two numbers, all the components counted against all the values, whether the counts give fewer or more.
TEST_F(ShockCheck, TheCountOfShockedComponentsIsCheckedWholeAgainstTheShocksRead) {
  struct Case {
    std::vector<int> shocked;
    std::string_view values;
  } cases[] = {{{1, 0}, "Their values are 1 and 2."}, {{2, 2}, "Their values are 4 and 2."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    status.clear();
    take_terminal();
    const std::vector<float> none =
        multistep::shocks_of_stretch(zgun1.swkun, c.shocked, std::vector<char>{'c', 'c'}, 0.0, 0.5, status);
    EXPECT_THAT(std::string(status.text()), HasSubstr("POSITION: 150"));
    EXPECT_THAT(none, IsEmpty());
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr(c.values)) << shown;
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCPSI)")) << shown;
  }
}

// The shocks are read into a vector with room for every shock of the model; when there is no memory for it,
// the routine that reads them reports its own allocation failure.
TEST_F(ShockCheck, NoMemoryForTheShocksIsTheReadersAllocationFailure) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  const int room = dqinc5::mmshk;
  dqinc5::mmshk = 1 << 29;  // 2 GiB of shocks, more than the limit leaves
  take_terminal();
  std::vector<float> shares{1.0f};
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    shares = multistep::shocks_of_stretch(zgun1.swkun, std::vector<int>{1, 1}, std::vector<char>{'p', 'c'}, 0.0,
                                          0.5, status);
  }
  dqinc5::mmshk = room;
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_THAT(shares, IsEmpty());
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCPSI)\n   (E-Insufficient memory)"));
}

// The lists of the closure are read back into room for every list entry of the model; when there is no memory
// for it, the check reports its own allocation failure.
TEST_F(ShockCheck, NoMemoryForTheListsIsTheChecksAllocationFailure) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  cumulative_results({0.7f, 10.0f, 0.0f, 9.0f, 4.0f});
  const int room = dqinc5::mmlist;
  dqinc5::mmlist = 1 << 29;  // 2 GiB of list entries, more than the limit leaves
  take_terminal();
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    zgcshs("end", {}, status);
  }
  dqinc5::mmlist = room;
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCSHS)\n   (E-Insufficient memory)"));
}

// The check builds the description of a problem, and its messages, in memory of its own: whichever
// allocation is refused, the lack of memory is the check's own failure, traced under its name, and nothing
// is thrown past it.
TEST_F(ShockCheck, ALackOfMemoryAnywhereInTheCheckIsItsOwnFailure) {
  zgdebg::debg(197) = true;  // every problem is described and shown
  zgdebg::debg(199) = true;  // and every overwrite
  bool reported = false;
  for (std::size_t size = 1; size <= 512; ++size) {
    shsolcheck1 = {};
    status.clear();
    // The work file afresh: a read that was cut short leaves it part-read.
    qvrew(zgun1.swkun, status);
    write_shock_work_file(zgun1.swkun, status);
    ASSERT_FALSE(status.failed()) << status.text();
    cumulative_results({0.7f, 10.5f, 1.0f, 9.0f, 4.0f});  // x1(2) and x1(3) fail
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgcshs("end", {}, status); });
    EXPECT_FALSE(refusal.thrown) << size;
    if (status.failed()) {
      EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCSHS)")) << size << status.text();
    }
    if (status.text() == "E-Insufficient memory") reported = true;
  }
  EXPECT_TRUE(reported);
}

// The lists of the SWK file are written with the echo of headers off; the echo comes back after them, and a list
// that cannot be written ends the run with it still off.
TEST_F(ShockCheck, TheEchoOfHeadersComesBackOnlyAfterTheListsOfTheShocksAreWritten) {
  const int entries = dqinc5::texlst;
  for (const bool too_long : {false, true}) {
    SCOPED_TRACE(too_long);
    status.clear();
    dqinc5::texlst = too_long ? static_cast<int>(dqinc5::exlst.size()) + 1 : entries;
    qvrew(zgun1.swkun, status);
    qvseha("on", status);
    take_terminal();
    write_shock_work_file(zgun1.swkun, status);
    EXPECT_EQ(status.failed(), too_long) << status.text();
    EXPECT_EQ(qveha(), too_long ? "off" : "on");
    EXPECT_THAT(take_terminal(), Not(HasSubstr("Header 'OREX'")));
  }
}

// The lists are read back with the echo of headers off; the echo comes back after them, and a work file without
// them ends the run with it still off.
TEST_F(ShockCheck, TheEchoOfHeadersComesBackOnlyAfterTheListsAreReadBack) {
  calculation_results({0.7f, 2.3809f, 0.0f, 9.0f, 1.0f});
  for (const bool without_lists : {false, true}) {
    SCOPED_TRACE(without_lists);
    status.clear();
    if (without_lists) zgun1.swkun = open_unit("empty.swk", "new", "unformatted");
    qvseha("on", status);
    take_terminal();
    zgcshs("endmstsl", {.done = 0.5, .length = 0.25, .end = 0.75}, status);
    EXPECT_EQ(status.failed(), without_lists) << status.text();
    EXPECT_EQ(qveha(), without_lists ? "off" : "on");
    EXPECT_THAT(take_terminal(), Not(HasSubstr("Header 'OREX'")));
  }
}

TEST_F(ShockCheck, TheSharesOfASubintervalFailUnderOneTraceLine) {
  dqinc5::shock(1) = -200.0f;  // from 0.5, the level before the subinterval is zero
  qvrew(zgun1.swkun, status);
  write_shock_work_file(zgun1.swkun, status);
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  zgcpsi({.done = 0.5, .length = 0.25, .end = 0.75}, status);
  EXPECT_EQ(status.text(), "E-Partition shock error");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Error partitioning shock."));
  std::size_t lines = 0;
  for (std::size_t at = shown.find("ROUTINE: ZGCPSI)"); at != std::string::npos;
       at = shown.find("ROUTINE: ZGCPSI)", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << shown;
}

// More shares than SHOCK has room for (here SHOCK not allocated) is a fault of the program's sizing, an
// internal error of ZGCPSI. Its notice is made on the heap: every allocation of 1 to 1024 bytes that the call
// makes is refused in turn, and each refusal is the routine's own failure, traced once, with no
// std::bad_alloc out of it.
TEST_F(ShockCheck, SharesBeyondTheRoomOfTheShocksAreAnInternalErrorEvenWithoutMemory) {
  dqinc5::shock = {};
  take_terminal();
  zgcpsi({.done = 0.5, .length = 0.25, .end = 0.75}, status);
  EXPECT_EQ(status.text(), "E-MMSHK too small");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_EQ(occurrences(take_terminal(), "(ERROR RETURN FROM ROUTINE: ZGCPSI)"), 1);
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    status.clear();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { zgcpsi({.done = 0.5, .length = 0.25, .end = 0.75}, status); });
    const std::string said = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_THAT(std::string(status.text()),
                ::testing::AnyOf(::testing::Eq("E-Insufficient memory"), ::testing::Eq("E-MMSHK too small")));
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGCPSI)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
}

// Every entry of the list in use must belong to a variable that is partly shocked: one left over in the
// shocked list of the accurate run is an internal error. The reader of the work file's lists refuses theirs.
TEST_F(ShockCheck, RefusesListEntriesThatNoVariableTakes) {
  struct Case {
    bool accurate_run;
    std::string_view failure;
  } cases[] = {{false, "E--TYPE: 4  POSITION: 240"}, {true, "E-UseShLstSkip/UseTShLst problem"}};
  for (const Case& c : cases) {
    const int entries = dqinc5::tshlst;
    dqinc5::shlst(entries + 1) = 3;
    ++dqinc5::tshlst;
    if (c.accurate_run) {
      // The work file holds the closure as it was; the list in use is the current one.
      --dqinc5::tshlst;
      qvrew(zgun1.swkun, status);
      write_shock_work_file(zgun1.swkun, status);
      ++dqinc5::tshlst;
    } else {
      qvrew(zgun1.swkun, status);
      write_shock_work_file(zgun1.swkun, status);
    }
    ASSERT_FALSE(status.failed()) << status.text();
    cplog1.accurate_run = c.accurate_run;
    calculation_results({0.7f, 10.0f, 0.0f, 9.0f, 4.0f});
    zgcshs("endmstsl", {.done = 0.0, .length = 1.0, .end = 1.0}, status);
    EXPECT_THAT(std::string(status.text()), HasSubstr(c.failure)) << terminal();
    status.clear();
    take_terminal();
    dqinc5::tshlst = entries;
    cplog1.accurate_run = false;
  }
}

// In the accurate run the shock values belong to the components that the current closure shocks. A component
// shocked in the closure of the Command file but not in the current one has no value of its own there.
TEST_F(ShockCheck, AShockedComponentThatTheListInUseDoesNotShockIsTheWalksFault) {
  cplog1.accurate_run = true;
  const int shocked = dqinc1::shcomp(1);
  const int entries = dqinc5::tshlst;
  dqinc1::shcomp(1) = 0;  // x1(2) is no longer shocked; x2 still is
  dqinc5::tshlst = 0;
  calculation_results({0.7f, 10.0f, 0.0f, 9.0f, 4.0f});
  zgcshs("endmstsl", {.done = 0.0, .length = 1.0, .end = 1.0}, status);
  EXPECT_THAT(std::string(status.text()), HasSubstr("E-SHKPOS/UseTShock problem")) << terminal();
  EXPECT_FALSE(shsolcheck1.found);
  status.clear();
  take_terminal();
  dqinc1::shcomp(1) = shocked;
  dqinc5::tshlst = entries;
  cplog1.accurate_run = false;
}

}  // namespace
}  // namespace yarv::test

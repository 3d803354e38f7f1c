#include <tuple>

#include "frame/common/zgincf.h"
#include "tests/generated/model_fixture.h"
#include "tests/support/address_space_limit.h"

namespace yarv::test {
namespace {

using namespace model;
using ::testing::Each;
using Shape = std::vector<int>;

Shape shape(const ModelArray& array) { return {array.extents.begin(), array.extents.begin() + array.rank}; }

class Storage : public ModelTest {
 protected:
  Storage() {
    resize_sets({{REGIONS, 2}, {GOODS, 3}, {MARGINS, 4}, {ENDOWMENTS, 5}, {PRODUCERS, 6}, {CAPITAL, 7}});
  }

  ModelStorage& storage = model_storage();
};

TEST_F(Storage, ArraysTakeTheSizesOfTheirSets) {
  yarv_c0::ssalac(true, status);
  yarv_u3::ssaluc(status);
  yarv_v3::ssalvc(status);
  EXPECT_EQ(shape(storage.ssctp(1, status)), Shape({1}));
  EXPECT_EQ(shape(storage.ssctp(86, status)), Shape({4, 3, 2, 2}));
  EXPECT_EQ(shape(storage.ssctp(219, status)), Shape({3, 6}));
  EXPECT_EQ(shape(storage.ssctp(379, status)), Shape({4, 3, 2}));
  EXPECT_EQ(shape(storage.ssutp(18, status)), Shape({5, 6, 2}));
  EXPECT_EQ(shape(storage.ssvtp(24, status)), Shape({3, 2, 2}));
  EXPECT_EQ(shape(storage.ssvtp(96, status)), Shape({1, 2}));
  EXPECT_EQ(shape(storage.ssvtp(42, status)), Shape({1}));
  EXPECT_EQ(shape(storage.ssvtp(105, status)), Shape({4, 3, 2, 2}));
  EXPECT_TRUE(status.blank());
}

TEST_F(Storage, LookupsReachTheArraysThatTheFormulasUse) {
  yarv_c0::ssalac(true, status);
  yarv_u3::ssaluc(status);
  storage.ssctp(9, status).reals[4] = 1.5f;
  storage.ssutp(9, status).reals[4] = 2.5f;
  storage.ssctp(7, status).integers[2] = 8;
  EXPECT_EQ(VDGA(2, 2), 1.5f);
  EXPECT_EQ(yarv_u11::u00009(2, 2), 2.5f);
  EXPECT_EQ(IS_SLUGGISH(3), 8);
  EXPECT_TRUE(storage.ssctp(7, status).integer);
}

TEST_F(Storage, InitialValueIsTruncatedForIntegersAndGivenAgainOverTheOldExtents) {
  zgincf.value = -2.75f;
  yarv_c0::ssalac(true, status);
  EXPECT_THAT(values(SAVE), ElementsAre(-2.75f, -2.75f));
  EXPECT_THAT(values(IS_SLUGGISH), Each(-2));

  resize_sets({{REGIONS, 9}});
  zgincf = {.initialise = false, .value = 1e30f};
  yarv_c0::ssalac(false, status);
  EXPECT_THAT(values(SAVE), ElementsAre(-2.75f, -2.75f));
  zgincf.initialise = true;
  yarv_c0::ssalac(false, status);
  EXPECT_THAT(values(SAVE), ElementsAre(1e30f, 1e30f));
  EXPECT_EQ(INVEST_RULE(1), 2147483647);
}

TEST_F(Storage, IntegerCoefficientsGetTheInitialValueTruncatedTowardsZero) {
  yarv_c0::ssalac(true, status);
  for (const auto& [value, expected] : std::vector<std::pair<float, int>>{
           {2.75f, 2}, {-0.5f, 0}, {-2147483648.0f, -2147483647 - 1}, {-1e30f, -2147483647 - 1}}) {
    zgincf = {.initialise = true, .value = value};
    yarv_c0::ssalac(false, status);
    EXPECT_THAT(values(IS_SLUGGISH), Each(expected)) << value;
    EXPECT_EQ(INVEST_RULE(1), expected) << value;
  }
  EXPECT_TRUE(status.blank());
}

TEST_F(Storage, AllocatingACoefficientTwiceFailsAndKeepsItsValues) {
  dqinc1::cspostsim(3) = 'y';
  yarv_c5::ssal1c(true, true, 9, status);
  VDGA.fill(4.0f);
  yarv_c0::ssalac(true, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_THAT(terminal(), HasSubstr("5014"));
  EXPECT_THAT(take_trace(), ElementsAre("SSAL1C1   ", "SSAL1C", "SSALAC"));
  EXPECT_THAT(values(VDGA), Each(4.0f));
  EXPECT_TRUE(SAVE.allocated());
  EXPECT_FALSE(SIZE_ENDW.allocated()) << "a post-simulation coefficient";
  EXPECT_FALSE(VDGM.allocated());
}

TEST_F(Storage, ArraysBeyondTheLimitsAreRefused) {
  struct Case {
    int csno;
    std::map<int, int> sizes;
    const char* outcome;
    const char* half;
  };
  for (const Case& c : {
           Case{9, {{GOODS, 32768}, {REGIONS, 32768}}, "E-Insufficient memory", "SSAL1C1   "},
           Case{324, {{GOODS, 65536}, {REGIONS, 65536}}, "E-One array too large", "SSAL1C2   "},
           Case{
               19, {{GOODS, 65536}, {PRODUCERS, 65536}, {REGIONS, 0}}, "E-Insufficient memory", "SSAL1C1   "},
       }) {
    status.clear();
    resize_sets(c.sizes);
    yarv_c5::ssal1c(true, true, c.csno, status);
    EXPECT_EQ(status.text(), c.outcome) << c.csno;
    EXPECT_THAT(take_trace(), ::testing::Contains(c.half));
    EXPECT_FALSE(find_array(coefficient_arrays, c.csno)->allocated());
  }
}

// Under a limit of the process the report of a refused array names the memory refused; an array refused
// without any request (one beyond the limits of elements, or one allocated already) names none, not even that
// of a refusal just before it.
TEST_F(Storage, AnArrayRefusedWithoutARequestForMemoryNamesNoRefusedMemory) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  yarv_c5::ssal1c(true, true, 300, status);
  ASSERT_TRUE(status.blank()) << status.text();
  const AddressSpaceLimit limit;
  ASSERT_TRUE(limit.set());
  const struct {
    const char* what;
    std::map<int, int> sizes;
    int csno;
    bool refused;
  } cases[] = {{"memory refused", {{GOODS, 20000}, {REGIONS, 20000}}, 9, true},
               {"too many elements", {{GOODS, 32768}, {REGIONS, 32768}}, 9, false},
               {"memory refused", {{GOODS, 20000}, {REGIONS, 20000}}, 9, true},
               {"allocated already", {{REGIONS, 2}}, 300, false}};
  for (const auto& c : cases) {
    status.clear();
    resize_sets(c.sizes);
    yarv_c5::ssal1c(true, true, c.csno, status);
    EXPECT_EQ(status.text(), "E-Insufficient memory") << c.what;
    const std::string output = take_terminal();
    EXPECT_THAT(output, HasSubstr("(IOSTAT value is 5014.)")) << c.what;
    EXPECT_EQ(output.find("was refused under") != std::string::npos, c.refused) << c.what << ":\n" << output;
  }
}

// The store is split after coefficient 300: each half allocates its own numbers and names itself in the trace of a
// failure; a number outside the store is refused by the dispatcher alone, before any size query.
TEST_F(Storage, EachHalfAllocatesItsOwnCoefficientsAndNumbersOutsideTheStoreAreRefusedAtOnce) {
  for (const int csno : {300, 301}) yarv_c5::ssal1c(true, true, csno, status);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(yarv_c11::c00300.extents(), (Array<float, 2>::Extents{6, 2}));  // PRODUCERS, REGIONS
  EXPECT_EQ(yarv_c12::c00301.extents(), (Array<float, 1>::Extents{2}));     // REGIONS
  const struct {
    int csno;
    const char* outcome;
    std::vector<std::string> trace;
  } cases[] = {{300, "E-Insufficient memory", {"SSAL1C1   ", "SSAL1C"}},
               {301, "E-Insufficient memory", {"SSAL1C2   ", "SSAL1C"}},
               {0, "E-Unexpected CSNO", {"SSAL1C"}},
               {380, "E-Unexpected CSNO", {"SSAL1C"}}};
  for (const auto& c : cases) {
    status.clear();
    yarv_c5::ssal1c(true, true, c.csno, status);
    EXPECT_EQ(status.text(), c.outcome) << c.csno;
    EXPECT_EQ(take_trace(), c.trace) << c.csno;
  }
}

// A coefficient whose size query fails is not allocated: the half and then the dispatcher name themselves after
// the query's own trace. A table without coefficients makes the allocation of all of them do nothing.
TEST_F(Storage, ACoefficientWhoseSizeQueryFailsIsLeftUnallocated) {
  struct Case {
    const char* what;
    std::map<int, int> sizes;
    int known_coefficients;
    int csno;
    const char* outcome;
    std::vector<std::string> trace;
  };
  for (const Case& c : {
           Case{"short coefficient table", {}, 300, 301, "E - csno out of range",
                {"ZGCVSIZ", "SSAL1C2   ", "SSAL1C"}},
           Case{"set not made", {{PRODUCERS, -1}}, kCoefficients, 300, "E-Set size should not be negative",
                {"ZGCVSIZ", "SSAL1C1   ", "SSAL1C"}},
       }) {
    status.clear();
    dqinc5::ssz.fill(1);
    resize_sets(c.sizes);
    dqinc1::numcs = c.known_coefficients;
    yarv_c5::ssal1c(true, true, c.csno, status);
    EXPECT_EQ(status.text(), c.outcome) << c.what;
    EXPECT_EQ(take_trace(), c.trace) << c.what;
    EXPECT_FALSE(find_array(coefficient_arrays, c.csno)->allocated()) << c.what;
  }

  status.clear();
  dqinc1::numcs = 0;
  yarv_c0::ssalac(true, status);
  EXPECT_TRUE(status.blank()) << status.text();
  for (const StoredArray& array : coefficient_arrays) {
    EXPECT_FALSE(array.allocated()) << "CSNO " << array.number;
  }
}

// A set without elements gives the coefficients over it allocated arrays without elements, which a second
// allocation finds allocated; an integer coefficient takes the initial value truncated.
TEST_F(Storage, ASetWithoutElementsStillGivesAnAllocatedArray) {
  resize_sets({{REGIONS, 0}, {ENDOWMENTS, 3}});
  zgincf = {.initialise = true, .value = 2.75f};
  for (const int csno : {8, 7, 83}) yarv_c5::ssal1c(true, true, csno, status);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_TRUE(yarv_c11::c00008.allocated());
  EXPECT_EQ(yarv_c11::c00008.size(), 0);
  EXPECT_THAT(values(yarv_c11::c00007), ElementsAre(2, 2, 2));
  EXPECT_THAT(values(yarv_c11::c00083), ElementsAre(2));
  yarv_c5::ssal1c(true, true, 8, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
}

// The update arrays are made in the order of their coefficients: one that cannot be had stops the rest, and those
// before it stay. Only VTMFSD, margins by goods by two regions, is beyond the limit of elements here.
TEST_F(Storage, AnUpdateArrayThatCannotBeHadStopsTheLaterOnes) {
  resize_sets({{REGIONS, 1000}, {GOODS, 1}, {MARGINS, 1100}});
  yarv_u3::ssaluc(status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_THAT(terminal(), HasSubstr("5014"));
  EXPECT_THAT(take_trace(), ElementsAre("SSALUC1   ", "SSALUC"));
  for (const StoredArray& array : update_arrays) {
    EXPECT_EQ(array.allocated(), array.number < 86) << "CSNO " << array.number;
  }
  EXPECT_EQ(shape(storage.ssutp(79, status)), Shape({1000}));
}

// An error that the status holds already is no refusal: every update array is still made, the status is left
// as it was, and only the allocation of them all passes the error up with its trace line.
TEST_F(Storage, UpdateArraysAreMadeUnderAnEarlierErrorWhichOnlyTheWholeAllocationTraces) {
  status = "E-Earlier fault";
  yarv_u3::ssaluc(status);
  EXPECT_EQ(status.text(), "E-Earlier fault");
  EXPECT_EQ(take_trace(), std::vector<std::string>{"SSALUC"});
  EXPECT_EQ(terminal(), "");
  for (const StoredArray& array : update_arrays) EXPECT_TRUE(array.allocated()) << "CSNO " << array.number;
}

// The update arrays exist only for the coefficients that the model updates: a number between two of them is
// refused by its half (1 to 300, 301 to 379), one outside the coefficients by the lookup alone, and a lookup
// before any allocation or after a release is no error but finds no array.
// Releasing them before any allocation, or twice, does nothing and says nothing.
TEST_F(Storage, UpdateArraysAreLookedUpByTheirOwnNumbersAndFreedQuietly) {
  yarv_u4::ssdauc();
  EXPECT_FALSE(storage.ssutp(8, status).allocated());
  EXPECT_TRUE(status.blank()) << status.text();
  const struct {
    int csno;
    std::vector<std::string> trace;
  } unknown[] = {{2, {"SSUTP1", "SSUTP"}},
                 {30, {"SSUTP1", "SSUTP"}},
                 {158, {"SSUTP1", "SSUTP"}},
                 {300, {"SSUTP1", "SSUTP"}},
                 {301, {"SSUTP2", "SSUTP"}},
                 {379, {"SSUTP2", "SSUTP"}},
                 {0, {"SSUTP"}},
                 {380, {"SSUTP"}},
                 {-1, {"SSUTP"}}};
  for (const auto& c : unknown) {
    status.clear();
    EXPECT_FALSE(storage.ssutp(c.csno, status).allocated()) << c.csno;
    EXPECT_EQ(status.text(), "E-Unexpected CSNO") << c.csno;
    EXPECT_EQ(take_trace(), c.trace) << c.csno;
  }

  status.clear();
  take_terminal();
  yarv_u3::ssaluc(status);
  ASSERT_TRUE(status.blank()) << status.text();
  std::map<int, int> ranks;
  for (const StoredArray& array : update_arrays) {
    const ModelArray found = storage.ssutp(array.number, status);
    EXPECT_FALSE(found.integer) << "CSNO " << array.number;
    ++ranks[found.rank];
  }
  EXPECT_EQ(ranks, (std::map<int, int>{{1, 16}, {2, 11}, {3, 10}, {4, 1}}));
  EXPECT_EQ(shape(storage.ssutp(1, status)), Shape({1}));
  EXPECT_EQ(shape(storage.ssutp(86, status)), Shape({4, 3, 2, 2}));
  yarv_u4::ssdauc();
  yarv_u4::ssdauc();
  for (const StoredArray& array : update_arrays) EXPECT_FALSE(array.allocated()) << "CSNO " << array.number;
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(terminal(), "");
  EXPECT_TRUE(take_trace().empty());
}

TEST_F(Storage, NewSetSizesTakeEffectOnlyAfterFreeing) {
  const auto allocate = [&] {
    yarv_u3::ssaluc(status);
    yarv_v3::ssalvc(status);
  };
  const auto shapes = [&] {
    return std::vector{shape(storage.ssctp(9, status)), shape(storage.ssutp(9, status)),
                       shape(storage.ssvtp(3, status))};
  };
  yarv_c0::ssalac(true, status);
  allocate();
  resize_sets({{GOODS, 0}});
  allocate();
  EXPECT_THAT(shapes(), Each(Shape({3, 2})));

  yarv_c6::ssdaac();
  yarv_u4::ssdauc();
  yarv_v4::ssdavc();
  EXPECT_THAT(shapes(), Each(Shape()));

  yarv_c0::ssalac(true, status);
  allocate();
  EXPECT_THAT(shapes(), Each(Shape({0, 2})));
  EXPECT_TRUE(status.blank());
}

TEST_F(Storage, FreeingTheCoefficientsPassesOverThoseNotAllocatedAndLeavesEveryLookupNull) {
  yarv_c6::ssdaac();
  for (const int csno : {9, 86, 300, 301, 379}) yarv_c5::ssal1c(true, true, csno, status);
  ASSERT_TRUE(storage.ssctp(301, status).allocated());
  yarv_c6::ssdaac();
  yarv_c6::ssdaac();
  for (int csno = 1; csno <= 379; ++csno) {
    EXPECT_FALSE(storage.ssctp(csno, status).allocated()) << "CSNO " << csno;
  }
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(terminal(), "");
  EXPECT_TRUE(take_trace().empty());

  resize_sets({{MARGINS, 1}});
  for (const int csno : {86, 379}) yarv_c5::ssal1c(true, true, csno, status);
  EXPECT_EQ(shape(storage.ssctp(86, status)), Shape({1, 3, 2, 2}));
  EXPECT_EQ(shape(storage.ssctp(379, status)), Shape({1, 3, 2}));
  EXPECT_TRUE(status.blank()) << status.text();
}

TEST_F(Storage, FreeingTheVariablesBeforeAnyAllocationOrTwiceDoesNothingAndALaterLookupSeesTheNewArray) {
  yarv_v4::ssdavc();
  EXPECT_FALSE(storage.ssvtp(1, status).allocated());
  yarv_v3::ssalvc(status);
  yarv_v4::ssdavc();
  yarv_v4::ssdavc();
  for (const StoredArray& array : variable_arrays) EXPECT_FALSE(array.allocated()) << "VCNO " << array.number;
  EXPECT_FALSE(storage.ssvtp(1, status).allocated());
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(terminal(), "");
  EXPECT_TRUE(take_trace().empty());

  yarv_v3::ssalvc(status);
  for (const auto& [vcno, expected, storage_of] :
       {std::tuple{1, Shape{2}, yarv_v1::v00001.data()}, {15, Shape{5, 6, 2}, yarv_v1::v00015.data()},
        {229, Shape{4, 3, 2, 2}, yarv_v1::v00229.data()}}) {
    const ModelArray array = storage.ssvtp(vcno, status);
    EXPECT_EQ(shape(array), expected) << vcno;
    EXPECT_EQ(array.reals.data(), storage_of) << vcno;
  }
  EXPECT_TRUE(status.blank()) << status.text();
}

TEST_F(Storage, VariableAllocationStopsAtASetThatIsNotMadeYet) {
  resize_sets({{PRODUCERS, -1}});
  yarv_v3::ssalvc(status);
  EXPECT_EQ(status.text(), "E-Set size should not be negative");
  EXPECT_TRUE(yarv_v1::v00014.allocated());
  EXPECT_FALSE(yarv_v1::v00015.allocated());
}

TEST_F(Storage, VariableAllocationStopsAtTheFirstVariableThatCannotHaveItsArray) {
  struct Case {
    const char* what;
    std::map<int, int> sizes;
    int known_variables;
    const char* outcome;
    std::vector<std::string> trace;
    int last_allocated;
    const char* report;
  };
  for (const Case& c : {
           Case{"too many elements", {{GOODS, 40000}, {REGIONS, 40000}}, kVariables, "E-Insufficient memory",
                {"SSALVC    "}, 2, "(IOSTAT value is 5014.)"},
           Case{"size beyond the integers", {{GOODS, 65536}, {REGIONS, 65536}}, kVariables,
                "E-One array too large", {"ZGTARSZ", "ZGCVSIZ", "SSALVC    "}, 2, "larger than 2147483647"},
           Case{"set not made", {{PRODUCERS, -1}}, kVariables, "E-Set size should not be negative",
                {"ZGCVSIZ", "SSALVC    "}, 14, "Set size should not be negative"},
           Case{"short variable table", {}, 199, "E - vcno out of range", {"ZGCVSIZ", "SSALVC    "}, 199,
                "vcno out of range"},
       }) {
    yarv_v4::ssdavc();
    status.clear();
    dqinc5::ssz.fill(1);
    resize_sets(c.sizes);
    dqinc1::numvc = c.known_variables;
    yarv_v3::ssalvc(status);
    EXPECT_EQ(status.text(), c.outcome) << c.what;
    const std::string output = terminal();
    EXPECT_THAT(output, HasSubstr(c.report)) << c.what;
    EXPECT_EQ(take_trace(), c.trace) << c.what;
    for (const StoredArray& array : variable_arrays) {
      EXPECT_EQ(array.allocated(), array.number <= c.last_allocated) << c.what << ": VCNO " << array.number;
    }
  }
}

TEST_F(Storage, VariableArraysThatExistAreLeftAsTheyAreButStillQueried) {
  yarv_v3::ssalvc(status);
  yarv_v1::v00003.fill(4.0f);
  resize_sets({{GOODS, 5}});
  yarv_v3::ssalvc(status);
  EXPECT_TRUE(status.blank());
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(shape(storage.ssvtp(3, status)), Shape({3, 2}));
  EXPECT_THAT(values(yarv_v1::v00003), Each(4.0f));

  // The size query comes before the test of whether the array exists.
  dqinc1::numvc = 2;
  yarv_v3::ssalvc(status);
  EXPECT_EQ(status.text(), "E - vcno out of range");
  EXPECT_THAT(values(yarv_v1::v00003), Each(4.0f));
}

// Each lookup hands back the one view of the coefficient's element type and rank, with nothing in the other
// element type; the split after 300 does not show in what it hands back.
TEST_F(Storage, ALookupGivesTheViewOfItsCoefficientsTypeAndRankAndItsOwnStorage) {
  yarv_c0::ssalac(true, status);
  ASSERT_TRUE(status.blank()) << status.text();
  std::map<std::tuple<bool, int, bool>, int> counts;  // integer, rank, above 300
  std::vector<int> integers, rank_four;
  for (int csno = 1; csno <= 379; ++csno) {
    const ModelArray array = storage.ssctp(csno, status);
    ASSERT_TRUE(array.allocated()) << csno;
    ++counts[{array.integer, array.rank, csno > 300}];
    if (array.integer) integers.push_back(csno);
    if (array.rank == 4) rank_four.push_back(csno);
    EXPECT_TRUE(array.integer ? array.reals.empty() : array.integers.empty()) << csno;
  }
  EXPECT_EQ(counts, (std::map<std::tuple<bool, int, bool>, int>{{{false, 1, false}, 118},
                                                                {{false, 1, true}, 12},
                                                                {{false, 2, false}, 138},
                                                                {{false, 2, true}, 58},
                                                                {{false, 3, false}, 39},
                                                                {{false, 3, true}, 9},
                                                                {{false, 4, false}, 3},
                                                                {{true, 1, false}, 2}}));
  EXPECT_EQ(integers, (std::vector<int>{7, 83}));
  EXPECT_EQ(rank_four, (std::vector<int>{86, 92, 95}));

  const struct {
    int csno;
    const void* storage_of;
    Shape expected;
  } cases[] = {{300, yarv_c11::c00300.data(), {6, 2}},
               {301, yarv_c12::c00301.data(), {2}},
               {83, yarv_c11::c00083.data(), {1}},
               {86, yarv_c11::c00086.data(), {4, 3, 2, 2}}};
  for (const auto& c : cases) {
    const ModelArray first = storage.ssctp(c.csno, status);
    const ModelArray second = storage.ssctp(c.csno, status);
    EXPECT_EQ(shape(first), c.expected) << c.csno;
    if (first.integer) {
      EXPECT_EQ(static_cast<const void*>(first.integers.data()), c.storage_of) << c.csno;
      first.integers.back() = 41;
      EXPECT_EQ(second.integers.back(), 41) << c.csno;
    } else {
      EXPECT_EQ(static_cast<const void*>(first.reals.data()), c.storage_of) << c.csno;
      first.reals.back() = 4.5f;
      EXPECT_EQ(second.reals.back(), 4.5f) << c.csno;
    }
  }
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_TRUE(take_trace().empty());
}

// A lookup passes up an error that the status already holds with its own trace line, and leaves the status as
// it was; the view is still the coefficient's.
TEST_F(Storage, ALookupPassesUpAnErrorInTheStatusWithItsTrace) {
  yarv_c5::ssal1c(true, true, 301, status);
  ASSERT_TRUE(status.blank()) << status.text();
  status = "E-Earlier fault";
  const ModelArray array = storage.ssctp(301, status);
  EXPECT_EQ(array.reals.data(), yarv_c12::c00301.data());
  EXPECT_EQ(status.text(), "E-Earlier fault");
  EXPECT_EQ(take_trace(), std::vector<std::string>{"SSCTP     "});
}

TEST_F(Storage, NumbersWithoutAnArrayAreErrors) {
  struct Case {
    ModelArray (*look_up)(int, Status&);
    int number;
    const char* outcome;
    std::vector<std::string> trace;
  };
  for (const Case& c : {
           Case{yarv_c3::ssctp, 0, "E-Unexpected CSNO", {"SSCTP     "}},
           Case{yarv_c3::ssctp, 380, "E-Unexpected CSNO", {"SSCTP     "}},
           Case{yarv_u2::ssutp, 300, "E-Unexpected CSNO", {"SSUTP1", "SSUTP"}},
           Case{yarv_u2::ssutp, 301, "E-Unexpected CSNO", {"SSUTP2", "SSUTP"}},
           Case{yarv_u2::ssutp, 380, "E-Unexpected CSNO", {"SSUTP"}},
           Case{yarv_v5::ssvtp, 0, "E-Unexpected VCNO", {"SSVTP     "}},
           Case{yarv_v5::ssvtp, -1, "E-Unexpected VCNO", {"SSVTP     "}},
           Case{yarv_v5::ssvtp, 54, "E-Unexpected VCNO", {"SSVTP     "}},
           Case{yarv_v5::ssvtp, 111, "E-Unexpected VCNO", {"SSVTP     "}},
           Case{yarv_v5::ssvtp, 244, "E-Unexpected VCNO", {"SSVTP     "}},
       }) {
    status.clear();
    EXPECT_FALSE(c.look_up(c.number, status).allocated());
    EXPECT_EQ(status.text(), c.outcome) << c.number;
    EXPECT_EQ(take_trace(), c.trace) << c.number;
  }
  status.clear();
  yarv_c5::ssal1c(true, true, 380, status);
  EXPECT_EQ(status.text(), "E-Unexpected CSNO");
}

// The copies between a coefficient and flat vectors reach the model's own arrays through the lookups: the
// values lie in storage order, the first argument fastest; only the vector of the coefficient's type is used;
// the updated values come from the update array, and a coefficient that the model does not update has none.
TEST_F(Storage, CopiesReachTheModelsOwnArraysInStorageOrder) {
  install_model_storage(storage);
  dqinc1::cstp(7) = dqinc1::cstp(83) = 'i';
  dqinc1::csiufm = filled(kCoefficients, 'n');
  for (const StoredArray& array : update_arrays) dqinc1::csiufm(array.number) = 'y';
  dqinc1::csnam(2) = "SIZE_TRAD";
  yarv_c0::ssalac(true, status);
  yarv_u3::ssaluc(status);
  ASSERT_TRUE(status.blank()) << status.text();

  // VDGA over (GOODS, REGIONS), sizes 3 and 2: the first three places hold the goods of region 1.
  for (int r = 1; r <= 2; ++r) {
    for (int i = 1; i <= 3; ++i) VDGA(i, r) = static_cast<float>(10 * r + i);
  }
  std::vector<float> reals(7, -1.0f);
  std::vector<int> integers(6, -1);
  ssctri(9, reals, integers, status);
  EXPECT_THAT(reals, ElementsAre(11, 12, 13, 21, 22, 23, -1));
  EXPECT_THAT(integers, Each(-1));

  // IS_SLUGGISH, an integer coefficient over ENDOWMENTS (size 5), travels through the integer vector alone.
  const std::vector<int> given{5, 4, 3, 2, 1, 9};
  ssritc(7, std::vector<float>{}, given, status);
  EXPECT_THAT(values(IS_SLUGGISH), ElementsAre(5, 4, 3, 2, 1));
  std::ranges::fill(reals, -1.0f);
  ssctri(7, reals, integers, status);
  EXPECT_THAT(integers, ElementsAre(5, 4, 3, 2, 1, -1));
  EXPECT_THAT(reals, Each(-1.0f));

  // UTILELASEV's updated values, one per region, not its current ones.
  yarv_c11::c00157.fill(0.25f);
  yarv_u11::u00157(1) = 3.5f;
  yarv_u11::u00157(2) = 4.5f;
  ssctu(157, reals, status);
  EXPECT_THAT(reals, ElementsAre(3.5f, 4.5f, -1, -1, -1, -1, -1));
  EXPECT_TRUE(status.blank()) << status.text();

  std::ranges::fill(reals, -1.0f);
  ssctu(2, reals, status);
  EXPECT_EQ(status.text(), "E-Invalid CSNO");
  EXPECT_THAT(terminal(), HasSubstr("Coefficient is \"SIZE_TRAD\" - not updated"));
  EXPECT_EQ(take_trace(), (std::vector<std::string>{"ZGCUVTV", "SSCTU"}));
  EXPECT_THAT(reals, Each(-1.0f));

  // Tables that mark it as updated do not give it an update array: the lookup refuses it under its half.
  status.clear();
  dqinc1::csiufm(2) = 'y';
  ssctu(2, reals, status);
  EXPECT_EQ(status.text(), "E-Unexpected CSNO");
  EXPECT_EQ(take_trace(), (std::vector<std::string>{"SSUTP1", "SSUTP", "ZGCUVTV", "SSCTU"}));
  EXPECT_THAT(reals, Each(-1.0f));

  // One place less than the coefficient has values is refused, and nothing is copied.
  status.clear();
  ssritc(9, std::span(reals).first(5), {}, status);
  EXPECT_EQ(status.text(), "E-Not enough values in InRealArray");
  EXPECT_EQ(take_trace(), (std::vector<std::string>{"ZG1DATCV", "SSRITC"}));
  EXPECT_EQ(VDGA(3, 2), 23.0f);
}

}  // namespace
}  // namespace yarv::test

// The allocators of the statement table's other groups, one of each kind.
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "exprs/exprs.h"
#include "tests/support/run_test.h"
#include "tests/support/address_space_limit.h"

namespace yarv::test {
namespace {

using StatementTableGroups = RunTest;

constexpr std::string_view kNotAllocated = "E-Trying to deallocate something not allocated";
constexpr std::string_view kNoMemory = "E-Insufficient memory";

struct Allocator {
  std::string name;
  std::function<void(std::string_view, int, Status&)> call;
  const int& capacity;
};

// Every allocator but the simple ones, called with a fallback equal to the size.
std::vector<Allocator> regrowing() {
  using namespace table;
  const auto with_fallback = [](void (*allocator)(std::string_view, int, int, Status&)) {
    return [allocator](std::string_view action, int size, Status& status) {
      allocator(action, size, size, status);
    };
  };
  return {{"zbalcs", with_fallback(zbalcs), mmncs},
          {"zbalfm", with_fallback(zbalfm), mmnfm},
          {"zbalig", with_fallback(zbalig), mmnig},
          {"zbanin", with_fallback(zbanin), mmnin},
          {"zbabst", with_fallback(zbabst), mmnbst},
          {"zbaomt", with_fallback(zbaomt), mmnomt},
          {"zbacvu", with_fallback(zbacvu), mmncvu},
          {"zbacsf", with_fallback(zbacsf), mmncsf},
          {"zbasmv", with_fallback(zbasmv), dcsmvc},
          {"zbaest", with_fallback(zbaest), mmestn},
          {"zbacst", with_fallback(zbacst), mmcstn},
          {"zbacrg", with_fallback(zbacrg), dcsrig},
          {"zbavrs", with_fallback(zbavrs), dcsvrs},
          {"zbalst", with_fallback(zbalst), mmnst},
          {"zbalss", with_fallback(zbalss), mmnss},
          {"zbalvcoccinfo", with_fallback(zbalvcoccinfo), dimvcoccinfo},
          {"zbaleqoccinfo", with_fallback(zbaleqoccinfo), dimeqoccinfo}};
}

std::vector<Allocator> simple() {
  using namespace table;
  return {{"zbalvc", zbalvc, mmnvc}, {"zbaleq", zbaleq, mmneq}, {"zbalrd", zbalrd, mmnrd},
          {"zbalwr", zbalwr, mmnwr}, {"zbalfl", zbalfl, mmnfl}, {"zbalud", zbalud, mmnud},
          {"zbalzd", zbalzd, mmnzd}, {"zbalds", zbalds, mmnds}, {"zbaltr", zbaltr, mmntr},
          {"zbavst", zbavst, mmvstn}};
}


bool returns_early(const std::string& name) {
  return name == "zbalst" || name == "zbalss" || name == "zbalvcoccinfo" || name == "zbaleqoccinfo";
}

TEST_F(StatementTableGroups, ReleasingAGroupNeverAllocatedFails) {
  for (const Allocator& allocator : regrowing()) {
    allocator.call("d", 4, status);
    EXPECT_EQ(status.text(), kNotAllocated) << allocator.name;
    status.clear();
    if (allocator.name == "zbalvcoccinfo" || allocator.name == "zbaleqoccinfo") continue;
    allocator.call("dnc", 4, status);
    EXPECT_EQ(status.text(), kNotAllocated) << allocator.name;
    status.clear();
  }
  for (const Allocator& allocator : simple()) {
    allocator.call("d", 4, status);
    EXPECT_EQ(status.text(), kNotAllocated) << allocator.name;
    status.clear();
  }
}

TEST_F(StatementTableGroups, AllocatingTwiceFailsAndACapacityThatSufficesMayBeKept) {
  for (const Allocator& allocator : regrowing()) {
    allocator.call("p", 5, status);
    ASSERT_EQ(status.text(), "") << allocator.name;
    EXPECT_EQ(allocator.capacity, 5);
    allocator.call("p", 6, status);
    EXPECT_EQ(status.text(), kNoMemory) << allocator.name;
    EXPECT_EQ(allocator.capacity, 6) << allocator.name;  // taken before the allocation failed
    status.clear();
    allocator.call("what", 5, status);
    if (returns_early(allocator.name)) {
      EXPECT_EQ(status.text(), "") << allocator.name;
    } else {
      EXPECT_EQ(status.text(), "E-Unexpected ACTION") << allocator.name;
    }
    status.clear();
    allocator.call("d", 3, status);
    if (allocator.name == "zbavrs" || returns_early(allocator.name)) {
      EXPECT_EQ(status.text(), "") << allocator.name;
      EXPECT_EQ(allocator.capacity, 6) << allocator.name;
    }
    status.clear();
  }
  table::zbalvcoccinfo("dnc", 20, 20, status);
  EXPECT_EQ(status.text(), "E-Unexpected ACTION");
  status.clear();
  for (const Allocator& allocator : simple()) {
    allocator.call("dnc", 4, status);
    ASSERT_EQ(status.text(), "") << allocator.name;
    EXPECT_EQ(allocator.capacity, 4);
    allocator.call("p", 5, status);
    EXPECT_EQ(status.text(), kNoMemory) << allocator.name;
    EXPECT_EQ(allocator.capacity, 5) << allocator.name;
    status.clear();
    allocator.call("d", 7, status);
    EXPECT_EQ(status.text(), "") << allocator.name;
    EXPECT_EQ(allocator.capacity, 7) << allocator.name;
  }
}

TEST_F(StatementTableGroups, RegrowingKeepsTheEntries) {
  table::zbalig("p", 2, 2, status);
  table::zbnewig(2);
  table::igtp.at(2) = "fm";
  table::zbalig("d", 5, 3, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(table::mmnig, 5);
  EXPECT_EQ(table::igtp.at(2), "fm");
  EXPECT_EQ(table::iglno.at(2), -1);
  EXPECT_EQ(table::igpostsim.at(2), 'n');
  table::zbalig("dnc", 6, 6, status);
  EXPECT_EQ(table::igtp.at(2), "");

  table::zbalvcoccinfo("p", 2, 0, status);
  table::vcoccsinfo.at(2) = 9;
  table::zbalvcoccinfo("d", 4, 0, status);
  EXPECT_EQ(table::vcoccsinfo.at(2), 9);
  EXPECT_EQ(table::dimvcoccinfo, 4);

  table::zbalrd("p", 2, status);
  table::zbnewrd(2);
  EXPECT_EQ(table::rdarg.at(2), (std::array<int, 7>{}));
  EXPECT_EQ(table::rdinit.at(2), 'n');
  EXPECT_EQ(status.text(), "");
}

// A group that cannot be had at the size asked for keeps that size as its capacity; only where a regrowth
// retries at the fallback does the capacity become the fallback, with the entries kept.
TEST_F(StatementTableGroups, AFailedAllocationLeavesTheCapacityAskedForUnlessTheFallbackIsHad) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  using namespace table;
  constexpr int kHuge = 1 << 28;  // at least a GiB for every group
  const struct {
    std::string name;
    std::function<void(Status&)> first;  // "p" at 3, or nothing
    std::function<void(Status&)> call;
    const int& capacity;
    int expected_capacity;
    std::string_view expected_status;
  } cases[] = {
      {"zbalcs p", nullptr, [](Status& s) { zbalcs("p", kHuge, 6, s); }, mmncs, kHuge, kNoMemory},
      {"zbalcs d", [](Status& s) { zbalcs("p", 3, 3, s); }, [](Status& s) { zbalcs("d", kHuge, 6, s); }, mmncs, 6,
       ""},
      {"zbalst d", [](Status& s) { zbalst("p", 3, 3, s); }, [](Status& s) { zbalst("d", kHuge, 6, s); }, mmnst, 6,
       ""},
      {"zbalss d", [](Status& s) { zbalss("p", 3, 3, s); }, [](Status& s) { zbalss("d", kHuge, 6, s); }, mmnss,
       kHuge, kNoMemory},
      {"zbalvcoccinfo d", [](Status& s) { zbalvcoccinfo("p", 3, 3, s); },
       [](Status& s) { zbalvcoccinfo("d", kHuge, 6, s); }, dimvcoccinfo, kHuge, kNoMemory},
      {"zbalvc d", [](Status& s) { zbalvc("p", 3, s); }, [](Status& s) { zbalvc("d", kHuge, s); }, mmnvc, kHuge,
       kNoMemory},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    if (each.first) each.first(status);
    ASSERT_EQ(status.text(), "");
    {
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      each.call(status);
    }
    EXPECT_EQ(status.text(), each.expected_status);
    EXPECT_EQ(each.capacity, each.expected_capacity);
    status.clear();
  }
  // The retried regrowths kept their three entries and gave the new sets to the user.
  EXPECT_EQ(std::ssize(csnam.elements()), 6);
  EXPECT_EQ(stnamedby.at(6), 'u');
}

// A regrowth that does not keep the entries gives back the old arrays before it asks for the new ones, and a
// retry at the fallback first gives back what the failed attempt at the full size had taken: a group that
// fits in the memory it frees is had, where holding the old or the failed arrays as well would refuse it.
// (Each case needs a little more than the room of the address-space limit, 256 MiB, beside what it frees.)
TEST_F(StatementTableGroups, ARegrowthHasTheMemoryThatItGivesBack) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  using namespace table;
  constexpr int kMi = 1 << 20;
  const struct {
    std::string name;
    std::function<void(Status&)> first;  // before the limit
    std::function<void(Status&)> call;   // under it
    const int& capacity;
    int expected_capacity;
  } cases[] = {
      // 8 Mi coefficients: the name and the four integers before the label take 224 MiB, the label 640 MiB
      // more;
      // the whole group at the fallback of 1 Mi takes 138 MiB.
      {"zbalcs d", [](Status& s) { zbalcs("p", 3, 3, s); }, [](Status& s) { zbalcs("d", 8 * kMi, kMi, s); },
       mmncs, kMi},
      // 64 MiB given back, 288 MiB asked for.
      {"zbaomt dnc", [](Status& s) { zbaomt("p", 16 * kMi, 16 * kMi, s); },
       [](Status& s) { zbaomt("dnc", 72 * kMi, 72 * kMi, s); }, mmnomt, 72 * kMi},
      {"zbavst d", [](Status& s) { zbavst("p", 16 * kMi, s); }, [](Status& s) { zbavst("d", 72 * kMi, s); },
       mmvstn, 72 * kMi},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    reset_all_state();  // frees the groups of the case before
    status.clear();
    each.first(status);
    ASSERT_EQ(status.text(), "");
    if (each.name == "zbalcs d") csnam.at(3) = "kept";
    {
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      each.call(status);
    }
    EXPECT_EQ(status.text(), "");
    EXPECT_EQ(each.capacity, each.expected_capacity);
    if (each.name == "zbalcs d" && status.blank()) {
      EXPECT_EQ(std::ssize(cslb.elements()), kMi);
      EXPECT_EQ(csnam.at(3), "kept");
      EXPECT_EQ(csow.at(kMi), 0);
    }
  }
  reset_all_state();
}

TEST_F(StatementTableGroups, NewEntriesGetTheirDefaults) {
  table::zbalcs("p", 3, 3, status);
  for (int cs = 1; cs <= 3; ++cs) EXPECT_EQ(table::csow.at(cs), 0);
  table::csow.at(1) = 1;
  table::zbnewcs(1);
  EXPECT_EQ(table::csow.at(1), 0);
  EXPECT_EQ(table::csmptp.at(1), "?");
  table::csow.at(2) = 1;
  table::zbalcs("d", 7, 4, status);  // the entries kept keep their flag; the new ones are false
  EXPECT_EQ(table::csow.at(2), 1);
  for (int cs = 4; cs <= 7; ++cs) EXPECT_EQ(table::csow.at(cs), 0) << cs;
  EXPECT_EQ(table::mmncs, 7);
  EXPECT_EQ(table::csas.at(1), 'n');
  table::zbalvc("p", 1, status);
  table::zbnewvc(1);
  EXPECT_EQ(table::vctp.at(1), 'p');
  EXPECT_EQ(table::vcstat.at(1), 'c');
  table::zbaleq("p", 1, status);
  table::zbneweq(1);
  EXPECT_EQ(table::eqstat.at(1), 'c');
  EXPECT_EQ(table::eqendformula_cno.at(1), -1);
  table::zbalfm("p", 1, 1, status);
  table::zbnewfm(1);
  EXPECT_EQ(table::fmtp.at(1), 'u');
  EXPECT_EQ(table::fmhasrandom.at(1), 'n');
  table::zbalud("p", 1, status);
  table::zbnewud(1);
  EXPECT_EQ(table::udtp.at(1), 'p');
  EXPECT_EQ(table::udastp.at(1), 'n');
  EXPECT_EQ(status.text(), "");
}

}  // namespace
}  // namespace yarv::test

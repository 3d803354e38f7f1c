#include <filesystem>
#include <vector>

#include "files/files.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/multistep.h"
#include "tests/support/run_test.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// Coefficient 1 (no arguments) is not kept; coefficient 2, over a set of 3 elements, is, at record 4. The SLC
// file of the first subinterval holds their values under "0001" and "0002".
class DataWorkFile : public RunTest {
 protected:
  DataWorkFile() { prepare(); }

  // The tables and files above, from the state a reset leaves.
  void prepare() {
    dqinc5::allst("p", 1, status);
    dqinc5::numst = 1;
    dqinc5::ssz(1) = 3;
    dqinc1::allcs(2, status);
    dqinc1::allcss(1, status);
    dqinc1::numcs = 2;
    dqinc1::csnind(1) = 0;
    dqinc1::csnind(2) = 1;
    dqinc1::csstn(1) = 1;
    dqinc1::dwkpos = Array<int>(2);
    dqinc1::dwkpos(1) = 0;
    dqinc1::dwkpos(2) = 4;
    zgslc1.unit = new_unit("SLC", status);
    EXPECT_TRUE(opflpn(zgslc1.unit, "run.slc", "new", "header", status));
    putrv(zgslc1.unit, "0001", std::vector<float>{9.0f}, 1, {1, 1}, "one", status);
    putrv(zgslc1.unit, "0002", std::vector<float>{1.5f, 2.5f, 3.5f}, 1, {3, 1}, "two", status);
    zgun1.dwkun = new_unit("DWK", status);
    EXPECT_TRUE(opdir(zgun1.dwkun, "run.dwk", "new", "unformatted", {.integers = 200}, status));
    setup.slc.name = "run.slc";
    zgpf1.ksint = 1;
    dqinc1::docbc = false;
    EXPECT_FALSE(status.failed()) << status.text();
  }

  // The three values the Data Work file keeps at record 4.
  std::vector<float> kept_at_record_4() {
    std::vector<float> kept(3);
    const Dimensions7 sizes{3, 1, 1, 1, 1, 1, 1};
    r7rdc(zgun1.dwkun, 4, sizes, kept, kOnes7, sizes, status);
    EXPECT_FALSE(status.failed()) << status.text();
    return kept;
  }

  SimulationSetup setup;
};

TEST_F(DataWorkFile, KeepsTheCoefficientsOfUpdateFormulasFromTheSlcFileAndLeavesItAtItsEnd) {
  zgwdwk(setup, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(kept_at_record_4(), ElementsAre(1.5f, 2.5f, 3.5f));
  // Further headers go after the last one.
  putrv(zgslc1.unit, "0003", std::vector<float>{4.0f}, 1, {1, 1}, "three", status);
  ASSERT_FALSE(status.failed()) << status.text();
  qvrew(zgslc1.unit, status);
  std::vector<float> two(3);
  const Dimensions7 sizes{3, 1, 1, 1, 1, 1, 1};
  fgtr7c(zgslc1.unit, "0002", two, {sizes, kOnes7, sizes}, false, status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(two, ElementsAre(1.5f, 2.5f, 3.5f));
}

// A coefficient that is not kept still has its arguments in the table: the sizes of the next one are its own.
TEST_F(DataWorkFile, ACoefficientThatIsNotKeptStillTakesItsArgumentsFromTheTable) {
  dqinc5::allst("d", 2, status);
  dqinc5::numst = 2;
  dqinc5::ssz(1) = 2;
  dqinc5::ssz(2) = 3;
  dqinc1::csstn = Array<int>(2);
  dqinc1::csnind(1) = 1;
  dqinc1::csnind(2) = 1;
  dqinc1::csstn(1) = 1;
  dqinc1::csstn(2) = 2;
  ASSERT_FALSE(status.failed()) << status.text();
  zgwdwk(setup, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(kept_at_record_4(), ElementsAre(1.5f, 2.5f, 3.5f));
}

TEST_F(DataWorkFile, AKeptCoefficientMissingFromTheSourceStopsTheRun) {
  dqinc1::numcs = 2;
  dqinc1::csnind(2) = 0;
  dqinc1::dwkpos(1) = 1;
  dqinc1::dwkpos(2) = 0;
  zgpf1.ksint = 2;  // from the Interval Work file, here one without the header
  zgun1.iwkun = new_unit("IWK", status);
  ASSERT_TRUE(opflpn(zgun1.iwkun, "run.iwk", "new", "header", status));
  putrv(zgun1.iwkun, "0002", std::vector<float>{1.0f}, 1, {1, 1}, "two", status);
  zgwdwk(setup, status);
  EXPECT_THAT(std::string(status.text()), HasSubstr("NOT FOUND"));
}

// The source is rewound with the echo of headers off; the echo comes back after the rewind, and a source that
// cannot be rewound ends the run with it still off.
TEST_F(DataWorkFile, TheEchoOfHeadersComesBackOnlyAfterTheSourceIsRewound) {
  dqinc1::dwkpos(2) = 0;
  for (const int subinterval : {1, 2}) {
    SCOPED_TRACE(subinterval);
    status.clear();
    zgpf1.ksint = subinterval;  // the second from an Interval Work file that is not open
    qvseha("on", status);
    zgwdwk(setup, status);
    EXPECT_EQ(status.text(), subinterval == 1 ? "" : "E-ERROR REWINDING FILE");
    EXPECT_EQ(qveha(), subinterval == 1 ? "on" : "off");
  }
}

// A coefficient is found under the name the SLC and Interval Work files give it: its number in four digits, and
// "****" for a number of five digits, as the writers of those files name it.
TEST_F(DataWorkFile, FindsACoefficientUnderTheNameTheCoefficientFilesGiveIt) {
  for (const auto& [csno, header] : {std::pair{7, "0007"}, std::pair{10000, "****"}}) {
    SCOPED_TRACE(csno);
    status.clear();
    dqinc1::numcs = csno;
    dqinc1::csnind = Array<int>(csno);
    for (int c = 1; c <= csno; ++c) dqinc1::csnind(c) = c == csno ? 1 : 0;
    dqinc1::csstn = Array<int>(1);
    dqinc1::csstn(1) = 1;
    dqinc1::dwkpos = Array<int>(csno);
    dqinc1::dwkpos(csno) = 4;
    const std::string name = concat("run", qvaitc(csno), ".slc");
    close_and_free(zgslc1.unit, "keep", status);
    zgslc1.unit = new_unit("SLC", status);
    ASSERT_TRUE(opflpn(zgslc1.unit, name, "new", "header", status));
    putrv(zgslc1.unit, header, std::vector<float>{4.5f, 5.5f, 6.5f}, 1, {3, 1}, "kept", status);
    setup.slc.name = name;
    ASSERT_FALSE(status.failed()) << status.text();
    zgwdwk(setup, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_THAT(kept_at_record_4(), ElementsAre(4.5f, 5.5f, 6.5f));
  }
}

TEST_F(DataWorkFile, ACoefficientOfMoreValuesThanTheIntegerRangeIsRefused) {
  // 50000^2 lies beyond the integer range; 60000^4 beyond even the 64-bit one, where the product wrapped.
  for (const auto& [size, arguments] : {std::pair{50000, 2}, std::pair{60000, 4}}) {
    status.clear();
    dqinc1::csstn = Array<int>(arguments);
    dqinc1::csnind(2) = arguments;
    for (int k = 1; k <= arguments; ++k) dqinc1::csstn(k) = 1;
    dqinc5::ssz(1) = size;
    zgwdwk(setup, status);
    EXPECT_EQ(status.text(), "E-RCMEM size error") << size << " " << arguments;
  }
}

// The line of the echo, the names of the coefficients and the work lists are made as they go: each allocation of
// 1 to 512 bytes refused in turn is the writer's own allocation failure, traced once, and no std::bad_alloc
// leaves it.
TEST_F(DataWorkFile, EveryAllocationOfTheWriterIsItsOwnFailure) {
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    reset_all_state();
    status.clear();
    std::filesystem::remove("run.slc");
    std::filesystem::remove("run.dwk");
    prepare();
    ASSERT_FALSE(status.failed()) << status.text();
    dqinc1::echo1 = true;
    (void)take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgwdwk(setup, status); });
    const std::string shown = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown) << shown;
    if (!status.failed()) continue;  // a refusal the routines below could do without
    // The reader of a file's stream reports a refusal of its room as a read error with the IOSTAT of a
    // failed allocation.
    if (shown.find("(IOSTAT value is 5014.)") == std::string::npos) {
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
    }
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGWDWK)"), 1) << shown;
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test

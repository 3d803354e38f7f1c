#include "files/files.h"
#include "modeldesc/modeldesc.h"
#include "multistep/multistep.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// Coefficients over COM (3 elements): VFA real, KIND integer, LATE post-simulation, HIDE not held in memory,
// SCAL without arguments, and EXTRA, which condensation introduced (above NUCS).
constexpr int kNucs = 5;

class AverageValues : public RunTest {
 protected:
  AverageValues() {
    using namespace dqinc1;
    dqinc5::allst("p", dqinc5::numst = 1, status);
    dqinc5::stnm(1) = "COM";
    dqinc5::ssz(1) = dqinc5::szub(1) = 3;
    dqinc5::stelst(1) = 'k';
    dqinc5::elad(1) = 1;
    dqinc3::allel("p", 3, status);
    dqinc3::stel(1) = "food";
    dqinc3::stel(2) = "cars";
    dqinc3::stel(3) = "gas";
    allcs(numcs = 6, status);
    allcss(5, status);
    const std::vector<std::string_view> names{"VFA", "KIND", "LATE", "HIDE", "SCAL", "EXTRA"};
    const std::string_view types = "rirrrr";
    for (int c = 1; c <= 6; ++c) {
      csnam(c) = names[static_cast<std::size_t>(c - 1)];
      cstp(c) = types[static_cast<std::size_t>(c - 1)];
      csnind(c) = c == 5 ? 0 : 1;
      csstnp(c) = c <= 5 ? c : 5;
      csstn(c <= 5 ? c : 5) = 1;
      cspostsim(c) = c == 3 ? 'y' : 'n';
      csow(c) = c == 4;
    }
    setup.slc.name = "run.slc";
    setup.udc.name = "run.udc";
    setup.avc.name = "run.avc";
    setup.avc.unit = open_header("run.avc", "new");
  }

  int open_header(const std::string& name, std::string_view status_word) {
    const int unit = new_unit("TEST", status);
    EXPECT_TRUE(opflpn(unit, name, status_word, "header", status)) << name;
    return unit;
  }

  // Writes the same coefficients to the file, with the values given for VFA and SCAL.
  void write_values(const std::string& name, std::vector<float> vfa, float scal, std::vector<int> kind) {
    const int unit = open_header(name, "new");
    Dimensions7 dims = kOnes7;
    dims[0] = static_cast<int>(vfa.size());
    put7r(unit, "0001", vfa, ArrayBlock::whole(dims), "VFA", false, status);
    const MatrixSize kind_size{static_cast<int>(kind.size()), 1};
    putim(unit, "0002", kind, kind_size, kind_size, "KIND", status);
    for (const std::string_view header : {"0003", "0004", "0006"}) {
      put7r(unit, header, vfa, ArrayBlock::whole(dims), "other", false, status);
    }
    const std::vector<float> one{scal};
    put7r(unit, "0005", one, ArrayBlock::whole(kOnes7), "SCAL", false, status);
    clnwhf(unit, "keep", status);
    free_unit(unit, status);
    ASSERT_EQ(status.text(), "");
  }

  SimulationSetup setup;
};

TEST_F(AverageValues, AreTheMeansOfTheStartAndTheEndOfEachOrdinaryCoefficient) {
  write_values("run.slc", {2, 5, 1}, 2, {1, 2, 3});
  write_values("run.udc", {4, 5, 3.5f}, 4, {9, 9, 9});
  zgwavc(setup, kNucs, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_THAT(terminal(), HasSubstr("(Writing Average values of all Coefficients to AVC file.)"));

  const int unit = open_header("run.avc", "old");
  EXPECT_THAT(lsthd2(unit, status), ElementsAre("0001", "0002", "0005"));
  std::vector<float> reals(3);
  const RealHeader vfa = grvade(unit, "0001", reals, 1, {.labels_wanted = true}, status);
  EXPECT_THAT(reals, ElementsAre(3.0f, 5.0f, 2.25f));
  EXPECT_EQ(vfa.long_name, "VFA           (Average values)");
  EXPECT_THAT(vfa.labels.names_of(vfa.labels.arguments.at(0), 3), ElementsAre("food", "cars", "gas"));
  std::vector<int> integers(3);
  getimc(unit, "0002", integers, {3, 1}, {3, 1}, status);
  EXPECT_THAT(integers, ElementsAre(1, 2, 3));  // an integer's average is its value at the start
  grvade(unit, "0005", reals, 1, {}, status);
  EXPECT_EQ(reals[0], 3.0f);
  EXPECT_EQ(status.text(), "");
}

// A set below its size bound: the headers hold the set's elements, and so does the AVC file.
// An average that overflows is reported with the coefficient's name; the later coefficients are still
// averaged and the file is complete. The run then fails when such problems are fatal, and goes on warned
// when they are not.
TEST_F(AverageValues, AnOverflowIsReportedAndTheLaterCoefficientsAreStillWritten) {
  const struct {
    bool fatal;
    std::string_view reason;
  } cases[] = {{true, "E-Arithmetic problem encountered during routine ZGWAVC"},
               {false, "W-Arithmetic problem -  arithmetic overflow"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    status.clear();
    take_terminal();
    qvbas1::arithmeticproblemfatal = c.fatal;
    write_values("run.slc", {3e38f, 5, 1}, 2, {1, 2, 3});
    write_values("run.udc", {3e38f, 5, 3.5f}, 4, {9, 9, 9});
    if (&c != cases) setup.avc.unit = open_header("run.avc", "new");  // the first is open already
    zgwavc(setup, kNucs, status);
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_THAT(take_terminal(), HasSubstr(R"(to find updated values of coefficient "VFA".)"));
    status.clear();
    const int unit = open_header("run.avc", "old");
    EXPECT_THAT(lsthd2(unit, status), ElementsAre("0001", "0002", "0005"));
    std::vector<float> reals(3);
    grvade(unit, "0005", reals, 1, {}, status);
    EXPECT_EQ(reals[0], 3.0f);
    EXPECT_EQ(status.text(), "");
    close_and_free(unit, "keep", status);
  }
}

TEST_F(AverageValues, FollowTheSizesOfTheSetsBelowTheirBounds) {
  dqinc5::szub(1) = 4;
  write_values("run.slc", {2, 5, 1}, 2, {1, 2, 3});
  write_values("run.udc", {4, 5, 3.5f}, 4, {9, 9, 9});
  zgwavc(setup, kNucs, status);
  ASSERT_EQ(status.text(), "");

  const int unit = open_header("run.avc", "old");
  std::vector<float> reals(4, -1.0f);
  const RealHeader vfa = grvade(unit, "0001", reals, 1, {.labels_wanted = true}, status);
  EXPECT_EQ(vfa.sizes, (Dimensions7{3, 1, 1, 1, 1, 1, 1}));
  EXPECT_THAT(reals, ElementsAre(3.0f, 5.0f, 2.25f, -1.0f));
  EXPECT_THAT(vfa.labels.names_of(vfa.labels.arguments.at(0), 3), ElementsAre("food", "cars", "gas"));
  std::vector<int> integers(3);
  getimc(unit, "0002", integers, {3, 1}, {3, 1}, status);
  EXPECT_THAT(integers, ElementsAre(1, 2, 3));
  EXPECT_EQ(status.text(), "");
}

TEST_F(AverageValues, RefusesMissingFilesAndHeadersOfOtherSizes) {
  zgwavc(setup, kNucs, status);
  EXPECT_EQ(status.text(), "E-Unable to reopen SLC file");

  status.clear();
  write_values("run.slc", {2, 5, 1}, 2, {1, 2, 3});
  zgwavc(setup, kNucs, status);
  EXPECT_EQ(status.text(), "E-Unable to reopen UDC file");

  status.clear();
  write_values("run.udc", {4, 5}, 4, {9, 9, 9});
  zgwavc(setup, kNucs, status);
  EXPECT_EQ(status.text(), "E-RDSZ() and N() differ");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

// Coefficients over an empty set have no values, and their work arrays no room: a header that holds values
// for one all the same does not fit, and is refused by the reader as the file's damage, not taken as the
// program's fault.
TEST_F(AverageValues, HaveNoRoomForValuesOfACoefficientOverAnEmptySet) {
  dqinc5::ssz(1) = dqinc5::szub(1) = 0;
  const struct {
    std::vector<float> start_values;
    std::string reason;
  } cases[] = {{{}, ""}, {{7}, "E-Insufficient room allocated in memory"}};
  for (const auto& [start_values, reason] : cases) {
    SCOPED_TRACE(reason);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    if (&start_values != &cases[0].start_values) setup.avc.unit = open_header("run.avc", "new");
    write_values("run.slc", start_values, 2, {});
    write_values("run.udc", {}, 4, {});
    take_terminal();
    zgwavc(setup, kNucs, status);
    EXPECT_EQ(status.text(), reason);
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    if (!reason.empty()) {
      EXPECT_THAT(take_terminal(), HasSubstr("There is not enough room allocated in memory."));
      continue;
    }
    const int unit = open_header("run.avc", "old");
    EXPECT_THAT(lsthd2(unit, status), ElementsAre("0001", "0002", "0005"));
    std::vector<float> reals(1, -1.0f);
    const RealHeader vfa = grvade(unit, "0001", reals, 1, {}, status);
    EXPECT_EQ(vfa.sizes, (Dimensions7{0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(status.text(), "");
    close_and_free(unit, "keep", status);
  }
}

// No memory for the values of a coefficient, real or integer: the lack is reported, the routine names itself
// in the trace and nothing is thrown past it.
TEST_F(AverageValues, ReportsALackOfMemoryForTheValuesOfACoefficient) {
  write_values("run.slc", {2, 5, 1}, 2, {1, 2, 3});
  write_values("run.udc", {4, 5, 3.5f}, 4, {9, 9, 9});
  const struct {
    int coefficient;
    std::size_t bytes;
  } cases[] = {{1, 2 * 3 * sizeof(float)}, {2, 3 * sizeof(int)}};
  for (const auto& [coefficient, bytes] : cases) {
    SCOPED_TRACE(coefficient);
    for (int c = 1; c <= kNucs; ++c) dqinc1::csow(c) = c != coefficient;
    status.clear();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(bytes, [&] { zgwavc(setup, kNucs, status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_THAT(traced_routines(shown), ElementsAre("ZGWAVC"));
  }
}

// The labels of a coefficient on the AVC file take a copy of the run's element names: no memory for it is the
// routine's own lack of memory, reported and traced, not thrown past it.
TEST_F(AverageValues, ReportsALackOfMemoryForTheElementNamesOfTheLabels) {
  write_values("run.slc", {2, 5, 1}, 2, {1, 2, 3});
  write_values("run.udc", {4, 5, 3.5f}, 4, {9, 9, 9});
  constexpr int kNames = 41;  // room for more names than COM has, so that the copy has a size of its own
  dqinc3::allel("d", kNames, status);
  ASSERT_EQ(status.text(), "");
  dqinc3::stel(1) = "food";
  dqinc3::stel(2) = "cars";
  dqinc3::stel(3) = "gas";
  take_terminal();
  const allocations::Refusal refusal =
      allocations::refuse_allocation(kNames * sizeof(std::string), [&] { zgwavc(setup, kNucs, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(traced_routines(shown), ElementsAre("ZGWAVC"));
}

// Every allocation of 1 to 512 bytes that the averaging makes is refused in turn (its messages, the contexts
// of its reports of arithmetic problems, the names and labels of the coefficients, the records it reads and
// writes): each refusal is the routine's own allocation failure, traced once under its name, and no
// std::bad_alloc leaves it.
TEST_F(AverageValues, EveryAllocationOfTheAveragingIsItsOwnFailure) {
  write_values("run.slc", {2, 5, 1}, 2, {1, 2, 3});
  write_values("run.udc", {4, 5, 3.5f}, 4, {9, 9, 9});
  const auto new_avc_file = [&] {
    if (connection(setup.avc.unit) != nullptr) clseq(setup.avc.unit, "delete", status);
    free_unit(setup.avc.unit, status);
    status.clear();
    setup.avc.unit = open_header("run.avc", "new");
  };
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    new_avc_file();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgwavc(setup, kNucs, status); });
    const std::string shown = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGWAVC)"), 1) << shown;
  }
  EXPECT_GT(refused, 0);
  new_avc_file();
  zgwavc(setup, kNucs, status);
  EXPECT_EQ(status.text(), "");
}

// The two units come first: without them nothing is said about writing the averages.
TEST_F(AverageValues, TakesItsUnitsBeforeItSaysWhatItWrites) {
  write_values("run.slc", {2, 5, 1}, 2, {1, 2, 3});
  write_values("run.udc", {4, 5, 3.5f}, 4, {9, 9, 9});
  for (int left = 0; left < 2; ++left) {
    SCOPED_TRACE(left);
    std::vector<int> taken;
    for (Status pool; !pool.failed();) taken.push_back(new_unit("TEST", pool));
    taken.pop_back();  // the pool is empty
    for (int k = 0; k < left; ++k) free_unit(taken[static_cast<std::size_t>(k)], status);
    status.clear();
    take_terminal();
    zgwavc(setup, kNucs, status);
    EXPECT_EQ(status.text(), "E - No unit numbers left");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, Not(HasSubstr("Writing Average values")));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGWAVC)"));
    for (std::size_t k = static_cast<std::size_t>(left); k < taken.size(); ++k) free_unit(taken[k], status);
  }
}

// A file that the opener refuses with an error of its own: the trace goes on from the opener to this routine.
TEST_F(AverageValues, NamesItselfInTheTraceWhenTheOpenerOfAFileFails) {
  const std::string too_long(600, 'x');
  const struct {
    std::string slc;
    std::string udc;
  } cases[] = {{too_long, "run.udc"}, {"run.slc", too_long}};
  write_values("run.slc", {2, 5, 1}, 2, {1, 2, 3});
  write_values("run.udc", {4, 5, 3.5f}, 4, {9, 9, 9});
  for (const auto& [slc, udc] : cases) {
    SCOPED_TRACE(slc.size());
    status.clear();
    setup.slc.name = slc;
    setup.udc.name = udc;
    take_terminal();
    zgwavc(setup, kNucs, status);
    EXPECT_EQ(status.text(), "E-NAME too long");
    EXPECT_THAT(traced_routines(take_terminal()), ElementsAre("OPSFPN", "OPFLPN", "ZGWAVC"));
  }
}

// The averages are read and written without the echo of headers; the echo comes back once the files are
// closed, and a failure ends the run with it still off.
TEST_F(AverageValues, TheEchoOfHeadersComesBackOnlyAfterTheAveragesAreWritten) {
  write_values("run.slc", {2, 5, 1}, 2, {1, 2, 3});
  const struct {
    std::vector<float> end_values;
    std::string reason;
  } cases[] = {{{4, 5, 3.5f}, ""}, {{4, 5}, "E-RDSZ() and N() differ"}};
  for (const auto& [end_values, reason] : cases) {
    SCOPED_TRACE(reason);
    status.clear();
    write_values("run.udc", end_values, 4, {9, 9, 9});
    qvseha("on", status);
    take_terminal();
    zgwavc(setup, kNucs, status);
    EXPECT_EQ(status.text(), reason);
    EXPECT_EQ(qveha(), reason.empty() ? "on" : "off");
    EXPECT_THAT(take_terminal(), Not(HasSubstr("0001")));
  }
}

TEST_F(AverageValues, ReadsAFileThatTheRunIsStillWriting) {
  write_values("run.udc", {4, 5, 3}, 4, {9, 9, 9});
  // The SLC file of a run with complementarities stays open for their information until the end.
  const int slc = open_header("run.slc", "new");
  Dimensions7 dims = kOnes7;
  dims[0] = 3;
  const std::vector<float> vfa{2, 5, 1};
  put7r(slc, "0001", vfa, ArrayBlock::whole(dims), "VFA", false, status);
  putim(slc, "0002", std::vector<int>{1, 2, 3}, {3, 1}, {3, 1}, "KIND", status);
  const std::vector<float> one{2};
  put7r(slc, "0005", one, ArrayBlock::whole(kOnes7), "SCAL", false, status);
  setup.slc.unit = slc;
  zgwavc(setup, kNucs, status);
  ASSERT_EQ(status.text(), "");
  const int unit = open_header("run.avc", "old");
  std::vector<float> reals(3);
  grvade(unit, "0001", reals, 1, {}, status);
  EXPECT_THAT(reals, ElementsAre(3.0f, 5.0f, 2.0f));
}

}  // namespace
}  // namespace yarv::test

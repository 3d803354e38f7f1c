#include "datafiles/datafiles.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgslc2.h"
#include "frame/common/zgtpei.h"
#include "frame/common/zgtpsi.h"
#include "frame/common/zgun1.h"
#include "tests/statements/toy_model.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using Names = std::vector<std::string>;

const Names kSetHeaders{"SZUB", "SSZ",  "SIST", "STNM", "STTP", "STIM", "ELST", "STLB", "ELAD",
                        "STEL", "SSMP", "SSIO", "SSMS", "SSLS", "SSBS", "STPS", "SSPS"};
const Names kCoefficientHeaders{"RDTX", "RDLN", "LCNH", "CSNM", "CSNI", "CSSN", "CSLB",
                                "CSTP", "CSMD", "CSMC", "CSPS", "IGPS", "CSCL"};

Names joined(std::initializer_list<Names> lists) {
  Names all;
  for (const Names& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

class CoefficientFiles : public ToyModel {
 protected:
  CoefficientFiles() {
    dqinc1::cscalc.fill('y');
    dqinc1::cscalc(CUBE) = 'n';
    dqinc5::szub = dqinc5::ssz;
    zgtpsi.nssmp = 3;
    zgpf1.ksint = 1;
    coefficients[LATE] = {{2, 1, 1, 1, 1, 1, 1}, {8, 9}, {}};
    zgslc1 = {.unit = open_header_file("a.slc", "new"), .open = true};
    FixedText<2> write_type = "ha";
    qvflwt("wr", zgslc1.unit, write_type, status);
  }

  void write(std::string_view kind, std::string_view sets) {
    zgwacv({.sets = sets, .kind = kind, .presim = !zgpostsim1.postsim}, setup, status);
    ASSERT_EQ(status.text(), "") << terminal();
  }

  // The finished file of an earlier run, open as base data.
  int old_slc_file() {
    write("slc", "all");
    clnwhf(zgslc1.unit, "keep", status);
    return open_header_file("a.slc", "old");
  }

  void take_sets(int unit) {
    const BaseDataCounts counts = zgntb1(unit, status);
    if (!status.failed()) zgrtb1(unit, counts.nstf, status);
    if (!status.failed()) zgszub('e', counts.nstf, status);
    if (!status.failed()) zgrtb2(unit, rdste2, status);
  }

  SimulationSetup setup;
};

TEST_F(CoefficientFiles, WithoutAPostSimulationJobOneCallCompletesTheSlcFile) {
  dqinc1::cscalc(CUBE) = 'y';
  const int unit = old_slc_file();
  EXPECT_TRUE(zgslc1.complete);
  EXPECT_EQ(lsthd2(unit, status),
            joined({{"XXWT", "VRNO"}, kSetHeaders, kCoefficientHeaders, {"0001", "0002", "0003", "0004"}}));
  const FoundReals found = read_reals(unit, "0001");
  EXPECT_EQ(found.values, val());
  EXPECT_EQ(found.details.long_name, "VAL value of sales");
  EXPECT_THAT(found.details.labels.names_of(found.details.labels.arguments[1], 2), ElementsAre("usa", "eu"));
  EXPECT_EQ(hahmd7(unit, "0003", {}, status).type_letter, 'i');
  EXPECT_EQ(hahmd7(unit, "0004", {}, status).type_letter, 'r');
  EXPECT_EQ(hahmd1(unit, "SSMS", status), 3);
  EXPECT_EQ(hahmd1(unit, "CSSN", status), 7);
}

// The choice of set headers and the kind of file are words: blanks after them do not count, other words are
// program errors.
TEST_F(CoefficientFiles, TheChoiceAndTheKindAreReadWithoutTheirTrailingBlanks) {
  dqinc1::cscalc(CUBE) = 'y';
  dqinc1::echo1 = true;
  zgwacv({.sets = "all     ", .kind = "slc   ", .presim = true}, setup, status);
  ASSERT_EQ(status.text(), "") << terminal();
  EXPECT_TRUE(zgslc1.complete);
  EXPECT_THAT(terminal(), HasSubstr("(Writing the Solution Coefficients (SLC) file.)"));
  clnwhf(zgslc1.unit, "keep", status);
  EXPECT_EQ(lsthd2(open_header_file("a.slc", "old"), status),
            joined({{"XXWT", "VRNO"}, kSetHeaders, kCoefficientHeaders, {"0001", "0002", "0003", "0004"}}));

  const struct {
    std::string_view sets;
    std::string_view kind;
    std::string_view reason;
  } faults[] = {{" all", "slc", "E-Unexpected STSSACT: all"}, {"all", "sl c", "E-Unexpected ACTTP: sl c"}};
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.reason);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    zgwacv({.sets = fault.sets, .kind = fault.kind}, setup, status);
    EXPECT_EQ(status.text(), fault.reason);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  }
}

TEST_F(CoefficientFiles, ThePostSimulationPassesAddToTheSlcFileAfterItHasBeenReread) {
  psimmod1::dopostsimpass1 = psimmod1::dopostsimpass3 = true;
  write("slc", "notstss");
  val().assign(6, 0.0f);
  zgrwcv('r', 'b', zgslc1.unit, "a.slc", status);
  EXPECT_THAT(val(), ElementsAre(1, 2, 3, 4, 5, 6));
  zgpostsim1 = {.postsim = true, .postsimpass1 = true};
  write("slc", "none");
  EXPECT_FALSE(zgslc1.complete);
  zgpostsim1 = {.postsim = true, .postsimpass3 = true};
  write("slc", "juststss");
  EXPECT_TRUE(zgslc1.complete && !zgslc1.open);

  const int unit = open_header_file("a.slc", "old");
  EXPECT_EQ(lsthd2(unit, status), joined({{"XXWT", "VRNO"},
                                          kCoefficientHeaders,
                                          {"0001", "0002", "0003", "U001", "U002", "U003"},
                                          kSetHeaders,
                                          {"0005", "XXCS"}}));
  EXPECT_EQ(read_reals(unit, "U001").details.long_name, "[Updated] VAL value of sales");
  EXPECT_EQ(read_reals(unit, "0005").details.long_name, "LATE [Postsim]");
}

TEST_F(CoefficientFiles, AnUnwantedSlcFileGoesButTheUdcFilesStay) {
  zgslc2.unwanted = true;
  setup.udc = {true, open_header_file("a.udc", "new"), "a.udc"};
  zgpf1.kmstsl = 2;
  write("udctmp", "all");
  zgpostsim1 = {.postsim = true, .postsimpass1 = true};
  write("slc", "juststss");
  write("udc", "all");
  EXPECT_THAT(list_directory(), ElementsAre("a.uc6", "a.udc", "records"));
  EXPECT_THAT(lsthd2(open_header_file("a.uc6", "old"), status), ElementsAre("0001", "0002", "0003"));
  EXPECT_EQ(lsthd2(open_header_file("a.udc", "old"), status).back(), "0003");
}

TEST_F(CoefficientFiles, TheAvcFileGetsOnlyPostSimulationValuesAndStaysOpenForTheAverages) {
  setup.avc = {true, open_header_file("a.avc", "new"), "a.avc"};
  psimmod1::dopostsimpass1 = psimmod1::dopostsimpass3 = true;
  zgpostsim1 = {.postsim = true, .postsimpass1 = true};
  write("avc", "notstss");
  zgpostsim1 = {.postsim = true, .postsimpass3 = true};
  write("avc", "juststss");
  ASSERT_NE(connection(setup.avc.unit), nullptr);
  clnwhf(setup.avc.unit, "keep", status);
  const int unit = open_header_file("a.avc", "old");
  EXPECT_EQ(lsthd2(unit, status), joined({{"VRNO"}, kCoefficientHeaders, kSetHeaders, {"0005"}}));
  EXPECT_THAT(read_reals(unit, "0005").values, ElementsAre(8, 9));
}

// The headers of a coefficient file are written without their echo; the echo comes back after them, and a file
// that cannot take them ends the run with it still off.
TEST_F(CoefficientFiles, TheEchoOfHeadersComesBackOnlyAfterTheHeadersAreWritten) {
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable);
    status.clear();
    if (!writable) zgslc1.unit = new_unit("SLCUN", status);
    qvseha("on", status);
    take_terminal();
    zgwacv({.sets = "all", .kind = "slc", .presim = true}, setup, status);
    EXPECT_EQ(status.failed(), !writable) << status.text();
    EXPECT_EQ(qveha(), writable ? "on" : "off");
    EXPECT_THAT(take_terminal(), Not(HasSubstr("eader")));
  }
}

// The writer makes its texts as it goes (the long name of every value header, the name of a temporary UDC
// file, its messages): a lack of memory for any of them is its own allocation failure, reported with its
// trace, not an exception out of it. Each allocation of the writing of an SLC file and of a temporary UDC
// file is refused in turn.
TEST_F(CoefficientFiles, ALackOfMemoryAnywhereInTheWriterIsItsOwnFailure) {
  dqinc1::csnam(VAL) = "ABCDEFGHIJKL";
  dqinc1::cslb(VAL) = std::string(80, 'x');
  for (const std::string_view kind : {"slc", "udctmp"}) {
    bool failed_once = false;
    for (std::size_t size = 1; size <= 160; ++size) {
      SCOPED_TRACE(testing::Message() << kind << " " << size);
      status.clear();
      // A temporary UDC file that a failure leaves open keeps its name, so each case has one of its own.
      setup.udc.name = concat("a_coefficient_file_with_a_long_name_", qvaitc(static_cast<int>(size)), ".udc");
      zgslc1 = {.unit = open_header_file("b.slc", "new"), .open = true};
      FixedText<2> write_type = "ha";
      qvflwt("wr", zgslc1.unit, write_type, status);
      ASSERT_EQ(status.text(), "");
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { zgwacv({.sets = "all", .kind = kind, .presim = true}, setup, status); });
      const std::string shown = take_terminal();
      EXPECT_FALSE(refusal.thrown);
      if (refusal.used && status.failed()) {
        failed_once = true;
        EXPECT_EQ(status.text(), "E-Insufficient memory");
        const std::vector<std::string> traced = traced_routines(shown);
        ASSERT_FALSE(traced.empty()) << shown;
        EXPECT_EQ(traced.back(), "ZGWACV") << shown;
      }
      Status closing;
      close_and_free(zgslc1.unit, "delete", closing);
    }
    EXPECT_TRUE(failed_once) << kind;
  }
}

TEST_F(CoefficientFiles, TheCoefficientsOfCondensationCanBeLeftOffTheUdcFile) {
  setup.udc = {true, open_header_file("a.udc", "new"), "a.udc"};
  zgpostsim1 = {.postsim = true, .postsimpass1 = true};
  zgwacv({.sets = "all", .kind = "udc", .nucs = 2, .system_coefficients = false}, setup, status);
  const int unit = open_header_file("a.udc", "old");
  EXPECT_EQ(lsthd2(unit, status).back(), "0002");
  EXPECT_EQ(hahmd1(unit, "CSNM", status), 2);
  EXPECT_EQ(hahmd1(unit, "CSCL", status), 5);
}

// In the first post-simulation pass without a third one, the SLC file gets its sets and nothing more, and is
// then finished; with complementarities in the model it is left open and unfinished for them.
TEST_F(CoefficientFiles, TheSetsAloneCompleteTheSlcFileUnlessThereAreComplementarities) {
  for (const int complementarities : {0, 1}) {
    SCOPED_TRACE(complementarities);
    if (complementarities) {
      zgslc1 = {.unit = open_header_file("b.slc", "new"), .open = true};
      FixedText<2> write_type = "ha";
      qvflwt("wr", zgslc1.unit, write_type, status);
    }
    dqcomp::numcp = complementarities;
    psimmod1::dopostsimpass1 = true;
    zgpostsim1 = {};
    write("slc", "notstss");
    zgpostsim1 = {.postsim = true, .postsimpass1 = true};
    write("slc", "juststss");
    EXPECT_EQ(zgslc1.open, complementarities == 1);
    EXPECT_EQ(zgslc1.complete, complementarities == 0);
    if (complementarities) continue;
    const int unit = open_header_file("a.slc", "old");
    EXPECT_EQ(lsthd2(unit, status), joined({{"XXWT", "VRNO"},
                                            kCoefficientHeaders,
                                            {"0001", "0002", "0003"},
                                            kSetHeaders,
                                            {"XXCS"}}));
  }
}

// The CVL file of a run that does not simulate stands on the SLC file's unit: it is closed at once, and the
// values before the simulation count as complete, as they do for an SLC file without post-simulation passes.
TEST_F(CoefficientFiles, TheCvlFileIsClosedAtOnceAndMarksTheValuesComplete) {
  zgslc1.open = false;
  setup.cvl.produced = true;
  write("slc", "all");
  EXPECT_TRUE(zgslc1.complete);
  EXPECT_FALSE(zgslc1.open);
  EXPECT_EQ(connection(zgslc1.unit), nullptr);
  EXPECT_EQ(lsthd2(open_header_file("a.slc", "old"), status),
            joined({{"XXWT", "VRNO"}, kSetHeaders, kCoefficientHeaders, {"0001", "0002", "0003"}}));
}

TEST_F(CoefficientFiles, AFileWithoutKnownElementsHasAnEmptyElementListAndLongNamesAreCut) {
  dqinc5::stelst.fill('u');
  dqinc1::csnam(VAL) = "ABCDEFGHIJKL";
  dqinc1::cslb(VAL) = std::string(80, 'x');
  const int unit = old_slc_file();
  EXPECT_EQ(hahmd1(unit, "STEL", status), 0);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(read_reals(unit, "0001").details.long_name, "ABCDEFGHIJKL " + std::string(57, 'x'));
}

TEST_F(CoefficientFiles, CoefficientsOverAnEmptySetPassThroughAWorkFile) {
  dqinc5::ssz(REG) = 0;
  coefficients[VAL] = {{3, 0, 1, 1, 1, 1, 1}, {}, {}};
  coefficients[CUBE] = {{3, 0, 2, 1, 1, 1, 1}, {}, {0}};
  const int uwk = new_unit("UWUN", status);
  zgrwcv('w', 'u', uwk, "a.uwk", status);
  coefficients[KIND].integers = {0, 0, 0};
  zgrwcv('r', 'u', uwk, "a.uwk", status);
  ASSERT_EQ(status.text(), "") << terminal();
  EXPECT_THAT(coefficients[KIND].integers, ElementsAre(2, 1, 2));
}

// The coefficient memory is sized for each coefficient moved, one value at least: with only a coefficient
// over an empty set to move, the memory of its type still holds a value.
TEST_F(CoefficientFiles, TheCoefficientMemoryHoldsOneValueEvenForACoefficientWithout) {
  dqinc5::ssz(REG) = 0;
  // The others, which have values or ask the memory of the other type for one, are not held in memory.
  for (const int other : {SCALE, KIND, CUBE}) dqinc1::csow(other) = true;
  coefficients[VAL] = {{3, 0, 1, 1, 1, 1, 1}, {}, {}};
  const int uwk = new_unit("UWUN", status);
  zgrwcv('w', 'u', uwk, "a.uwk", status);
  ASSERT_EQ(status.text(), "") << terminal();
  EXPECT_EQ(dqinc4::drcmem, 1);
  EXPECT_EQ(dqinc4::rcmem.size(), 1);
}

TEST_F(CoefficientFiles, WorkFilesBringBackEveryValue) {
  zgun1.iwkun = open_unit("a.iwk", "new", "unformatted");
  const int uwk = new_unit("UWUN", status);
  zgpf1.ksint = 2;
  for (const char kind : {'u', 'b'}) {
    const auto saved = coefficients;
    zgrwcv('w', kind, uwk, "a.uwk", status);
    val().assign(6, 0.0f);
    coefficients[CUBE].integers.assign(12, 0);
    coefficients[LATE].reals = {-1, -1};
    zgrwcv('r', kind, uwk, "a.uwk", status);
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(val(), saved.at(VAL).reals);
    EXPECT_EQ(coefficients[CUBE].integers, saved.at(CUBE).integers);
    EXPECT_THAT(coefficients[LATE].reals, ElementsAre(-1, -1));
    EXPECT_FALSE(zglg1.uwk_open || file_exists("a.uwk"));
  }
}

// Calls that the program never makes are internal errors, and nothing is moved: base values of the first
// subinterval are on the SLC file, whichever file is named.
TEST_F(CoefficientFiles, CallsThatTheProgramNeverMakesAreInternalErrors) {
  const struct {
    char action;
    char kind;
    int unit;
    std::string_view reason;
  } cases[] = {{'w', 'b', 0, "E-Should not be called here"},
               {'w', 'b', -1, "E-Should not be called here"},
               {'r', 'x', 0, "E-Unexpected CFHTP"},
               {'x', 'x', 0, "E-Unexpected CFHTP"},
               {'x', 'u', 0, "E-Unexpected ACT"},
               {'x', 'b', 0, "E-Unexpected ACT"}};
  zgun1.iwkun = open_unit("a.iwk", "new", "unformatted");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    zgrwcv(c.action, c.kind, c.unit < 0 ? zgslc1.unit : zgun1.iwkun, "a.iwk", status);
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRWCV)"));
    EXPECT_EQ(connection(zgun1.iwkun)->size(), 0);
  }
}

// Reading the Update Work file back deletes it, unless debug switch 124 keeps the work files.
TEST_F(CoefficientFiles, TheUpdateWorkFileGoesOnceReadUnlessWorkFilesAreKept) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    zgdebg::debg(zgdebg::keep_work_files) = keep;
    const int uwk = new_unit("UWUN", status);
    zgrwcv('w', 'u', uwk, "a.uwk", status);
    EXPECT_TRUE(zglg1.uwk_open && file_exists("a.uwk"));
    zgrwcv('r', 'u', uwk, "a.uwk", status);
    ASSERT_EQ(status.text(), "") << terminal();
    EXPECT_FALSE(zglg1.uwk_open);
    EXPECT_EQ(file_exists("a.uwk"), keep);
    EXPECT_EQ(connection(uwk), nullptr);
  }
}

// The Update Work file is opened without an echo and the values move without the echo of headers; both echoes
// come back after a move, and a file that cannot be made ends the run with both still off.
TEST_F(CoefficientFiles, TheEchoesComeBackOnlyAfterTheUpdateWorkFileIsWritten) {
  const struct {
    std::string name;
    std::string reason;
    bool echo_after;
  } cases[] = {{"a.uwk", "", true}, {"no/where/a.uwk", "E-Unable to open UW file", false}};
  for (const auto& [name, reason, echo_after] : cases) {
    SCOPED_TRACE(name);
    status.clear();
    qvsefo(true);
    qvseha("on", status);
    const int uwk = new_unit("UWUN", status);
    take_terminal();
    zgrwcv('w', 'u', uwk, name, status);
    EXPECT_EQ(status.text(), reason) << terminal();
    EXPECT_EQ(qvefo(), echo_after);
    EXPECT_EQ(qveha(), echo_after ? "on" : "off");
    EXPECT_THAT(take_terminal(), AllOf(Not(HasSubstr("(Opened")), Not(HasSubstr("eader"))));
    if (!echo_after) continue;
    zgrwcv('r', 'u', uwk, name, status);
    EXPECT_EQ(status.text(), "") << terminal();
    EXPECT_EQ(qveha(), "on");
    EXPECT_THAT(take_terminal(), Not(HasSubstr("eader")));
  }
}

// The lines of the moves, the names of the files and the headers are made on the heap. Every allocation of 1 to
// 512 bytes that each move makes (the Update Work file written and read, the Interval Work file written and
// read, the current and an old SLC file read) is refused in turn: each refusal is the routine's own failure,
// traced under its name once, and no std::bad_alloc leaves it.
TEST_F(CoefficientFiles, EveryAllocationOfAMoveOfValuesIsItsOwnFailure) {
  dqinc1::echo1 = true;
  zgun1.iwkun = open_unit("a.iwk", "new", "unformatted");
  const int uwk = new_unit("UWUN", status);
  const struct {
    std::string_view name;
    char action, kind;
    int ksint;
  } moves[] = {{"update write", 'w', 'u', 1}, {"update read", 'r', 'u', 1}, {"interval write", 'w', 'b', 2},
               {"interval read", 'r', 'b', 2}, {"current slc", 'r', 'b', 1}, {"old slc", 'r', 'b', 1}};
  for (const auto& move : moves) {
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(testing::Message() << move.name << " " << size);
      status.clear();
      zgpf1.ksint = move.ksint;
      int unit = uwk;
      std::string name = "a.uwk";
      if (move.name == "update read") zgrwcv('w', 'u', uwk, name, status);
      if (move.name == "interval read") zgrwcv('w', 'b', uwk, name, status);
      if (move.name == "current slc" || move.name == "old slc") {
        Status closing;
        if (zgslc1.open) close_and_free(zgslc1.unit, "delete", closing);
        zgslc1 = {.unit = open_header_file("a.slc", "new"), .open = true};
        FixedText<2> write_type = "ha";
        qvflwt("wr", zgslc1.unit, write_type, status);
        name = "a.slc";
        unit = move.name == "old slc" ? old_slc_file() : zgslc1.unit;
        if (move.name == "current slc") write("slc", "all");
      }
      ASSERT_EQ(status.text(), "") << terminal();
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgrwcv(move.action, move.kind, unit, name, status); });
      const std::string shown = take_terminal();
      EXPECT_FALSE(refusal.thrown);
      if (move.name == "old slc") {
        Status closing;
        close_and_free(unit, "keep", closing);
      }
      if (!refusal.used) continue;
      ++refused;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGRWCV)"), 1) << shown;
      if (zglg1.uwk_open) {
        Status closing;
        clseq(uwk, "delete", closing);
        zglg1.uwk_open = false;
      }
    }
    EXPECT_GT(refused, 0) << move.name;
  }
}

TEST_F(CoefficientFiles, AnOldSlcFileGivesTheSetsAndTheCalculatedCoefficients) {
  const int unit = old_slc_file();
  dqinc5::ssz.fill(-1);
  dqinc5::elad.fill(0);
  dqinc3::stel.fill({});
  dqinc6::ssmp.fill(0);
  dqinc1::cscalc.fill('y');
  coefficients[KIND].integers = {0, 0, 0};
  take_sets(unit);
  zgrwcv('r', 'b', unit, "a.slc", status);
  ASSERT_EQ(status.text(), "") << terminal();
  EXPECT_THAT(dqinc5::szub.slice(1, 5), ElementsAre(3, 2, 2, 1, 2));
  EXPECT_EQ(dqinc3::stel(dqinc5::elad(REG) + 1), "eu");
  EXPECT_THAT(dqinc6::ssmp.slice(1, 3), ElementsAre(3, 1, 2));
  EXPECT_THAT(coefficients[KIND].integers, ElementsAre(2, 1, 2));
}

// An old SLC file is read from its start, wherever the reading of its sets has left it: of two headers of one
// name, the first counts. The file holds no coefficient values, all being marked as not calculated.
TEST_F(CoefficientFiles, AnOldSlcFileIsReadFromItsStart) {
  const int unit = open_header_file("old.slc", "new");
  put_strings(unit, "RDTX", Names{"a"}, 1, "", status);
  put_strings(unit, "RDLN", Names{"first"}, 70, "", status);
  put_strings(unit, "CSCL", Names(dqinc1::numcs, "n"), 1, "", status);
  put_strings(unit, "RDTX", Names{"b"}, 1, "", status);
  clseq(unit, "keep", status);
  const int old = open_header_file("old.slc", "old");
  getcvc(old, "RDLN", dqinc1::rdlnm, 1, 1, 70, status);  // the file stands after the first RDTX
  ASSERT_EQ(status.text(), "") << terminal();
  dqinc1::rdtxor(1) = '?';
  zgrwcv('r', 'b', old, "old.slc", status);
  ASSERT_EQ(status.text(), "") << terminal();
  EXPECT_EQ(dqinc1::rdtxor(1), 'a');
  EXPECT_EQ(dqinc1::rdlnm(1), "first");
}

// The current SLC file is completed and opened again before the echo of headers goes off, so its marks of
// calculated coefficients are echoed; an old file's marks and every coefficient value are read in silence.
class SlcFileEcho : public CoefficientFiles, public ::testing::WithParamInterface<bool> {};

TEST_P(SlcFileEcho, OnlyTheMarksOfTheCurrentSlcFileAreEchoed) {
  const bool current = GetParam();
  int unit = zgslc1.unit;
  if (current) {
    write("slc", "notstss");
  } else {
    unit = old_slc_file();
  }
  qvseha("on", status);
  take_terminal();
  zgrwcv('r', 'b', unit, "a.slc", status);
  ASSERT_EQ(status.text(), "") << terminal();
  const std::string shown = terminal();
  const std::size_t reading = shown.find(current ? "(Reading pre-sim values from the current SLC file.)"
                                                 : "(Reading pre-sim values from the old SLC file.)");
  ASSERT_NE(reading, std::string::npos) << shown;
  EXPECT_EQ(shown.find("each of length 1 read. Header 'CSCL'", reading) != std::string::npos, current) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("Header '0001'")));
  EXPECT_EQ(qveha(), "on");
}

// Marks of calculated coefficients that do not fit the model stop the reading, with the routine in the trace,
// whether they come from the current SLC file or from an old one.
TEST_P(SlcFileEcho, MarksThatDoNotFitTheModelEndTheReadingWithItsTrace) {
  const bool current = GetParam();
  int unit = zgslc1.unit;
  if (current) {
    write("slc", "notstss");
  } else {
    unit = old_slc_file();
  }
  ++dqinc1::numcs;  // the file's CSCL has one mark fewer
  take_terminal();
  zgrwcv('r', 'b', unit, "a.slc", status);
  EXPECT_EQ(status.text().substr(0, 2), "E-");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("ROUTINE: GETCVC"));
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGRWCV)"), 1) << shown;
}

INSTANTIATE_TEST_SUITE_P(CurrentOrOld, SlcFileEcho, ::testing::Bool());


// The lines, the headers' texts and the names read from an old SLC file are made on the heap. Every allocation
// of 1 to 512 bytes that each routine of the reading of its sets makes, on a sound file and on one of too few
// subsets, is refused in turn: each refusal is that routine's own failure, traced under its name once, and no
// std::bad_alloc leaves it. (The bounds of a sound file are taken without any.)
TEST_F(CoefficientFiles, EveryAllocationOfTheReadingOfAnOldFilesSetsIsItsOwnFailure) {
  const struct {
    std::string_view name;
    int routine;  // the number of routines before it in the reading
    bool too_few_subsets;
  } steps[] = {{"ZGNTB1", 0, false}, {"ZGNTB1", 0, true}, {"ZGRTB1", 1, false}, {"RDSTE2", 3, false}};
  const int model_subsets = dqinc5::numss;
  // The file is written once: one that a refusal has cut short leaves the tables it would be written from
  // unfinished.
  Status closing;
  close_and_free(old_slc_file(), "keep", closing);
  for (const auto& step : steps) {
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(testing::Message() << step.name << " " << step.too_few_subsets << " " << size);
      status.clear();
      dqinc5::numss = model_subsets;
      const int unit = open_header_file("a.slc", "old");
      if (step.too_few_subsets) ++dqinc5::numss;
      BaseDataCounts counts;
      const std::function<void()> reading[] = {
          [&] { counts = zgntb1(unit, status); }, [&] { zgrtb1(unit, counts.nstf, status); },
          [&] { zgszub('e', counts.nstf, status); }, [&] { rdste2(unit, status); }};
      for (int before = 0; before < step.routine; ++before) reading[before]();
      ASSERT_EQ(status.text(), "") << terminal();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, reading[step.routine]);
      const std::string shown = take_terminal();
      close_and_free(unit, "keep", closing);
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used) continue;
      ++refused;
      // A refusal after the routine has set its status leaves that status.
      EXPECT_THAT(std::string(status.text()),
                  testing::AnyOf(testing::Eq("E-Insufficient memory"),
                                 testing::Eq(step.too_few_subsets ? "E-Incompatible BCV file" : "")));
      EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", step.name, ")")), 1) << shown;
    }
    EXPECT_GT(refused, 0) << step.name;
  }
  // A call that the program never makes is refused as an internal error, whose texts are made on the heap too.
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    status.clear();
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgszub('x', 1, status); });
    const std::string shown = take_terminal();
    EXPECT_FALSE(refusal.thrown) << size;
    if (!refusal.used) continue;
    ++refused;
    EXPECT_TRUE(status.failed()) << size;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSZUB)"), 1) << size << shown;
  }
  EXPECT_GT(refused, 0);
}

// The refusals of an old SLC file print their lines and make their texts on the heap as well: a file of another
// release (no VRNO) read by zgrtb1, and a '4b' file with an element status of no meaning read by rdste2. Every
// allocation of 1 to 512 bytes of each is refused in turn: each refusal is the routine's own failure, traced
// under its name once, and no std::bad_alloc leaves it.
TEST_F(CoefficientFiles, EveryAllocationOfARefusalOfAnOldFileIsItsOwnFailure) {
  Status closing;
  const int sound = old_slc_file();
  const int copy = open_header_file("b.slc", "new");
  FixedText<2> write_type = "ha";
  qvflwt("wr", copy, write_type, status);
  for (const std::string& header : lsthd2(sound, status)) {
    if (header != "VRNO" && header != "XXWT") qvtrhd(sound, header, copy, status);
  }
  clnwhf(copy, "keep", status);
  const int four_b = open_unit("c.slc", "new", "unformatted");
  ASSERT_EQ(OutputRecord().text("ELST").write(four_b), iostat::ok);
  wr1c1b(four_b, std::array{'k', 'x'}, 1, 2, status);
  clseq(four_b, "keep", status);
  ASSERT_EQ(status.text(), "") << terminal();
  dqinc5::numst = 2;
  const struct {
    std::string_view name, file, reason;
  } refusals[] = {{"ZGRTB1", "b.slc", "E-Not current BCV file"}, {"RDSTE2", "c.slc", "E-Unexpected STELST:x"}};
  for (const auto& refusal_case : refusals) {
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(testing::Message() << refusal_case.name << " " << size);
      status.clear();
      const int unit = refusal_case.name == "ZGRTB1" ? open_header_file(std::string(refusal_case.file), "old")
                                                     : open_unit(std::string(refusal_case.file), "old", "unformatted");
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        if (refusal_case.name == "ZGRTB1") {
          zgrtb1(unit, dqinc5::numst, status);
        } else {
          rdste2(unit, status);
        }
      });
      const std::string shown = take_terminal();
      close_and_free(unit, "keep", closing);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      if (!refusal.used) continue;
      ++refused;
      EXPECT_THAT(std::string(status.text()), testing::AnyOf(testing::Eq("E-Insufficient memory"),
                                                             testing::Eq(std::string(refusal_case.reason))));
      EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", refusal_case.name, ")")), 1) << shown;
    }
    EXPECT_GT(refused, 0) << refusal_case.name;
  }
}
TEST_F(CoefficientFiles, AnSlcFileOfAnotherModelIsRefusedBeforeItIsUsed) {
  const int unit = old_slc_file();
  dqinc5::ssz.fill(-1);
  const auto expect_refusal = [&](const std::string& message) {
    status.clear();
    take_sets(unit);
    EXPECT_EQ(status.text(), "E-Incompatible BCV file");
    EXPECT_THAT(take_terminal(), HasSubstr(message));
    EXPECT_EQ(dqinc5::ssz(COM), -1);
  };
  dqinc1::csnam(SCALE) = "OTHER";
  expect_refusal("coefficient number 2 is 'SCALE' but that of the model is 'OTHER'.");
  dqinc5::stnm(FARM) = "MINES";
  expect_refusal("set number 3 is 'FARM' but that of the model is 'MINES'.");
  dqinc5::numss = 3;
  expect_refusal("The BCV file has 2 subsets but the model has 3.");
}

TEST_F(CoefficientFiles, ASubsetMappingThatLeavesItsSetIsRefused) {
  dqinc6::ssmp(1) = 4;
  take_sets(old_slc_file());
  EXPECT_EQ(status.text(), "E-Incompatible BCV file");
}

// The subsets are checked as soon as they are read, before the element statuses are looked for: a file whose
// subset leaves its set is refused as incompatible even when it lacks its element statuses too.
TEST_F(CoefficientFiles, ASubsetThatLeavesItsSetIsRefusedBeforeTheElementStatusesAreSought) {
  dqinc6::ssmp(1) = 4;
  const int unit = old_slc_file();
  const int copy = open_header_file("b.slc", "new");
  FixedText<2> write_type = "ha";
  qvflwt("wr", copy, write_type, status);
  for (const std::string& header : lsthd2(unit, status)) {
    if (header != "ELST" && header != "XXWT") qvtrhd(unit, header, copy, status);
  }
  clnwhf(copy, "keep", status);
  ASSERT_EQ(status.text(), "") << terminal();
  take_sets(open_header_file("b.slc", "old"));
  EXPECT_EQ(status.text(), "E-Incompatible BCV file");
  EXPECT_THAT(terminal(), HasSubstr("Its subset number 1 does not fit its sets."));
}

TEST_F(CoefficientFiles, AnElementListIsUsedOnlyWhenItHasTheSizeOfItsSet) {
  dqinc5::numst = 2;
  for (const int regions : {2, 3}) {
    const int unit = open_unit("old" + qvaitc(regions), "new", "unformatted");
    const auto add_list = [&](std::string_view header, ConstTexts texts, int count) {
      ASSERT_EQ(OutputRecord().text(header).write(unit), iostat::ok);
      wr1c1b(unit, texts, 1, count, status);
    };
    add_list("ELST", std::array{'k', 'k'}, 2);
    add_list("E001", std::array<ElementName, 3>{"a", "b", "c"}, 3);
    add_list("E002", std::array<ElementName, 3>{"x", "y", "z"}, regions);
    dqinc3::stel.fill("old");
    EXPECT_EQ(rdste2(unit, status), regions == 2);
    EXPECT_EQ(status.failed(), regions != 2);
    EXPECT_EQ(dqinc3::stel(4), regions == 2 ? "x" : "old");
  }
}

// Counts on an old '4b' SLC file that do not fit the model, element addresses that pass the largest integer,
// or a set's own address below the first name, are the file's fault: it is refused as damaged, each check
// with its own code, and no internal error is reported.
TEST_F(CoefficientFiles, CountsOfAnOldFileThatDoNotFitRefuseTheFileAsDamaged) {
  struct Case {
    std::string name;
    std::vector<char> statuses;
    std::vector<int> addresses;  // none: no ELAD header
    int regions;                 // names under E002
    int first_size;
    std::string code;
  };
  const Case cases[] = {{"statuses", {'k'}, {}, 2, 3, "E 1 110"},
                        {"addresses", {'k', 'k'}, {1}, 2, 3, "E 1 130"},
                        {"names", {'k', 'k'}, {}, 3, 3, "E 1 210"},
                        {"overflow", {'k', 'k'}, {}, 2, machine::max_int, "E 1 120"},
                        {"address below one", {'k', 'k'}, {0, 4}, 2, 3, "E 1 220"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    dqinc5::numst = 2;
    dqinc5::ssz(1) = c.first_size;
    dqinc5::ssz(2) = 2;
    const int unit = open_unit(c.name, "new", "unformatted");
    const auto add_header = [&](std::string_view header) {
      ASSERT_EQ(OutputRecord().text(header).write(unit), iostat::ok);
    };
    add_header("ELST");
    wr1c1b(unit, c.statuses, 1, static_cast<int>(c.statuses.size()), status);
    if (!c.addresses.empty()) {
      add_header("ELAD");
      wr1i1b(unit, c.addresses, 1, static_cast<int>(c.addresses.size()), status);
    }
    add_header("E001");
    wr1c1b(unit, std::array<ElementName, 3>{"a", "b", "c"}, 1, 3, status);
    add_header("E002");
    wr1c1b(unit, std::array<ElementName, 3>{"x", "y", "z"}, 1, c.regions, status);
    ASSERT_EQ(status.text(), "") << terminal();
    const std::string before = terminal();
    EXPECT_FALSE(rdste2(unit, status));
    EXPECT_EQ(status.text(), trimmed(dcdev(c.code)));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(terminal().substr(before.size()), HasSubstr("may be damaged")) << terminal();
  }
}

// The names of the sets of a '4b' file with a header for each set replace those that the table held, so they are
// counted from none: with addresses worked out from the sizes, their count is the sum of the sizes; with the
// file's own addresses, whose blocks may lie apart, it reaches the last name read.
TEST_F(CoefficientFiles, TheNamesOfEachSetOfA4bFileAreCountedFromNone) {
  dqinc5::numst = 3;
  for (const bool addresses : {false, true}) {
    zgtpei.tpstel = 8;  // the names of the model's own sets
    const int unit = open_unit(addresses ? "addressed" : "sized", "new", "unformatted");
    const auto add_header = [&](std::string_view header) {
      ASSERT_EQ(OutputRecord().text(header).write(unit), iostat::ok);
    };
    add_header("ELST");
    wr1c1b(unit, std::array{'k', 'u', 'k'}, 1, 3, status);
    if (addresses) {
      add_header("ELAD");
      wr1i1b(unit, std::array{1, 0, 6}, 1, 3, status);
    }
    add_header("E001");
    wr1c1b(unit, std::array<ElementName, 3>{"a", "b", "c"}, 1, 3, status);
    add_header("E003");
    wr1c1b(unit, std::array<ElementName, 2>{"x", "y"}, 1, 2, status);
    EXPECT_TRUE(rdste2(unit, status)) << terminal();
    ASSERT_EQ(status.text(), "");
    EXPECT_THAT(dqinc5::elad.slice(1, 3), ElementsAre(1, 0, addresses ? 6 : 4));
    EXPECT_EQ(dqinc3::stel(addresses ? 7 : 5), "y");
    EXPECT_EQ(zgtpei.tpstel, addresses ? 7 : 5);
  }
}

// The SLC file of an earlier run again, with its element statuses missing or of two characters.
TEST_F(CoefficientFiles, TheElementStatusesOfADescribedFileAreReadByTheReaderOfStrings) {
  const int unit = old_slc_file();
  struct Case {
    std::vector<std::string> statuses;  // none: no ELST header
    std::string reason;
    std::string shown;
    bool internal;
  };
  const Case cases[] = {{{}, "E-HEADER NOT FOUND", "There is no header 'ELST' on the file.", false},
                        {std::vector<std::string>(static_cast<std::size_t>(dqinc5::numst), "kk"),
                         "E-NCRead problem", "does not fit together: it may be damaged.", false}};
  for (const Case& c : cases) {
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    const int copy = open_header_file("b.slc", "new");
    FixedText<2> write_type = "ha";
    qvflwt("wr", copy, write_type, status);
    for (const std::string& header : lsthd2(unit, status)) {
      if (header != "ELST" && header != "XXWT") qvtrhd(unit, header, copy, status);
    }
    if (!c.statuses.empty()) put_strings(copy, "ELST", c.statuses, 2, "element statuses", status);
    clnwhf(copy, "keep", status);
    ASSERT_EQ(status.text(), "") << terminal();
    const int reread = open_header_file("b.slc", "old");
    const std::string before = terminal();
    EXPECT_FALSE(rdste2(reread, status));
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, c.internal);
    const std::string shown = terminal().substr(before.size());
    EXPECT_THAT(shown, HasSubstr(c.shown));
    // A missing header is the reader's to report, not the size query's.
    EXPECT_THAT(shown, HasSubstr(c.statuses.empty() ? "GETCVN" : "RDSTE2"));
    EXPECT_THAT(shown, Not(HasSubstr("HAHMD7")));
    clnwhf(reread, "delete", status);
  }
}

}  // namespace
}  // namespace yarv::test

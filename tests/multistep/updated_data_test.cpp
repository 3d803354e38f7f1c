// The update after extrapolation of a data file of two updated coefficients, from crafted "BUDX" records and
// the calculations' versions, read back by the independent reader.
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

#include "files/files.h"
#include "frame/common/cplog4.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "tests/multistep/results_fixture.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

constexpr int kData = 1;

class UpdatedData : public ResultsTest {
 protected:
  UpdatedData() {
    dqinc5::stelst(1) = 'k';
    dqinc3::allel("p", 2, status);
    dqinc3::stel(1) = "r1";
    dqinc3::stel(2) = "r2";
    dqinc5::elad(1) = 1;
    dqinc1::allcs(2, status);
    dqinc1::numcs = 2;
    dqinc1::csnam(1) = "VALUE";
    dqinc1::csnam(2) = "COUNT";
    dqinc5::allfl(2, status);
    dqinc5::numfl = 1;
    dqinc5::fllnam(kData) = "data";
    dqinc5::fludst(kData) = 'y';
    for (int row = 1; row <= 2; ++row) {
      for (int version = 1; version <= 9; ++version) {
        dqinc5::afn(row, version) = concat(row == kData ? "data.v" : "extra.v", qvaitc(version));
        dqinc5::afs(row, version) = 'n';
      }
    }
    dqinc1::method = "gragg";
    zgpf1.nmstsl = 3;
    zgpf1.ksint = zgpf1.nsubint = 1;
    for (int k = 1; k <= 3; ++k) dqinc5::mstsl(k) = 2 * k;
    for (int k = 0; k < 4; ++k) zgun1.uxun[static_cast<std::size_t>(k)] = new_unit("UXUN", status);
    EXPECT_FALSE(status.failed()) << status.text();
  }

  // Calculation k's updated data: VALUE(REG) on limit + 8/s², the integer COUNT the same in each.
  // With `by_calculation`, calculation k's values are its k-th entry instead.
  void write_versions(const std::vector<float>& limits, int row = kData,
                      const std::vector<std::vector<float>>& by_calculation = {}) {
    for (int k = 1; k <= 3; ++k) {
      const int unit = new_unit("CALC", status);
      opflpn(unit, dqinc5::afn(row, k + 4).str(), "new", "header", status);
      const double s = dqinc5::mstsl(k) * dqinc5::mstsl(k);
      std::vector<float> values;
      for (const float limit : limits) values.push_back(static_cast<float>(limit + 8.0 / s));
      if (!by_calculation.empty()) values = by_calculation.at(static_cast<std::size_t>(k - 1));
      put7r(unit, "VAL1", values, ArrayBlock::whole({2, 1, 1, 1, 1, 1, 1}), "values", false, status);
      const std::vector<int> counts{4, 5};
      putiv(unit, "CNT1", counts, 1, {2, 1}, "counts", status);
      close_and_free(unit, "keep", status);
    }
    if (row != kData) return;
    // The final version exists already, holding what the data file did not update.
    const int unit = new_unit("FINAL", status);
    opflpn(unit, dqinc5::afn(kData, 2).str(), "new", "header", status);
    const std::vector<int> other{7};
    putiv(unit, "OTHR", other, 1, {1, 1}, "not updated", status);
    close_and_free(unit, "keep", status);
    EXPECT_FALSE(status.failed()) << status.text();
  }

  // The AXS work file of a section, written afresh from its first record.
  void open_section() {
    zgun1.axsun = new_unit("AXSUN", status);
    opflpn(zgun1.axsun, "sim.axs", "new", "unformatted", status);
    write(OutputRecord().text("BUDX"));
  }

  // One record of the section, and the tagged record that starts with a two-letter kind.
  void write(const OutputRecord& record) {
    const Routine routine("TEST", status);
    EXPECT_TRUE(record.write(zgun1.axsun, routine));
  }
  static OutputRecord key(std::string_view kind) { return OutputRecord::tagged().text(kind, 2); }

  // The record of one write to a data file and the tagged record after it: `name` at `header`, of `type`, from
  // file `flno`; `form` is "s", or "S" for a write over a subset; `wanted` and `extrapolated` are "y" or "n".
  void write_form(std::string_view form, int flno, std::string_view header, std::string_view type,
                  std::string_view name, std::string_view wanted, std::string_view extrapolated,
                  std::string_view long_name = {}) {
    write(OutputRecord::tagged().text(form).integer(0).integer(1).integer(1).integer(flno).integer(0).text("n")
              .text(header, 4).text("    ").integer(static_cast<int>(long_name.size())).text(type).logical(false)
              .text(name, 15).logical(false).text(wanted).text("row").text(" ").integer(1).text(extrapolated)
              .text("", 80));
    write(OutputRecord::tagged().text(long_name));
  }

  // The end of the section, and the file opened again for reading.
  void close_section() {
    write(key("ef").text("d"));
    write(key("dn"));
    clseq(zgun1.axsun, "keep", status);
    opflpn(zgun1.axsun, "sim.axs", "old", "unformatted", status);
  }

  // The section: one data file with the two coefficients; VALUE has a range test first.
  // With `extra`, the section carries the extra file of values set by initial formulas instead.
  void write_section(char extrapolate, std::string_view relation = "GE", bool extra = false) {
    open_section();
    if (extra) write(key("st"));
    const int row = extra ? 0 : kData;
    write(key("sf").integer(row).integer(row).text("h"));
    if (!extra) write(key("cv").text(relation, 2).text("0", 20));
    const auto coefficient = [&](std::string_view name, std::string_view header, char type, char extrapolated) {
      write(key("wr"));
      write_form("s", kData, header, std::string(1, type), name, extra ? "n" : "y", std::string(1, extrapolated));
    };
    coefficient("VALUE", "VAL1", 'r', extrapolate);
    if (!extra) coefficient("COUNT", "CNT1", 'i', 'n');
    close_section();
    EXPECT_FALSE(status.failed()) << status.text();
  }

  // One data file whose one write is of VALUE over the subset SUB of REG, whose one element is r2: the
  // record of that form, and the record of its element, subset and mapping numbers. The value converges on
  // `limit`; with `relation`, a range test against 0 comes before the write.
  void write_subset_section(const std::vector<int>& fixed, double limit = 3.0,
                            std::string_view relation = {}) {
    dqinc5::allst("d", 2, status);
    dqinc5::numst = 2;
    dqinc5::stnm(1) = "REG";
    dqinc5::ssz(1) = 2;
    dqinc5::elad(1) = 1;
    dqinc5::stnm(2) = "SUB";
    dqinc5::ssz(2) = 1;
    dqinc5::elad(2) = 2;
    for (int set = 1; set <= 2; ++set) dqinc5::stelst(set) = 'k';
    for (int k = 1; k <= 3; ++k) {
      const int unit = new_unit("CALC", status);
      opflpn(unit, dqinc5::afn(kData, k + 4).str(), "new", "header", status);
      const std::vector<float> values{
          static_cast<float>(limit + 8.0 / (dqinc5::mstsl(k) * dqinc5::mstsl(k)))};
      put7r(unit, "VAL1", values, ArrayBlock::whole({1, 1, 1, 1, 1, 1, 1}), "values", false, status);
      close_and_free(unit, "keep", status);
    }
    const int final_version = new_unit("FINAL", status);
    opflpn(final_version, dqinc5::afn(kData, 2).str(), "new", "header", status);
    close_and_free(final_version, "keep", status);
    open_section();
    write(key("sf").integer(kData).integer(kData).text("h"));
    if (!relation.empty()) write(key("cv").text(relation, 2).text("0", 20));
    write(key("wr"));
    write_form("S", kData, "VAL1", "r", "VALUE", "y", "y");
    OutputRecord fields = OutputRecord::tagged();
    for (const int field : fixed) fields.integer(field);
    write(fields);
    close_section();
    EXPECT_FALSE(status.failed()) << status.text();
  }

  // A text data file (`row` 1, read from file 1) or the data read from the terminal (row 2, file -1): its
  // real VALUE and its integer COUNT, in the last subinterval.
  void write_text_section(int row, int flno) {
    open_section();
    write(key("sf").integer(row == kData ? row : 0).integer(row == kData ? row : 0).text("t"));
    for (const auto& [name, header, type, extrapolated] :
         {std::tuple{"VALUE", "VAL1", "r", "y"}, std::tuple{"COUNT", "CNT1", "i", "n"}}) {
      write(key("wr"));
      write_form("s", flno, header, type, name, "y", extrapolated);
    }
    close_section();
    dqinc1::rdtxor(1) = 'r';
    dqinc1::rdlnm(1) = "Values of the data";
    EXPECT_FALSE(status.failed()) << status.text();
  }

  void update() {
    zgudex(settings, options, context_, update_extrapolation(), status);
  }

  std::string independent(std::string_view header, const std::string& file = "data.v2") {
    const ProgramRun run = run_program("/usr/bin/env", {concat("PYTHONPATH=", source_path("tools")), "python3", "-m",
                                                        "header_array", file, std::string(header)});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::string values;
    const std::vector<std::string> lines = lines_of(run.output);
    for (std::size_t k = 1; k < lines.size(); ++k) {
      // A labelled value line is `  VALUE("r1")  4.0`: keep the value.
      const std::string& line = lines[k];
      values += (k > 1 ? "," : "") + line.substr(line.find_last_of(' ') + 1);
    }
    return values;
  }

  DataFileSettings settings;
  RunOptions options;
  PassContext context_;
};

TEST_F(UpdatedData, ThreeCalculationsAreExtrapolatedIntoTheFinalVersion) {
  write_versions({2.0f, 3.0f});
  write_section('y');
  update();
  ASSERT_FALSE(status.failed()) << status.text() << terminal();
  const ProgramRun listing = run_program("/usr/bin/env", {concat("PYTHONPATH=", source_path("tools")), "python3", "-m",
                                                          "header_array", "data.v2"});
  EXPECT_THAT(listing.output, HasSubstr("OTHR"));
  const std::string extrapolated = independent("VAL1");
  const std::size_t comma = extrapolated.find(',');
  EXPECT_NEAR(std::stod(extrapolated.substr(0, comma)), 2.0, 1e-5);
  EXPECT_NEAR(std::stod(extrapolated.substr(comma + 1)), 3.0, 1e-5);
  EXPECT_EQ(independent("CNT1"), "4,5");
  // The calculations' versions have served.
  EXPECT_FALSE(file_exists("data.v5"));
  EXPECT_EQ(dqinc5::afs(kData, 7), 'd');
  EXPECT_EQ(updated_data_accuracy::all.count[3], 2);
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(Beginning the update after the extrapolation.)"));
  EXPECT_THAT(said, HasSubstr("NEXT SUMMARY IS FOR UPDATED DATA FROM LOGICAL FILE data"));
  EXPECT_THAT(said, HasSubstr("2 results are judged accurate to 6 figures."));
}

// The update stops at its first message when that cannot be written: the Auxiliary file is not searched after
// the failure.
TEST_F(UpdatedData, TheUpdateStopsAtAFirstMessageThatCannotBeWritten) {
  write_versions({2.0f, 3.0f});
  write_section('y');
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  take_terminal();
  update();
  qvslog(false, 0, 'n', status);
  const std::string said = take_terminal();
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGUDEX)"), 1) << said;
  for (const std::string_view search : {"POSFIL", "PSFILS"}) {
    EXPECT_THAT(said, Not(HasSubstr(search))) << said;
  }
}

TEST_F(UpdatedData, ValuesOfInitialFormulasAreCarriedToTheNextSubinterval) {
  settings.termrd = true;
  zgpf1.nsubint = 2;
  write_versions({2.0f, 3.0f}, 2);
  write_section('y', "GE", true);
  update();
  ASSERT_FALSE(status.failed()) << status.text() << terminal();
  // Subinterval 2 reads version 8 of the extra file.
  const std::string carried = independent("VAL1", "extra.v8");
  EXPECT_NEAR(std::stod(carried.substr(0, carried.find(','))), 2.0, 1e-5);
  EXPECT_EQ(dqinc5::afs(2, 8), 'k');
  EXPECT_THAT(take_terminal(), HasSubstr("NEXT SUMMARY IS FOR UPDATED DATA READ FROM TERMINAL and/or"));
}

// A write over a subset has the subset's size and is labelled with its elements.
TEST_F(UpdatedData, AWriteOverASubsetHasTheSubsetsElements) {
  write_subset_section({0, 2, 1, 1, 2});  // element 0 (the whole subset), subset 2, one mapping entry: 2
  update();
  ASSERT_EQ(status.text(), "") << terminal();
  const ProgramRun listing = run_program("/usr/bin/env", {concat("PYTHONPATH=", source_path("tools")), "python3", "-m",
                                                          "header_array", "data.v2", "VAL1"});
  EXPECT_THAT(listing.output, HasSubstr(R"(VALUE("r2"))"));
  EXPECT_NEAR(std::stod(independent("VAL1")), 3.0, 1e-5);
}

// A value of a write over a subset that fails its range test is named by its element of the subset, not by
// the element at the same place in the coefficient's own set.
TEST_F(UpdatedData, AValueOutOfRangeOfAWriteOverASubsetIsNamedByItsElement) {
  zgirwa();  // the first values out of range of each kind are reported
  dqinc1::allcss(1, status);
  dqinc1::csnind(1) = 1;  // VALUE is over REG
  dqinc1::csstnp(1) = 1;
  dqinc1::csstn(1) = 1;
  write_subset_section({0, 2, 1, 1, 2}, -2.0, "GE");
  update();
  EXPECT_EQ(status.text(), "E-Extrap value out of range");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr(R"(Test that extrapolated values of VALUE GE 0 fails since)")) << said;
  EXPECT_THAT(said, HasSubstr(R"(   VALUE("r2")=)")) << said;
  EXPECT_THAT(said, Not(HasSubstr(R"(VALUE("r1"))"))) << said;
}

TEST_F(UpdatedData, AWriteOverASubsetMustHaveConsistentMappings) {
  for (const auto& [fixed, reason] : std::vector<std::pair<std::vector<int>, std::string>>{
           {{1, 2, 1, 1, 2}, "E-IEINT,NSSMAP error"},  // a single element cannot also be mapped
           {{0, 2, 1, 2, 2, 1}, "E--TYPE: 1  POSITION: 123"}}) {  // two mapping entries announced, one counted
    SCOPED_TRACE(reason);
    write_subset_section(fixed);
    update();
    EXPECT_THAT(status.text(), HasSubstr(reason));
    // The next case starts with its files closed and a clean status.
    Status ignored;
    close_and_free(zgun1.axsun, "keep", ignored);
    for (int k = 0; k < 4; ++k) clseq(zgun1.uxun[static_cast<std::size_t>(k)], "keep", ignored);
    status = Status();
  }
}

// Of a mapping's entries at most 60 are read, so that a record that announces more holds no more than 60; a
// record that holds fewer than it announces is refused.
TEST_F(UpdatedData, AWriteOverASubsetReadsAtMostSixtyMappingEntries) {
  std::vector<int> sixty{0, 2, 70, 70};  // the whole subset, subset 2, 70 entries mapped and announced
  sixty.insert(sixty.end(), 60, 2);
  for (const auto& [fixed, refused] : std::vector<std::pair<std::vector<int>, bool>>{
           {sixty, false}, {{0, 2, 3, 3, 2, 2}, true}}) {
    SCOPED_TRACE(fixed.size());
    write_subset_section(fixed);
    update();
    EXPECT_EQ(status.failed(), refused) << status.text() << terminal();
    if (!refused) {
      EXPECT_NEAR(std::stod(independent("VAL1")), 3.0, 1e-5);
    }
    Status ignored;
    close_and_free(zgun1.axsun, "keep", ignored);
    for (int k = 0; k < 4; ++k) clseq(zgun1.uxun[static_cast<std::size_t>(k)], "keep", ignored);
    status = Status();
    take_terminal();
  }
}

// The final version of a text data file, and of the data read from the terminal, is a text file with the
// extrapolated reals and the integers of calculation 1, each array under its heading.
TEST_F(UpdatedData, TextDataGetTheirValuesAsText) {
  dqinc1::allrd(1, status);
  for (const auto& [row, flno, file] : {std::tuple{kData, kData, "data.v2"}, std::tuple{2, -1, "extra.v2"}}) {
    SCOPED_TRACE(file);
    settings.termup = true;
    dqinc5::fludst(row) = 'y';
    write_versions({2.0f, 3.0f}, row);
    std::filesystem::remove(file);
    write_text_section(row, flno);
    update();
    ASSERT_EQ(status.text(), "") << terminal();
    std::ifstream text(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    const auto at = [&](std::string_view part) {
      return std::ranges::find_if(lines, [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    ASSERT_NE(at("Values of the data"), lines.end()) << testing::PrintToString(lines);
    // The how-much-data lines, each followed by its values.
    const auto reals = at(" 2  real ;");
    ASSERT_NE(reals, lines.end()) << testing::PrintToString(lines);
    std::vector<double> values;
    for (auto line = std::next(reals); line != lines.end() && values.size() < 2; ++line) {
      std::istringstream numbers(*line);
      for (double value; numbers >> value;) values.push_back(value);
    }
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 2.0, 1e-5);
    EXPECT_NEAR(values[1], 3.0, 1e-5);
    const auto integers = at(" 2  integer ;");
    ASSERT_NE(integers, lines.end()) << testing::PrintToString(lines);
    std::vector<int> counts;
    for (auto line = std::next(integers); line != lines.end() && counts.size() < 2; ++line) {
      std::istringstream numbers(*line);
      for (int value; numbers >> value;) counts.push_back(value);
    }
    EXPECT_THAT(counts, ElementsAre(4, 5));
    close_and_free(zgun1.axsun, "keep", status);
  }
}

// The values on a text data file are labelled with their elements unless the run asks for no element labels.
TEST_F(UpdatedData, TextDataAreLabelledUnlessNoElementLabelsAreAsked) {
  dqinc1::allrd(1, status);
  settings.termup = true;
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "no element labels" : "element labels");
    options.no_element_labels = plain;
    write_versions({2.0f, 3.0f});
    std::filesystem::remove("data.v2");
    write_text_section(kData, kData);
    update();
    ASSERT_EQ(status.text(), "") << terminal();
    close_and_free(zgun1.axsun, "keep", status);
    std::ifstream text("data.v2");
    const std::string written(std::istreambuf_iterator<char>(text), {});
    ASSERT_THAT(written, HasSubstr(" 2  real ;"));
    ASSERT_THAT(written, HasSubstr(" 2  integer ;"));
    // The elements are named only in the labels; the values and the headings hold no element name.
    EXPECT_EQ(written.find("r1") != std::string::npos, !plain) << written;
    EXPECT_EQ(written.find("r2") != std::string::npos, !plain) << written;
  }
}

// The heading of an array on a text data file comes before its values are looked for: a coefficient of neither
// type gets its heading alone, and one that the model does not have has its heading before the refusal, as has a
// spreadsheet layout of values from no file.
TEST_F(UpdatedData, AnArrayOnATextFileHasItsHeadingBeforeItsValues) {
  dqinc1::allrd(1, status);
  settings.termup = true;
  for (const auto& [name, type, flno, orientation, refusal] :
       {std::tuple{"VALUE", "x", kData, 'r', ""}, std::tuple{"NOSUCH", "r", kData, 'r', "E-Unknown coefficient NOSUCH"},
        std::tuple{"VALUE", "r", 0, 's', "E-Unexpected FLNO"}}) {
    SCOPED_TRACE(concat(name, " ", std::string(1, orientation)));
    write_versions({2.0f, 3.0f});
    std::filesystem::remove("data.v2");
    open_section();
    write(key("sf").integer(kData).integer(kData).text("t"));
    write(key("wr"));
    write_form("s", flno, "VAL1", type, name, "y", "y");
    close_section();
    dqinc1::rdtxor(1) = orientation;
    dqinc1::rdlnm(1) = "Values of the data";
    update();
    EXPECT_THAT(status.text(), ::testing::StartsWith(refusal)) << terminal();
    // A refused update leaves its files open.
    Status ignored;
    close_and_free(zgun1.axsun, "keep", ignored);
    for (int k = 0; k < 4; ++k) clseq(zgun1.uxun[static_cast<std::size_t>(k)], "keep", ignored);
    std::ifstream text("data.v2");
    const std::string written(std::istreambuf_iterator<char>(text), {});
    EXPECT_THAT(written, HasSubstr(concat(" ! Values of ", name)));
    EXPECT_THAT(written, HasSubstr(" ! [Values of the data]"));
    EXPECT_THAT(written, Not(HasSubstr(" real ;")));
    status = Status();
    take_terminal();
  }
}

// A data file whose updated version is not wanted gets nothing, and its calculations' versions are done with.
TEST_F(UpdatedData, ADataFileNotWantedIsPassedOver) {
  dqinc5::fludst(kData) = 'n';
  write_versions({2.0f, 3.0f});
  write_section('y');
  update();
  ASSERT_EQ(status.text(), "") << terminal();
  const ProgramRun listing = run_program("/usr/bin/env", {concat("PYTHONPATH=", source_path("tools")), "python3", "-m",
                                                          "header_array", "data.v2"});
  EXPECT_THAT(listing.output, Not(HasSubstr("VAL1")));
  // The echo of openings is left as the calculations' versions were opened.
  EXPECT_FALSE(qvefo());
  for (int version = 5; version <= 7; ++version) {
    EXPECT_EQ(dqinc5::afs(kData, version), 'd');
    EXPECT_FALSE(file_exists(concat("data.v", qvaitc(version))));
  }
}

// The opening of a final version is echoed; the openings of the versions between subintervals follow the echo
// of the calculations' versions, which is off here.
TEST_F(UpdatedData, OnlyTheOpeningOfAFinalVersionIsEchoed) {
  const struct {
    int ksint;
    int nsubint;
    std::string_view opening;
    bool echoed;
  } cases[] = {{1, 2, "(Opened new header file 'data.v8'.)", false},
               {2, 2, "(Opened, for writing, header file 'data.v2'.)", true},
               {1, 1, "(Opened, for writing, header file 'data.v2'.)", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ksint << " of " << c.nsubint);
    zgpf1.ksint = c.ksint;
    zgpf1.nsubint = c.nsubint;
    write_versions({2.0f, 3.0f});
    write_section('y');
    take_terminal();
    update();
    ASSERT_EQ(status.text(), "") << terminal();
    const std::string said = take_terminal();
    EXPECT_EQ(said.find(c.opening) != std::string::npos, c.echoed) << said;
    EXPECT_THAT(said, Not(HasSubstr("'data.v5'")));
    close_and_free(zgun1.axsun, "keep", status);
  }
}

// The writes of real data are echoed in the first and the last subinterval, whatever echo the run had before;
// in a subinterval between them they follow the echo of the calculations' reads, which is off here.
TEST_F(UpdatedData, TheWritesOfRealDataAreEchoedInTheFirstAndLastSubintervals) {
  const struct {
    int ksint;
    int nsubint;
    bool echoed;
  } cases[] = {{1, 1, true}, {1, 3, true}, {2, 3, false}, {3, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ksint << " of " << c.nsubint);
    zgpf1.ksint = c.ksint;
    zgpf1.nsubint = c.nsubint;
    write_versions({2.0f, 3.0f});
    write_section('y');
    qvseha("off", status);
    take_terminal();
    update();
    ASSERT_EQ(status.text(), "") << terminal();
    const std::string said = take_terminal();
    EXPECT_EQ(said.find(R"((Written real array, size 2, header "VAL1".))") != std::string::npos, c.echoed) << said;
    EXPECT_THAT(said, Not(HasSubstr(R"((Read real array, size 2, header "VAL1".))")));
    close_and_free(zgun1.axsun, "keep", status);
  }
}

// What a record of the section holds comes from the Auxiliary Statement file: a value it cannot hold is refused
// as the file's fault.
TEST_F(UpdatedData, ADamagedRecordOfADataFileIsRefused) {
  dqinc5::allst("d", 1, status);
  dqinc5::numst = 1;
  dqinc5::ssz(1) = 2;
  dqinc5::elad(1) = 1;
  const struct {
    OutputRecord record;
    std::string_view refusal;
  } cases[] = {{key("ef").text("x"), "E-Unexpected EFACT"},
               {key("sn").integer(2).text("CNT1", 4), "E-Unexpected set number"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    write_versions({2.0f, 3.0f});
    open_section();
    write(key("sf").integer(kData).integer(kData).text("h"));
    write(c.record);
    close_section();
    update();
    EXPECT_EQ(status.text(), c.refusal);
    EXPECT_THAT(take_terminal(), HasSubstr("The Auxiliary files are damaged."));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    Status ignored;
    for (const int unit : zgun1.uxun) clseq(unit, "delete", ignored);
    close_and_free(zgun1.axsun, "keep", ignored);
    status = Status();
  }
}

// The record that follows "wm" is read before the form of the data file is looked at: outside a data file a
// damaged one is refused for what it holds.
TEST_F(UpdatedData, TheRecordAfterAMappingsKeyIsReadFirst) {
  const struct {
    std::string_view kind;
    std::string_view refusal;
  } cases[] = {{"wm", "E-Expect WRMAPC2=c but found x"}, {"wr", "E-Unexpected WRFLTP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    open_section();
    write(key(c.kind));
    write(OutputRecord::tagged().text("x"));
    close_section();
    update();
    EXPECT_EQ(status.text(), c.refusal);
    Status ignored;
    close_and_free(zgun1.axsun, "keep", ignored);
    status = Status();
    take_terminal();
  }
}

// A mapping is copied whole from the first calculation: a version that holds another number of its strings is
// refused as damaged, like any other file of the run that does not hold what the model says.
TEST_F(UpdatedData, AMappingOfTheWrongLengthIsRefused) {
  for (int k = 1; k <= 3; ++k) {
    const int unit = new_unit("CALC", status);
    opflpn(unit, dqinc5::afn(kData, k + 4).str(), "new", "header", status);
    put_strings(unit, "MAP1", std::vector<std::string>{"r1"}, 12, "a mapping", status);
    close_and_free(unit, "keep", status);
  }
  const int final_version = new_unit("FINAL", status);
  opflpn(final_version, dqinc5::afn(kData, 2).str(), "new", "header", status);
  close_and_free(final_version, "keep", status);
  open_section();
  write(key("sf").integer(kData).integer(kData).text("h"));
  write(key("wm"));
  write(OutputRecord::tagged().text("c"));
  write_form("s", kData, "MAP1", "i", "COUNT", "y", "n");
  close_section();
  ASSERT_FALSE(status.failed()) << status.text();
  update();
  EXPECT_EQ(status.text(), "E-Unexpected number of strings read");
  EXPECT_THAT(take_terminal(), HasSubstr("The Auxiliary files are damaged."));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

// A mapping of a text data file is copied from the first calculation as its strings, one on a line, after the
// line that tells how many there are and how long.
TEST_F(UpdatedData, AMappingOnATextFileIsWrittenAsItsStrings) {
  dqinc1::allrd(1, status);
  settings.termup = true;
  for (int k = 1; k <= 3; ++k) {
    const int unit = new_unit("CALC", status);
    opflpn(unit, dqinc5::afn(kData, k + 4).str(), "new", "header", status);
    put_strings(unit, "MAP1", std::vector<std::string>{"r2", k == 1 ? "r1" : "other"}, 12, "a mapping", status);
    close_and_free(unit, "keep", status);
  }
  std::filesystem::remove("data.v2");
  open_section();
  write(key("sf").integer(kData).integer(kData).text("t"));
  write(key("wm"));
  write(OutputRecord::tagged().text("c"));
  write_form("s", kData, "MAP1", "i", "COUNT", "y", "n");
  close_section();
  dqinc1::rdtxor(1) = 'r';
  dqinc1::rdlnm(1) = "The mapping";
  update();
  ASSERT_EQ(status.text(), "") << terminal();
  std::ifstream text("data.v2");
  const std::string written(std::istreambuf_iterator<char>(text), {});
  EXPECT_THAT(written, HasSubstr(" ! [The mapping]")) << written;
  EXPECT_THAT(written, HasSubstr("2 strings length 12 ;\nr2\nr1\n")) << written;
  EXPECT_THAT(written, Not(HasSubstr("other"))) << written;
}

// Before the post-simulation job, the data it carries are read from the extra file: where each record says they
// came from must agree with the file they are written to.
TEST_F(UpdatedData, TheDataCarriedToThePostSimulationJobMustComeFromTheirFile) {
  psimmod1::dopostsimpass1 = true;
  const struct {
    int wrfn;  // 0: the extra file
    int flno;
    char inread;
    std::string_view refusal;
  } cases[] = {{kData, 2, 'y', "E-Expect WRFN=FLNO here"},
               {kData, kData, 'n', R"(E-Expect INREAD="y" or "f" here)"},
               {0, kData, 'y', "E-expect FLNO=-1 here"},
               {0, -1, 'f', R"(E-Expect INREAD="n" here)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    write_versions({2.0f, 3.0f}, 2);
    write_versions({2.0f, 3.0f});
    open_section();
    write(key("sf").integer(0).integer(c.wrfn).text("h"));
    write(key("wr"));
    write_form("s", c.flno, "VAL1", "r", "VALUE", std::string(1, c.inread), "y");
    close_section();
    take_terminal();
    update();
    EXPECT_EQ(status.text(), c.refusal);
    EXPECT_THAT(take_terminal(), HasSubstr("The Auxiliary files are damaged."));
    Status ignored;
    close_and_free(zgun1.axsun, "keep", ignored);
    for (int k = 0; k < 4; ++k) clseq(zgun1.uxun[static_cast<std::size_t>(k)], "keep", ignored);
    status = Status();
  }
}

// Element names that cannot be read from the first calculation's version are not written.
TEST_F(UpdatedData, ElementNamesThatCannotBeReadAreNotWritten) {
  dqinc5::allst("d", 1, status);
  dqinc5::numst = 1;
  dqinc5::ssz(1) = 2;
  dqinc5::elad(1) = 1;
  write_versions({2.0f, 3.0f});
  open_section();
  write(key("sf").integer(kData).integer(kData).text("h"));
  write(key("el").integer(1).text("NONE", 4));
  close_section();
  update();
  ASSERT_TRUE(status.failed());
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: GETCVC)"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGUDEX)"));
  EXPECT_THAT(said, Not(HasSubstr("PUTCV")));
}

// The set information of a data file passed over is not copied: no output is open to take it.
TEST_F(UpdatedData, ADataFileNotWantedGetsNoSetInformation) {
  dqinc5::fludst(kData) = 'n';
  dqinc5::allst("d", 1, status);
  dqinc5::numst = 1;
  dqinc5::ssz(1) = 2;
  write_versions({2.0f, 3.0f});
  open_section();
  write(key("sf").integer(kData).integer(kData).text("h"));
  write(key("sn").integer(1).text("CNT1", 4));
  write(key("el").integer(1).text("VAL1", 4));
  close_section();
  update();
  ASSERT_EQ(status.text(), "") << terminal();
  EXPECT_EQ(connection(zgun1.uxun[3]), nullptr);
  for (int version = 5; version <= 7; ++version) EXPECT_EQ(dqinc5::afs(kData, version), 'd');
}

// A lone calculation between subintervals leaves a text data file's values where its last pass wrote them:
// there is no intermediate version of the extra file to put them in, and its version 2, the updated terminal
// data, is not named in a run without them.
TEST_F(UpdatedData, OneCalculationPassesATextFileOverBetweenSubintervals) {
  zgpf1.nmstsl = 1;
  zgpf1.nsubint = 2;
  dqinc1::allrd(1, status);
  dqinc5::afn(2, 2) = "";
  write_text_section(kData, kData);
  update();
  ASSERT_EQ(status.text(), "") << terminal();
  EXPECT_EQ(connection(zgun1.uxun[0]), nullptr);
  EXPECT_EQ(connection(zgun1.uxun[3]), nullptr);
  EXPECT_EQ(dqinc5::afs(kData, 5), 'n');
  EXPECT_EQ(dqinc5::afs(2, 8), 'n');
}

// Between subintervals a text data file's values go to the extra file's version for the next subinterval,
// also in a run that reads no data from the terminal: that version is made at the start of the section.
TEST_F(UpdatedData, ATextDataFileIsCarriedToTheNextSubintervalWithoutTerminalData) {
  zgpf1.nsubint = 2;
  dqinc1::allrd(1, status);
  dqinc5::flsm(kData) = true;
  dqinc5::fltyp(kData) = "old";
  dqinc5::flfm(kData) = 't';
  settings.termrd = false;
  write_versions({2.0f, 3.0f});
  std::filesystem::remove("extra.v8");
  open_section();
  write(key("st"));
  write(key("sf").integer(kData).integer(kData).text("t"));
  write(key("wr"));
  write_form("s", kData, "VAL1", "r", "VALUE", "y", "y");
  close_section();
  dqinc1::rdtxor(1) = 'r';
  dqinc1::rdlnm(1) = "Values of the data";
  update();
  ASSERT_EQ(status.text(), "") << terminal();
  const std::string carried = independent("VAL1", "extra.v8");
  EXPECT_NEAR(std::stod(carried.substr(0, carried.find(','))), 2.0, 1e-5);
  EXPECT_EQ(dqinc5::afs(kData, 8), 'k');
}

// The extra file's version for the next subinterval must have a name in each way that "st" treats it: also
// where one calculation only marks it, for the post-simulation job, so that no version without a name is left
// for the end of the subinterval to delete.
TEST_F(UpdatedData, TheExtraFilesNextVersionMustBeNamedWhereverItIsPrepared) {
  settings.termrd = true;
  dqinc5::afn(2, 8) = "";
  const struct {
    int nmstsl;
    int nsubint;
    bool postsim;
  } cases[] = {{3, 2, false}, {3, 1, true}, {1, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nmstsl << " " << c.nsubint << " " << c.postsim);
    zgpf1.nmstsl = c.nmstsl;
    zgpf1.nsubint = c.nsubint;
    psimmod1::dopostsimpass1 = c.postsim;
    dqinc5::afs(2, 8) = 'n';
    open_section();
    write(key("st"));
    write(key("dn"));
    clseq(zgun1.axsun, "keep", status);
    opflpn(zgun1.axsun, "sim.axs", "old", "unformatted", status);
    ASSERT_FALSE(status.failed()) << status.text();
    update();
    EXPECT_EQ(status.text(), "E-AFN problem");
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr("[AFN(2,8) is blank.]"));
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCFN)"));
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGUDEX)"));
    EXPECT_EQ(dqinc5::afs(2, 8), 'n');
    Status ignored;
    close_and_free(zgun1.axsun, "keep", ignored);
    status = Status();
  }
}

// The rows of a data file come from the Auxiliary Statement file: one outside the table is refused before use.
TEST_F(UpdatedData, AFileRowOutsideTheTableIsRefused) {
  for (const auto& [rdfn, wrfn] : {std::pair{3, 1}, std::pair{1, -1}, std::pair{-5, 0}, std::pair{1, 40}}) {
    SCOPED_TRACE(testing::Message() << rdfn << " " << wrfn);
    open_section();
    write(key("sf").integer(rdfn).integer(wrfn).text("h"));
    close_section();
    update();
    EXPECT_EQ(status.text(), "E-Unexpected RDFN or WRFN");
    Status ignored;
    close_and_free(zgun1.axsun, "keep", ignored);
    status = Status();
    take_terminal();
  }
}

TEST_F(UpdatedData, DebugOption84ReportsTheAccuracyOfEveryComponent) {
  zgdebg::debg(84) = true;
  write_versions({2.0f, 3.0f});
  write_section('y');
  update();
  ASSERT_EQ(status.text(), "") << terminal();
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr(R"( Coefficient "VALUE")"));
  // Both components converge; the code is the one the summary counts them under.
  const std::string code(convergence_label(3));
  EXPECT_THAT(said, HasSubstr(concat(" Component number 1: 6 figures agree, code ", code, ".")));
  EXPECT_THAT(said, HasSubstr(concat(" Component number 2: 6 figures agree, code ", code, ".")));
  EXPECT_THAT(said, Not(HasSubstr(R"( Coefficient "COUNT")")));
}

// Solutions that drift apart by the largest reals extrapolate beyond them: the update fails, and debug option
// 44 shows the values behind the problem.
TEST_F(UpdatedData, AnArithmeticProblemIsReportedWithItsValues) {
  zgdebg::debg(44) = true;
  write_versions({}, kData, {{3.0e38f, 1.0f}, {-3.0e38f, 1.0f}, {3.0e38f, 1.0f}});
  write_section('y', "GE", false);
  update();
  EXPECT_EQ(status.text(), "E-Arithmetic problem encountered during routine ZGUDEX");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr(R"(** Arith prob with comp 1 of Coefficient "VALUE")"));
  // The component is named by the elements of its arguments.
  EXPECT_THAT(said, HasSubstr("  of VALUE(r1)."));
  EXPECT_THAT(said, HasSubstr("NMSTSL=3. First 2 results are"));
  EXPECT_THAT(said, HasSubstr("Third result is"));
}

// A problem in a later component: with two calculations the two results and the extrapolated one are shown;
// with three, also the figures agreeing and the values of the component before it.
TEST_F(UpdatedData, AnArithmeticProblemInALaterComponentShowsTheComponentBefore) {
  const struct {
    int nmstsl;
    float first, second;  // the first two calculations' values of component 2; the third is 3.0e38
    std::vector<std::string> shown, not_shown;
  } cases[] = {
      {2, -3.0e38f, 3.0e38f,
       {R"(** Arith prob with comp 2 of Coefficient "VALUE")", "  of VALUE(r2).", "NMSTSL=2. Results are ",
        "Extrapolated result is "},
       {"NMSTSL=3.", "Third result is", "figures agree, code", "previous comp"}},
      {3, 3.0e38f, -3.0e38f,
       {R"(** Arith prob with comp 2 of Coefficient "VALUE")", "  of VALUE(r2).", "NMSTSL=3. First 2 results are ",
        "Third result is ", "figures agree, code ", "Last 2 results for previous comp are 0.50000000 and 0.50000000.",
        "Extrapolated result for previous comp is "},
       {"NMSTSL=2.", "comp 1 of"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nmstsl);
    zgpf1.nmstsl = c.nmstsl;
    zgdebg::debg(44) = true;
    write_versions({}, kData, {{0.5f, c.first}, {0.5f, c.second}, {0.5f, 3.0e38f}});
    write_section('y', "GE", false);
    context_.range = {};
    take_terminal();
    update();
    EXPECT_EQ(status.text(), "E-Arithmetic problem encountered during routine ZGUDEX");
    const std::string said = take_terminal();
    for (const std::string& line : c.shown) EXPECT_THAT(said, HasSubstr(line)) << said;
    for (const std::string& line : c.not_shown) EXPECT_THAT(said, Not(HasSubstr(line))) << said;
    Status ignored;
    close_and_free(zgun1.axsun, "keep", ignored);
    for (int k = 0; k < 4; ++k) clseq(zgun1.uxun[static_cast<std::size_t>(k)], "keep", ignored);
    status = Status();
  }
}

TEST_F(UpdatedData, WithoutExtrapolationTheFirstCalculationIsCopied) {
  write_versions({2.0f, 3.0f});
  write_section('n');
  update();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(independent("VAL1"), "4.0,5.0");  // 2 + 8/4 and 3 + 8/4
  // Values that are not extrapolated are not judged: nothing is counted, though three calculations were made.
  const auto sum = [](const auto& counts) { return std::accumulate(counts.begin(), counts.end(), 0); };
  EXPECT_EQ(sum(updated_data_accuracy::all.count), 0);
  EXPECT_EQ(sum(updated_data_accuracy::all.by_figures), 0);
}

// The buffer of a record holds the values of every calculation. When there is no memory for it, the update
// reports its own allocation failure, as it reports any other.
TEST_F(UpdatedData, NoMemoryForTheValuesOfARecordIsTheUpdatesAllocationFailure) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  write_versions({2.0f, 3.0f});
  write_section('y');
  take_terminal();
  dqinc5::ssz(1) = 1 << 27;  // room for four times 2^27 values: 2 GiB, more than the limit leaves
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    update();
  }
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("%% Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGUDEX)"));
  EXPECT_THAT(said, Not(HasSubstr("ARRAY")));
}

// The long name of a write record, and the labels and messages of its values, take memory of their own. When
// there is none for the long name, that is the update's allocation failure, reported with its trace, as any other.
TEST_F(UpdatedData, NoMemoryForTheLongNameOfARecordIsTheUpdatesAllocationFailure) {
  write_versions({2.0f, 3.0f});
  open_section();
  write(key("sf").integer(kData).integer(kData).text("h"));
  write(key("wr"));
  const std::string long_name(40, 'v');  // its text takes 41 bytes, a size that nothing before it asks for
  write_form("s", kData, "VAL1", "r", "VALUE", "y", "y", long_name);
  close_section();
  take_terminal();
  EXPECT_FALSE(allocations::throws_when_refused(long_name.size() + 1, [&] { update(); }));
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("%% Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)"));
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGUDEX)"), 1) << said;
}

// The integers of a set are read into work memory of the set's size. When there is no memory for them, the
// update reports its own allocation failure, as it reports any other.
TEST_F(UpdatedData, NoMemoryForTheIntegersOfASetIsTheUpdatesAllocationFailure) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  dqinc5::allst("d", 1, status);
  dqinc5::numst = 1;
  write_versions({2.0f, 3.0f});
  open_section();
  write(key("sf").integer(kData).integer(kData).text("h"));
  write(key("sn").integer(1).text("CNT1", 4));
  close_section();
  take_terminal();
  dqinc5::ssz(1) = 1 << 27;  // room for 2^27 integers: 512 MiB, more than the limit leaves
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    update();
  }
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("%% Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGUDEX)"));
  EXPECT_THAT(said, Not(HasSubstr("PUTIV")));
}

// The update makes the names of the files it opens, its messages and summaries in memory. Every allocation
// that it makes is refused in turn, on a sound update and on one whose value is out of range: each refusal is
// the update's own failure, traced once under its name, and no std::bad_alloc leaves it.
TEST_F(UpdatedData, EveryAllocationIsTheUpdatesOwnFailure) {
  write_section('y');
  const std::pair<float, std::string_view> cases[] = {{2.0f, ""}, {-2.0f, "E-Extrap value out of range"}};
  for (const auto& [given_limit, outcome] : cases) {
    SCOPED_TRACE(outcome);
    // A copy of its own: the sanitizer build's compiler does not let a lambda capture a structured binding.
    const float limit = given_limit;
    const auto run = [&](std::size_t size) {
      status.clear();
      context_.range.in_range = true;
      for (int version = 1; version <= 9; ++version) dqinc5::afs(kData, version) = 'n';
      write_versions({limit, 3.0f});
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { update(); });
      Status closing;
      for (const int unit : zgun1.uxun) {
        if (connection(unit) != nullptr) clseq(unit, "keep", closing);
      }
      return refusal;
    };
    int refused = 0;
    for (std::size_t size = 1; size <= 1100; ++size) {
      const allocations::Refusal refusal = run(size);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGUDEX)"), 1) << said;
    }
    EXPECT_GT(refused, 0);
    run(0);
    EXPECT_EQ(status.text(), outcome) << terminal();
  }
}

TEST_F(UpdatedData, AnExtrapolatedValueOutOfRangeEndsTheUpdate) {
  write_versions({-2.0f, 3.0f});
  write_section('y');
  update();
  EXPECT_EQ(status.text(), "E-Extrap value out of range");
  EXPECT_FALSE(context_.range.in_range);
  EXPECT_THAT(terminal(), HasSubstr("  Extrapolated values of at least one coefficient are\n   not in the required range.\n"
                                    "  (See the earlier message(s) referring to \"test that extrapolated value\".)\n"));
}

// Which of the calculations' versions of a data file are kept when the file is finished ("ef" asks for their
// deletion here): the last one with SUP 'l', all of them with SUP 'a' or debug option 173.
TEST_F(UpdatedData, TheCalculationsVersionsAreKeptAsAsked) {
  const struct {
    char sup;
    bool debug173;
    std::string_view marks;  // of versions 5, 6 and 7
  } cases[] = {{'n', false, "ddd"}, {'l', false, "ddk"}, {'a', false, "kkk"}, {'n', true, "kkk"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(std::string(1, c.sup), c.debug173 ? " with 173" : ""));
    options.sup = c.sup;
    zgdebg::debg(173) = c.debug173;
    write_versions({2.0f, 3.0f});
    write_section('y');
    update();
    ASSERT_FALSE(status.failed()) << status.text() << terminal();
    for (int version = 5; version <= 7; ++version) {
      const char mark = c.marks[static_cast<std::size_t>(version - 5)];
      EXPECT_EQ(dqinc5::afs(kData, version), mark) << version;
      EXPECT_EQ(file_exists(concat("data.v", qvaitc(version))), mark == 'k') << version;
    }
    close_and_free(zgun1.axsun, "keep", status);
  }
}

// The figures of accuracy asked for are held within 0 and the figures the machine gives.
TEST_F(UpdatedData, TheFiguresAskedForAreClipped) {
  const struct {
    int asked, held;
  } cases[] = {{9, 6}, {-1, 0}, {4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    dqinc1::reqf = c.asked;
    write_versions({2.0f, 3.0f});
    write_section('y');
    update();
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(dqinc1::reqf, c.held);
    close_and_free(zgun1.axsun, "keep", status);
  }
}

// Only three calculations are judged: with two, nothing is tallied and no summary is printed; with three and a
// single data file, its own summary is printed and the summary of all updated data is not.
TEST_F(UpdatedData, OnlyThreeCalculationsAreSummarised) {
  for (const int nmstsl : {2, 3}) {
    SCOPED_TRACE(nmstsl);
    zgpf1.nmstsl = nmstsl;
    write_versions({2.0f, 3.0f});
    write_section('y');
    take_terminal();
    update();
    ASSERT_FALSE(status.failed()) << status.text();
    const std::string said = take_terminal();
    EXPECT_EQ(occurrences(said, "NEXT SUMMARY IS FOR UPDATED DATA FROM LOGICAL FILE data"), nmstsl == 3 ? 1 : 0)
        << said;
    EXPECT_THAT(said, Not(HasSubstr("NEXT SUMMARY IS FOR ALL UPDATED DATA")));
    EXPECT_EQ(updated_data_accuracy::all.count[3], nmstsl == 3 ? 2 : 0);
    EXPECT_EQ(updated_data_accuracy::all.by_figures[6], nmstsl == 3 ? 2 : 0);
    close_and_free(zgun1.axsun, "keep", status);
  }
}

// A range test must be followed by the write it tests.
TEST_F(UpdatedData, ARangeTestBeforeAnythingButAWriteIsRefused) {
  write_versions({2.0f, 3.0f});
  open_section();
  write(key("sf").integer(kData).integer(kData).text("h"));
  write(key("cv").text("GE", 2).text("0", 20));
  write(key("sn").integer(1).text("CNT1", 4));
  close_section();
  update();
  EXPECT_EQ(status.text(), "E-Expect write after cv");
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGUDEX)"));
}

// A value out of range with automatic accuracy on: the update finishes and asks for the subinterval again.
TEST_F(UpdatedData, AValueOutOfRangeUnderAutomaticAccuracyAsksForTheSubintervalAgain) {
  zgrcw1.automatic_accuracy = cplog4.automatic_accuracy = true;
  write_versions({-2.0f, 3.0f});
  write_section('y');
  update();
  EXPECT_EQ(status.text(), "");
  EXPECT_FALSE(context_.range.contsi);
  EXPECT_THAT(terminal(), Not(HasSubstr("not in the required range")));
}

// Under automatic accuracy one value out of range asks for the subinterval again, whatever the range tests of
// the coefficients written after it find.
TEST_F(UpdatedData, AValueOutOfRangeAsksForTheSubintervalAgainWhateverTheLaterTestsFind) {
  zgrcw1.automatic_accuracy = cplog4.automatic_accuracy = true;
  for (const bool failing_first : {true, false}) {
    SCOPED_TRACE(failing_first ? "failing first" : "failing last");
    // Two headers of VALUE, one of them converging on a value below 0.
    for (int k = 1; k <= 3; ++k) {
      const int unit = new_unit("CALC", status);
      opflpn(unit, dqinc5::afn(kData, k + 4).str(), "new", "header", status);
      const float step = static_cast<float>(8.0 / (dqinc5::mstsl(k) * dqinc5::mstsl(k)));
      const std::vector<float> failing{-2.0f + step, 3.0f + step}, passing{2.0f + step, 3.0f + step};
      put7r(unit, "VAL1", failing_first ? failing : passing, ArrayBlock::whole({2, 1, 1, 1, 1, 1, 1}),
            "values", false, status);
      put7r(unit, "VAL2", failing_first ? passing : failing, ArrayBlock::whole({2, 1, 1, 1, 1, 1, 1}),
            "values", false, status);
      close_and_free(unit, "keep", status);
    }
    const int final_version = new_unit("FINAL", status);
    opflpn(final_version, dqinc5::afn(kData, 2).str(), "new", "header", status);
    close_and_free(final_version, "keep", status);
    open_section();
    write(key("sf").integer(kData).integer(kData).text("h"));
    for (const std::string_view header : {"VAL1", "VAL2"}) {
      write(key("cv").text("GE", 2).text("0", 20));
      write(key("wr"));
      write_form("s", kData, header, "r", "VALUE", "y", "y");
    }
    close_section();
    ASSERT_FALSE(status.failed()) << status.text();
    context_.range = {};
    take_terminal();
    update();
    EXPECT_EQ(status.text(), "");
    EXPECT_FALSE(context_.range.contsi);
    EXPECT_THAT(take_terminal(), HasSubstr("(Will redo this subinterval.)"));
    close_and_free(zgun1.axsun, "keep", status);
  }
}

TEST_F(UpdatedData, OneCalculationLeavesTheDataAsTheLastPassWroteThem) {
  zgpf1.nmstsl = 1;
  write_versions({2.0f, 3.0f});
  write_section('y');
  update();
  EXPECT_FALSE(status.failed()) << status.text();
  const ProgramRun listing = run_program("/usr/bin/env", {concat("PYTHONPATH=", source_path("tools")), "python3", "-m",
                                                          "header_array", "data.v2"});
  EXPECT_THAT(listing.output, Not(HasSubstr("VAL1")));
  EXPECT_TRUE(file_exists("data.v5"));
}

}  // namespace
}  // namespace yarv::test

/*
 * Checks the writers that put coefficients out as GAMS statements and sets out as GAMS, text or
 * header files. Coefficients go through gams(), which returns the lines written, and parsed()
 * turns these back into values to show that nothing is lost. Sets are written and then read again
 * with the library's own readers. The last test writes all sets in two passes, an ordinary one and
 * a post-simulation one, and looks for each set under the header it should have got.
 */
#include <cstdlib>
#include <map>

#include "files/files.h"
#include "tests/textio/text_fixture.h"

namespace yarv::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// The default x has more than ten characters in its name, one zero, and values from very small to
// large, so that one statement shows how each is treated.
class GamsAndSetWrites : public TextTest {
 protected:
  Lines gams(const NamedValues& values, std::string_view description = "") {
    return written_by([&](int unit) { zgwrig(unit, values, tables, false, description, status); });
  }

  // What a reader of the GAMS form takes from the statement: the quoted elements of each value and the value.
  static std::map<std::string, float> parsed(const Lines& lines) {
    std::map<std::string, float> values;
    for (const std::string& line : lines) {
      // Only lines of values begin with a quote. The headings, the blank lines and the value of a
      // scalar, which has no elements, are passed over.
      if (line.empty() || line[0] != '"') continue;
      const std::size_t end = line.rfind('"');
      // The key runs to the last quote, as in "USA"."food" with its quotes. strtof skips the
      // blanks after it and stops at the closing bracket.
      values[line.substr(0, end + 1)] = std::strtof(line.c_str() + end + 1, nullptr);
    }
    return values;
  }

  int open_header_file(const std::string& name, std::string_view status_word) {
    const int unit = new_unit("TEST", status);
    EXPECT_TRUE(opflpn(unit, name, status_word, "header", status));
    return unit;
  }

  // The first argument runs fastest: the value for ROW and food is at 2, the one for USA and
  // manufactures at 3.
  std::vector<float> values{0.1f, -2.5f, 0.0f, 1.5f, 1e-20f, 123456.789f};
  NamedValues x{.reals = values,
                .dims = shape_of({3, 2}),
                .name = "X23456789012",
                .narg = 2,
                .sets = shape_of({kReg, kCom})};
};

// The name is cut to ten characters. The zero for ROW and food has no line, while 1e-20 is small
// but not zero and keeps its own.
TEST_F(GamsAndSetWrites, ACoefficientAsAParameterStatement) {
  const Lines lines = gams(x);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(lines, ElementsAre(" ", "PARAMETER X234567890(REG,COM)  /", " ",  //
                                 R"("USA"."food"    0.100000001490E+00)",     //
                                 R"("EU"."food"   -0.250000000000E+01)",      //
                                 R"("USA"."manufactures"    0.150000000000E+01)",
                                 R"("EU"."manufactures"    0.999999968266E-20)",
                                 R"("ROW"."manufactures"    0.123456789062E+06)", " ", "/;"));
  const std::map<std::string, float> back = parsed(lines);
  // Six values less the one zero.
  EXPECT_EQ(back.size(), 5U);
  for (const auto& [key, index] : {std::pair{R"("USA"."food")", 0},
                                   {R"("EU"."food")", 1},
                                   {R"("USA"."manufactures")", 3},
                                   {R"("EU"."manufactures")", 4},
                                   {R"("ROW"."manufactures")", 5}}) {
    // Exact equality can be asked for: twelve significant digits are more than the nine that bring
    // any float back unchanged.
    EXPECT_EQ(back.at(key), values[static_cast<std::size_t>(index)]) << key;
  }
}

// Zeros are left out, but an array of nothing else still gets the line of its last value, so the
// statement is never without data.
TEST_F(GamsAndSetWrites, ZerosIntegersAndScalars) {
  std::vector<float> zeros(6, 0.0f);
  NamedValues zero = x;
  zero.reals = zeros;
  EXPECT_THAT(gams(zero), ElementsAre(" ", "PARAMETER X234567890(REG,COM)  /", " ",
                                      R"("ROW"."manufactures"    0.000000000000E+00)", " ", "/;"));
  // Type 'i' takes the values from integers; the zero for food is dropped as it is for reals.
  const std::vector<int> integers{0, 7};
  EXPECT_THAT(
      gams({.type = 'i',
            .integers = integers,
            .dims = shape_of({2}),
            .name = "N",
            .narg = 1,
            .sets = shape_of({kCom})}),
      ElementsAre(" ", "PARAMETER N(COM)  /", " ", R"("manufactures"    0.700000000000E+01)", " ", "/;"));
  const std::vector<float> one{-3.0f};
  EXPECT_THAT(gams({.reals = one, .name = "S"}),
              ElementsAre(" ", "SCALAR S  /", " ", "  -0.300000000000E+01", " ", "/;"));
  // Six lines are the five fixed ones and one value, so just one of the two values is written. The
  // text of a NaN is not looked at.
  const float nan = std::nanf("");
  const std::vector<float> not_a_number{nan, 0.0f};
  EXPECT_THAT(
      gams({.reals = not_a_number, .dims = shape_of({2}), .name = "Q", .narg = 1, .sets = shape_of({kCom})}),
      SizeIs(6));
}

// The description stands between the bracket (or the scalar's name) and the "/", one blank on each side, without
// its trailing blanks.
TEST_F(GamsAndSetWrites, TheFirstLineCarriesTheDescription) {
  EXPECT_THAT(gams(x, "Sales at market prices   "),
              Contains("PARAMETER X234567890(REG,COM) Sales at market prices /"));
  EXPECT_FALSE(status.failed()) << status.text();
  const std::vector<float> one{-3.0f};
  EXPECT_THAT(gams({.reals = one, .name = "S"}, "Total"),
              ElementsAre(" ", "SCALAR S Total /", " ", "  -0.300000000000E+01", " ", "/;"));
}

// The three cases are a type that is not known, an argument without a set number, and a set whose
// elements are not known.
TEST_F(GamsAndSetWrites, CoefficientsNeedSetsWithKnownElements) {
  const std::pair<NamedValues, const char*> cases[] = {
      {{.type = 'x', .reals = values}, "E-Unexpected DATTP"},
      {{.reals = values, .dims = shape_of({3}), .name = "X", .narg = 1, .sets = {}}, "E-SETNO problem"},
      {{.reals = values, .dims = shape_of({3}), .name = "X", .narg = 1, .sets = shape_of({kUnnamed})},
       "E-The elements of one of the sets have not been specified"}};
  for (const auto& [named, reason] : cases) {
    gams(named);
    EXPECT_EQ(status.text(), reason);
  }
}

// The same writer serves three forms: 'g' for a GAMS statement, 't' for a text file and 'h' for a
// header file. The header name and long name are empty for 'g', whose output shows neither.
TEST_F(GamsAndSetWrites, ASetInEachFormReadsBack) {
  EXPECT_THAT(written_by([&](int unit) { zgwse('g', unit, kReg, tables, "", "", status); }),
              ElementsAre(" ", "SET REG /", " ", "USA", "EU", "ROW", " ", "/;"));

  written_by([&](int unit) { zgwse('t', unit, kCom, tables, "COMS", "Set COM of goods", status); });
  EXPECT_FALSE(status.failed()) << status.text();
  // Reading the text file back shows that its first line is a valid description of the data, with
  // the long name in it.
  use_file("old", [&](int unit) {
    const HowMuchData read = txhmd2(unit, 'c', status);
    EXPECT_EQ(read.long_name, "Set COM of goods");
  });
  EXPECT_THAT(lines_of(read_file("data.txt")),
              ElementsAre(HasSubstr("header \"COMS\""), HasSubstr("Set COM"), "food", "manufactures"));

  const int unit = open_header_file("sets.har", "new");
  zgwse('h', unit, kReg, tables, "REGS", "Set REG regions", status);
  ASSERT_FALSE(status.failed()) << status.text();
  // The unit stands behind the header just written, so it goes back to the start before reading.
  qvrew(unit, status);
  const TextArray names = get_strings(unit, "REGS", status);
  EXPECT_THAT(names.trimmed_texts(), ElementsAre("USA", "EU", "ROW"));

  zgwse('g', unit, kUnnamed, tables, "", "", status);
  EXPECT_EQ(status.text(), "E-Unexpected STELST u");
  // Without this the failure just provoked would still stand when the next one is tested.
  status.clear();
  zgwse('x', unit, kReg, tables, "", "", status);
  EXPECT_EQ(status.text(), "E-Unexpected FLFORM");
}

// A set without a header of its own gets one from its number, moved on by the number of sets when
// that is taken.
TEST_F(GamsAndSetWrites, AllSetsOfThePassGetHeadersOfTheirOwn) {
  const std::vector<FixedText<80>> labels{"regions", "goods", "one", "unnamed"};
  // COM takes header 0001, which REG would get from its number: REG moves on to 0001 + 4.
  const std::vector<FixedText<4>> element_headers{"", "0001", "", ""};
  // Only the third set, ONE, belongs to the post-simulation pass.
  const std::vector<char> postsim{'n', 'n', 'y', 'n'};
  const SetDetailsView details{4, labels, element_headers, postsim};
  const int unit = open_header_file("sets.har", "new");
  // The two flags choose the pass: true and false for the ordinary one, false and true for the
  // post-simulation one.
  zgwase('h', unit, true, false, tables, details, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(terminal(), HasSubstr("(Writing all sets with known elements.)"));
  EXPECT_THAT(terminal(), HasSubstr("(Set 'REG')"));
  qvrew(unit, status);
  EXPECT_THAT(get_strings(unit, "0005", status).trimmed_texts(), ElementsAre("USA", "EU", "ROW"));
  EXPECT_THAT(get_strings(unit, "0001", status).trimmed_texts(), ElementsAre("food", "manufactures"));
  EXPECT_FALSE(status.failed()) << status.text();
  // The long name: "Set ", the name in 12 characters, a blank and the label.
  std::vector<FixedText<12>> room(3);
  qvrew(unit, status);
  // REG is filled up to 12 characters with nine blanks, and the separating blank makes ten before
  // the label.
  EXPECT_EQ(trimmed(getcvn(unit, "0005", room, 1, status).long_name), "Set REG          regions");
  EXPECT_FALSE(status.failed()) << status.text();
  get_strings(unit, "0003", status);  // a set of the post-simulation pass
  EXPECT_TRUE(status.failed());
  close_and_free(unit, "keep", status);

  // The missing header has left status failed, so it is cleared before the second file.
  status.clear();
  const int third = open_header_file("postsim.har", "new");
  zgwase('h', third, false, true, tables, details, status);
  qvrew(third, status);
  // ONE is set number 3 and nothing else has taken 0003, so it keeps that header.
  EXPECT_THAT(get_strings(third, "0003", status).trimmed_texts(), ElementsAre("only"));
  // With neither flag set there is no pass to write for, and the call fails.
  zgwase('h', third, false, false, tables, details, status);
  EXPECT_EQ(status.text(), "E-Expect FSTPAS or PostsimPass3 to be true here");
}

}  // namespace
}  // namespace yarv::test

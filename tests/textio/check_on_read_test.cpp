/*
 * Checks how a labelled array header is compared, while being read, with the sets, elements and
 * coefficient name the model expects. The fixture starts from labels that agree with the model
 * except in letter case. A test spoils some of them, and outcome() writes the file, reads it back
 * under four switches and returns the status text, while the terminal keeps the details of the
 * mismatch. Changes to the labels stay in force for the later calls in the same test.
 */
#include "tests/textio/text_fixture.h"

namespace yarv::test {
namespace {

constexpr std::string_view kFatal = "E:Check-on-read fatal error";
constexpr std::string_view kWarning = "W-Check-on-read warning";

class CheckOnRead : public TextTest {
 protected:
  // Writes the labelled header and reads it with the switches for sets, elements, coefficients and exact.
  std::string outcome(std::string_view switches) {
    // A test calls outcome() several times, so the result of the last call must go first.
    status.clear();
    const QuietOpenings quiet;
    const int unit = new_unit("DATA", status);
    opflpn(unit, "a.har", "new", "header", status);
    const std::vector<float> values = one_to<float>(value_count(file_sizes));
    put7re(unit, "DATA", values, ArrayBlock::whole(file_sizes), labelled ? &labels : nullptr, "Data", false, status);
    // Drops what writing the file showed, so that terminal() afterwards tells only about the read.
    take_terminal();
    // The string needs four characters: 'f' makes a mismatch fatal, 'w' a warning and 'n' ignores
    // it; the fourth is 'y' or 'n'.
    expected.checks = {switches[0], switches[1], switches[2], switches[3]};
    std::vector<float> array(values.size());
    EXPECT_EQ(zggr7c(unit, "DATA", array, ArrayBlock::whole(model_sizes), {}, expected, false, status), "Data");
    // The values arrive whole even when the labels end in a fatal error.
    EXPECT_EQ(array, values);
    // Closing has a status of its own, so it cannot change the text that is returned.
    Status closing;
    close_and_free(unit, "delete", closing);
    return std::string(status.text());
  }

  bool labelled = true;
  // The last number of an argument is the position, from 1, of its first name in stel: reg has
  // names 1 to 3 and COM begins at 4 with food.
  ArrayLabels labels{.coefficient = "x",
                     .arguments = {{"reg", 'k', 0, 1}, {"COM", 'k', 0, 4}},
                     .stel = {"usa", "EU", "ROW", "food", "manufactures"}};
  Dimensions7 file_sizes = shape_of({3, 2});
  Dimensions7 model_sizes = file_sizes;
  ExpectedLabels expected{.name = "X", .narg = 2, .sets = {kReg, kCom}, .numst = 4, .tables = tables};
};

TEST_F(CheckOnRead, MatchingLabelsPassWhateverTheirCase) {
  EXPECT_EQ(outcome("fffy"), "");
  EXPECT_EQ(outcome("fffn"), "");
  EXPECT_EQ(terminal(), "");
}

// The second switch decides here. The set names still agree, so "fnfy" passes, and so does a file
// without element names or without labels at all.
TEST_F(CheckOnRead, ReorderedElements) {
  std::swap(labels.stel[1], labels.stel[2]);
  EXPECT_EQ(outcome("wfnn"), kFatal);
  EXPECT_THAT(terminal(), HasSubstr("%% Element number 2 in set at argument 1 on file"));
  EXPECT_THAT(terminal(), HasSubstr("is 'ROW' but expected 'EU'.\n (Set is 'REG'.)"));
  EXPECT_THAT(terminal(), HasSubstr("(Element information mismatch reading from header 'DATA')"));
  EXPECT_EQ(outcome("fwnn"), kWarning);
  EXPECT_THAT(terminal(), HasSubstr("(%%WARNING. Element info mismatch reading from header 'DATA')"));
  // The fatal outcome before it added nothing to this count.
  EXPECT_EQ(qvwrn("hm"), 1);
  EXPECT_EQ(outcome("fnfy"), "");
  labels.element_information = false;
  EXPECT_EQ(outcome("fffy"), "");
  labelled = false;
  EXPECT_EQ(outcome("fffy"), "");
}

// Set name, last element and coefficient name are all wrong here. One mismatch is reported per
// read: the fatal one if only one is fatal, otherwise that of the sets.
TEST_F(CheckOnRead, AFatalMismatchGoesBeforeAnEarlierWarning) {
  labels.arguments[0].stname = "UNNAMED";
  labels.stel[4] = "services";
  labels.coefficient = "Y";
  EXPECT_EQ(outcome("wfnn"), kFatal);
  EXPECT_THAT(terminal(), HasSubstr("is 'services' but expected 'manufactures'."));
  EXPECT_EQ(outcome("wwfn"), kFatal);
  EXPECT_THAT(terminal(), HasSubstr("Coefficient name on file is 'Y' but expected 'X'."));
  EXPECT_EQ(outcome("fffn"), kFatal);
  EXPECT_THAT(terminal(), HasSubstr("Set at argument 1 on file is 'UNNAMED' but expected 'REG'."));
  EXPECT_EQ(outcome("wwwn"), kWarning);
  EXPECT_THAT(terminal(), HasSubstr("WARNING. Set info"));
  EXPECT_EQ(qvwrn("hm"), 1);
}

// The file is 1x3x2 and the model 3x2, so both hold the same six values.
TEST_F(CheckOnRead, ArgumentsOfSizeOneCountOnlyWhenExact) {
  labels.arguments.insert(labels.arguments.begin(), {"ONE", 'u', 0, 0});
  file_sizes = shape_of({1, 3, 2});
  EXPECT_EQ(outcome("fffn"), "");
  EXPECT_EQ(outcome("fffy"), kFatal);
  EXPECT_THAT(terminal(), HasSubstr("Number of arguments on file is 3, expected 2."));
  // The number of arguments falls under the switch for sets: 'w' there gives a warning although
  // elements are fatal.
  EXPECT_EQ(outcome("wfny"), kWarning);
  EXPECT_THAT(terminal(), HasSubstr("WARNING. Number of arguments info"));

  // A set name that the model does not know is a mismatch even for an argument of size one and
  // without the exact switch.
  labels.arguments[0].stname = "ALIEN";
  EXPECT_EQ(outcome("ffnn"), kFatal);
  EXPECT_THAT(terminal(), HasSubstr("Unexpected set \"ALIEN\" on the file."));
  EXPECT_EQ(outcome("wfnn"), kWarning);
}

TEST_F(CheckOnRead, SingleElements) {
  file_sizes = model_sizes = shape_of({3});
  // The third field names a single element: number 1 of COM, whose names begin at 4, is food.
  labels.arguments[1] = {"COM", 'e', 1, 4};
  expected.elements[1] = 1;
  EXPECT_EQ(outcome("fffy"), "");
  // Element 2 is manufactures. The argument has size one, so the difference counts only with the
  // exact switch.
  expected.elements[1] = 2;
  EXPECT_EQ(outcome("fffn"), "");
  EXPECT_EQ(outcome("wfny"), kFatal);
  EXPECT_THAT(terminal(), HasSubstr("Element at argument 2 on file is 'food' but"));

  // An element on the file where the model has a set falls under the switch for elements; the
  // reverse, below, falls under the one for sets.
  expected.elements[1] = 0;
  expected.sets[1] = kOne;
  EXPECT_EQ(outcome("nfny"), kFatal);
  EXPECT_THAT(terminal(), HasSubstr("Found element 'food' at argument 2 on file but"));
  expected.elements[1] = 1;
  labels.arguments[1] = {"ONE", 'u', 0, 0};
  EXPECT_EQ(outcome("fnny"), kFatal);
  EXPECT_THAT(terminal(), HasSubstr("expected element 'only'."));
}

// An element whose name is not known, in the model or on the file, is shown by an empty name.
TEST_F(CheckOnRead, SingleElementsWithoutNames) {
  file_sizes = model_sizes = shape_of({3});
  struct Case {
    ArgumentLabel on_file;
    int set;
    int element;
    std::string_view said;
  };
  const Case cases[] = {
      {{"UNNAMED", 'u', 0, 0}, kUnnamed, 2, "Found set 'UNNAMED' at argument 2 on file but\n   expected element ''."},
      {{"ONE", 'u', 1, 0}, kOne, 0, "Found element '' at argument 2 on file but\n   expected set 'ONE'."},
  };
  for (const Case& c : cases) {
    labels.arguments[1] = c.on_file;
    expected.sets[1] = c.set;
    expected.elements[1] = c.element;
    EXPECT_EQ(outcome("ffny"), kFatal);
    EXPECT_THAT(terminal(), HasSubstr(c.said));
  }
}

// The names that both lists have agree, and the array sizes are equal too, so only the length
// differs from the three elements of REG.
TEST_F(CheckOnRead, ElementListsOfUnequalLength) {
  for (const int size : {2, 4}) {
    labels.arguments.resize(1);
    expected.narg = 1;
    file_sizes = model_sizes = shape_of({size});
    EXPECT_EQ(outcome("wfnn"), kFatal);
    EXPECT_THAT(terminal(), HasSubstr("on file has " + std::to_string(size) + " elements but expected 3."));
  }
}

}  // namespace
}  // namespace yarv::test

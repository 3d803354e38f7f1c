#include <functional>

#include "tests/statements/toy_model.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using ValueWriter = ToyModel;
using Copies = ToyModel;

Selection select(int first_set, int first_element, int second_set = REG, int second_element = 0) {
  return {{first_set, second_set}, {first_element, second_element}, true, 2};
}

TEST_F(ValueWriter, HeaderHoldsTheSelectedValuesWithTheirLabels) {
  const int unit = open_header_file("out.har", "new");
  const Selection farm_in_eu = select(FARM, 0, REG, 2);
  zgwcvva({.number = VAL, .unit = unit, .header = "PART", .selection = &farm_in_eu}, status);
  zgwcvv({.kind = ArrayKind::variable, .number = PRICE, .unit = unit, .header = "P"}, status);
  zgwcvv({.number = CUBE, .unit = unit, .header = "CUBE", .long_name = "%none%", .integers_as_reals = true},
         status);
  const Selection farm = select(FARM, 0);
  zgwcvva({.number = KIND, .unit = unit, .header = "KIND", .selection = &farm}, status);
  ASSERT_EQ(status.text(), "");

  const FoundReals part = read_reals(unit, "PART");
  EXPECT_THAT(part.values, ElementsAre(6, 4));
  EXPECT_EQ(part.details.long_name, "VAL");
  const ArrayLabels& labels = part.details.labels;
  ASSERT_EQ(labels.arguments.size(), 2u);
  EXPECT_EQ(labels.arguments[0].stname, "FARM");
  EXPECT_EQ(labels.names_of(labels.arguments[0], 2)[0], "gas");
  EXPECT_EQ(labels.names_of(labels.arguments[1], 1)[0], "eu");
  EXPECT_EQ(read_reals(unit, "P").details.long_name, "price #market price#");
  EXPECT_EQ(read_reals(unit, "CUBE").values.back(), 12.0f);
  EXPECT_EQ(read_reals(unit, "CUBE").details.long_name, "");
  std::array<int, 2> kinds{};
  getimc(unit, "KIND", kinds, {2, 1}, {2, 1}, status);
  EXPECT_THAT(kinds, ElementsAre(2, 2));
}

// Every value of an array goes to the place of its own component: the first argument varies fastest, in
// headers and in text files alike. The values differ from one component to the next, so any other order shows.
TEST_F(ValueWriter, WholeArraysKeepTheOrderOfTheirComponents) {
  dqinc1::csnind(CUBE) = 2;
  coefficients[CUBE] = {{3, 2, 1, 1, 1, 1, 1}, {}, {7, 8, 9, 10, 11, 12}};
  const int unit = open_header_file("whole.har", "new");
  zgwcvv({.kind = ArrayKind::variable, .number = PRICE, .unit = unit, .header = "P"}, status);
  zgwcvv({.number = VAL, .unit = unit, .header = "VAL"}, status);
  zgwcvv({.number = CUBE, .unit = unit, .header = "CUBE"}, status);
  zgwcvv({.number = CUBE, .unit = unit, .header = "CUBR", .integers_as_reals = true}, status);
  ASSERT_EQ(status.text(), "");

  for (const auto& [header, first] : {std::pair{"P", 11.0f}, {"VAL", 1.0f}, {"CUBR", 7.0f}}) {
    const FoundReals found = read_reals(unit, header);
    EXPECT_EQ(found.details.sizes, (Dimensions7{3, 2, 1, 1, 1, 1, 1})) << header;
    EXPECT_THAT(found.values, ElementsAre(first, first + 1, first + 2, first + 3, first + 4, first + 5)) << header;
  }
  std::array<int, 6> cube{};
  qvrew(unit, status);
  getimc(unit, "CUBE", cube, {3, 2}, {3, 2}, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(cube, ElementsAre(7, 8, 9, 10, 11, 12));

  const int text = new_unit("TEST", status);
  ASSERT_TRUE(opflpn(text, "whole.txt", "new", "formatted", status));
  zgwcvv({.number = VAL, .write_to = WriteTo::txt, .unit = text}, status);
  zgwcvv({.number = CUBE, .write_to = WriteTo::txt, .unit = text}, status);
  close_and_free(text, "keep", status);
  ASSERT_EQ(status.text(), "");
  const std::string written = read_file("whole.txt");
  EXPECT_THAT(written, HasSubstr("   1.0000000       4.0000000     !%1=food\n"
                                 "   2.0000000       5.0000000     !%1=cars\n"
                                 "   3.0000000       6.0000000     !%1=gas\n"));
  EXPECT_THAT(written, HasSubstr("               7          10  !%1=food\n"
                                 "               8          11  !%1=cars\n"
                                 "               9          12  !%1=gas\n"));
}

TEST_F(ValueWriter, CopiesThroughChainsOfSubsetsFromArraysOrPools) {
  std::vector<float> out(3, -1.0f);
  const Selection one = select(ONE, 0);
  ValueWrite request{.number = VAL, .write_to = WriteTo::arr_nogaps, .selection = &one, .out_array = out};
  zgwcvva(request, status);
  EXPECT_THAT(out, ElementsAre(1, 4, -1));

  dqinc4::allrcm("p", 8, status);
  std::iota(dqinc4::rcmem.begin(), dqinc4::rcmem.end(), 21.0f);
  dqinc1::cswkst(VAL) = 3;
  request.pooled = true;
  zgwcvva(request, status);
  EXPECT_THAT(out, ElementsAre(23, 26, -1));
}

TEST_F(ValueWriter, RefusesWhatItCannotWrite) {
  const Selection not_a_subset = select(REG, 0);
  const Selection too_early{{FARM, REG}, {}, true, 0};
  const Selection past_the_set = select(COM, 4);
  const Selection before_the_set = select(COM, -1);
  // The second argument is refused before the chain of the first one is looked for.
  const Selection bad_second_set = select(REG, 0, 0, 0);
  const std::pair<ValueWrite, const char*> cases[] = {
      {{.number = 6}, "E - csno out of range"},
      {{.kind = ArrayKind::variable, .number = GONE}, "E-Unable to write in ZGWCVVA"},
      {{.number = CUBE}, "E-Unable to write in ZGWCVVA"},
      {{.number = LATE}, "E-Array of LATE is not allocated"},
      {{.number = SCALE, .updated_values = true}, "E-Invalid call with WriteUpdatedValues true"},
      {{.number = VAL, .write_to = WriteTo::arr_nogaps}, "E-Expect UseArgInfo true in arr-nogaps case"},
      {{.number = VAL, .write_to = WriteTo::txt, .selection = &too_early},
       "E-Set/Elt arguments not allowed when WriteTo=txt"},
      {{.number = VAL, .selection = &not_a_subset}, "E-Not a subset"},
      {{.number = VAL, .selection = &too_early}, "E-Not a subset"},
      {{.number = VAL, .selection = &before_the_set}, "E-Invalid input ArgSet/EltNo information"},
      {{.number = VAL, .selection = &bad_second_set}, "E-Invalid input ArgSetNo information"},
      {{.number = VAL, .selection = &past_the_set}, "E-Index outside the array"}};
  for (const auto& [request, reason] : cases) {
    next_case();
    zgwcvva(request, status);
    EXPECT_EQ(status.text(), reason);
  }
  next_case();
  zgwcvva({.number = VAL, .selection = &bad_second_set}, status);
  EXPECT_THAT(terminal(), Not(HasSubstr("LocalArgSetNo(i)=")));

  // An integer coefficient of three arguments is refused as such before its array is looked for.
  next_case();
  coefficients.erase(CUBE);
  zgwcvva({.number = CUBE}, status);
  EXPECT_EQ(status.text(), "E-Unable to write in ZGWCVVA");
  EXPECT_THAT(terminal(), HasSubstr(" Can only write integer coefficients upto 2 dimensions - this coefficient has 3"));
}

// The chains of subsets of all arguments go into one list of 60 relations: one that does not fit is refused at
// the first relation that does not, however long the chains are.
TEST_F(ValueWriter, TheChainsOfTheArgumentsShareAListOfSixtyRelations) {
  const struct {
    int first, second;  // lengths of the chains from ONE up to COM and from NUM up to REG
  } cases[] = {{61, 0}, {70, 0}, {40, 30}};
  for (const auto& [first, second] : cases) {
    SCOPED_TRACE(::testing::Message() << first << " and " << second);
    next_case();
    using namespace dqinc5;
    numss = first + second;
    ssltsn = Array<int>(numss);
    ssbgsn = Array<int>(numss);
    sspostsim = Array<char>(numss);
    sspostsim.fill('n');
    // From the small set through sets phantom, phantom + 1, ... up to the big set.
    const auto chain = [](int start, int length, int small, int big, int phantom) {
      for (int k = 1; k <= length; ++k) {
        ssltsn(start + k) = k == 1 ? small : phantom + k - 2;
        ssbgsn(start + k) = k == length ? big : phantom + k - 1;
      }
    };
    chain(0, first, ONE, COM, 100);
    chain(first, second, NUM, REG, 300);
    const Selection selection{{ONE, second == 0 ? REG : NUM}, {}, false, numss};
    zgwcvva({.number = VAL, .selection = &selection}, status);
    EXPECT_EQ(status.text(), "E-Parameter value problem");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("(Parameter problem with 'DSSDECN local to ZGWCVVA'.)"));
    EXPECT_THAT(shown, HasSubstr("(Current value is 60 but should be at least 61.)"));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSMNS)\n   (ERROR RETURN FROM ROUTINE: ZBSMIS)\n"
                                 "   (ERROR RETURN FROM ROUTINE: ZGWCVVA)"))
        << shown;
  }
}

TEST_F(ValueWriter, TerminalGetsCommentsAndValues) {
  zgwcvv({.number = VAL, .write_to = WriteTo::ter, .unit = 77, .comment_lines = true}, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(terminal(), HasSubstr("! Values of VAL(COM,REG)"));
  EXPECT_THAT(terminal(), HasSubstr("6.0000"));
}

// The default long name of a variable is its name, " #" and its label, cut to 70 characters, with a "#" after
// the last character that is not blank, or in place of the 70th.
TEST_F(ValueWriter, TheDefaultLongNameOfAVariableClosesItsLabelWithAHash) {
  const struct {
    std::size_t label_length;  // of a label of letters "x"
    std::string_view ends_with;
    std::size_t length;
  } cases[] = {{0, "price ##", 8}, {12, " #xxxxxxxxxxxx#", 20}, {61, "xx#", 69}, {62, "xx#", 70}, {63, "xx#", 70},
               {80, "xx#", 70}};
  for (const auto& [label_length, ends_with, length] : cases) {
    SCOPED_TRACE(label_length);
    next_case();
    dqinc1::vclb(PRICE) = std::string(label_length, 'x');
    const int unit = open_header_file(concat("names", std::to_string(label_length), ".har"), "new");
    zgwcvv({.kind = ArrayKind::variable, .number = PRICE, .unit = unit, .header = "P"}, status);
    ASSERT_EQ(status.text(), "");
    const std::string long_name = read_reals(unit, "P").details.long_name;
    EXPECT_EQ(trimmed(long_name).size(), length) << long_name;
    EXPECT_TRUE(trimmed(long_name).ends_with(ends_with)) << long_name;
    EXPECT_TRUE(long_name.starts_with("price #")) << long_name;
    close_and_free(unit, "keep", status);
  }
}

// A coefficient without arguments is one value with every size 1; a set without elements leaves no values, yet
// the work arrays of the text and display writers still have one element.
TEST_F(ValueWriter, ItemsWithoutArgumentsOrWithAnEmptySet) {
  const int unit = open_header_file("sizes.har", "new");
  zgwcvv({.number = SCALE, .unit = unit, .header = "SCAL"}, status);
  ASSERT_EQ(status.text(), "");
  const FoundReals scale = read_reals(unit, "SCAL");
  EXPECT_EQ(scale.details.sizes, kOnes7);
  EXPECT_THAT(scale.values, ElementsAre(0.5f));

  dqinc5::ssz(REG) = 0;
  coefficients[VAL] = {{3, 0, 1, 1, 1, 1, 1}, {}, {}};
  const int text = new_unit("TEST", status);
  ASSERT_TRUE(opflpn(text, "empty.txt", "new", "formatted", status));
  for (const WriteTo write_to : {WriteTo::txt, WriteTo::ter}) {
    zgwcvv({.number = VAL, .write_to = write_to, .unit = text}, status);
    EXPECT_EQ(status.text(), "");
  }
  zgwcvv({.number = VAL, .unit = unit, .header = "NONE"}, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(read_reals(unit, "NONE").details.total(), 0);
}

// The short entry writes whole arrays to files and the screen only.
TEST_F(ValueWriter, TheShortEntryRefusesTheArrayDestinations) {
  std::vector<float> out(6, -1.0f);
  for (const auto& [write_to, name] : {std::pair{WriteTo::arr_gaps, "arr-gaps"}, {WriteTo::arr_nogaps, "arr-nogaps"}}) {
    next_case();
    zgwcvv({.number = VAL, .write_to = write_to, .out_array = out}, status);
    EXPECT_EQ(status.text(), concat("E-Invalid WriteTo value for ZGWCVV: ", name));
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("internal program error"));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGWCVV)"));
    EXPECT_THAT(shown, Not(HasSubstr("ZGWCVVA")));
  }
  EXPECT_THAT(out, ::testing::Each(-1.0f));
}

// A variable has no updated values: that is refused before any of the argument sets is looked at. A local set
// that is the argument's own set needs no subset relation, even when none may be used.
TEST_F(ValueWriter, ArgumentSetsAreLookedAtOnlyForWhatMayBeWritten) {
  const Selection no_sets{{0, 0}, {}, true, 0};
  zgwcvva({.kind = ArrayKind::variable, .number = PRICE, .updated_values = true, .selection = &no_sets}, status);
  EXPECT_EQ(status.text(), "E-Invalid call with WriteUpdatedValues true");

  next_case();
  std::vector<float> out(7, -1.0f);
  const Selection own_sets{{COM, REG}, {}, true, 0};
  zgwcvva({.number = VAL, .write_to = WriteTo::arr_nogaps, .selection = &own_sets, .out_array = out}, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(out, ElementsAre(1, 2, 3, 4, 5, 6, -1));

  // Two elements of a subset of the first argument and one element of the second: two values, one after another.
  const Selection farm_in_usa = select(FARM, 0, REG, 1);
  zgwcvva({.number = VAL, .write_to = WriteTo::arr_nogaps, .selection = &farm_in_usa, .out_array = out}, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(out, ElementsAre(3, 1, 3, 4, 5, 6, -1));
}

// A work array may have at most 1073741823 elements: the part of a pooled integer coefficient over a set one
// element larger is refused as memory that cannot be had, without asking for it.
TEST_F(ValueWriter, AWorkArrayOfMoreThan1073741823ElementsIsRefused) {
  dqinc4::allicm("p", 3, status);
  dqinc1::cswkst(KIND) = 1;
  dqinc5::ssz(COM) = 1073741824;
  const Selection whole = select(COM, 0);
  const int unit = open_header_file("large.har", "new");
  zgwcvva({.number = KIND, .unit = unit, .header = "KIND", .selection = &whole, .pooled = true}, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGWCVVA)"), 1) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("internal program error"))) << shown;
}

// A request that is refused is reported in memory that may itself be refused, whichever piece of the report
// that is: the refusal then ends the call as the entry's own allocation failure, with its trace line, and
// nothing comes out of either entry as an exception.
TEST_F(ValueWriter, MemoryRefusedToARefusalIsTheEntrysAllocationFailure) {
  std::vector<float> out(6, -1.0f);
  const struct {
    const char* what;
    std::function<void(Status&)> call;
    const char* routine;
  } cases[] = {
      {"number out of range", [](Status& s) { zgwcvva({.number = 6}, s); }, "ZGWCVVA"},
      {"array destination of the short entry",
       [&out](Status& s) { zgwcvv({.number = VAL, .write_to = WriteTo::arr_gaps, .out_array = out}, s); },
       "ZGWCVV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      next_case();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(status); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown) << shown;
      EXPECT_TRUE(status.failed()) << shown;
      const std::vector<std::string> routines = traced_routines(shown);
      ASSERT_FALSE(routines.empty()) << shown;
      EXPECT_EQ(routines.front(), c.routine) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

// Integer values asked for in an array of reals arrive there converted, whether or not the conversion was asked for.
TEST_F(ValueWriter, AnArrayOfRealsReceivesTheValuesOfAnIntegerCoefficient) {
  coefficients[KIND].integers = {7, 8, 9};
  const Selection farm = select(FARM, 0);
  for (const bool integers_as_reals : {false, true}) {
    SCOPED_TRACE(integers_as_reals);
    std::vector<float> out(3, -1.0f);
    zgwcvva({.number = KIND,
             .write_to = WriteTo::arr_nogaps,
             .integers_as_reals = integers_as_reals,
             .selection = &farm,
             .out_array = out},
            status);
    EXPECT_EQ(status.text(), "");
    EXPECT_THAT(out, ElementsAre(9, 7, -1));  // KIND(gas), KIND(food)
  }
}

TEST_F(Copies, OnlyTheVectorOfTheArraysTypeIsUsed) {
  std::vector<float> reals(6, -1.0f);
  std::vector<int> integers(3, -1);
  ssctri(KIND, reals, integers, status);
  EXPECT_THAT(integers, ElementsAre(2, 1, 2));
  EXPECT_EQ(reals[0], -1.0f);
  ssctu(VAL, reals, status);
  ssritc(VAL, reals, {}, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(val(), ElementsAre(101, 102, 103, 104, 105, 106));
}

TEST_F(Copies, NothingIsCopiedWhenACheckFails) {
  std::vector<float> reals(5, -1.0f);
  std::vector<int> integers(2, -1);
  const auto expect_refusal = [this](const char* reason) {
    EXPECT_EQ(status.text(), reason);
    next_case();
  };
  ssritc(VAL, reals, integers, status);
  expect_refusal("E-Not enough values in InRealArray");
  ssctri(VAL, reals, integers, status);
  expect_refusal("E-DimOutArray is too small");
  ssctri(KIND, reals, integers, status);
  expect_refusal("E-DimOutArray is too small");
  ssctu(SCALE, reals, status);
  expect_refusal("E-Invalid CSNO");
  zgcuvtv(ArrayKind::variable, GONE, false, reals, 1, integers, 1, status);
  expect_refusal("E-Variable not in condensed model");
  dqinc5::ssz(COM) = 2;
  ssctri(VAL, reals, integers, status);
  expect_refusal("E-Array of VAL has other sizes than its sets");
  EXPECT_EQ(val()[0], 1.0f);
  EXPECT_EQ(reals[0], -1.0f);
  EXPECT_EQ(integers[0], -1);
}

// A number outside the coefficient table is refused before any array is looked for, by the copier and then
// by the routine that called it, each with its own trace line; the vector keeps its contents.
TEST_F(Copies, NumbersOutsideTheTableAreRefused) {
  std::vector<float> reals(6, -1.0f);
  std::vector<int> integers(3, -1);
  const std::function<void(int)> copies[] = {
      [&](int csno) { ssctri(csno, reals, integers, status); },
      [&](int csno) { ssctu(csno, reals, status); },
  };
  const char* names[] = {"SSCTRI", "SSCTU"};
  for (std::size_t k = 0; k < std::size(copies); ++k) {
    for (const int csno : {0, dqinc1::numcs + 1}) {
      copies[k](csno);
      EXPECT_EQ(status.text(), "E - csno out of range") << names[k] << " " << csno;
      const std::string output = terminal();
      EXPECT_THAT(output, HasSubstr("ZGCUVTV")) << names[k];
      EXPECT_THAT(output, HasSubstr(names[k])) << csno;
      EXPECT_LT(output.find("ZGCUVTV"), output.rfind(names[k])) << names[k];
      EXPECT_THAT(output, Not(HasSubstr("not updated"))) << names[k];
      next_case();
    }
  }
  EXPECT_EQ(reals[0], -1.0f);
  EXPECT_EQ(integers[0], -1);
}

// The values of an array go to the vector from the start position on. A vector with just enough room takes
// them; one place less is refused with the vector's own length and start, from the routine that copies.
struct RoomForValues {
  int number;  // VAL has six real values, KIND three integer ones
  int length;
  int start;
  bool accepted;
};

class RoomInTheVector : public Copies, public ::testing::WithParamInterface<RoomForValues> {};

TEST_P(RoomInTheVector, IsCountedFromTheStartPosition) {
  const RoomForValues& given = GetParam();
  const bool integer = given.number == KIND;
  std::vector<float> reals(integer ? 1 : given.length, -1.0f);
  std::vector<int> integers(integer ? given.length : 1, -1);
  zgcuvtv(ArrayKind::coefficient, given.number, false, reals, integer ? 1 : given.start, integers,
          integer ? given.start : 1, status);
  const std::string output = terminal();
  std::vector<float> copied;
  if (integer) {
    copied.assign(integers.begin(), integers.end());
  } else {
    copied = reals;
  }
  std::vector<float> expected(static_cast<std::size_t>(given.length), -1.0f);
  if (given.accepted) {
    const std::vector<float> values = integer ? std::vector<float>{2, 1, 2} : val();
    std::ranges::copy(values, expected.begin() + (given.start - 1));
    EXPECT_EQ(status.text(), "");
  } else {
    EXPECT_EQ(status.text(), "E-DimOutArray is too small");
    EXPECT_THAT(output, HasSubstr(concat("DimOutArray=", qvaitc(given.length),
                                         " and OutArrayStartPos=", qvaitc(given.start))));
    EXPECT_THAT(output, HasSubstr(concat("So not enough room for array of size ", integer ? "3" : "6", ".")));
    const std::string own_line = "(ERROR RETURN FROM ROUTINE: ZGCUVTV)";
    ASSERT_THAT(output, HasSubstr(own_line));
    if (!integer) {
      EXPECT_LT(output.find("(ERROR RETURN FROM ROUTINE: WR7RBSS)"), output.find(own_line));
    }
  }
  EXPECT_EQ(copied, expected);
}

INSTANTIATE_TEST_SUITE_P(RealAndInteger, RoomInTheVector,
                         ::testing::Values(RoomForValues{VAL, 8, 3, true}, RoomForValues{VAL, 7, 3, false},
                                           RoomForValues{VAL, 6, 1, true}, RoomForValues{VAL, 9, 0, false},
                                           RoomForValues{KIND, 4, 2, true},
                                           RoomForValues{KIND, 3, 2, false}));

// A LOG that cannot take a line of the report of too little room ends the copy with the LOG's own error, traced
// once by the copier: no refusal of the room follows, and the vector keeps its values. The integers are copied
// by the copier itself, the reals (VAL's six) through the array writer.
struct FullLogLine {
  const char* line;
  bool reals;
};

class ReportOfRoomOnAFullLog : public Copies, public ::testing::WithParamInterface<FullLogLine> {};

TEST_P(ReportOfRoomOnAFullLog, EndsTheCopyWithTheWritersStatus) {
  const FullLogLine& given = GetParam();
  std::vector<int> integers(2, -1);
  std::vector<float> reals(2, -1.0f);
  const auto copy = [&] {
    if (given.reals) {
      zgcuvtv(ArrayKind::coefficient, VAL, false, reals, 1, {}, 1, status);
    } else {
      zgcuvtv(ArrayKind::coefficient, KIND, false, {}, 1, integers, 1, status);
    }
  };
  const std::int64_t room = room_halfway_into(given.line, copy, status, "E-DimOutArray is too small");
  ASSERT_GE(room, 0);
  next_case();
  {
    const NearlyFullLog log(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    copy();
  }
  const std::string shown = terminal();
  const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, given.line);
  expect_traced_last_and_once(routines, "ZGCUVTV", shown);
  EXPECT_THAT(integers, ElementsAre(-1, -1));
  EXPECT_THAT(reals, ElementsAre(-1.0f, -1.0f));
}

INSTANTIATE_TEST_SUITE_P(Lines, ReportOfRoomOnAFullLog,
                         ::testing::Values(FullLogLine{"DimOutArray=2 and OutArrayStartPos=1", false},
                                           FullLogLine{" So not enough room for array of size 3.", false},
                                           FullLogLine{"DimOutArray=2 and OutArrayStartPos=1", true},
                                           FullLogLine{" So not enough room for array of size 6.", true}));

// The messages and reasons of a refused copy are made on the heap. Whichever allocation among them is
// refused, the copier ends with its own failure and its own trace line, last and once: the refusal it was
// making, or its allocation failure. Nothing leaves it as an exception, and the vector or array keeps its
// values.
struct RefusedCopy {
  const char* what;
  const char* routine;
  const char* reason;
  std::function<void(Status&)> copy;
};

TEST_F(Copies, ALackOfMemoryWhileRefusingIsTheCopiersOwnFailure) {
  std::vector<float> reals(2, -1.0f);
  std::vector<int> integers(2, -1);
  const Selection all = select(COM, 0);
  const RefusedCopy copies[] = {
      {"integers without room", "ZGCUVTV", "E-DimOutArray is too small",
       [&](Status& s) { zgcuvtv(ArrayKind::coefficient, KIND, false, {}, 1, integers, 1, s); }},
      {"reals without room", "ZGCUVTV", "E-DimOutArray is too small",
       [&](Status& s) { zgcuvtv(ArrayKind::coefficient, VAL, false, reals, 1, {}, 1, s); }},
      {"variable outside the condensed model", "ZGCUVTV", "E-Variable not in condensed model",
       [&](Status& s) { zgcuvtv(ArrayKind::variable, GONE, false, reals, 1, {}, 1, s); }},
      {"updated values of a variable", "ZGCUVTV", "E-Expect CS when are copying updated values",
       [&](Status& s) { zgcuvtv(ArrayKind::variable, PRICE, true, reals, 1, {}, 1, s); }},
      {"updated values of a coefficient without them", "ZGCUVTV", "E-Invalid CSNO",
       [&](Status& s) { zgcuvtv(ArrayKind::coefficient, SCALE, true, reals, 1, {}, 1, s); }},
      {"number outside the table", "ZGCUVTV", "E - csno out of range",
       [&](Status& s) { zgcuvtv(ArrayKind::coefficient, 0, false, reals, 1, {}, 1, s); }},
      {"too few values for the array", "ZG1DATCV", "E-Not enough values in InRealArray",
       [&](Status& s) { zg1datcv(ArrayKind::coefficient, VAL, reals, {}, s); }},
      {"updated values into a coefficient without them", "ZGUTCA", "E-Invalid CSNO",
       [&](Status& s) { zgutca(SCALE, &all, s); }},
  };
  for (const RefusedCopy& given : copies) {
    SCOPED_TRACE(given.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 256; ++size) {
      SCOPED_TRACE(size);
      next_case();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { given.copy(status); });
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used) continue;
      ++refused;
      const std::string reason(status.text());
      EXPECT_TRUE(reason == given.reason || reason == "E-Insufficient memory") << reason;
      const std::vector<std::string> trace = traced_routines(terminal());
      EXPECT_EQ(trace.empty() ? "" : trace.back(), given.routine);
      EXPECT_EQ(std::ranges::count(trace, given.routine), 1);
    }
    EXPECT_GT(refused, 0);
  }
  EXPECT_THAT(reals, ElementsAre(-1.0f, -1.0f));
  EXPECT_THAT(integers, ElementsAre(-1, -1));
  EXPECT_THAT(val(), ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST_F(Copies, ACoefficientWithoutArgumentsIsOneValueBothWays) {
  std::vector<float> reals{-1.0f, -1.0f};
  ssctri(SCALE, reals, {}, status);
  EXPECT_THAT(reals, ElementsAre(0.5f, -1.0f));
  const std::vector<float> given{2.5f, 7.0f};
  ssritc(SCALE, given, {}, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(coefficients[SCALE].reals, ElementsAre(2.5f));
}

// A set without elements leaves an array without values: nothing is copied, and no room is needed.
TEST_F(Copies, AnEmptySetNeedsNoRoom) {
  dqinc5::ssz(REG) = 0;
  coefficients[LATE] = {{0, 1, 1, 1, 1, 1, 1}, {}, {}};
  zgcuvtv(ArrayKind::coefficient, LATE, false, {}, 1, {}, 1, status);
  zg1datcv(ArrayKind::coefficient, LATE, {}, {}, status);
  EXPECT_EQ(status.text(), "");

  // So for the updated values of a coefficient over it: the writer is handed an array without room.
  coefficients[VAL] = updates[VAL] = {{3, 0, 1, 1, 1, 1, 1}, {}, {}};
  const Selection all = select(COM, 0);
  zgutca(VAL, &all, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(terminal(), Not(HasSubstr("ERROR RETURN")));
}

// Only a real coefficient updated during the simulation has updated values to take.
TEST_F(Copies, UpdatedValuesOfACoefficientWithoutThemAreRefused) {
  dqinc1::csiufm(LATE) = 'y';
  const Selection all = select(COM, 0);
  for (const int csno : {SCALE, KIND, LATE}) {
    next_case();
    zgutca(csno, &all, status);
    EXPECT_EQ(status.text(), "E-Invalid CSNO");
    // The whole 12-character name stands between the quotes.
    const std::string whole_name = padded(dqinc1::csnam(csno).trimmed(), 12);
    EXPECT_THAT(terminal(), HasSubstr(concat(" Coefficient is \"", whole_name, "\" - not updated\n")));
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGUTCA)"));
  }
  // The copier of updated values names it without trailing blanks.
  next_case();
  std::vector<float> reals(3, -1.0f);
  ssctu(SCALE, reals, status);
  EXPECT_EQ(status.text(), "E-Invalid CSNO");
  EXPECT_THAT(terminal(), HasSubstr(" Coefficient is \"SCALE\" - not updated\n"));
  EXPECT_THAT(val(), ElementsAre(1, 2, 3, 4, 5, 6));
}

// One element chosen for an argument: only its components take their updated values.
TEST_F(Copies, UpdatedValuesOfOneElementReplaceOnlyItsComponents) {
  const Selection cars = select(COM, 2);
  zgutca(VAL, &cars, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(val(), ElementsAre(1, 102, 3, 4, 105, 6));
  const Selection gas_in_usa = select(COM, 3, REG, 1);
  zgutca(VAL, &gas_in_usa, status);
  EXPECT_THAT(val(), ElementsAre(1, 102, 103, 4, 105, 6));
}

TEST_F(ValueWriter, IntertemporalSubsetsShiftInsteadOfMapping) {
  dqinc5::sttp(FARM) = 'i';
  dqinc5::ssios(1) = 1;
  const Selection later_periods = select(FARM, 0, REG, 1);
  zgutca(VAL, &later_periods, status);
  EXPECT_THAT(val(), ElementsAre(1, 102, 103, 4, 5, 6));
}

}  // namespace
}  // namespace yarv::test

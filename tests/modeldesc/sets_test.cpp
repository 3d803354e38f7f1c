/*
 * Toy models of sets, subsets, coefficients and variables are described in memory, built by the
 * set statements, and judged by the tables that result or by the status and terminal text of a
 * refusal. The names of all sets lie in one list, stel, where the block of each starts at its
 * elad. Most tests build a whole model at once. Those that must put something in place between two
 * statements load it first and then build the sets in the order of their numbers, since a set made
 * from others reads the names of earlier ones.
 */
#include <tuple>

#include "frame/common/zgpostsim1.h"
#include "frame/common/zgtpei.h"
#include "frame/common/zgtpsi.h"
#include "tests/modeldesc/toy_run.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/nearly_full_log.h"

namespace yarv::test {
namespace {

using namespace dqinc5;

// Both limits belong to the set: 0 to 1 gives two names, stem[0] and stem[1], and a last limit
// just below the first gives none. Tests change szst, iscn or iecn afterwards to have the size or
// the limits found in another way.
aux::Set numbered(std::string stem, int first, int last) {
  return {.name = "TIME",
          .type = 'i',
          .szst = 'c',
          .elst = 'i',
          .isin = first,
          .iein = last,
          .istem = std::move(stem)};
}

// The arguments are set numbers counted from 1 and are passed on unchecked, so that a test can
// also name a set that is not there. In the names the first set varies fastest.
aux::Set product(int first, int second) {
  return {.name = "PAIRS", .elst = 'p', .setcnd = 'p', .setno1 = first, .setno2 = second};
}

// The constructor declares one data file, which is the file number 1 that the tests give to
// read_set; number 2 is therefore outside the table.
class Sets : public ToyRun {
 protected:
  Sets() { model.files = {{"SETS"}}; }

  // The header is written before the build because the set statement reads it while the set is
  // built. What the build returns is dropped, since the status text tells success and failure
  // alike. The result is a view, to be compared before another run changes the status.
  std::string_view read_names(const Names& on_file, int width = 12) {
    aux::write_headers("file1.har", {{"REG", aux::strings(on_file, width)}});
    build_all();
    return status.text();
  }
};

TEST_F(Sets, NamesFromAFileGoBeforeThoseOfLaterSets) {
  model.sets = {
      {"FIRST", {"a"}}, aux::read_set("REG", 1, "REG"), {"COMM", {"food", "cloth"}}, {"LAST", {"z"}}};
  ASSERT_EQ(read_names({"usa", "eu", "row"}, 8), "") << terminal();
  EXPECT_THAT(names(2), ElementsAre("usa", "eu", "row"));
  EXPECT_THAT(names(3), ElementsAre("food", "cloth"));
  EXPECT_THAT(names(4), ElementsAre("z"));
  EXPECT_EQ(elad(2), 2);
  // FIRST, REG, COMM and LAST hold 1 + 3 + 2 + 1 = 7 names. REG starts at place 2, behind the one
  // name of FIRST, and its three names have not overwritten those of the sets after it.
  EXPECT_EQ(zgtpei.tpstel, 7);
  EXPECT_EQ(szub(2), 3);
  EXPECT_THAT(terminal(), HasSubstr("Set 'REG'"));
  EXPECT_THAT(terminal(), HasSubstr("[Set has size 3.]"));
}

TEST_F(Sets, AnEmptyListOfNamesGivesAnEmptySet) {
  model.sets = {{"FIRST", {"a"}}, aux::read_set("REG", 1, "REG")};
  ASSERT_EQ(read_names({}), "") << terminal();
  EXPECT_EQ(ssz(2), 0);
}

TEST_F(Sets, NamesFromAFileAreChecked) {
  constexpr std::string_view illegal = "E-Illegal element name (Zuvel style)";
  model.sets = {aux::read_set("REG", 1, "REG")};
  const struct {
    Names names;
    std::string_view strict, flexible, message;
  } cases[] = {
      {{"usa", "1eu"}, illegal, "", "Element number 2 \"1eu\" does not begin with a letter."},
      {{"new zealand"}, illegal, "", "has a space in its name"},
      {{"x-y"}, illegal, "", "contains character \"-\""},
      {{"usa", ""}, "E-One name blank", "E-One name blank", "Element name number 2 is all blanks."},
      {{"usa", "eu", "USA"},
       "E-Duplicate names",
       "E-Duplicate names",
       "Element numbers 1 and 3 are the same"},
      {{"a_@1"}, "", "", "size 1"},
  };
  // Each list is read twice. The flexible style lifts only the rules on how a name is spelt; a
  // blank name and a repeated one are refused in both styles, and "usa" and "USA" count as the
  // same name. The message is that of the strict run, so it is tested before the second one.
  for (const auto& each : cases) {
    strict_names = true;
    EXPECT_EQ(read_names(each.names), each.strict);
    EXPECT_THAT(terminal(), HasSubstr(std::string(each.message)));
    strict_names = false;
    EXPECT_EQ(read_names(each.names), each.flexible);
  }

  // The two names differ only in their thirteenth character: cut to the twelve of an element name,
  // both would be "thirteenchar". The flexible style is still on from the last case, so their
  // spelling is not what is refused.
  EXPECT_NE(read_names({"thirteenchars", "thirteencharz"}, 13), "");
  // With a fixed size the number of names found must equal szub, here 3 against the one name on
  // the file.
  model.sets[0].szst = 'f';
  model.sets[0].szub = 3;
  EXPECT_EQ(read_names({"usa"}), "E-Unexpected number of names");
  EXPECT_THAT(terminal(), HasSubstr("At header 'REG ' expected 3 names but found 1."));
}

// The refusal of an illegal name whose lines cannot be written, at any of them, ends with the write error and
// the set statement's trace once, not with the refusal's own status over it.
TEST_F(Sets, AnIllegalNameWhoseRefusalCannotBeWrittenPassesUpTheWriteError) {
  model.sets = {aux::read_set("REG", 1, "REG")};
  for (const std::string_view line :
       {"does not begin with a letter.", "This is normally not allowed.",
        "If you wish to use this element name", "\"set elements read style = flexible ;\"",
        "to your Command file.", "4.6.9"}) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(load()) << status.text();
    aux::write_headers("file1.har", {{"REG", aux::strings({"1eu"}, 12)}});
    // A first build, which has to end in the refusal itself, finds how much room lets the log fill
    // up in the middle of this line. The model is then loaded again, so that the second build
    // starts from the same state and reaches the same line.
    const std::int64_t room = room_halfway_into(
        line, [&] { build_set(1); }, status, "E-Illegal element name (Zuvel style)");
    ASSERT_GE(room, 0);
    ASSERT_TRUE(load()) << status.text();
    {
      // The block ends the shortage of room before the terminal text is taken and examined.
      const NearlyFullLog log(room, status);
      build_set(1);
    }
    const std::string shown = terminal();
    expect_traced_last_and_once(routines_traced_at_full_log(shown, status, line), "ZGST", shown);
  }
}

// The names are counted without a check of their type; a header that is missing is told by the counter, one of
// another type by the reader of strings, and a header of names is read, and echoed, before its number is refused.
TEST_F(Sets, AHeaderOfNamesIsToldByTheCounterAndTheReader) {
  model.files = {{"SETS"}};
  const struct {
    char szst;
    aux::Headers headers;
    std::string_view expected, message, trace;
  } cases[] = {
      {'e', {{"OTHR", aux::strings({"usa"})}}, "E-HEADER NOT FOUND", "There is no header 'REG ' on the file.",
       "(ERROR RETURN FROM ROUTINE: HAHMD7)\n   (E-HEADER NOT FOUND)\n   (ERROR RETURN FROM ROUTINE: HAHMD1)\n"
       "   (ERROR RETURN FROM ROUTINE: ZGST)"},
      {'e', {{"REG", aux::integers({1, 2})}}, "E-Expected character data, found integer data",
       "Expected character data, found integer data\n   at header 'REG '.",
       "(ERROR RETURN FROM ROUTINE: GETCVC)\n   (E-Expected character data, found integer data)\n"
       "   (ERROR RETURN FROM ROUTINE: GETCVN)\n   (ERROR RETURN FROM ROUTINE: ZGST)"},
      {'f', {{"REG", aux::integers({1, 2})}}, "E-Expected character data, found integer data",
       "Expected character data, found integer data\n   at header 'REG '.",
       "(ERROR RETURN FROM ROUTINE: GETCVC)\n   (E-Expected character data, found integer data)\n"
       "   (ERROR RETURN FROM ROUTINE: GETCVN)\n   (ERROR RETURN FROM ROUTINE: ZGST)"},
      {'f', {{"REG", aux::strings({"usa"})}}, "E-Unexpected number of names",
       "(1 character strings, each of length 12 read. Header 'REG ')\n  \n   At header 'REG ' expected 3 names "
       "but found 1.",
       "(ERROR RETURN FROM ROUTINE: ZGST)\n   (E-Unexpected number of names)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.expected);
    model.sets = {aux::read_set("REG", 1, "REG")};
    model.sets[0].szst = each.szst;
    // Only the fixed size carries a count. The 3 matters in the last case alone, whose header
    // holds one name; in the case before it the integer data is refused before any count is
    // compared.
    model.sets[0].szub = each.szst == 'f' ? 3 : 0;
    aux::write_headers("file1.har", each.headers);
    qvseha("on", status);
    take_terminal();
    EXPECT_FALSE(build_all());
    EXPECT_EQ(status.text(), each.expected);
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr(std::string(each.message)));
    EXPECT_THAT(shown, HasSubstr(std::string(each.trace)));
    EXPECT_THAT(shown, Not(HasSubstr("QVCDT")));
  }
}

TEST_F(Sets, SizesAndLimitsComeFromCoefficients) {
  model.coefficients = {{"N", {}, 'i'}, {"START", {}, 'i'}};
  values = {{1, {2}}, {2, {-1}}};
  model.sets = {
      {.name = "UNNAMED", .szst = 'c', .elst = 'u', .szcn = 1}, numbered("t", 0, -1), numbered("t", 5, 4)};
  // A limit is the coefficient's value plus the number in the statement. Here the start is -1 + 0
  // = -1 and the end is 2 + (-1) = 1, which gives the three names from t[-1] to t[1].
  model.sets[1].iscn = 2;
  model.sets[1].iecn = 1;
  ASSERT_TRUE(build_all()) << terminal();
  EXPECT_EQ(ssz(1), 2);
  EXPECT_THAT(names(2), ElementsAre("t[-1]", "t[0]", "t[1]"));
  EXPECT_EQ(stist(2), -1);
  EXPECT_EQ(ssz(3), 0);

  // The same coefficient gives the size of the first set, so a negative value is refused there,
  // before the limits of the second set are reached.
  values[1] = {-1};
  EXPECT_FALSE(build_all());
  EXPECT_EQ(status.text(), "E-SSZ(SETNO) problem");
}

// A fixed size must then be 0 too.
TEST_F(Sets, AnIntertemporalSetThatEndsBeforeItStartsIsEmpty) {
  const std::pair<int, std::string_view> cases[] = {{0, ""}, {2, "E-Size and Max size expected equal"}};
  for (const auto& [szub, expected] : cases) {
    model.sets = {numbered("t", 5, 4)};
    model.sets[0].szst = 'f';
    model.sets[0].szub = szub;
    build_all();
    EXPECT_EQ(status.text(), expected) << terminal();
    if (expected.empty()) {
      EXPECT_EQ(ssz(1), 0);
      // An empty set still records where it would have started.
      EXPECT_EQ(stist(1), 5);
    }
  }
}

TEST_F(Sets, NumberedNamesAreNeverCut) {
  // A name has room for twelve characters, and the brackets are given up before the statement is
  // refused. "period[9999]" fills the twelve exactly, "period[100001]" would need fourteen and
  // becomes "period100001", and "period1000000" is too long even without brackets. The range from
  // 0 to 9999 loses its brackets too, although its last name would fit with them. An empty
  // last_name marks a range that must be refused.
  const struct {
    int first, last;
    std::string last_name;
  } cases[] = {{1, 9999, "period[9999]"},     {0, 9999, "period9999"}, {100000, 100001, "period100001"},
               {-1001, -1000, "period-1000"}, {1000000, 1000001, ""},  {-100001, -100000, ""}};
  for (const auto& each : cases) {
    model.sets = {numbered("period", each.first, each.last)};
    if (build_all()) {
      EXPECT_EQ(names(1).back(), each.last_name);
    } else {
      EXPECT_EQ(each.last_name, "");
      EXPECT_EQ(status.text(), "E-ISTEM too long");
    }
  }
}

TEST_F(Sets, AnEqualSetLosesBracketsWhenItIsNotIntertemporal) {
  model.sets = {numbered("p", 0, 1),
                {.name = "PLAIN", .elst = '=', .setcnd = '=', .setno1 = 1},
                {.name = "SAME", .type = 'i', .elst = '=', .setcnd = '=', .setno1 = 1}};
  ASSERT_TRUE(build_all()) << terminal();
  EXPECT_THAT(names(2), ElementsAre("p0", "p1"));
  EXPECT_THAT(names(3), ElementsAre("p[0]", "p[1]"));
  EXPECT_THAT(terminal(), HasSubstr("[Converting intertemporal set to non-intertemporal]"));
}

// Only the first name decides: without a bracket there, every name is copied as it stands.
TEST_F(Sets, AnEqualSetCopiesNamesWithoutABracketFirstUnchanged) {
  // In the second case the first name has a bracket, so all names are converted: "y[1]x]" loses
  // its first pair only and keeps the later "]", while "y2000" has nothing to lose.
  const std::pair<Names, Names> cases[] = {{{"y2000", "y[1]"}, {"y2000", "y[1]"}},
                                           {{"y[1]x]", "y2000"}, {"y1x]", "y2000"}}};
  strict_names = false;
  for (const auto& [years, expected] : cases) {
    // The names pass from the file through an intertemporal copy, which must leave them as they
    // are, so that the third set is converted from an intertemporal one.
    model.sets = {aux::read_set("READ", 1, "YRS"),
                  {.name = "YEARS", .type = 'i', .elst = '=', .setcnd = '=', .setno1 = 1},
                  {.name = "PLAIN", .elst = '=', .setcnd = '=', .setno1 = 2}};
    aux::write_headers("file1.har", {{"YRS", aux::strings(years, 12)}});
    ASSERT_TRUE(build_all()) << terminal();
    EXPECT_EQ(names(2), years);
    EXPECT_EQ(names(3), expected);
  }
}

TEST_F(Sets, ProductNames) {
  // The longest names decide for the whole set. 6 + 1 + 5 characters just fit in twelve; with one
  // more, both parts are shortened to the set's initial in capitals, the element's number and the
  // start of its name. A part that leaves enough room stays whole, as "usa" does beside
  // "C1agricu". A name that already begins with its own prefix does not get it twice: "r2x", the
  // second element, becomes "R2x".
  const struct {
    Names first, second, expected;
  } cases[] = {
      {{"usa", "eu"}, {"food", "mnfcs"}, {"usa_food", "eu_food", "usa_mnfcs", "eu_mnfcs"}},
      {{"abcdef"}, {"mnfcs"}, {"abcdef_mnfcs"}},
      {{"abcdef"}, {"mnfcsx"}, {"R1abcd_C1mnf"}},
      {{"usa"}, {"agriculture"}, {"usa_C1agricu"}},
      {{"northland", "r2x"}, {"oil"}, {"R1northl_oil", "R2x_oil"}},
      {{"northland"}, {"a", "b", "agriculture"}, {"R1nort_C1a", "R1nort_C2b", "R1nort_C3agr"}},
      {{"usa"}, {}, {}},
  };
  for (const auto& each : cases) {
    model.sets = {{"reg", each.first}, {"COMM", each.second}, product(1, 2)};
    ASSERT_TRUE(build_all()) << terminal();
    EXPECT_EQ(names(3), each.expected);
  }
}

// A shortened part is its set's prefix and the name cut to an element name's length, without the blanks that
// then end it: what stands past that length, here after a run of blanks that a name read in the flexible style
// may hold, is not part of it.
TEST_F(Sets, AShortenedPartEndsAtTheLengthOfAnElementName) {
  strict_names = false;
  model.sets = {aux::read_set("REG", 1, "REG"), {"COMM", {"oil"}}, product(1, 2)};
  // With its prefix the second name is "R2ab", eight blanks and "cd", fourteen characters. The cut
  // at twelve takes off just the "cd", and the blanks then at the end go too, which leaves "R2ab".
  ASSERT_EQ(read_names({"northland", "ab        cd"}), "") << terminal();
  EXPECT_THAT(names(3), ElementsAre("R1northl_oil", "R2ab_oil"));
}

// A product with an empty set forms no names, so it reads none either: here the element-file unit is not open,
// and any read of it would fail.
TEST_F(Sets, AProductWithAnEmptySetReadsNoNames) {
  constexpr int kUnitNotOpen = 97;
  const struct {
    int first_size, second_size;
  } cases[] = {{0, 2}, {2, 0}, {0, 0}};
  for (const auto& each : cases) {
    Status own;
    const ProductOutcome outcome =
        zgelpr(kUnitNotOpen, {.name = "REG", .elad = 1, .size = each.first_size},
               {.name = "COMM", .elad = 3, .size = each.second_size}, 5, own);
    EXPECT_FALSE(own.failed()) << own.text() << " for " << each.first_size << " by " << each.second_size;
    EXPECT_TRUE(outcome.ok);
  }
}

TEST_F(Sets, ShortenedProductNamesThatClashNameTheLaterPairAndAllNamesAreWritten) {
  // Element 10 cut to six characters, R10abc, repeats element 1, whose name already starts with its R1.
  Names regions{"r10abcde"};
  // These eight names are elements 2 to 9, so the one added after them is number 10, the first
  // whose prefix has two digits.
  for (char c = 'b'; c <= 'i'; ++c) regions.push_back(std::string(8, c));
  regions.push_back("abcdefgh");
  model.sets = {{"reg", regions}, {"COMM", {"mnfcs"}}, product(1, 2)};
  EXPECT_FALSE(build_all());
  EXPECT_EQ(status.text(), "E-Product not set up");
  EXPECT_THAT(terminal(), HasSubstr("element \"abcdefgh\" (number 10) of first"));
  EXPECT_THAT(terminal(), HasSubstr("element \"mnfcs\" (number 1) of second set.]"));
  const Names written = names(3);
  ASSERT_EQ(written.size(), 10U);
  EXPECT_EQ(written.front(), "R10abc_mnfcs");
  EXPECT_EQ(written[1], "R2bbbb_mnfcs");
  EXPECT_EQ(written.back(), "R10abc_mnfcs");
}

TEST_F(Sets, ProductNamesThatClashAreRefusedEvenUnshortened) {
  // The first pair gives "x_y_z" and the fourth "x_Y_z", which differ only in case. All of these
  // names fit unshortened, so the test for repeats cannot be confined to shortened names.
  model.sets = {{"A", {"x_y", "x"}}, {"B", {"z", "Y_z"}}, product(1, 2)};
  EXPECT_FALSE(build_all());
  EXPECT_EQ(status.text(), "E-Product not set up");
  EXPECT_THAT(terminal(), HasSubstr("element \"x\" (number 2) of first"));
  EXPECT_THAT(terminal(), HasSubstr("element \"Y_z\" (number 2) of second set.]"));
}

TEST_F(Sets, AConditionsResultsBecomeTheSetAndItsMapping) {
  model.sets = {{"ALL", {"a", "b", "c", "d"}},
                {.name = "SOME", .elst = 'F', .setno1 = 1, .setno2 = 1, .iscomp = true}};
  model.subsets = {{2, 1, 'f'}};
  ASSERT_TRUE(load() && build_set(1));
  dqinc6::allssm("d", 4, status);
  // On entry ssmp has one result for each element of ALL, starting at ssmpst(1), and a 1 marks the
  // elements that belong to the set. Set 1 had to be built before this, as the names are taken
  // from it.
  std::ranges::copy(std::vector{0, 1, 0, 1}, dqinc6::ssmp.begin());
  ssmpst(1) = 1;
  ASSERT_TRUE(build_set(2) && build_subset(1)) << terminal();
  EXPECT_THAT(names(2), ElementsAre("b", "d"));
  // The subset statement turns the results into the mapping in the same array, so it has to come
  // after the set that still reads them. Elements 1 and 2 of SOME are elements 2 and 4 of ALL; the
  // places left over are zeroed.
  EXPECT_THAT(dqinc6::ssmp, ElementsAre(2, 4, 0, 0));
  EXPECT_EQ(zgtpsi.nssmp, 2);
}

TEST_F(Sets, AConditionThatHoldsNowhereGivesAnEmptySet) {
  model.sets = {{"ALL", {"a", "b", "c"}},
                {.name = "NONE", .elst = 'F', .setno1 = 1, .setno2 = 1, .iscomp = true}};
  model.subsets = {{2, 1, 'f'}};
  ASSERT_TRUE(load() && build_set(1));
  dqinc6::allssm("d", 3, status);
  // Only a 1 counts as a condition that holds: the 2 selects nothing, and it must not stay behind
  // as a mapping entry either.
  std::ranges::copy(std::vector{0, 2, 0}, dqinc6::ssmp.begin());
  ssmpst(1) = 1;
  ASSERT_TRUE(build_set(2) && build_subset(1)) << terminal();
  EXPECT_EQ(ssz(2), 0);
  EXPECT_THAT(names(2), ElementsAre());
  EXPECT_THAT(dqinc6::ssmp, ElementsAre(0, 0, 0));
  EXPECT_EQ(zgtpsi.nssmp, 0);
  EXPECT_THAT(terminal(), HasSubstr("[Set has size 0.]"));
}

TEST_F(Sets, RankedByACoefficientOrAVariable) {
  // A positive source is the number of a coefficient and a negative one that of a variable; "u"
  // ranks from the smallest value up and "d" from the largest down. GDP is 2.5, 9 and -1 for a, b
  // and c, so ranking it upwards gives c, a, b.
  const auto ranked = [](int source, std::string order) {
    return aux::Set{
        .name = "RANKED", .elst = 'R', .isin = 1, .iein = source, .istem = std::move(order), .setcnd = 'r'};
  };
  model.coefficients = {{"GDP", {1}}, {"COUNT", {1}, 'i'}, {"SCALAR"}};
  model.variables = {{"x", {1}}};
  values = {{1, {2.5f, 9, -1}}, {2, {3, 1, 2}}, {-1, {1, 3, 2}}};
  model.sets = {{"REG", {"a", "b", "c"}}, ranked(1, "u"), ranked(2, "u"), ranked(-1, "d")};
  ASSERT_TRUE(build_all()) << terminal();
  EXPECT_THAT(names(2), ElementsAre("c", "a", "b"));
  EXPECT_THAT(names(3), ElementsAre("b", "c", "a"));
  EXPECT_THAT(names(4), ElementsAre("b", "c", "a"));

  // Coefficient 3 is declared over no set, so it has no value for each element to rank by.
  model.sets[1] = ranked(3, "u");
  EXPECT_FALSE(build_all());
}

// Without memory for its work vectors the ranking stores no name and fails under its own name.
TEST_F(Sets, ARankingWithoutRoomForItsWorkVectorsStoresNothing) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  constexpr std::int64_t kLarge = std::int64_t{1} << 27;  // half a GiB of values, more than the limit leaves
  Array<float> values;
  values.allocate(kLarge, status);
  dqinc3::allel("p", 2, status);
  ASSERT_EQ(status.text(), "");
  dqinc3::stel(1) = "a";
  dqinc3::stel(2) = "b";
  take_terminal();
  {
    // The values were allocated before the limit is set, so what is refused is the memory that the
    // ranking itself asks for.
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    zgstrnk(values, false, 1, 2, status);
  }
  values.release();
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  status.clear();
  EXPECT_THAT(terminal(), HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSTRNK)"));
  EXPECT_EQ(dqinc3::stel(2), "b");

  const std::vector<float> three{2, 3, 1};
  dqinc3::allel("d", 6, status);
  for (int at = 1; at <= 3; ++at) dqinc3::stel(at) = std::string(1, static_cast<char>('a' + at - 1));
  // The names are read from place 1 on and the ranked ones stored from place 4 on. With true the
  // largest value comes first: 3, 2 and 1 belong to b, a and c.
  zgstrnk(three, true, 1, 4, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_THAT(dqinc3::stel.slice(4, 3), ElementsAre("b", "a", "c"));
}

TEST_F(Sets, EachSetIsBuiltOnItsOwnPassOnly) {
  model.sets = {numbered("p", 1, 2), numbered("q", 1, 1)};
  model.sets[0].postsim = 'y';
  ASSERT_TRUE(build_all());
  EXPECT_EQ(ssz(1), kUnknownSize);

  zgprei = {.dopre = true, .sized = true};
  aux::Records records = model.set_records(2);
  // The statement stands twice in the records, one copy for each call below. The braces copy both
  // strings before the vector grows, so its own elements can be given to it here.
  records.insert(records.end(), {records[0], records[1]});
  SetContext context = statements(records);
  context.fstpas = true;
  take_terminal();
  // A statement that is not built on this pass is still read to its end and its set number
  // returned; otherwise the second call would not start at the second copy.
  EXPECT_EQ(zgst(context, status), 2);
  EXPECT_EQ(zgst(context, status), 2);
  EXPECT_EQ(terminal(), "");

  zgpostsim1.postsimpass2 = true;
  ASSERT_TRUE(build_set(1) && build_set(2)) << terminal();
  EXPECT_THAT(names(1), ElementsAre("p[1]", "p[2]"));
  EXPECT_THAT(names(2), ElementsAre("q[1]"));
}

TEST_F(Sets, DamagedStatementsAreRefused) {
  constexpr std::string_view bad_value = "E-Bad value on Auxiliary file";
  const std::pair<aux::Set, std::string_view> cases[] = {
      {product(1, 3), bad_value},
      {product(1, 2), bad_value},
      {aux::read_set("S", 2, "REG"), bad_value},
      {{.name = "S", .elst = 'F', .setno1 = 1, .setno2 = 1, .iscomp = true}, bad_value},
      {{.name = "S", .elst = '=', .setno1 = 1}, bad_value},
      {{.name = "S", .szst = 'c', .elst = 'u', .szcn = 1}, bad_value},
      {{.name = "S", .szst = 'c', .elst = 'u'}, "E-Unexpected SZCN"},
      // The size's codes are checked before the file of the names is opened; here there is no such file.
      {[] {
         aux::Set read = aux::read_set("S", 1, "REG");
         read.szst = 'c';
         return read;
       }(),
       "E-Unexpected SZCN"},
      {{.name = "S", .szst = '?', .elst = 'u'}, "E-Unexpected TYPE, SZST and/or ELST"},
      {{.name = "S", .type = 'i', .elst = 'p', .setcnd = 'p'}, "E-Unexpected ISCOMP/SETCND,TYPE"},
      {{.name = "S", .type = 'i', .elst = 'i', .isin = 1, .iein = 2}, "E-Size and Max size expected equal"},
      {{.name = "S", .elst = 'u', .szub = 5}, "E-SZUB0 problem"},
  };
  for (const auto& [statement, expected] : cases) {
    model.sets = {{"A", {"a"}}, numbered("t", 1, 1)};
    ASSERT_TRUE(load() && build_set(1));
    // The damaged statement replaces a good one only after loading, so the tables still describe
    // two sets. product(1, 3) names a set outside them, and product(1, 2) names the very set being
    // built, which is not there yet to be used.
    model.sets[1] = statement;
    dqinc5::stnm(2) = statement.name;
    // The statement's set is named on return once the look-ahead has found it, also after a failure.
    EXPECT_EQ(zgst(statements(model.set_records(2)), status), 2);
    EXPECT_EQ(status.text(), expected) << terminal();
  }

  const aux::Records good = model.set_records(1);
  // The returned number tells how far the statement got. A record cut at 30 characters already
  // fails in the look-ahead, before the set is known, and gives 0; one short by a single character
  // passes it, fails when read in full, and gives 1.
  const std::tuple<aux::Records, std::string_view, int> records[] = {
      {{aux::key_record("ss"), good[1]}, "E-Expected ST", 0},
      {{good[0]}, "E--END OF FILE DURING READ", 0},
      {{good[0], good[1].substr(0, 30)}, "E--READ ERROR", 0},
      {{good[0], good[1].substr(0, good[1].size() - 1)}, "E-Read error", 1},
  };
  for (const auto& [damaged, expected, setno] : records) {
    status.clear();
    EXPECT_EQ(zgst(statements(damaged), status), setno) << expected;
    EXPECT_EQ(status.text(), expected);
  }
}

// Names made from other sets when the statement sized the set in another way would not fit its block.
TEST_F(Sets, NamesOfAKindThatTheDefinitionDoesNotGiveAreRefused) {
  const aux::Set cases[] = {
      {.name = "S", .elst = 'p', .setno1 = 1, .setno2 = 1},
      {.name = "S", .elst = 'F', .setcnd = 'p', .setno1 = 1, .setno2 = 1, .iscomp = true},
      {.name = "S", .elst = 'F', .setcnd = '=', .setno1 = 1, .setno2 = 1, .iscomp = true},
  };
  for (const aux::Set& statement : cases) {
    SCOPED_TRACE(statement.setcnd);
    model.sets = {{"A", {"a"}}, numbered("t", 1, 1)};
    ASSERT_TRUE(load() && build_set(1));
    model.sets[1] = statement;
    dqinc5::stnm(2) = statement.name;
    take_terminal();
    EXPECT_FALSE(build_set(2));
    EXPECT_EQ(status.text(), "E-Expect SETCND");
    EXPECT_THAT(terminal(), HasSubstr("The Auxiliary files are damaged."));
    EXPECT_THAT(terminal(), Not(HasSubstr("internal program error")));
  }
}

// A field that nothing checked would end the test through a bad index.
TEST_F(Sets, NoByteOfAStatementCanDerailTheSetsPass) {
  model.coefficients = {{"GDP", {1}}};
  values = {{1, {2, 1}}};
  model.sets = {{"A", {"a", "b"}},
                aux::read_set("B", 1, "REG"),
                product(1, 2),
                aux::expression_set("BOTH", {1, -3, 2}),
                {.name = "RANKED", .elst = 'R', .isin = 1, .iein = 1, .istem = "u", .setcnd = 'r'},
                {.name = "SAME", .elst = '=', .setcnd = '=', .setno1 = 2}};
  ASSERT_EQ(read_names({"c"}), "");
  ASSERT_TRUE(load());
  // The tie holds references and at_start holds copies, so assigning one to the other puts every
  // listed table back as it was after loading. Without that, a round would start from what the
  // previous damaged statement had left.
  auto tables = std::tie(ssz, szub, elad, dqinc3::stel, dqinc3::mmel, zgtpei.tpstel);
  const auto at_start = std::apply([](const auto&... each) { return std::tuple(each...); }, tables);
  for (int damaged = 1; damaged <= 6; ++damaged) {
    aux::Records records;
    for (int set = 1; set <= 6; ++set) std::ranges::copy(model.set_records(set), std::back_inserter(records));
    // Each set has two records, so the second one of set n is at index 2n - 1, counted from 0.
    std::string& record = records[static_cast<std::size_t>(2 * damaged - 1)];
    for (std::size_t at = 4; at < record.size(); ++at) {
      const char original = record[at];
      // The length has to be given, because the list starts with a zero byte, at which a plain
      // string would end.
      for (const char byte : std::string_view("\0\1\2\3\5\6\x7f\xffiruefpEFR=", 18)) {
        record[at] = byte;
        tables = at_start;
        status.clear();
        const SetContext context = statements(records);
        for (int set = 1; set <= 6 && !status.failed(); ++set) {
          EXPECT_NO_THROW(zgst(context, status))
              << "set " << damaged << ", byte " << at << " = " << int(byte);
        }
        // An expected refusal is cleared so that closing starts without an error. The unit is
        // closed and its file deleted in every round, as there are far too many rounds to leave
        // them open.
        status.clear();
        close_and_free(context.axsun, "delete", status);
      }
      record[at] = original;
    }
  }
}

TEST_F(Sets, BlocksOfNamesMustFollowEachOther) {
  model.sets = {{"A", {"a"}}, {"B", {"b"}}};
  ASSERT_TRUE(load());
  // After the swap set 1 starts at place 2 and set 2 at place 1. Both blocks still lie inside the
  // list, but they no longer follow the order of the sets.
  std::swap(elad(1), elad(2));
  EXPECT_FALSE(build_set(1));
  EXPECT_EQ(status.text(), "E-ELAD,SSZ,STELST not consistent");
}

TEST_F(Sets, ABaseDataFileMustHoldElements) {
  zgrtb2(
      0, [](int, Status&) { return qveha() != "off"; }, status);
  EXPECT_EQ(status.text(), "E-RDSTE2:Elements not on BCV file");
}

}  // namespace
}  // namespace yarv::test

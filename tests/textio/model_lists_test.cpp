/*
 * Checks the lists that describe a model in text files: set elements from txwcar, mappings between
 * sets from wrmptx and variables from vncsvi. The tests write through written_by and compare the
 * lines, and two also read the file back to see that writer and reader agree. The set tables come
 * from the fixture, are numbered from 1, and some tests change them in place before a call.
 */
#include "tests/textio/text_fixture.h"

namespace yarv::test {
namespace {

class ModelLists : public TextTest {
 protected:
  Lines mapping(char form, const std::vector<int>& values, int domain, int codomain) {
    return written_by([&](int unit) { wrmptx(form, unit, {"MAP", values, domain, codomain}, tables, status); });
  }
};

TEST_F(ModelLists, SetElements) {
  EXPECT_THAT(written_by([&](int unit) { txwcar(unit, stel, 4, 2, 5, {}, status); }),
              ElementsAre(" 2 strings length 5 ;", "food", "manuf"));
  // The long name is adapted to its quoted form: double quotes become single, ! is doubled and the
  // trailing blank goes. Reading back undoes the doubling, but the quotes stay single.
  EXPECT_THAT(written_by([&](int unit) { txwcar(unit, stel, 1, 1, 12, {{"AB  ", "Wow! \"Sets\" "}}, status); }),
              ElementsAre(" 1 strings length 12 header \"AB  \"  longname", "  \"Wow!! 'Sets'\" ;", "USA"));
  use_file("old", [&](int unit) { EXPECT_EQ(txhmd2(unit, 'c', status).long_name, "Wow! 'Sets'"); });
  EXPECT_THAT(written_by([&](int unit) { txwcar(unit, stel, 6, 2, 12, {}, status); }), ElementsAre());
  EXPECT_EQ(status.text(), "E--TYPE: 1  POSITION: 160");
}

TEST_F(ModelLists, Mappings) {
  // Form 'i' writes plain numbers, so the 0 for EU goes out with a remark in its comment, where
  // form 'c' refuses such a value.
  EXPECT_THAT(mapping('i', {2, 0, 1}, kReg, kCom),
              ElementsAre(" 3 integer longname", " \"Mapping MAP from REG(3) to COM(2)\" ;",
                          "2         ! USA maps to manufactures",
                          "0         ! %% Value not in the required range 1 to 2", "1         ! ROW maps to food"));
  EXPECT_THAT(mapping('c', {3, 1}, kUnnamed, kReg),
              ElementsAre(" 2 strings length 12 longname", " \"Mapping MAP from UNNAMED(2) to REG(3)\" ;",
                          "ROW            ! Element number 1 of set UNNAMED maps to ROW",
                          "USA            ! Element number 2 of set UNNAMED maps to USA"));
  EXPECT_EQ(mapping('i', {2}, kOne, kUnnamed).back(),
            "2         ! only         maps to element number 2 of set UNNAMED");
}

TEST_F(ModelLists, EmptySetsAndLongNames) {
  EXPECT_THAT(written_by([&](int unit) { txwcar(unit, stel, 1, 0, 12, {}, status); }),
              ElementsAre(" 0 strings length 12 ;"));
  EXPECT_THAT(mapping('c', {2, 1, 2}, kReg, kCom),
              ElementsAre(" 3 strings length 12 longname", " \"Mapping MAP from REG(3) to COM(2)\" ;",
                          "manufactures   ! USA maps to manufactures", "food           ! EU maps to food",
                          "manufactures   ! ROW maps to manufactures"));
  // Names of 12 characters and a size of ten digits take the long name past 70 characters: the
  // last digit is the 70th, so the closing bracket is cut off. An elad of 0 leaves the set without
  // element names, so its elements are shown by number.
  stnm[kReg - 1] = "REGIONSOFWLD";
  ssz[kReg - 1] = 100;
  elad[kReg - 1] = 0;
  stnm[kUnnamed - 1] = "NOTNAMEDSETS";
  ssz[kUnnamed - 1] = 2000000000;
  const std::vector<int> values(100, 7);
  const Lines lines = written_by(
      [&](int unit) { wrmptx('i', unit, {"MAPPINGNAME1", values, kReg, kUnnamed}, tables, status); });
  ASSERT_EQ(lines.size(), 102u);
  EXPECT_EQ(lines[1], " \"Mapping MAPPINGNAME1 from REGIONSOFWLD(100) to NOTNAMEDSETS(2000000000\" ;");
  EXPECT_EQ(lines[101], "7         ! Element number 100 of set REGIONSOFWLD maps to element number 7 of set NOTNAMEDSETS");
}

TEST_F(ModelLists, AMappingWithLongCommentsReadsBack) {
  mapping('i', {2, 1}, kUnnamed, kUnnamed);
  // Starts as zeros, so a read that stores nothing fails the comparison.
  std::vector<int> values(2);
  use_file("old", [&](int unit) {
    TextArrayRequest request{.unit = unit, .ndim = 1, .block = ArrayBlock::whole(shape_of({2}))};
    EXPECT_TRUE(rwi2tx(request, values, status));
  });
  EXPECT_THAT(values, ElementsAre(2, 1));
}

TEST_F(ModelLists, NamesNeedImagesThatHaveThem) {
  // Images may be 1 or 2 here. The valid first value is not written either, because the whole
  // mapping is refused before its heading.
  for (const int value : {-1, 0, 3}) {
    EXPECT_THAT(mapping('c', {1, value, 1}, kReg, kCom), ElementsAre());
    EXPECT_EQ(status.text(), "E-Mapping value out of range");
  }
  mapping('c', {1}, kOne, kUnnamed);
  EXPECT_EQ(status.text(), "E-Unexpected CODESK for WRTP c");
}

TEST_F(ModelLists, NamesOfAnEmptySetWithoutElementsAreRefusedToo) {
  ssz[kUnnamed - 1] = 0;
  // The refusal depends on whether the codomain has element names, not on whether there are values
  // to write.
  EXPECT_THAT(mapping('c', {}, kUnnamed, kUnnamed), ElementsAre());
  EXPECT_EQ(status.text(), "E-Unexpected CODESK for WRTP c");
  EXPECT_THAT(mapping('i', {}, kUnnamed, kUnnamed),
              ElementsAre(" 0 integer longname", " \"Mapping MAP from UNNAMED(0) to UNNAMED(0)\" ;"));
}

TEST_F(ModelLists, VariablesOutsideTheSystem) {
  const std::vector<FixedText<15>> names{"qo", "pm", "walras"};
  const std::vector<FixedText<80>> labels{"output", "price", "check"};
  // The sets of all variables lie end to end: qo takes {1}, pm takes {2, 1} and walras none, hence
  // no line of sets for it. qo, in state 'c', is left out, but the others keep their numbers 2 and
  // 3.
  const std::vector<int> arguments{1, 2, 0}, components{3, 6, 1}, sets{1, 2, 1};
  const std::vector<char> states{'c', 'B', 'o'};
  const VariableTablesView variables{3, names, arguments, labels, components, states, sets};
  EXPECT_THAT(written_by([&](int unit) { vncsvi("svi", unit, variables, status); }),
              ElementsAre("#NCVARIABLES", "    2", "    2 pm                       6     2 sprice", "    2    1",
                          "    3 walras                   1     0 ocheck"));
  // With "min" the 6 components of pm are written as -1.
  EXPECT_THAT(written_by([&](int unit) { vncsvi("min", unit, variables, status); }).at(2), HasSubstr(" -1     2 s"));
}

TEST_F(ModelLists, VariableListsWithoutEntriesOrWithSevenSets) {
  const std::vector<FixedText<15>> names{"dummy", "tms"};
  const std::vector<FixedText<80>> labels{"unused", "tariffs"};
  // The two 9s belong to dummy, which is not listed; they still have to be skipped for tms to get
  // 1 to 6 and 17.
  const std::vector<int> arguments{2, 7}, components{4, 128}, sets{9, 9, 1, 2, 3, 4, 5, 6, 17};
  const std::vector<char> none{'b', 'c'}, last{'b', 'e'};
  EXPECT_THAT(written_by([&](int unit) { vncsvi("svi", unit, {2, names, arguments, labels, components, none, sets},
                                                 status); }),
              ElementsAre("#NCVARIABLES", "    0"));
  EXPECT_THAT(written_by([&](int unit) { vncsvi("svi", unit, {2, names, arguments, labels, components, last, sets},
                                                 status); }),
              ElementsAre("#NCVARIABLES", "    1", "    2 tms                    128     7 etariffs",
                          "    1    2    3    4    5    6   17"));
  EXPECT_FALSE(status.failed());
}

}  // namespace
}  // namespace yarv::test

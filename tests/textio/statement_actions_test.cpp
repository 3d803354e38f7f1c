/*
 * Checks the actions behind a program's statements on files and arrays: moving slices between an
 * array and a packed vector, looking up file names, switching one unit between files, and writing
 * headings. The tests run on the fixture's status, which successful steps leave blank, while calls
 * that are expected to fail one after another each get a Status of their own. The file tests also
 * keep the open file's number and a table of file states, which successive zgcofl calls on the
 * same unit carry forward.
 */
#include "tests/textio/text_fixture.h"

namespace yarv::test {
namespace {

using StatementActions = TextTest;

TEST_F(StatementActions, SlicesMoveThroughSubsets) {
  // The first index goes through subset 2 and then subset 1 (1 to 3 to 4, 2 to 1 to 1); the second
  // goes through subset 3, which has no list and adds 1 (1 to 2, 2 to 3). With the third index at
  // 2, the first value is 4 + 4*1 + 12*1 = 20. The fifth place of the vector is not touched.
  const std::vector<int> subsets{2, 1, 3}, ssmp{1, 3, 4, 3, 1}, ssmpst{1, 4, 0}, ssios{0, 0, 1};
  const SubsetMaps maps{{2, -1}, subsets, ssmp, ssmpst, ssios};
  const ArrayBlock block{shape_of({4, 3, 2}), shape_of({1, 1, 2}), shape_of({2, 2})};
  std::vector<float> reals = one_to<float>(24), packed(5);
  zgtrss('f', packed, "DWA", reals, block, maps, status);
  EXPECT_THAT(packed, ElementsAre(20, 17, 24, 21, 0));

  std::vector<int> integers(24), values{1, 2, 3, 4}, expected(24);
  zgtiss('t', values, "DIWA", integers, block, maps, status);
  // The same four positions as above, counted from zero: value 20 of the array is expected[19].
  expected[19] = 1, expected[16] = 2, expected[23] = 3, expected[20] = 4;
  EXPECT_EQ(integers, expected);

  // Without subsets the whole array goes into the vector in column order, the first index fastest.
  std::vector<float> whole(6);
  zgtrss('f', whole, "DWA", reals, ArrayBlock::whole(shape_of({2, 3})), {}, status);
  EXPECT_THAT(whole, ElementsAre(1, 2, 3, 4, 5, 6));
  // One position at any index of a dimension is a slice too.
  std::vector<float> single(2);
  // Starts and counts that are left out act as 1, so this takes rows 1 and 2 of column 3: 1 + 4*2
  // = 9, then 10.
  zgtrss('f', single, "DWA", reals, {shape_of({4, 3, 2}), shape_of({1, 3}), shape_of({2, 1})}, {}, status);
  EXPECT_THAT(single, ElementsAre(9, 10));
  EXPECT_TRUE(status.blank()) << status.text();
}

TEST_F(StatementActions, SlicesThatCannotBeMoved) {
  std::vector<float> array(6), vector(2);
  const auto refusal = [&](char action, std::initializer_list<int> starts, std::initializer_list<int> counts) {
    Status own;
    zgtrss(action, vector, "DWA", array, {shape_of({2, 3}), shape_of(starts), shape_of(counts)}, {}, own);
    return std::string(own.text());
  };
  EXPECT_EQ(refusal('f', {}, {1, 3}), "E-Parameter value problem");
  // The product is 2 to the power 32, which would wrap to 0 in 32 bits and seem to fit the vector.
  EXPECT_EQ(refusal('f', {}, {65536, 65536}), "E-Parameter value problem");
  EXPECT_EQ(refusal('t', {}, {1, 3}), "E-DSVECT problem");
  EXPECT_EQ(refusal('f', {1, 4}, {}), "E-BS,N,BD problem");
  // Positions 2 to 3 lie inside the dimension of 3; what is refused is a start above 1 together
  // with a count above 1.
  EXPECT_EQ(refusal('f', {1, 2}, {1, 2}), "E-BS,N problem");
  EXPECT_EQ(refusal('x', {}, {}), "E-ACT problem");
  EXPECT_EQ(refusal('t', {0}, {}), "E-Index outside the array");
  EXPECT_EQ(refusal('f', {}, {-1}), "E-Index outside the array");
}

TEST_F(StatementActions, FileNames) {
  Array<FixedText<512>, 2> afn(2, 9);
  afn(2, 3) = "data.har";
  EXPECT_EQ(zgcfn(afn, 2, 3, status), "data.har");
  for (const auto& [file, version, reason] :
       {std::tuple{3, 1, "E-ARG1 problem"}, {1, 10, "E-ARG2 problem"}, {1, 1, "E-AFN problem"}}) {
    Status own;
    zgcfn(afn, file, version, own);
    EXPECT_EQ(own.text(), reason);
  }
}

TEST_F(StatementActions, FilesOpenedForWritingAreAppendedTo) {
  write_file("one.txt", "old\n");
  write_file("two.har", "");
  Array<char, 2> afs(3, 9);
  const int unit = new_unit("WRUN", status);
  int open_file = 0;
  for (const std::string_view header : {"HD1", "HD2"}) {
    // The letter before the braces matches the kind of file that the previous call left open; the
    // braces describe the file to open next.
    zgcofl(unit, open_file, 't', {"two.har", 'w', 'h', 2, 1}, afs, status);
    put_string(unit, header, "x", 1, "", status);
    zgcofl(unit, open_file, 'h', {"one.txt", 'w', 't', 1, 1}, afs, status);
    EXPECT_EQ(write_line(unit, header), iostat::ok);
  }
  EXPECT_EQ(open_file, 1);
  EXPECT_EQ(std::string({afs(1, 1), afs(2, 1)}), "wk");

  zgcofl(unit, open_file, 't', {"two.har", 'r', 'h', 2, 1}, afs, status);
  // Moving the unit on has closed one.txt, so its lines can be read back, the old one still first.
  EXPECT_EQ(read_file("one.txt"), "old\nHD1\nHD2\n");
  EXPECT_THAT(lsthd2(unit, status), ElementsAre("HD1", "HD2"));
  zgcofl(unit, open_file, 'h', {"missing", 'r', 't', 3, 1}, afs, status);
  EXPECT_EQ(status.text(), "E-New file not opened");
  // The previous file is closed before the new one fails to open, so the unit is left with none.
  EXPECT_EQ(open_file, 0);
}

// A file to be appended to that cannot be read to its end fails as such, after the reader's own report.
TEST_F(StatementActions, AFileThatCannotBeReadToItsEndIsNotAppendedTo) {
  // The length is given because the text holds nulls, at the first of which a plain literal would
  // end.
  write_file("cut.har", std::string("\x09\0\0\0MOV", 7));  // a record that ends before its length says
  Array<char, 2> afs(3, 9);
  const int unit = new_unit("WRUN", status);
  int open_file = 0;
  take_terminal();
  zgcofl(unit, open_file, 'h', {"cut.har", 'w', 'h', 2, 1}, afs, status);
  EXPECT_EQ(status.text(), "E-Could not go to end of file");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("**STOP since error during read from unit number")) << shown;
  EXPECT_THAT(shown, HasSubstr("(E-Could not go to end of file)")) << shown;
  // The innermost routine is traced first.
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"ENDSEQ", "ZGCOFL"})) << shown;
}

TEST_F(StatementActions, ArrayHeadings) {
  const auto heading = [&](const ArrayHeading& array) {
    return written_by([&](int unit) { zghwct(unit, array, tables, status); });
  };
  // An index of 0 shows the set's name and a positive one the quoted element; blanks around name
  // and label are dropped.
  EXPECT_THAT(heading({"X   ", 2, shape_of({3}), {kReg, kCom}, {0, 1}, ',', "  Trade "}),
              ElementsAre(" ", " !", " ! Values of X(REG,\"food\") - an array of size 3x1",
                          " !------------------------", " !", " ! [Trade]", " !"));
  EXPECT_EQ(heading({.name = "X"}).at(2), " ! Values of X  (a single number)");
  const std::string label(75, 'x');
  const Lines lines = heading({"X", 3, kOnes7, {kCom, kCom, kCom}, {2, 2, 2}, ',', label});
  // The size now has a line of its own, and the long label stands without brackets, which would
  // bring its line from 78 to 80 characters.
  EXPECT_THAT(Lines(lines.begin() + 5, lines.end()),
              ElementsAre(" ! This array is of size 1x1x1", " !", " ! " + label, " !"));
}

}  // namespace
}  // namespace yarv::test

// Comparing two sparse matrices held by columns.
#include <vector>

#include "lu/lu.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

struct ByColumns {
  std::vector<float> values;
  std::vector<int> rows;
  std::vector<int> colptr;
  int nz() const { return static_cast<int>(values.size()); }
};

class MatrixComparison : public RunTest {
 protected:
  void compare(const ByColumns& one, const ByColumns& two) {
    take_terminal();
    zgcsp(static_cast<int>(one.colptr.size()), one.nz(), one.values, one.rows, one.colptr, two.nz(),
          two.values, two.rows, two.colptr, status);
  }
  static int count(const std::string& text, std::string_view piece) {
    int found = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++found;
    return found;
  }

  // Columns 1: rows 1, 3; column 2: row 2; column 3: rows 1, 3 (the last an explicit zero).
  ByColumns matrix{{1, 2, 3, 4, 0}, {1, 3, 2, 1, 3}, {1, 3, 4}};
};

TEST_F(MatrixComparison, EqualMatricesInAnotherOrderWithinColumnsAgree) {
  const ByColumns reordered{{2, 1, 3, 4, 9}, {3, 1, 2, 1, 2}, {1, 3, 4}};
  compare(matrix, reordered);
  EXPECT_TRUE(status.blank());
  EXPECT_EQ(terminal(), "");
  // The explicit zero of matrix 1 need not be in matrix 2.
  const ByColumns without_zero{{1, 2, 3, 4}, {1, 3, 2, 1}, {1, 3, 4}};
  compare(matrix, without_zero);
  EXPECT_TRUE(status.blank());
}

TEST_F(MatrixComparison, ADifferentValueIsReportedThenMissing) {
  ByColumns changed = matrix;
  changed.values[1] = 2.5f;
  compare(matrix, changed);
  EXPECT_EQ(status.text(), "E-Matrices not equal");
  const std::string printed = terminal();
  EXPECT_THAT(printed, HasSubstr("Entry number 2 in matrix 1 has a different value  in matrix 2."));
  EXPECT_THAT(printed, HasSubstr("This entry is in row 3 and column 1 of both matrices."));
  EXPECT_THAT(printed, HasSubstr("Entry number 2 in matrix 1 is not in matrix 2."));
  EXPECT_THAT(printed, HasSubstr("This entry is in row 3 and column 1 of matrix 1."));
  EXPECT_LT(printed.find("has a different value"), printed.find("is not in matrix 2"));
}

TEST_F(MatrixComparison, CountsAndExtraEntries) {
  // An entry of matrix 2 that matrix 1 lacks is not looked for while NZ1 >= NZ2.
  const ByColumns extra{{1, 2, 3, 4, 7}, {1, 3, 2, 1, 2}, {1, 3, 4}};
  compare(matrix, extra);
  EXPECT_TRUE(status.blank());
  ByColumns longer = extra;
  longer.values.push_back(8);
  longer.rows.push_back(3);
  compare(matrix, longer);
  EXPECT_EQ(status.text(), "E-NZ problem");
  EXPECT_THAT(terminal(), Not(HasSubstr("Entry number")));
}

TEST_F(MatrixComparison, AtMostTwentyDifferencesAreReported) {
  ByColumns big, empty;
  for (int c = 1; c <= 30; ++c) {
    big.colptr.push_back(c);
    big.values.push_back(static_cast<float>(c));
    big.rows.push_back(c);
    empty.colptr.push_back(1);
  }
  compare(big, empty);
  EXPECT_EQ(status.text(), "E-Matrices not equal");
  EXPECT_EQ(count(terminal(), "is not in matrix 2."), 20);
}

TEST_F(MatrixComparison, ColumnsThatLeaveTheArraysAreNotReadOutsideThem) {
  // In matrix 2 column 3 starts before the first entry, so column 2 ends before it begins: both hold nothing.
  const ByColumns broken{{1, 2, 3, 4, 0}, {1, 3, 2, 1, 3}, {1, 3, 0}};
  compare(matrix, broken);
  EXPECT_EQ(status.text(), "E-Matrices not equal");
  const std::string printed = terminal();
  EXPECT_EQ(count(printed, "is not in matrix 2."), 2);
  EXPECT_THAT(printed, HasSubstr("This entry is in row 2 and column 2 of matrix 1."));
  EXPECT_THAT(printed, HasSubstr("This entry is in row 1 and column 3 of matrix 1."));
  // Column pointers shorter than the order are the caller's fault.
  zgcsp(4, matrix.nz(), matrix.values, matrix.rows, matrix.colptr, matrix.nz(), matrix.values, matrix.rows,
        matrix.colptr, status);
  EXPECT_EQ(status.text(), "E-Column pointers too short");
}

}  // namespace
}  // namespace yarv::test

// Internal to lu/: the printing of the MA48 routines through the units of ICNTL(1) (errors) and ICNTL(2)
// (warnings and listings) at the level of ICNTL(3): 1 errors, 2 also warnings, 3 the scalars and the first
// entries of every list, 4 every entry. The system sets the units only under its debug flags 49 and 50,
// to the LOG file; otherwise nothing is written.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

namespace yarv::lu {

class PublishedPrinting {
 public:
  explicit PublishedPrinting(std::span<const int> icntl);

  bool errors() const { return error_unit_ > 0; }
  bool warnings() const { return warning_unit_ > 0; }
  bool listings() const { return listing_unit_ > 0; }

  // "Error return from <routine> because ...": routine is "MA48A/AD", "MA48B/BD" or "MA48C/CD"; values are
  // those the message of the code takes (M and N for -1, NE for -2, LA and the length needed for -3, N and the
  // structural rank for -4, JOB for -6 when JOB is out of range; with MA48B, -6 without values is the drop
  // case and -7 the incompatible matrix; with MA48C, INFO(1) and ICNTL(9) for -8, none for -9).
  void error_return(std::string_view routine, int code, std::initializer_list<int> values) const;
  // "Message from MA48A/AD .. <text>" with the entry's position, row and column ("indices for entry" with
  // " are" before the indices, "duplicate in position" with " with indices").
  void entry_message(std::string_view text, int position, int row, int column) const;
  // "Message from MA48A/AD .. <count> <what>" ("duplicates found", "out-of-range indices found").
  void count_message(int count, std::string_view what) const;

  // The listings of the analyse. a, irn, jcn: the entries (NE); held_back: with ICNTL(8) not 0 the column
  // flags IW(1..N) as given (1 held back); map: JCN after the analyse.
  void analyse_entering(int m, int n, int ne, int job, std::int64_t la, std::span<const float> cntl,
                        std::span<const int> icntl, std::span<const int> keep, std::span<const int> column_flags,
                        std::span<const float> a, std::span<const int> irn, std::span<const int> jcn) const;
  void analyse_leaving(int m, int n, int ne, std::span<const int> keep, std::span<const int> info,
                       std::span<const float> rinfo, std::span<const int> irn, std::span<const int> map,
                       bool held_back) const;
  // The listings of the refactorise. a: the values given (NE) on entry, the store on leaving.
  void refactorise_entering(int m, int n, int ne, int job, std::int64_t la, std::span<const float> cntl,
                            std::span<const int> icntl, std::span<const float> a, std::span<const int> irn,
                            std::span<const int> map, std::span<const int> keep, bool held_back) const;
  void refactorise_leaving(int m, int n, std::span<const int> keep, std::span<const int> info,
                           std::span<const float> rinfo, std::span<const float> a, std::span<const int> irn,
                           bool held_back) const;
  // The reports of the solve: on entry the scalars, the permuted matrix and its factors by blocks, KEEP and
  // the right-hand side; on leaving INFO(1), the errors (error_count of them, none for JOB 1) and X.
  void solve_entering(int m, int n, std::int64_t la, int job, bool trans, std::span<const float> cntl,
                      std::span<const int> icntl, std::span<const int> keep, std::span<const float> a,
                      std::span<const int> irn, std::span<const float> rhs) const;
  void solve_leaving(int info1, std::span<const float> error, int error_count, std::span<const float> x) const;

 private:
  void line(int unit, std::string_view text) const;
  // A heading and then the values, `per_line` to a line in fields of `width`, after `indent` blanks; at
  // level 3 only the first `first` values.
  void integers(std::string_view heading, std::span<const int> values, int indent, int first = 10) const;
  // The heading followed on its line by the first reals, five to a line, then lines indented by indent.
  void reals(std::string_view heading, std::span<const float> values, int indent) const;
  // With `announced`, level 3 says first that it shows only the first column of up to 10 blocks (the analyse and
  // the solve say so; the refactorise does not).
  void blocks(int m, int n, std::span<const int> keep, std::span<const int> irn, std::span<const float> a,
              bool with_values, bool announced = true) const;
  void factors(int m, int n, std::span<const int> keep, std::span<const int> irn, std::span<const float> a) const;
  void keep_contents(int m, int n, std::span<const int> keep, bool factors, bool held_back) const;

  int error_unit_ = 0;
  int warning_unit_ = 0;
  int listing_unit_ = 0;
  bool everything_ = false;  // level 4 or more
};

}  // namespace yarv::lu

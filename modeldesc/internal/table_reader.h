// Reads columns of the Auxiliary Table file by header, with the echo of headers off; the echo comes back when
// the reader goes, unless the routine has failed, which ends the run with it off. After the first failure,
// which it traces under the calling routine's name, every further call does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/files.h"
#include "frame/frame.h"

namespace yarv {

class TableReader {
 public:
  TableReader(int unit, const Routine& routine) : unit_(unit), routine_(routine), quiet_(routine.status()) {}

  bool ok() const { return !routine_.status().failed(); }
  int unit() const { return unit_; }
  const Routine& routine() const { return routine_; }

  // No list on the file can have more entries than this.
  int most_entries() const;

  // Strings of exactly the column's width.
  void texts(std::string_view header, Texts column, int count);
  // texts() of names of the kind ("set", "coefficient", ...; see qvchname), each checked as a name, so that
  // no damaged name reaches a message or a file that the run writes.
  void names(std::string_view header, Texts column, int count, std::string_view kind);
  // texts() of labels, long names, file names and headers: printable characters only.
  void labels(std::string_view header, Texts column, int count);
  // One string of the given length, without its trailing blanks.
  std::string text(std::string_view header, int length);
  // Letters out of `allowed`; any other makes the files damaged: "E-Unexpected <header>". The letters come from
  // the Auxiliary Table file, so another letter is the file's fault, not the program's: it is refused as such
  // (exit code 1 and the advice to make the files again) rather than as an internal error of the program, and
  // as it is read, before any routine acts on it.
  void letters(std::string_view header, Array<char>& column, int count, std::string_view allowed);
  // Letters, of which 'y' means true. An empty `allowed` admits any.
  void flags(std::string_view header, Array<bool>& column, int count, std::string_view allowed = {});

  // Integers from `low` to `high`; any other makes the files damaged: "E-Bad value on Auxiliary file". Every
  // number that sizes a list or names a row of a table is bounded so as it is read, so that a damaged file is
  // refused at start-up instead of sending a later routine beyond the end of a table.
  void integers(std::string_view header, Array<int>& column, int count, int low = machine::min_int,
                int high = machine::max_int);
  int integer(std::string_view header, int low, int high);
  void matrix(std::string_view header, Array<int, 2>& values, int rows, int columns,
              int high = machine::max_int);
  // The lengths of lists, each at most `longest`, that have `total` entries together.
  void lengths(std::string_view header, Array<int>& column, int count, int total,
               int longest = machine::max_int);

  // Checks a value derived from what has been read; true when all is well so far.
  bool require(std::string_view what, std::int64_t value, std::int64_t low, std::int64_t high);

 private:
  int unit_;
  const Routine& routine_;
  QuietHeaders quiet_;
};

// Where each list starts, counted from 1, when the lists follow one another.
void derive_list_starts(const Array<int>& lengths, int count, Array<int>& starts);

}  // namespace yarv

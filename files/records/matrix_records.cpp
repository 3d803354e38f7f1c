#include "files/records/matrix_records.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

#include "files/internal/read_failure.h"
#include "files/records/checker.h"
#include "files/records/record.h"

namespace yarv {
namespace {

// The tag, the counter, the size and the ranges take nine words of the record limit of the elements' kind.
template <class T>
constexpr int record_limit = std::is_same_v<std::remove_const_t<T>, float> ? machine::mmrlr : machine::mmrli;
template <class T>
constexpr int record_capacity = record_limit<T> - 9;

std::int64_t elements(MatrixSize size) { return std::int64_t{size.rows} * size.columns; }

// The rows and columns that one record holds.
struct Block {
  int first_row;
  int last_row;
  int first_column;
  int last_column;

  std::int64_t rows() const { return std::max<std::int64_t>(0, std::int64_t{last_row} - first_row + 1); }
  std::int64_t columns() const { return std::max<std::int64_t>(0, std::int64_t{last_column} - first_column + 1); }
};

// A matrix within the caller's storage.
template <class T>
struct Storage {
  std::span<T> values;
  std::int64_t origin;  // offset of element (1, 1)
  std::int64_t stride;  // distance between columns

  Storage(std::span<T> all, int first, MatrixSize size) : values(all), origin(first - 1), stride(size.rows) {}
  Storage(std::span<T> all, const MatrixPlace& place)
      : values(all),
        origin(place.first_row - 1 + std::int64_t{place.first_column - 1} * place.declared.rows),
        stride(place.declared.rows) {}

  // The block's part of its column number n, counted from 0.
  std::span<T> column(const Block& block, std::int64_t n) const {
    const std::int64_t offset = origin + (block.first_column - 1 + n) * stride + block.first_row - 1;
    // The checks of the place and the room keep every block within the declared sizes; storage shorter than
    // those sizes is a fault of the caller, which stops the run rather than touch memory past the storage.
    if (offset < 0 || offset + block.rows() > std::ssize(values)) {
      stop_on_bad_index(offset + block.rows(), std::ssize(values));
    }
    return values.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(block.rows()));
  }
};

void transfer(OutputRecord& record, std::span<const int> values) { record.integers(values); }
void transfer(OutputRecord& record, std::span<const float> values) { record.reals(values); }
void transfer(InputRecord& record, std::span<int> values) { record.integers(values); }
void transfer(InputRecord& record, std::span<float> values) { record.reals(values); }

template <class Record, class T>
void transfer_block(Record& record, const Storage<T>& storage, const Block& block) {
  if (block.rows() == 0) return;
  for (std::int64_t n = 0; n < block.columns(); ++n) transfer(record, storage.column(block, n));
}

// As many whole columns to a record as fit; a column that doesn't fit is cut into pieces.
template <class T>
std::vector<Block> split(MatrixSize size) {
  constexpr int capacity = record_capacity<T>;
  if (elements(size) == 0) return {{1, size.rows, 1, size.columns}};
  const int columns = std::max(1, capacity / size.rows);
  std::vector<Block> blocks;
  for (std::int64_t column = 0; column < size.columns; column += columns) {
    for (std::int64_t row = 0; row < size.rows; row += capacity) {
      blocks.push_back({static_cast<int>(row + 1), static_cast<int>(std::min<std::int64_t>(row + capacity, size.rows)),
                        static_cast<int>(column + 1),
                        static_cast<int>(std::min<std::int64_t>(column + columns, size.columns))});
    }
  }
  return blocks;
}

// The capacity follows from the run's own limits and the count-down from the split, so neither the check of
// the capacity nor that of the count at the end can fail in a run; they keep each writer's codes all the
// same. The split and each record are held in memory: the callers run this through with_work_arrays, so that
// a lack of memory for them is the writer's own allocation failure, with its trace line.
template <class T>
void write_matrix(int unit, const Storage<const T>& storage, MatrixSize size, std::string_view capacity_code,
                  const Routine& routine) {
  constexpr int capacity = record_capacity<T>;
  const Checker check(routine);
  if (!check.at_most(1, capacity, capacity_code)) return;
  const std::vector<Block> blocks = split<T>(size);
  int krec = static_cast<int>(blocks.size());
  for (const Block& block : blocks) {
    OutputRecord record = OutputRecord::tagged();
    record.integers(std::array{krec--, size.rows, size.columns, block.first_row, block.last_row,
                               block.first_column, block.last_column});
    transfer_block(record, storage, block);
    if (!record.write(unit, routine)) return;
  }
  if (elements(size) > 0) (void)check.equal(krec, 0, size.rows <= capacity ? "E 4 210" : "E 4 310");
}

// The report of a failed check of the place or the size is made in memory, as the split and the records are:
// the checks run inside the same guard, so that without that memory too the writer fails with its own
// allocation failure and trace line.
template <class T>
void write_from_vector(int unit, std::span<const T> values, int first, MatrixSize size, const Routine& routine) {
  with_work_arrays(routine, [&] {
    const Checker check(routine);
    if (!check.at_most(0, size.rows, "E 1 120") || !check.at_most(0, size.columns, "E 1 130")) return;
    if (elements(size) > 0 && !(check.at_most(1, first, "E 1 110") &&
                                check.at_most(first + elements(size) - 1, std::ssize(values), "E 1 140"))) {
      return;
    }
    write_matrix<T>(unit, {values, first, size}, size, "E 1 150", routine);
  });
}

// As in write_from_vector, the checks run inside the guard of the writer's memory.
template <class T>
void write_from_array(int unit, std::span<const T> values, const MatrixPlace& place, MatrixSize size,
                      const Routine& routine) {
  with_work_arrays(routine, [&] {
    const Checker check(routine);
    const auto fits = [&](int first, int count, int declared, const std::array<std::string_view, 3>& codes) {
      return count == 0 || (check.at_most(1, first, codes[0]) && check.at_most(first, declared, codes[1]) &&
                            check.at_most(std::int64_t{first} + count - 1, declared, codes[2]));
    };
    if (check.at_most(0, size.rows, "E 1 150") && check.at_most(0, size.columns, "E 1 160") &&
        fits(place.first_row, size.rows, place.declared.rows, {"E 1 110", "E 1 130", "E 1 170"}) &&
        fits(place.first_column, size.columns, place.declared.columns, {"E 1 120", "E 1 140", "E 1 180"})) {
      write_matrix<T>(unit, {values, place}, size, "E 1 190", routine);
    }
  });
}

// The last row and column are taken as at least 0, so that a negative size on the file fails "E 2 260" or
// "E 2 270" instead of sizing what is read.
bool block_is_valid(const Block& block, MatrixSize size, const Checker& check) {
  return check.at_most(1, block.first_row, "E 2 220") && check.at_most(1, block.first_column, "E 2 230") &&
         (size.rows <= 0 || check.at_most(block.first_row, block.last_row, "E 2 240")) &&
         (size.columns <= 0 || check.at_most(block.first_column, block.last_column, "E 2 250")) &&
         check.at_most(std::max(0, block.last_row), size.rows, "E 2 260") &&
         check.at_most(std::max(0, block.last_column), size.columns, "E 2 270");
}

// Counts the elements that the blocks of a matrix have reached. Blocks that overlap can add up to the right
// number and yet leave elements unread.
class Coverage {
 public:
  void add(const Block& block, MatrixSize size) {
    if (block.rows() == 0) return;
    reached_.resize(static_cast<std::size_t>(elements(size)));
    for (std::int64_t n = 0; n < block.columns(); ++n) {
      const std::int64_t start = (block.first_column - 1 + n) * size.rows + block.first_row - 1;
      std::fill_n(reached_.begin() + start, block.rows(), true);
    }
  }

  std::int64_t count() const { return std::count(reached_.begin(), reached_.end(), true); }

 private:
  std::vector<bool> reached_;
};

// storage_for checks that a matrix of the size on the file has room, and says where it goes. The size given
// back is that of the first record, even when a later check fails; it stays 0 by 0 when the first record is
// refused. The tally of the elements reached and each record are held in memory: the callers run this through
// with_work_arrays, so that a lack of memory for them is the reader's own allocation failure, with its trace
// line, and the size is still that of the first record. Each record's tag, counter, size and ranges, and on
// the first record the room, are checked before any of its values is stored: a record refused by them stores
// nothing, so the destination then holds what the records before it put there, and no range on the file can
// address storage outside the caller's.
template <class T, class StorageFor>
void read_matrix(int unit, const StorageFor& storage_for, MatrixSize& size, const Routine& routine) {
  const Checker check = Checker::of_file(routine);
  std::optional<Storage<T>> storage;
  Coverage coverage;
  std::int64_t read = 0;
  bool uncountable = false;
  int krec = 0;
  do {
    InputRecord record(unit);
    const std::string tag = record.text(4);
    const int counter = record.integer();
    const MatrixSize stated{record.integer(), record.integer()};
    const Block block{record.integer(), record.integer(), record.integer(), record.integer()};
    if (failed_with_short_report(unit, record, routine) || !check.blank(tag, "E 2 205") ||
        (storage && !check.equal(counter, krec - 1, "E 2 210")) || !block_is_valid(block, stated, check)) {
      return;
    }
    if (!storage) {
      size = stated;
      storage = storage_for(size);
    }
    if (!storage || !check.equal(stated.rows, size.rows, "E 3 330") ||
        !check.equal(stated.columns, size.columns, "E 3 340")) {
      return;
    }
    transfer_block(record, *storage, block);
    if (failed_with_short_report(unit, record, routine)) return;
    // The count of a block whose ranges run backwards is taken as it stands, not as none: in an empty matrix
    // such a block makes the count differ from 0, and the run is refused. A count beyond 64 bits matches no
    // matrix.
    std::int64_t here = 0;
    uncountable = uncountable ||
                  __builtin_mul_overflow(std::int64_t{block.last_row} - block.first_row + 1,
                                         std::int64_t{block.last_column} - block.first_column + 1, &here) ||
                  __builtin_add_overflow(read, here, &read);
    coverage.add(block, size);
    krec = counter;
  } while (krec > 1);
  if (uncountable) read = -1;
  (void)(check.equal(read, elements(size), "E 4 360") && check.equal(coverage.count(), read, "E 4 360"));
}

template <class T>
MatrixSize read_into_vector(int unit, std::span<T> values, int first, const Routine& routine) {
  // A place before the first is the caller's own fault, not the file's: as for the writers, it is reported as
  // a program error. Its report is made in memory, as the tally and the records are: the check runs inside
  // the same guard, so that without that memory too the reader fails with its own allocation failure and
  // trace.
  const auto storage_for = [&](MatrixSize size) -> std::optional<Storage<T>> {
    if (!Checker::of_file(routine).at_most(elements(size) + first - 1, std::ssize(values), "E 3 310")) {
      return std::nullopt;
    }
    return Storage<T>(values, first, size);
  };
  MatrixSize size;
  with_work_arrays(routine, [&] {
    if (Checker(routine).at_most(1, first, "E 1 110")) read_matrix<T>(unit, storage_for, size, routine);
  });
  return size;
}

template <class T>
MatrixSize read_into_array(int unit, std::span<T> values, const MatrixPlace& place, const Routine& routine) {
  // As in read_into_vector, a place before the first is the program's error, checked inside the guard.
  const auto storage_for = [&](MatrixSize size) -> std::optional<Storage<T>> {
    const Checker file = Checker::of_file(routine);
    if (!file.at_most(std::int64_t{size.rows} + place.first_row - 1, place.declared.rows, "E 3 310") ||
        !file.at_most(std::int64_t{size.columns} + place.first_column - 1, place.declared.columns, "E 3 320")) {
      return std::nullopt;
    }
    return Storage<T>(values, place);
  };
  MatrixSize size;
  with_work_arrays(routine, [&] {
    const Checker check(routine);
    if (check.at_most(1, place.first_row, "E 1 110") && check.at_most(1, place.first_column, "E 1 120")) {
      read_matrix<T>(unit, storage_for, size, routine);
    }
  });
  return size;
}

}  // namespace

void xw1r2b(int unit, std::span<const float> values, int first, MatrixSize size, Status& status) {
  write_from_vector(unit, values, first, size, Routine("XW1R2B", status));
}

void xw1i2b(int unit, std::span<const int> values, int first, MatrixSize size, Status& status) {
  write_from_vector(unit, values, first, size, Routine("XW1I2B", status));
}

void xw2r2b(int unit, std::span<const float> values, const MatrixPlace& place, MatrixSize size, Status& status) {
  write_from_array(unit, values, place, size, Routine("XW2R2B", status));
}

void xw2i2b(int unit, std::span<const int> values, const MatrixPlace& place, MatrixSize size, Status& status) {
  write_from_array(unit, values, place, size, Routine("XW2I2B", status));
}

MatrixSize xr2r1b(int unit, std::span<float> values, int first, Status& status) {
  return read_into_vector(unit, values, first, Routine("XR2R1B", status));
}

MatrixSize xr2i1b(int unit, std::span<int> values, int first, Status& status) {
  return read_into_vector(unit, values, first, Routine("XR2I1B", status));
}

MatrixSize xr2r2b(int unit, std::span<float> values, const MatrixPlace& place, Status& status) {
  return read_into_array(unit, values, place, Routine("XR2R2B", status));
}

MatrixSize xr2i2b(int unit, std::span<int> values, const MatrixPlace& place, Status& status) {
  return read_into_array(unit, values, place, Routine("XR2I2B", status));
}

}  // namespace yarv

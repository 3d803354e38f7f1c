#include "files/records/real_data_readers.h"

#include <algorithm>
#include <vector>

#include "files/internal/read_failure.h"
#include "files/records/real_data_parts.h"
#include "files/records/vector_records.h"
#include "frame/frame.h"

namespace yarv {
namespace {

using namespace real_data;

// Reads the full form from a sequential file or from a direct-access one.
class FullFormReader {
 public:
  enum class Reports { through_frame, own };

  FullFormReader(int unit, std::optional<int> record_number, Reports reports, const Routine& routine)
      : unit_(unit), record_number_(record_number), reports_(reports), routine_(routine) {}

  std::optional<DimensionRecord> read_dimensions() {
    InputRecord record = next_record();
    const DimensionRecord dimensions(record);
    if (!readable(record) || !tag_is_blank()) return std::nullopt;
    krec_ = dimensions.nrec;
    return dimensions;
  }

  void read_blocks(const Dimensions7& sizes, BlockCursor& cursor, std::span<float> array) {
    std::int64_t done = 0;
    do {
      InputRecord record = next_record();
      const int krec = record.integer();
      BlockRanges ranges;
      ranges.read(record);
      if (!in_sequence(record, krec) || !ranges.continues(sizes, done, routine_)) return;
      if (!(record_number_ ? take_rest(record, ranges.count(), cursor, array)
                           : read_values(ranges.count(), cursor, array))) {
        return;
      }
      done += ranges.count();
    } while (krec_ >= 2);
    // Blocks that leave part of the array unwritten would pass for a complete read; they are refused.
    if (done != cursor.size()) routine_.fail("E-Data records do not cover the array");
  }

 private:
  InputRecord next_record() {
    if (!record_number_) {
      InputRecord record(unit_);
      tag_ = record.text(4);
      return record;
    }
    const Connection* file = connection(unit_);
    std::string bytes(file ? static_cast<std::size_t>(file->record_length) : 0, ' ');
    const int status_value = read_direct(unit_, (*record_number_)++, bytes);
    return {unit_, std::move(bytes), status_value};
  }

  bool readable(const InputRecord& record) const {
    if (record.ok()) return true;
    if (reports_ == Reports::own) return !failed_with_short_report(unit_, record, routine_);
    if (!record_number_) return !record.failed(routine_);
    // A record that had no memory to be read into (the file's buffer) is a lack of memory, not a record that
    // could not be read: qvaerr reports it and the reader writes its trace line, as for its other memory.
    if (record.status_value() == iostat::allocation_failed) {
      qvaerr(iostat::allocation_failed, routine_.status());
      routine_.trace();
      return false;
    }
    routine_.say(R"(\n \%\% Error reading record number %i.)", *record_number_ - 1);
    if (routine_.failed()) return false;
    qvrerr(unit_, record.status_value(), routine_.status());
    routine_.fail_as_reported();
    return false;
  }

  // The tag expected is always four blanks, not a caller's text, so there is no length of it to check.
  bool tag_is_blank() const {
    if (!tag_.blank()) routine_.fail("E-Expected blanks not found");
    return tag_.blank();
  }

  bool in_sequence(const InputRecord& record, int krec) {
    if (!readable(record)) return false;
    if (krec == --krec_) return tag_is_blank();
    refuse_damaged_file("E-NREC not as expected", routine_);
    return false;
  }

  // A record too short for the block's values fails as a read, before room is made for values that it does not
  // hold: the room taken is never more than the record itself. What follows the values is not looked at.
  static std::vector<float> block_values(InputRecord& record, std::int64_t count) {
    const std::int64_t bytes = count * std::int64_t{sizeof(float)};
    if (bytes > record.remaining()) {
      record.skip(bytes);
      return {};
    }
    std::vector<float> values(static_cast<std::size_t>(count));
    record.reals(values);
    return values;
  }

  // A block's values go into the array only once their record is known to be the one expected, here and
  // in take_rest: a values record out of sequence leaves its block as it was rather than fill it from a
  // record that does not belong there. The array is partly filled after a failure either way, and callers
  // abandon it.
  bool read_values(std::int64_t count, BlockCursor& cursor, std::span<float> array) {
    InputRecord record = next_record();
    const int krec = record.integer();
    const std::vector<float> values = block_values(record, count);
    if (!in_sequence(record, krec)) return false;
    cursor.scatter<float>(values, array);
    return true;
  }

  bool take_rest(InputRecord& record, std::int64_t count, BlockCursor& cursor, std::span<float> array) const {
    const std::vector<float> values = block_values(record, count);
    if (!readable(record)) return false;
    cursor.scatter<float>(values, array);
    return true;
  }

  int unit_;
  std::optional<int> record_number_;
  Reports reports_;
  const Routine& routine_;
  FixedText<4> tag_;
  std::int64_t krec_ = 0;  // the counter of the record read last
};

struct Nonzeros {
  std::vector<int> positions;
  std::vector<float> values;
};

// Room for `room` entries. Without the memory for it, qvaerr reports the lack of memory and the reader writes
// only its trace line, as after the report of any routine that it calls.
template <class T>
bool make_room(std::vector<T>& entries, int room, const Routine& routine) {
  try {
    entries.assign(static_cast<std::size_t>(room), T{});
    return true;
  } catch (const std::bad_alloc&) {
  }
  qvaerr(iostat::allocation_failed, routine.status());
  routine.trace();
  return false;
}

// Runs `work`, which holds values in memory as it reads them, and the texts of its reports as it writes them.
// Without the memory for them, qvaerr reports the lack of memory and the reader writes only its trace line, as
// with make_room; a report whose status was set before its memory was refused keeps that status.
template <class Work>
void with_values_memory(const Routine& routine, Work work) {
  try {
    work();
    return;
  } catch (const std::bad_alloc&) {
  }
  if (routine.status().failed()) return routine.trace();
  qvaerr(iostat::allocation_failed, routine.status());
  routine.trace();
}

std::optional<Nonzeros> read_nonzeros(int unit, const Routine& routine) {
  const auto announced = read_sparse_head(unit, routine);
  if (!announced) return std::nullopt;
  // Room is made here for the count of the head: a count that the rest of the file cannot hold would only
  // make room for values that never come.
  if (*announced < 0 || *announced > bytes_left(unit) / 8) {
    routine.fail("E-Number of non-zero values is out of range");
    return std::nullopt;
  }
  const int room = std::max(*announced, 1);
  Nonzeros nonzeros;
  if (!make_room(nonzeros.positions, room, routine) || !make_room(nonzeros.values, room, routine)) {
    return std::nullopt;
  }
  const int count = rd1irb(unit, nonzeros.positions, nonzeros.values, 1, routine.status());
  if (routine.failed()) return std::nullopt;
  // The runs were to replace the head's count with their own total; a head and runs that disagree are
  // refused instead, so that a damaged file is not read as if it were sound.
  if (count != *announced) {
    refuse_damaged_file("E-NTOT/NumNZThisHA problem", routine);
    return std::nullopt;
  }
  nonzeros.positions.resize(static_cast<std::size_t>(count));
  return nonzeros;
}

}  // namespace

Dimensions7 rd7rm(int unit, std::optional<int> record_number, std::span<float> array, const Dimensions7& dims,
                  const Dimensions7& starts, Status& status) {
  const Routine routine("RD7RM", status);
  // The access is told by the record number being given or not, so there is no access word that could be
  // neither sequential nor direct.
  FullFormReader reader(unit, record_number, FullFormReader::Reports::through_frame, routine);
  Dimensions7 sizes = kOnes7;
  // A block's values, and a direct-access record, are held in memory as they are read: a lack of memory for
  // them is this reader's own allocation failure, with its trace line, not an end of the run past it.
  with_values_memory(routine, [&] {
    const auto found = reader.read_dimensions();
    if (!found || !found->has_seven_sizes(routine)) return;
    sizes = found->sizes;
    const ArrayBlock block{dims, starts, found->sizes};
    if (!room_in_array(block, routine)) return;
    auto cursor = checked_cursor(block, array.size(), {}, routine);
    if (cursor) reader.read_blocks(found->sizes, *cursor, array);
  });
  return sizes;
}

Dimensions7 rd7rb1(int unit, std::span<float> vector, int start, Status& status) {
  const Routine routine("RD7RB1", status);
  FullFormReader reader(unit, std::nullopt, FullFormReader::Reports::own, routine);
  Dimensions7 sizes = kOnes7;
  // As in rd7rm: a lack of memory for a block's values is this reader's own allocation failure.
  with_values_memory(routine, [&] {
    const auto found = reader.read_dimensions();
    if (!found) return;
    if (found->ndim >= 1 && found->ndim < 7) {
      routine.say(" Not yet implemented.");
      if (!routine.failed()) routine.fail("E-Unexpected value of DIM");
      return;
    }
    if (!found->has_seven_sizes(routine)) return;
    sizes = found->sizes;
    if (!room_in_vector(found->sizes, vector.size(), start, routine)) return;
    const auto target = vector.subspan(static_cast<std::size_t>(start - 1));
    auto cursor = checked_cursor(ArrayBlock::whole(found->sizes), target.size(), {}, routine);
    if (cursor) reader.read_blocks(found->sizes, *cursor, target);
  });
  return sizes;
}

void rd7rs1(int unit, std::span<float> vector, const Dimensions7& sizes, int start, Status& status) {
  const Routine routine("RD7RS1", status);
  // The reports of this reader (of the kinds on the file, of the room, of a failed read) are made in memory as
  // they are written: a lack of memory for one is this reader's own allocation failure, with its trace line, as
  // one for the nonzero values is, not an end of the run past it.
  with_values_memory(routine, [&] {
    const auto nonzeros = read_nonzeros(unit, routine);
    if (!nonzeros || !room_in_vector(sizes, vector.size(), start, routine)) return;
    const auto target =
        vector.subspan(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(value_count(sizes)));
    std::fill(target.begin(), target.end(), 0.0f);
    for (std::size_t i = 0; i < nonzeros->positions.size(); ++i) {
      const int position = nonzeros->positions[i];
      if (position < 1 || position > std::ssize(target)) {
        return refuse_damaged_file("E-Position of non-zero value lies outside the array", routine);
      }
      target[static_cast<std::size_t>(position - 1)] = nonzeros->values[i];
    }
  });
}

void rd7rsp(int unit, std::span<float> array, const ArrayBlock& block, Status& status) {
  const Routine routine("RD7RSP", status);
  // As in rd7rs1: a lack of memory for a report of this reader is its own allocation failure.
  with_values_memory(routine, [&] {
    if (!room_in_array(block, routine)) return;
    auto cursor = checked_cursor(block, array.size(), {}, routine);
    if (!cursor) return;
    const auto nonzeros = read_nonzeros(unit, routine);
    if (!nonzeros) return;
    std::size_t used = 0;
    for (std::int64_t position = 1; position <= cursor->size(); ++position) {
      const bool stored = used < nonzeros->positions.size() && nonzeros->positions[used] == position;
      array[cursor->next()] = stored ? nonzeros->values[used++] : 0.0f;
    }
    if (used < nonzeros->positions.size()) {
      refuse_damaged_file("E-Have not used all NumNZThisHA values", routine);
    }
  });
}

}  // namespace yarv

#include "files/internal/read_failure.h"
#include <algorithm>
#include <vector>

#include "files/records/real_data_parts.h"
#include "files/records/real_data_readers.h"

namespace yarv {
namespace {

using namespace real_data;

constexpr int kMostValuesInRecord = 10000;
constexpr int kMostPositionsInRecord = 5000;

// Stores the values of each record straight at their places, so that no copy of the array is needed.
class MappedReader {
 public:
  MappedReader(int unit, const Dimensions7& sizes, std::span<float> array, const Routine& routine)
      : unit_(unit), sizes_(sizes), array_(array), routine_(routine) {}

  bool open_full() {
    InputRecord record = next_record();
    const DimensionRecord found(record);
    if (record.failed(routine_) || !tag_is_blank() || !found.has_seven_sizes(routine_)) return false;
    krec_ = found.nrec;
    return found.sizes == sizes_ || refuse("E-Problem with size of array on file");
  }

  bool open_sparse() {
    const auto nonzeros = read_sparse_head(unit_, routine_);
    nonzeros_ = nonzeros.value_or(0);
    return nonzeros.has_value();
  }

  // The ranges of a block must also end where its values end and lie within the array, and so must those of
  // each matrix record: values would otherwise land at places other than the ranges tell. That is made sure
  // of just before the values are stored, after the checks of the block's start and of its two records, so
  // that a record that fails one of those is refused for it.
  bool read_full(BlockCursor& cursor) {
    do {
      InputRecord record = next_record();
      const int krec = record.integer();
      BlockRanges ranges;
      ranges.read(record);
      if (record.failed(routine_)) return false;
      if (!ranges.starts_after(sizes_, done_)) {
        return refuse(done_ == 0 ? "E-Start pos problem" : "E-Start/end pos problem");
      }
      if (krec != --krec_) return refuse("E-NREC not as expected");
      if (!tag_is_blank()) return false;
      InputRecord values = next_record();
      const int values_krec = values.integer();
      const std::vector<float> buffer = first_values(values, ranges.stated_count());
      if (values.failed(routine_) || !check_record(values_krec, ranges.stated_count())) return false;
      if (buffer.empty()) return refuse("E-Expect some to be unused");
      if (!ranges.continues(sizes_, done_, routine_)) return false;
      store(buffer, cursor);
    } while (done_ < cursor.size());
    return ended();
  }

  bool read_matrix(BlockCursor& cursor) {
    do {
      InputRecord record = next_record();
      const int krec = record.integer();
      const int rows = record.integer();
      const int columns = record.integer();
      BlockRanges ranges;
      ranges.read(record, 2);
      const std::vector<float> buffer = first_values(record, ranges.stated_count());
      if (record.failed(routine_)) return false;
      if (done_ == 0) {
        if (rows != sizes_[0] || columns != sizes_[1]) return refuse("E-TOTROW/TOTCOL problem. 2R case");
        krec_ = std::int64_t{krec} + 1;
      }
      if (!check_record(krec, ranges.stated_count())) return false;
      if (buffer.empty()) return refuse("E-Expect some to be unused");
      if (!ranges.continues(sizes_, done_, routine_)) return false;
      store(buffer, cursor);
    } while (done_ < cursor.size());
    return ended();
  }

  // An empty block: just the records that an empty array has, whose last one must be numbered 1.
  bool read_empty(bool sparse, bool matrix) {
    InputRecord record = next_record();
    const int krec = record.integer();
    if (sparse) {
      record.integer();  // the total
      const int count = record.integer();
      read_pairs(record, count);
      if (record.failed(routine_)) return false;
      if (count != 0) return refuse("E-Expect NHere=0 [IsSparse case]");
      krec_ = krec;
    } else if (matrix) {
      record.integer();  // rows
      record.integer();  // columns
      BlockRanges ranges;
      ranges.read(record, 2);
      (void)first_values(record, ranges.stated_count());
      if (record.failed(routine_)) return false;
      if (ranges.stated_count() != 0) return refuse("E-Expect NumberThisRecord=0 [Is2R case]");
      krec_ = krec;
    } else {
      BlockRanges ranges;
      ranges.read(record);
      if (record.failed(routine_)) return false;
      if (ranges.stated_count() != 0) return refuse("E-Expect NumberThisRecord=0 [Is7DimFull case]");
      if (krec != 2) return refuse("E-Expect NREC=2 here");
      InputRecord values = next_record();
      krec_ = values.integer();
      if (values.failed(routine_)) return false;
    }
    if (!ended()) return false;
    return !sparse || all_nonzeros_used(0);
  }

  bool read_sparse(BlockCursor& cursor) {
    if (!read_run(true)) return false;
    std::size_t next = 0;
    for (std::int64_t position = 1; position <= cursor.size(); ++position) {
      float value = 0.0f;
      if (done_ < nonzeros_) {
        if (next == positions_.size() && next > 0) {
          if (!read_run(false)) return false;
          next = 0;
        }
        if (positions_.empty()) return refuse("E-Expect some to be unused - sparse case");
        if (positions_[next] == position) {
          value = values_[next++];
          ++done_;
        }
      }
      array_[cursor.next()] = value;
    }
    // Values left over in the last record are refused as well: the file holds more of them than it says.
    return ended() && all_nonzeros_used(positions_.size() - next);
  }

 private:
  InputRecord next_record() {
    InputRecord record(unit_);
    tag_ = record.text(4);
    return record;
  }

  bool refuse(std::string_view reason) const {
    refuse_damaged_file(reason, routine_);
    return false;
  }

  bool tag_is_blank() const { return tag_.blank() || refuse(concat("E-Expected blanks not found: ", tag_)); }

  bool check_record(int krec, std::int64_t count) {
    if (count > kMostValuesInRecord) {
      routine_.say("NumberThisRecord=%i, DimRealTempArray=%i", count, kMostValuesInRecord);
      return refuse("E-DimRealTempArray is too small");
    }
    if (krec != krec_ - 1) {
      routine_.say("NREC=%i, KREC=%i", krec, krec_);
      return refuse("E-NREC not as expected");
    }
    --krec_;
    return tag_is_blank();
  }

  // Each record is read, as far as the values that it can give, before its counts are checked: a record too
  // short for them fails as a read, and what follows them is not looked at. A count below 0 gives no value.
  static std::vector<float> first_values(InputRecord& record, std::int64_t count) {
    std::vector<float> values(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, kMostValuesInRecord)));
    record.reals(values);
    return values;
  }

  void read_pairs(InputRecord& record, int count) {
    positions_.resize(static_cast<std::size_t>(std::clamp(count, 0, kMostPositionsInRecord)));
    values_.resize(static_cast<std::size_t>(std::clamp(count, 0, kMostValuesInRecord)));
    record.integers(positions_);
    record.reals(values_);
  }

  void store(std::span<const float> values, BlockCursor& cursor) {
    cursor.scatter<float>(values, array_);
    done_ += std::ssize(values);
  }

  bool read_run(bool first) {
    InputRecord record = next_record();
    const int krec = record.integer();
    const int total = record.integer();
    const int count = record.integer();
    // A count below 0 stands for no pair; the pairs that are then missing are refused as the walk needs them.
    read_pairs(record, count);
    if (record.failed(routine_)) return false;
    if (count > kMostPositionsInRecord) {
      routine_.say("NumberThisRecord=%i, DimIntTempArray=%i", count, kMostPositionsInRecord);
      return refuse("E-DimIntTempArray is too small");
    }
    if (first) {
      if (total != nonzeros_) return refuse("E-NTOT/NumNZThisHA problem");
      krec_ = std::int64_t{krec} + 1;
    }
    return check_record(krec, count);
  }

  bool all_nonzeros_used(std::size_t left_over) const {
    if (done_ == nonzeros_ && left_over == 0) return true;
    routine_.say("KREC=%i", krec_);
    return refuse("E-k_NZ/NumNZThisHA problem - sparse case");
  }

  bool ended() const {
    if (krec_ == 1) return true;
    routine_.say("KREC=%i", krec_);
    return refuse("E-Expect KREC=1 at end of reading of array");
  }

  int unit_;
  const Dimensions7& sizes_;  // on the file
  std::span<float> array_;
  const Routine& routine_;
  FixedText<4> tag_;
  std::int64_t krec_ = 0;  // the counter of the record read last
  std::int64_t done_ = 0;  // values taken from the file
  int nonzeros_ = 0;
  std::vector<int> positions_;  // of the sparse run record in hand
  std::vector<float> values_;
};

}  // namespace

void rd7rbss(int unit, const Description& description, std::span<float> array, const ArrayBlock& block,
             const SubsetMaps& maps, Status& status) {
  const Routine routine("RD7RBSS", status);
  const bool sparse = description.storage == "SPSE";
  const bool matrix = description.type == "2R";
  // Each record, the values and positions taken from it, the places of the block and the messages on the way
  // are held in memory: a lack of memory for them is this reader's own allocation failure.
  with_work_arrays(routine, [&] {
    // The records are always read in sequence: there is no access word, so none can be other than sequential.
    // The walk gives the n-th value on the file to the n-th element of the block, so a block of another
    // number of values than the file holds would take values that are not there or leave some unread; the
    // header reader refuses such a block before, and this test keeps the walk safe for any other caller.
    if (value_count(block.counts) != value_count(description.sizes)) {
      return refuse_damaged_file("E-Problem with size of array on file", routine);
    }
    MappedReader reader(unit, description.sizes, array, routine);
    if (!matrix && !(sparse ? reader.open_sparse() : reader.open_full())) return;
    if (!room_in_array(block, routine) || !subset_maps_within_limit(maps, routine)) return;
    auto cursor = checked_cursor(block, array.size(), maps, routine);
    if (!cursor) return;
    if (cursor->size() == 0) {
      reader.read_empty(sparse, matrix);
    } else if (matrix) {
      reader.read_matrix(*cursor);
    } else if (sparse) {
      reader.read_sparse(*cursor);
    } else {
      reader.read_full(*cursor);
    }
  });
}

}  // namespace yarv

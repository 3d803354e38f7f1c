#include "files/internal/read_failure.h"
#include <vector>

#include "files/arrays/real_array_reader.h"
#include "files/arrays/real_header_messages.h"
#include "files/header_array/find_header.h"
#include "files/header_array/header_echo.h"
#include "files/header_array/header_sizes.h"
#include "files/records/matrix_records.h"
#include "files/records/real_data_readers.h"

namespace yarv {
namespace {

void check_against_block(const Description& found, std::string_view header, const ArrayBlock& block,
                         const Routine& routine) {
  if (!holds_reals(found, header, routine)) {
    // A line of the report that could not be written has left its write error, which the refusal would hide.
    if (!routine.failed()) routine.fail("E-Unexpected data type");
    return;
  }
  // Such a description comes from a damaged file, not from a fault of the program: no internal error. The
  // status is the one this reader has always given; the line before it says what is wrong.
  if (found.type != "2R" && found.ndim != 7) {
    routine.say(R"(\n  The real array at header '%s' is described with %i dimensions,\x\n  where an array of type %s always has 7.)",
                header, found.ndim, found.type);
    return refuse_damaged_file("E-Not implemented", routine);
  }
  const SizeMatch match = qvchmd(block.counts, 7, found.sizes, routine.status());
  if (routine.failed()) return;
  if (!match.same_up_to_ones) {
    routine.say(" Amount of data at header '%s' is not as expected.", header);
    if (routine.failed()) return;
    return routine.fail("E-Unexpected amount of data");
  }
  if (!block.fits()) {
    routine.say(R"(\n  ** Unable to read array with header '%s'.)", header);
    routine.say(" because insufficient memory has been allocated %s", "to read this array.");
    if (!routine.failed()) routine.fail("E-INSUFFICIENT MEMORY TO READ DATA");
  }
}

// Finds and checks the header, and leaves the file at the first record of its values.
RealHeader open_header(int unit, std::string_view header, const ArrayBlock& block, bool labels_wanted,
                       const Routine& routine) {
  Status& status = routine.status();
  RealHeader found;
  // Header names compare without their trailing blanks, so a shorter name is the same name padded to four
  // characters; only a longer one is the caller's fault.
  if (trimmed(header).size() > 4) {
    routine.internal_error("E-UNEXPECTED HEADER LENGTH");
    return found;
  }
  if (!find_needed_header(unit, header, routine)) return found;
  static_cast<Description&>(found) = rdr2hav2(unit, header, {.long_headers = false}, status);
  if (routine.failed()) return found;
  check_against_block(found, header, block, routine);
  if (status.failed()) return found;
  if (found.type == "RE") rdhase(unit, found, labels_wanted ? &found.labels : nullptr, status);
  announce_sparse_read(found, header, routine);
  routine.trace();
  return found;
}

Dimensions7 sizes_of(MatrixSize matrix) { return {matrix.rows, matrix.columns, 1, 1, 1, 1, 1}; }

// Each of the next two returns the sizes that the data records tell; the sparse form tells none, and gives
// back those of the description, as its readers take them.
Dimensions7 read_in_place(int unit, const Description& found, std::span<float> array, const ArrayBlock& block,
                          Status& status) {
  if (found.type == "2R") {
    return sizes_of(
        xr2r2b(unit, array, {{block.dims[0], block.dims[1]}, block.starts[0], block.starts[1]}, status));
  }
  if (found.storage == "FULL") return rd7rm(unit, std::nullopt, array, block.dims, block.starts, status);
  rd7rsp(unit, array, block, status);
  return found.sizes;
}

Dimensions7 read_packed(int unit, const Description& found, std::span<float> packed, Status& status) {
  if (found.type == "2R") return sizes_of(xr2r1b(unit, packed, 1, status));
  if (found.storage == "FULL") return rd7rb1(unit, packed, 1, status);
  rd7rs1(unit, packed, found.sizes, 1, status);
  return found.sizes;
}

void read_values(int unit, const Description& found, std::span<float> array, const ArrayBlock& block,
                 const Routine& routine) {
  auto cursor = checked_cursor(block, array.size(), {}, routine);
  if (!cursor) return;
  const bool first_matrix = value_count(std::span(block.starts).subspan(2)) == 1;
  const bool in_place = found.sizes == block.counts && (found.type != "2R" || first_matrix);
  // Values that cannot go straight to their places are read flat into work space of this reader's own, sized to
  // the block, so no caller hands in a work array and no read runs short of one.
  // A lack of memory for it is this reader's allocation failure.
  std::vector<float> packed;
  if (!in_place && !make_work_vector(routine, packed, cursor->size())) return;
  const Dimensions7 sizes = in_place ? read_in_place(unit, found, array, block, routine.status())
                                     : read_packed(unit, found, packed, routine.status());
  if (routine.failed()) return;
  // The sizes in the data records disagree with the description: the file is damaged.
  if (sizes != found.sizes) {
    return refuse_damaged_file("E-Size mismatch", routine);
  }
  cursor->scatter<float>(packed, array);
}

}  // namespace

RealHeader fgr7ce(int unit, std::string_view header, std::span<float> array, const ArrayBlock& block,
                  ReadOptions options, Status& status) {
  const Routine routine("FGR7CE", status);
  // The description, the labels and the messages on the way are held in memory: a lack of memory for any of
  // them is this reader's own allocation failure, reported under its name, and not an end of the run past its
  // trace.
  RealHeader found;
  with_work_arrays(routine, [&] {
    found = open_header(unit, header, block, options.labels_wanted, routine);
    if (status.failed()) return;
    read_values(unit, found, array, block, routine);
    if (status.failed()) return;
    if (options.echo) rprwhs('r', 'r', found.sizes, header, kEchoWidth, status);
    routine.trace();
  });
  return found;
}

std::string fgtr7c(int unit, std::string_view header, std::span<float> array, const ArrayBlock& block,
                   bool echo, Status& status) {
  RealHeader found = fgr7ce(unit, header, array, block, {.echo = echo}, status);
  trace_entry("FGTR7C", status);
  return std::move(found.long_name);
}

RealHeader fgr7cess(int unit, std::string_view header, std::span<float> array, const ArrayBlock& block,
                    const SubsetMaps& maps, ReadOptions options, Status& status) {
  const Routine routine("FGR7CESS", status);
  // As in fgr7ce: the description, the labels and the messages on the way are held in memory, and a lack of
  // memory for any of them is this reader's own allocation failure, with its trace line.
  RealHeader found;
  with_work_arrays(routine, [&] {
    found = open_header(unit, header, block, options.labels_wanted, routine);
    if (status.failed()) return;
    rd7rbss(unit, found, array, block, maps, status);
    if (status.failed()) return routine.trace();
    if (options.echo) rprwhs('r', 'r', found.sizes, header, kEchoWidth, status);
    routine.trace();
  });
  return found;
}

}  // namespace yarv

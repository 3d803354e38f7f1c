#include "files/arrays/real_array_reader.h"
#include "files/arrays/real_header_messages.h"
#include "files/header_array/find_header.h"
#include "files/header_array/header_echo.h"
#include "files/header_array/size_texts.h"
#include "files/records/checker.h"
#include "files/records/matrix_records.h"
#include "files/records/real_data_readers.h"

namespace yarv {
namespace {

void report_no_room(const Description& found, std::string_view header, std::size_t length, int start,
                    const Routine& routine) {
  int ndim = -1;
  routine.say(R"(\n \%\% Found array of size %t [ie, %i values] at header "%t". \x)"
              R"(\n    You are attempting to read this into an array in memory)",
              qvcxsz2(ndim, found.sizes), value_count(found.sizes), header);
  routine.say(R"(     of size %i starting from position %i.\x)"
              R"(\n    There is not enough room allocated in memory.\n%t)",
              length, start, "    [Is the amount of data at this header as expected?]");
  // The room follows from what the caller expects; the file that holds more is the one at fault.
  refuse_damaged_file("E-Insufficient room allocated in memory", routine);
}

bool read_values(int unit, const Description& found, std::span<float> vector, int start,
                 const Routine& routine) {
  Status& status = routine.status();
  const Checker check = Checker::of_file(routine);
  if (found.storage == "SPSE") {
    rd7rs1(unit, vector, found.sizes, start, status);
    return !routine.failed();
  }
  if (found.type == "2R") {
    const MatrixSize size = xr2r1b(unit, vector, start, status);
    return !routine.failed() && check.equal(size.rows, found.sizes[0], "E 3 510") &&
           check.equal(size.columns, found.sizes[1], "E 3 520");
  }
  const Dimensions7 sizes = rd7rb1(unit, vector, start, status);
  if (routine.failed()) return false;
  for (std::size_t d = 0; d < 7; ++d) {
    if (!check.equal(sizes[d], found.sizes[d], "E 3 510")) return false;
  }
  return true;
}

RealHeader read_details(int unit, std::string_view header, ReadOptions options, const Routine& routine) {
  Status& status = routine.status();
  RealHeader found;
  if (!find_needed_header(unit, header, routine)) return found;
  // The description reader has refused negative sizes and unknown types and storage methods.
  static_cast<Description&>(found) = rdr2hav2(unit, header, {}, status);
  if (routine.failed()) return found;
  // What a caller keeps of the long name is the 70 characters of a version-1 description: a longer one, from a
  // version-2 description, is cut to them.
  constexpr std::size_t long_name_room = 70;
  if (found.long_name.size() > long_name_room) {
    found.long_name = std::string(trimmed(std::string_view(found.long_name).substr(0, long_name_room)));
  }
  if (!holds_reals(found, header, routine)) {
    // A line of the report that could not be written has left its write error, which the refusal would hide.
    if (routine.failed()) return found;
    // A file of the user's is refused as the data files are when a header holds no reals: the program is not at
    // fault, and an internal-error report would send the user to its makers.
    if (options.users_file) {
      routine.fail("E--UNEXPECTED DATA TYPE");
    } else {
      routine.internal_error("E--UNEXPECTED DATA TYPE");
    }
    return found;
  }
  if (found.type == "RE") found.pending = rdhset(unit, found, options.labels_wanted ? &found.labels : nullptr, status);
  return found;
}

void read_body(int unit, std::string_view header, RealHeader& details, std::span<float> vector, int start,
               ReadOptions options, const Routine& routine) {
  Status& status = routine.status();
  if (value_count(details.sizes) + start - 1 > std::ssize(vector)) {
    return report_no_room(details, header, vector.size(), start, routine);
  }
  if (details.type == "RE") {
    rdhseb(unit, details, details.pending, options.labels_wanted ? &details.labels : nullptr, status);
  }
  announce_sparse_read(details, header, routine);
  if (routine.failed() || !read_values(unit, details, vector, start, routine)) return;
  // The echo gets the line width of the other readers' echo, not the number of values, which would refuse
  // the echo of every small array as a program error after a read that went well. A matrix is echoed with its
  // seven sizes, not its two: the echo leaves out trailing sizes of 1, so the line is the same.
  if (options.echo && !is_special_header(header)) rprwhs('r', 'r', details.sizes, header, kEchoWidth, status);
}

}  // namespace

// The description, the labels and the messages on the way are held in memory: a lack of memory for any of
// them is this reader's own allocation failure, reported under its name, and not an end of the run past its
// trace.
RealHeader grvdet(int unit, std::string_view header, ReadOptions options, Status& status) {
  const Routine routine("GRVDET", status);
  RealHeader found;
  with_work_arrays(routine, [&] { found = read_details(unit, header, options, routine); });
  routine.trace();
  return found;
}

// The element names, the values and the messages on the way are held in memory, as in grvdet.
void grvdeb(int unit, std::string_view header, RealHeader& details, std::span<float> vector, int start,
            ReadOptions options, Status& status) {
  const Routine routine("GRVDEB", status);
  with_work_arrays(routine, [&] { read_body(unit, header, details, vector, start, options, routine); });
  routine.trace();
}

RealHeader grvade(int unit, std::string_view header, std::span<float> vector, int start, ReadOptions options,
                  Status& status) {
  RealHeader found = grvdet(unit, header, options, status);
  if (!status.failed()) grvdeb(unit, header, found, vector, start, options, status);
  Routine("GRVADE", status).trace();
  return found;
}

RealHeader gtrvad(int unit, std::string_view header, std::span<float> vector, int start, bool echo,
                  Status& status) {
  return gtrvad(unit, header, vector, start, ReadOptions{.echo = echo}, status);
}

RealHeader gtrvad(int unit, std::string_view header, std::span<float> vector, int start, ReadOptions options,
                  Status& status) {
  options.labels_wanted = false;
  RealHeader found = grvade(unit, header, vector, start, options, status);
  Routine("GTRVAD", status).trace();
  return found;
}

}  // namespace yarv

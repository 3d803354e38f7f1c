#include "files/arrays/header_readers.h"

#include <optional>

#include "files/header_array/description.h"
#include "files/header_array/find_header.h"
#include "files/header_array/header_echo.h"
#include "files/header_array/header_sizes.h"
#include "files/records/checker.h"
#include "files/records/vector_records.h"
#include "frame/frame.h"

namespace yarv {
namespace {

constexpr std::string_view no_room = "E-INSUFFICIENT MEMORY TO READ DATA";

template <class T>
constexpr std::string_view matrix_type = std::is_same_v<T, float> ? "2R" : "2I";

// Ends a report with the reader's refusal. A line of the report that could not be written has left its write
// error in the status, and the read ends there with that error and the reader's trace line: the refusal does
// not replace it.
void refuse(const Routine& routine, std::string_view reason) {
  if (!routine.failed()) routine.fail(reason);
}

// The description reader refuses every type but "1C", "2I", "2R", "RE" and "RL", so a type that is neither
// of the first two holds reals, and an unknown type cannot reach these reports.
std::string_view kind_of(std::string_view type) {
  if (type == "1C") return "character";
  return type == "2I" ? "integer" : "real";
}

void refuse_type(std::string_view header, std::string_view wanted, std::string_view found,
                 const Routine& routine) {
  if (kind_of(wanted) != kind_of(found)) {
    const std::string reason = concat("Expected ", kind_of(wanted), " data, found ", kind_of(found), " data");
    routine.say(R"(\n %t)", reason);
    routine.say("  at header '%s'.", header);
    return refuse(routine, "E-" + reason);
  }
  routine.say(R"(\n Unexpected data type)");
  routine.say("  at header '%s'.", header);
  if (routine.failed()) return;
  if (routine.name() != "GETRVN") qvpger(0);
  routine.fail({"E-Unexpected data type: ", found});
}

// Leaves the file at the data of a header of the type. The description reader has made sure of its storage
// method and of the signs of its sizes.
std::optional<Description> find_data(int unit, std::string_view header, std::string_view type,
                                     const Routine& routine) {
  if (!find_needed_header(unit, header, routine)) return std::nullopt;
  // Long headers are allowed: the name asked for is the header's full name, of whatever length, and is held in
  // no field of four characters here, so a header longer than four characters is read when it is the one named.
  Description description = rdr2hav2(unit, header, {}, routine.status());
  if (routine.failed()) return std::nullopt;
  if (description.type == type) return description;
  refuse_type(header, type, description.type, routine);
  return std::nullopt;
}

MatrixSize size_of(const Description& description) { return {description.sizes[0], description.sizes[1]}; }

// Runs a reader's work. The description, the long name and the messages on the way are held in memory: a lack
// of memory for any of them is the reader's own allocation failure, reported under its name, and not an end
// of the run past its trace.
template <class Work>
auto guarded(const Routine& routine, Work work) {
  decltype(work()) result{};
  with_work_arrays(routine, [&] { result = work(); });
  routine.trace();
  return result;
}

void advise_larger_parameters(const Routine& routine) {
  routine.say(R"(   (You may be able to do this by increasing one or more\n%s)",
              "    parameter values, as declared in the main program.)");
}

void say_strings_unreadable(std::string_view header, const Routine& routine) {
  routine.say(R"(\n  ** Unable to read character data with header '%s'.)", header);
}

void refuse_long_strings(std::string_view header, int length, int declared_length, const Routine& routine) {
  say_strings_unreadable(header, routine);
  routine.say("  The length of the strings to be read is specified as %i%s", length, " but");
  routine.say("   you are attempting to read them into memory as ");
  routine.say("    substrings of an array of strings of length %i.", declared_length);
  refuse(routine, "E-LENGTH ERROR IN SUBROUTINE GETCVC");
}

void refuse_other_strings(std::string_view header, MatrixSize on_file, int count, int length,
                          const Routine& routine) {
  say_strings_unreadable(header, routine);
  if (on_file.rows != count) {
    routine.say(R"(\n  ** Unexpected number of strings.)");
    routine.say(R"(  Array on file contains %i strings but\x\n   number of strings specified is %i.)",
                on_file.rows, count);
    return refuse(routine, "E-UNEXPECTED NUMBER OF STRINGS");
  }
  routine.say(R"(  The strings on the file have length %i but\x\n   the length of the strings was specified as %i.)",
              on_file.columns, length);
  refuse(routine, "E-UNEXPECTED LENGTH OF STRINGS");
}

void refuse_too_many_strings(std::string_view header, int count, std::int64_t room, int first,
                             const Routine& routine) {
  say_strings_unreadable(header, routine);
  routine.say(R"(\n Insufficient memory has been allocated to read these\n%s)", "  character strings, because");
  routine.say(R"(    (i) there are %i strings on the file but\n%s)", count,
              "   (ii) you are attempting to read them into a character");
  routine.say(R"(        vector of total size %i,\x\n        starting in position %i.)", room, first);
  routine.say(R"(\n This can only be remedied by increasing the size of the)");
  routine.say("  vector in (ii) to at least %i.", std::int64_t{count} + first - 1);
  advise_larger_parameters(routine);
  refuse(routine, no_room);
}

void say_matrix_unreadable(std::string_view header, const Routine& routine) {
  routine.say(R"(\n  ** Unable to read matrix with header '%s'.)", header);
}

void refuse_other_size(std::string_view header, const Description& on_file, MatrixSize size,
                       const Routine& routine) {
  say_matrix_unreadable(header, routine);
  routine.say(R"(  The %t matrix on the file has \x\n    %i rows and %i columns.)", kind_of(on_file.type),
              on_file.sizes[0], on_file.sizes[1]);
  routine.say(R"(  This does not match the specified size of\x\n    %i rows and %i columns.)", size.rows,
              size.columns);
  refuse(routine, "E-SIZES DO NOT MATCH");
}

void say_matrix_too_large(std::string_view header, const Description& on_file, const Routine& routine) {
  say_matrix_unreadable(header, routine);
  routine.say(R"(\n Insufficient memory has been allocated to read this\n  %t matrix, because)",
              kind_of(on_file.type));
  routine.say(R"(    (i) the matrix on the file has %i rows\x\n        and %i columns, but)", on_file.sizes[0],
              on_file.sizes[1]);
}

// True when the matrix fits at its place; otherwise the lack of room has been reported.
bool fits_in_array(std::string_view header, const Description& on_file, const MatrixPlace& place,
                   const Routine& routine) {
  const std::int64_t rows = std::int64_t{on_file.sizes[0]} + place.first_row - 1;
  const std::int64_t columns = std::int64_t{on_file.sizes[1]} + place.first_column - 1;
  if (rows <= place.declared.rows && columns <= place.declared.columns) return true;
  say_matrix_too_large(header, on_file, routine);
  routine.say(R"(   (ii) you are attempting to read into an %t matrix in \x\n        memory with %i rows and %i %s)",
              kind_of(on_file.type), place.declared.rows, place.declared.columns, "columns altogether,");
  routine.say(R"(        starting in row %i and column %i.\x)", place.first_row, place.first_column);
  routine.say(" This can only be remedied by increasing the size of the");
  routine.say(R"(  matrix in (ii) to at least %i rows and %i columns.\x)", rows, columns);
  advise_larger_parameters(routine);
  // The matrix on the file has the sizes that the caller gave, so it is the caller's place and array that do
  // not fit together: the program's fault, not the file's.
  if (!routine.failed()) routine.internal_error(no_room);
  return false;
}

bool fits_in_vector(std::string_view header, const Description& on_file, std::int64_t room, int first,
                    const Routine& routine) {
  const std::int64_t needed = on_file.total() + first - 1;
  if (needed <= room) return true;
  say_matrix_too_large(header, on_file, routine);
  routine.say(R"(   (ii) you are attempting to read into %t vector in \x\n        memory of total size %i,)",
              on_file.type == "2I" ? "an integer" : "a real", room);
  routine.say("        starting in position %i.", first);
  routine.say(" This can only be remedied by increasing the size of the");
  routine.say("  vector in (ii) to at least %i.", needed);
  advise_larger_parameters(routine);
  // The room follows from what the caller expects of the file: one that holds more is the one at fault.
  if (!routine.failed()) refuse_damaged_file(no_room, routine);
  return false;
}

// Checks the data records' size against the description's, and echoes the header. Data records that hold
// another size than their description are a damaged file, so these are checks of the file: the file's fault,
// not the program's, and no internal-error notice.
void finish_matrix(std::string_view header, const Description& description, MatrixSize read,
                   const Routine& routine) {
  const Checker check = Checker::of_file(routine);
  if (routine.failed() || !check.equal(read.rows, description.sizes[0], "E 3 510") ||
      !check.equal(read.columns, description.sizes[1], "E 3 520") || !header_is_echoed(header)) {
    return;
  }
  routine.say(R"(  (%t matrix with %i rows and %i columns\x read. Header '%s'))",
              description.type == "2R" ? "Real" : "Integer", read.rows, read.columns, header);
  routine.trace();
}

template <class T, class ReadData>
std::string read_into_array(int unit, std::string_view header, std::span<T> values, const MatrixPlace& place,
                            MatrixSize size, ReadData read_data, const Routine& routine) {
  // The descriptions of the checks and of these readers disagree on whether a failed check of the sizes asked
  // for gives the internal-error notice. It does here, as every failed check of a routine's arguments does: a
  // size below 0 asked for can only be the program's fault, never the file's.
  return guarded(routine, [&]() -> std::string {
    const Checker check(routine);
    if (!check.at_most(0, size.rows, "E 1 110") || !check.at_most(0, size.columns, "E 1 120")) return {};
    const std::optional<Description> description = find_data(unit, header, matrix_type<T>, routine);
    if (!description) return {};
    if (size_of(*description) != size) {
      refuse_other_size(header, *description, size, routine);
    } else if (fits_in_array(header, *description, place, routine)) {
      finish_matrix(header, *description, read_data(unit, values, place, routine.status()), routine);
    }
    return description->long_name;
  });
}

template <class T, class ReadData>
MatrixRead read_into_vector(int unit, std::string_view header, std::span<T> values, int first,
                            ReadData read_data, const Routine& routine) {
  return guarded(routine, [&]() -> MatrixRead {
    const std::optional<Description> description = find_data(unit, header, matrix_type<T>, routine);
    if (!description || !fits_in_vector(header, *description, std::ssize(values), first, routine)) return {};
    const MatrixSize size = read_data(unit, values, first, routine.status());
    finish_matrix(header, *description, size, routine);
    return {size, description->long_name};
  });
}

// The number and length of a header's strings, with the file just before the header. A header of another type
// is named as such here, before its sizes could be taken for those of strings and refused as a bad length; it is
// refused by the reader of the strings, whose check of the type this is, and whose trace line comes first.
std::optional<MatrixSize> find_strings(int unit, std::string_view header, const Routine& routine) {
  const std::optional<Description> description = fndarr(unit, header, routine.status());
  // fndarr leaves the file just after the header record, where the reader's search would start past the
  // header that was sized: it would read a later header of the same name, refused for its other sizes, or
  // fail on a later header that cannot be read. Going back over the header record finds the one sized.
  if (description) qvbsp(unit, 1, routine.status());
  if (routine.failed()) return std::nullopt;
  if (!description) {
    refuse_missing_header(header, routine);
  } else if (description->type != "1C") {
    refuse_type(header, "1C", description->type, Routine("GETCVC", routine.status()));
    routine.trace();
  } else {
    return size_of(*description);
  }
  return std::nullopt;
}

}  // namespace

std::string getcvc(int unit, std::string_view header, Texts texts, int first, int count, int length,
                   Status& status) {
  const Routine routine("GETCVC", status);
  return guarded(routine, [&]() -> std::string {
    // A number below 0 or a length below 1 asked for is the program's fault: its failed check gives the
    // internal-error notice, as in read_into_array.
    const Checker check(routine);
    if (!check.at_most(0, count, "E 1 110") || !check.at_most(1, length, "E 1 120")) return {};
    if (count > 0 && texts.length() < length) {
      refuse_long_strings(header, length, texts.length(), routine);
      return {};
    }
    const std::optional<Description> description = find_data(unit, header, "1C", routine);
    if (!description) return {};
    // The description reader has refused a number of strings below 0 and a length below 1 ("E 3 240",
    // "E 3 250"), so the same tests of the sizes found here ("E 3 340", "E 3 350") cannot fail.
    if (size_of(*description) != MatrixSize{count, length}) {
      refuse_other_strings(header, size_of(*description), count, length, routine);
      return {};
    }
    if (std::int64_t{count} + first - 1 > texts.size()) {
      refuse_too_many_strings(header, count, texts.size(), first, routine);
      return {};
    }
    const int read = xmrcbd(unit, " DIMARR in call to subroutine GETCVC", texts, first, length, status);
    // Fewer strings in the data records than their description says are a damaged file (see finish_matrix).
    if (routine.failed() || !Checker::of_file(routine).equal(read, count, "E 3 510")) return {};
    if (header_is_echoed(header)) {
      routine.say(R"(  (%i character strings, each of length %i\x read. Header '%s'))", count, length,
                  header);
    }
    return description->long_name;
  });
}

StringsRead getcvn(int unit, std::string_view header, Texts texts, int first, Status& status) {
  const Routine routine("GETCVN", status);
  return guarded(routine, [&]() -> StringsRead {
    const std::optional<MatrixSize> size = find_strings(unit, header, routine);
    if (!size) return {};
    std::string long_name = getcvc(unit, header, texts, first, size->rows, size->columns, status);
    if (routine.failed()) return {};
    return {size->rows, size->columns, std::move(long_name)};
  });
}

TextArray get_strings(int unit, std::string_view header, Status& status) {
  const Routine routine("GETCVN", status);
  return guarded(routine, [&]() -> TextArray {
    const std::optional<MatrixSize> size = find_strings(unit, header, routine);
    if (!size) return {};
    // The strings are held here rather than where the caller wants them: no memory for them is this reader's
    // allocation failure.
    TextArray texts;
    if (!texts.try_allocate(size->rows, size->columns)) {
      fail_allocation(routine);
      return {};
    }
    getcvc(unit, header, texts, 1, size->rows, size->columns, status);
    if (routine.failed()) return {};
    return texts;
  });
}

std::string getisc(int unit, std::string_view header, std::span<int> values, const MatrixPlace& place,
                   MatrixSize size, Status& status) {
  return read_into_array(unit, header, values, place, size, xr2i2b, Routine("GETISC", status));
}

std::string getrsc(int unit, std::string_view header, std::span<float> values, const MatrixPlace& place,
                   MatrixSize size, Status& status) {
  return read_into_array(unit, header, values, place, size, xr2r2b, Routine("GETRSC", status));
}

std::string getimc(int unit, std::string_view header, std::span<int> values, MatrixSize declared,
                   MatrixSize size, Status& status) {
  std::string long_name = getisc(unit, header, values, {declared}, size, status);
  Routine("GETIMC", status).trace();
  return long_name;
}

std::string getrmc(int unit, std::string_view header, std::span<float> values, MatrixSize declared,
                   MatrixSize size, Status& status) {
  std::string long_name = getrsc(unit, header, values, {declared}, size, status);
  Routine("GETRMC", status).trace();
  return long_name;
}

MatrixRead getivn(int unit, std::string_view header, std::span<int> values, int first, Status& status) {
  return read_into_vector(unit, header, values, first, xr2i1b, Routine("GETIVN", status));
}

MatrixRead getrvn(int unit, std::string_view header, std::span<float> values, int first, Status& status) {
  return read_into_vector(unit, header, values, first, xr2r1b, Routine("GETRVN", status));
}

}  // namespace yarv

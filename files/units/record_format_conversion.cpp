#include "files/units/record_format_conversion.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <vector>

#include "files/units/name_parts.h"

namespace yarv {
namespace {

constexpr unsigned char kLaheyMark = 0xFD;
constexpr std::int64_t kLongestLaheyRecord = (std::int64_t{1} << 30) - 5;
constexpr int kConversionTries = 30;
constexpr std::int64_t kPiece = 65536;

enum class Format { lahey, fujitsu };

std::string little_endian(std::uint64_t value, std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

// A Lahey length field has the number of its further bytes in its two lowest bits. The fields are made
// whole, in place of writing them a byte at a time (wr_lse): leading_field for 's', trailing_field for 'e'.
// With a function for each of the two kinds, no other kind can be asked for ("E-Unexpected ACTION").
std::string leading_field(Format format, std::int64_t length) {
  const auto value = static_cast<std::uint64_t>(length);
  if (format == Format::fujitsu) return little_endian(value, 4);
  const std::size_t further = length < 64 ? 0 : length < 16384 ? 1 : length < 4194304 ? 2 : 3;
  return little_endian(4 * value + further, further + 1);
}

// A Lahey trailing field counts the leading one too, and is read backwards.
std::string trailing_field(Format format, std::int64_t length, std::size_t leading_size) {
  if (format == Format::fujitsu) return leading_field(format, length);
  std::string field = leading_field(format, length + static_cast<std::int64_t>(leading_size));
  std::reverse(field.begin(), field.end());
  return field;
}

// A file open on a unit of its own for as long as this lives.
class Stream {
 public:
  // The unit is one without a description, taken through the pool's entry for such units (whose name a pool
  // with no unit left shows in the trace).
  Stream(std::string_view name, Connection::Access access, Status& status) {
    qvunit("new", unit_, status);
    allocated_ = !status.failed();
    int status_value = iostat::ok;
    if (allocated_)
      connect(unit_, Connection::open(name, access, Connection::Form::unformatted, status_value));
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (!allocated_) return;
    if (file()) file()->close(remove);
    connect(unit_, nullptr);
    Status own;
    free_unit(unit_, own);
  }

  int unit() const { return unit_; }
  Connection* file() const { return allocated_ ? connection(unit_) : nullptr; }
  std::int64_t left() const { return file()->size() - file()->position(); }

  bool remove = false;

 private:
  int unit_ = 0;
  bool allocated_ = false;
};

class Converter {
 public:
  Converter(const Stream& input, Format from, const Stream* output, Format to, const Routine& routine)
      : input_(input), output_(output), from_(from), to_(to), routine_(routine) {}

  // True when the input has the format as far as it was looked at.
  bool run(bool first_record_only, bool quiet) {
    quiet_ = quiet;
    std::string first;
    if (to_ == Format::lahey && !write(little_endian(kLaheyMark, 1))) return false;
    if (input_.left() == 0 || !read(1, first)) return false;
    begins_with_mark_ = static_cast<unsigned char>(first[0]) == kLaheyMark;
    if (from_ == Format::lahey && !begins_with_mark_) return not_of_format();
    // Back to the first byte: the connection reads at a position it keeps itself, so going back only sets
    // that position and cannot fail ("Error rewinding unit", "E-Rewind error" have no case here); a read
    // after it reports its own failure.
    if (from_ == Format::fujitsu) input_.file()->seek(0);

    while (input_.left() > 0) {
      const std::int64_t start = input_.file()->position();
      const auto length = read_length(first_record_only);
      if (routine_.status().failed()) return false;
      if (!length) return not_of_format();
      // The first record of a Header Array file is a header of four characters.
      if (first_record_only) return *length == 4 || not_of_format();
      if (!copy_record(*length, static_cast<std::size_t>(input_.file()->position() - start))) return false;
    }
    return !output_ || written(output_->file()->flush());
  }

 private:
  bool read(char* destination, std::size_t count) const {
    const int status_value = input_.file()->read(destination, count);
    if (status_value == iostat::ok) return true;
    report_failed_read(input_.unit(), status_value, routine_.status());
    routine_.fail_as_reported();
    return false;
  }
  // For the mark and the length fields, of at most four bytes.
  bool read(std::int64_t count, std::string& bytes) const {
    bytes.resize(static_cast<std::size_t>(count));
    return read(bytes.data(), bytes.size());
  }

  bool written(int status_value, const Routine& routine) const {
    if (status_value == iostat::ok) return true;
    // Bytes that the output's buffer had no memory to hold are this routine's lack of memory, as a refused
    // piece of a record is, and not a write error that asks whether the disk is full.
    if (status_value == iostat::allocation_failed) {
      fail_allocation(routine);
      return false;
    }
    qvwerr(output_->unit(), status_value, routine_.status());
    routine.fail_as_reported();
    return false;
  }
  bool written(int status_value) const { return written(status_value, routine_); }

  bool write(std::string_view bytes, const Routine& routine) const {
    return !output_ || written(output_->file()->write(bytes.data(), bytes.size()), routine);
  }
  bool write(std::string_view bytes) const { return write(bytes, routine_); }

  // A length field of the Lahey format is written by a routine of its own, which a failed write names first.
  bool write_length(std::string_view field) const {
    if (to_ != Format::lahey) return write(field);
    if (write(field, Routine("WR_LSE", routine_.status()))) return true;
    routine_.trace();
    return false;
  }

  bool not_of_format() const {
    if (!quiet_) routine_.say(R"(\n This is not a %t file.\n)", from_ == Format::lahey ? "Lahey" : "Fujitsu");
    return false;
  }

  // A file that ends inside the field is damaged, or, for a mere test, just not of the format. For either
  // layout, in place of a reader of the Lahey leading field alone (get_rl). A Fujitsu length is taken without
  // its sign: a negative one, which no record has, becomes a length that runs past the end of the file, whose
  // read then reports the damage.
  std::optional<std::int64_t> read_length(bool testing) const {
    std::string first;
    std::string rest;
    if (!read(1, first)) return std::nullopt;
    const int further = from_ == Format::lahey ? first[0] & 3 : 3;
    if ((testing && input_.left() < further) || !read(further, rest)) return std::nullopt;
    std::int64_t value = 0;
    for (auto byte = rest.rbegin(); byte != rest.rend(); ++byte)
      value = value << 8 | static_cast<unsigned char>(*byte);
    value = value << 8 | static_cast<unsigned char>(first[0]);
    return from_ == Format::lahey ? value >> 2 : value;
  }

  // The length of a Lahey file read as a Fujitsu one is made of the mark and the bytes after it.
  void hint_at_lahey_file() const {
    if (from_ != Format::fujitsu || !begins_with_mark_ || quiet_) return;
    for (const char* line :
         {" ", " ?? Is the file being read in fact a Lahey file", "  rather than a Fujitsu file ??", " "}) {
      terminal_line(line);
    }
  }

  bool copy_record(std::int64_t length, std::size_t leading_size) const {
    // A length field of the Lahey format holds less than 2^30 with its own bytes counted: a longer record is
    // no record of these files, and could not be written in that format.
    if (length > kLongestLaheyRecord && length <= input_.left()) return not_of_format();
    // The leading field is written before the record's buffer is asked for.
    const std::string leading = leading_field(to_, length);
    if (!write_length(leading)) return false;
    // Records are copied in pieces of at most kPiece bytes, so the length read from the file never sizes a
    // buffer. The buffer of a piece may still be refused: that is this routine's lack of memory. The hint
    // goes with it, and also with a length that runs past the end of the file, which is what a Lahey file
    // read as a Fujitsu one gives.
    std::vector<char> piece;
    try {
      piece.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(length, 1, kPiece)));
    } catch (const std::bad_alloc&) {
      qvaerr(iostat::allocation_failed, routine_.status());
      hint_at_lahey_file();
      routine_.fail_as_reported();
      return false;
    }
    if (length > input_.left()) hint_at_lahey_file();
    for (std::int64_t left = length; left > 0;) {
      const auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, std::ssize(piece)));
      if (!read(piece.data(), count) || !write(std::string_view(piece.data(), count))) return false;
      left -= static_cast<std::int64_t>(count);
    }
    std::string bytes;
    const std::string expected = trailing_field(from_, length, leading_size);
    if (!read(std::ssize(expected), bytes)) return false;
    if (bytes != expected) return not_of_format();
    return write_length(trailing_field(to_, length, leading.size()));
  }

  const Stream& input_;
  const Stream* output_;
  Format from_;
  Format to_;
  const Routine& routine_;
  bool quiet_ = true;
  bool begins_with_mark_ = false;
};

Format format_of(std::string_view code) { return code.starts_with("la") ? Format::lahey : Format::fujitsu; }

// The work of qvtclf, its codes checked: `test` when the input is only asked whether it needs converting.
bool convert(std::string_view read_code, bool test, std::string_view input_name, std::string_view write_code,
             std::string_view output_name, bool quiet, const Routine& routine) {
  Status& status = routine.status();
  const Stream input(trimmed(input_name), Connection::Access::read, status);
  if (routine.failed()) return false;
  if (!input.file()) {
    if (!quiet) routine.say(R"(Unable to open old file \b%t)", input_name);
    return false;
  }
  std::optional<Stream> output;
  // The output's unit is taken only when there is an output: a test holds one unit, not two. A test writes no
  // file, so a second unit would stand unused for the whole call; taking it anyway could only make the test
  // of a file opened when the pool has one unit left fail for want of a unit that it never uses. The input's
  // unit is taken first either way, so the unit named in a report of a failed read is the same. An existing
  // file of the output's name is never deleted and taken over, as a name in the temporary directory may be
  // another's file or a link put there: the answer is no, and the caller tries a new name.
  if (!is_blank(write_code)) {
    output.emplace(trimmed(output_name), Connection::Access::create, status);
    if (routine.failed()) return false;
    if (!output->file()) {
      if (!quiet) routine.say(R"(Unable to open new file \b%t)", output_name);
      return false;
    }
    output->remove = true;
  }
  const bool yes =
      Converter(input, format_of(read_code), output ? &*output : nullptr, format_of(write_code), routine)
          .run(test, quiet);
  if (output) output->remove = !yes;
  return yes;
}

}  // namespace

bool qvtclf(std::string_view read_code, std::string_view input_name, std::string_view write_code,
            std::string_view output_name, bool quiet, Status& status) {
  const Routine routine("QVTCLF", status);
  const bool test = read_code == "laq" || read_code == "fuq";
  if (!test && read_code != "lah" && read_code != "fuj") {
    routine.internal_error("E-Unexpected RDFLTP");
    return false;
  }
  if (!is_blank(write_code) && write_code != "lah" && write_code != "fuj") {
    routine.internal_error("E-Unexpected WRFLTP");
    return false;
  }

  // The files' connections, the messages and the pieces of the records are memory of this routine's own: a
  // lack of it is the routine's allocation failure, reported under its name, and the copy begun is removed.
  bool yes = false;
  with_work_arrays(
      routine, [&] { yes = convert(read_code, test, input_name, write_code, output_name, quiet, routine); });
  // The line that goes with a no answer ends the work without a test of its own; one that cannot be written
  // is traced here.
  routine.trace();
  return yes && !status.failed();
}

std::optional<ForeignFormat> foreign_format(std::string_view compiler_code) {
  if (same_text(compiler_code, "LF90")) return ForeignFormat{"fuq", "fuj", "lah"};
  for (const std::string_view code : {"LF95", "IF32", "IF64", "GF32", "GF64", "IF64IT"}) {
    if (same_text(compiler_code, code)) return ForeignFormat{"laq", "lah", "fuj"};
  }
  return std::nullopt;
}

namespace {

// Sets `made` to the copy once it is complete, before its report.
void convert_copy(std::string_view name, bool report, const ForeignFormat& foreign, const Routine& routine,
                  std::optional<std::string>& made) {
  Status& status = routine.status();
  const bool needed = qvtclf(foreign.test_code, name, "", "", true, status);
  if (routine.failed() || !needed) return;

  for (int attempt = 1; attempt <= kConversionTries; ++attempt) {
    std::string copy = qvlahtmn(".tmg", status);
    if (routine.failed()) return;
    const bool converted = qvtclf(foreign.read_code, name, foreign.write_code, copy, true, status);
    if (routine.failed()) return;
    if (!converted) continue;
    made = std::move(copy);
    const bool from_lahey = foreign.read_code == "lah";
    if (report) {
      qvto2(from_lahey ? R"([Converted Lahey file \b"%t" to Fujitsu file \b"%t".])"
                       : R"([Converted Fujitsu file \b"%t" to Lahey file \b"%t".])",
            R"(\x)", name, *made, 0, 0, status);
    }
    return;
  }
  routine.say("ThisTry=%i", kConversionTries + 1);
  // The file says it was written by another compiler family but cannot be read as such: it is damaged. That
  // is a fault of the file, not of the program, so it is reported as a plain failure rather than a program
  // error.
  routine.say(R"( (The file \b"%t" cannot be converted: it may be damaged.))", name);
  if (!routine.failed()) routine.fail("E-Could not do file conversion");
}

}  // namespace

std::optional<std::string> qvlahcvb(std::string_view name, bool report, Status& status) {
  const Routine routine("QVLAHCVB", status);
  const auto foreign = foreign_format(qvccmp());
  if (!foreign) {
    routine.internal_error("E-Unexpected CMPILE");
    return std::nullopt;
  }
  // The copy's name and the report line are memory of this routine's own: a lack of it is the routine's
  // allocation failure, reported under its name, and a copy already made is removed.
  std::optional<std::string> made;
  with_work_arrays(routine, [&] { convert_copy(name, report, *foreign, routine, made); });
  routine.trace();
  // A copy is otherwise left for the closer of the unit that it is opened on to delete. After any failure (a
  // lack of memory, a report line that the LOG does not take) the opener opens nothing, so no unit would
  // ever hold the copy: it is removed here, or it would stay behind in the temporary directory.
  if (made && status.failed()) {
    std::error_code ignored;
    std::filesystem::remove(*made, ignored);
    return std::nullopt;
  }
  return made;
}

}  // namespace yarv

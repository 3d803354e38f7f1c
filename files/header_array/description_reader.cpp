#include <algorithm>

#include "files/header_array/description.h"
#include "files/records/record.h"

namespace yarv {
namespace {

// Each step is false after a failure, which is then in the status; rdr2hav2 writes the trace line, because
// the line that names the header has to come before it.
class DescriptionReader {
 public:
  DescriptionReader(int unit, std::string_view header, const DescriptionOptions& options, Status& status)
      : unit_(unit), header_(header), options_(options), status_(status) {}

  Description read() {
    qvbas1::inithaextrainfo(description_.extra);
    if (read_first_record() && read_later_version() && is_consistent()) sizes_are_possible();
    return description_;
  }

 private:
  InputRecord next_record() {
    InputRecord record(unit_);
    tag_ = record.text(4);
    return record;
  }

  bool was_read(const InputRecord& record) {
    if (!record.ok()) report_failed_read(unit_, record.status_value(), status_);
    return record.ok();
  }

  bool refuse(std::string_view reason) {
    status_ = reason;
    return false;
  }

  // What the records say does not fit together: the file is damaged, or not a Header Array file. A line that
  // cannot be written ends the read with the write error, which the refusal would hide.
  bool refuse_as_internal(std::string_view reason) {
    say_file_is_damaged(status_);
    return !status_.failed() && refuse(reason);
  }

  bool at_most(std::int64_t a, std::int64_t b, std::string_view code) {
    file_tstlei(a, b, code, status_);
    return !status_.failed();
  }

  // A description holds seven sizes, as many as any array of the format has.
  int max_dimensions() const { return std::min(options_.max_dimensions, 7); }

  void take_sizes(InputRecord& record) {
    description_.ndim = record.integer();
    description_.sizes.fill(1);
    record.integers(std::span(description_.sizes).first(std::clamp(description_.ndim, 0, max_dimensions())));
  }

  // The type and the storage have their widths of 2 and 4 by their own types, so they need no check of length.
  bool read_first_record() {
    InputRecord record = next_record();
    description_.type = record.text(2);
    description_.storage = record.text(4);
    description_.long_name = trimmed(record.text(70));
    take_sizes(record);
    return was_read(record);
  }

  bool read_later_version() {
    const std::optional<int> version = isdummyhav2dtype(description_.type);
    if (!version) return true;
    if (*version < 2) return refuse_as_internal("E-Unexpected HA version");
    if (*version > 2) return refuse("E-Too recent HA version");
    description_.extra.version = 2;
    return read_name_lengths() && read_label_counts() && skip_extra_records() && read_full_header() &&
           read_type_and_sizes() && read_long_name() && read_bytes_per_element();
  }

  bool read_name_lengths() {
    InputRecord record = next_record();
    const int count = record.integer();
    std::array<int, 5> lengths{};
    record.integers(std::span(lengths).first(std::clamp(count, 0, 5)));
    if (!was_read(record)) return false;
    if (count < 5) return refuse_as_internal("E-NINT too small [1]");
    HaExtraInfo& extra = description_.extra;
    extra.header_length = lengths[0];
    extra.long_name_length = lengths[1];
    extra.set_name_length = lengths[2];
    extra.element_name_length = lengths[3];
    extra.coefficient_name_length = lengths[4];
    if (extra.header_length > max_header_length) return refuse_as_internal("E-MaxLenHeadHAFile is too small");
    if (extra.long_name_length > max_long_name_length) {
      return refuse_as_internal("E-MaxLenLongNameHAFile is too small");
    }
    // A negative length would be taken as a count of bytes to read: such a file is refused.
    return *std::min_element(lengths.begin(), lengths.end()) >= 0 || refuse("E-UNEXPECTED SIZE OF DATA");
  }

  bool read_label_counts() {
    InputRecord record = next_record();
    HaExtraInfo& extra = description_.extra;
    extra.counts_known = record.logical();
    const int count = record.integer();
    // Up to five integers are read, of which only the first two are used.
    std::array<int, 5> counts{};
    record.integers(std::span(counts).first(std::clamp(count, 0, 5)));
    if (!was_read(record)) return false;
    if (!extra.counts_known) return refuse_as_internal("E-Expect KnowNumSetAndElt to be true");
    if (count < 2) return refuse_as_internal("E-NINT too small [2]");
    extra.number_of_sets = counts[0];
    extra.number_of_elements = counts[1];
    // Negative counts would size the labelling that follows: such a file is refused.
    return (counts[0] >= 0 && counts[1] >= 0) || refuse("E-UNEXPECTED SIZE OF DATA");
  }

  bool skip_extra_records() {
    InputRecord record = next_record();
    const int count = record.integer();
    record.integer();
    if (!was_read(record)) return false;
    // A negative number of extra records would make a backspace stop short of the header record.
    if (count < 0) return refuse("E-UNEXPECTED SIZE OF DATA");
    for (int skipped = 0; skipped < count; ++skipped) {
      if (!was_read(InputRecord(unit_, 0))) return false;
    }
    description_.extra.further_records = 7 + count;
    return true;
  }

  bool read_full_header() {
    InputRecord record = next_record();
    std::string& full_header = description_.extra.full_header;
    full_header = trimmed(record.text(description_.extra.header_length));
    if (!was_read(record)) return false;
    if (!options_.long_headers && full_header.size() > 4) {
      // Written through the status, so that a message that cannot be written ends the read with the write error.
      qvtog('t', 0,
            {R"(\n \%\% Sorry. Header as long as "%t" not supported here.\n%t\x\n    which supports Version %i header arrays.)"},
            {full_header, "  You need a more recent version of this software", 2}, status_);
      return !status_.failed() && refuse("E-Header too long for this software version");
    }
    return is_blank(header_) || icceq2(header_.substr(0, max_header_length), full_header) ||
           refuse_as_internal("E-ThisHeader/ActualHeader problem");
  }

  bool read_type_and_sizes() {
    InputRecord record = next_record();
    description_.type = record.text(2);
    description_.storage = record.text(4);
    take_sizes(record);
    return was_read(record);
  }

  bool read_long_name() {
    InputRecord record = next_record();
    description_.long_name = trimmed(record.text(description_.extra.long_name_length));
    return was_read(record);
  }

  bool read_bytes_per_element() {
    InputRecord record = next_record();
    description_.extra.bytes_per_element = record.integer();
    return was_read(record);
  }

  bool is_consistent() {
    const Description& d = description_;
    if (!at_most(1, d.ndim, "E 3 105") || !at_most(d.ndim, max_dimensions(), "E 3 110")) return false;
    file_tsteqc(tag_, blank_tag, "E 3 120", status_);
    if (status_.failed()) return false;
    if (!ishav1dtype(d.type)) return refuse(concat("E-UNEXPECTED DATA TYPE: ", d.type));
    const bool seven_dimensional = d.type == "RE" || d.type == "RL";
    if (d.storage != "FULL" && !(seven_dimensional && d.storage == "SPSE")) {
      return refuse("E-UNEXPECTED STORAGE METHOD");
    }
    if (seven_dimensional) return true;
    const bool strings = d.type == "1C";
    file_tsteqi(d.ndim, 2, strings ? "E 3 230" : "E 3 330", status_);
    return !status_.failed() && at_most(0, d.sizes[0], strings ? "E 3 240" : "E 3 340") &&
           at_most(strings ? 1 : 0, d.sizes[1], strings ? "E 3 250" : "E 3 350");
  }

  // A number of values (the product of the sizes) that is negative or beyond an int cannot be allocated or
  // indexed: such a file is refused here rather than by whatever reader would trust it. The number of a "1C"
  // array is that of its strings, which the checks above hold to an int; its characters are counted in 64
  // bits, so their number needs no such test.
  bool sizes_are_possible() {
    const std::int64_t total = description_.total();
    return (total >= 0 && total <= machine::max_int) || refuse("E-UNEXPECTED SIZE OF DATA");
  }

  int unit_;
  std::string_view header_;
  DescriptionOptions options_;
  Status& status_;
  Description description_;
  // The tag of the last record read. Each reader keeps the tags it reads to itself: no routine looks at the
  // tag of a record that another has read, so no buffer of the run holds it.
  FixedText<4> tag_;
};

}  // namespace

void qvbas1::inithaextrainfo(HaExtraInfo& record) { record = HaExtraInfo{}; }

// -1 when a size is negative; a product beyond the range of an int is not worked out in full.
std::int64_t Description::total() const {
  if (type == "1C") return sizes[0];
  std::int64_t product = 1;
  for (const int size : sizes) {
    if (size < 0) return -1;
    product = std::min(product * size, std::int64_t{machine::max_int} + 1);
  }
  return product;
}

Description rdr2hav2(int unit, std::string_view header, const DescriptionOptions& options, Status& status) {
  const Description description = DescriptionReader(unit, header, options, status).read();
  if (!status.failed() && options.backspace) qvbsp(unit, description.records(), status);
  if (!status.failed()) return description;
  if (!is_blank(header)) terminal_line(concat("Error when header is: ", header));
  peretm("RDR2HAV2", status);
  return {};
}

Description rdr2ha(int unit, Status& status) {
  Description description = rdr2hav2(unit, "", {.long_headers = false}, status);
  Routine("RDR2HA", status).trace();
  return description;
}

bool ishav1dtype(std::string_view type) {
  return type == "1C" || type == "2I" || type == "2R" || type == "RE" || type == "RL";
}

std::optional<int> isdummyhav2dtype(std::string_view type) {
  if (type.size() != 2 || !qvisdg(type[0]) || !qvisdg(type[1])) return std::nullopt;
  return 10 * (type[0] - '0') + (type[1] - '0');
}

}  // namespace yarv

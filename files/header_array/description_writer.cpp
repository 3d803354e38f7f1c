#include <algorithm>

#include "files/header_array/description.h"
#include "files/records/record.h"

namespace yarv {
namespace {

// Why version 1 cannot describe the array; empty when it can.
std::string_view reason_for_version_2(std::string_view header, const Description& description) {
  const HaExtraInfo limits;
  if (zbsll(header) > limits.header_length) return "header is too long";
  if (zbsll(description.long_name) > limits.long_name_length) return "long name is too long";
  if (description.extra.set_name_length > limits.set_name_length) return "one set name is too long";
  if (description.extra.element_name_length > limits.element_name_length) {
    return "one set element name is too long";
  }
  return {};
}

// The version to write, or 0 after a failure. The reason for version 2 is weighed before the option, so that
// an option other than 'n', 'a' and 'y' is only questioned when version 1 would do.
int choose_version(std::string_view header, const Description& description, const Routine& routine) {
  const std::string_view reason = reason_for_version_2(header, description);
  const char option = qvbas1::writehav2char;
  int version = 0;
  if (!reason.empty()) {
    if (option == 'n') {
      routine.say(R"(\%\% Cannot write this header since %t.)", reason);
      // A message that cannot be written ends the routine with the write error, which the refusal would hide.
      if (!routine.failed()) routine.fail("E-Cannot write version 2 header here");
    } else if (zbsll(header) > max_header_length) {
      routine.fail("E-Header too long");
    } else if (zbsll(description.long_name) > max_long_name_length) {
      routine.fail("E-LongName too long");
    } else {
      version = 2;
    }
  } else if (option == 'a') {
    // Without a reason the long name has at most 70 characters, so it cannot be too long for version 2.
    version = 2;
  } else if (option == 'n' || option == 'y') {
    version = 1;
  } else {
    routine.internal_error({"E-Unexpected value of WriteHAV2Char: ", std::string(1, option)});
  }
  if (version != 0 && is_blank(header.substr(0, 4))) {
    routine.fail("E-First 4 characters in header are blank");
    return 0;
  }
  return version;
}

std::span<const int> used_sizes(const Description& description) {
  return std::span(description.sizes).first(static_cast<std::size_t>(description.ndim));
}

OutputRecord first_record(std::string_view type, const Description& description, std::span<const int> sizes) {
  return OutputRecord::tagged()
      .text(type)
      .text(description.storage)
      .text(description.long_name, 70)
      .integer(static_cast<int>(sizes.size()))
      .integers(sizes);
}

// The first record has the shape of version 1, with the version in place of the type.
std::vector<OutputRecord> version_2_records(std::string_view header, const Description& description) {
  const HaExtraInfo& extra = description.extra;
  const int header_length = zbsll(header);
  const int long_name_length = std::max(1, zbsll(description.long_name));
  const auto tagged = OutputRecord::tagged;
  return {
      first_record("02", description, std::array{2}),
      tagged().integers(std::array{5, header_length, long_name_length, extra.set_name_length,
                                   extra.element_name_length, extra.coefficient_name_length}),
      tagged().logical(true).integers(std::array{2, extra.number_of_sets, extra.number_of_elements}),
      tagged().integer(0).integer(1),
      tagged().text(header, header_length),
      tagged().text(description.type).text(description.storage).integer(description.ndim).integers(used_sizes(description)),
      tagged().text(description.long_name, long_name_length),
      tagged().integer(description.type == "1C" ? 1 : 4),
  };
}

}  // namespace

int writer2ha7(int unit, std::string_view header, const Description& description, Status& status) {
  const Routine routine("WriteR2HA7", status);
  // The records, the status that names an unknown type and the notices of internal errors are made in memory;
  // without it the routine fails with its report and trace.
  int written = 0;
  with_work_arrays(routine, [&] {
    if (description.ndim != 2 && description.ndim != 7) {
      return routine.internal_error("E-Unexpected NumDimToWrite");
    }
    // An unknown type is refused before anything is written, so that no file gets a description that every
    // reader refuses.
    if (!ishav1dtype(description.type)) {
      return routine.internal_error({"E-Unexpected DataType: ", description.type});
    }
    const int version = choose_version(header, description, routine);
    if (version == 0 || !OutputRecord().text(header, 4).write(unit, routine)) return;
    const std::vector<OutputRecord> records =
        version == 1 ? std::vector{first_record(description.type, description, used_sizes(description))}
                     : version_2_records(header, description);
    for (const OutputRecord& record : records) {
      if (!record.write(unit, routine)) return;
    }
    written = version;
  });
  return written;
}

int writer2ham(int unit, std::string_view header, std::string_view type, std::string_view long_name,
               MatrixSize size, Status& status) {
  const Routine routine("WriteR2HAM", status);
  int version = 0;
  // The description holds a copy of the long name; without memory for it the routine fails with its trace.
  with_work_arrays(routine, [&] {
    const Description description{
        .type = type, .long_name = std::string(long_name), .sizes = {size.rows, size.columns, 1, 1, 1, 1, 1}};
    version = writer2ha7(unit, header, description, status);
  });
  routine.trace();
  return version;
}

}  // namespace yarv

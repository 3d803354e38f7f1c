#include "files/header_array/copy_header.h"

#include <algorithm>

#include "files/arrays/header_writers.h"
#include "files/arrays/real_header_messages.h"
#include "files/arrays/real_array_writer.h"
#include "files/header_array/find_header.h"
#include "files/header_array/header_sizes.h"
#include "files/records/checker.h"
#include "files/records/labelling_records.h"
#include "files/records/real_data_readers.h"
#include "files/records/vector_records.h"

namespace yarv {
namespace {

// The source stands at the header's data.
struct Copy {
  int from;
  std::string_view header;
  int to;
  Description description;

  MatrixSize size() const { return {description.sizes[0], description.sizes[1]}; }
  std::string_view long_name() const { return std::string_view(description.long_name).substr(0, 70); }
};

// One element more than the array, so that an empty array has a work array too. The work arrays are freed as
// the copy returns, which cannot fail, so there is no failed release to report.
template <class T>
bool allocate_values(Array<T>& values, const Copy& copy, const Routine& routine) {
  values.allocate(copy.description.total() + 1, routine.status());
  if (routine.status().failed()) routine.fail_as_reported();
  return !routine.status().failed();
}

template <class T, class Read, class Write>
void copy_matrix(const Copy& copy, Read read, Write write, const Routine& routine) {
  constexpr bool real = std::is_same_v<T, float>;
  Array<T> values;
  if (!allocate_values(values, copy, routine)) return;
  const MatrixSize size = read(copy.from, values, 1, routine.status());
  const Checker check = Checker::of_file(routine);
  if (routine.failed() || !check.equal(size.rows, copy.size().rows, real ? "E 3 310" : "E 3 110") ||
      !check.equal(size.columns, copy.size().columns, real ? "E 3 320" : "E 3 120")) {
    return;
  }
  write(copy.to, copy.header, values, 1, size, copy.long_name(), routine.status());
  routine.trace();
}

void copy_strings(const Copy& copy, const Routine& routine) {
  constexpr int max_length = 1024;
  const auto [count, length] = copy.size();
  if (length > max_length) {
    routine.say(R"(\n \%\% This routine cannot handle strings of length %i.\x\n  [Maximum length is %i at present.])",
                length, max_length);
    if (routine.failed()) return;
    return routine.internal_error({"E-Cannot handle strings of length ", qvaitc(length)});
  }
  // The work texts' own length, not that of the strings, decides how many of them go into one record.
  Array<FixedText<max_length>> texts;
  if (!allocate_values(texts, copy, routine)) return;
  const int read = xmrcbd(copy.from, "DCWORK", texts, 1, length, routine.status());
  if (routine.failed() || !Checker::of_file(routine).equal(read, count, "E 3 520")) return;
  putcv(copy.to, copy.header, texts, 1, count, length, copy.long_name(), routine.status());
  routine.trace();
}

// The file stands after the description: the labelling of an RE array comes next, then the values.
void copy_real_array(const Copy& copy, const Routine& routine) {
  Status& status = routine.status();
  const Description& description = copy.description;
  const bool labelled = description.type == "RE";
  Array<float> values;
  if (!allocate_values(values, copy, routine)) return;
  ArrayLabels labels = kNoLabels;
  if (labelled) {
    const PendingLabels pending = rdhset(copy.from, description, &labels, status);
    if (!routine.failed()) rdhseb(copy.from, description, pending, &labels, status);
    if (routine.failed()) return;
  }
  announce_sparse_read(description, copy.header, routine);
  if (routine.failed()) return;
  Dimensions7 sizes = description.sizes;
  if (description.storage == "SPSE") {
    rd7rs1(copy.from, values, sizes, 1, status);
  } else {
    sizes = rd7rb1(copy.from, values, 1, status);
  }
  if (routine.failed()) return;
  // Values whose sizes are not those of their description are a damaged file, and so are labels that do not fit
  // the sizes, which the writer would refuse as the program's fault.
  const Checker check = Checker::of_file(routine);
  for (std::size_t d = 0; d < 7; ++d) {
    if (!check.equal(sizes[d], description.sizes[d], "E 3 510")) return;
  }
  if (labelled) {
    const std::size_t arguments = labels.arguments.size();
    const auto beyond = std::span(sizes).subspan(std::min<std::size_t>(arguments, 7));
    if (arguments > 7 || (labels.trailing_ones && std::ranges::any_of(beyond, [](int n) { return n > 1; }))) {
      say_file_is_damaged(status);
      if (routine.failed()) return;
      return routine.fail("E-ACDIM,ARDIM problem");
    }
  }
  // The work array is declared with each size raised to at least 1; an empty dimension stays empty in the part.
  ArrayBlock block = ArrayBlock::whole(sizes);
  for (int& size : block.dims) size = std::max(size, 1);
  // The writers take the run's record limit for reals themselves.
  if (labelled) {
    put7re(copy.to, copy.header, values, block, &labels, copy.long_name(), true, status);
  } else {
    put7r(copy.to, copy.header, values, block, copy.long_name(), true, status);
  }
  routine.trace();
}

}  // namespace

void qvtrhd(int from_unit, std::string_view header, int to_unit, Status& status) {
  const Routine routine("QVTRHD", status);
  // The description, the labels, the messages and the status of a refusal are held in memory: without it the
  // copy fails with its own report and trace line, and nothing leaves it.
  with_work_arrays(routine, [&] {
    const bool found = ps4bfs(from_unit, header, status);
    if (routine.failed()) return;
    if (!found) {
      routine.say(R"(\n \%\% while searching unit number %i,\x  unable to find header "%s".\n)", from_unit,
                  header);
      if (routine.failed()) return;
      return routine.fail({"E-header \"", header, "\" not found"});
    }
    const Copy copy{from_unit, header, to_unit, rdr2hav2(from_unit, header, {.long_headers = false}, status)};
    // A description that claims more values than the rest of the file holds is a damaged file, reported as an
    // early end of file before the work array is allocated for them.
    if (routine.failed() || !file_holds_data(from_unit, copy.description, routine)) return;
    if (copy.description.type == "1C") return copy_strings(copy, routine);
    if (copy.description.type == "2I") return copy_matrix<int>(copy, xr2i1b, putiv, routine);
    if (copy.description.type == "2R") return copy_matrix<float>(copy, xr2r1b, putrv, routine);
    // The description reader has refused every other data type, and every storage method but FULL and, for RE
    // and RL, SPSE: only RE and RL remain, and no test of the type or the storage is left to make here.
    copy_real_array(copy, routine);
  });
  routine.trace();
}

}  // namespace yarv

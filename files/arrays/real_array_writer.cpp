#include "files/arrays/real_array_writer.h"

#include "files/header_array/description.h"
#include "files/header_array/header_echo.h"
#include "files/records/labelling_records.h"
#include "files/records/real_data_writers.h"

namespace yarv {
namespace {

// The number of places that the copy needs; nothing after an error.
std::optional<std::int64_t> room_needed(const ArrayBlock& block, const CopyDestination& destination,
                                        const Routine& routine) {
  if (destination.style == CopyStyle::nogaps) return value_count(block.counts);
  // A shaped copy is bounded by the source's declared sizes alone: its values go to the mapped indices, which
  // the walk keeps within those sizes.
  if (destination.style == CopyStyle::shaped) {
    if (destination.outad == block.dims) return value_count(destination.outad);
    routine.internal_error("E-Dims do not matck - CopyTo7DimArray case");
    return std::nullopt;
  }
  for (std::size_t d = 0; d < 7; ++d) {
    if (destination.outad[d] < block.counts[d] || destination.outad[d] > block.dims[d]) {
      routine.internal_error("E-OutAD size problem");
      return std::nullopt;
    }
  }
  return value_count(destination.outad);
}

void copy_selection(const RealSelection& selection, const CopyDestination& destination,
                    const Routine& routine) {
  if (!selection_checked(selection, routine)) return;
  const auto room = room_needed(selection.block, destination, routine);
  // No size is negative after the checks of the selection.
  if (!room || value_count(selection.block.counts) == 0) return;
  // A start before the destination's first place, and a destination shorter than the declared sizes of a shaped
  // copy, would put values outside it: both are refused as too little room, like a copy that runs past the end.
  if (destination.start < 1 || *room + destination.start - 1 > std::ssize(destination.values)) {
    qvto2("DimOutArray=%i and OutArrayStartPos=%i", R"(\x)", " ", " ",
          static_cast<std::int64_t>(destination.values.size()), destination.start, routine.status());
    if (!routine.status().failed())
      qvto1(" So not enough room for array of size %i.", " ", *room, routine.status());
    // A report that cannot be written ends the copy with the writer's error.
    if (routine.failed()) return;
    return routine.internal_error("E-DimOutArray is too small");
  }

  // The places visited are checked to lie within the source after the checks of the destination, so that a
  // call that fails one of those is refused for it.
  auto source = checked_cursor(selection.block, selection.values.size(), selection.maps, routine);
  if (!source) return;
  const auto target = destination.values.subspan(static_cast<std::size_t>(destination.start - 1),
                                                 static_cast<std::size_t>(*room));
  if (destination.style == CopyStyle::nogaps) return source->gather(selection.values, target);
  ArrayBlock same_indices = selection.block;
  same_indices.dims = destination.outad;
  auto places = checked_cursor(same_indices, target.size(), selection.maps, routine);
  if (!places) return;
  for (std::int64_t n = 0; n < source->size(); ++n) target[places->next()] = selection.values[source->next()];
}

void write_header(int unit, std::string_view header, const RealSelection& selection,
                  const ArrayLabels* labels, std::string_view long_name, bool echo, const Routine& routine) {
  Status& status = routine.status();
  const Dimensions7& sizes = selection.block.counts;

  // Either way the selection is checked before the first record is written: a full write that met a faulty
  // selection only in its data part would leave a header without its data on the file.
  std::int64_t nonzeros = 0;
  if (qvbas1::writesparseha) {
    nonzeros = count_nonzeros(selection, status);
  } else {
    check_walk(selection, status);
  }
  if (routine.failed()) return;
  const bool sparse = qvbas1::writesparseha && sparse_enough(nonzeros, sizes);

  Description description{
      .type = labels ? "RE" : "RL", .storage = sparse ? "SPSE" : "FULL", .ndim = 7, .sizes = sizes};
  description.extra = measure_labels(header, sizes, labels ? *labels : kNoLabels, status);
  if (routine.failed()) return;
  // The description holds its own copy of the long name, had before the first record is written: without the
  // memory for it, nothing of the header reaches the file.
  description.long_name = long_name;
  const int version = writer2ha7(unit, header, description, status);
  if (routine.failed()) return;
  if (labels) writeseteltinfo(unit, header, version, sizes, *labels, status);
  if (sparse && qvbas1::echosparseheaderreadswrites && !status.failed()) {
    qvto1(R"( [Writing sparse header "%t".])", header, 0, status);
  }
  if (routine.failed()) return;

  if (sparse) {
    write_sparse_data(unit, selection, static_cast<int>(nonzeros), status);
  } else {
    write_full_data(unit, selection, status);
  }
  if (routine.failed()) return;
  if (echo) rprwhs('w', 'r', sizes, header, kEchoWidth, status);
}

}  // namespace

void wr7rbss(const RealSelection& selection, const CopyDestination& destination, Status& status) {
  const Routine routine(kWalkerName, status);
  // The reports of a faulty copy are made in memory: a lack of memory for one is the walk's own allocation
  // failure, with its trace line, and not an end of the run past them.
  with_work_arrays(routine, [&] { copy_selection(selection, destination, routine); });
}

void put7ress(const RealSelection& selection, const CopyDestination& destination, Status& status) {
  wr7rbss(selection, destination, status);
  Routine("PUT7RESS", status).trace();
}

void put7ress(int unit, std::string_view header, const RealSelection& selection, const ArrayLabels* labels,
              std::string_view long_name, bool echo, Status& status) {
  const Routine routine("PUT7RESS", status);
  // The description, the copy of the long name and the messages on the way are held in memory: a lack of
  // memory for any of them is this writer's own allocation failure, with its trace line, and not an end of
  // the run past them.
  with_work_arrays(routine, [&] { write_header(unit, header, selection, labels, long_name, echo, routine); });
  routine.trace();
}

void put7re(int unit, std::string_view header, std::span<const float> values, const ArrayBlock& block,
            const ArrayLabels* labels, std::string_view long_name, bool echo, Status& status) {
  put7ress(unit, header, {values, block}, labels, long_name, echo, status);
  Routine("PUT7RE", status).trace();
}

void put7r(int unit, std::string_view header, std::span<const float> values, const ArrayBlock& block,
           std::string_view long_name, bool echo, Status& status) {
  put7re(unit, header, values, block, nullptr, long_name, echo, status);
  Routine("PUT7R", status).trace();
}

}  // namespace yarv

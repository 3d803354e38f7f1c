#include <algorithm>

#include "files/arrays/real_array_reader.h"
#include "files/header_array/header_sizes.h"

namespace yarv {
namespace {

constexpr std::size_t kElementNameLength = 12;

// Narrows the block to the element, or leaves in the slice's message why that cannot be done.
void find_element(std::string_view header, std::string_view element, const ArrayLabels& labels,
                  ArrayBlock& block, HeaderSlice& slice) {
  for (std::size_t k = 0; k < labels.arguments.size(); ++k) {
    const ArgumentLabel& argument = labels.arguments[k];
    if (argument.stelst == 'u') {
      slice.message =
          concat(" All sets must have known elements but set ", padded(argument.stname, 12), " does not");
      return;
    }
    // An argument fixed to one element has one name in the store, whatever size the file gives it: no name
    // beyond it is read. A file that carries no element names (its element-information flag clear) leaves the
    // store empty, so no name is compared and the element is not found in that argument.
    const auto names =
        labels.names_of(argument, argument.stelst == 'e' ? std::min(block.dims[k], 1) : block.dims[k]);
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The element is a name of the run, of at most 12 characters: a longer name of a version-2 header is
      // compared by its first 12, so that it is found by them and two names that share them are found twice.
      if (!icceq2(std::string_view(names[i]).substr(0, kElementNameLength), element)) continue;
      if (slice.argument != 0) {
        slice.message = " Found two slice elements in header.";
        return;
      }
      slice.argument = static_cast<int>(k) + 1;
      block.starts[k] = static_cast<int>(i) + 1;
      block.counts[k] = 1;
    }
  }
  slice.found = slice.argument != 0;
  if (!slice.found) slice.message = concat(" Slice element not found in header \"", header, "\".");
}

void read_slice(int unit, std::string_view header, std::string_view element, std::span<float> vector,
                int start, HeaderSlice& slice, const Routine& routine) {
  Status& status = routine.status();
  // The whole array is read straight into its place and its element names come with the labels that fgr7ce
  // gives back, so no work array of its size and no element store beside it are needed.
  Array<float> whole;
  whole.allocate(value_count(slice.sizes), status);
  if (status.failed()) return routine.fail_as_reported();
  const RealHeader found = fgr7ce(unit, header, whole, ArrayBlock::whole(slice.sizes),
                                  {.echo = true, .labels_wanted = true}, status);
  if (routine.failed()) return;

  ArrayBlock block = ArrayBlock::whole(found.sizes);
  find_element(header, element, found.labels, block, slice);
  if (!slice.found) return;
  slice.sizes = block.counts;
  // The places of the slice are held in memory: a lack of memory for them is this routine's allocation
  // failure.
  with_work_arrays(routine, [&] {
    auto cursor = checked_cursor(block, static_cast<std::size_t>(whole.size()), {}, routine);
    if (!cursor) return;
    const std::int64_t values = cursor->size();
    // A start before the vector's first place would have values written outside it: with values to copy, such
    // a start leaves no room, as one that has them end after its last place does.
    slice.no_room = start + values - 1 > std::ssize(vector) || (start < 1 && values > 0);
    if (slice.no_room || values == 0) return;
    cursor->gather<float>(
        whole, vector.subspan(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(values)));
  });
}

void take_slice(int unit, std::string_view header, std::string_view element, std::span<float> vector,
                int start, HeaderSlice& slice, const Routine& routine) {
  Status& status = routine.status();
  // Its one caller reads shocks from the user's file.
  const RealHeader details = grvdet(unit, header, {.labels_wanted = true, .users_file = true}, status);
  if (routine.failed()) return;
  slice.sizes = details.sizes;
  slice.long_name = details.long_name;
  if (details.type != "RE") {
    slice.message = " Header must be of type 'RE' with full set and element labelling";
  } else if (!details.labels.trailing_ones) {
    // The flag comes from the file, not from the program: this program sets it on every array that it labels
    // itself (a copied header keeps its source's), so a clear one marks a file from elsewhere whose labels
    // leave dimensions unnamed. That is refused as the file's fault (with the line that says it may be
    // damaged), not reported as a fault of the program.
    say_file_is_damaged(status);
    routine.fail("E-ACDMKN is false");
  } else if (value_count(std::span(details.sizes).subspan(details.labels.arguments.size())) != 1) {
    // A slice runs over the labelled arguments, each size after them taken as 1. The writer refuses a size
    // above 1 there, so such a size is a damaged file; a size of 0 there, which the writer lets through,
    // leaves the array without the slice's values. Either is refused, before room is made for the array.
    routine.say(" Amount of data at header '%s' is not as expected.", header);
    if (!routine.failed()) routine.fail("E-Unexpected amount of data");
  } else if (file_holds_data(unit, details, routine)) {
    // The whole array is read into room made for it: a description that claims more values than the rest of
    // the file holds is a damaged file, reported as an early end of file before that room is made.
    read_slice(unit, header, element, vector, start, slice, routine);
  }
}

}  // namespace

HeaderSlice gtrslc(int unit, std::string_view header, std::string_view element, std::span<float> vector,
                   int start, Status& status) {
  const Routine routine("GTRSLC", status);
  HeaderSlice slice;
  // The long name, the message and the labels are held in memory besides the array: a lack of memory for any
  // of them is this routine's own allocation failure, reported under its name, and not an end of the run past
  // its trace.
  with_work_arrays(routine, [&] { take_slice(unit, header, element, vector, start, slice, routine); });
  return slice;
}

}  // namespace yarv

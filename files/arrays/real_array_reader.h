// Reading real headers ("RE", "RL" or "2R", full or sparse) by name.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "files/arrays/array_block.h"
#include "files/arrays/array_labels.h"
#include "files/header_array/description.h"
#include "files/records/labelling_records.h"
#include "frame/frame.h"

namespace yarv {

// What a real header tells besides its values: its description (type, sizes, long name) and its labels.
struct RealHeader : Description {
  // Empty, with both of its flags false, unless the type is "RE" and the labels were wanted.
  ArrayLabels labels = kNoLabels;
  PendingLabels pending;
};

struct ReadOptions {
  bool echo = false;
  bool labels_wanted = false;
  // The file is one the user names for its values (a shock or closure values file), not one the program wrote:
  // a header of integers or characters there is the file's fault, refused without an internal-error report.
  bool users_file = false;
};

// Reads a header into a block of an array. The header's sizes must be the block's, apart from sizes of 1.
RealHeader fgr7ce(int unit, std::string_view header, std::span<float> array, const ArrayBlock& block,
                  ReadOptions options, Status& status);

// The same without labels; returns the long name.
std::string fgtr7c(int unit, std::string_view header, std::span<float> array, const ArrayBlock& block,
                   bool echo, Status& status);

// `fgr7ce` for a block that is reached through subsets.
RealHeader fgr7cess(int unit, std::string_view header, std::span<float> array, const ArrayBlock& block,
                    const SubsetMaps& maps, ReadOptions options, Status& status);

// Reads a header of any sizes into a vector from position `start` (from 1), first index fastest.
// Every caller counts the values over all seven dimensions, so no count of the leading dimensions is taken
// (nor one above 7 or below 1 to be mended): the number of values is the product of the seven sizes, those
// of a matrix followed by five sizes of 1.
RealHeader grvade(int unit, std::string_view header, std::span<float> vector, int start,
                  ReadOptions options, Status& status);

// The same without labels.
RealHeader gtrvad(int unit, std::string_view header, std::span<float> vector, int start, bool echo,
                  Status& status);
RealHeader gtrvad(int unit, std::string_view header, std::span<float> vector, int start, ReadOptions options,
                  Status& status);

// The two halves of `grvade`, for callers that size the vector in between. `grvdet` reads the description
// and the labelling record; `grvdeb` goes on with the element names and the values.
// Of the options it takes the labels wanted and whose file it is.
RealHeader grvdet(int unit, std::string_view header, ReadOptions options, Status& status);
void grvdeb(int unit, std::string_view header, RealHeader& details, std::span<float> vector, int start,
            ReadOptions options, Status& status);

// The outcome of `gtrslc`.
struct HeaderSlice {
  bool found = false;
  std::string message;  // why not
  bool no_room = false;  // found, but too large for the vector, which is unchanged
  int argument = 0;      // the argument in which the element was found
  Dimensions7 sizes = kOnes7;
  std::string long_name;
};

// Reads the values of a labelled header that belong to one element into a vector from position `start`.
HeaderSlice gtrslc(int unit, std::string_view header, std::string_view element, std::span<float> vector,
                   int start, Status& status);

}  // namespace yarv

// Writing real arrays of up to seven dimensions as headers, and copying parts of them.
#pragma once

#include <span>
#include <string_view>

#include "files/arrays/array_block.h"
#include "files/arrays/array_labels.h"
#include "frame/frame.h"

namespace yarv {

// The values to write or copy: a block of an array, possibly reached through subsets. A mapped
// dimension must start at 1.
struct RealSelection {
  std::span<const float> values;  // the whole array
  ArrayBlock block;
  SubsetMaps maps = {};
};

// Writes the selection as one header, full or sparse by the run's settings: of type "RE" with
// `labels`, of type "RL" when that is null.
void put7ress(int unit, std::string_view header, const RealSelection& selection,
              const ArrayLabels* labels, std::string_view long_name, bool echo, Status& status);

// `put7ress` without subsets.
void put7re(int unit, std::string_view header, std::span<const float> values,
            const ArrayBlock& block, const ArrayLabels* labels, std::string_view long_name,
            bool echo, Status& status);

// `put7re` without labels.
void put7r(int unit, std::string_view header, std::span<const float> values,
           const ArrayBlock& block, std::string_view long_name, bool echo, Status& status);

enum class CopyStyle {
  gaps,   // each value goes to the place that its indices have in an array of the shape `outad`
  nogaps,  // the values follow one another
  shaped  // like gaps, where `outad` must be the declared sizes of the source
};

struct CopyDestination {
  std::span<float> values;  // its size is the room offered, DimOutArray in the copy's messages
  int start = 1;            // OutArrayStartPos: the position in `values` at which the copy begins
  CopyStyle style = CopyStyle::nogaps;
  Dimensions7 outad = kOnes7;
};

// Copies the selection instead of writing it; the other places of the destination are kept.
void put7ress(const RealSelection& selection, const CopyDestination& destination, Status& status);

// The same copy, for callers that have nothing to do with files.
void wr7rbss(const RealSelection& selection, const CopyDestination& destination, Status& status);

}  // namespace yarv

// Reading the values of a real array from a unit that stands at their first record.
#pragma once

#include <optional>
#include <span>

#include "files/arrays/array_block.h"
#include "files/header_array/description.h"
#include "frame/frame.h"

namespace yarv {

// The full form into an array of the declared sizes, from the start indices; returns the sizes found. With a
// record number the unit is a direct-access work file, whose records have no tags and hold a block each.
Dimensions7 rd7rm(int unit, std::optional<int> record_number, std::span<float> array, const Dimensions7& dims,
                  const Dimensions7& starts, Status& status);

// The full form into a vector from position `start`; returns the sizes found.
Dimensions7 rd7rb1(int unit, std::span<float> vector, int start, Status& status);

// The sparse form, which does not tell its sizes, into a vector or into a block of an array.
void rd7rs1(int unit, std::span<float> vector, const Dimensions7& sizes, int start, Status& status);
void rd7rsp(int unit, std::span<float> array, const ArrayBlock& block, Status& status);

// Any real form, a record at a time, into a block reached through subsets. The block must have as many values
// as the description tells.
void rd7rbss(int unit, const Description& description, std::span<float> array, const ArrayBlock& block,
             const SubsetMaps& maps, Status& status);

}  // namespace yarv

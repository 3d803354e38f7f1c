// Real arrays kept on direct-access work files between the passes of a calculation: a header record with the
// count of the chain's records and the seven sizes, then block records, each with its count-down, the index
// ranges it covers and its values.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Writes the part of `array` (declared extents `dims`) of sizes `sizes` from the start indices `starts` as a
// chain of records from `record` on, in records of `record_words` four-byte words. `access` must be "dir".
// Records of a direct-access file carry no tag, so neither this routine nor r7rdc takes one.
void wr7rm(int unit, std::string_view access, int record, const Dimensions7& dims, std::span<const float> array,
           const Dimensions7& starts, const Dimensions7& sizes, int record_words, Status& status);

// The number of records of the chain of an array of these sizes, in records of `record_words` words.
std::int64_t chain_records(const Dimensions7& sizes, int record_words);

// Reads the chain of records that starts at `record` into `array`, of the declared extents `dims`, from the
// start indices `starts`; the sizes stored with the chain must be `expected` ("E-Sizes not as expected").
void r7rdc(int unit, int record, const Dimensions7& dims, std::span<float> array, const Dimensions7& starts,
           const Dimensions7& expected, Status& status);

}  // namespace yarv

// Block copies, subset mappings and linear searches on flat arrays. Positions count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "frame/status.h"
#include "frame/text.h"

namespace yarv {

// Extents, first indices or counts in seven dimensions; a dimension that an array lacks has extent 1.
using Dimensions7 = std::array<int, 7>;

// Copy a block, or the whole array, to the same positions of another array of the same extents.
void qveqai(const Dimensions7& extents, std::span<const int> source, std::span<int> destination,
            const Dimensions7& starts, const Dimensions7& counts, Status& status);
void qveqar(const Dimensions7& extents, std::span<const float> source, std::span<float> destination,
            const Dimensions7& starts, const Dimensions7& counts, Status& status);
void qveqi7(const Dimensions7& extents, std::span<const int> source, std::span<int> destination,
            Status& status);
void qveqr7(const Dimensions7& extents, std::span<const float> source, std::span<float> destination,
            Status& status);

// The sum of the first n entries.
std::int64_t inttot(int n, std::span<const int> values, Status& status);

// For a subset whose elements follow list_position in the element list (a subset as large as its set has no
// entries there): vlset sets the subset's entries of the vector to the value; cntpos gives each element of
// the set its position in the subset, or 0.
void vlset(int set_size, int subset_size, int value, std::span<const int> element_list, int& list_position,
           std::span<int> vector);
void cntpos(int set_size, int subset_size, std::span<const int> element_list, int& list_position,
            std::span<int> positions);

// The first position among count entries from start that holds the value; 0 when there is none.
int iarfd(int value, std::span<const int> values, int start, int count, Status& status);

// Checks the range of a gicfd search.
bool search_range_fits(int start, int count, std::int64_t size, Status& status);

// The parts of a gicfd search: whether a name of this trimmed length can be searched for at all (false, after
// its error, when it is longer than the search's working length), and whether an entry matches the name cut
// to its trimmed length.
inline constexpr int kGicfdWorkingLength = 200;
bool gicfd_length_fits(int length, Status& status);
bool gicfd_matches(std::string_view name, std::string_view entry);

// The same for a name, without regard to case or trailing blanks, in any contiguous container of texts whose
// entries have one length. An empty name finds the first blank entry; a name that is all blank finds nothing.
template <class Texts>
int gicfd(std::string_view name, const Texts& texts, int start, int count, Status& status) {
  if (!search_range_fits(start, count, std::ssize(texts), status) || count <= 0) return 0;
  const int length = zbsll(name);
  if (length > std::ssize(std::string_view(std::data(texts)[start - 1]))) return 0;
  if (!gicfd_length_fits(length, status)) return 0;
  name = name.substr(0, static_cast<std::size_t>(length));
  for (int position = start; position - start < count; ++position) {
    if (gicfd_matches(name, std::data(texts)[position - 1])) return position;
  }
  return 0;
}

}  // namespace yarv

#include "frame/sorting.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "frame/allocation.h"
#include "frame/text.h"

namespace yarv {
namespace {

// A range still to be sorted, by first and last offset.
using Range = std::pair<std::ptrdiff_t, std::ptrdiff_t>;

// Sorts the whole index range, splitting each range into two that are sorted apart. The ranges of a split are
// disjoint, so their order does not matter: the smaller is sorted first, so that a range waits only while a
// range at most half its parent's size is sorted, and the ranges waiting fit in a fixed room of a few per bit
// of a size. So the ranges take no memory that could be refused (the key sort cannot fail, and the name
// sort's only memory is that of its working copies and of the store that puts the texts in order, whose lack
// it reports as its own failure), and no run of equal keys can overflow the stack as recursion could.
template <class SplitRange>
void sort_ranges(std::span<int> index, SplitRange split_range) {
  std::iota(index.begin(), index.end(), 1);
  std::array<Range, 2 * std::numeric_limits<std::size_t>::digits> pending;
  std::size_t waiting = 0;
  pending[waiting++] = {0, std::ssize(index) - 1};
  while (waiting > 0) {
    const auto [first, last] = pending[--waiting];
    if (first >= last) continue;
    const std::optional<std::pair<Range, Range>> parts = split_range(first, last);
    if (!parts) continue;
    const auto size_of = [](const Range& range) { return range.second - range.first; };
    const bool first_smaller = size_of(parts->first) < size_of(parts->second);
    pending[waiting++] = first_smaller ? parts->second : parts->first;
    pending[waiting++] = first_smaller ? parts->first : parts->second;
  }
}

// Nothing when the range is sorted in place by exchanges; otherwise the two ranges of the partition.
std::optional<std::pair<Range, Range>> quick_sort(std::span<float> keys, std::span<int> index,
                                                  std::ptrdiff_t left, std::ptrdiff_t right) {
  const auto exchange = [&](std::ptrdiff_t i, std::ptrdiff_t j) {
    std::swap(keys[i], keys[j]);
    std::swap(index[i], index[j]);
  };
  if (right - left <= 5) {
    for (auto i = left; i < right; ++i) {
      for (auto j = i + 1; j <= right; ++j) {
        if (keys[j] < keys[i]) exchange(i, j);
      }
    }
    return std::nullopt;
  }

  const float pivot = keys[(left + right) / 2];
  auto i = left - 1;
  auto j = right + 1;
  for (;;) {
    do ++i;
    while (keys[i] < pivot);
    do --j;
    while (keys[j] > pivot);
    if (j <= i) break;
    exchange(i, j);
  }
  return std::pair(Range(left, j), Range(i == j ? i + 1 : i, right));
}

}  // namespace

void qvqsort(bool descending, std::span<float> keys, std::span<int> index) {
  index = index.first(keys.size());
  sort_ranges(index, [&](auto left, auto right) { return quick_sort(keys, index, left, right); });
  if (!descending) return;
  std::reverse(keys.begin(), keys.end());
  std::reverse(index.begin(), index.end());
}

void qvrank(bool descending, std::span<const float> values, std::span<float> work, std::span<int> index) {
  work = work.first(values.size());
  std::copy(values.begin(), values.end(), work.begin());
  qvqsort(descending, work, index);
}

// The permutation being sorted (indexarray) is the caller's index itself and the comparison mode
// (casesensitive) is this call's ignore_case, so nothing outlives the call and there is no permutation left
// over from an earlier call to find, nor one missing to release. The working copies are upper-cased when case is
// ignored, in place of a character at a time (uppercase), and the recursive step (quicksort) is the lambda
// below, fed from the list of ranges still to be sorted. The texts go back whole, beyond their 50th character
// too.
void lexicalsort::sortchar(std::span<std::string> texts, std::span<int> index, bool ignore_case, Status& status) {
  const Routine routine("SORTCHAR", status);
  constexpr std::size_t compared_width = 50;
  const std::size_t n = texts.size();
  index = index.first(n);
  std::vector<char> copies;  // one after another, each cut or blank-padded to the compared width
  if (!make_work_vector(routine, copies, static_cast<std::int64_t>(n * compared_width), ' ')) return;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view text = std::string_view(texts[i]).substr(0, compared_width);
    char* const copy = copies.data() + i * compared_width;
    std::copy(text.begin(), text.end(), copy);
    if (ignore_case) {
      std::transform(copy, copy + text.size(), copy,
                     [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    }
  }
  const auto copy_at = [&](int position) {
    return std::string_view(copies.data() + static_cast<std::size_t>(position - 1) * compared_width,
                            compared_width);
  };

  sort_ranges(index, [&](auto first, auto last) {
    std::swap(index[first], index[(first + last) / 2]);
    auto last_small = first;
    for (auto i = first + 1; i <= last; ++i) {
      if (copy_at(index[i]) < copy_at(index[first])) std::swap(index[++last_small], index[i]);
    }
    std::swap(index[first], index[last_small]);
    return std::optional(std::pair(Range(first, last_small - 1), Range(last_small + 1, last)));
  });

  // The texts go back whole, so they are put in order through a second store rather than from the working
  // copies. No memory for it is the same failure as for the copies: the index is set, the texts untouched.
  std::vector<std::string> sorted;
  if (!make_work_vector(routine, sorted, static_cast<std::int64_t>(n))) return;
  for (std::size_t i = 0; i < n; ++i) sorted[i] = std::move(texts[static_cast<std::size_t>(index[i] - 1)]);
  std::move(sorted.begin(), sorted.end(), texts.begin());
}

void lexicalsort::sortchar(std::span<std::string> texts, std::span<int> index, Status& status) {
  sortchar(texts, index, false, status);
}

}  // namespace yarv

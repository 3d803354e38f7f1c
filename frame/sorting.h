// Sorts that return their permutation. Neither is stable, and the order of equal keys is part of results.
#pragma once

#include <span>
#include <string>

#include "frame/status.h"

namespace yarv {

// Sorts the keys in place; index[i] receives the position (from 1) that the key now at i had before.
void qvqsort(bool descending, std::span<float> keys, std::span<int> index);

// The same permutation, leaving the values as they are; work receives the sorted copy.
void qvrank(bool descending, std::span<const float> values, std::span<float> work, std::span<int> index);

namespace lexicalsort {
// Fails, with the texts and the index not all set, when there is no memory for the working copies or for the
// store through which the texts are put in order (the index is then set, the texts untouched).
void sortchar(std::span<std::string> texts, std::span<int> index, bool ignore_case, Status& status);
// Without the ignore-case flag, case counts.
void sortchar(std::span<std::string> texts, std::span<int> index, Status& status);
}

}  // namespace yarv

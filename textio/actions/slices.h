// Moving a part of an array, chosen by subsets and single elements, to and from a packed vector.
#pragma once

#include <span>
#include <string_view>

#include "files/files.h"

namespace yarv {

// The action is 'f' from the array into the vector or 't' to the array. The capacity name is that of the
// vector's length, for messages ("?" for none). `maps` lists subset numbers, as for the header readers.
void zgtrss(char action, std::span<float> vector, std::string_view capacity_name, std::span<float> array,
            const ArrayBlock& block, const SubsetMaps& maps, Status& status);
void zgtiss(char action, std::span<int> vector, std::string_view capacity_name, std::span<int> array,
            const ArrayBlock& block, const SubsetMaps& maps, Status& status);

}  // namespace yarv

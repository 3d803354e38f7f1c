// Arrays of the Solution file in either of its write types: a Header Array header under "ha"; under "4b" a
// record that holds only the header's name, followed directly by the array's data records.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv::multistep {

// The record that opens an array of a "4b" file: the four characters of the name and nothing else.
bool write_name_record(int unit, std::string_view header, const Routine& routine);

// A vector of N values as an N × 1 matrix ("ha") or as one run of data records ("4b"). An empty vector is
// a header of 0 × 1 values, or a run of one record without values.
void put_solution_integers(int unit, std::string_view write_type, std::string_view header,
                           std::span<const int> values, std::string_view long_name, const Routine& routine);
void put_solution_reals(int unit, std::string_view write_type, std::string_view header,
                        std::span<const float> values, std::string_view long_name, const Routine& routine);
void put_solution_strings(int unit, std::string_view write_type, std::string_view header,
                          std::span<const std::string> values, int length, std::string_view long_name,
                          const Routine& routine);

}  // namespace yarv::multistep

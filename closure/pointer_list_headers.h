// Pointer lists kept on Header Array files: the counts under a header H and the list under H with its fourth
// character replaced by 'L' (the Environment, LU, Solution and SWK files store their lists so).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// The header of the list part: H blank-padded to four characters, its fourth character 'L'.
std::string list_header_name(std::string_view header);

// Writes one pointer list of `variables` counts and `entries` list entries, in write type "ha" or "4b" (a
// header record H, then the counts and the list as data records). The list is written also when it has no
// entries.
void wrptr(int unit, std::string_view header, std::string_view write_type, std::string_view long_name,
           int variables, std::span<const int> counts, int entries, std::span<const int> list,
           Status& status);

// Reads one pointer list written by wrptr and checks it against the sizes of the variables: counts within
// the sizes, list entries increasing and within the sizes, as many entries as the partly included variables
// need. `capacity_name` names the list's capacity in the messages. Every caller knows the write type (it has
// read the file's own XXWT, or the file is one that is written only in "ha"), so it is passed, not learnt here.
void rptrd(int unit, std::string_view header, std::string_view write_type, int variables,
           std::span<const int> sizes, std::span<int> counts, int& entries, std::span<int> list,
           std::string_view capacity_name, Status& status);

}  // namespace yarv

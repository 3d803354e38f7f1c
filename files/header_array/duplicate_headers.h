// A Header Array file must not hold two arrays under one header.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Closes with "keep" or "delete". Duplicate headers on a file to be kept are a warning or an error, by the
// run's policy. The unit stays allocated.
void clnwhf(int unit, std::string_view disposition, Status& status);

// For a Header Array file opened as input: true when all its headers differ, case ignored. Otherwise the file
// is refused, naming it and the header, and closed.
bool check_input_headers(int unit, Status& status);

// True when all headers differ, case ignored; otherwise it lists the duplicates and sets a warning.
bool duphd(std::span<const std::string> headers, Status& status);

}  // namespace yarv

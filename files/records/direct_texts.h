// Texts as the records of a direct-access work file.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Read or write the record of that number, from 1; a failure is reported with the number.
void zbgtrc(int unit, int record_number, std::span<char> text, Status& status);
void zbptrc(int unit, int record_number, std::string_view text, Status& status);

}  // namespace yarv

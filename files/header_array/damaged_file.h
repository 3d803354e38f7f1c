// Refusing a file that the run reads when what it holds cannot be right: always the file's fault (exit
// code 1), never the program's.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Says that the file on the unit (described as `kind`, such as "Equations", or nothing) is damaged, with the
// lines that say where, and fails with the reason.
void refuse_damaged_file(const Routine& routine, int unit, std::string_view kind,
                         std::initializer_list<std::string> where, std::string_view reason);

// "At header 'MODL', before byte 812." for the header being read and where the file stands.
std::string at_header(int unit, std::string_view header);

}  // namespace yarv

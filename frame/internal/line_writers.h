// What the formatter shares with the line writers.
#pragma once

namespace yarv::qvtoxx {

// Control characters that qvtow replaced in terminal lines during the current message.
inline int replaced_count = 0;

}  // namespace yarv::qvtoxx

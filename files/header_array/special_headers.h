// What a file says about itself: who made it and when, how it is written, and its history.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Write, or read and (with echo) show, the creation information of a file of type "header", "unformatted",
// "formatted" or, for writing only, "print". The echo goes to the terminal and, by the LOG mode, the LOG file:
// the file opener, the only reader, wants it nowhere else.
void wrcref(int unit, std::string_view program, std::string_view file_type, Status& status);
void rcrepw(int unit, std::string_view file_type, bool echo, Status& status);

// With action "wr" write, and with "rd" read, the file's write type ("ha" or "4b"; header XXWT) and the
// length of its tags (header XXNB).
void qvflwt(std::string_view action, int unit, FixedText<2>& write_type, Status& status);
void qvflnb(std::string_view action, int unit, int& blanks, Status& status);

// Writes the program's and the library's version integers (header XXPR).
void qvwpri(int unit, Status& status);

// The stamp by which companion files are matched, on a file of type "unformatted" or "formatted".
struct TimeStamp {
  bool found = false;
  FixedText<40> stamp = "??";
  std::string long_name = "?";
};
void wrtmdt(int unit, std::string_view file_type, std::string_view stamp, std::string_view header,
            std::string_view long_name, Status& status);
TimeStamp rdtmdt(int unit, std::string_view file_type, std::string_view header, Status& status);

// Writes the lines as the history header XXHS.
void wrhist(int unit, std::span<const FixedText<60>> lines, Status& status);

// Composes and writes the history of a file of type "header" or "text" (updated data), "eq4", "slc" or "sl4".
// Steps has one entry for each multi-step calculation; the method is "euler", "midpt" or "gragg".
void zgwhs(int unit, std::string_view file_type, std::string_view program, std::span<const int> steps,
           std::string_view method, Status& status);

}  // namespace yarv

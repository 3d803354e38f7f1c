// Named constants of the machine and the file formats.
#pragma once

#include <string>
#include <string_view>

#include "frame/status.h"

namespace yarv {

namespace machine {
constexpr int mmrli = 8000;    // the most integers in one record
constexpr int mmrlr = 8000;    // the most reals in one record
constexpr int mmrlch = 30000;  // the most characters in one record
constexpr int mmrdr = 200;     // record length when data are split by their dimensions
constexpr int page_width = 132;
constexpr int page_length = 58;
constexpr int chprl = 4;       // bytes in a real
constexpr int chpi = 4;        // bytes in an integer
constexpr int machf = 6;       // significant figures of a real
constexpr int mxrecl = 32000;  // longest record of a formatted file
constexpr int max_read_length = 512;
constexpr char ff = '\f';
constexpr char tab = '\t';
constexpr char ctrlz = 26;
constexpr char npch = 1;  // a non-printing character
constexpr char dirsep = '/';
constexpr int max_int = 2147483647;
constexpr int min_int = -2147483647;
constexpr float max_real = 3.39E38f;
}  // namespace machine

// The same constants by key, as an integer or as text. The text comes whole: its size is the length of the
// value, and a caller that keeps it in a narrower field cuts it there.
int qvbnf1(std::string_view key, Status& status);
std::string qvbnfc(std::string_view key, Status& status);

// Estimates and reports the megabytes that can still be allocated; when names the moment ("at the start").
float qvhmem(std::string_view when);

}  // namespace yarv

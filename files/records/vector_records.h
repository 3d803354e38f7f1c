// A vector as a run of records that count down to 1. The runs of files searched by header carry the blank
// tag (names with a "b"); those of work files don't. Positions count from 1.
//
// The writers take no record limit: every caller writes with the run's own limits (machine::mmrli, mmrlr and
// mmrlch, which the limits of the work files in zgpf1 copy), so each capacity follows from those alone. Nor do
// the tagged routines take a tag, or the readers a buffer for it: every caller writes and expects four blanks,
// and nothing reads a record's tag once the call is over, so each record's tag is read into the read's own
// buffer and checked to be blank, and there is no tag and buffer whose lengths could differ. A reader returns
// 0 after a failure: every caller tests the status first.
#pragma once

#include <span>
#include <string_view>

#include "files/records/texts.h"
#include "frame/frame.h"

namespace yarv {

// Write count elements from position first. xmpwcb writes only the first `length` characters of each text.
void wr1r1b(int unit, std::span<const float> values, int first, int count, Status& status);
void wr1i1b(int unit, std::span<const int> values, int first, int count, Status& status);
void wr1c1b(int unit, ConstTexts texts, int first, int count, Status& status);
void xmpwcb(int unit, ConstTexts texts, int first, int count, int length, Status& status);
void wr1irb(int unit, std::span<const int> integers, std::span<const float> reals, int first, int count,
            Status& status);
void wr1r1(int unit, std::span<const float> values, int first, int count, Status& status);
void wr1i1(int unit, std::span<const int> values, int first, int count, Status& status);
void wr1c1(int unit, ConstTexts texts, int first, int count, Status& status);

// Read one run into the array from position first and return its count. The readers with a size name report
// an array that is too small as a parameter problem. xmrcbd fills the first `length` characters of each text.
int rd1i1b(int unit, std::span<int> values, int first, Status& status);
int rd1c1b(int unit, Texts texts, int first, Status& status);
int r1r1bd(int unit, std::string_view size_name, std::span<float> values, int first, Status& status);
int r1i1bd(int unit, std::string_view size_name, std::span<int> values, int first, Status& status);
int r1c1bd(int unit, std::string_view size_name, Texts texts, int first, Status& status);
int xmrcbd(int unit, std::string_view size_name, Texts texts, int first, int length, Status& status);
// rd1irb takes no count to start from. Its one caller, the reader of sparse data, would pass the count of the
// data's head record, and a count of 0 would read no value of the first record; but that caller refuses a run
// whose total differs from the head's count, so every run it accepts after a count of 0 holds no values, and
// reading the values that each record holds gives the same.
int rd1irb(int unit, std::span<int> integers, std::span<float> reals, int first, Status& status);
int rd1i1(int unit, std::span<int> values, int first, Status& status);
int rd1r1(int unit, std::span<float> values, int first, Status& status);
int rd1c1(int unit, Texts texts, int first, Status& status);

// Pass over whole runs, tagged (skarb) or not (skar), checking only their tags and counters.
void skarb(int unit, int runs, Status& status);
void skar(int unit, int runs, Status& status);

}  // namespace yarv

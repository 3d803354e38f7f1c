// Checks of the left-hand side before it is factorised, and the reports of failed LU calls.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Reduces the store, sorted by the columns of all dqinc1::totcol components, to the endogenous columns
// (renumbered without gaps, dqinc5::colptr set for them) and refuses a matrix with an empty row or column or
// one that is not square. lhsnz is the number of entries before and after; work is the caller's work vector of
// dqinc5::mmcomp integers.
void fqflhm(std::string_view caller, int& lhsnz, std::span<int> work, Status& status);

// What an LU routine returned.
struct LuFailure {
  std::string_view routine;  // "ma28a", "ma48a", "ma48b" or "ma48c"
  int iflag = 0;             // of MA28A
  std::span<const int> info;  // of MA48; INFO(1) is info[0]
  char kind = 'm';           // '1' one step, 'm' multi-step
  std::int64_t size1 = 0;
  std::string_view name1;
  std::int64_t size2 = 0;
  std::string_view name2;
  std::int64_t minicn = 0;  // the MA28A minimum lengths
  std::int64_t minirn = 0;
};

// Turns the failure flag into messages, a status and advice on the sizes; no failure leaves the status alone.
void fqiflg(std::string_view caller, const LuFailure& failure, Status& status);

}  // namespace yarv

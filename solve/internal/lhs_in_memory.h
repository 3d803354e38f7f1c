// Bringing all entries of a pass into the left-hand-side store, with the room that the factorisation needs.
#pragma once

#include <string_view>

#include "frame/frame.h"
#include "solve/solve.h"

namespace yarv {

// MMNZ1 must be at least MMNZ. The caller code plays no part in the check; nor would a flag beside the sizes,
// which every caller would pass as 0, so none is taken.
void zgtzz1(std::string_view caller, int mmnz1, int mmnz, Status& status);

struct OrganiseRequest {
  bool simulating = false;       // dqinc1::pgdsim: give the arrays the room of the LU factors
  bool save_equations = false;   // an Equations file is written
  bool using_ma48 = true;
  bool cpu_report = false;
  int totrow = 0;
  MemoryReport report_memory;
};

// Afterwards all zgmnz::eqnz entries stand in positions 1 to eqnz of the store.
void zgcmnz(const OrganiseRequest& request, Status& status);

// Reads `count` entries (value, row, column records) from the start of a work file into positions 1 to count of
// the store; false, with the routine's trace, when a read fails.
bool read_store_entries(int unit, int count, const Routine& routine);

}  // namespace yarv

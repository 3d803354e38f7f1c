// Sets and subsets from the SLC file of an earlier run.
#pragma once

#include "frame/frame.h"

namespace yarv {

struct BaseDataCounts {
  int nstf = 0;    // sets
  int nssf = 0;    // subsets
  int nssmpf = 0;  // length of the subset mappings
};

// Reads the file's counts and checks them against the model's.
BaseDataCounts zgntb1(int unit, Status& status);

// Reads the set and subset tables; returns the number of element names on the file.
int zgrtb1(int unit, int nstf, Status& status);

// Takes over the file's set sizes as the upper bounds (action 'e').
void zgszub(char action, int nstf, Status& status);

// Reads the element names; false when the file holds none.
bool rdste2(int unit, Status& status);

}  // namespace yarv

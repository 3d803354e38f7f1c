// Sorting the entries of the left-hand-side store into column order (the work of MC20A).
#pragma once

#include "solve/solve.h"

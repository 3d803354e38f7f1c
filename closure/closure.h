// The closure and the shocks of a simulation, and the Equations and Environment files.
#pragma once

#include "closure/closure_and_shocks.h"
#include "closure/equations_file.h"
#include "closure/statement_census.h"

// The multi-step simulation: from the solutions of single steps to the results on the Solution file.
#pragma once

#include "multistep/accuracy.h"
#include "multistep/complementarities.h"
#include "multistep/extrapolation.h"
#include "multistep/servants.h"
#include "multistep/solution_file.h"
#include "multistep/step_results.h"
#include "multistep/updated_values.h"

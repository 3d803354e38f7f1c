// The closure and the shocks of a simulation, and the Equations and Environment files.
#pragma once

#include "closure/closure_and_shocks.h"
#include "closure/coefficient_components.h"
#include "closure/environment_file.h"
#include "closure/equations_file.h"
#include "closure/model_headers.h"
#include "closure/model_information.h"
#include "closure/pointer_list_headers.h"
#include "closure/pointer_lists.h"
#include "closure/statement_census.h"
#include "closure/variable_lists.h"
#include "closure/verbal_description.h"

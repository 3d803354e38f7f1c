// Data files, coefficient files and the checks, reports and clean-up of a run.
#pragma once

#include "datafiles/base_data.h"
#include "datafiles/coefficient_files.h"
#include "datafiles/data_files.h"
#include "datafiles/extrapolated_data.h"
#include "datafiles/memory_estimates.h"
#include "datafiles/model_report.h"
#include "datafiles/run_actions.h"
#include "datafiles/run_files.h"
#include "datafiles/table_preparation.h"

// The Command file, the options of a run and the set-up of the simulation.
#pragma once

#include "cmdfile/basic_options.h"
#include "cmdfile/command_file.h"
#include "cmdfile/run_options.h"
#include "cmdfile/shared_outputs.h"
#include "cmdfile/simulation_setup.h"
#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"

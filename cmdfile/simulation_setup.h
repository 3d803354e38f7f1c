// The set-up of the simulation: method, steps, subintervals, accuracy, and the output and work files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace yarv {

inline constexpr int max_calculations = 3;

// Command-line options that take the place of Command-file statements.
struct SetupOverrides {
  std::optional<int> subintervals;                // -si=
  std::optional<std::string> method;              // -meth=
  bool automatic_accuracy = false;                // -aa
  std::optional<float> accuracy_percent;          // -ap=
  std::optional<int> accuracy_figures;            // -af=
  std::optional<std::string> accuracy_criterion;  // -ac=
  std::optional<std::string> steps;               // -steps=
  std::optional<std::string> calculations;        // -msc=
  bool udc_file = false;                          // -udc
};

// The letter of the method that the value of "-meth=" names by its first letter, in either case; ' ' when
// that is the first letter of no method.
char method_letter_of(std::string_view given);

// Whether the value of "-steps=" is a list of one to max_calculations integers.
bool steps_option_is_valid(std::string_view list);

// For dqinc1::model, dqinc1::vers and dqinc1::modid.
struct ModelIdentity {
  std::string model;  // at most 8 characters
  int vers = 1;
  std::string modid;  // at most 60 characters
};

struct SetupRequest {
  bool simulating = false;        // dqinc1::pgdsim
  bool equations_needed = false;  // the model has equations and they are not switched off
  bool display_file_wanted = false;
  bool can_simulate = false;  // the model has update statements
  bool ewk_file_wanted = false;
  bool svi_file_wanted = false;
  bool step_subtotals_wanted = false;
  int nsubto = 0;                      // number of subtotal statements
  std::string program_identification;  // for the creation information of new files
  SetupOverrides overrides;
  // Reads the identity from an existing Equations file (rmodel, which belongs to a higher layer).
  std::function<ModelIdentity(int unit, Status&)> read_model_identity;
};

struct AccuracySettings {
  int figures = 4;
  float percent = 80.0f;
  char criterion = 'd';  // 'd' data, 's' solution, 'b' both
  float minimum_subinterval_length = 0.000001f;
  char minimum_subinterval_fails = 's';  // 's' stop, 'c' continue
};

// A file that only some runs have.
struct OptionalFile {
  bool produced = false;
  int unit = 0;
  std::string name;
  bool base_data = false;  // the CVL file is the SLC file of a new Equations file
};

// Names of the files whose units and open switches are in zgun1 and zglg1; empty when the run has no such
// file.
struct RunFileNames {
  std::string equations, old_slc, solution, display;
  std::string swk, pwk, dwk, iwk, ewk, uwk, pns, ens;
};

struct SimulationSetup {
  std::string method;  // for dqinc1::method: "euler", "midpt", "gragg" or "path"; empty without a simulation
  std::vector<int> mstsl;  // for dqinc5::mstsl: the steps of each calculation; empty without a simulation
  bool extrapolating = false;
  bool newton = false;  // "method = newton": the caller sets its Newton switch
  bool scale_equations = false;
  AccuracySettings accuracy;

  bool equations_needed = false;  // cleared when nothing in this run uses the equations
  bool new_equations_file = false;
  bool existing_slc_file =
      false;  // the run starts from existing Equations and SLC files (also word 17 of zgpf1)
  ModelIdentity identity;

  RunFileNames names;
  // The Display file is named like a data file of the run: it is not created, and the check of its name
  // against the data files' (zgntds) stops the run once they are known.
  bool display_named_like_data = false;
  OptionalFile slc, cvl, udc, avc;  // the SLC and the CVL file share the unit in zgslc1
  OptionalFile step_subtotals;
};

// Sets up the simulation and opens the run's files. It also fills zgpf1 (subintervals, calculations, record
// limits), zgun1, zglg1, zgrcw1, zgrcw2, zgmemwf and the Newton blocks. After an error the files opened so
// far stay open.
SimulationSetup zgondf(const SetupRequest& request, Status& status);

}  // namespace yarv

// The options of a run: chosen at the options menu, then changed by the general statements of the Command
// file. Settings that several layers share go straight into their blocks in frame/common/; the rest are in
// RunOptions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// An information file that the Command file may ask for.
struct RequestedFile {
  bool wanted = false;
  std::string name;
};

struct ComplementarityOptions {
  bool approximate_run = true;
  bool report_state_changes = true;
  int approximate_run_steps = -1;  // Euler steps; -1 when not given
  float redo_step_min_fraction = 0.005f;
  char approximate_as_subtotal = ' ';  // 'f' first subtotal, 'l' last, 'n' none, blank when not given
};

// The settings that the main program keeps; the initial values are the defaults of a run.
struct RunOptions {
  // For the variables of the same names in module dqinc1.
  int ascpv = 1;
  int scpvoc = 0;
  int reqf = 0;  // RQF: figures of agreement required

  bool command_file_used = false;
  int command_file_unit = 0;        // the menu leaves the Command file open on it
  bool temporary_log = true;        // output still goes to the temporary LOG file
  bool keep_temporary_log = false;  // KLG

  // What the run does.
  char echo = ' ';             // EAA: 'y', 'n', or blank when not chosen
  bool no_equations = false;   // NEQ
  bool no_displays = false;    // NDS
  bool no_writes = false;      // NWR
  bool no_updates = false;     // NUD
  bool no_simulation = false;  // NSM
  bool no_assertions = false;  // NAS
  bool no_postsim = false;
  bool save_updated_initial_data = false;  // SUI
  char ssl = 'n';                          // SSL and SUP: 'n' none, 'a' all, 'l' last
  char sup = 'n';
  bool levels_results = true;
  bool randomize = true;
  bool auto_shocks = true;

  // Displays, writes and reads.
  bool displays_all_steps = false;           // DWS
  bool terminal_writes_all_steps = false;    // DWS too; a servant keeps only this half
  std::string terminal_write_order = "row";  // TWC: "row" or "col"
  bool no_element_labels = false;            // NEL
  bool strict_element_names = true;          // SERZUV: set elements read must be valid names
  RequestedFile closure_information_file;
  RequestedFile svi_file;
  RequestedFile condensation_information_file;

  // Solving.
  bool keep_zeros_step1 = false;        // the negation of IZ1
  bool keep_zeros_later_steps = false;  // KZ2
  bool use_ma48 = true;                 // the negation of M28
  bool newton = false;                  // NWT, or "method = newton"
  bool transpose = false;
  std::string pivots_modify;  // "no", "above", "yes", or empty when not given
  // "no", "yes", or empty when not given. Two descriptions disagree on the room of this text, 3 characters
  // or 2. It holds the word whole, as 3 would: cut to 2, "yes" would become "ye", and with memory shared the
  // step solver, which looks for "yes", would then no longer add to the pivot set.
  std::string pivots_keep_adding;

  ComplementarityOptions complementarity;
};

// The options menu. With "-cmf" on the command line it shows the screen once and opens that file.
void zgcop(RunOptions& options, std::string_view program_identification, Status& status);

// What zgopcf needs to know of the main program.
struct OptionContext {
  std::string program_identification;       // for the heading of a LOG file
  bool coefficient_sharing_offered = true;  // the coefficients may take part in memory sharing
  std::optional<int> servants;              // "-serv1" or "-serv2"
};

// Applies the general statements of the Command file.
void zgopcf(RunOptions& options, const OptionContext& context, Status& status);

// Reads the "start with MMNZ|MMNZ1|MMNZ2 =" statements into zgstmnz.
void zgsnz(bool use_ma48, Status& status);

// The pass on which zgnewt decides; it reads the calculation's number from zgpf1 and the preliminary pass
// from zgprei.
struct NewtonContext {
  bool simulating = false;          // dqinc1::pgdsim
  bool newton = false;              // RunOptions::newton
  bool extrapolation_pass = false;  // dqinc1::isextp
  std::string method;               // dqinc1::method
  int step = 0;                     // number of the current step
};

struct NewtonPass {
  bool euler_step = true;  // false on a pass of Newton corrections only
  char mode = ' ';         // 'u' usual shocks, 'c' usual shocks plus a correction, 'n' correction only
  int corrections = 0;     // passes of Newton corrections that follow this step
};

// Decides how a pass combines the Newton correction with the shocks; the corrections to follow are added to
// `steps`.
NewtonPass zgnewt(const NewtonContext& context, int& steps, Status& status);

}  // namespace yarv

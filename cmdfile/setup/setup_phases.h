// The phases of the simulation set-up. Each does nothing once the status holds an error.
#pragma once

#include <string>
#include <string_view>

#include "cmdfile/reader/option_values.h"
#include "cmdfile/simulation_setup.h"
#include "cmdfile/stepwise_routine.h"
#include "files/files.h"

namespace yarv::setup_phases {

// What the phases share.
struct Setup : StepwiseRoutine {
  Setup(const SetupRequest& setup_request, Status& run_status)
      : StepwiseRoutine("ZGONDF", run_status), request(setup_request) {}

  const SetupRequest& request;
  SimulationSetup result;

  // From which most files are named: the Solution file's name without its suffix or, in a run that does not
  // simulate, the RDT file's.
  std::string stem;

  std::string suffix(std::string_view kind) { return call(qvsuf, kind); }

  // Opens a file or fails for the reason given; true when it is open.
  bool open(int unit, std::string_view name, std::string_view status_word, std::string_view type,
            std::string_view failure);

  // The same for a binary file whose name may lack its suffix; returns the full name.
  std::string open_with_suffix(int unit, std::string_view name, std::string_view suffix,
                               std::string_view status_word, std::string_view failure);

  // Fails for want of a "solution file" or "display file" statement.
  void refuse_unnamed_file(std::string_view kind, std::string_view advice);
};

void read_accuracy(Setup& setup);
void read_range_test_of_updated_values(Setup& setup);
void read_range_test_of_initial_values(Setup& setup);

void read_method_and_steps(Setup& setup);

void refuse_bcv_file(Setup& setup);
void open_equations_file(Setup& setup);

void open_solution_and_coefficient_files(Setup& setup);

void open_accuracy_file(Setup& setup);
void open_display_file(Setup& setup);
void open_rdt_and_assertion_files(Setup& setup);

void open_step_work_files(Setup& setup);
void open_calculation_work_files(Setup& setup);
void open_subtotal_work_files(Setup& setup);
void create_aal_file(Setup& setup);
void settle_memory_sharing(Setup& setup);
void open_step_subtotals_file(Setup& setup);

// The headers with which a new Equations or Solution file ("eq4", "sl4") begins. The time stamp is left out
// when it is empty.
struct ResultFileIdentity {
  std::string_view kind;
  std::string_view description;  // "Equations" or "Solution"
  std::string_view write_type;
  std::string_view time_stamp;
};
void write_identity_headers(int unit, const ResultFileIdentity& identity, Setup& setup);

// The headers that tell a reader how the file is written.
void write_format_headers(int unit, std::string_view write_type, Setup& setup);

}  // namespace yarv::setup_phases

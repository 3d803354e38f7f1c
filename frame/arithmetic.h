// Detection and reports of overflow, division by zero and invalid operations.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace yarv {

// Names the floating-point problems raised since the flags were last cleared; empty when there are none.
std::string qvaprb(bool clear);

// Whether one of those problems is flagged, read as qvaprb reads it but without clearing the flags and without
// the text, so that asking costs no memory.
bool arithmetic_problem_flagged();

// Reads and clears the flags and reports what they show, as a warning or as a fatal error by the run's
// setting. Returns true for a fatal problem; the status is then set only with set_error. A statement report,
// when given, takes the place of the two location texts and sets its own error status. That report and the
// statement's records lie above the frame, so the caller passes the report ready to run (with the code of a
// statement or of an update to complete) in place of the report flag, the completing flag and the two records.
bool qvapw3(const std::function<void(Status&)>& statement_report, std::string_view location1,
            std::string_view location2, bool set_error, Status& status);
bool qvapw2(std::string_view location1, std::string_view location2, bool set_error, Status& status);

// The same after the computation of one variable component, which is named only if there was a problem. The
// variable, set and element tables that name it lie above the frame, so the caller passes the naming of the
// component in place of its variable and component numbers and those tables.
bool qvapsc(bool set_error, const std::function<std::string(Status&)>& component_name,
            std::string_view location, std::string_view prefix, Status& status);

// The routine that prints the frame's own manual reference; the manual's topics lie above the frame.
using ManualReferencePrinter = void (*)(std::string_view topic, std::string_view old_text, Status& status);
void set_manual_reference_printer(ManualReferencePrinter printer);
// Prints a manual reference through that routine, for layers below the manual's topics.
void print_manual_reference(std::string_view topic, std::string_view old_text, Status& status);

}  // namespace yarv

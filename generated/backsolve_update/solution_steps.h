// A backsolve or update group is a table of statement routines; the runners supply all that they share.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv::solution_step {

// One substituted-out variable, computed from the equation that eliminated it.
struct Backsolve {
  void (*compute)(StatementRun&);
  std::string_view routine;  // its name in the error trace
  int statement;
  std::string_view variable;
  std::string_view equation;
};

// One update statement: it writes the changes of the elements that it covers into the update array.
struct UpdateStatement {
  void (*compute)();
  int statement;
  int line;  // in the ZUV file
};

// The update of one coefficient, by one or more statements.
struct Update {
  std::string_view routine;
  int csno;
  std::string_view coefficient;
  char kind;  // 'p' or 'c'
  std::span<const UpdateStatement> statements;
  bool covers_part;  // some statement does not reach every element, so every change starts at 0
  bool range_check;  // a check of the new values follows the write of the updated data
};

// The tables of the groups, in the order of the Auxiliary Statement file.
extern const std::span<const Backsolve> group26, group27, group28;
extern const std::span<const Update> group29, group30;

// The update routine of one coefficient: the changes, by the statements in turn, and then the new values.
void update_coefficient(const Update& entry, PassContext& context, Status& status);

// Each takes its table in order and stops at the first failure.
void run_backsolves(std::string_view driver, std::span<const Backsolve> backsolves, PassContext& context,
                    Status& status);
void run_updates(std::string_view driver, std::span<const Update> updates, PassContext& context, Status& status);

}  // namespace yarv::solution_step

// The closure taken from an Environment, Solution or LU file, and the saving of a closure.
#pragma once

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv::closure_internal {

// Where a Command file says the closure comes from.
struct ClosureSource {
  char kind = 0;           // 'e' Environment, 's' Solution, 'l' LU file; 0 the closure statements alone
  std::string name;        // the file's name without its default suffix
  bool apply = true;       // closure statements are applied to what the file gives
  bool lu_wanted = false;  // "use lu file": the LU decomposition on the file is to be used as well
  bool modify_environment = false;
  bool given_up = false;  // at the terminal: no closure
};

// Reads the statements "use lu file", "use environment file", "take closure from" and "modify closure
// from" and refuses the closure statements beside those that take the whole closure.
ClosureSource closure_source(bool lu_allowed, Status& status);

// Reads the closure of the file into the exogenous and endogenous lists (dqinc1::excmp, dqinc1::endcmp,
// dqinc5::exlst, dqinc5::endlst) after checking that it belongs to this model. An LU file whose
// decomposition is used stays open on zgun1.envun and sets zglg1.uselu. At the terminal the name is asked
// for and, for an LU file, whether its decomposition is wanted too (the closure alone: the file then counts
// as an Environment file, `source` telling so). False with the status clear when, at the terminal in recovery
// mode, the file could not be opened or belongs to another model: the user starts again.
bool read_closure_file(ClosureSource& source, bool lu_allowed, Status& status);

// "save Environment file" writes the closure of the run; "save LU file" opens a new LU file on
// zgun1.saveun with the closure's headers and sets zglg1.savelu, so that the first step adds its LU
// decomposition. `transpose`: the transpose of the left-hand side is decomposed. `creation`: the creation text
// of the files, the run identification.
void fqesv(const ClosureSource& source, bool transpose, std::string_view creation, Status& status);

// Writes the file-level headers (the creation information with the creation text `creation`) and the closure
// of an Environment or LU file open on the unit, as part of the routine that saves the file, which its failure
// names.
void write_environment_file(int unit, std::string_view creation, std::string_view description,
                            const Routine& routine);

}  // namespace yarv::closure_internal

// Finding, opening and checking the Auxiliary Statement (AXS) and Table (AXT) files, which the model
// compiler wrote together with this program.
#pragma once

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Clears the run's file switches (zglg1).
void zgipfl();

// Opens both files on new units (zgun1.axsun and axtun; zglg1 records it). The names, without
// suffix, are defaults: a servant's copies, the program's own path and the Command file's
// "Auxiliary files =" statement take precedence, in this order.
void zgoaxf(std::string& statement_name, std::string& table_name, bool command_file_used, Status& status);

// Reports the files from which the model was compiled, and returns the run identification text
// (at most 70 characters) that the run records in the files it creates.
std::string zgipnv(std::string_view program_id, int axtun, Status& status);

// The program identification without its "(a Zuvel-generated program)".
std::string abtpnv(std::string_view program_id);

// Marks every version of every logical file as unused.
void zgiafs();

// Checks that the program and both files were created together. The Table file's creation time that it reads
// is only compared here and not handed back: no caller has a use for it.
void zgcaxd(std::string_view axs_created, int axtun, std::string_view program_created, Status& status);

// Checks that the model compiler and this program are of one release and one compiler.
void zgcgrn(int axtun, Status& status);

}  // namespace yarv

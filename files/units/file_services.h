// Whole files: testing for, copying, appending and deleting them, and running another program.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// True when something other than a directory has the name.
bool qvflexst(std::string_view name);

// True when a file of that name could be written through the unit, which is left free. A file that exists is
// not changed and none is left behind; a failure is explained as by opsfpn.
bool can_write_file(int unit, std::string_view name, std::string_view type, Status& status);

// Copies a file over whatever the target holds. Either name may be in double quotes.
void qvcpfl(std::string_view source, std::string_view target, Status& status);

// Deletes a file, if there is one; with report set it is an error when it stays.
void qvd1fl(std::string_view name, bool report, Status& status);

// One attempt to delete, by method "opsys" or "unit" (open the file and close it with "delete").
void qvtd1fl(std::string_view name, std::string_view method, Status& status);

// Appends the lines of the named text file to the text file on the unit.
void qvaptf(int unit, std::string_view source, Status& status);

// Runs a program (the first word) with its arguments, without a shell, and waits for it. Its exit code is
// not looked at, but it is an error when it cannot be started.
void qvsyst(std::span<const std::string> command, Status& status);

}  // namespace yarv

// The orderly stop, and the settings that decide which files outlive a run.
#pragma once

#include <string>
#include <string_view>

#include "frame/status.h"

namespace yarv {

// Thrown by qvstop and caught in main: the only exception of the program.
struct OrderlyStop {
  int exit_code;
};

// Writes the closing summary, closes the standing files and leaves with exit code 0, 1, 2 or 4.
[[noreturn]] void qvstop(Status& status);

// Writes the LOG file's name to the report file, when both are in use.
void qvlfrp(Status& status);

// Writes "label = name of the unit's file" to the report file, when one is in use.
void qvfnrp(std::string_view label, int unit, Status& status);

// A file that stays open for the whole run and is deleted, or kept, by the orderly stop.
struct FileToDelete {
  bool named = false;
  int unit = -1000;
  std::string name;
};

// "so" and "se" set the file to delete after a good and a bad end; "?o" and "?e" ask for it.
void qvdfro(std::string_view action, FileToDelete& file, Status& status);

// Settles the temporary LOG: unless it is to be kept it is deleted and the LOG switched off.
void qvtlg(bool& temporary_log, bool keep, Status& status);

// Deletes every file directly inside the directory, except the input files of the run.
void qvdfld(std::string_view directory);

// Duplicate-header policy (d, k, w or i): "s" sets it, "o" records duplicates on the unit's file and fails
// under d and k, "?" asks, "m" writes the end-of-run warning.
void qvdphs(std::string_view action, char& policy, char& occurrence, int unit, Status& status);

}  // namespace yarv

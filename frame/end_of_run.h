// The orderly stop, and the settings that decide which files outlive a run.
#pragma once

#include <string>
#include <string_view>

#include "frame/status.h"

namespace yarv {

// Thrown by qvstop and caught in main, which returns its exit code; the only exception that the program throws
// itself. The sparse solves' plain stop, on a work vector beyond what they can address, throws it too: that run
// ends at once, without qvstop.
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

// Deletes every file directly inside the directory, except the input files of the run and the lock files
// that it holds.
void qvdfld(std::string_view directory);

// The lock file that a master holds inside a servant's directory while the directory is its own, so that the
// next run can tell one whose run is gone (its lock free) from one that a run under way uses.
std::string servant_directory_lock(std::string_view directory);

// Gives that lock up and deletes the directory with every file in it but the run's inputs.
void delete_servant_directory(std::string_view directory);

// Duplicate-header policy (d, k, w or i): "s" sets it, "o" records duplicates on the unit's file and fails
// under d and k, "?" asks, "m" writes the end-of-run warning.
void qvdphs(std::string_view action, char& policy, char& occurrence, int unit, Status& status);

}  // namespace yarv

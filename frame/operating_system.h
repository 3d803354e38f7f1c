// The few services that the program needs from the operating system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace yarv {

// The operating-system word: "unix", for the program is built for Unix only ('/' separates directories).
std::string_view qvwopsys();

// The value of an environment variable; empty when it is blank or not set.
std::string qvgetenv(std::string_view name);

// For tests alone: when the environment variable names a file, waits until that file exists, ten minutes at most,
// so that a test can act on a run at a known point and then let it go on. Nothing when the variable is not set.
void hold_for_tests_until_file(std::string_view variable);

// Makes the directory; a failure shows when the directory is used. The run's servant directories are not made
// here but by mslave::makeslaveworkdir, which must know whether it made the directory: one that was already
// there may hold another run's files, and is taken over or refused by what it holds; one that cannot be made
// ends the run at once, for no servant could work in it.
void qvmkdir(std::string_view name);

// Ends the current output line before an answer is read, which the terminal of Windows needs. Nothing here,
// where qvwopsys is always "unix"; it is called before each read all the same, where a port would need it.
void qvcpmt(Status& status);

namespace qvjobs {

// Only the services the program calls are kept: the number of logical processors (getnumlogicalproc), the
// size of physical memory (qvgetphysicalram with its helper mem_stat) and a second reader of environment
// variables (qvgetenvwin32) are left out, for nothing calls them; qvgetenv above reads the environment.

// The version record of a Windows system: its platform identifier, major and minor version and build number.
struct OsVersion {
  int platform = -1, major = -1, minor = -1, build = -1;
};

// The version record of the system; nothing on a Unix system, which has no such record.
std::optional<OsVersion> qvosversion();

// The current directory; nothing when it cannot be had or is longer than the caller's room for it.
std::optional<std::string> qvgetcurrentdirectory(std::size_t room);
// The full path of the running program, by which it can be started again; nothing when the system cannot tell
// it. It comes whole, with no room of its own to cut it to (512 characters, say): a caller that keeps it in a
// field tests its length, and the start of a servant takes it as it is, so a long path names the program as well
// as a short one. The system gives it as a text without a NUL inside, so there is none to blank out.
std::optional<std::string> qvgetprogrampathname();

// True when something other than a directory has that name; false for a directory.
bool qvfileexists(std::string_view name);
// True for a directory. Kept, unlike the services above, for the opener asks it whether the folder of a given
// file name is there, so that it can say so when it is not.
bool qvdirexists(std::string_view name);

// Sleeps the whole seconds in the given milliseconds, or less when a stop signal comes.
void qvsleep(int milliseconds);

}  // namespace qvjobs

}  // namespace yarv

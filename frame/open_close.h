// Opening and closing sequential files on units of the pool.
#pragma once

#include <string_view>

#include "frame/state_reset.h"
#include "frame/status.h"

namespace yarv {

// Why the last opseq2 failed, for the opener that explains it to the user.
struct Oseq {
  enum Failure {
    none = 0,  // or described by oiostat alone
    in_use = 1,
    cannot_delete = 2,
    cannot_write = 3,
    missing = 4,
    fujitsu_binary = 21,
    lahey_binary = 22,
  };
  int omess = none;
  int oiostat = 0;
  bool ohaveios = false;  // oiostat holds a value
  bool oinqerr = false;   // it came from an inquiry by file name
};
inline Oseq oseq;
inline const StateReset oseq_reset{[] { oseq = {}; }};

// Connects a file to the unit; true when it is open. A failure to open is no error: oseq describes it.
// Status words: "old" read only, "wro" read and write, "new" and "nwk" replace an existing file (unless this
// run has it open), "tmp" creates a file only if the name is free, "res" creates a result file, which replaces
// an existing file only at the good end of the run (frame/result_files.h). Form: "formatted" or "unformatted". A
// formatted file with a requested record length above 0 gets it, within 80 to 999, as its unit's width.
// It is an error to ask for one of the input files of the run to be replaced (frame/input_files.h).
bool opseq2(int unit, std::string_view name, std::string_view status_word, std::string_view form,
            int requested_record_length, Status& status);

// While one lives, every file that an opening creates ("new", "nwk" or "tmp") is a work file of the run, deleted
// however the run ends: it is listed on the lock file that covers it (note_run_file in run_lock.h) before it is
// made, once the opening knows that the name may be used, so that the orderly stop, a failure, the watchdog of a
// stop signal and the run after a killed one all find it. A work file joins them by its opening:
//   { const WorkFileOpenings work; opened = opflpn(unit, name, "new", "unformatted", status); }
// A name that no held lock covers (a temporary name of the folder) is not listed.
class WorkFileOpenings {
 public:
  WorkFileOpenings();
  ~WorkFileOpenings();
  WorkFileOpenings(const WorkFileOpenings&) = delete;
  WorkFileOpenings& operator=(const WorkFileOpenings&) = delete;

 private:
  bool previous_;
};

// The record length that opseq2 uses for a formatted file: 0 when none is requested.
int record_length_used(int requested_record_length);

// Close with "keep" or "delete"; a converted temporary copy is never kept. The unit stays allocated until
// qvunit("end"), because the owners of the run's files (zgun1 and the data files) take a unit once and open
// and close files on it many times; close_and_free is the close that also gives the unit back. Both also work
// while the status holds an error. clseq is the one to call for sequential files: it rewinds the file first,
// so that records that cannot be written are reported as a failed rewind and the file stays open.
void clfile(int unit, std::string_view disposition, Status& status);
void clseq(int unit, std::string_view disposition, Status& status);

// clseq, then the unit goes back to the pool.
void close_and_free(int unit, std::string_view disposition, Status& status);

}  // namespace yarv

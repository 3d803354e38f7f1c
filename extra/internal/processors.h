// The processors of the kinds of extra statement: each parses its statement, enters it in the run's tables
// and writes its instructions to the EXS work file.
#pragma once

#include "frame/frame.h"

namespace yarv {

// What the processors share for one run of the driver.
struct ExtraRun {
  int exsun = 0;
  bool records_written = false;
  int& numds;
  int csrig_fill = 0;  // entries of dqinc5::csrig in use
};

void zgpefl(ExtraRun& run, Status& status);
void zgpest(ExtraRun& run, Status& status);
void zgpess(ExtraRun& run, Status& status);
void zgpe3t(ExtraRun& run, std::string_view kind, Status& status);
void zgpetr(ExtraRun& run, Status& status);

// POSTSIM (BEGIN) and POSTSIM (END). Returns false when the text ended inside the statement.
bool zbsps(Status& status);

}  // namespace yarv

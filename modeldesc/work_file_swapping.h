// With memory sharing, large simulation arrays wait on work files (module zgmemwf) while the
// equations need the memory. "zgw.." routines write them out, "zgar.." allocate and restore them.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv::dqinc5 {

// The multi-step solutions; `debug` prints them whether or not the work file is in use. Two descriptions
// disagree here: one has both routines do nothing without the work file. We follow the other, which lists the
// values for debug switch 123 either way, since that switch asks to see the multi-step solutions wherever they
// are kept.
void zgwdmstsol(int count, bool debug, Status& status);
void zgarmstsol(bool read_back, int count, bool debug, Status& status);

// One column of mstsol, from the work file when it is in use and from memory otherwise.
void readpartmstsol(int subtotal, int calculation, std::span<float> work, Status& status);

// fulsol and cpmsol, and lstsol for the midpoint and Gragg methods. The restore takes no count: each block on
// the work file says how many values it holds, and the arrays come back at their full length.
void zgwdsol1(int count, std::string_view method, Status& status);
void zgarsol1(bool read_back, std::string_view method, Status& status);

// The extrapolation summary: write, read, write and free, allocate and restore.
void zgwmvk(Status& status);
void zgrmvk(Status& status);
void zgwdmv(Status& status);
void zgarmv(bool read_back, Status& status);

// The accuracy codes: write, read, allocate and restore.
void zgwfga(Status& status);
void zgrfga(Status& status);
void zgarfga(bool read_back, Status& status);

// The levels values, endsol, pndsol and the column arrays, around the solve of a step.
void zgwdsimwk(int columns, bool write, Status& status);
void zgarsimwk(int columns, Status& status);

}  // namespace yarv::dqinc5

// Scratch arrays, each allocated just before one use and freed right after it.
//
// Only the update routines take their work from here. The copy of a header, the writer of a text header, the
// subset statements and the data statements keep theirs in arrays of their own, sized to the call and given back
// when it returns: their work is state of the call rather than of the program, and callers that go on after a
// copy that failed (the copies of damaged files) would otherwise meet a shared array still held by the failure.
// An allocation that fails is then named by the routine that asked for it, not by these allocators.
#pragma once

#include "frame/frame.h"

namespace yarv::qvrwk {
inline int drwork = 0;
inline Array<float> rwork;
void qvarw(int length, Status& status);
void qvdrw(Status& status);
}  // namespace yarv::qvrwk

namespace yarv::qviwk {
inline int diwork = 0;
inline Array<int> iwork;
void qvaiw(int length, Status& status);
void qvdiw(Status& status);
}  // namespace yarv::qviwk

namespace yarv::qvcwk {
inline constexpr int kMaxTexts = 4194303;  // the most whose bytes a 32-bit count holds
inline int dcwork = 0;
inline Array<FixedText<1024>> cwork;
void qvacw(int length, Status& status);
void qvdcw(Status& status);
}  // namespace yarv::qvcwk

namespace yarv {
void reset_work_arrays();
inline const StateReset work_arrays_reset{reset_work_arrays};
}  // namespace yarv

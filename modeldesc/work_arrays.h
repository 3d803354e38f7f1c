// Scratch arrays, each allocated just before one use and freed right after it.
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
inline constexpr int kMaxTexts = 4194303;  // four gigabytes of them
inline int dcwork = 0;
inline Array<FixedText<1024>> cwork;
void qvacw(int length, Status& status);
void qvdcw(Status& status);
}  // namespace yarv::qvcwk

namespace yarv {
void reset_work_arrays();
inline const StateReset work_arrays_reset{reset_work_arrays};
}  // namespace yarv

// The build for the sweep of routines that a lack of memory leaves without their report and trace
// (YARV_UNWIND_CHECK, tools/unwind_check/): each routine that an exception other than the orderly stop leaves
// is noted. In any other build these notes are nothing.
#pragma once

#include <string_view>

namespace yarv {

#ifdef YARV_UNWIND_CHECK
void note_unwound_routine(std::string_view trace_name);
// A guard of work memory that reports a lack of memory as its routine's own, or that lets an error of its
// routine before it stand as the one reported.
void note_caught_refusal(std::string_view trace_name);
void note_orderly_stop();
#else
inline void note_caught_refusal(std::string_view) {}
inline void note_orderly_stop() {}
#endif

}  // namespace yarv

// The status convention for the long routines of this folder, which are runs of many small steps.
#pragma once

#include <exception>
#include <new>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

inline constexpr std::string_view unexpected_input = "E-Unexpected input in non-recovery mode";

// Its steps do nothing once the status holds an error, so only the first error counts. The routine's trace
// line is written once: with that error if the routine found it itself, otherwise when the routine returns.
class StepwiseRoutine {
 public:
  StepwiseRoutine(std::string_view trace_name, Status& run_status)
      : status(run_status), routine_(trace_name, run_status) {}
  StepwiseRoutine(const StepwiseRoutine&) = delete;
  StepwiseRoutine& operator=(const StepwiseRoutine&) = delete;
  ~StepwiseRoutine() {
    if (traced_ || std::uncaught_exceptions() != 0) return;
    // Nothing may leave a destructor.
    try {
      routine_.trace();
    } catch (const std::bad_alloc&) {
    }
  }

  bool ok() const { return !status.failed(); }

  // Calls a routine that takes the status last; after an error the result is the default value of its type.
  template <class Function, class... Arguments>
  auto call(Function&& function, Arguments&&... arguments) {
    using Result = decltype(function(arguments..., status));
    if (ok()) return function(arguments..., status);
    return Result();
  }

  template <class... Arguments>
  void say(std::string_view format, const Arguments&... arguments) {
    routine_.say(format, arguments...);
  }

  void fail(std::string_view reason) {
    if (!ok()) return;
    routine_.fail(reason);
    traced_ = true;
  }

  // Explains an error to the user, then fails.
  template <class... Arguments>
  void refuse(std::string_view reason, std::string_view format, const Arguments&... arguments) {
    say(format, arguments...);
    fail(reason);
  }

  // Fails through a helper that explains the error and fails the routine it is given.
  template <class Helper, class... Arguments>
  void fail_through(Helper&& helper, const Arguments&... arguments) {
    if (!ok()) return;
    helper(routine_, arguments...);
    traced_ = true;
  }

  // Runs `work`, whose texts and lists grow as it goes: a lack of memory for any of them is the routine's own
  // allocation failure, with its report and its trace, unless the routine has already failed otherwise.
  template <class Work>
  void with_work_arrays(Work&& work) {
    yarv::with_work_arrays(routine_, work);
  }

  void internal_error(std::string_view reason) {
    if (!ok()) return;
    routine_.internal_error(reason);
    traced_ = true;
  }

  Status& status;

 private:
  Routine routine_;
  bool traced_ = false;
};

}  // namespace yarv

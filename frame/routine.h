// The status convention in one object, so that a routine names itself once.
#pragma once

#include <exception>
#include <initializer_list>
#include <string_view>

#include "frame/messages.h"
#include "frame/status.h"
#include "frame/unwind_check.h"

namespace yarv {

//   void example(int unit, Status& status) {
//     const Routine routine("EXAMPLE", status);
//     qvrew(unit, status);
//     if (routine.failed()) return;
//     routine.say(R"(\n Rewound unit %i.)", unit);
//     if (routine.failed()) return;
//     if (unit == 51) return routine.fail("E-Wrong unit");
//   }
class Routine {
 public:
  Routine(std::string_view trace_name, Status& status) : name_(trace_name), status_(status) {}
#ifdef YARV_UNWIND_CHECK
  ~Routine() {
    if (std::uncaught_exceptions() > exceptions_at_start_) note_unwound_routine(name_);
  }
#endif

  // True when the status holds an error; the routine's trace line has then been written and it must return.
  [[nodiscard]] bool failed() const {
    trace();
    return status_.failed();
  }

  // After a routine's last call: writes its trace line if that call failed. The line is written once for one
  // fault, however many of the routine's helpers return through it; a status that has been cleared and then
  // fails again is another fault.
  void trace() const {
    if (!status_.failed()) {
      traced_ = false;
    } else if (!traced_) {
      peret(name_);
      traced_ = true;
    }
  }

  // An error that the routine found itself: sets the status and starts the trace.
  void fail(std::string_view reason) const;

  // An error that only a fault of the program can cause: also writes the internal-error box.
  void internal_error(std::string_view reason) const;

  // The same two with a reason of several pieces, joined in the status itself, as it holds them (cut at its
  // width): a reason joined on the heap before the call would, without the memory for it, leave the routine
  // by an exception before its report and its trace.
  void fail(std::initializer_list<std::string_view> pieces) const;
  void internal_error(std::initializer_list<std::string_view> pieces) const;

  // Starts the trace for an error that a report routine (qvrerr, qvwerr, qvaerr, ...) has put in the status.
  void fail_as_reported() const {
    peretm(name_, status_);
    traced_ = true;
  }

  // A message to the terminal output. Nothing is written once the status holds an error, so a run of
  // messages needs one test at its end. Join the pieces of a message with \x to keep its line breaks.
  template <class... Arguments>
  void say(std::string_view format, const Arguments&... arguments) const {
    say_to('t', 0, format, arguments...);
  }

  // The same with an output choice and unit of qvtog.
  template <class... Arguments>
  void say_to(char choice, int unit, std::string_view format, const Arguments&... arguments) const {
    if (!status_.failed()) qvtog(choice, unit, {format}, {MessageArgument(arguments)...}, status_);
  }

  std::string_view name() const { return name_; }
  Status& status() const { return status_; }

 private:
  std::string_view name_;
  Status& status_;
  mutable bool traced_ = false;
#ifdef YARV_UNWIND_CHECK
  int exceptions_at_start_ = std::uncaught_exceptions();
#endif
};

}  // namespace yarv

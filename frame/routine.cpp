#include "frame/routine.h"

#include <new>

#include "frame/allocation.h"
#include "frame/fixed_text.h"

namespace yarv {

void Routine::fail(std::string_view reason) const {
  status_ = reason;
  peretm(name_, status_);
  traced_ = true;
}

void Routine::internal_error(std::string_view reason) const {
  // Routines' descriptions differ on whether the internal-error notice comes before or after the status takes
  // the reason. We write the notice first. The notice neither reads nor sets the status, so the lines written
  // and the status left are the same in either order, save when the memory for a line of the notice is
  // refused. That refusal is this routine's allocation failure, reported with its trace, as a refusal of its
  // own work memory is, so that the routine needs no guard for it: the notice has set the internal-error flag
  // first, so the run still ends with exit code 4.
  try {
    qvpger(0);
  } catch (const std::bad_alloc&) {
    return fail_allocation(*this);
  }
  // The status and the trace lines are made in place and take no memory.
  fail(reason);
}

void Routine::fail(std::initializer_list<std::string_view> pieces) const {
  fail(joined<status_width>(pieces).view());
}

void Routine::internal_error(std::initializer_list<std::string_view> pieces) const {
  internal_error(joined<status_width>(pieces).view());
}

}  // namespace yarv

#include "frame/routine.h"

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
  // refused. The refusal then finds the status as it was, and the guard of work memory that takes it (this
  // routine's or a caller's, or else the run driver's) reports it as a lack of memory, as every refusal is
  // reported. The notice has set the internal-error flag first, so the run still ends with exit code 4.
  qvpger(0);
  fail(reason);
}

}  // namespace yarv

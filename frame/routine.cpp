#include "frame/routine.h"

namespace yarv {

void Routine::fail(std::string_view reason) const {
  status_ = reason;
  peretm(name_, status_);
  traced_ = true;
}

void Routine::internal_error(std::string_view reason) const {
  // Routines' descriptions differ on whether the internal-error notice comes before or after the status takes the
  // reason. We write the notice first. The notice neither reads nor sets the status, so the lines written and the
  // status left are the same in either order.
  qvpger(0);
  fail(reason);
}

}  // namespace yarv

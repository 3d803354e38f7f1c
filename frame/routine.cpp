#include "frame/routine.h"

namespace yarv {

void Routine::fail(std::string_view reason) const {
  status_ = reason;
  peretm(name_, status_);
  traced_ = true;
}

void Routine::internal_error(std::string_view reason) const {
  qvpger(0);
  fail(reason);
}

}  // namespace yarv

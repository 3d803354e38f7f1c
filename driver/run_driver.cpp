#include "driver/driver.h"
#include "frame/frame.h"

namespace yarv {

void run_driver() {
  Status status;
  not_built("run_driver", status);
  qvstop(status);
}

}  // namespace yarv

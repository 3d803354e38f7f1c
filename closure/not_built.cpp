// Routines that do not exist yet: each stops the run in order.
#include "closure/closure.h"

namespace yarv {

int zgwcli(std::string_view, std::string_view, Status& status) {
  not_built("zgwcli", status);
  return {};
}


}  // namespace yarv

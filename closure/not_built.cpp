// Routines that do not exist yet: each stops the run in order.
#include "closure/closure.h"

namespace yarv {

int fquist(std::string_view, bool, Status& status) {
  not_built("fquist", status);
  return {};
}
void zgresl(Status& status) { not_built("zgresl", status); }
void zgcpep(Status& status) { not_built("zgcpep", status); }
int zgwcli(std::string_view, std::string_view, Status& status) {
  not_built("zgwcli", status);
  return {};
}

EquationsFileCounts rdneq(int, Status& status) {
  not_built("rdneq", status);
  return {};
}
ModelIdentity rmodel(int, Status& status) {
  not_built("rmodel", status);
  return {};
}

}  // namespace yarv

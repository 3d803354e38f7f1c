// Routines that do not exist yet: each stops the run in order.
#include "multistep/multistep.h"

namespace yarv {



mslave::ShortNames mslave::slaveshortnames(Status& status) {
  not_built("slaveshortnames", status);
  return {};
}
void mslave::masterslavefilenames(std::string_view, Status& status) {
  not_built("masterslavefilenames", status);
}
void mslave::writeslaverunningfile(Status& status) { not_built("writeslaverunningfile", status); }
void mslave::writeslavefinishedfile(Status& status) { not_built("writeslavefinishedfile", status); }
void zgwfsl(const PassContext&, const StepState&, const RunOptions&, const SimulationSetup&, Status& status) {
  not_built("zgwfsl", status);
}
void zgstsl(int, const ServantLaunch&, Status& status) { not_built("zgstsl", status); }
void zgmsse(MasterJump&, RangeFlags&, Status& status) { not_built("zgmsse", status); }
void zgmwsf(bool, MasterJump&, RangeFlags&, Status& status) { not_built("zgmwsf", status); }
void zgcssf(int, Status& status) { not_built("zgcssf", status); }
void zgrslo(int, Status& status) { not_built("zgrslo", status); }
void zgrjsl(std::string_view, ServantJob&, Status& status) { not_built("zgrjsl", status); }
void zgrssl(Status& status) { not_built("zgrssl", status); }
bool zgslst(Status& status) {
  not_built("zgslst", status);
  return {};
}
void zgwslo(Status& status) { not_built("zgwslo", status); }
void zgcmsf(std::string_view, Status& status) { not_built("zgcmsf", status); }

void zgcnsi(std::string_view, Status& status) { not_built("zgcnsi", status); }



}  // namespace yarv

// Routines that do not exist yet: each stops the run in order.
#include "multistep/multistep.h"

namespace yarv {


void zgcpbt(bool, Status& status) { not_built("zgcpbt", status); }
void zgcppr(std::string_view, int, const RunOptions&, CalculationPlan&, Status& status) {
  not_built("zgcppr", status);
}
int zgcpms(Status& status) {
  not_built("zgcpms", status);
  return {};
}
void zgcpsc(std::string_view, const ComplementarityOptions&, const SubintervalFractions&, bool&,
            Status& status) {
  not_built("zgcpsc", status);
}
void zgcprs(const ComplementarityOptions&, ShockEntryFile&, Status& status) { not_built("zgcprs", status); }
void zgcpsi(const SubintervalFractions&, Status& status) { not_built("zgcpsi", status); }


void zgwavc(const SimulationSetup&, Status& status) { not_built("zgwavc", status); }

}  // namespace yarv

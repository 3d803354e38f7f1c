// The arrays of the model's coefficients, updated coefficients and variables: allocation, freeing and
// lookup by serial number. Extents come from the set sizes in dqinc5::ssz at the time of allocation.
#pragma once

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// The lookups below as library code takes them (see install_model_storage).
ModelStorage& model_storage();

namespace yarv_c5 {
// Allocates one coefficient, which must not be allocated yet, and/or gives it the initial value of zgincf.
void ssal1c(bool doalloc, bool doinit, int csno, Status& status);
}  // namespace yarv_c5

namespace yarv_c0 {
// Initialises, after allocating it if asked to, every coefficient that is not a post-simulation one.
void ssalac(bool doalloc, Status& status);
}  // namespace yarv_c0

namespace yarv_c6 {
// Frees all coefficients.
void ssdaac();
}  // namespace yarv_c6

namespace yarv_c3 {
// A coefficient's values.
ModelArray ssctp(int csno, Status& status);
}  // namespace yarv_c3

namespace yarv_u3 {
// Allocates the update arrays that are not allocated yet.
void ssaluc(Status& status);
}  // namespace yarv_u3

namespace yarv_u4 {
// Frees all update arrays.
void ssdauc();
}  // namespace yarv_u4

namespace yarv_u2 {
// A coefficient's updated values; an error for a coefficient that the model does not update.
ModelArray ssutp(int csno, Status& status);
}  // namespace yarv_u2

namespace yarv_v3 {
// Allocates the variable arrays that are not allocated yet.
void ssalvc(Status& status);
}  // namespace yarv_v3

namespace yarv_v4 {
// Frees all variable arrays.
void ssdavc();
}  // namespace yarv_v4

namespace yarv_v5 {
// A variable's values; an error for a variable that condensation left without any.
ModelArray ssvtp(int vcno, Status& status);
}  // namespace yarv_v5

}  // namespace yarv

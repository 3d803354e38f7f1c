/*
 * Joins four fields of the pass context with two callbacks, one for coefficient values and one for
 * variable values.
 */
#include "statements/pass_context.h"

#include "statements/array_copies.h"

namespace yarv {

SetContext set_context(PassContext& context) {
  const auto copy_variable = [](int vcno, std::span<float> reals, Status& status) {
    zgcuvtv(ArrayKind::variable, vcno, false, reals, 1, {}, 1, status);
  };
  // `copy_variable` captures nothing, so it refers to no local of this function after the return.
  return {.axsun = context.axsun,
          .files = context.files,
          .fstpas = context.fstpas,
          .serzuv = context.serzuv,
          .values = {.coefficient = ssctri, .variable = copy_variable}};
}

}  // namespace yarv

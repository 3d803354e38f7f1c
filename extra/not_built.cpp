// The processors whose parsers are still to come.
#include "extra/internal/processors.h"

namespace yarv {

void zgpe3t(ExtraRun&, std::string_view, Status& status) { not_built("zbsrwd", status); }

}  // namespace yarv

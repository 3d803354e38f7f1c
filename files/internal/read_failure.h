#pragma once

#include "files/records/short_read_report.h"

namespace yarv {

}  // namespace yarv

// What the EXS work file records of the extra sets a test has just read.
#pragma once

#include <string>

#include "files/files.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"

namespace yarv::test {

// The element-source letter and element status on the EXS record of the last set; "?" when there is none.
inline std::string last_set_source_and_status() {
  for (int record = 0; record < 200; ++record) {
    InputRecord key(zgun1.exsun);
    const std::string code = key.text(6);
    if (code == "    dn") break;
    if (code != "    st") continue;
    InputRecord set(zgun1.exsun);
    set.skip(4);
    if (set.integer() != dqinc5::numst) continue;
    set.skip(12 + 4 + 1);
    return set.text(2);
  }
  return "?";
}

}  // namespace yarv::test

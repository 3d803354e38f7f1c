// The set-element file on which extra sets with listed elements keep their names.
#pragma once

#include <gtest/gtest.h>

#include "files/files.h"

namespace yarv::test {

inline int open_element_file(Status& status) {
  const int eltun = new_unit("EL2UN", status);
  EXPECT_TRUE(opdpfn(eltun, "sim.el2", "new", "unformatted", {.characters = 12}, status));
  return eltun;
}

}  // namespace yarv::test

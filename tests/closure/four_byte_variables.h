// A '4b' Equations file that holds only its variables, each of one component and named `prefix` and its
// number, and one set: the file that the readers of the model information take their variables from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "closure/equations_file.h"
#include "closure/internal/header_writes.h"
#include "tests/closure/closure_run.h"

namespace yarv::test {

inline void write_four_byte_variables(std::string_view file, int variables, std::string_view prefix,
                                      Status& status) {
  const int unit = new_unit("EQSUN", status);
  opflpn(unit, file, "new", "unformatted", status);
  FixedText<2> type = "4b";
  qvflwt("wr", unit, type, status);
  std::vector<FixedText<15>> names;
  for (int v = 1; v <= variables; ++v) names.emplace_back(concat(prefix, qvaitc(v)));
  wrvars(unit, "4b", 'c', names, std::vector<int>(static_cast<std::size_t>(variables), 1), status);
  {
    const Routine writer("TEST", status);
    closure_internal::write_strings(unit, "4b", "STNM", "STNM", std::vector<std::string>{"SET1"}, 12, "names",
                                    writer);
  }
  close_and_free(unit, "keep", status);
}

}  // namespace yarv::test

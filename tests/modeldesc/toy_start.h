// The start-up of a run on a model's Auxiliary files, as the main program takes it: opened, checked and read
// into the model's tables.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "tests/support/toy_model.h"

namespace yarv::test {

// Opens, checks and reads <stem>.axs and <stem>.axt; false after the first failure.
inline bool start_from_auxiliary_files(std::string stem, AxsStart& axs, ExtraStatementCounts& extras,
                                       int& nucs, Status& status) {
  std::string table_stem = stem;
  bool complementarity_run = true;
  int eltun = 0;
  const std::function<void()> steps[] = {
      [&] { zgoaxf(stem, table_stem, false, status); },
      [&] { axs = zgraxs(zgun1.axsun, aux::kVersion, complementarity_run, status); },
      [&] { allocate_model_tables(axs, extras, Routine("TOY", status)); },
      [&] { zgiafs(); },
      [&] { zgcaxd(axs.created, zgun1.axtun, aux::kCreated, status); },
      [&] { zgcgrn(zgun1.axtun, status); },
      [&] { check_program_switches(axs.switches, true, Routine("TOY", status)); },
      [&] { read_update_tables(zgun1.axtun, Routine("TOY", status)); },
      [&] { nucs = zgrxt1(zgun1.axtun, axs, status).nucs; },
      [&] { read_mapping_tables(zgun1.axtun, Routine("TOY", status)); },
      [&] { zgrxt2(zgun1.axtun, axs, status); },
      [&] { eltun = zgrfe(zgun1.axtun, status); },
      [&] { zgtem(eltun, status); }};
  return std::ranges::none_of(steps, [&](const auto& step) { return step(), status.failed(); });
}

}  // namespace yarv::test

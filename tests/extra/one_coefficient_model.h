// A model for the checks of extra statements: six instruction records, four sets and subsets, two files,
// writes and transfers, and one real coefficient that has all its values.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "exprs/exprs.h"
#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/extra/element_file.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {

// Checks the extra statements of `run` on that model, the coefficient named `name` over the sets `sets`;
// `refused`, when not 0, is the size of the one allocation that is refused meanwhile.
inline allocations::Refusal check_with_one_coefficient(CommandRun& run, std::string_view name,
                                                       std::initializer_list<int> sets, std::size_t refused) {
  Status& status = run.status;
  dqinc5::allig(6, status);
  dqinc5::allrig(6, status);
  dqinc5::allst("p", 4, status);
  zgbas1::zgantermnsing(4, status);
  dqinc5::allss("p", 4, status);
  dqinc5::allfl(2, status);
  dqinc5::allwr(2, status);
  dqinc5::alltr(2, status);
  dqinc1::allcs(1, status);
  dqinc1::allvc(1, status);
  dqinc1::numcs = 1;
  dqinc1::csnam(1) = name;
  dqinc1::csas(1) = 'a';
  dqinc1::cspostsim(1) = 'n';
  dqinc1::cstp(1) = 'r';
  dqinc1::csnind(1) = static_cast<int>(sets.size());
  if (sets.size() > 0) {
    dqinc1::csstnp(1) = 1;
    dqinc1::csstn = Array<int>(static_cast<std::int64_t>(sets.size()));
    int k = 0;
    for (const int set : sets) dqinc1::csstn(++k) = set;
  }
  const int eltun = open_element_file(status);
  int displays = 0;
  return allocations::refuse_allocation(refused, [&] { zgpeac(true, displays, eltun, status); });
}

}  // namespace yarv::test

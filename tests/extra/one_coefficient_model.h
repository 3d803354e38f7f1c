// A model for the checks of extra statements: six instruction records, four sets and subsets, two files,
// writes and transfers, and one real coefficient that has all its values.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exprs/exprs.h"
#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/extra/element_file.h"
#include "tests/support/sandbox.h"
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

// The run's statements, checked with the allocation of `refused` bytes refused: they fail as a lack of memory,
// reported once, whose trace begins with `first_traces`.
inline void expect_lack_of_memory_traced(CommandRun& run, std::string_view name, std::initializer_list<int> sets,
                                         std::size_t refused, const std::vector<std::string>& first_traces) {
  const allocations::Refusal refusal = check_with_one_coefficient(run, name, sets, refused);
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string said = run.terminal();
  EXPECT_THAT(said, ::testing::HasSubstr("Unable to allocate sufficient memory."));
  const std::vector<std::string> names = traced_routines(said);
  ASSERT_GE(names.size(), first_traces.size()) << said;
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(first_traces.size())),
            first_traces)
      << said;
}

}  // namespace yarv::test

// The files that a master writes into a servant's directory for its job, and their readers' shared layout.
#pragma once

#include <array>
#include <string_view>

#include "frame/frame.h"
#include "solve/solve.h"

namespace yarv::multistep {

// What the Slave Job file tells a servant besides the master's own blocks.
struct JobSettings {
  int ksint = 0;
  int attempt = 0;
  SubintervalFractions fractions;
  int lhsnz1 = 0;
  bool use48 = true;
  std::array<int, 3> lhs_sizes{};
};

void write_slave_set_file(std::string_view name, Status& status);
void write_slave_job_file(std::string_view name, int kmstsl, const JobSettings& settings, Status& status);

// The closure and the shocks in the form of the SWK file, under the name the servant gives its own.
void write_slave_top_solution_file(std::string_view name, bool accurate_run, Status& status);

// The record after "SIDN": a blank tag and three double-precision fractions.
inline constexpr std::size_t kFractionsBytes = 3 * sizeof(double);

}  // namespace yarv::multistep

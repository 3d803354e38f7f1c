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

// The three files written for a servant's job are steps of the routine that prepares the jobs, whose trace line
// they write.
void write_slave_set_file(std::string_view name, const Routine& routine);
// The job of servant k, with its token (mslave::slavejobtoken).
void write_slave_job_file(std::string_view name, int kmstsl, const JobSettings& settings,
                          const Routine& routine);

// The token of a job: a header "TOKN" of its own, one text of kTokenLength characters, in the Job file and again
// in the servant's Slave Output file, so that the master takes results only from the servant it gave the job.
inline constexpr int kTokenLength = 32;
void put_job_token(int unit, std::string_view token, Status& status);
// The token on the file, found from its start; empty, with the status clear, when the file has no "TOKN" header.
std::string get_job_token(int unit, Status& status);

// The closure and the shocks in the form of the SWK file, under the name the servant gives its own.
void write_slave_top_solution_file(std::string_view name, bool accurate_run, const Routine& routine);

// The record after "SIDN": a blank tag and three double-precision fractions.
inline constexpr std::size_t kFractionsBytes = 3 * sizeof(double);

}  // namespace yarv::multistep

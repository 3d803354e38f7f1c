// The large arrays of a simulation: the left-hand-side store and the multi-step results.
#include <algorithm>
#include <cstdint>

#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "frame/common/fqnz2.h"
#include "frame/common/mslave.h"
#include "frame/common/nwnz.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgnzbg.h"
#include "frame/common/zgstmnz.h"

namespace yarv::driver {
namespace {

// The store starts small: the factorisation enlarges it. Debug switch 71 makes that happen at once.
constexpr int first_lhs_length = 50000;
constexpr int tiny_lhs_length = 10;

LhsSizes larger_of(const LhsSizes& a, const LhsSizes& b) {
  return {std::max(a.mmnz, b.mmnz), std::max(a.mmnz1, b.mmnz1), std::max(a.mmnz2, b.mmnz2)};
}

// The sizes of the Command file's "start with" statements, all -1 when it has none. Two descriptions of that
// value disagree (the other has 0); here they replace sizes only when the first is above 0, and otherwise
// each only bounds from below a size that is never below 0, so both give the same sizes.
LhsSizes start_sizes_from_command_file() { return {zgstmnz.mmnz, zgstmnz.mmnz1, zgstmnz.mmnz2}; }

// A failure is explained by the estimate for the sizes that were tried.
void allocate_first_store(Run& run, const LhsSizes& sizes) {
  YARV_TRY(zgmnz::allmnz2("p", sizes.mmnz, sizes.mmnz1, sizes.mmnz2, errmes));
  if (errmes.failed()) estimate_memory(run, sizes, sizes);
  check(run);
}

}  // namespace

void fetch_results(Run& run, bool read_back) {
  YARV_CALL(dqinc5::zgarmstsol(read_back, dqinc5::tbcol, debg(123), errmes));
}

void park_results(Run& run) { YARV_CALL(dqinc5::zgwdmstsol(dqinc5::tbcol, debg(123), errmes)); }

LhsSizes current_lhs_sizes() { return {zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2}; }
LhsSizes largest_lhs_sizes() { return {zgnzbg.mmnz, zgnzbg.mmnz1, zgnzbg.mmnz2}; }

void estimate_memory(Run& run, const LhsSizes& current, const LhsSizes& largest) {
  const MemoryQuestion question{.equations_without_simulation = run.actions.equations_without_simulation,
                                .use_ma48 = run.options.use_ma48,
                                .current = current,
                                .largest = largest};
  YARV_TRY(zgtmem(question, errmes));
}

void allocate_lhs_store(Run& run) {
  if (debg(95)) qvhmem("before preliminary allocation of MMNZ,MMNZ1");
  const int length = debg(71) ? tiny_lhs_length : first_lhs_length;
  LhsSizes sizes{length, length, length};
  if (!zgmemwf::nzshm) {
    const auto& master = run.servant_job.lhs_sizes;
    if (zgstmnz.mmnz > 0) sizes = start_sizes_from_command_file();
    if (mslave::isslave) sizes = larger_of(sizes, {master[0], master[1], master[2]});
  }
  allocate_first_store(run, sizes);
  estimate_memory(run, current_lhs_sizes(), sizes);
  check(run);
}

// Called at the end of the preliminary pass, which the accurate run of a simulation with complementarities
// never makes: the store is allocated, and the estimate reported, without asking if that run is under way.
void allocate_lhs_store_for_equations_file(Run& run, int nonzeros) {
  // A factorisation needs room for the factors beside the entries.
  const std::int64_t length = simulating() ? std::int64_t{2} * nonzeros : nonzeros;
  // The size tried goes only into the estimate: zgmnz::mmnz keeps the size of the store that is there,
  // since the store's sizes must never claim room that was not allocated.
  const auto explain_failure = [&] {
    const std::int64_t tried = std::max(std::int64_t{2} * nonzeros, std::int64_t{zgstmnz.mmnz});
    estimate_memory(run, {tried, tried, tried}, {tried, tried, tried});
  };
  // A store longer than the largest integer could not be indexed, so it cannot be had: as in the sizing of
  // the other arrays, the run stops for lack of memory, and the estimate explains it as for a failed
  // allocation.
  if (length > machine::max_int) {
    qvaerr(iostat::allocation_failed, errmes);
    explain_failure();
    fail(run, std::string(errmes.text()));
  }
  if (simulating()) {
    const LhsSizes sizes = larger_of({length, length, length}, start_sizes_from_command_file());
    YARV_TRY(zgmnz::allmnz2("p", sizes.mmnz, sizes.mmnz1, sizes.mmnz2, errmes));
  } else {
    YARV_TRY(zgmnz::allmnz("p", length, length, errmes));
  }
  if (errmes.failed()) explain_failure();
  check(run);
  fqnz2.minnz = std::max(fqnz2.minnz, static_cast<int>(length));
  fqnz2.minnz1 = std::max(fqnz2.minnz1, static_cast<int>(length));
  estimate_memory(run, current_lhs_sizes(), largest_lhs_sizes());
  check(run);
  if (debg(95)) qvhmem("after preliminary allocation of MMNZ,MMNZ1 (USOEBC case)");
  nwnz.allocations = 1;
}

void write_cumulative_solution(Run& run) {
  if (!zgmemwf::nzshm) {
    zgnzbg.mmnz = zgmnz::mmnz;
    zgnzbg.mmnz1 = zgmnz::mmnz1;
    zgnzbg.mmnz2 = zgmnz::mmnz2;
  }
  estimate_memory(run, current_lhs_sizes(), largest_lhs_sizes());
  say(run, R"( [This is probably the most memory that will be used %t.]\n)", "in this run");
  YARV_CALL(zgmnz::allmnz2("d", 1, 1, 1, errmes));
  say(run, "[Deallocated MMNZ memory before ZGCMST call.]");
  YARV_CALL(zgcmst(run.options.ssl, errmes));
  zglg1.solution_complete = true;
}

}  // namespace yarv::driver

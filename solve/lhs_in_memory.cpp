// Bringing the entries of a pass into the store: those beyond its capacity come back from the E2K file.
#include "solve/internal/lhs_in_memory.h"

#include <algorithm>
#include <array>

#include "files/files.h"
#include "frame/common/e2wk.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgnzbg.h"
#include "frame/common/zgstmnz.h"

namespace yarv {
namespace {

constexpr int kDebugMemoryReports = 95;
constexpr int kDebugNoRowsInTarget = 106;
constexpr int kDebugKeepInTemporaries = 125;

using Sizes = std::array<std::int64_t, 3>;

Sizes store_sizes() { return {zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2}; }
Sizes largest_sizes() { return {zgnzbg.mmnz, zgnzbg.mmnz1, zgnzbg.mmnz2}; }

void raise_largest_sizes() {
  zgnzbg.mmnz = std::max(zgnzbg.mmnz, zgmnz::mmnz);
  zgnzbg.mmnz1 = std::max(zgnzbg.mmnz1, zgmnz::mmnz1);
  zgnzbg.mmnz2 = std::max(zgnzbg.mmnz2, zgmnz::mmnz2);
}

// The estimate is handed the three lengths of the store and, when memory is shared, the three largest ones; the
// fourth word of the largest sizes, the most entries of a left-hand side, it reads from their block itself, so
// that word is not handed on.
void report_memory(const OrganiseRequest& request, const Sizes& current, const Sizes& largest,
                   Status& status) {
  if (!request.report_memory) return;
  request.report_memory({current[0], current[1], current[2]}, {largest[0], largest[1], largest[2]}, status);
}

// Entries first to last of the store, one record each, from the file's current position.
bool write_entries(const Routine& routine, int first, int last) {
  for (int k = first; k <= last; ++k) {
    const bool written = OutputRecord()
                             .real(zgmnz::eqcoef(k))
                             .integer(zgmnz::eqrow(k))
                             .integer(zgmnz::eqcol(k))
                             .write(e2wk.unit, routine);
    if (!written) return false;
  }
  return true;
}

bool read_entries(const Routine& routine, int first, int last) {
  for (int k = first; k <= last; ++k) {
    InputRecord record(e2wk.unit);
    zgmnz::eqcoef(k) = record.real();
    zgmnz::eqrow(k) = record.integer();
    zgmnz::eqcol(k) = record.integer();
    if (record.failed(routine)) return false;
  }
  return true;
}

// 2 × EQNZ + TOTROW (or 2 × EQNZ), which must be a valid array length. It is worked out in 64 bits, not with the
// checked integer operation: that one gives 1 while the overflow flag is up, and a run whose formulas overflowed
// with arithmetic problems only warned about (which leaves the flag up) would stop here on an overflow of the
// nonzeros that did not happen.
bool room_target(const Routine& routine, const OrganiseRequest& request, std::int64_t& target) {
  const std::int64_t rows = zgdebg::debg(kDebugNoRowsInTarget) ? 0 : request.totrow;
  target = 2 * static_cast<std::int64_t>(zgmnz::eqnz) + rows;
  if (target <= machine::max_int) return true;
  // The three sizes are the same product; the first of them, MMNZUSE, overflows already.
  routine.say(R"(\n  \%\% Integer overflow while calculating %t.)", "MMNZUSE");
  routine.say(R"(\n  Overflow occurred because of large number of nonzeros. Morvane\n  cannot solve this system because the maximum array size has\n  been exceeded.)");
  routine.say(R"(  [Must have 2*EQNZ+TOTROW <= 2^31-1, where \n  EQNZ=%i and TOTROW=%i.])", zgmnz::eqnz,
              request.totrow);
  if (!routine.failed()) routine.fail("E-integer overflow");
  return false;
}

// The entries held in memory while the store is allocated anew, when they are not put on the E2K file.
struct Temporaries {
  Array<float> coefficients;
  Array<int> rows;
  Array<int> columns;

  bool keep(int count) {
    if (!coefficients.try_allocate({count}) || !rows.try_allocate({count}) || !columns.try_allocate({count})) {
      release();
      return false;
    }
    std::copy_n(zgmnz::eqcoef.begin(), count, coefficients.begin());
    std::copy_n(zgmnz::eqrow.begin(), count, rows.begin());
    std::copy_n(zgmnz::eqcol.begin(), count, columns.begin());
    return true;
  }
  void put_back() {
    std::copy(coefficients.begin(), coefficients.end(), zgmnz::eqcoef.begin());
    std::copy(rows.begin(), rows.end(), zgmnz::eqrow.begin());
    std::copy(columns.begin(), columns.end(), zgmnz::eqcol.begin());
  }
  bool held() const { return coefficients.allocated(); }
  void release() {
    coefficients.release();
    rows.release();
    columns.release();
  }
};

// The sizes and the action when some entries are on the E2K file.
std::string_view sizes_for_overflow(const OrganiseRequest& request, std::int64_t target, Sizes& wanted) {
  std::string_view action = zgdebg::debg(kDebugNoRowsInTarget) ? "d" : "e";
  wanted = {target, target, target};
  const Sizes largest = largest_sizes();
  if (!zgmemwf::nzshm) return wanted == largest ? "d" : action;
  const bool stored = zgstmnz.mmnz > 0 && zgstmnz.mmnz1 > 0;
  const Sizes stored_sizes{zgstmnz.mmnz, zgstmnz.mmnz1, zgstmnz.mmnz2};
  if (!request.using_ma48) {
    for (int k = 0; k < 3; ++k) {
      wanted[k] = std::max(wanted[k], largest[k]);
      if (stored) wanted[k] = std::max(wanted[k], stored_sizes[k]);
    }
    return wanted == largest ? "d" : action;
  }
  // The MA48 routines use all three arrays as one factor space, so they get one length.
  const std::int64_t third = std::max(target, largest[2]);
  wanted = {third, third, third};
  if (stored) {
    for (int k = 0; k < 3; ++k) wanted[k] = std::max(wanted[k], stored_sizes[k]);
  }
  const std::int64_t smallest = std::ranges::min(wanted);
  wanted = {smallest, smallest, smallest};
  if (smallest == std::ranges::min(largest) || (zgstmnz.mmnz2 > 0 && smallest == zgstmnz.mmnz2)) return "d";
  return action;
}

// Case A: some entries did not fit while the equations ran and are on the E2K file.
void bring_back_overflow(const Routine& routine, const OrganiseRequest& request) {
  const int in_memory = zgmnz::minmmnz;
  if (request.save_equations) {
    routine.say("  [Organising the %i nonzeros on Equations file into memory.]", zgmnz::eqnz);
  } else {
    routine.say("  [Organising LHS into memory - are %i nonzeros.]", zgmnz::eqnz);
  }
  if (routine.failed()) return;
  // Entries beyond MMNZ are kept on the E2K file alone: without it they were never kept, a fault of the
  // program, and the left-hand side would be brought back short.
  if (!e2wk.used || !e2wk.open) {
    return routine.internal_error("E-LHS entries beyond MMNZ were not kept: no E2K file");
  }
  Temporaries temporaries;
  if (request.simulating && zgdebg::debg(kDebugKeepInTemporaries) && !temporaries.keep(in_memory)) {
    zgdebg::debg(kDebugKeepInTemporaries) = false;
  }
  if (!temporaries.held() && !write_entries(routine, 1, in_memory)) return;
  qvrew(e2wk.unit, routine.status());
  if (routine.failed()) return;
  if (zgdebg::debg(kDebugMemoryReports)) qvhmem("before reallocation in ZGCMNZ");

  // The room is worked out with the entries in memory already kept, so an overflow leaves the store as it was.
  std::int64_t target = zgmnz::eqnz;
  if (request.simulating && !room_target(routine, request, target)) return;

  const Sizes old = zgmemwf::nzshm ? largest_sizes() : store_sizes();
  Sizes wanted{target, target, target};
  if (!request.simulating) {
    zgmnz::allmnz("d", target, target, routine.status());
  } else {
    const std::string_view action = sizes_for_overflow(request, target, wanted);
    zgmnz::allmnz2(action, wanted[0], wanted[1], wanted[2], routine.status());
  }
  if (routine.status().failed()) {
    report_memory(request, wanted, wanted, routine.status());
    return routine.trace();
  }
  if (zgmemwf::nzshm) raise_largest_sizes();
  const Sizes now = zgmemwf::nzshm ? largest_sizes() : store_sizes();
  const bool grew = now[0] > old[0] || now[1] > old[1] || now[2] > old[2];
  if (grew && (request.simulating || request.save_equations)) {
    report_memory(request, store_sizes(), largest_sizes(), routine.status());
    if (routine.failed()) return;
  }
  if (zgdebg::debg(kDebugMemoryReports)) qvhmem("after reallocation in ZGCMNZ");

  if (temporaries.held()) {
    temporaries.put_back();
    read_entries(routine, in_memory + 1, zgmnz::eqnz);
  } else {
    read_entries(routine, 1, zgmnz::eqnz);
  }
}

// Case B: all entries are in memory; the store may still be too small for the factors.
void make_room(const Routine& routine, const OrganiseRequest& request) {
  if (!request.simulating) return;
  std::int64_t target = 0;
  if (!room_target(routine, request, target)) return;
  const std::string_view action = zgdebg::debg(kDebugNoRowsInTarget) || zgmemwf::nzshm ? "d" : "e";
  if (std::ranges::min(store_sizes()) >= target) return;

  // A run opens the E2K file whenever it builds equations, so the entries go through it. Only a store filled
  // without that file (its switch off, entries beyond the capacity only counted) keeps them in memory instead,
  // there being nowhere else for them while the arrays are allocated anew.
  Temporaries temporaries;
  const bool on_file = e2wk.used && e2wk.open;
  if (on_file) {
    qvrew(e2wk.unit, routine.status());
    if (routine.failed() || !write_entries(routine, 1, zgmnz::eqnz)) return;
  } else if (!temporaries.keep(zgmnz::eqnz)) {
    qvaerr(iostat::allocation_failed, routine.status());
    return routine.fail_as_reported();
  }
  if (zgdebg::debg(kDebugMemoryReports)) qvhmem("before reallocation in ZGCMNZ");
  // Each array gets the larger of the target and its own length (with memory shared, the largest it had in
  // the run). With MA48 and memory shared the three can then differ, unlike when entries come back from the
  // work file: the factorisation may have enlarged the first two alone. The capacity (MINMMNZ) and MA48's
  // room (MMNZ48) are the smaller lengths, so a longer array costs memory only.
  const Sizes base = zgmemwf::nzshm ? largest_sizes() : store_sizes();
  Sizes wanted{};
  for (int k = 0; k < 3; ++k) wanted[k] = std::max(target, base[k]);
  zgmnz::allmnz2(action, wanted[0], wanted[1], wanted[2], routine.status());
  if (routine.status().failed()) {
    report_memory(request, {target, target, target}, {target, target, target}, routine.status());
    return routine.trace();
  }
  if (zgmemwf::nzshm) raise_largest_sizes();
  ++zgmnz::numnwalnz;
  report_memory(request, store_sizes(), largest_sizes(), routine.status());
  if (routine.failed()) return;
  if (zgdebg::debg(kDebugMemoryReports)) qvhmem("after reallocation in ZGCMNZ");
  if (!on_file) return temporaries.put_back();
  qvrew(e2wk.unit, routine.status());
  if (routine.failed()) return;
  read_entries(routine, 1, zgmnz::eqnz);
}

}  // namespace

void zgtzz1(std::string_view, int mmnz1, int mmnz, Status& status) {
  const Routine routine("ZGTZZ1", status);
  if (mmnz1 >= mmnz) return;
  // The line is made on the heap: memory refused for it is this routine's allocation failure, with its trace.
  with_work_arrays(routine, [&] { routine.say("  But MMNZ=%i and MMNZ1=%i.", mmnz, mmnz1); });
  if (routine.failed()) return;
  routine.internal_error("E-MMNZ1 less than MMNZ");
}

}  // namespace yarv

namespace yarv {

void zgcmnz(const OrganiseRequest& request, Status& status) {
  const Routine routine("ZGCMNZ", status);
  const bool timed = zgmemwf::nzshm && request.cpu_report;
  const float start = timed ? qvcpu() : 0.0f;
  // Its messages, the records of the E2K file and the kept entries are made on the heap: memory refused for any
  // of them is this routine's allocation failure, with its trace. The temporaries free themselves on the way out.
  with_work_arrays(routine, [&] {
    if (zgmnz::eqnz > zgmnz::minmmnz) {
      bring_back_overflow(routine, request);
    } else {
      make_room(routine, request);
    }
    if (status.failed()) return;
    if (timed) {
      routine.say("[CPU for %t is %r seconds.]", "putting nonzeros into memory (NZSHM case)", qvcpu() - start);
    }
  });
  routine.trace();
}

bool read_store_entries(int unit, int count, const Routine& routine) {
  qvrew(unit, routine.status());
  if (routine.failed()) return false;
  for (int k = 1; k <= count; ++k) {
    InputRecord record(unit);
    zgmnz::eqcoef(k) = record.real();
    zgmnz::eqrow(k) = record.integer();
    zgmnz::eqcol(k) = record.integer();
    if (record.failed(routine)) return false;
  }
  return true;
}

}  // namespace yarv

// Enlarging the store's arrays by the run's increase rate, with their contents kept on a work file.
#include "solve/internal/store_growth.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "manref/manref.h"

namespace yarv::zgmnz {
namespace {

constexpr float kGrownMarker = -123.123f;
constexpr int kDebugNoCompressionAfterFailure = 134;
constexpr int kDebugNoCompressionInstead = 138;
constexpr int kNamesTried = 5;

float used_factor(std::string_view rate, float probe) {
  if (rate == "medium") return (probe + 1.0f) * 0.5f;
  if (rate == "fast") return (5.0f * probe + 1.0f) / 6.0f;
  return probe;  // "veryfast"
}

std::optional<std::array<float, 3>> probe_factors(std::string_view rate) {
  if (rate == "medium") return std::array{1.2f, 1.1f, 1.05f};
  if (rate == "fast") return std::array{1.3f, 1.2f, 1.1f};
  if (rate == "veryfast") return std::array{1.5f, 1.35f, 1.15f};
  return std::nullopt;
}

std::int64_t times(std::int64_t value, float factor) {
  return static_cast<std::int64_t>(static_cast<float>(value) * factor);
}

bool name_is_taken(const std::string& name) {
  std::error_code unused;
  return std::filesystem::exists(std::filesystem::symlink_status(name, unused));
}

// The work file lives for one call and is created afresh, never over a file that exists: a file of the
// run's name that is already there (left by a run that was killed, say) is neither truncated nor deleted at
// the end; another name is taken. A name that is taken is passed over before it is tried, so that no failure
// to create is reported for what the run handles itself. A name that is still free after its creation failed
// (a folder that is missing or closed to writing) ends the call: another name is not tried for it.
// The enlargement takes its unit from the pool with the description "NZWKUN"; the shortening of the column
// array takes a plain new unit through qvunit, whose trace line a failure then shows as well.
enum class UnitRequest { described, plain };

class WorkFile {
 public:
  bool open(const Routine& routine, UnitRequest request = UnitRequest::described) {
    if (request == UnitRequest::described) {
      unit_ = new_unit("NZWKUN", routine.status());
    } else {
      qvunit("new", unit_, routine.status());
    }
    if (routine.failed()) return false;
    std::string name = qvbas1::zgmnzworkfile;
    for (int tried = 1; tried <= kNamesTried; ++tried) {
      if (!name_is_taken(name)) {
        if (opflpn(unit_, name, "tmp", "unformatted", routine.status())) {
          open_ = true;
          return true;
        }
        if (routine.failed()) return false;
        if (!name_is_taken(name)) break;
      }
      name = qvtmn2(".w5k", name);
    }
    routine.fail("E-Unable to open work file");
    return false;
  }
  // A file that the opening has created is deleted, even when a lack of memory ended the opening before it
  // could say so.
  ~WorkFile() {
    Status own;
    if (open_ || (unit_ != 0 && connection(unit_) != nullptr)) clseq(unit_, "delete", own);
    if (unit_ != 0) qvunit("end", unit_, own);
  }
  int unit() const { return unit_; }

 private:
  int unit_ = 0;
  bool open_ = false;
};

struct Saved {
  bool coefficients = false;
  bool rows = false;
  bool columns = false;
};

std::array<std::int64_t, 3> lengths() { return {eqrow.size(), eqcoef.size(), eqcol.size()}; }

void set_sizes_from_arrays() {
  mmnz = static_cast<int>(eqrow.size());
  mmnz1 = static_cast<int>(eqcoef.size());
  mmnz2 = static_cast<int>(eqcol.size());
  mmnz48 = std::min(mmnz, mmnz1);
  minmmnz = std::min(mmnz48, mmnz2);
}

void say_lengths(const Routine& routine, std::string_view what, Grow which, std::int64_t rows,
                 std::int64_t coefficients, std::int64_t columns) {
  if (which == Grow::all) {
    routine.say(concat("  [%t. ", what, " MMNZ=%i, MMNZ1=%i, MMNZ2=%t.]"), "ZGSVRAMNZ", rows, coefficients,
                qvaitc(columns));
  } else {
    routine.say(concat("  [%t. ", what, " MMNZ=%i, MMNZ1=%i.]"), "ZGSVRAMNZ", rows, coefficients);
  }
}

// Allocates the saved arrays at the lengths given, coefficients first; false at the first failure.
bool allocate_saved(const Saved& saved, std::int64_t coefficients, std::int64_t rows, std::int64_t columns) {
  if (saved.coefficients && !eqcoef.try_allocate({coefficients})) return false;
  if (saved.rows && !eqrow.try_allocate({rows})) return false;
  return !saved.columns || eqcol.try_allocate({columns});
}

// Whether every array to grow is mapped, so that it can grow where it lies instead of through the work file.
bool grows_in_memory(const Saved& saved) {
  return (!saved.coefficients || eqcoef.mapped()) && (!saved.rows || eqrow.mapped()) &&
         (!saved.columns || eqcol.mapped());
}

// Gives the saved arrays the lengths given where they lie, their contents kept: the same room as the
// allocations of allocate_saved after the arrays were given back, without a copy or the work file. All or
// nothing: at the first refusal the arrays changed so far go back to the lengths in `back`, and false.
bool resize_saved_in_memory(const Saved& saved, std::int64_t coefficients, std::int64_t rows, std::int64_t columns,
                            const std::array<std::int64_t, 3>& back) {
  if (saved.coefficients && !eqcoef.try_resize_mapped(coefficients)) return false;
  if (saved.rows && !eqrow.try_resize_mapped(rows)) {
    if (saved.coefficients) (void)eqcoef.try_resize_mapped(back[1]);
    return false;
  }
  if (saved.columns && !eqcol.try_resize_mapped(columns)) {
    if (saved.coefficients) (void)eqcoef.try_resize_mapped(back[1]);
    if (saved.rows) (void)eqrow.try_resize_mapped(back[0]);
    return false;
  }
  return true;
}

void release_saved(const Saved& saved) {
  if (saved.coefficients) eqcoef.release();
  if (saved.rows) eqrow.release();
  if (saved.columns) eqcol.release();
}

// Gives back the arrays whose contents are on the work file, in the order they were saved; one that is not
// there is reported and ends the call.
bool give_back_saved(const Routine& routine, const Saved& saved) {
  // The list of the arrays takes memory: a lack of it is the enlargement's own allocation failure, and then
  // nothing has been given back.
  return with_array_list(routine, [&] {
    ArrayGroup group;
    if (saved.coefficients) group.emplace_back(eqcoef);
    if (saved.rows) group.emplace_back(eqrow);
    if (saved.columns) group.emplace_back(eqcol);
    return free_group(routine, group);
  });
}

bool read_back(const Routine& routine, int unit, const Saved& saved, const std::array<std::int64_t, 3>& old) {
  qvrew(unit, routine.status());
  if (routine.failed()) return false;
  if (saved.coefficients) {
    const int count = rd1r1(unit, eqcoef, 1, routine.status());
    if (routine.failed()) return false;
    if (count != old[1]) {
      routine.internal_error("E-NHERE1,CoefDimOrig problem");
      return false;
    }
  }
  if (saved.rows) {
    const int count = rd1i1(unit, eqrow, 1, routine.status());
    if (routine.failed()) return false;
    if (count != old[0]) {
      routine.internal_error("E-NHERE2,RowDimOrig problem");
      return false;
    }
  }
  if (saved.columns) {
    const int count = rd1i1(unit, eqcol, 1, routine.status());
    if (routine.failed()) return false;
    if (count != old[2]) {
      routine.internal_error("E-NHERE3,ColDimOrig problem");
      return false;
    }
  }
  return true;
}

bool compression_may_replace_growth(std::string_view caller) {
  return caller == "ma48ag" && qvbas1::compressma48a != "yes";
}

void lower_rate_near_the_limit(const Routine& routine, std::int64_t new_min) {
  const std::string largest_text = qvbnfc("max int", routine.status());
  if (routine.failed()) return;
  const std::optional<int> largest = qvctip(largest_text);
  if (!largest) return routine.internal_error("E-Expect integer from max int call");
  const float limit = 0.98f * static_cast<float>(*largest);
  std::string& rate = qvbas1::increasemmnzratema48;
  const float value = static_cast<float>(new_min);
  std::string lowered;
  if (1.2f * value > limit && rate != "slow") {
    lowered = "slow";
  } else if (1.3f * value > limit && (rate == "fast" || rate == "veryfast")) {
    lowered = "medium";
  }
  if (lowered.empty()) return;
  rate = lowered;
  routine.say(R"(\n Are setting INCREASE_MMNZ \x\n  to "%t" since new minimum value %i for MMNZ\x\n   is close to the largest value %i allowed.)",
              rate, new_min, *largest);
  if (routine.failed()) return;
  qvmanref::manreftt("qvd5.5.2.2", "[See section 5.2.2 of QVD-5.]", routine.status());
}

// The body of zgsvramnz, from its check of the request on.
void grow_store(const Routine& routine, std::string_view caller, Grow which, bool use_rate,
                std::int64_t new_min, bool& compress_on, WorkFile& file) {
  Status& status = routine.status();
  // DoWhich is one of the two values of Grow, so its check ("E-Unexpected DOWHICH: ") cannot fail here.

  // ---- the request ----
  if (new_min < 1) {
    routine.say(" NewMinValue=%i", new_min);
    if (routine.failed()) return;
    return routine.internal_error("E-Negative NewMinValue");
  }
  const std::int64_t test_value = which == Grow::all ? std::min<std::int64_t>({mmnz, mmnz1, mmnz2})
                                                     : std::min<std::int64_t>(mmnz, mmnz1);
  if (new_min <= test_value) {
    routine.say(" NewMinValue=%i, TestVal=%i", new_min, test_value);
    if (routine.failed()) return;
    return routine.internal_error("E-NewMinValue not bigger than TESTVAL");
  }
  // Lengths are 32-bit indices: a minimum beyond them cannot be allocated and is refused before anything moves.
  if (new_min > machine::max_int) return routine.internal_error("E-NewMinValue above the largest integer");

  // ---- compression instead of growth ----
  if (!zgdebg::debg(kDebugNoCompressionInstead) && compression_may_replace_growth(caller)) {
    std::string_view reason;
    if (numtry1fails + numtry2fails >= 3) {
      reason = "Looks like cannot increase MMNZ etc much more";
    } else if (numnwalnz >= 4) {
      reason = "Have increased MMNZ etc a few times before";
    }
    if (!reason.empty()) {
      qvbas1::compressma48a = "yes";
      compress_on = true;
      routine.say(R"(\n \%\%INFORMATION. %t. So, \n%t,\x\n    are turning on compression within MA48AG and\n%t.)",
                  reason, "     instead of increasing MMNZ etc", "     continuing with the same MMNZ etc values");
      return routine.trace();
    }
  }

  // ---- the tries ----
  lower_rate_near_the_limit(routine, new_min);
  if (routine.failed()) return;
  const std::string rate = qvbas1::increasemmnzratema48;
  // The factors of the tries are held in the call itself: they take no memory that could be refused, which
  // would end the call without its report and trace.
  std::array<float, 4> factors{};
  std::size_t tries = 0;
  if (use_rate && rate != "slow") {
    const std::optional<std::array<float, 3>> probes = probe_factors(rate);
    if (!probes) return routine.internal_error("E-Unexpected value of IncreaseMMNZRateMA48: " + rate);
    std::ranges::copy(*probes, factors.begin());
    tries = probes->size();
  }
  const std::int64_t try_base = tries == 0 ? new_min : std::max(new_min, times(new_min, factors[0]));
  factors[tries++] = 1.0f;  // the last try asks for exactly the minimum

  // Every array that a factorisation of this size writes must reach the base, so all are checked.
  const std::array<std::int64_t, 3> old = lengths();
  const Saved saved{old[1] < try_base, old[0] < try_base, which == Grow::all && old[2] < try_base};

  // ---- keep the contents ----
  // Mapped arrays grow where they lie, their pages moved rather than copied, and never held twice; the tries
  // and the lengths are those of the arrays given back and allocated anew. Where a try is refused there,
  // the arrays go back to the work file and the try is made again as the work file's way makes it, so that
  // what a memory limit leaves is the same either way.
  bool in_memory = grows_in_memory(saved);
  const auto to_work_file = [&]() {
    in_memory = false;
    if (!file.open(routine)) return false;
    if (saved.coefficients) wr1r1(file.unit(), eqcoef, 1, static_cast<int>(old[1]), status);
    if (!routine.failed() && saved.rows) wr1i1(file.unit(), eqrow, 1, static_cast<int>(old[0]), status);
    if (!routine.failed() && saved.columns) wr1i1(file.unit(), eqcol, 1, static_cast<int>(old[2]), status);
    if (routine.failed()) return false;
    return give_back_saved(routine, saved);
  };
  if (!in_memory && !to_work_file()) return;

  std::int64_t previous = -1;
  bool grown = false;
  bool reallocated_at_old_lengths = false;
  for (std::size_t k = 0; k < tries && !grown; ++k) {
    const bool last = k + 1 == tries;
    const std::int64_t value = last ? new_min : times(new_min, factors[k]);
    if (value < 1 || value < new_min) {
      routine.say("NewMinValue=%i but TryValue=%i.", new_min, value);
      if (routine.failed()) return;
      return routine.internal_error("E-Bad TryValue");
    }
    if (previous >= 0 && value >= previous) continue;
    previous = value;
    const auto length = [&](int array) { return last ? std::max(value, old[array]) : value; };
    const std::int64_t rows = saved.rows ? length(0) : old[0];
    const std::int64_t coefficients = saved.coefficients ? length(1) : old[1];
    const std::int64_t columns = saved.columns ? length(2) : old[2];
    say_lengths(routine, "Trying", which, rows, coefficients, columns);
    if (routine.failed()) return;
    bool fits = in_memory && resize_saved_in_memory(saved, coefficients, rows, columns, old);
    if (!fits && in_memory) {
      if (!to_work_file()) return;
    }
    if (!in_memory) fits = allocate_saved(saved, coefficients, rows, columns);
    if (fits && last) {
      grown = true;
    } else if (fits) {
      const float factor = used_factor(rate, factors[k]);
      const auto used = [&](int array) { return std::max(times(new_min, factor), old[array]); };
      const std::int64_t used_rows = saved.rows ? used(0) : old[0];
      const std::int64_t used_coefficients = saved.coefficients ? used(1) : old[1];
      const std::int64_t used_columns = saved.columns ? used(2) : old[2];
      // In memory the arrays shorten to the lengths to be used, which the system does not refuse; should it,
      // they go to the work file at the lengths tried.
      const std::array<std::int64_t, 3> tried{rows, coefficients, columns};
      if (in_memory && !resize_saved_in_memory(saved, used_coefficients, used_rows, used_columns, tried)) {
        if (!to_work_file()) return;
      }
      if (!in_memory) release_saved(saved);
      say_lengths(routine, "Trying (to be used)", which, used_rows, used_coefficients, used_columns);
      if (routine.failed()) return;
      if (!in_memory && !allocate_saved(saved, used_coefficients, used_rows, used_columns)) {
        routine.say(R"(\n ** Reallocation failed.)");
        qvaerr(iostat::allocation_failed, status);
        return routine.fail_as_reported();
      }
      grown = true;
    } else if (!last) {
      release_saved(saved);
      if (k + 2 == tries && value > new_min) {
        routine.say(" [Trying %i failed. Trying smaller values.]", value);
        const float f = factors[k];
        factors = {(2.0f * f + 1.0f) / 3.0f, (f + 2.0f) / 3.0f, 1.0f};
        tries = 3;
        k = static_cast<std::size_t>(-1);
        continue;
      }
      routine.say("(%t - TRY %i did not work)", "ZGSVRAMNZ", static_cast<int>(k) + 1);
      if (k == 0) ++numtry1fails;
      if (k == 1) ++numtry2fails;
      if (k == 2) ++numtry3fails;
    } else {
      release_saved(saved);
      break;
    }
  }
  // Every try was refused; the tries that are skipped because they ask for no less than one already refused
  // end here too, so that the arrays are never left released.
  if (!grown) {
    if (zgdebg::debg(kDebugNoCompressionAfterFailure) || !compression_may_replace_growth(caller)) {
      qvaerr(iostat::allocation_failed, status);
      return routine.fail_as_reported();
    }
    if (!allocate_saved(saved, old[1], old[0], old[2])) {
      qvaerr(iostat::allocation_failed, status);
      return routine.fail_as_reported();
    }
    qvbas1::compressma48a = "yes";
    compress_on = true;
    reallocated_at_old_lengths = true;
    routine.say(R"(\n \%\%INFORMATION. Could not increase MMNZ etc because\n%t.\x\n  Instead turning on compression within MA48AG and\n%t.)",
                "     of insufficient memory", "     continuing with the same MMNZ etc values");
    if (routine.failed()) return;
  }
  if (!reallocated_at_old_lengths) ++numnwalnz;

  // ---- the contents back ----
  // The new coefficients carry the marker; in memory the old ones never left.
  if (saved.coefficients) std::fill(eqcoef.begin() + (in_memory ? old[1] : 0), eqcoef.end(), kGrownMarker);
  set_sizes_from_arrays();
  say_lengths(routine, "Reallocated", which, mmnz, mmnz1, mmnz2);
  if (routine.failed()) return;
  if (!in_memory && !read_back(routine, file.unit(), saved, old)) return;
}

// The body of zgsvraeqcol.
void shorten_columns(const Routine& routine, std::int64_t new_length, WorkFile& file) {
  Status& status = routine.status();
  const std::int64_t original = eqcol.size();
  // A negative length is refused with the same report: it would reach the record writer and the allocation
  // as a count below zero, after the array had been given back.
  if (original < new_length || new_length < 0) return routine.internal_error("E-NewValue,DimOrig problem");
  // A mapped array shortens where it lies: its first entries stay in place, so the array is the one that the
  // work file would give back, without the copy out and in.
  if (eqcol.try_resize_mapped(new_length)) {
    routine.say("  [%t. Reallocating MMNZ2 from %i down to %i.]", "ZGSVRAEQCOL", original, new_length);
    set_sizes_from_arrays();
    return routine.trace();
  }
  if (!file.open(routine, UnitRequest::plain)) return;
  wr1i1(file.unit(), eqcol, 1, static_cast<int>(new_length), status);
  if (routine.failed()) return;
  // The list of the array takes memory: a lack of it is this routine's own allocation failure.
  if (!with_array_list(routine, [&] { return free_group(routine, {eqcol}); })) return;
  routine.say("  [%t. Reallocating MMNZ2 from %i down to %i.]", "ZGSVRAEQCOL", original, new_length);
  if (routine.failed()) return;
  if (!eqcol.try_allocate({new_length})) {
    qvaerr(iostat::allocation_failed, status);
    return routine.fail_as_reported();
  }
  set_sizes_from_arrays();
  qvrew(file.unit(), status);
  if (routine.failed()) return;
  const int count = rd1i1(file.unit(), eqcol, 1, status);
  if (routine.failed()) return;
  if (count != new_length) return routine.internal_error("E-NHERE,NewValue problem");
}

}  // namespace

// The messages, the work file's name and its records take a little memory of their own: a lack of it is
// the routine's allocation failure, reported and traced by it. The work file outlives the body, so that it
// is closed and deleted after the trace, as after any other error.
void zgsvramnz(std::string_view caller, Grow which, bool use_rate, std::int64_t new_min, bool& compress_on,
               Status& status) {
  const Routine routine("ZGSVRAMNZ", status);
  compress_on = false;
  WorkFile file;
  with_work_arrays(routine,
                   [&] { grow_store(routine, caller, which, use_rate, new_min, compress_on, file); });
}

void zgsvraeqcol(std::int64_t new_length, Status& status) {
  const Routine routine("ZGSVRAEQCOL", status);
  WorkFile file;
  with_work_arrays(routine, [&] { shorten_columns(routine, new_length, file); });
}

}  // namespace yarv::zgmnz

#pragma once

#include <initializer_list>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

struct StatementInfo {
  std::string_view routine;   // S00009
  int number = 0;             // in the statement table
  std::string_view type;      // fm, as, st, sm, bs or ud
  std::string_view action;    // formula for coefficient "VFA"
  std::string_view location;  // at line 654 in the ZUV file
};

// One loop index of a statement, for the report of a failure.
struct ActiveIndex {
  std::string_view name;
  int set = 0;
  int position = 0;  // from 1, in `set`
};
using ActiveIndices = std::initializer_list<ActiveIndex>;

// Records the loop indices of a failing statement or block for the arithmetic-error report (at most as many as the
// report has room for).
void record_active_indices(ActiveIndices indices);

enum class DivisionPolicy {
  no_zero_denominator,  // every zero denominator is a failure
  zero_over_zero,       // 0/0 gives `dqinc1::zdzval`; nonzero/0 is a failure
};

// The frame of a generated statement routine:
//
//   StatementRun run({"S00009", 48, "fm", action, location}, axsun, status);
//   if (!run.begin(pass_flag)) return;
//   ... loops, with run.divide(...) ...
//   run.finish();
//
// Both `begin` and `finish` write the routine's trace line when they leave an error status.
class StatementRun {
 public:
  StatementRun(const StatementInfo& info, int axsun, Status& status)
      : info_(info), axsun_(axsun), status_(status) {}

  // Stores the statement's context and checks for problems left by earlier work. False when there
  // is nothing to compute: after an error, or when the flag is 'n' (the records are then skipped).
  bool begin(char pass_flag);

  // Division number `division` of the statement. A failure gives 1 and is reported by `finish`.
  float divide(float numerator, float denominator, DivisionPolicy policy, int division,
               ActiveIndices indices) {
    if (denominator != 0.0f) return numerator / denominator;
    return divide_by_zero(numerator, denominator, policy, division, indices);
  }

  // Tests an assertion at one position. False after an error: return without calling `finish`.
  bool check_assertion(bool holds, std::string_view label = {}, ActiveIndices indices = {});

  // True, after writing the routine's trace line, when a call made by the statement has failed.
  bool failed() const;

  // Reports what the computation met and steps over the statement's records.
  void finish();

 private:
  float divide_by_zero(float numerator, float denominator, DivisionPolicy policy, int division,
                       ActiveIndices indices);
  void report_outcome();

  StatementInfo info_;
  int axsun_;
  Status& status_;
  int ier_ = 0;
  int zero_by_zero_ = 0;
  bool assertion_holds_ = true;
  std::string_view assertion_label_;
};

}  // namespace yarv

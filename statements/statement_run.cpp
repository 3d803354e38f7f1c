#include "statements/statement_run.h"

#include <vector>

#include "files/files.h"
#include "frame/common/zgbas1.h"
#include "modeldesc/modeldesc.h"
#include "statements/arithmetic_problems.h"
#include "statements/assertions.h"

namespace yarv {

void record_active_indices(ActiveIndices indices) {
  std::size_t k = 0;
  for (const ActiveIndex& index : indices) {
    if (k == aritherror::errorindname.size()) break;
    aritherror::errorindname.at(k) = index.name;
    aritherror::errorindsetno.at(k) = index.set;
    aritherror::errorindval.at(k) = index.position;
    ++k;
  }
  aritherror::numactiveind = static_cast<int>(k);
}

bool StatementRun::begin(char pass_flag) {
  // Two descriptions of a statement's frame give these four stores in different orders: one of them stores the
  // text of what is computed after the other three. Nothing reads the four until qvaprw below, so their order
  // cannot be seen; one order serves every kind of statement.
  aritherror::currentaction = info_.action;
  aritherror::currentaction2 = info_.location;
  aritherror::currentigno = info_.number;
  aritherror::currentigtp = info_.type;
  qvaprw(concat(" before calculating ", info_.action), info_.location, status_);
  if (failed()) return false;
  if (pass_flag == 'n') {
    skarb(axsun_, 1, status_);
    failed();
    return false;
  }
  if (info_.type == "as") zgbas1::numassfailpos = 0;
  return true;
}

float StatementRun::divide_by_zero(float numerator, float denominator, DivisionPolicy policy, int division,
                                   ActiveIndices indices) {
  const bool zero_over_zero = policy == DivisionPolicy::zero_over_zero;
  if (zero_over_zero && numerator == 0.0f) {
    ++zero_by_zero_;
    return dqinc1::zdzval;
  }
  if (ier_ == 0) {
    ier_ = zero_over_zero ? kNonzeroByZero : kDivisionByZero;
    record_active_indices(indices);
    aritherror::errorrval1 = numerator;
    aritherror::errorrval2 = denominator;
    aritherror::errordivno = division;
  }
  return 1.0f;
}

bool StatementRun::check_assertion(bool holds, std::string_view label, ActiveIndices indices) {
  if (holds) return true;
  std::vector<int> positions;
  std::vector<int> sets;
  for (const ActiveIndex& index : indices) {
    positions.push_back(index.position);
    sets.push_back(index.set);
  }
  assertion_label_ = label;
  zgasf1(assertion_holds_, label, positions, sets, status_);
  return !failed();
}

bool StatementRun::failed() const { return Routine(info_.routine, status_).failed(); }

void StatementRun::report_outcome() {
  if (ier_ != 0) return zgier(ier_, axsun_, status_);
  // Every statement reports its counts, not only one that divides: the counts of one that does not are 0, and
  // zbedz writes nothing for them, so the generated routines need not say whether they divide. The count of
  // nonzeros divided by zero is always 0: such a division is a failure, reported above.
  if (dqinc1::echo1) zbedz(zero_by_zero_, dqinc1::zdzval, 0, dqinc1::ndzval, status_);
  if (status_.failed()) return;
  qvaprw2(true, axsun_, 0, concat(" while calculating ", info_.action), info_.location, status_);
  if (!status_.failed() && !assertion_holds_) zgasf2(assertion_label_, assertion_holds_, status_);
}

void StatementRun::finish() {
  report_outcome();
  if (!status_.failed()) skarb(axsun_, 1, status_);
  failed();
}

}  // namespace yarv

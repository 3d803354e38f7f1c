/*
 * Does the integer arithmetic of formulas with an overflow check, and reports arithmetic problems.
 * Sums and differences of small operands are formed directly; other operations are computed in 64
 * bits, and a result that does not fit an int raises a shared flag. The reporting routines pass on
 * a text and a location, and leave their trace through the status.
 */
#include "statements/arithmetic_problems.h"

#include <cstdlib>
#include <limits>

namespace yarv {
namespace {

bool fits_integer(std::int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Exact while the result fits an integer; otherwise some value that does not. It uses no floating point,
// whose flags would be taken for the statement's.
std::int64_t integer_power(std::int64_t base, int power) {
  // Bases 1, -1 and 0 are settled first because their powers never grow, so the loop below would
  // run for the whole power.
  if (base == 1 || power == 0) return 1;
  if (base == -1) return power % 2 == 0 ? 1 : -1;
  // Zero to a negative power has no value, so it gives a number that fails the fit test and counts
  // as an overflow.
  if (base == 0) return power > 0 ? 0 : std::numeric_limits<std::int64_t>::max();
  // Here the base is at least 2 in size, so the true value is a fraction, cut to 0.
  if (power < 0) return 0;
  std::int64_t result = 1;
  // Stops at the first product outside the int range: 2 to the power 40 ends at 2147483648, after
  // 31 steps. Later products would only be larger in size, and an int-sized result times an int
  // base cannot overflow 64 bits.
  for (int k = 0; k < power && fits_integer(result); ++k) result *= base;
  return result;
}

std::int64_t wide_result(char operation, std::int64_t a, int b) {
  switch (operation) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    default: return integer_power(a, b);
  }
}

bool too_small_to_overflow(int a, int b) {
  // Two operands at the limit give at most 2000000000 in size, below 2147483647.
  constexpr std::int64_t limit = 1000000000;
  return std::abs(std::int64_t{a}) <= limit && std::abs(std::int64_t{b}) <= limit;
}

}  // namespace

void aritherror::reset() {
  currentaction.clear();
  currentaction2.clear();
  currentigtp.clear();
  errorindname = {};
  errorindsetno = errorindval = {};
  errorrval1 = errorrval2 = 0.0f;
  currentigno = numactiveind = errordivno = errorpowerno = errorsqrtno = 0;
  errorlogeno = errorlog10no = errorlognormalno = errorcumlognormalno = 0;
}

void qvaprw(std::string_view text, std::string_view location, Status& status) {
  qvaprw2(false, 0, 0, text, location, status);
  Routine("QVAPRW", status).trace();
}

void qvaprw2(bool computing, int unit, int updated_csno, std::string_view text, std::string_view location,
             Status& status) {
  std::function<void(Status&)> report;
  // Without a computed statement the report stays empty, and the unit and coefficient number are
  // not used.
  if (computing) {
    report = [unit, updated_csno](Status& report_status) {
      if (updated_csno != 0) return zgier(kProblemInUpdate, updated_csno, report_status);
      zgier(kProblemInStatement, unit, report_status);
    };
  }
  qvapw3(report, text, location, qvbas1::arithmeticproblemfatal, status);
  Routine("QVAPRW2", status).trace();
}

int qvintop(char operation, int a, int b) {
  // Once the flag is up, each later call gives 1 without computing, until the flag is lowered
  // elsewhere.
  if (qvbas1::intarithproblem) return 1;
  const std::int64_t result = wide_result(operation, a, b);
  if (fits_integer(result)) return static_cast<int>(result);
  qvbas1::intarithproblem = true;
  return 1;
}

int checked_add(int a, int b) { return too_small_to_overflow(a, b) ? a + b : qvintop('+', a, b); }

int checked_subtract(int a, int b) { return too_small_to_overflow(a, b) ? a - b : qvintop('-', a, b); }

void zbedz(int zero_by_zero, float zdzval, int nonzero_by_zero, float ndzval, Status& status) {
  const Routine routine("ZBEDZ", status);
  // The lines are made on the heap: memory refused for one ends the report as this routine's allocation
  // failure, with its trace, as a line that cannot be written does.
  with_work_arrays(routine, [&] {
    if (zero_by_zero > 0) {
      routine.say(
          R"( (Number of ZERO DIVIDED BY ZERO operations was %i.)\n   ( Default value used was %r. ))",
          zero_by_zero, zdzval);
    }
    if (nonzero_by_zero > 0) {
      routine.say(R"(  < Number of NONZERO DIVIDED BY ZERO operations was %i. >\x)"
                  "   < Default value used was %r. >",
                  nonzero_by_zero, ndzval);
    }
  });
  routine.trace();
}

}  // namespace yarv

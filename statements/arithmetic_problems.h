#pragma once

#include <array>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// The codes by which a statement tells `zgier` what went wrong.
enum ArithmeticErrorCode : int {
  kProblemInUpdate = -120,     // floating-point flags raised while an update was completed
  kProblemInStatement = -100,  // floating-point flags raised by a statement
  kDivisionByZero = 2,
  kZeroByZero = 3,
  kNonzeroByZero = 4,
};

// What is being computed, and the first forbidden operation that it met.
namespace aritherror {

inline constexpr int kMaxActiveIndices = 10;

// The texts are held whole, not in 120 characters, and the index names whole, not in 12: the texts are made
// from the model's names, of at most 20 characters (an equation's; a variable's 15, a coefficient's 12), and
// the index names are those of the model's loops, of at most 4 characters ("XX01"), so none comes near its
// width and nothing would be cut. The report writes each without trailing blanks, so no padding would show.
inline std::string currentaction;   // formula for coefficient "VFA"
inline std::string currentaction2;  // at line 654 in the ZUV file
inline std::string currentigtp;     // fm, ud, sm, bs, as or st
inline int currentigno = 0;

inline int numactiveind = 0;  // the three arrays hold that many entries, from element 0
inline std::array<std::string, kMaxActiveIndices> errorindname;
inline std::array<int, kMaxActiveIndices> errorindsetno{};
inline std::array<int, kMaxActiveIndices> errorindval{};
inline float errorrval1 = 0.0f;  // numerator, base or function argument
inline float errorrval2 = 0.0f;  // denominator or power

// Which operation of its kind failed, counted from 1 in the statement's text.
inline int errordivno = 0;
inline int errorpowerno = 0;
inline int errorsqrtno = 0;
inline int errorlogeno = 0;
inline int errorlog10no = 0;
inline int errorlognormalno = 0;
inline int errorcumlognormalno = 0;

void reset();
inline const StateReset state_reset{reset};

}  // namespace aritherror

// Reports arithmetic problems left over from the work before a statement.
void qvaprw(std::string_view text, std::string_view location, Status& status);

// Reports the problems raised by the statement just computed, whose records come next on `unit`.
// An update passes the number of its coefficient as `updated_csno`, every other statement 0: one number does
// for a flag and a number, since coefficients are numbered from 1 and 0 can say that there is none.
void qvaprw2(bool computing, int unit, int updated_csno, std::string_view text, std::string_view location,
             Status& status);

// a + b, a - b, a * b or a ^ b. An overflow gives 1 and raises `qvbas1::intarithproblem`.
int qvintop(char operation, int a, int b);

// Integer operations of formulas: direct while the operands are too small to overflow.
int checked_add(int a, int b);
int checked_subtract(int a, int b);

// Says how many divisions by zero of a formula were given default values. It takes no statement kind: only
// formulas divide with default values, and the lines are the same whoever calls.
void zbedz(int zero_by_zero, float zdzval, int nonzero_by_zero, float ndzval, Status& status);

// Writes the Arithmetic error report and always leaves an error status. `source` is the unit of the
// Auxiliary Statement file, or for `kProblemInUpdate` the number of the updated coefficient.
void zgier(int ier, int source, Status& status);

}  // namespace yarv

#include <algorithm>
#include <vector>

#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/frame.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "statements/arithmetic_problems.h"
#include "statements/component_names.h"
#include "statements/internal/failure_values.h"

namespace yarv {
namespace {

using namespace aritherror;

constexpr int kDebugOperationNumbers = 45;

// A kind of operation that can be forbidden, and where a statement records which of them failed.
struct Operation {
  std::string_view code;
  const int* ordinal;
  std::string_view ordinal_name;
  std::string_view left_operand = {};
  std::string_view right_operand = "the function argument";
};

constexpr Operation kDivision{"divz", &errordivno, "ErrorDivNo", "numerator", "the denominator"};
constexpr Operation kPower{"power", &errorpowerno, "ErrorPowerNo", "value being raised to power",
                           "the power"};
constexpr Operation kSqrt{"sqrt", &errorsqrtno, "ErrorSqrtNo"};
constexpr Operation kLoge{"loge", &errorlogeno, "ErrorLogeNo"};
constexpr Operation kLog10{"log10", &errorlog10no, "ErrorLog10No"};
constexpr Operation kLognormal{"logn", &errorlognormalno, "ErrorLogNormalNo"};
constexpr Operation kCumlognormal{"clogn", &errorcumlognormalno, "ErrorCumLogNormalNo"};

struct Failure {
  int ier;
  const Operation& operation;
  std::string_view heading;
  std::string_view operand_line;  // shows the operands in order, or with `second_only` the second
  std::string_view reason;
  bool second_only = false;
};

constexpr Failure kFailures[] = {
    {2, kDivision, "Division by zero when this is not allowed", "    numerator=%r", "E-Division by zero"},
    {3, kDivision, "Division of zero by zero when this is not allowed", "",
     "E-Unexpected division of zero by zero"},
    {4, kDivision, "Division of a nonzero by zero when this is not allowed", "    nonzero numerator=%r",
     "E-Unexpected division of nonzero by zero"},
    {11, kPower, "Zero raised to the power zero", "", "E-Zero raised to power zero"},
    {12, kPower, "Zero raised to a negative power", "    power = %r", "E-Zero raised to negative power",
     true},
    {13, kPower, "Negative number raised to the power zero", "    negative number = %r",
     "E-Negative number raised to power zero"},
    {14, kPower, "Negative number raised to non-integer power", "    negative = %r, non-integer power= %r",
     "E-Negative raised to non-integer power"},
    {24, kPower, "Integer raised to negative power in an integer expression",
     "    integer = %r, negative power = %r", "E-integer raised to negative power in int expression"},
    {31, kSqrt, "Attempt to take square root of a negative number", "    value of square root argument is %r",
     "E-square root of a negative number"},
    {32, kLoge, "Attempt to take LOGE of zero or of a negative number", "    value of LOGE argument is %r",
     "E-loge of zero or of a negative number"},
    {33, kLog10, "Attempt to take LOG10 of zero or of a negative number", "    value of LOG10 argument is %r",
     "E-log10 of zero or of a negative number"},
    {34, kLognormal, "Attempt to take LOGNORMAL of zero or of a negative number",
     "    value of LOGNORMAL argument is %r", "E-LOGNORMAL of zero or of a negative number"},
    {35, kCumlognormal, "Attempt to take CUMLOGNORMAL of zero or of a negative number",
     "    value of CUMLOGNORMAL argument is %r", "E-CUMLOGNORMAL of zero or of a negative number"},
};

// Every code of the table names its kind of operation, so no code can have a kind that is not known
// ("E-Unexpected ier"): a code outside the table has been refused by its number ("E-Unexpected IER=").
const Failure* find_failure(int ier) {
  if (ier >= 21 && ier <= 23) ier -= 10;  // the same failures in an integer expression
  const auto found = std::find_if(std::begin(kFailures), std::end(kFailures),
                                  [ier](const Failure& failure) { return failure.ier == ier; });
  return found == std::end(kFailures) ? nullptr : found;
}

void write_active_indices(const Routine& routine) {
  if (numactiveind == 1) routine.say("    (There is 1 active index)");
  if (numactiveind > 1) routine.say("    (There are %i active indices)", numactiveind);
  for (std::size_t k = 0; k < static_cast<std::size_t>(numactiveind) && !routine.status().failed(); ++k) {
    const std::string element =
        qvatc2({&errorindval.at(k), 1}, {&errorindsetno.at(k), 1}, ",", false, routine.status());
    routine.say(R"(    index "%t" from set "%t", value "%t" (element %i))", errorindname[k],
                dqinc5::stnm(errorindsetno[k]), element, errorindval[k]);
  }
}

void write_opening(int ier, const Failure* failure, const Routine& routine) {
  if (ier == kProblemInUpdate) {
    routine.say(R"(\n   This occurred while completing %t.)", currentaction);
  } else if (ier == kProblemInStatement) {
    routine.say(R"(\n   This occurred doing %t,\n    %t.)", currentaction, currentaction2);
  } else if (ier == 1) {
    return routine.internal_error("E-Do not expect IER=1 here");
  } else {
    if (ier > kProblemInStatement) {
      routine.say(R"(\n    Arithmetic error report\n%t)", "    -----------------------");
      routine.say(R"(\n \%\% Error doing %t,\n    %t.)", currentaction, currentaction2);
      if (routine.failed()) return;
    }
    if (failure == nullptr) return routine.internal_error("E-Unexpected IER=" + qvaitc(ier));
    routine.say(R"(\n    %t.\n    This occurred first when:\n)", failure->heading);
    if (!failure->operand_line.empty()) {
      routine.say(failure->operand_line, failure->second_only ? errorrval2 : errorrval1, errorrval2);
    }
    write_active_indices(routine);
  }
  routine.trace();
}

// The failing operands only illustrate the problem, so a failure to find them must not hide it.
void suppress_failure_of(std::string_view name, const Routine& routine) {
  if (!routine.status().failed()) return;
  count_warning();
  routine.status() = concat("W-Fatal error from ", name, ". Please notify suppliers of this code.");
  routine.say(R"(\n  \%\%INFORMATION. Suppressing the fatal error in %t\x)"
              R"(   so that can continue with this error report.\n)",
              name);
}

ExpressionTables expression_tables() {
  return {dqinc1::csnam, dqinc1::csnind, dqinc1::vcnam, dqinc1::vcnind, dqinc1::mmnvc, dqinc5::stnm,
          dqinc5::stelst, dqinc5::ssz, dqinc5::elad, dqinc3::stel, dqinc5::innam, dqinc5::numst};
}

void show_expression(std::string_view what, TokenRecords tokens, const Routine& routine) {
  routine.say(R"(\n    Expression %t is:\n)", what);
  if (routine.status().failed()) return;
  zbcndm2("zgdq", tokens, 1, static_cast<int>(tokens.size()), "TER", 0, expression_tables(), currentigtp,
          routine.status());
}

void show_operands(const Operation& operation, TokenRecords statement, const Routine& routine) {
  const std::string type = currentigtp == "as" || currentigtp == "st" ? "fm" : currentigtp;
  // The locator takes only the number of the kind of operation that failed: it looks at no other.
  const auto operands =
      zbrwov2(statement, type, operation.code, *operation.ordinal, expression_tables(), routine.status());
  suppress_failure_of("ZBRWOV2", routine);
  if (!operands) {
    routine.say(" [Extra info about the error not found in ZBRWOV2]");
    // Two descriptions of this line disagree: one always adds the number of the failing operation, the other
    // only under debug flag 45. We follow the second: the number is the operation's place among those of its
    // kind as the statement's routine counts them, which says nothing to the user about the model.
    if (zgdebg::debg(kDebugOperationNumbers)) {
      routine.say(" [%t=%i]", operation.ordinal_name, *operation.ordinal);
    }
    return;
  }
  if (!operation.left_operand.empty()) {
    show_expression(concat("for ", operation.left_operand), operands->left, routine);
  }
  show_expression(concat("for ", operation.right_operand), operands->right, routine);
}

std::vector<FixedText<4>> read_stored_statement(int unit, const Routine& routine) {
  constexpr std::array<std::string_view, 6> types{"fm", "ud", "sm", "bs", "as", "st"};
  if (std::find(types.begin(), types.end(), currentigtp) == types.end()) {
    routine.internal_error("E-Unexpected currentIGTP:" + currentigtp);
    return {};
  }
  const int count = rhmd1v2(unit, true, true, routine.status());
  if (routine.failed()) return {};
  // The count is the file's: one that its records cannot hold would size the statement's text beyond the
  // file, so it is refused as a damaged file before anything is allocated for it.
  if (count < 0 || count > bytes_left(unit) / 4) {
    refuse_damaged_record(routine, unit, "E-nrec/nrec2 problem");
    return {};
  }
  std::vector<FixedText<4>> statement(static_cast<std::size_t>(count));
  const int count_read = rd1c1b(unit, statement, 1, routine.status());
  if (routine.failed() || count_read == count) return statement;
  routine.internal_error("E-nrec/nrec2 problem");
  return {};
}

void append_marked(const std::vector<bool>& marks, int sign, std::vector<int>& objects) {
  int number = 0;
  for (const bool marked : marks) {
    ++number;
    if (marked) objects.push_back(sign * number);
  }
}

std::vector<int> objects_of_statement(TokenRecords statement, const Routine& routine) {
  Status& status = routine.status();
  const bool submatrix = currentigtp == "sm";
  const std::optional<TokenRecords> tokens = submatrix ? statement : from_assignment(statement);
  if (!tokens) {
    routine.internal_error("E-Did not find assignment operator");
    return {};
  }
  std::vector<bool> coefficients;
  std::vector<bool> variables;
  if (!make_work_vector(routine, coefficients, dqinc1::numcs) || !make_work_vector(routine, variables, dqinc1::numvc))
    return {};
  zbtoix(*tokens, "rv", coefficients, status);
  if (!status.failed()) zbtoix(*tokens, "mp", coefficients, status);
  // Two descriptions of this report disagree on the variables of a submatrix: one marks the variables of every
  // statement, the other only of a statement that is not a submatrix. We follow the second: the variables of a
  // submatrix are the unknowns of its equation, not values that it computes with, so they take no part in the
  // arithmetic that failed.
  if (!status.failed() && !submatrix) zbtoix(*tokens, "vv", variables, status);
  if (routine.failed()) return {};
  std::vector<int> objects;
  append_marked(coefficients, 1, objects);
  append_marked(variables, -1, objects);
  return objects;
}

// Writes the expressions of the statement whose records come next, and returns the objects that it uses.
std::vector<int> show_statement(int unit, const Failure* failure, const Routine& routine) {
  const std::vector<FixedText<4>> statement = read_stored_statement(unit, routine);
  if (routine.status().failed()) return {};
  if (failure != nullptr && currentigtp != "sm") show_operands(failure->operation, statement, routine);
  show_expression("being evaluated", statement, routine);
  if (routine.failed()) return {};
  return objects_of_statement(statement, routine);
}

// The objects of the updates of coefficient csno, each once, in the order the update tables name them. The list
// grows as it is filled, so it cannot hold more objects than were counted for it ("E-NumCoefVar problem").
std::vector<int> objects_of_updates(int csno, const Routine& routine) {
  std::vector<int> objects;
  std::int64_t before = 0;
  for (int update = 1; update <= dqinc1::numud; before += dqinc1::udncvi(update++)) {
    if (dqinc1::udlscn(update) != csno) continue;
    if (before + dqinc1::udncvi(update) > dqinc1::dimudcvi) {
      routine.internal_error("E-UDCVISkip problem");
      return {};
    }
    for (const int object : dqinc1::udcvi.slice(before + 1, dqinc1::udncvi(update))) {
      if (std::find(objects.begin(), objects.end(), object) == objects.end()) objects.push_back(object);
    }
  }
  return objects;
}

void write_closing(int ier, const SavedValues& saved, const Routine& routine) {
  if (!saved.headers.empty()) {
    const std::string_view what = !saved.variables      ? "Coefficient"
                                  : !saved.coefficients ? "Variable"
                                                        : "Coeff/Variable";
    // One line, which may break before "of file": without that mark a long file name would be broken from
    // its opening quote.
    routine.say(R"( [Have written %t values to %t\b  of file "%t".])", what, saved.headers,
                zgbas1::assertfailfilename);
  }
  if (ier != kProblemInUpdate) {
    routine.say(R"(\n    This occurred doing %t,\n    %t.)", currentaction, currentaction2);
  }
  if (routine.status().failed()) return;
  qvmanref::manreftt("qvd9.7.4", "[See section 7.4 of QVD-9.]", routine.status());
  routine.say(R"(\n    If you have a log file search for "Arithmetic error report" to locate the\n)"
              "    start of the report.");
  routine.say(R"(\n    End of arithmetic error report\n%t)", "    ------------------------------");
}

void write_report(int ier, int source, const Routine& routine) {
  Status& status = routine.status();
  const Failure* failure = find_failure(ier);
  write_opening(ier, failure, routine);
  if (status.failed()) return;
  const std::vector<int> objects = ier == kProblemInUpdate ? objects_of_updates(source, routine)
                                                           : show_statement(source, failure, routine);
  if (status.failed()) return;
  const SavedValues saved = save_failure_values(objects, "", "", routine);
  if (status.failed()) return;
  write_closing(ier, saved, routine);
  if (routine.failed()) return;
  // Two routines disagree here: the condensation formulas end a fatal arithmetic problem with the status
  // "E-Arithmetic problem - " and the problems, this report with "E-Arithmetic error". We follow the report,
  // which sets the status: the problems are listed in its lines already, and every statement routine, those of
  // condensation among them, then ends one fault with one status.
  routine.fail(failure != nullptr ? failure->reason : "E-Arithmetic error");
}

}  // namespace

void zgier(int ier, int source, Status& status) {
  const Routine routine("ZGIER", status);
  // The report makes its texts as it writes them: the statement's text, the lists of its objects, the names
  // of the headers its values went to and its lines. No memory for any of them is this report's allocation
  // failure, with its trace, not an end of the run past it.
  with_work_arrays(routine, [&] { write_report(ier, source, routine); });
}

}  // namespace yarv

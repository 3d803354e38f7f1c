// Every failure leaves through the same steps, with its trace and exit code.
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>

#include "frame/common/orsng.h"
#include "frame/common/shsolcheck1.h"
#include "frame/common/zgbas1.h"
#include "tests/driver/faked_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using driver::errmes;

struct Failure {
  std::string routine;
  std::string calls_after;
};

class FailedCall : public FakedRun, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailedCall, EndsTheRunAtOnce) {
  const auto& [routine, calls_after] = GetParam();
  on[routine] = [] { errmes = "E-No luck"; };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(calls_from(routine), routine + " " + calls_after);
  // The LOG file's line of the report file is written once: by qvtlg, which settles the LOG, or on the way out.
  EXPECT_EQ(count("qvtlg") + count("qvlfrp"), 1);
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPROG)"));
  EXPECT_THAT(terminal(), HasSubstr("(The program terminated with an error.)"));
}

INSTANTIATE_TEST_SUITE_P(EarlyMiddleAndLate, FailedCall,
                         ::testing::Values(Failure{"read_command_statements", "qvlfrp zgcmf "},
                                           Failure{"zgpeac", "clfile:delete qvlfrp zgcmf "},
                                           Failure{"zgoadf", "qvlfrp zgcdfe zgcmf "},
                                           Failure{"m00003", "zgcdfe zgcmf "},
                                           Failure{"allmnz2", "zgtmem zgcdfe zgcmf "},
                                           Failure{"zgen", "zgcdfe zgcmf "},
                                           Failure{"fqrens", "zgcdfe zgcmf "}));

// A failure found by the run itself, set up by `arrange`, with what it must leave behind.
class FatalExit : public FakedRun {
 public:
  using FakedRun::on;
  using FakedRun::run;
  using FakedRun::steps;
  using FakedRun::subintervals;
};

struct OwnFailure {
  std::string name;
  std::function<void(FatalExit&)> arrange;
  int exit_code = 1;
  std::string status;  // the run's last status, when given
  std::string shown;   // a line of the terminal, when given
  std::string first_call, calls;  // the calls from the first on, when given
};

class OwnFailures : public FatalExit, public ::testing::WithParamInterface<OwnFailure> {};

TEST_P(OwnFailures, LeaveThroughTheFatalExit) {
  const OwnFailure& failure = GetParam();
  failure.arrange(*this);
  EXPECT_EQ(carry_out(), failure.exit_code);
  if (!failure.status.empty()) {
    EXPECT_EQ(errmes.text(), failure.status);
  }
  if (!failure.shown.empty()) {
    EXPECT_THAT(terminal(), HasSubstr(failure.shown));
  }
  if (!failure.first_call.empty()) {
    EXPECT_EQ(calls_from(failure.first_call), failure.calls);
  }
}

INSTANTIATE_TEST_SUITE_P(
    OwnChecks, OwnFailures,
    ::testing::Values(
        OwnFailure{.name = "ProgramsOwnEarlyError",
                   .arrange = [](FatalExit&) { qvbas1::pgotherwordscommandline = {"-tr", "-m28"}; },
                   .shown = "E-Cannot LU decomp tranpose if using MA28",
                   .first_call = "zgopcf",
                   .calls = "zgopcf qvlfrp zgcmf "},
        OwnFailure{.name = "MoreFurtherWordsThanTheProgramHasRoomFor",
                   .arrange =
                       [](FatalExit& t) { t.on["qvstrt"] = [] { qvbas1::pgmaxotherwordscommandline = 16; }; },
                   .exit_code = 4,
                   .status = "E-LocalDimOtherWords too small",
                   .first_call = "qvstrt",
                   .calls = "qvstrt qvlfrp zgcmf "},
        OwnFailure{.name = "LackOfMemory",
                   .arrange = [](FatalExit& t) { t.on["m00003"] = [] { throw std::bad_alloc(); }; },
                   .shown = "Unable to allocate sufficient memory",
                   .first_call = "m00003",
                   .calls = "m00003 zgcdfe zgcmf "},
        // The temporary element file, which the way out does not know, is deleted on the way.
        OwnFailure{.name = "LackOfMemoryWhileTheElementFileIsOpen",
                   .arrange = [](FatalExit& t) { t.on["zgpeac"] = [] { throw std::bad_alloc(); }; },
                   .shown = "Unable to allocate sufficient memory",
                   .first_call = "zgpeac",
                   .calls = "zgpeac clfile:delete qvlfrp zgcmf "},
        OwnFailure{.name = "InitialValueOutOfRangeStopsAfterTheCoefficientFile",
                   .arrange =
                       [](FatalExit& t) {
                         t.on["m00005"] = [&t] { t.run.context.initial_values_in_range = !t.run.context.fstpas; };
                       },
                   .status = "E-Coeff out of range",
                   .first_call = "zgwacv",
                   .calls = "zgwacv zgcdfe zgcmf "},
        OwnFailure{.name = "UpdatedValueOutOfRangeStopsAfterTheStep",
                   .arrange =
                       [](FatalExit& t) {
                         t.steps = {2};
                         t.on["m00029"] = [&t] { t.run.context.range.in_range = false; };
                       },
                   .status = "E-Updated value out of range",
                   .first_call = "m00029",
                   .calls = "m00029 m00030 zgcdf:u zgcdfe zgcmf "},
        OwnFailure{.name = "ExtrapolatedValueOutOfRangeIsNoSuccess",
                   .arrange =
                       [](FatalExit& t) {
                         t.steps = {1, 2};
                         t.on["zgudex"] = [&t] { t.run.context.range.in_range = false; };
                       },
                   .status = "E-Updated value out of range"},
        OwnFailure{.name = "NewtonCorrectionWithoutOneDueIsAnInternalError",
                   .arrange =
                       [](FatalExit& t) {
                         t.steps = {2};
                         t.on["zgnewt"] = [&t] { t.run.step.newton = {.mode = 'n', .corrections = 0}; };
                       },
                   .exit_code = 4,
                   .status = "E-Expect NEWTCA > 0",
                   // The box of an internal error comes before the program's trace line.
                   .shown = concat("attach that ZIP file to your email.)\n   ", std::string(56, '%'), "\n  \n  \n",
                                   "   (ERROR RETURN FROM ROUTINE: ZGPROG)\n   (E-Expect NEWTCA > 0)\n")},
        OwnFailure{.name = "ShockCheckProblemIsAnInternalError",
                   .arrange = [](FatalExit&) { shsolcheck1 = {.found = true, .error = 0.5f, .count = 2}; },
                   .exit_code = 4,
                   // One message of two pieces, which the width of the terminal breaks after the first.
                   .shown = "There were a total of 2 such errors during the run.\n The information above relates"},
        OwnFailure{.name = "AManualReferenceThatFailsEndsTheRunWithItsOwnError",
                   .arrange =
                       [](FatalExit& t) {
                         t.on["zgeqb"] = [] { orsng.modified = true; };
                         t.on["manreftt:qvd3.15.2"] = [] { errmes = "E-Old manual reference string too long"; };
                       },
                   .status = "E-Old manual reference string too long",
                   .first_call = "manreftt:qvd3.15.2",
                   .calls = "manreftt:qvd3.15.2 zgcdfe zgcmf "},
        OwnFailure{.name = "SavedSolutionsNeedASingleSubinterval",
                   .arrange =
                       [](FatalExit& t) {
                         t.subintervals = 2;
                         t.on["zgopcf"] = [&t] { t.run.options.ssl = 'a'; };
                       },
                   .status = "E-SSL/SUP incompatible with more than one subinterval"},
        OwnFailure{.name = "NewtonsMethodNeedsItsVariable",
                   .arrange = [](FatalExit& t) { t.on["zgondf"] = [&t] { t.run.setup.newton = true; }; },
                   .status = "E-Newton variable not found"}),
    [](const ::testing::TestParamInfo<OwnFailure>& info) { return info.param.name; });

// With one subinterval the SSL and SUP options are accepted: a run of several multi-step calculations keeps
// them, a run of one resets them to "n".
struct SavedSolutionOptions {
  std::vector<int> steps;
  char kept;
};

class OneSubintervalSavedSolutions : public FakedRun, public ::testing::WithParamInterface<SavedSolutionOptions> {};

TEST_P(OneSubintervalSavedSolutions, AreAcceptedAndResetForOneCalculation) {
  steps = GetParam().steps;
  on["zgopcf"] = [this] { run.options.ssl = run.options.sup = 'a'; };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(errmes.text(), "");
  EXPECT_EQ(run.options.ssl, GetParam().kept);
  EXPECT_EQ(run.options.sup, GetParam().kept);
  EXPECT_THAT(terminal(), testing::Not(HasSubstr("Options SSL and SUP")));
}

INSTANTIATE_TEST_SUITE_P(OneOrTwoCalculations, OneSubintervalSavedSolutions,
                         ::testing::Values(SavedSolutionOptions{{1, 2}, 'a'}, SavedSolutionOptions{{2}, 'n'}));

// The step's Newton correction is made first; the run stops at the end of the last one.
TEST_F(FatalExit, UpdatedValueOutOfRangeStopsAfterTheNewtonCorrections) {
  steps = {2};
  on["zgnewt"] = [&] { run.step.newton = {.mode = 'c', .corrections = zgpf1.kpass}; };
  on["m00029"] = [&] { run.context.range.in_range = false; };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(errmes.text(), "E-Updated value out of range");
  EXPECT_EQ(count("zgeqb"), 2);
  EXPECT_EQ(count("m00029"), 2);
  const std::string shown = terminal();
  const std::size_t correction = shown.find("---> Beginning Newton correction step number 1 after 1 Euler steps.");
  ASSERT_NE(correction, std::string::npos);
  EXPECT_LT(correction, shown.find("Updated values of at least one coefficient are"));
  // One call writes both lines, the pointer to the earlier messages first.
  const std::size_t pointer = shown.find(R"((See the earlier message(s) referring to "test that updated value".))");
  ASSERT_NE(pointer, std::string::npos);
  EXPECT_LT(pointer, shown.find("Updated values of at least one coefficient are"));
}

TEST_F(FatalExit, ShockCheckProblemCanBeLetPass) {
  shsolcheck1.found = true;
  qvbas1::pgotherwordscommandline = {"-deb=30"};
  zgbas1::maxresidrat1wholesim = 2.0f;
  zgbas1::maxresidrat2wholesim = std::numeric_limits<float>::quiet_NaN();
  zgbas1::maxresidrat3wholesim = 5.0f;
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(zgbas1::maxresidratwholesim, 5.0f);
}

// A step of the way out that throws leaves its error in the status, and the steps after it still run, each of
// them once, after the one trace line of the program.
struct ThrowingStep {
  std::string name;
  std::string routine;
  std::function<void()> thrown;
  int exit_code;
  std::string status;
};

class ThrowingSteps : public FatalExit, public ::testing::WithParamInterface<ThrowingStep> {};

TEST_P(ThrowingSteps, LeaveTheRestOfTheWayOutAsItIs) {
  const ThrowingStep& step = GetParam();
  on["m00003"] = [] { errmes = "E-No luck"; };
  on[step.routine] = step.thrown;
  EXPECT_EQ(carry_out(), step.exit_code);
  EXPECT_EQ(errmes.text(), step.status);
  EXPECT_EQ(calls_from("m00003"), "m00003 zgcdfe zgcmf ");
  const std::string shown = terminal();
  const std::string trace = "(ERROR RETURN FROM ROUTINE: ZGPROG)";
  ASSERT_NE(shown.find(trace), std::string::npos);
  EXPECT_EQ(shown.find(trace, shown.find(trace) + 1), std::string::npos);
  EXPECT_THAT(shown, HasSubstr("(The program terminated with an error.)"));
}

INSTANTIATE_TEST_SUITE_P(
    OutOfMemoryOrOtherwise, ThrowingSteps,
    ::testing::Values(ThrowingStep{"DataFilesOutOfMemory", "zgcdfe", [] { throw std::bad_alloc(); }, 1,
                                   "E-Insufficient memory"},
                      ThrowingStep{"RunFilesOutOfMemory", "zgcmf", [] { throw std::bad_alloc(); }, 1,
                                   "E-Insufficient memory"},
                      ThrowingStep{"RunFilesOtherwise", "zgcmf",
                                   [] { throw std::length_error("names too long"); }, 4, "E-names too long"}),
    [](const ::testing::TestParamInfo<ThrowingStep>& info) { return info.param.name; });

// An exception of the standard library, met in the run or on the way out, is an internal error; memory
// refused for the lines of its notice or for its status is a lack of memory. Either way the run takes every
// step of the way out once and ends with exit code 4. Each case refuses one request of a size that the
// notice's lines ask for, and that a status joined on the heap would ask for too ("E-" grown by a text of 16
// to 30 characters): the first of them, or the next.
struct ExceptionWithoutMemory {
  std::string name;
  std::string routine;  // throws; m00003 fails before it when it is another
  std::function<void()> thrown;
  std::size_t passed;  // requests of the refused size let through first
  std::string status;  // the run's last
};

class ExceptionsWithoutMemory : public FatalExit,
                                public ::testing::WithParamInterface<ExceptionWithoutMemory> {};

TEST_P(ExceptionsWithoutMemory, StillTakeEveryStepOfTheWayOutOnce) {
  const ExceptionWithoutMemory& exception = GetParam();
  if (exception.routine != "m00003") on["m00003"] = [] { errmes = "E-No luck"; };
  on[exception.routine] = [&] {
    allocations::let_through = exception.passed;
    allocations::refused_size = 31;
    exception.thrown();
  };
  EXPECT_EQ(carry_out(), 4);
  EXPECT_EQ(allocations::refused_size, 0U) << "the request was refused";
  allocations::refused_size = 0;
  EXPECT_EQ(errmes.text(), exception.status);
  EXPECT_EQ(calls_from("m00003"), "m00003 zgcdfe zgcmf ");
  const std::string shown = terminal();
  const std::string trace = "(ERROR RETURN FROM ROUTINE: ZGPROG)";
  ASSERT_NE(shown.find(trace), std::string::npos);
  EXPECT_EQ(shown.find(trace, shown.find(trace) + 1), std::string::npos);
  EXPECT_THAT(shown, HasSubstr("(The program terminated with an error.)"));
}

const auto in_the_run = [] { throw std::out_of_range("a count out of range"); };
const auto on_the_way_out = [] { throw std::length_error("a count out of range"); };

INSTANTIATE_TEST_SUITE_P(
    InTheRunOrOnTheWayOut, ExceptionsWithoutMemory,
    ::testing::Values(
        ExceptionWithoutMemory{"InTheRunFirstRequest", "m00003", in_the_run, 0, "E-Insufficient memory"},
        ExceptionWithoutMemory{"InTheRunSecondRequest", "m00003", in_the_run, 1, "E-a count out of range"},
        ExceptionWithoutMemory{"OnTheWayOutFirstRequest", "zgcmf", on_the_way_out, 0,
                               "E-Insufficient memory"},
        ExceptionWithoutMemory{"OnTheWayOutSecondRequest", "zgcmf", on_the_way_out, 1,
                               "E-a count out of range"}),
    [](const ::testing::TestParamInfo<ExceptionWithoutMemory>& info) { return info.param.name; });

// A lack of memory that meets another as the run leaves for it still takes every step of the way out: the
// status that names it is copied without memory of its own.
TEST_F(FatalExit, LackOfMemoryThatMeetsAnotherOnTheWayOutStillTakesEveryStep) {
  on["m00003"] = [] {
    allocations::refused_size = std::string_view("E-Insufficient memory").size() + 1;
    throw std::bad_alloc();
  };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(allocations::refused_size, 0U);  // the second request was refused on the way out
  allocations::refused_size = 0;
  EXPECT_EQ(errmes.text(), "E-Insufficient memory");
  EXPECT_EQ(calls_from("m00003"), "m00003 zgcdfe zgcmf ");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGPROG)\n   (E-Insufficient memory)"));
  EXPECT_THAT(shown, HasSubstr("(The program terminated with an error.)"));
}

}  // namespace
}  // namespace yarv::test

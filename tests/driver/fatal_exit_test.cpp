// Every failure leaves through the same steps, with its trace and exit code.
#include <limits>
#include <new>

#include "frame/common/shsolcheck1.h"
#include "frame/common/zgbas1.h"
#include "tests/driver/faked_run.h"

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
  EXPECT_EQ(count("qvlfrp"), 1);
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

using FatalExit = FakedRun;

TEST_F(FatalExit, PrintsTheReasonOfTheProgramsOwnEarlyError) {
  qvbas1::pgotherwordscommandline = {"-tr", "-m28"};
  EXPECT_EQ(carry_out(), 1);
  EXPECT_THAT(terminal(), HasSubstr("E-Cannot LU decomp tranpose if using MA28"));
  EXPECT_EQ(calls_from("zgopcf"), "zgopcf qvlfrp zgcmf ");
}

TEST_F(FatalExit, LackOfMemoryLeavesTheSameWay) {
  on["m00003"] = [] { throw std::bad_alloc(); };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(calls_from("m00003"), "m00003 zgcdfe zgcmf ");
  EXPECT_THAT(terminal(), HasSubstr("Unable to allocate sufficient memory"));
}

TEST_F(FatalExit, InitialValueOutOfRangeStopsAfterTheCoefficientFile) {
  on["m00005"] = [&] { run.context.initial_values_in_range = !run.context.fstpas; };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(errmes.text(), "E-Coeff out of range");
  EXPECT_EQ(calls_from("zgwacv"), "zgwacv zgcdfe zgcmf ");
}

TEST_F(FatalExit, UpdatedValueOutOfRangeStopsAfterTheStep) {
  steps = {2};
  on["zgnewt"] = [&] { run.step.newton.corrections = zgpf1.kpass; };  // not even a correction follows
  on["m00029"] = [&] { run.context.range.in_range = false; };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(errmes.text(), "E-Updated value out of range");
  EXPECT_EQ(calls_from("m00029"), "m00029 m00030 zgcdf:u zgcdfe zgcmf ");
}

TEST_F(FatalExit, ExtrapolatedValueOutOfRangeIsNoSuccess) {
  steps = {1, 2};
  on["zgudex"] = [&] { run.context.range.in_range = false; };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(errmes.text(), "E-Updated value out of range");
}

TEST_F(FatalExit, ShockCheckProblemIsAnInternalError) {
  shsolcheck1 = {.found = true, .error = 0.5f, .count = 2};
  EXPECT_EQ(carry_out(), 4);
  EXPECT_THAT(terminal(), HasSubstr("There were a total of 2 such errors during the run."));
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

TEST_F(FatalExit, SavedSolutionsNeedASingleSubinterval) {
  subintervals = 2;
  on["zgopcf"] = [&] { run.options.ssl = 'a'; };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(errmes.text(), "E-SSL/SUP incompatible with more than one subinterval");
}

TEST_F(FatalExit, NewtonsMethodNeedsItsVariable) {
  on["zgondf"] = [&] { run.setup.newton = true; };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(errmes.text(), "E-Newton variable not found");
}

}  // namespace
}  // namespace yarv::test

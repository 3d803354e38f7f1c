/*
 * Checks zbprec, which turns an operator code into the number that gives its precedence. One test
 * runs through the accepted codes, expecting an empty status and a silent terminal. The other
 * feeds it codes it must refuse and expects a reason, the internal error flag and a trace.
 */
#include <string>
#include <vector>

#include "exprs/rewriters.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using OperatorCodes = RunTest;

TEST_F(OperatorCodes, GiveThePrecedenceOfEachCodeOfEveryLength) {
  struct Case {
    std::string code;
    int precedence;
  };
  // Every code of the five lists, in their order.
  const std::vector<Case> cases{
      {"^", 5},       {"/", 40},      {"*", 40},      {")", 100},     {"(", 102},     {"RN", 10},
      {"VN", 10},     {"RP", 20},     {"VP", 20},     {"SM", 40},     {"R-", 60},     {"V-", 60},
      {"R+", 70},     {"V+", 70},     {"LT", 72},     {"LE", 72},     {"EQ", 72},     {"NE", 72},
      {"GT", 72},     {"GE", 72},     {"OR", 78},     {":=", 113},    {"NOT", 74},    {"AND", 76},
      {"ALL", 130},   {"EEQ", 140},   {"EFM", 140},   {"EUD", 140},   {"BEQ", 150},   {"BFM", 150},
      {"BUD", 150},   {"ECE", 80},    {"BCE", 90},    {"ESUM", 80},   {"RSUM", 90},   {"VSUM", 90},
      {"VSU(", 90},   {"EALL", 120},  {"MAXS", 90},   {"MINS", 90},   {"ECOND", 105}, {"BCOND", 106},
      {"EFARG", 111}, {"BFARG", 112}, {"RPROD", 88},  {"EPROD", 82},  {"EMAXS", 80},  {"EMINS", 80},
      // Only the first blank ends the code.
      {"R- X", 60},
  };
  for (const Case& c : cases) {
    // The status is shared and not cleared between codes, so one refusal also shows up in the
    // checks of the codes after it.
    EXPECT_EQ(zbprec(OperatorCode(c.code), status), c.precedence) << c.code;
    EXPECT_EQ(status.text(), "") << c.code;
  }
  EXPECT_EQ(terminal(), "");
}

TEST_F(OperatorCodes, ACodeOfNoLengthOrOfSixCharactersOrOutsideTheListsIsAnInternalError) {
  struct Case {
    std::string code;
    std::string reason;
  };
  // The length is counted up to the first blank: " R+" therefore has length 0, although its
  // message shows the code padded to six characters. Lengths 1 to 5 pass that check and fail only
  // as unknown.
  const std::vector<Case> cases{
      {"ISUM", "E-Unknown operator: ISUM"},  // the integer forms come in as their real forms
      {"BBS", "E-Unknown operator: BBS"},
      {"RSUMX", "E-Unknown operator: RSUMX"},
      {"SU", "E-Unknown operator: SU"},  // a piece of a longer code is no code
      {"ECONDX", "E-Length error for 'ECONDX'"},
      {"", "E-Length error for '      '"},
      {" R+", "E-Length error for ' R+   '"},
  };
  for (const Case& c : cases) {
    Status result;
    qvbas1::qvinternalerroroccurred = false;
    // The value returned on failure, -1000, lies far below the accepted precedences, which run
    // from 5 to 150.
    EXPECT_EQ(zbprec(OperatorCode(c.code), result), -1000) << c.code;
    EXPECT_EQ(result.text(), c.reason) << c.code;
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred) << c.code;
    const std::string out = take_terminal();
    EXPECT_THAT(out, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBPREC)")) << c.code;
    EXPECT_THAT(out, HasSubstr(c.reason)) << c.code;
  }
}

}  // namespace
}  // namespace yarv::test

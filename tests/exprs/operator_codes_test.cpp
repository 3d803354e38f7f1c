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
  const std::vector<Case> cases{
      {"^", 5},       {"*", 40},     {"/", 40},      {")", 100},    {"(", 102},    {"RN", 10},    {"VP", 20},
      {"SM", 40},     {"R-", 60},    {"R+", 70},     {"GE", 72},    {"OR", 78},    {":=", 113},   {"NOT", 74},
      {"AND", 76},    {"ALL", 130},  {"EUD", 140},   {"BEQ", 150},  {"ECE", 80},   {"BCE", 90},   {"ESUM", 80},
      {"VSU(", 90},   {"EALL", 120}, {"MINS", 90},   {"ECOND", 105}, {"BCOND", 106}, {"EFARG", 111},
      {"BFARG", 112}, {"RPROD", 88}, {"EPROD", 82},  {"EMINS", 80},
      // Only the first blank ends the code.
      {"R- X", 60},
  };
  for (const Case& c : cases) {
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
  const std::vector<Case> cases{
      {"ISUM", "E-Unknown operator: ISUM"},  // the integer forms come in as their real forms
      {"BBS", "E-Unknown operator: BBS"},
      {"RSUMX", "E-Unknown operator: RSUMX"},
      {"ECONDX", "E-Length error for 'ECONDX'"},
      {"", "E-Length error for '      '"},
      {" R+", "E-Length error for ' R+   '"},
  };
  for (const Case& c : cases) {
    Status result;
    qvbas1::qvinternalerroroccurred = false;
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

#include "modeldesc/modeldesc.h"
#include "multistep/complementarities.h"
#include "tests/cmdfile/command_run.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// Two complementarities, QUOTA and Bound, and the tolerances that the statements leave them.
struct Tolerances {
  std::vector<float> expression;
  std::vector<float> variable;
};

class ToleranceRun : public CommandRun {
 public:
  explicit ToleranceRun(std::string_view text) : CommandRun(text) {
    dqcomp::zgalcp("p", 2, status);
    dqcomp::numcp = 2;
    dqcomp::cpchar(1) = concat("LsaQUOTA", std::string(15, ' '));
    dqcomp::cpchar(2) = concat("BasBound", std::string(15, ' '));
    dqcomp::cpeactol.fill(-1.0f);
    dqcomp::cpbactol.fill(-1.0f);
    EXPECT_EQ(status.text(), "");
  }

  Tolerances read() {
    zgcpbt(true, status);
    return {{dqcomp::cpeactol(1), dqcomp::cpeactol(2)}, {dqcomp::cpbactol(1), dqcomp::cpbactol(2)}};
  }
};

constexpr float d = 0.00002f;

// The marks of what the statements have set are kept for every complementarity; when there is no memory for them,
// that is the routine's allocation failure and no tolerance changes.
TEST(ComplementarityTolerances, NoMemoryForTheMarksIsTheRoutinesAllocationFailure) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  ToleranceRun run("complementarity tolerance = 0.001 ;");
  dqcomp::numcp = 1 << 30;  // 3 GiB of marks, more than the limit leaves
  run.take_terminal();
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    zgcpbt(true, run.status);
  }
  dqcomp::numcp = 2;
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCPBT)\n   (E-Insufficient memory)"));
  EXPECT_EQ(dqcomp::cpeactol(1), -1.0f);
  EXPECT_EQ(dqcomp::cpbactol(2), -1.0f);
}

TEST(ComplementarityTolerances, NamedSettingsWinWhateverTheirOrder) {
  const struct {
    std::string statements;
    Tolerances expected;
  } cases[] = {
      {"", {{d, d}, {d, d}}},
      {"complementarity expression_tolerance = 0.001 ;", {{0.001f, 0.001f}, {d, d}}},
      {"complementarity tolerance = 0.0001 quota ; complementarity tolerance = 0.001 ;",
       {{0.0001f, 0.001f}, {0.0001f, 0.001f}}},
      {"complementarity variable_tolerance = 0.5 BOUND ; complementarity expression_tolerance = 0 Bound ;"
       " complementarity variable_tolerance = 0.25 ;",
       {{d, 0.0f}, {0.25f, 0.5f}}},
      // Values are not range-checked: a negative one is taken as it stands.
      {"complementarity variable_tolerance = -0.001 quota ;", {{d, d}, {-0.001f, d}}},
  };
  for (const auto& [statements, expected] : cases) {
    ToleranceRun run(statements);
    const Tolerances found = run.read();
    EXPECT_EQ(run.status.text(), "") << statements;
    EXPECT_EQ(found.expression, expected.expression) << statements;
    EXPECT_EQ(found.variable, expected.variable) << statements;
  }
}

TEST(ComplementarityTolerances, WithoutACommandFileAllGetTheDefault) {
  ToleranceRun run("complementarity tolerance = 0.5 ;");
  zgcpbt(false, run.status);
  EXPECT_EQ(run.status.text(), "");
  EXPECT_THAT(dqcomp::cpeactol.slice(1, 2), ElementsAre(d, d));
  EXPECT_THAT(dqcomp::cpbactol.slice(1, 2), ElementsAre(d, d));
}

// Without a Command file no statement can set a tolerance, so the routine takes no marks and no memory:
// whichever allocation is refused, every complementarity still gets the default.
TEST(ComplementarityTolerances, WithoutACommandFileNothingIsAllocated) {
  ToleranceRun run("");
  for (std::size_t refused = 1; refused <= 256; ++refused) {
    SCOPED_TRACE(refused);
    dqcomp::cpeactol.fill(-1.0f);
    dqcomp::cpbactol.fill(-1.0f);
    EXPECT_FALSE(allocations::throws_when_refused(refused, [&] { zgcpbt(false, run.status); }));
    EXPECT_EQ(run.status.text(), "");
    EXPECT_THAT(dqcomp::cpeactol.slice(1, 2), ElementsAre(d, d));
    EXPECT_THAT(dqcomp::cpbactol.slice(1, 2), ElementsAre(d, d));
    run.status.clear();
  }
}

// The statements' words and the messages about them take memory of their own. Whichever allocation is refused,
// that is the routine's failure, with its trace, and nothing is thrown past it; when the routine goes on, the
// tolerances are those the statements set.
TEST(ComplementarityTolerances, ALackOfMemoryWhileTakingTheStatementsIsTheRoutinesFailure) {
  const struct {
    std::string statements;
    std::string_view outcome;  // the status when every allocation is granted
  } cases[] = {
      {"complementarity tolerance = 0.0001 quota ; complementarity expression_tolerance = 0.001 ;"
       " complementarity variable_tolerance = 0.5 bound_of_the_imports ;",
       ""},
      {"complementarity tolerance = 0.1 quota ; complementarity tolerance = 0.2 quota ;",
       "E-conflict in setting complementarity tolerance"},
      {"complementarity tolerance = 0.1 quotas ;", "E-Complementarity name not found"},
      {"complementarity tolerance = small ;", "E-real value complementarity tolerance not valid;"},
  };
  for (const auto& c : cases) {
    for (std::size_t refused = 1; refused <= 256; ++refused) {
      SCOPED_TRACE(concat(c.statements, " refused ", qvaitc(static_cast<std::int64_t>(refused))));
      ToleranceRun run(c.statements);
      dqcomp::cpchar(2) = "BasBound_of_the_imports";
      EXPECT_FALSE(allocations::throws_when_refused(refused, [&] { zgcpbt(true, run.status); }));
      if (run.status.failed()) {
        EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGCPBT)"));
      } else {
        EXPECT_EQ(c.outcome, "");
        EXPECT_THAT(dqcomp::cpeactol.slice(1, 2), ElementsAre(0.0001f, 0.001f));
        EXPECT_THAT(dqcomp::cpbactol.slice(1, 2), ElementsAre(0.0001f, 0.5f));
      }
    }
  }
}

TEST(ComplementarityTolerances, RefusesConflictsUnknownNamesAndBadValues) {
  const Refusal cases[] = {
      {"complementarity variable_tolerance = 0.1 quota ; complementarity tolerance = 0.2 quota ;",
       "E-conflict in setting complementarity tolerance",
       "Complementarity variable_tolerance for complementarity QUOTA\n  has already been set."},
      {"complementarity tolerance = 0.1 ; complementarity tolerance = 0.2 ;",
       "E-conflict in setting complementarity tolerance", " Complementarity tolerance has already been set."},
      {"complementarity expression_tolerance = 0.1 ; complementarity expression_tolerance = 0.1 ;",
       "E-conflict in setting complementarity tolerance",
       " Complementarity expression_tolerance has already been set."},
      {"complementarity tolerance = 0.1 Quote ;", "E-Complementarity name not found",
       R"( Complementarity name "Quote" not in model)"},
      {"complementarity tolerance = small ;", "E-real value complementarity tolerance not valid;",
       " Expected real value for complementarity tolerance"},
      {"complementarity tolerance = 1e99 ;", "E-real value complementarity tolerance not valid;",
       " Expected real value for complementarity tolerance"},
  };
  for (const Refusal& refusal : cases) {
    ToleranceRun run(refusal.input);
    run.read();
    run.expect_refusal(refusal.reason, refusal.message, "ZGCPBT");
    EXPECT_THAT(run.terminal(), HasSubstr("Semantic error in Command file statement")) << refusal.input;
  }
}

// The refused statement is shown with its marker: at the value that is not a number, just before a name that is not
// in the model, and at the start of a statement that sets again what is set already. "tolerance" statements are
// taken first, so a "variable_tolerance" one for the same complementarity is the one refused in either order.
TEST(ComplementarityTolerances, ShowsTheRefusedStatementWithItsMarker) {
  const struct {
    std::string input;
    std::string_view refused;   // the statement shown
    std::string_view marker;    // its line under the statement
    std::string_view message;
  } cases[] = {
      {"complementarity tolerance = small ;", "complementarity tolerance = small ;",
       "                            ?", "statement number 1 near\n       character number 29."},
      {"complementarity expression_tolerance = 0.1 Quote ;", "complementarity expression_tolerance = 0.1 Quote ;",
       "                                          ?", "statement number 1 near\n       character number 43."},
      {"complementarity tolerance = 0.1 quota ; complementarity variable_tolerance = 0.2 quota ;",
       "complementarity variable_tolerance = 0.2 quota ;", "?",
       "statement number 2 near\n       character number 1."},
      {"complementarity variable_tolerance = 0.2 quota ; complementarity tolerance = 0.1 quota ;",
       "complementarity variable_tolerance = 0.2 quota ;", "?",
       "statement number 1 near\n       character number 1."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ToleranceRun run(c.input);
    run.read();
    EXPECT_TRUE(run.status.failed());
    EXPECT_THAT(run.terminal(), HasSubstr(concat("\n  ", c.refused, "\n  ", c.marker, "\n")));
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(c.message)));
  }
}

// The text that names what was set already is cut to 50 characters, here within a name of 20.
TEST(ComplementarityTolerances, AConflictNamesAtMostFiftyCharacters) {
  ToleranceRun run("complementarity expression_tolerance = 0.1 Bound_of_the_imports ;"
                   " complementarity expression_tolerance = 0.2 bound_of_the_imports ;");
  dqcomp::cpchar(2) = "BasBound_of_the_imports";
  run.read();
  run.expect_refusal("E-conflict in setting complementarity tolerance",
                     "\n  Complementarity expression_tolerance for complementarity Bound_of_\n  has already been set.\n",
                     "ZGCPBT");
  EXPECT_EQ(dqcomp::cpeactol(2), 0.1f);  // by the first statement
}

}  // namespace
}  // namespace yarv::test

#include "extra/extra.h"
#include "extra/internal/reader.h"
#include "modeldesc/modeldesc.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// Sets 1 COM, 2 FARM (a subset of COM), 3 CROP (a subset of FARM), 4 the one-element set made for "gas" (a
// subset of COM), 5 REG. Coefficient 1 is VAL(COM,REG).
class ArgumentRanges : public RunTest {
 protected:
  ArgumentRanges() {
    using namespace dqinc5;
    numst = 5;
    stelst = Array<char>(5);
    stelst.fill('k');
    stelst(4) = 'f';
    szub = Array<int>(5);
    szub.fill(3);
    szub(4) = 1;
    sttp = Array<char>(5);
    sttp.fill('n');
    numss = mmnss = nssbfi = 3;
    ssltsn = Array<int>(3);
    ssbgsn = Array<int>(3);
    sspostsim = Array<char>(3);
    sspostsim.fill('n');
    ssltsn(1) = 2, ssbgsn(1) = 1;
    ssltsn(2) = 3, ssbgsn(2) = 2;
    ssltsn(3) = 4, ssbgsn(3) = 1;
    dqinc1::csnind = Array<int>(1);
    dqinc1::csnind(1) = 2;
    dqinc1::csstnp = Array<int>(1);
    dqinc1::csstnp(1) = 1;
    dqinc1::csstn = Array<int>(2);
    dqinc1::csstn(1) = 1, dqinc1::csstn(2) = 5;
  }

  InstructionDescription statement{.type = "ds", .array = 1, .form = 'c'};
};

TEST_F(ArgumentRanges, IndexesOverSubsetsNeedTheirChains) {
  WalkedArguments walked{{{1, 3}, {2, 5}}, {{'i', 1, 0}, {'i', 2, 0}}};
  set_argument_ranges(statement, walked, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(statement.form, 'S');
  EXPECT_EQ(statement.range_sets[0], 3);
  EXPECT_EQ(statement.range_sets[1], 5);
  EXPECT_EQ(statement.subset_map_counts[0], 2);
  EXPECT_EQ(statement.subset_map_counts[1], 0);
  EXPECT_EQ(statement.subset_maps, (std::vector<int>{2, 1}));

  dqinc5::sttp(3) = 'i';
  InstructionDescription again{.type = "ds", .array = 1, .form = 'c'};
  set_argument_ranges(again, walked, status);
  EXPECT_EQ(again.subset_map_counts[0], -2);
}

// FARM declared a subset of itself before it is declared a subset of COM: the chain from CROP carries that
// relation too, and the statement records three maps.
TEST_F(ArgumentRanges, AChainCarriesTheRelationOfASetWithItselfMetOnTheWay) {
  using namespace dqinc5;
  ssltsn(1) = 3, ssbgsn(1) = 2;
  ssltsn(2) = 2, ssbgsn(2) = 2;
  ssltsn(3) = 2, ssbgsn(3) = 1;
  WalkedArguments walked{{{1, 3}, {2, 5}}, {{'i', 1, 0}, {'i', 2, 0}}};
  set_argument_ranges(statement, walked, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(statement.form, 'S');
  EXPECT_EQ(statement.subset_map_counts[0], 3);
  EXPECT_EQ(statement.subset_maps, (std::vector<int>{1, 2, 3}));
}

TEST_F(ArgumentRanges, ElementsStayElementsOrBecomeIndexesOverTheirOwnSets) {
  WalkedArguments plain{{{1, 5}}, {{'e', 2, 1}, {'i', 1, 0}}};
  set_argument_ranges(statement, plain, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(statement.form, 'c');
  EXPECT_EQ(statement.argument_values[0], 2);

  WalkedArguments made{{{1, 5}, {3, 5}}, {{'e', 1, 4}, {'i', 1, 0}}};
  InstructionDescription other{.type = "ds", .array = 1, .form = 'c'};
  set_argument_ranges(other, made, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(made.arguments[0].kind, 'i');
  EXPECT_EQ(made.arguments[0].integer, 4);
  EXPECT_EQ(other.form, 'S');
  EXPECT_EQ(other.argument_values[0], 0);
  EXPECT_EQ(other.range_sets[0], 4);
  EXPECT_EQ(other.subset_maps, (std::vector<int>{3}));
}

// A statement whose post-simulation flag is "n" does not follow post-simulation subset relations; one that is
// post-simulation, or has the flag blank, does.
TEST_F(ArgumentRanges, PostSimulationRelationsAreSkippedOnlyForAStatementFlaggedN) {
  dqinc5::sspostsim(3) = 'y';  // the one-element set of "gas" is a subset of COM only after the simulation
  for (const auto& [flag, reason] :
       {std::pair<char, std::string_view>{'n', "E - ZBSCEN check - not a subset"}, {' ', ""}, {'y', ""}}) {
    SCOPED_TRACE(flag);
    InstructionDescription described{.type = "ds", .array = 1, .form = 'c', .postsim = flag};
    WalkedArguments walked{{{1, 5}}, {{'e', 1, 4}, {'i', 1, 0}}};
    set_argument_ranges(described, walked, status);
    EXPECT_EQ(status.text(), reason);
    status.clear();
  }
}

TEST_F(ArgumentRanges, FaultsOfTheParserAreCaught) {
  const struct {
    WalkedArguments walked;
    std::string_view reason;
  } cases[] = {
      {{{{1, 5}}, {{'e', 1, 2}, {'i', 1, 0}}}, "E - ZBSCEN check failed"},
      {{{{1, 5}}, {{'i', 7, 0}, {'i', 1, 0}}}, "E-Index not active"},
      {{{{1, 1}}, {{'i', 1, 0}, {'i', 1, 0}}}, "E-Expect subset"},
      {{{{1, 5}}, {{'x', 1, 0}, {'i', 1, 0}}}, "E-Unexpected value of INEL(I)"},
      // after an index over a subset, which makes the form "S", an argument of another kind is still refused
      {{{{1, 3}, {2, 5}}, {{'i', 1, 0}, {'x', 2, 0}}}, "E-Unexpected value of INEL(I)"},
  };
  for (auto each : cases) {
    SCOPED_TRACE(each.reason);
    InstructionDescription described{.type = "ds", .array = 1, .form = 'c'};
    set_argument_ranges(described, each.walked, status);
    EXPECT_EQ(status.text(), each.reason);
    status.clear();
  }
  dqinc1::csnind(1) = 8;
  for (const char form : {'c', 's'}) {
    SCOPED_TRACE(form);
    InstructionDescription described{.type = "ds", .array = 1, .form = form};
    WalkedArguments none;
    take_terminal();
    set_argument_ranges(described, none, status);
    EXPECT_EQ(status.text(), "E-Cannot handle more than 7 arguments");
    EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZBCD3T)"));
    status.clear();
  }
}

// The chain from a one-element set up to the declared set goes into a scratch list of 200 relations: a chain
// of 200 fits there (and is then too long for the statement's list of maps), one of 201 is refused in the
// scratch list.
TEST_F(ArgumentRanges, TheChainOfAOneElementSetHasRoomForTwoHundredRelations) {
  const struct {
    int length;
    std::string_view list;
    std::string_view values;  // the search stops at the first relation that does not fit
  } cases[] = {
      {200, "(Parameter problem with 'MXSSDN'.)", "(Current value is 60 but should be at least 61.)"},
      {201, "(Parameter problem with 'MSSDE2 decared locally in ZBCD3T'.)",
       "(Current value is 200 but should be at least 201.)"},
  };
  for (const auto& [length, list, values] : cases) {
    SCOPED_TRACE(length);
    // Set 1 COM is declared; set 2 is the one-element set; sets 3 onwards lie between them.
    using namespace dqinc5;
    numst = length + 2;
    stelst = Array<char>(numst);
    stelst.fill('k');
    stelst(2) = 'f';
    szub = Array<int>(numst);
    szub.fill(1);
    sttp = Array<char>(numst);
    sttp.fill('n');
    numss = mmnss = nssbfi = length;
    ssltsn = Array<int>(numss);
    ssbgsn = Array<int>(numss);
    sspostsim = Array<char>(numss);
    sspostsim.fill('n');
    for (int relation = 1; relation <= length; ++relation) {
      ssltsn(relation) = relation == 1 ? 2 : relation + 1;
      ssbgsn(relation) = relation == length ? 1 : relation + 2;
    }
    dqinc1::csnind(1) = 1;
    InstructionDescription described{.type = "ds", .array = 1, .form = 'c'};
    WalkedArguments walked{{}, {{'e', 1, 2}}};
    take_terminal();
    set_argument_ranges(described, walked, status);
    EXPECT_EQ(status.text(), "E-Parameter value problem");
    const std::string terminal = take_terminal();
    EXPECT_THAT(terminal, HasSubstr(list));
    EXPECT_THAT(terminal, HasSubstr(values));
    EXPECT_THAT(terminal, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSMNS)\n   (ERROR RETURN FROM ROUTINE: ZBSMIS)\n"
                                    "   (ERROR RETURN FROM ROUTINE: ZBCD3T)"));
    status.clear();
  }
}

// The lists of the routine grow as it works the arguments out: the declared sets (room for one int, then two)
// and the index stack, which grows from two entries to room for four when an element of a one-element set
// becomes an index. A refusal of that memory is the routine's own allocation failure, traced under its name,
// not an exception out of it.
TEST_F(ArgumentRanges, WithoutMemoryForItsListsTheRoutineFailsUnderItsName) {
  const struct {
    WalkedArguments walked;
    std::size_t refused;
  } cases[] = {
      {{{{1, 3}, {2, 5}}, {{'i', 1, 0}, {'i', 2, 0}}}, sizeof(int)},
      {{{{1, 3}, {2, 5}}, {{'i', 1, 0}, {'i', 2, 0}}}, 2 * sizeof(int)},
      {{{{1, 5}, {3, 5}}, {{'e', 1, 4}, {'i', 1, 0}}}, 4 * sizeof(WalkedArguments::Index)},
  };
  for (auto each : cases) {
    SCOPED_TRACE(each.refused);
    InstructionDescription described{.type = "ds", .array = 1, .form = 'c'};
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        each.refused, [&] { set_argument_ranges(described, each.walked, status); });
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string terminal = take_terminal();
    EXPECT_THAT(terminal, HasSubstr("Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)"));
    EXPECT_THAT(terminal, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBCD3T)"));
    status.clear();
  }
}

}  // namespace
}  // namespace yarv::test

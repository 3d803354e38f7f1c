// The closure listing takes the room for its table of argument types before it lists anything: a refusal of
// that memory is its own allocation failure, not an exception out of the routine.
#include <algorithm>
#include <cstdint>
#include <new>
#include <span>

#include "closure/internal/closure_statements.h"
#include "closure/internal/environment_choice.h"
#include "tests/closure/closure_run.h"
#include "tests/support/sandbox.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

TEST(ClosureListingMemory, WithoutRoomForTheTableOfTypesNothingIsListed) {
  ClosureRun run("exogenous y t q 1 3 ; rest endogenous ;");
  run.read_closure();
  ASSERT_THAT(run.take_terminal(), HasSubstr(" ?? Possible closure problem here ??"));
  run.status.clear();
  int condensed_equations = 0;
  for (int e = 1; e <= dqinc1::numeq; ++e) condensed_equations += dqinc1::eqstat(e) == 'c' ? 1 : 0;
  // A place for every variable and every equation of the condensed system.
  const std::size_t table =
      static_cast<std::size_t>(dqinc1::numcvc + condensed_equations) * sizeof(std::span<const int>);
  const bool thrown = allocations::throws_when_refused(table, [&] { closure_internal::enecl(run.status); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string said = run.take_terminal();
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ENECL )"));
  EXPECT_THAT(said, Not(HasSubstr("! SCALARS (ie MACROS)")));

  // With the memory, the same listing is whole.
  run.status.clear();
  closure_internal::enecl(run.status);
  EXPECT_TRUE(run.status.blank()) << run.status.text();
  EXPECT_THAT(run.take_terminal(), HasSubstr(" ?? Possible closure problem here ??"));
}

// The values on a file that choose components of a closure need room for every component of the variable: a
// refusal of it is the closure statements' own allocation failure, not an exception out of them, for a Header
// Array file and for a text file alike.
TEST(ClosureListingMemory, WithoutRoomForTheValuesOnTheFileTheClosureStatementsFail) {
  constexpr int kWide = 1237;  // components of v, so that the room for its values has a size of its own
  for (const std::string_view file : {"v.har header \"VV\"", "v.txt"}) {
    SCOPED_TRACE(file);
    ClosureRun run(concat("exogenous y t w q v = positive value on file ", file, " ; rest endogenous ;"), kWide);
    {
      const WritingTestInputs writing;
      const int unit = new_unit("TEST", run.status);
      opflpn(unit, "v.har", "new", "header", run.status);
      putrv(unit, "VV", std::vector<float>(kWide, 1.0f), 1, {kWide, 1}, "Values of v", run.status);
      close_and_free(unit, "keep", run.status);
      ASSERT_EQ(run.status.text(), "");
    }
    std::string text = std::to_string(kWide) + " ;\n";
    for (int c = 0; c < kWide; ++c) text += "1\n";
    write_file("v.txt", text);
    const bool thrown = allocations::throws_when_refused(kWide * sizeof(float), [&] { run.read_closure(); });
    EXPECT_FALSE(thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    EXPECT_THAT(run.take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ENINCF)"));
  }
}


// The components that the values on a file choose are listed in room made for them once they are counted: a
// refusal of it is the closure statements' own allocation failure, not an exception out of them.
TEST(ClosureListingMemory, WithoutRoomForTheComponentsChosenByTheValuesTheClosureStatementsFail) {
  constexpr int kWide = 1237;    // components of v
  constexpr int kChosen = 1000;  // of them positive on the file, so that the list has a size of its own
  ClosureRun run("exogenous y t w q v = positive value on file v.har header \"VV\" ; rest endogenous ;", kWide);
  {
    const WritingTestInputs writing;
    std::vector<float> values(kWide, 0.0f);
    std::fill_n(values.begin(), kChosen, 1.0f);
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "v.har", "new", "header", run.status);
    putrv(unit, "VV", values, 1, {kWide, 1}, "Values of v", run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "");
  }
  const allocations::Refusal refusal =
      allocations::refuse_allocation(kChosen * sizeof(int), [&] { run.read_closure(); });
  EXPECT_FALSE(refusal.thrown);
  EXPECT_TRUE(refusal.used);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string said = run.take_terminal();
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ENINCF)"));
  EXPECT_THAT(said, Not(HasSubstr("have been chosen to be exogenous")));
}

// The list of the components of one kind that "wx" and "wn" show takes room for all of them first: a refusal of
// it is the report's own allocation failure, not an exception out of the dialogue.
TEST(ClosureListingMemory, WithoutRoomForTheListOfComponentsShownTheDialogueFails) {
  constexpr int kWide = 1237;  // components of v, so that the room for the list has a size of its own
  TerminalRun run("n\n\nsxs v\n1\n5\nwn v\na\ng\n", kWide);
  const bool thrown =
      allocations::throws_when_refused((kWide - 1) * sizeof(int), [&] { run.read_closure(); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string said = run.terminal();
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ENDEC )"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ENWXN )"));
  EXPECT_THAT(said, Not(HasSubstr("The following component(s) of 'v' are endogenous.")));
}

// The components that an item of a closure statement names are gathered in lists of the item's own, sized by its
// variable: a refusal of that room is the item reader's own allocation failure, traced through the closure
// statements, not an exception out of them.
TEST(ClosureListingMemory, WithoutRoomForTheComponentsOfAnItemTheClosureStatementsFail) {
  constexpr int kWide = 1237;  // components of v, so that the room for its components has a size of its own
  const struct {
    std::string_view item;
    std::size_t room;
    std::string_view reader;
  } cases[] = {
      // A mark for each component of v, to find a number named twice.
      {"v 1-3", (kWide + 63) / 64 * sizeof(std::uint64_t), "CMGVCL"},
      // Every component that the argument list selects.
      {"v(BIG)", kWide * sizeof(int), "CLCMPA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ClosureRun run(concat("exogenous y t w q ", c.item, " ; rest endogenous ;"), kWide);
    const allocations::Refusal refusal = allocations::refuse_allocation(c.room, [&] { run.read_closure(); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string said = run.take_terminal();
    EXPECT_LT(said.find(concat("(ERROR RETURN FROM ROUTINE: ", c.reader, ")")),
              said.find("(ERROR RETURN FROM ROUTINE: ENINCF)"));
    EXPECT_THAT(said, Not(HasSubstr("(Finished specifying closure.)")));
  }
}

// The name before the "(" of an item is a text of its own length: a refusal of its room is the closure
// statements' own allocation failure, not an exception out of them.
TEST(ClosureListingMemory, WithoutRoomForTheNameOfABracketedItemTheClosureStatementsFail) {
  const std::string name(33, 'v');  // a length that no other text of the statement has
  ClosureRun run(concat("exogenous ", name, "(SUB) ; rest endogenous ;"));
  const allocations::Refusal refusal =
      allocations::refuse_allocation(name.size() + 1, [&] { run.read_closure(); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string said = run.take_terminal();
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ENINCF)"));
  EXPECT_THAT(said, Not(HasSubstr("Unknown variable")));
}

// The closure listing marks the types that may be a problem in its table of types, and lists the variables of
// each type from the table: a refusal of the room that a list of one or two variables, or of one such type,
// would take is no exception out of it.
TEST(ClosureListingMemory, ListingTheTypesTakesNoRoomBeyondTheTableOfTypes) {
  for (const std::size_t room : {sizeof(int), 2 * sizeof(int), sizeof(std::size_t)}) {
    SCOPED_TRACE(room);
    ClosureRun run("exogenous y t q 1 3 ; rest endogenous ;");
    run.read_closure();
    ASSERT_THAT(run.take_terminal(), HasSubstr(" ?? Possible closure problem here ??"));
    run.status.clear();
    const bool thrown = allocations::throws_when_refused(room, [&] { closure_internal::enecl(run.status); });
    EXPECT_FALSE(thrown);
    EXPECT_TRUE(run.status.blank()) << run.status.text();
    const std::string said = run.take_terminal();
    EXPECT_THAT(said, HasSubstr("Endogenous\n p\n q"));
    EXPECT_THAT(said, HasSubstr(" There may be a problem with the following 3 argument types:"));
  }
}

// The texts of the listing (the type texts, the names of the variables) are made as they are written. Every
// allocation of 1 to 512 bytes that the listing makes is refused in turn: each refusal is the listing's own
// allocation failure, traced once under its name, and no std::bad_alloc leaves it.
TEST(ClosureListingMemory, EveryAllocationOfTheListingIsItsOwnFailure) {
  ClosureRun run("exogenous y t q 1 3 ; rest endogenous ;");
  run.read_closure();
  ASSERT_THAT(run.take_terminal(), HasSubstr(" ?? Possible closure problem here ??"));
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    run.status.clear();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { closure_internal::enecl(run.status); });
    const std::string said = run.take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ENECL )"), 1) << said;
  }
  EXPECT_GT(refused, 0);
  run.status.clear();
  closure_internal::enecl(run.status);
  EXPECT_TRUE(run.status.blank()) << run.status.text();
  EXPECT_THAT(run.take_terminal(), HasSubstr(" Of course there may be problems with other argument types."));
}

// The closure statements make texts as they go (the words of a statement, the lines of the table of the
// variables without a status, their messages). Every allocation of 1 to 512 bytes that they make is refused
// in turn: each refusal is their own allocation failure, traced once under their name, and no std::bad_alloc
// leaves them. (A refusal after an error of theirs is set leaves that error.)
TEST(ClosureListingMemory, EveryAllocationOfTheClosureStatementsIsTheirOwnFailure) {
  const struct {
    std::string_view text;
    std::string_view ending;  // the status without a refusal
  } cases[] = {
      // The table of the variables whose components have no status.
      {"exogenous y t ;", "E-not all variables specified exogenous or endogenous"},
      // Values on a text file, an argument list, numbers and a swap.
      {"exogenous y t w = positive value on file v.txt ; exogenous q(SUB,REG) ; rest endogenous ; "
       "swap y = p 1-2 ;",
       ""},
  };
  const auto apply = [](ClosureRun& run, std::size_t refused_size) {
    using namespace dqinc1;
    write_file("v.txt", "1 ;\n1\n");
    // The tables that the choice of economic environment completes before the statements are applied.
    std::int64_t before = 0;
    int next_set = 0;
    for (int v = 1; v <= numcvc; ++v) {
      colbfc(v) = static_cast<int>(before);
      before += cvcncp(v);
      cvcnin(v) = vcnind(v);
      for (int k = 0; k < vcnind(v); ++k) cvcstn(next_set + k + 1) = vcstn(vcstnp(v) + k);
      next_set += vcnind(v);
    }
    run.take_terminal();
    return allocations::refuse_allocation(refused_size, [&] { closure_internal::enincf(false, run.status); });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    {
      ClosureRun run(c.text);
      apply(run, 0);
      ASSERT_EQ(run.status.text(), c.ending) << run.terminal();
    }
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      ClosureRun run(c.text);
      const allocations::Refusal refusal = apply(run, size);
      const std::string said = run.take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (refusal.thrown) continue;
      if (run.status.text() != c.ending) {
        EXPECT_EQ(run.status.text(), "E-Insufficient memory") << said;
      }
      if (run.status.failed()) {
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ENINCF)"), 1) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test

// The closure chosen at the terminal variable by variable is built in work lists of a place for every component:
// a refusal of that memory is the closure routine's own allocation failure, with its trace, not an exception out
// of it.
#include <filesystem>
#include <new>
#include <string>

#include "tests/closure/closure_run.h"

#include "closure/internal/closure_files.h"
#include "closure/internal/environment_choice.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(EnvironmentChoiceMemory, WithoutRoomForTheComponentListsTheChoiceByPromptsFailsWithItsTrace) {
  TerminalRun run("p\n");
  const auto components = static_cast<std::size_t>(dqinc1::totcol);
  ASSERT_GT(components, 0U);
  // The first list: a character for each component.
  const bool thrown = allocations::throws_when_refused(components, [&] { run.read_closure(); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"ENINI ", "ZGEN  "})) << shown;
}

// The closure taken from a file: the statement that names it, the check of the file's checksums, its model and
// lists. Each refusal of memory on the way, however small, is the closure routine's own allocation failure with
// its one trace line, not an exception out of it; the statements beside it are looked at with their words.
TEST(EnvironmentChoiceMemory, EveryAllocationOfAClosureFromAFileIsTheClosureRoutinesFailure) {
  constexpr std::string_view kFile = "a_rather_long_environment_file_name";
  std::string bytes;
  {
    ClosureRun run(concat(kClosure, "save environment file ", kFile, " ;\n"));
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    bytes = read_file(concat(kFile, ".en4"));
  }
  const std::string statements[] = {
      concat("take closure from environment file ", kFile, " ;"),
      concat("cumulatively-retained endogenous p ; use environment file ", kFile, " ;"),
      concat("modify closure from environment file ", kFile, " ; exogenous y ;"),
  };
  for (const std::string& statement : statements) {
    SCOPED_TRACE(statement);
    int refused = 0;
    for (std::size_t size = 1; size <= 400; ++size) {
      ClosureRun run(statement);
      write_file(concat(kFile, ".en4"), bytes);
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        closure_internal::ClosureSource source = closure_internal::closure_source(false, run.status);
        if (!run.status.failed()) closure_internal::read_closure_file(source, false, run.status);
      });
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      const std::string shown = run.terminal();
      EXPECT_FALSE(refusal.thrown);
      // The opener of the file reports its own failures, and gives its own status.
      if (refusal.thrown || shown.find("(ERROR RETURN FROM ROUTINE: OPSFL )") != std::string::npos) continue;
      EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ENINI )"), 1) << shown;
      // The file read is closed, as after every other failure of its reading.
      EXPECT_TRUE(zgun1.envun == 0 || connection(zgun1.envun) == nullptr) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

// The Harwell parameter, from the Command file or by default, with the warning of a value out of its range:
// each refusal of memory is the routine's own allocation failure with its one trace line.
TEST(EnvironmentChoiceMemory, EveryAllocationOfTheHarwellParameterIsItsRoutinesOwnFailure) {
  for (const std::string_view statement : {"harwell parameter = 2 ;", ""}) {
    SCOPED_TRACE(statement);
    int refused = 0;
    for (std::size_t size = 1; size <= 400; ++size) {
      ClosureRun run(concat(kClosure, statement));
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { closure_internal::fqusp(run.status); });
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      const std::string shown = run.terminal();
      EXPECT_FALSE(refusal.thrown);
      if (!run.status.failed()) continue;
      EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: FQUSP)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

// The summary of the closure, valid or short of exogenous or of endogenous components: each refusal of memory
// for its lines is the routine's own allocation failure with its one trace line.
TEST(EnvironmentChoiceMemory, EveryAllocationOfTheSummaryOfTheClosureIsItsRoutinesOwnFailure) {
  for (const int change : {0, -1, 1}) {
    SCOPED_TRACE(change);
    int refused = 0;
    for (std::size_t size = 1; size <= 400; ++size) {
      ClosureRun run(kClosure);
      run.read_closure();
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      dqinc1::excmp(1) += change;
      run.take_terminal();
      bool valid = false;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { valid = closure_internal::ensum(run.status); });
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      const std::string shown = run.terminal();
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(valid, change == 0);
      EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ENSUM )"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

// The saving of the closure on an Environment file, and the refusal of an LU file in a run that does not
// simulate: each refusal of memory on the way is the saving routine's own allocation failure with its one
// trace line, and no file cut short is left under the name.
TEST(EnvironmentChoiceMemory, EveryAllocationOfTheSavingOfTheClosureIsItsRoutinesOwnFailure) {
  constexpr std::string_view kFile = "a_rather_long_name_of_a_saved_environment";
  for (const std::string_view statement :
       {"save environment file a_rather_long_name_of_a_saved_environment ;",
        "save lu file a_rather_long_name_of_a_saved_lu_file ;"}) {
    SCOPED_TRACE(statement);
    int refused = 0;
    for (std::size_t size = 1; size <= 400; ++size) {
      // The closure as the statements before the saving settle it; fqesv then saves it.
      ClosureRun run(concat(kClosure, statement));
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { closure_internal::fqesv({}, false, ClosureRun::kCreation, run.status); });
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      const std::string shown = run.terminal();
      EXPECT_FALSE(refusal.thrown);
      if (!run.status.failed() || run.status.text() == "E-Cannot save LU file when no sim") continue;
      EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: FQESV)"), 1) << shown;
      EXPECT_FALSE(std::filesystem::exists(concat(kFile, ".en4"))) << shown;
      EXPECT_TRUE(zgun1.saveun == 0 || connection(zgun1.saveun) == nullptr) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test

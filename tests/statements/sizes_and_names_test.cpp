#include <functional>

#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgtpri.h"
#include "tests/statements/toy_model.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using Sizes = ToyModel;
using Names = ToyModel;

TEST_F(Sizes, ProductsStopAtTheLargestInteger) {
  const std::pair<std::array<int, 3>, int> cases[] = {{{46340, 46341, 1}, 2147441940},
                                                      {{50000, 50000, 0}, 0},
                                                      {{46341, 46341, 1}, -1},
                                                      {{65536, 65536, 1}, -1}};
  for (const auto& [sizes, expected] : cases) {
    next_case();
    std::tie(dqinc5::ssz(COM), dqinc5::ssz(REG), dqinc5::ssz(NUM)) = std::tuple_cat(sizes);
    EXPECT_EQ(zgcvsiz(ArrayKind::coefficient, CUBE, status), std::max(expected, 0));
    EXPECT_EQ(status.text(), expected < 0 ? "E-One array too large" : "");
  }
  EXPECT_THAT(terminal(), HasSubstr("the array for Coefficient CUBE has size"));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);

  next_case();
  dqinc1::vcstat(PRICE) = 's';
  zgcvsiz(ArrayKind::variable, PRICE, status);
  EXPECT_EQ(status.text(), "");
  dqinc5::ssz(REG) = dqinc5::kUnknownSize;
  zgcvsiz(ArrayKind::coefficient, VAL, status);
  EXPECT_EQ(status.text(), "E-Set size should not be negative");
  EXPECT_THAT(terminal(), HasSubstr("The Auxiliary files are damaged."));
  EXPECT_THAT(terminal(), Not(HasSubstr("multiply to more than can be stored")));
}

// The name by which a refusal would call the array is made without asking for memory, so no allocation that
// zgcvsiz could be refused escapes it as an exception, past its trace line.
TEST_F(Sizes, SizingAnArrayAsksForNoMemory) {
  dqinc1::vcstat(PRICE) = 'c';
  const struct {
    ArrayKind kind;
    int number;
    int size;
  } cases[] = {{ArrayKind::coefficient, CUBE, 12}, {ArrayKind::variable, PRICE, 6}};
  for (std::size_t bytes = 1; bytes <= 256; ++bytes) {
    for (const auto& array : cases) {
      int found = 0;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(bytes, [&] { found = zgcvsiz(array.kind, array.number, status); });
      EXPECT_FALSE(refusal.used) << bytes << " bytes for array " << array.number;
      EXPECT_EQ(found, array.size);
      EXPECT_EQ(status.text(), "");
    }
  }
}

// The report of an array too large, of a set not made yet and of mapping values that are not there to be
// freed is made on the heap: memory refused for any of it is a lack of memory of the routine that reports it,
// and each routine of the chain that sizes is traced once, with no exception out of them. Each allocation
// size up to 512 bytes is refused in turn.
TEST_F(Sizes, MemoryRefusedWhileASizingFailureIsReportedIsNoExceptionOutOfIt) {
  const auto too_large = [] { dqinc5::ssz(COM) = dqinc5::ssz(REG) = 65536; };
  const auto sets_of_the_toy = [] {
    dqinc5::ssz(COM) = 3;
    dqinc5::ssz(REG) = 2;
  };
  const struct {
    const char* what;
    std::function<void()> prepare;
    std::function<void(Status&)> call;
    const char* reason;
    std::vector<std::string> traced;
  } cases[] = {
      {"an array too large",
       too_large,
       [](Status& s) {
         zgtarsz(std::array{65536, 65536}, "Coefficient CUBE", s);
       },
       "E-One array too large",
       {"ZGTARSZ"}},
      {"a coefficient too large",
       too_large,
       [](Status& s) { zgcvsiz(ArrayKind::coefficient, VAL, s); },
       "E-One array too large",
       {"ZGTARSZ", "ZGCVSIZ"}},
      {"a set not made yet",
       [] { dqinc5::ssz(REG) = dqinc5::kUnknownSize; },
       [](Status& s) { zgcvsiz(ArrayKind::coefficient, VAL, s); },
       "E-Set size should not be negative",
       {"ZGCVSIZ"}},
      {"a coefficient too large while the coefficients are placed",
       [&] {
         too_large();
         if (!zbzgcom1::mfvaluesarray.allocated()) zbzgcom1::zgallmfval("p", 5, status);
       },
       [](Status& s) {
         CoefficientTotals totals;
         zgapr1(totals, s);
       },
       "E-One array too large",
       {"ZGTARSZ", "ZGCVSIZ", "ZGAPR1"}},
      {"mapping values that are not there to be freed",
       [&] {
         sets_of_the_toy();
         zbzgcom1::mfvaluesarray.release();
       },
       [](Status& s) {
         CoefficientTotals totals;
         zgapr1(totals, s);
       },
       "E-Trying to deallocate something not allocated",
       {"ZGAPR1"}},
  };
  zgprei.prelim = true;
  for (const auto& c : cases) {
    int refused = 0;
    for (std::size_t bytes = 1; bytes <= 512; ++bytes) {
      SCOPED_TRACE(concat(c.what, ", ", std::to_string(bytes), " bytes refused"));
      next_case();
      c.prepare();
      ASSERT_FALSE(status.failed()) << status.text();
      const allocations::Refusal refusal = allocations::refuse_allocation(bytes, [&] { c.call(status); });
      const std::string said = take_terminal();
      EXPECT_FALSE(refusal.thrown) << said;
      if (!refusal.used) continue;
      ++refused;
      if (status.text() == "E-Insufficient memory") {
        // The sizing's own lack of memory, reported whole, or memory refused for the report of the values not
        // there, which that report then stops at, traced under its own name.
        EXPECT_TRUE(said.find("Unable to allocate sufficient memory.") != std::string::npos ||
                    occurrences(said, "(ERROR RETURN FROM ROUTINE: QVDERR)") == 1)
            << said;
      } else {
        EXPECT_EQ(status.text(), c.reason) << said;
      }
      for (const std::string& name : c.traced) {
        EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", name, ")")), 1) << name << said;
      }
    }
    EXPECT_GT(refused, 0) << c.what;
  }
}

TEST_F(Sizes, CoefficientsArePlacedByTypeAndPart) {
  zbzgcom1::zgallmfval("p", 5, status);
  dqinc1::cswkst(KIND) = -1;
  CoefficientTotals totals;
  zgprei.prelim = true;
  zgapr1(totals, status);
  zgprei.prelim = false;
  zgapr1(totals, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(std::vector(dqinc1::cswkst.begin(), dqinc1::cswkst.begin() + 5), ElementsAre(1, 7, 0, 1, 1));
  EXPECT_THAT((std::array{totals.reals, totals.integers, totals.postsim_reals}), ElementsAre(7.0, 12.0, 2.0));
  EXPECT_EQ(zgtpri.tprcm, 7);
  EXPECT_THAT((std::array{dqinc1::csdim(VAL, 1), dqinc1::csdim(VAL, 2), dqinc1::csdim(VAL, 7)}),
              ElementsAre(3, 2, 1));
  EXPECT_EQ(zbzgcom1::mfvaluesarray.size(), 1);
  EXPECT_TRUE(zbzgcom1::mfalldonefstpas);
}

// What is written into the tables before a coefficient is refused stays there.
TEST_F(Sizes, ACoefficientTooLargeKeepsTheSizesOfItsSetsInItsTableEntry) {
  zbzgcom1::zgallmfval("p", 5, status);
  dqinc5::ssz(COM) = dqinc5::ssz(REG) = 65536;
  CoefficientTotals totals;
  zgprei.prelim = true;
  zgapr1(totals, status);
  EXPECT_EQ(status.text(), "E-One array too large");
  EXPECT_THAT((std::array{dqinc1::csdim(VAL, 1), dqinc1::csdim(VAL, 2)}), ElementsAre(65536, 65536));
  EXPECT_EQ(dqinc1::cswkst(VAL), 0);
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGAPR1)"));
}

TEST_F(Sizes, MappingValuesGetRoomForTheDomainsThatThisProgramNeeds) {
  using namespace zbzgcom1;
  zgallmf("p", nummf = 3, status);
  zgallmfval("p", 1, status);
  std::ranges::copy(std::array{COM, ONE, REG}, mfdomain.begin());
  std::ranges::copy(std::array{kNeededByProgram, kNeededByInterpreter, kNeededByProgram},
                    mfneededforzgordq.begin());
  for (int mapping = 1; mapping <= nummf; ++mapping) {
    dqinc5::igtp(mapping + 1) = "mf";
    dqinc5::igtbn(mapping + 1) = mapping;
    dqinc5::igpostsim(mapping + 1) = mapping == 3 ? 'y' : 'n';
  }
  const auto values = [] { return std::vector(mfvaluesarray.begin(), mfvaluesarray.end()); };
  CoefficientTotals totals;
  zgprei.prelim = true;
  zgapr1(totals, status);
  EXPECT_THAT(values(), ElementsAre(-1, -1, -1));
  EXPECT_FALSE(mfalldonefstpas);

  mfvaluesarray.fill(2);
  topmfvaluesarray = 3;
  zgprei.prelim = false;
  zgpostsim1.postsimpass1 = true;
  zgapr1(totals, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(values(), ElementsAre(2, 2, 2, -1, -1));
}

TEST_F(Sizes, PositionsAreColumnMajor) {
  EXPECT_EQ(zbvccl(std::array{3, 2}, std::array{4, 5}, status), 7);
  EXPECT_EQ(zbvccl(std::array{1, 1, 1, 1, 2}, std::array{2, 3, 4, 5, 6}, status), 121);
  // The size of the last dimension is never read: a caller may leave it out.
  EXPECT_EQ(zbvccl(std::array{2, 3, 4}, std::array{5, 6}, status), 2 + 5 * (2 + 6 * 3));
  EXPECT_EQ(zbvccl(std::span<const int>{}, std::span<const int>{}, status), 1);
  // Ten dimensions are the most: index 2 of every dimension of size 2 is 1 + (1 + 2 + ... + 512).
  std::array<int, 10> twos{};
  twos.fill(2);
  EXPECT_EQ(zbvccl(twos, twos, status), 1024);
  EXPECT_EQ(status.text(), "");
  take_terminal();
  EXPECT_EQ(zbvccl(std::array<int, 11>{}, std::array<int, 11>{}, status), 0);
  EXPECT_EQ(status.text(), "E-NOT YET IMPLEMENTED");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("\n  Not implemented for N = 11.\n"));
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"ZBDFOR", "ZBVCCL"}));
}

// The message of a refused number of dimensions takes memory: without it the refusal is the routine's lack of
// memory, or else the status is the refusal's own; in either case both routines are traced once and no
// exception leaves them.
TEST_F(Sizes, ARefusedNumberOfDimensionsWithoutMemoryForItsMessageIsALackOfMemory) {
  int refused = 0;
  for (std::size_t size = 1; size <= 256; ++size) {
    status.clear();
    take_terminal();
    std::int64_t position = -1;
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { position = zbvccl(std::array<int, 11>{}, std::array<int, 11>{}, status); });
    EXPECT_FALSE(refusal.thrown) << size;
    const std::string shown = take_terminal();
    EXPECT_EQ(position, 0) << size;
    if (!refusal.used) {
      EXPECT_EQ(status.text(), "E-NOT YET IMPLEMENTED") << size;
      continue;
    }
    ++refused;
    if (status.text() == "E-Insufficient memory") {
      EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << size;
    } else {
      EXPECT_EQ(status.text(), "E-NOT YET IMPLEMENTED") << size;
    }
    EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"ZBDFOR", "ZBVCCL"})) << size << shown;
  }
  EXPECT_GT(refused, 0);
}

// The reports before these refusals are written through qvto2 and qvto1, so a LOG that cannot take them shows
// the writer in the trace.
TEST_F(Sizes, AReportThatCannotBeWrittenIsTracedThroughItsWriter) {
  open_unit("run.log", "new");
  const std::pair<void (*)(Status&), std::vector<std::string>> cases[] = {
      {[](Status& s) {
         zgtarsz(std::array{65536, 65536}, "Coefficient CUBE", s);
       },
       {"QVTOW", "QVTOG", "QVTO2", "ZGTARSZ"}},
      {[](Status& s) { zbvccl(std::array<int, 11>{}, std::array<int, 11>{}, s); },
       {"QVTOW", "QVTOG", "QVTO1", "ZBDFOR"}},
  };
  for (const auto& [refused, trace] : cases) {
    status.clear();
    qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    refused(status);
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW") << trace.back();
    std::vector<std::string> traced = traced_routines(take_terminal());
    traced.resize(std::min(traced.size(), trace.size()));  // the callers follow
    EXPECT_EQ(traced, trace);
  }
}

TEST_F(Names, ComponentsAreNamedByTheirElements) {
  const struct {
    int csno;
    int component;
    bool quoted;
    const char* name;
  } cases[] = {{SCALE, 1, true, "SCALE"},       {KIND, 2, true, "KIND(\"cars\")"},
               {VAL, 4, false, "VAL(food,eu)"}, {CUBE, 12, true, R"(CUBE("gas","eu",2))"},
               {VAL, 0, false, "VAL(COM,REG)"}, {KIND, 0, false, "KIND(COM)"}};
  for (const auto& c : cases)
    EXPECT_EQ(zgcvac(NameTable::coefficient, c.csno, c.component, c.quoted, status), c.name);
  zgcvac(NameTable::variable, PRICE, 7, false, status);
  EXPECT_EQ(status.text(), "E-CMPNO out of range");
  EXPECT_THAT(terminal(), HasSubstr("ThisName=price, cmpno=7, ThisSize=6"));
}

// The text of a component is made on the heap as it is built, whichever form names it: memory refused for any
// piece of it is the namer's own allocation failure, with its report and its trace line once, and nothing comes
// out of it as an exception.
TEST_F(Names, MemoryRefusedForAComponentsNameIsTheNamersOwnFailure) {
  const std::array<int, 3> positions{3, 2, 2};
  const struct {
    const char* what;
    std::function<std::string(Status&)> name;
    std::string whole;
  } cases[] = {
      {"by positions", [&](Status& s) { return zgcvac(NameTable::coefficient, CUBE, positions, true, s); },
       R"(CUBE("gas","eu",2))"},
      {"by number", [](Status& s) { return zgcvac(NameTable::coefficient, CUBE, 12, true, s); },
       R"(CUBE("gas","eu",2))"},
      {"by its sets", [](Status& s) { return zgcvac(NameTable::coefficient, CUBE, 0, false, s); },
       "CUBE(COM,REG,NUM)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 4 * each.whole.size(); ++size) {
      next_case();
      std::string name;
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { name = each.name(status); });
      EXPECT_FALSE(refusal.thrown) << size;
      const std::string shown = terminal();
      if (!refusal.used) {
        EXPECT_EQ(name, each.whole) << size;
        EXPECT_TRUE(status.blank()) << size << " " << status.text();
        continue;
      }
      ++refused;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << size;
      EXPECT_EQ(name, "") << size;
      const auto report = shown.find("Unable to allocate sufficient memory.");
      ASSERT_NE(report, std::string::npos) << size << shown;
      EXPECT_NE(shown.find("(ERROR RETURN FROM ROUTINE: ZGCVAC)\n   (E-Insufficient memory)", report),
                std::string::npos)
          << size << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGCVAC)"), 1) << size << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

// A variable over 3 named and 4 unnamed elements, the first argument fastest; a number past the last is a fault
// of the program, reported with the array's name, size, number and kind before the box.
TEST_F(Names, ComponentNumbersOfAVariableRunFirstArgumentFastest) {
  dqinc5::ssz(NUM) = 4;
  dqinc1::vcstn(dqinc1::vcstnp(PRICE) + 1) = NUM;
  const std::pair<int, std::string> cases[] = {
      {1, "price(food,1)"}, {5, "price(cars,2)"}, {12, "price(gas,4)"}, {0, "price(COM,NUM)"}};
  for (const auto& [component, name] : cases) {
    EXPECT_EQ(zgcvac(NameTable::variable, PRICE, component, false, status), name) << component;
  }
  EXPECT_EQ(zgcvac(NameTable::variable, PRICE, 5, true, status), R"(price("cars",2))");
  EXPECT_TRUE(status.blank()) << status.text();

  EXPECT_EQ(zgcvac(NameTable::variable, PRICE, 13, false, status), "");
  EXPECT_EQ(status.text(), "E-CMPNO out of range");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string shown = take_terminal();
  const auto first = shown.find("ThisName=price, cmpno=13, ThisSize=12\n");
  ASSERT_NE(first, std::string::npos) << shown;
  const auto second = shown.find("CSVCNO=1, CSVCTP=va\n", first);
  ASSERT_NE(second, std::string::npos) << shown;
  EXPECT_NE(shown.find("(ERROR RETURN FROM ROUTINE: ZGCVAC)", second), std::string::npos) << shown;

  status.clear();
  EXPECT_EQ(zgcvac(NameTable::variable, PRICE, -1, false, status), "");
  EXPECT_EQ(status.text(), "E-Unexpected Cmpno");
}

// The elements of a component take at most 100 characters; the text of one more is refused, not cut.
TEST_F(Names, AComponentWhoseElementsTakeMoreThan100CharactersIsRefused) {
  const std::vector<int> sets(7, COM);
  dqinc3::stel(dqinc5::elad(COM)) = "abcdefghijk";
  EXPECT_EQ(qvcta2("v", sets, 1, ",", true, status).size(), 1 + 7 * 13 + 8);
  EXPECT_EQ(status.text(), "");
  dqinc3::stel(dqinc5::elad(COM)) = "abcdefghijkl";
  EXPECT_EQ(qvcta2("v", sets, 1, ",", true, status), "");
  EXPECT_EQ(status.text(), "E-CHAR too short");
  EXPECT_THAT(terminal(), HasSubstr("ROUTINE: QVATC2)\n   (E-CHAR too short)\n   (ERROR RETURN FROM ROUTINE: QVCTA2)"));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

// An array has at most 7 arguments: a list of 8 sets is a fault of the program, found when the component is
// turned into positions.
TEST_F(Names, AComponentOfMoreThanSevenArgumentsIsAFaultOfTheProgram) {
  const std::vector<int> sets(8, COM);
  EXPECT_EQ(qvcta2("v", sets, 1, ",", true, status), "");
  EXPECT_EQ(status.text(), "E-NARG too big");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(terminal(), HasSubstr("ROUTINE: QVCNTA)\n   (E-NARG too big)\n   (ERROR RETURN FROM ROUTINE: QVCTA2)"));
}

TEST_F(Names, RowsBelongToTheCondensedEquationsInOrder) {
  using namespace dqinc1;
  alleq(numeq = 3, status);
  alleqs(3, status);
  std::ranges::copy(std::array{"SKIPPED", "A_NAME_OF_20_LETTERS", "SINGLE"}, eqnam.begin());
  std::ranges::copy(std::array{'b', 'c', 'c'}, eqstat.begin());
  std::ranges::copy(std::array{1, 2, 0}, eqnind.begin());
  std::ranges::copy(std::array{REG, COM, NUM}, eqstn.begin());
  EXPECT_EQ(qveqn1(2, status), "A_NAME_OF_20_LETTERS(\"cars\",1)");
  EXPECT_EQ(qveqn1(4, status), "A_NAME_OF_20_LETTERS(\"food\",2)");
  EXPECT_EQ(qveqn1(7, status), "SINGLE");
  // Rows 1 to 6 are the components of the equation over COM (3 named elements) and NUM (2 positions), the
  // first argument fastest; the equation of status 'b' before it has no rows.
  const char* const elements[] = {R"(("food",1))", R"(("cars",1))", R"(("gas",1))",
                                  R"(("food",2))", R"(("cars",2))", R"(("gas",2))"};
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(qveqn1(row, status), concat("A_NAME_OF_20_LETTERS", elements[row - 1])) << row;
  }
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(qveqn0(2, true, false, status), "SKIPPED(\"eu\")");
  EXPECT_EQ(qveqn0(57, false, true, status), "number 57");
  take_terminal();
  EXPECT_EQ(qveqn1(8, status), "");
  EXPECT_EQ(status.text(), "E-EQBLNO problem no 1");
  // A row past the last is a fault of the program: the box, then the trace of both routines in turn.
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string shown = terminal();
  const auto own = shown.find("(ERROR RETURN FROM ROUTINE: QVEQN0)");
  ASSERT_NE(own, std::string::npos) << shown;
  EXPECT_NE(shown.find("(ERROR RETURN FROM ROUTINE: QVEQN1)", own), std::string::npos) << shown;
}

// The name of a row is built in memory that may be refused, whichever piece of it that is: the namer then fails
// for lack of memory with its report and its own trace line, then the wrapper's, so that its callers, which
// test the status, pass the failure up; nothing comes out of it as an exception.
TEST_F(Names, ARowWhoseNameFindsNoMemoryFailsWithTheNamersTrace) {
  using namespace dqinc1;
  alleq(numeq = 1, status);
  alleqs(2, status);
  eqnam(1) = "A_NAME_OF_20_LETTERS";
  eqstat(1) = 'c';
  eqnind(1) = 2;
  std::ranges::copy(std::array{COM, NUM}, eqstn.begin());
  const std::string whole = R"(A_NAME_OF_20_LETTERS("cars",1))";
  int refused = 0;
  for (std::size_t size = 1; size <= 2 * whole.size(); ++size) {
    next_case();
    std::string name;
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { name = qveqn1(2, status); });
    EXPECT_FALSE(refusal.thrown) << size;
    if (!refusal.used) {
      EXPECT_EQ(name, whole) << size;
      EXPECT_TRUE(status.blank()) << size << " " << status.text();
      continue;
    }
    ++refused;
    EXPECT_EQ(status.text(), "E-Insufficient memory") << size;
    const std::string shown = terminal();
    const auto report = shown.find("Unable to allocate sufficient memory.");
    ASSERT_NE(report, std::string::npos) << size << shown;
    const auto own = shown.find("(ERROR RETURN FROM ROUTINE: QVEQN0)\n   (E-Insufficient memory)", report);
    ASSERT_NE(own, std::string::npos) << size << shown;
    EXPECT_NE(shown.find("(ERROR RETURN FROM ROUTINE: QVEQN1)", own), std::string::npos) << size << shown;
  }
  EXPECT_GT(refused, 0);
}

// The step solver names its rows through the namer itself, not through the model's wrapper: memory refused
// for a name is then the namer's own allocation failure, with its report and its trace line, and nothing
// comes out of it as an exception, with the model's tables or without them.
TEST_F(Names, MemoryRefusedForARowsNameIsTheNamersOwnFailure) {
  using namespace dqinc1;
  alleq(numeq = 1, status);
  alleqs(2, status);
  eqnam(1) = "A_NAME_OF_20_LETTERS";
  eqstat(1) = 'c';
  eqnind(1) = 2;
  std::ranges::copy(std::array{COM, NUM}, eqstn.begin());
  const std::pair<bool, std::string> cases[] = {{true, R"(A_NAME_OF_20_LETTERS("cars",1))"},
                                                {false, "number 2147483647"}};
  for (const auto& each : cases) {
    // Named copies, not a structured binding: the lambda below captures them.
    const bool tables = each.first;
    const std::string& whole = each.second;
    const int row = tables ? 2 : 2147483647;
    int refused = 0;
    for (std::size_t size = 1; size <= 2 * whole.size(); ++size) {
      next_case();
      std::string name;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { name = qveqn0(row, tables, true, status); });
      EXPECT_FALSE(refusal.thrown) << size;
      if (!refusal.used) {
        EXPECT_EQ(name, whole) << size;
        EXPECT_TRUE(status.blank()) << size << " " << status.text();
        continue;
      }
      ++refused;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << size;
      const std::string shown = terminal();
      const auto report = shown.find("Unable to allocate sufficient memory.");
      ASSERT_NE(report, std::string::npos) << size << shown;
      EXPECT_NE(shown.find("(ERROR RETURN FROM ROUTINE: QVEQN0)\n   (E-Insufficient memory)", report),
                std::string::npos)
          << size << shown;
    }
    EXPECT_GT(refused, 0) << whole;
  }
}

// Without the model's tables a row is named by its number, which has no sign: a row below 0 is a fault of the
// caller, reported where the digits are written and passed up through the namer.
TEST_F(Names, WithoutTheTablesARowIsNamedByItsNumber) {
  const std::tuple<int, const char*, std::size_t> cases[] = {
      {57, "number 57", 9}, {0, "number 0", 8}, {2147483647, "number 2147483647", 17}};
  for (const auto& [row, name, length] : cases) {
    next_case();
    const std::string shown = qveqn0(row, false, true, status);
    EXPECT_EQ(shown, name) << row;
    EXPECT_EQ(shown.size(), length) << row;
    EXPECT_TRUE(status.blank()) << status.text();
  }
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);

  next_case();
  EXPECT_EQ(qveqn0(-3, false, true, status), "");
  EXPECT_EQ(status.text(), "E-Negative integer not allowed here");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string shown = terminal();
  const auto own = shown.find("(ERROR RETURN FROM ROUTINE: QVPITC)");
  ASSERT_NE(own, std::string::npos) << shown;
  EXPECT_NE(shown.find("(ERROR RETURN FROM ROUTINE: QVEQN0)", own), std::string::npos) << shown;
}

TEST_F(Names, BacksolvedVariablesFindTheirSetsAfterThoseOfEarlierOnes) {
  using namespace dqinc1;
  allbvc(numbvc = 2, status);
  allbvs(3, status);
  bvcnam(2) = "second";
  std::ranges::copy(std::array{2, 1}, bvcnin.begin());
  std::ranges::copy(std::array{COM, COM, REG}, bvcstn.begin());
  EXPECT_EQ(zgcvac(NameTable::backsolved_variable, 2, 2, false, status), "second(eu)");
}

// The third backsolved variable's sets follow the three of the first two.
TEST_F(Names, TheThirdBacksolvedVariableTakesTheSetsAfterTheFirstTwo) {
  using namespace dqinc1;
  allbvc(numbvc = 3, status);
  allbvs(5, status);
  std::ranges::copy(std::array{"first", "second", "third"}, bvcnam.begin());
  std::ranges::copy(std::array{2, 1, 2}, bvcnin.begin());
  std::ranges::copy(std::array{COM, COM, REG, REG, NUM}, bvcstn.begin());
  EXPECT_EQ(zgcvac(NameTable::backsolved_variable, 3, 3, false, status), "third(usa,2)");
  EXPECT_EQ(zgcvac(NameTable::backsolved_variable, 3, 0, false, status), "third(REG,NUM)");
  EXPECT_EQ(zgcvac(NameTable::backsolved_variable, 2, 0, false, status), "second(REG)");
  EXPECT_TRUE(status.blank()) << status.text();
}

}  // namespace
}  // namespace yarv::test

// The readers of stored tokens, the statement-part scanner and the condensed display make their characters,
// parts and lines as strings and vectors. A refusal of that memory is the routine's own allocation failure,
// reported under its name, and not an end of the report past its trace.
#include <functional>

#include "tests/exprs/statement_builder.h"
#include "tests/support/run_test.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

class TokenReadingMemory : public RunTest {
 protected:
  using M = SmallModel;

  SmallModel model;
};

// Every allocation of 1 to 512 bytes that a call makes is refused in turn: each refusal used is an allocation
// failure, traced once under the routine called and at most once under each routine between it and the one that
// made the allocation, and no std::bad_alloc leaves the call. With the memory, the call succeeds.
TEST_F(TokenReadingMemory, EveryAllocationIsTheFailureOfTheRoutineThatMadeIt) {
  // A function name and a constant longer than a string holds in place, and an object whose arguments and
  // mappings fill lists.
  model.csnam.emplace_back("LONGNAME_COEF");
  model.csnind.push_back(3);
  const int three = static_cast<int>(model.csnam.size());
  StatementBuilder statement{status};
  statement.op("BFM").group("RSUM", M::r, M::REG).op("BCOND").coefficient(M::Z).op("GT").constant("0.5");
  statement.op("ECOND");
  const int object = static_cast<int>(statement.records().size()) + 1;
  statement.coefficient(three).token("mp", M::MAP, "").index(M::r).element(2, M::COM);
  statement.index(M::c).op("ESUM").op("R+");
  std::vector<TokenWord> records = statement.records();
  // Written here, as the builder leaves room for tokens of at most four records.
  records.resize(records.size() + 20);
  const int function = static_cast<int>(statement.records().size()) + 1;
  int at = function;
  for (const auto& [kind, characters] : {std::pair<std::string_view, std::string_view>{"fn", "ABCDEFGHIJKLMNOPQR"},
                                         {"op", "("}, {"op", "BFARG"}, {"rc", "1234567.8901234567"},
                                         {"op", "EFARG"}, {"op", ")"}, {"op", "EFM"}}) {
    at += zbttk("MMREC", records, at, kind, 0, characters, status);
  }
  records.resize(static_cast<std::size_t>(at - 1));
  ASSERT_EQ(status.text(), "");
  const int last = static_cast<int>(records.size());
  std::vector<bool> marks(model.csnam.size());

  const struct {
    std::string_view routine;
    std::function<bool()> call;  // true when it succeeded
  } cases[] = {
      {"ZBNXPT2", [&] { return zbnxpt2(records, function, last, 24, status).has_value(); }},
      {"ZBTOIX",
       [&] {
         zbtoix(records, "rv", marks, status);
         return !status.failed();
       }},
      {"ZBNXT4",
       [&] {
         return zbnxt4("zgdq", records, object, last, 50, "DSTMAP here", model.tables(), 24, status).has_value();
       }},
      {"ZBCNDM2",
       [&] {
         zbcndm2("zgdq", records, 1, last, "TER", 0, model.tables(), "fm", status);
         return !status.failed();
       }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.routine);
    int used = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      take_terminal();
      bool succeeded = false;
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { succeeded = each.call(); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++used;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (refusal.thrown) continue;
      EXPECT_FALSE(succeeded);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", each.routine, ")")), 1) << said;
      for (const std::string_view routine : {"ZBNXTI", "ZBNXTC", "ZBNXPT2", "ZBNXPT", "ZBNXT4", "ZBNXT3"}) {
        EXPECT_LE(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", routine, ")")), 1) << said;
      }
    }
    EXPECT_GT(used, 0);
    status.clear();
    take_terminal();
    EXPECT_TRUE(each.call()) << status.text() << take_terminal();
  }
}

}  // namespace
}  // namespace yarv::test

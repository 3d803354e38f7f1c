// The work lists of a product set's element names are the routine's own: memory refused for one of them is
// its allocation failure, told with its trace, and not an exception out of the set's statement.
#include <string>
#include <vector>

#include "tests/modeldesc/toy_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

class ProductNamesMemory : public ToyRun {
 protected:
  const Names first{"a", "b", "c", "d", "e", "f", "g"};
  const Names second{"v", "w", "x", "y", "z"};
  const ProductFactor reg{.name = "REG", .elad = 1, .size = 7};
  const ProductFactor comm{.name = "COMM", .elad = 8, .size = 5};
  static constexpr int kProductStart = 13;

  // A fresh run with the names of both sets at the start of dqinc3::stel and room for the product after them.
  void place_names() {
    restart();
    dqinc3::allel("p", kProductStart - 1 + reg.size * comm.size, status);
    ASSERT_EQ(status.text(), "");
    int at = 0;
    for (const Names* set : {&first, &second}) {
      for (const std::string& name : *set) dqinc3::stel(++at) = name;
    }
  }
};

TEST_F(ProductNamesMemory, AWorkListThatCannotBeHadEndsTheNamesInOrder) {
  const struct {
    std::size_t refused;
    std::string_view list;
  } cases[] = {
      {first.size() * sizeof(ElementName), "the first set's names"},
      {second.size() * sizeof(ElementName), "the second set's names"},
      {first.size() * sizeof(std::string), "the parts of the first set's names"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.list);
    place_names();
    ProductOutcome outcome{.ok = true};
    const allocations::Refusal refusal = allocations::refuse_allocation(
        each.refused, [&] { outcome = zgelpr(0, reg, comm, kProductStart, status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = terminal();
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGELPR)\n   (E-Insufficient memory)"));
  }

  // With the memory, the same sets give the names.
  place_names();
  const ProductOutcome outcome = zgelpr(0, reg, comm, kProductStart, status);
  EXPECT_EQ(status.text(), "") << terminal();
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(dqinc3::stel(kProductStart), "a_v");
  EXPECT_EQ(dqinc3::stel(kProductStart + 34), "g_z");
}

}  // namespace
}  // namespace yarv::test

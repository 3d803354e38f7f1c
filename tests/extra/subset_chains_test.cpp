#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using SubsetChains = RunTest;

// Sets A=1, B=2, C=3, D=4, E=5. Each relation is {small set, big set, post-simulation flag}.
struct Relation {
  int small, big;
  char postsim = 'n';
};

void declare(const std::vector<Relation>& relations) {
  const int count = static_cast<int>(relations.size());
  dqinc5::ssltsn = Array<int>(count);
  dqinc5::ssbgsn = Array<int>(count);
  dqinc5::sspostsim = Array<char>(count);
  int k = 0;
  for (const Relation& each : relations) {
    ++k;
    dqinc5::ssltsn(k) = each.small;
    dqinc5::ssbgsn(k) = each.big;
    dqinc5::sspostsim(k) = each.postsim;
  }
  dqinc5::numss = count;
}

enum : int { A = 1, B, C, D, E };

TEST_F(SubsetChains, TheFirstChainDepthFirstIsTheOneFound) {
  const std::optional<std::vector<int>> none = std::nullopt;
  const struct {
    std::vector<Relation> relations;
    int small, big;
    bool skip_postsim;
    std::optional<std::vector<int>> chain;
  } cases[] = {
      // 1: A in B, 2: B in C, 3: A in D
      {{{A, B}, {B, C}, {A, D}}, A, C, false, std::vector{1, 2}},
      {{{A, B}, {B, C}, {A, D}}, A, D, false, std::vector{3}},
      {{{A, B}, {B, C}, {A, D}}, A, A, false, std::vector<int>{}},
      {{{A, B}, {B, C}, {A, D}}, C, A, false, none},
      // Two chains to E: the one through the lower-numbered relation at the first level wins.
      {{{A, C}, {A, B}, {B, E}, {C, D}, {D, E}}, A, E, false, std::vector{1, 4, 5}},
      // A dead end through B is left for the chain through relation 3.
      {{{A, B}, {B, D}, {A, C}, {C, E}}, A, E, false, std::vector{3, 4}},
      // A cycle A in B, B in A ends the search.
      {{{A, B}, {B, A}}, A, C, false, none},
      {{{A, B}, {B, A}, {B, C}}, A, C, false, std::vector{1, 3}},
      // A relation whose big set is 0 is never followed.
      {{{A, 0}, {A, B}}, A, B, false, std::vector{2}},
      // A post-simulation relation is used only when not skipped.
      {{{A, B, 'y'}, {B, C}, {A, D}, {D, C}}, A, C, false, std::vector{1, 2}},
      {{{A, B, 'y'}, {B, C}, {A, D}, {D, C}}, A, C, true, std::vector{3, 4}},
      {{{A, C, 'y'}}, A, C, true, none},
      {{}, A, B, false, none},
      // A set declared a subset of itself: on the way, the first such relation met stays on the chain when a
      // relation after it goes on; one of the small set itself is never taken.
      {{{A, B}, {B, B}, {B, C}}, A, C, false, std::vector{1, 2, 3}},
      {{{A, B}, {B, C}, {B, B}}, A, C, false, std::vector{1, 2}},
      {{{A, B}, {B, B}, {B, B}, {B, C}}, A, C, false, std::vector{1, 2, 4}},
      {{{A, A}, {A, B}}, A, B, false, std::vector{2}},
      {{{A, B}, {B, B}, {B, D}, {A, C}}, A, C, false, std::vector{4}},
      {{{A, B}, {B, B, 'y'}, {B, C}}, A, C, true, std::vector{1, 3}},
  };
  for (const auto& each : cases) {
    declare(each.relations);
    SCOPED_TRACE(testing::Message() << each.small << " in " << each.big << " with " << dqinc5::numss);
    EXPECT_EQ(zbsmis(each.small, each.big, each.skip_postsim, dqinc5::numss), each.chain);
  }
}

TEST_F(SubsetChains, OnlyTheRelationsKnownAreSearched) {
  declare({{A, B}, {B, C}});
  EXPECT_EQ(zbsmis(A, C, false, 2), (std::vector{1, 2}));
  EXPECT_EQ(zbsmis(A, C, false, 1), std::nullopt);
  EXPECT_EQ(zbsmis(A, B, false, 0), std::nullopt);
}

}  // namespace
}  // namespace yarv::test

#include <random>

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
      // Each set on the way may carry its relation with itself, so a chain can be longer than the sets are many.
      {{{A, B}, {B, B}, {B, C}, {C, C}, {C, D}}, A, D, false, std::vector{1, 2, 3, 4, 5}},
  };
  for (const auto& each : cases) {
    declare(each.relations);
    SCOPED_TRACE(testing::Message() << each.small << " in " << each.big << " with " << dqinc5::numss);
    EXPECT_EQ(zbsmis(each.small, each.big, each.skip_postsim, dqinc5::numss), each.chain);
  }
}

// The search one step at a time, as the relations are taken: extend the path by the first relation from its
// end set that leads to a set not yet left on the path (nor back to the small set), else replace its last
// relation by the next such one from the same set, else drop it. The first path that ends at the big set is
// the chain.
std::optional<std::vector<int>> stepwise_chain(int small, int big, bool skip_postsim, int known) {
  if (small == big) return std::vector<int>{};
  std::vector<int> path;
  const auto left_on_path = [&path](int set, std::size_t depth) {
    for (std::size_t k = 0; k < depth; ++k) {
      if (dqinc5::ssltsn(path[k]) == set) return true;
    }
    return false;
  };
  const auto usable = [&](int relation, int from, std::size_t depth) {
    if (skip_postsim && dqinc5::sspostsim(relation) == 'y') return false;
    const int to = dqinc5::ssbgsn(relation);
    return dqinc5::ssltsn(relation) == from && to != 0 && to != small && !left_on_path(to, depth);
  };
  while (true) {
    const int end = path.empty() ? small : dqinc5::ssbgsn(path.back());
    int next = 0;
    for (int relation = 1; relation <= known && next == 0; ++relation) {
      if (usable(relation, end, path.size())) next = relation;
    }
    if (next != 0) {
      path.push_back(next);
    } else {
      while (!path.empty()) {
        const int last = path.back();
        for (int relation = last + 1; relation <= known && next == 0; ++relation) {
          if (usable(relation, dqinc5::ssltsn(last), path.size() - 1)) next = relation;
        }
        if (next != 0) break;
        path.pop_back();
      }
      if (path.empty()) return std::nullopt;
      path.back() = next;
    }
    if (dqinc5::ssbgsn(path.back()) == big) return path;
  }
}

// The search does not try again a set from which it found no way on: the chain it finds is still the one that
// the step-by-step search finds first, among relations drawn at random (with sets declared subsets of
// themselves, relations to set 0 and post-simulation relations).
TEST_F(SubsetChains, TheChainFoundIsTheFirstOfTheStepByStepSearch) {
  std::mt19937 random(20261280);
  int found = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const int sets = 2 + static_cast<int>(random() % 8);
    std::vector<Relation> relations(random() % 20);
    for (Relation& each : relations) {
      each.small = 1 + static_cast<int>(random() % sets);
      each.big = random() % 16 == 0 ? 0 : 1 + static_cast<int>(random() % sets);
      each.postsim = random() % 4 == 0 ? 'y' : 'n';
    }
    declare(relations);
    const int small = 1 + static_cast<int>(random() % sets);
    const int big = 1 + static_cast<int>(random() % sets);
    const bool skip_postsim = random() % 2 == 0;
    const std::optional<std::vector<int>> chain = stepwise_chain(small, big, skip_postsim, dqinc5::numss);
    if (chain && !chain->empty()) ++found;
    ASSERT_EQ(zbsmis(small, big, skip_postsim, dqinc5::numss), chain) << "trial " << trial;
  }
  EXPECT_GT(found, 2000);  // the draws reach chains often enough to test them
}

// A chain that does not fit the list it is to be kept in is refused by the step of the search that met it, then
// by the search itself, each with its trace line, before the caller's.
TEST_F(SubsetChains, AChainBeyondItsListIsRefusedThroughTheStepAndTheSearch) {
  check_chain_room(200, 200, "LIST", status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(take_terminal(), "");
  check_chain_room(250, 200, "LIST", status);
  EXPECT_EQ(status.text(), "E-Parameter value problem");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(Parameter problem with 'LIST'.)"));
  EXPECT_THAT(shown, HasSubstr("(Current value is 200 but should be at least 201.)"));
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"INCPAR", "ZBSMNS", "ZBSMIS"}));
}

TEST_F(SubsetChains, OnlyTheRelationsKnownAreSearched) {
  declare({{A, B}, {B, C}});
  EXPECT_EQ(zbsmis(A, C, false, 2), (std::vector{1, 2}));
  EXPECT_EQ(zbsmis(A, C, false, 1), std::nullopt);
  EXPECT_EQ(zbsmis(A, B, false, 0), std::nullopt);
}

}  // namespace
}  // namespace yarv::test

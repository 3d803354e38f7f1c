/*
 * Writes chains of records whose counters run down to 1 in each block, has skarb pass over a given
 * number of blocks, and checks where reading resumes or which check fails.
 */
#include "tests/statements/toy_model.h"

namespace yarv::test {
namespace {

class RecordChains : public ToyModel {
 protected:
  // One record per counter; record number `tagged`, from 1, gets a tag that is not blank.
  void skip(const std::vector<int>& counters, int blocks, int tagged = 0) {
    next_case();
    int number = 0;
    for (const int counter : counters) {
      // Numbers start at 1, so the default `tagged` of 0 leaves every tag blank.
      add(OutputRecord().text(++number == tagged ? "TAG " : blank_tag).integer(counter).text("payload"));
    }
    rewind();
    skarb(context.axsun, blocks, status);
  }
};

TEST_F(RecordChains, SkipsExactlyTheRecordsOfTheBlocks) {
  // The three blocks are 1, then 4 3 2 1, then 2 1, which leaves 99 as the next record.
  skip({1, 4, 3, 2, 1, 2, 1, 99}, 3);
  EXPECT_EQ(status.text(), "");
  InputRecord next(context.axsun);
  next.skip(4);
  EXPECT_EQ(next.integer(), 99);
}

TEST_F(RecordChains, BrokenChainsNameTheirCheck) {
  const struct {
    std::vector<int> counters;
    int blocks;
    int tagged;
    const char* code;
  } cases[] = {{{1}, 0, 0, "E 1 110"},       {{0}, 1, 0, "E 2 120"},       {{3, 2, 2}, 1, 0, "E 2 140"},
               {{3, 1, 1}, 1, 0, "E 2 130"}, {{3, 2, 1}, 1, 1, "E 2 115"}, {{3, 2, 1}, 1, 2, "E 2 125"},
               {{3, 2, 1}, 1, 3, "E 2 135"}};
  for (const auto& c : cases) {
    skip(c.counters, c.blocks, c.tagged);
    EXPECT_EQ(status.text(), dcdev(c.code));
    EXPECT_THAT(terminal(), HasSubstr("SKARB"));
  }
  // The block ends before its counter reaches 1.
  skip({3, 2}, 1);
  EXPECT_EQ(status.text(), "E--END OF FILE DURING READ");
}

}  // namespace
}  // namespace yarv::test

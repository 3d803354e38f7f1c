// The writers of whole headers, the copy of a header between files and the readers and writers of vector
// records make their echo lines, messages and statuses in memory. Every allocation that one of them makes is
// refused in turn, on a sound call and on one that is refused: each refusal is the routine's own allocation
// failure, traced under its name, and no std::bad_alloc leaves it. (This program's allocator can refuse one
// request: full_write_memory_test.cpp replaces it.)
#include <filesystem>
#include <functional>

#include "tests/files/header_file_test.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::header_files {
namespace {

using CopyAndPutMemory = HeaderFileTest;

TEST_F(CopyAndPutMemory, EveryAllocationIsTheRoutinesOwnFailure) {
  const std::string long_name(60, 'L');
  const std::string path(300, 'p');
  const std::vector<FixedText<30>> texts(3, FixedText<30>("a string of the header"));
  const std::vector<int> integers(12, 7);
  const std::vector<float> reals = counting(sizes({3, 4}));
  const ArrayLabels labels = trade_labels();
  const Dimensions7 shape = sizes({3, 2, 3});
  std::vector<float> few(18, 0.0f);
  few[4] = 5.0f;
  // The source of the copies: one header of each data type, an RL array stored sparse, and strings longer
  // than a copy can hold.
  written_by([&](int unit) {
    putcv(unit, "TEXT", texts, 1, 3, 30, long_name, status);
    putiv(unit, "INTS", integers, 1, {3, 4}, long_name, status);
    putrv(unit, "REAL", reals, 1, {3, 4}, long_name, status);
    put7re(unit, "LABL", counting(shape), ArrayBlock::whole(shape), &labels, long_name, false, status);
    put7r(unit, "BARE", counting(shape), ArrayBlock::whole(shape), long_name, false, status);
    qvbas1::writesparseha = true;
    put7r(unit, "THIN", few, ArrayBlock::whole(shape), long_name, true, status);
    qvbas1::writesparseha = false;
  });
  ASSERT_TRUE(status.blank()) << status.text();
  std::filesystem::rename("a.har", "source.har");
  write_records("long.har",
                {"LONG", description("1C", {1, 1025}), tagged_words({1, 1, 1}) + std::string(1025, 's')});
  std::vector<FixedText<8>> short_texts(3);
  std::vector<float> too_few(2);
  std::vector<int> two(2);
  write_records("vector.4b", {tagged_words({1, 5, 5, 1, 2, 3, 4, 5})});
  const auto check_failed = [](std::string_view code) { return std::string(trimmed(dcdev(code))); };
  struct Case {
    std::string_view routine;
    std::function<void(int from, int to)> call;
    std::string outcome;  // the status of the call when nothing is refused
    std::string_view source = "source.har";
    std::string_view data_of = "";  // a header whose data the source stands at when the call begins
    std::string_view type = "header";
  };
  const auto open_source = [&](const Case& c) {
    const int from = open_binary(c.source, "old", c.type);
    if (!c.data_of.empty()) {
      EXPECT_TRUE(ps4bfs(from, c.data_of, status));
      (void)rdr2hav2(from, c.data_of, {}, status);
      EXPECT_TRUE(status.blank()) << status.text();
    }
    return from;
  };
  const Case cases[] = {
      {"PUTCV", [&](int, int to) { putcv(to, "TEXT", texts, 1, 3, 30, long_name, status); }, ""},
      {"PUTIV",
       [&](int, int to) {
         putiv(to, "INTS", integers, 1, {3, 4}, long_name, status);
       },
       ""},
      {"PUTRV",
       [&](int, int to) {
         putrv(to, "REAL", reals, 1, {3, 4}, long_name, status);
       },
       ""},
      {"PUTRS",
       [&](int, int to) {
         putrs(to, "REAL", reals, {{3, 4}, 2, 1}, {2, 4}, long_name, status);
       },
       ""},
      {"PUTIS",
       [&](int, int to) {
         putis(to, "INTS", integers, {{3, 4}, 1, 2}, {3, 3}, long_name, status);
       },
       ""},
      {"PUTRM",
       [&](int, int to) {
         putrm(to, "REAL", reals, {3, 4}, {3, 4}, long_name, status);
       },
       ""},
      {"PUTIM",
       [&](int, int to) {
         putim(to, "INTS", integers, {3, 4}, {3, 4}, long_name, status);
       },
       ""},
      {"PUTCSHA", [&](int, int to) { putcsha(path, to, "PATH", long_name, 128, status); }, ""},
      {"QVTRHD", [&](int from, int to) { qvtrhd(from, "TEXT", to, status); }, ""},
      {"QVTRHD", [&](int from, int to) { qvtrhd(from, "INTS", to, status); }, ""},
      {"QVTRHD", [&](int from, int to) { qvtrhd(from, "REAL", to, status); }, ""},
      {"QVTRHD", [&](int from, int to) { qvtrhd(from, "LABL", to, status); }, ""},
      {"QVTRHD", [&](int from, int to) { qvtrhd(from, "BARE", to, status); }, ""},
      {"QVTRHD", [&](int from, int to) { qvtrhd(from, "THIN", to, status); }, ""},
      {"QVTRHD", [&](int from, int to) { qvtrhd(from, "NONE_OF_THESE_HEADERS", to, status); },
       "E-header \"NONE_OF_THESE_HEADERS\" not found"},
      {"QVTRHD", [&](int from, int to) { qvtrhd(from, "LONG", to, status); },
       "E-Cannot handle strings of length 1025", "long.har"},
      {"XMRCBD", [&](int from, int) { xmrcbd(from, "DIMTEXT", short_texts, 1, 30, status); },
       "E-ATTEMPT TO READ TOO MANY CHARACTERS", "source.har", "TEXT"},
      {"R1R1BD", [&](int from, int) { r1r1bd(from, "DIMREAL", too_few, 1, status); },
       "E-Parameter value problem", "source.har", "BARE"},
      {"RD1I1B", [&](int from, int) { rd1i1b(from, two, 1, status); }, check_failed("E 3 240"), "vector.4b",
       "", "unformatted"},
      {"WR1R1B", [&](int, int to) { wr1r1b(to, reals, 1, 12, status); }, ""},
      {"WR1R1B", [&](int, int to) { wr1r1b(to, reals, 1, -1, status); }, check_failed("E 1 130")},
      {"WR1IRB", [&](int, int to) { wr1irb(to, integers, reals, 2, 12, status); }, check_failed("E 1 140")},
      {"XMPWCB", [&](int, int to) { xmpwcb(to, texts, 1, 3, 31, status); }, check_failed("E 1 145")},
  };
  qvseha("on", status);
  qvbas1::echosparseheaderreadswrites = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.routine, " ", c.outcome));
    int refused = 0;
    for (std::size_t size = 1; size <= 1100; ++size) {
      status.clear();
      const int from = open_source(c);
      const int to = open_binary("copy.har", "new");
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(from, to); });
      const std::string said = take_terminal();
      Status closing;
      close_and_free(to, "keep", closing);
      close_and_free(from, "keep", closing);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0);
    status.clear();
    const int from = open_source(c);
    const int to = open_binary("copy.har", "new");
    c.call(from, to);
    EXPECT_EQ(status.text(), c.outcome);
    Status closing;
    close_and_free(to, "keep", closing);
    close_and_free(from, "keep", closing);
  }
}

}  // namespace
}  // namespace yarv::test::header_files

// The routines that put file facts into messages, echo headers, write history lines, hold texts as headers,
// write strings as headers, read strings and matrices by header and read real headers (whole, by their
// details or one slice of them) make their texts and lists in memory. Every allocation that one of them makes
// is refused in turn: each refusal is the routine's own allocation failure, traced under its name, and no
// std::bad_alloc leaves it. (This program's allocator can refuse one request: full_write_memory_test.cpp
// replaces it.)
#include <filesystem>
#include <functional>

#include "tests/files/real_array_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::real_arrays {
namespace {

using ReportTextMemory = RealArrayTest;

TEST_F(ReportTextMemory, EveryAllocationIsTheRoutinesOwnFailure) {
  const Dimensions7 shape = sizes({3, 1, 4});
  std::vector<float> target(12, -1.0f);
  std::vector<float> labelled_target(18, -1.0f);
  const std::vector<int> echoed_sizes{3, 4, 5, 6, 7};
  const std::vector<int> steps{2, 4, 6};
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "a line of more than fifteen characters\n";
  write_file("in", lines);
  const std::string long_text(300, 'p');
  const std::vector<std::string> strings(3, std::string(30, 's'));
  std::vector<FixedText<40>> names(3);
  std::vector<int> integers(12);
  std::vector<float> block(25);
  struct Case {
    std::string_view routine;
    std::function<void()> prepare;
    std::function<void()> call;
    std::function<void()> finish;
  };
  int text_unit = 0;
  int binary_unit = 0;
  int unit = 0;
  const auto open_text_and_binary = [&] {
    text_unit = open_binary("in", "old", "formatted");
    binary_unit = open_binary("binary", "new", "unformatted");
  };
  const auto close_text_and_binary = [&] {
    Status closing;
    close_and_free(text_unit, "keep", closing);
    close_and_free(binary_unit, "keep", closing);
  };
  const auto open_har = [&](std::string_view name, std::string_view word) {
    return [&, name, word] { unit = open_binary(name, word); };
  };
  const auto close_har = [&] {
    Status closing;
    close_and_free(unit, "keep", closing);
  };
  const Case cases[] = {
      {"RPRWHS", [] {}, [&] { rprwhs('r', 'r', echoed_sizes, "ABCD", 78, status); }, [] {}},
      {"ZGWHS", open_har("history.har", "new"), [&] { zgwhs(unit, "sl4", "yarv", steps, "gragg", status); },
       close_har},
      {"QVCPSZ", [] {},
       [&] {
         qvcpsz(7, {1000000, -1, 2000000, 3000000, 4, 5, 6}, {3000000, 5, 4000000, 1, 0, 2, 3}, status);
       },
       [] {}},
      {"QVDT4B", open_text_and_binary, [&] { qvdt4b({"tto4b", text_unit, binary_unit, "CMDF"}, status); },
       close_text_and_binary},
      {"FGR7CE", open_har("a.har", "old"),
       [&] { fgr7ce(unit, "ABCD", target, ArrayBlock::whole(sizes({3, 4})), {.echo = true}, status); },
       close_har},
      {"GTRVAD", open_har("a.har", "old"), [&] { gtrvad(unit, "ABCD", target, 1, true, status); }, close_har},
      {"GRVADE", open_har("s.har", "old"),
       [&] { grvade(unit, "ABCD", labelled_target, 1, {.echo = true, .labels_wanted = true}, status); }, close_har},
      {"GTRSLC", open_har("s.har", "old"), [&] { gtrslc(unit, "ABCD", "food", target, 1, status); }, close_har},
      {"GETRSC", open_har("m.har", "old"),
       [&] { getrsc(unit, "REAL", block, {{5, 5}, 2, 1}, {3, 4}, status); }, close_har},
      {"GETIMC", open_har("m.har", "old"), [&] { getimc(unit, "INTS", integers, {3, 4}, {3, 4}, status); },
       close_har},
      {"GETRVN", open_har("m.har", "old"), [&] { getrvn(unit, "REAL", target, 1, status); }, close_har},
      {"GETIVN", open_har("m.har", "old"), [&] { getivn(unit, "INTS", integers, 1, status); }, close_har},
      {"GETCVC", open_har("m.har", "old"), [&] { getcvc(unit, "TEXT", names, 1, 3, 40, status); }, close_har},
      {"GETCVN", open_har("m.har", "old"), [&] { getcvn(unit, "TEXT", names, 1, status); }, close_har},
      {"GETCVN", open_har("m.har", "old"), [&] { get_strings(unit, "TEXT", status); }, close_har},
      {"PUTCSHA", open_har("pieces.har", "new"),
       [&] { putcsha(long_text, unit, "XXPC", "pieces of a text", 128, status); }, close_har},
      {"PUTCV", open_har("strings.har", "new"),
       [&] { put_strings(unit, "XXST", strings, 40, "strings of a header", status); }, close_har},
      {"PUTCV", open_har("string.har", "new"),
       [&] { put_string(unit, "XXS1", long_text, 200, "one string of a header", status); }, close_har},
  };
  qvseha("on", status);
  qvscmf(true);
  qvbas1::cmdfil = std::string(100, 'c');
  const ArrayLabels labels = trade_labels();
  write(sizes({3, 2, 3}), counting(sizes({3, 2, 3})), &labels);
  std::filesystem::rename("a.har", "s.har");
  write(shape, counting(shape));
  // Long names, which are held in memory of their own as they are read.
  open_har("m.har", "new")();
  putrv(unit, "REAL", counting(shape), 1, {3, 4}, "a real matrix of three rows and four columns", status);
  putiv(unit, "INTS", std::vector<int>(12, 7), 1, {3, 4}, "an integer matrix of three rows", status);
  put_strings(unit, "TEXT", strings, 40, "three strings of forty characters", status);
  close_har();
  ASSERT_TRUE(status.blank()) << status.text();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      c.prepare();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      c.finish();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0);
    status.clear();
    c.prepare();
    c.call();
    c.finish();
    EXPECT_TRUE(status.blank()) << status.text();
  }
}

// The refusal of an unknown action makes its text in memory too: refused, that is also the routine's own
// allocation failure.
TEST_F(ReportTextMemory, TheRefusalOfAnUnknownActionIsTheRoutinesOwnFailure) {
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    status.clear();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { qvdt4b({"tto4c", 0, 0, "CMDF"}, status); });
    const std::string said = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(status.failed());
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVDT4B)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
}

// The refusals of the header echo and of the subscript text, the report of the check of the echo's count
// of sizes, the status that names a data type no description has and the notice of a number of dimensions
// that no description is written with are made in memory too: refused, that is also the routine's own
// allocation failure.
TEST_F(ReportTextMemory, TheRefusalOfAFaultyCallIsTheRoutinesOwnFailure) {
  const std::vector<int> one_size{2};
  const std::vector<int> eight_sizes{1, 2, 3, 4, 5, 6, 7, 8};
  const Description unknown_type{.type = "3X"};
  const Description three_dimensions{.type = "RE", .ndim = 3};
  const int unit = open_binary("described.har", "new");
  const struct {
    std::string_view routine;
    std::function<void()> call;
  } cases[] = {
      {"RPRWHS", [&] { rprwhs('x', 'i', one_size, "", 78, status); }},
      {"RPRWHS", [&] { rprwhs('r', 'r', eight_sizes, "ABCD", 78, status); }},
      {"QVCPSZ", [&] { qvcpsz(0, {1}, {1}, status); }},
      {"WriteR2HA7", [&] { writer2ha7(unit, "ABCD", unknown_type, status); }},
      {"WriteR2HA7", [&] { writer2ha7(unit, "ABCD", three_dimensions, status); }},
  };
  qvseha("on", status);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
  status.clear();
  qvbas1::qvinternalerroroccurred = false;
  close_and_free(unit, "keep", status);
  EXPECT_THAT(records_of("described.har"), testing::IsEmpty());
}

}  // namespace
}  // namespace yarv::test::real_arrays

// The full-form readers of real values hold a block's values in memory once its record is read, and the reader
// of set and element labelling holds the names it reads: a refusal of that memory is the reader's own
// allocation failure, with its trace line, not an exception past it.
#include <new>

#include "files/header_array/description.h"
#include "files/header_array/find_header.h"
#include "files/records/labelling_records.h"

#include "files/records/real_data_readers.h"
#include "tests/files/real_array_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::real_arrays {
namespace {

using FullReadMemory = RealArrayTest;

TEST_F(FullReadMemory, WithoutRoomForABlocksValuesTheReaderFailsWithItsTrace) {
  const int count = 1237;  // a size of request that nothing else on the way makes
  std::string values;
  for (int i = 1; i <= count; ++i) values += words({bits(static_cast<float>(i))});
  write_records("d.bin", {tagged_words({3, 7, count, 1, 1, 1, 1, 1, 1}),
                          tagged_words({2, 1, count, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
                          tagged_words({1}) + values});
  for (const std::string_view reader : {"RD7RM", "RD7RB1"}) {
    SCOPED_TRACE(reader);
    status.clear();
    take_terminal();
    std::vector<float> target(count, -1.0f);
    const int unit = open_binary("d.bin", "old", "unformatted");
    bool thrown = false;
    Dimensions7 found{};
    try {
      allocations::refused_size = std::size_t{count} * sizeof(float);
      found = reader == "RD7RM" ? rd7rm(unit, std::nullopt, target, sizes({count}), kOnes7, status)
                                : rd7rb1(unit, target, 1, status);
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    const bool refused = allocations::refused_size == 0;
    allocations::refused_size = 0;
    Status closing;
    close_and_free(unit, "keep", closing);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = terminal();
    EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
    EXPECT_THAT(said, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", reader, ")")));
    EXPECT_THAT(said, Not(HasSubstr("(E-Insufficient memory)")));
    EXPECT_EQ(found, sizes({count}));
    EXPECT_EQ(target.front(), -1.0f);
  }
}

// Every allocation that a reader of real values makes, full or sparse, is refused in turn.
TEST_F(FullReadMemory, EveryAllocationOfTheReadersOfValuesIsTheirOwnFailure) {
  const std::string values = words({bits(1), bits(2), bits(3)});
  write_records("full.bin", {tagged_words({3, 7, 3, 1, 1, 1, 1, 1, 1}),
                             tagged_words({2, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
                             tagged_words({1}) + values});
  write_records("sparse.bin",
                {tagged_words({2, 4, 4}) + std::string(80, ' '), tagged_words({1, 2, 2, 2, 3, bits(7), bits(8)})});
  for (const std::string_view reader : {"RD7RM", "RD7RB1", "RD7RS1", "RD7RSP"}) {
    SCOPED_TRACE(reader);
    const bool full = reader == "RD7RM" || reader == "RD7RB1";
    std::vector<float> target(3, -1.0f);
    const auto call = [&](int unit) {
      if (reader == "RD7RM") {
        rd7rm(unit, std::nullopt, target, sizes({3}), kOnes7, status);
      } else if (reader == "RD7RB1") {
        rd7rb1(unit, target, 1, status);
      } else if (reader == "RD7RS1") {
        rd7rs1(unit, target, sizes({3}), 1, status);
      } else {
        rd7rsp(unit, target, ArrayBlock::whole(sizes({3})), status);
      }
    };
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      const int unit = open_binary(full ? "full.bin" : "sparse.bin", "old", "unformatted");
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { call(unit); });
      const std::string said = take_terminal();
      Status closing;
      close_and_free(unit, "keep", closing);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", reader, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

// The same for the full form read from a direct-access work file: a record that has no memory to be read
// into, the file's buffer included, is the reader's lack of memory, not a record that could not be read.
TEST_F(FullReadMemory, EveryAllocationOfTheDirectAccessReaderIsItsOwnFailure) {
  const int writer = new_unit("WORK", status);
  ASSERT_TRUE(opdir(writer, "work", "new", "unformatted", {.integers = 20}, status));
  int record = 1;
  for (const std::string& bytes : {words({3, 7, 3, 1, 1, 1, 1, 1, 1}),
                                   words({2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, bits(5), bits(6)}),
                                   words({1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, bits(7)})}) {
    ASSERT_EQ(write_direct(writer, record++, bytes), iostat::ok);
  }
  close_and_free(writer, "keep", status);
  ASSERT_TRUE(status.blank()) << status.text();
  std::vector<float> target(3, -1.0f);
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    status.clear();
    const int unit = new_unit("WORK", status);
    ASSERT_TRUE(opdir(unit, "work", "old", "unformatted", {.integers = 20}, status)) << status.text();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { rd7rm(unit, 1, target, sizes({3}), kOnes7, status); });
    const std::string said = take_terminal();
    Status closing;
    close_and_free(unit, "keep", closing);
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
    EXPECT_THAT(said, Not(HasSubstr("Error reading record number"))) << said;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: RD7RM)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
  status.clear();
  const int unit = new_unit("WORK", status);
  ASSERT_TRUE(opdir(unit, "work", "old", "unformatted", {.integers = 20}, status));
  EXPECT_EQ(rd7rm(unit, 1, target, sizes({3}), kOnes7, status), sizes({3}));
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_THAT(target, ElementsAre(5, 6, 7));
  close_and_free(unit, "keep", status);
}

// The readers' reports of what they find wrong, and those of their failed reads, are made in memory as well:
// whatever allocation on the way of a refusal is refused, the reader ends with the refusal or with its own
// lack of memory, its trace line once, and nothing leaves it.
TEST_F(FullReadMemory, EveryAllocationOfTheReadersReportsIsTheirOwnFailure) {
  const std::string three = words({bits(1), bits(2), bits(3)});
  const std::string dimensions = words({3, 7, 3, 1, 1, 1, 1, 1, 1});
  const std::string ranges = tagged_words({2, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  const std::string runs = tagged_words({1, 2, 2, 2, 3, bits(7), bits(8)});
  const auto sparse_head = [](int nonzeros, int kind_int, int kind_real) {
    return tagged_words({nonzeros, kind_int, kind_real}) + std::string(80, ' ');
  };
  const struct {
    std::string_view name;
    bool full;
    Records records;
    int start;                                // of the 3 values in an array of 5
    std::string_view refusal;                 // the status when no memory is refused
    std::string_view refusal_of_rd7rsp = "";  // when that of RD7RSP is another
  } cases[] = {
      {"no room",
       true,
       {"    " + dimensions, ranges, tagged_words({1}) + three},
       4,
       "E-Not enough room in array"},
      {"a tag that is not blank",
       true,
       {"x   " + dimensions, ranges, tagged_words({1}) + three},
       1,
       "E-Expected blanks not found"},
      {"eight dimensions",
       true,
       {tagged_words({3, 8, 3, 1, 1, 1, 1, 1, 1, 1}), ranges, tagged_words({1}) + three},
       1,
       "E-DIM out of range"},
      {"records out of sequence",
       true,
       {"    " + dimensions, tagged_words({3, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
        tagged_words({1}) + three},
       1,
       "E-NREC not as expected"},
      {"an end of file", true, {"    " + dimensions, ranges}, 1, "E--END OF FILE DURING READ"},
      {"integers of another kind", false, {sparse_head(2, 8, 4), runs}, 1, "E - Wrong KIND_INT on file"},
      {"reals of another kind", false, {sparse_head(2, 4, 8), runs}, 1, "E - Wrong KIND_REAL on file"},
      {"no room", false, {sparse_head(2, 4, 4), runs}, 4, "E-Not enough room in array"},
      {"positions out of order",
       false,
       {sparse_head(2, 4, 4), tagged_words({1, 2, 2, 3, 2, bits(7), bits(8)})},
       1,
       "",
       "E-Have not used all NumNZThisHA values"},
      {"an end of file", false, {sparse_head(2, 4, 4)}, 1, "E-Number of non-zero values is out of range"},
      {"a failed read", false, {sparse_head(2, 4, 4), tagged_words({1, 2, 2, 2})}, 1, "E-Read error"},
  };
  for (const auto& one : cases) {
    write_records("d.bin", one.records);
    const auto readers = one.full ? std::vector<std::string_view>{"RD7RM", "RD7RB1"}
                                  : std::vector<std::string_view>{"RD7RS1", "RD7RSP"};
    for (const std::string_view reader : readers) {
      SCOPED_TRACE(concat(one.name, ", ", reader));
      const std::string_view refusal =
          reader == "RD7RSP" && !one.refusal_of_rd7rsp.empty() ? one.refusal_of_rd7rsp : one.refusal;
      std::vector<float> target(5, -1.0f);
      const auto call = [&](int unit) {
        if (reader == "RD7RM") {
          rd7rm(unit, std::nullopt, target, sizes({5}), sizes({one.start}), status);
        } else if (reader == "RD7RB1") {
          rd7rb1(unit, target, one.start, status);
        } else if (reader == "RD7RS1") {
          rd7rs1(unit, target, sizes({3}), one.start, status);
        } else {
          rd7rsp(unit, target, {sizes({5}), sizes({one.start}), sizes({3})}, status);
        }
      };
      int refused = 0;
      for (std::size_t size = 0; size <= 1024; ++size) {
        status.clear();
        const int unit = open_binary("d.bin", "old", "unformatted");
        take_terminal();
        // Size 0 refuses nothing: the reader's refusal as it is without a lack of memory.
        const allocations::Refusal refused_memory = allocations::refuse_allocation(size, [&] { call(unit); });
        const std::string said = take_terminal();
        Status closing;
        close_and_free(unit, "keep", closing);
        if (size == 0) {
          ASSERT_EQ(status.text(), refusal) << said;
        } else if (!refused_memory.used) {
          continue;
        } else {
          ++refused;
        }
        SCOPED_TRACE(size);
        EXPECT_FALSE(refused_memory.thrown);
        if (!status.failed()) continue;
        if (size > 0 && status.text() != refusal) {
          EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
        }
        EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", reader, ")")), 1) << said;
      }
      EXPECT_GT(refused, 0);
    }
  }
}

// The labelling reader passes over labels that are not wanted with reads and reports of its own: a refusal of
// the memory of any of them, on a file that ends within the labelling, is its own lack of memory with its
// trace lines, as when the labels are kept.
TEST_F(FullReadMemory, EveryAllocationOfTheLabellingReadersReportsIsItsOwnFailure) {
  const Dimensions7 shape = sizes({3, 2, 3});
  const ArrayLabels labels = trade_labels();
  const Records good = write(shape, counting(shape), &labels);
  ASSERT_TRUE(status.blank()) << status.text();
  // The header, its description, the labelling record and the blocks of REG and of COM.
  ASSERT_EQ(good.size(), 8u);
  Records unexpected_code = good;
  unexpected_code[2].replace(unexpected_code[2].find("kkk"), 3, "kxk");
  const struct {
    std::string_view name;
    Records records;
    bool kept;
    std::string_view refusal;
  } cases[] = {
      {"no labelling record", Records(good.begin(), good.begin() + 2), false, "E--END OF FILE DURING READ"},
      {"no labelling record", Records(good.begin(), good.begin() + 2), true, "E--END OF FILE DURING READ"},
      {"no second block", Records(good.begin(), good.begin() + 4), false, "E--END OF FILE DURING READ"},
      // A block kept must fit in what is left of the file before room is made for its names.
      {"no second block", Records(good.begin(), good.begin() + 4), true,
       "E-Size problem (known elements case)"},
      {"a code that is none", unexpected_code, true, "E-Unexpected RDELST x"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(concat(one.name, one.kept ? ", kept" : ", passed over"));
    write_records("a.har", one.records);
    int refused = 0;
    for (std::size_t size = 0; size <= 1024; ++size) {
      status.clear();
      const int unit = open_binary("a.har", "old");
      ASSERT_TRUE(ps4bfs(unit, "ABCD", status));
      const Description description = rdr2hav2(unit, "ABCD", {.long_headers = false}, status);
      ASSERT_TRUE(status.blank()) << status.text();
      take_terminal();
      ArrayLabels read;
      ArrayLabels* const into = one.kept ? &read : nullptr;
      // Size 0 refuses nothing: the reader's refusal as it is without a lack of memory.
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { rdhase(unit, description, into, status); });
      const std::string said = take_terminal();
      Status closing;
      close_and_free(unit, "keep", closing);
      if (size == 0) {
        ASSERT_EQ(status.text(), one.refusal) << said;
      } else if (!refusal.used) {
        continue;
      } else {
        ++refused;
      }
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      ASSERT_TRUE(status.failed());
      if (size > 0 && status.text() != one.refusal) {
        EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
      }
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: RDHSE)"), 1) << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: RDHASE)"), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

// Every allocation that the labelling reader makes is refused in turn, for labels with a set used twice and with
// a single element, kept and passed over.
TEST_F(FullReadMemory, EveryAllocationOfTheLabellingReaderIsItsOwnFailure) {
  ArrayLabels single = trade_labels();
  single.arguments[1] = {"COM", 'e', 2, 5};
  const struct {
    ArrayLabels labels;
    Dimensions7 shape;
    bool kept;
  } cases[] = {{trade_labels(), sizes({3, 2, 3}), true},
               {single, sizes({3, 1, 3}), true},
               {trade_labels(), sizes({3, 2, 3}), false}};
  for (const auto& [labels, shape, kept] : cases) {
    SCOPED_TRACE(::testing::PrintToString(shape) + (kept ? " kept" : " passed over"));
    write(shape, counting(shape), &labels);
    ASSERT_TRUE(status.blank()) << status.text();
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      const int unit = open_binary("a.har", "old");
      ASSERT_TRUE(ps4bfs(unit, "ABCD", status));
      const Description description = rdr2hav2(unit, "ABCD", {.long_headers = false}, status);
      ASSERT_TRUE(status.blank()) << status.text();
      take_terminal();
      ArrayLabels read;
      ArrayLabels* const into = kept ? &read : nullptr;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { rdhase(unit, description, into, status); });
      const std::string said = take_terminal();
      Status closing;
      close_and_free(unit, "keep", closing);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: RDHSE)"), 1) << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: RDHASE)"), 1) << said;
    }
    if (kept) {
      EXPECT_GT(refused, 0);
    }
  }
}

}  // namespace
}  // namespace yarv::test::real_arrays

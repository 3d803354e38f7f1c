#include <filesystem>
#include <functional>

#include "tests/files/real_array_fixture.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/nearly_full_log.h"

namespace yarv::test::real_arrays {
namespace {

using RealArrayReader = RealArrayTest;

ArrayLabels labels_for(std::initializer_list<int> set_sizes) {
  ArrayLabels labels{.coefficient = "COEF"};
  for (const int size : set_sizes) {
    const std::string set = "S" + std::to_string(labels.arguments.size());
    labels.arguments.push_back({set, 'k', 0, static_cast<int>(labels.stel.size()) + 1});
    for (int i = 0; i < size; ++i) labels.stel.push_back(set + "_" + std::to_string(i));
  }
  return labels;
}

TEST_F(RealArrayReader, LabelledArraysReadBackExactly) {
  const std::initializer_list<std::initializer_list<int>> shapes{
      {},        {0},          {2500},          {3, 0, 2},          {130, 100},
      {2, 3, 4}, {3, 1, 2, 5}, {2, 2, 3, 2, 2}, {5, 4, 3, 4, 5, 9}, {2, 3, 2, 3, 2, 3, 60}};
  for (const auto& set_sizes : shapes) {
    for (const auto& [version, step] : {std::pair{'n', 1u}, {'n', 3u}, {'a', 1u}, {'a', 3u}}) {
      const Dimensions7 shape = sizes(set_sizes);
      SCOPED_TRACE(::testing::PrintToString(std::tuple(shape, version, step)));
      qvbas1::writehav2char = version;
      const ArrayLabels labels = labels_for(set_sizes);
      const std::vector<float> values = counting(shape, step);
      write(shape, values, &labels);
      ASSERT_TRUE(status.blank()) << terminal();
      for (const Reader reader : kReaders) {
        ASSERT_EQ(read(reader, shape), values);
        ASSERT_TRUE(status.blank()) << terminal();
        EXPECT_EQ(header.sizes, shape);
        EXPECT_EQ(header.long_name, "long name");
        EXPECT_EQ(header.labels.coefficient, "COEF");
        EXPECT_EQ(header.labels.stel, labels.stel);
        ASSERT_EQ(header.labels.arguments.size(), set_sizes.size());
        for (std::size_t k = 0; k < set_sizes.size(); ++k) {
          EXPECT_EQ(header.labels.arguments[k].stname, labels.arguments[k].stname);
          EXPECT_EQ(header.labels.arguments[k].elad, labels.arguments[k].elad);
        }
      }
      std::vector<float> unlabelled(values.size());
      with_file("old", [&](int unit) { gtrvad(unit, "abcd", unlabelled, 1, false, status); });
      EXPECT_EQ(unlabelled, values);
    }
  }
}

TEST_F(RealArrayReader, ArgumentsShareASetAndKeepSingleElements) {
  ArrayLabels labels = trade_labels();
  labels.arguments[1] = {"COM", 'e', 2, 5};
  write(sizes({3, 1, 3}), counting(sizes({9})), &labels);
  read(Reader::block, sizes({3, 3}));
  EXPECT_THAT(header.labels.stel, ElementsAre("USA", "EU", "ROW", "mnfc"));
  EXPECT_EQ(header.labels.arguments.at(1).elad, 4);
  EXPECT_EQ(header.labels.arguments.at(1).element, 2);
  EXPECT_EQ(header.labels.arguments.at(2).elad, 1);
}

TEST_F(RealArrayReader, EveryFormFillsJustTheBlock) {
  const std::vector<float> values{1, 0, 0, 4};
  const auto forms = {sizes({2, 2}), sizes({2, 1, 2})};
  const auto expect_block = [&](const Dimensions7& starts, std::size_t first) {
    std::vector<float> expected(18, -1);
    for (std::size_t i = 0; i < 4; ++i) expected[first + i % 2 + 3 * (i / 2)] = values[i];
    const ArrayBlock block{sizes({3, 3, 2}), starts, sizes({2, 2})};
    std::vector<float> plain(18, -1), mapped(18, -1);
    with_file("old", [&](int unit) {
      fgtr7c(unit, "ABCD", plain, block, false, status);
      fgr7cess(unit, "ABCD", mapped, block, {}, {}, status);
    });
    EXPECT_EQ(plain, expected) << terminal();
    EXPECT_EQ(mapped, expected) << terminal();
  };
  for (const float sparse_up_to : {0.0f, 1.0f}) {
    qvbas1::sparsehamaxfraction = sparse_up_to;
    for (const Dimensions7& shape : forms) {
      write(shape, values);
      expect_block(sizes({2, 2, 2}), 13);
    }
  }
  with_file("new", [&](int unit) { putrv(unit, "ABCD", values, 1, {2, 2}, "", status); });
  expect_block(sizes({2, 2, 1}), 4);
  expect_block(sizes({1, 1, 2}), 9);
}

TEST_F(RealArrayReader, LongMatrixColumnsAndEmptyMatrices) {
  for (const MatrixSize size : {MatrixSize{9000, 2}, {100, 200}, {0, 5}, {5, 0}}) {
    const Dimensions7 shape = sizes({size.rows, size.columns});
    with_file("new", [&](int unit) { putrv(unit, "ABCD", counting(shape), 1, size, "", status); });
    for (const Reader reader : kReaders) {
      EXPECT_EQ(read(reader, shape), counting(shape));
      EXPECT_TRUE(status.blank()) << terminal();
    }
  }
}

TEST_F(RealArrayReader, FollowsChainsOfSubsetsAndOffsets) {
  write(sizes({2, 2}), {1, 2, 3, 4});
  // Dimension 1: subset 2 lies in subset 1, which lies in the set. Dimension 2: subset 3 starts one later.
  const std::vector<int> subsets{2, 1, 3}, ssmpst{1, 4, 0}, ssios{0, 0, 1};
  const auto read_with = [&](const std::vector<int>& ssmp) {
    std::vector<float> array(12);
    with_file("old", [&](int unit) {
      fgr7cess(unit, "ABCD", array, {sizes({4, 3}), kOnes7, sizes({2, 2})},
               {{2, -1}, subsets, ssmp, ssmpst, ssios}, {}, status);
    });
    return array;
  };
  EXPECT_THAT(read_with({1, 3, 4, 3, 1}), ElementsAre(0, 0, 0, 0, 2, 0, 0, 1, 4, 0, 0, 3));
  for (const auto& bad : {std::vector{1, 3, 5, 3, 1}, {0, 3, 4, 3, 1}, {1, 3, 4, 3}, {1, 3, 4, 9, 1}}) {
    EXPECT_EQ(read_with(bad), std::vector<float>(12));
    EXPECT_EQ(status.text(), "E-Index outside the array");
  }
}

// Up to 60 subset maps in all are followed; one more is the reader's own limit, which it reports as the
// program's fault. Each of the maps here shifts dimension 2 by an offset of 0 or 1.
TEST_F(RealArrayReader, FollowsAtMostSixtySubsetMaps) {
  write(sizes({2}), {1, 2});
  const std::vector<int> ssmp{1}, ssmpst{1, 1}, ssios{0, 1};
  const struct {
    int maps;
    int shifted;
    std::string_view reason;
  } cases[] = {{60, 0, ""}, {60, 2, ""}, {61, 0, "E-DimSSMPSK in RD7RBSS is too small"}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.maps);
    const int maps = entry.maps;
    std::vector<int> subsets(static_cast<std::size_t>(maps), 1);
    std::fill_n(subsets.begin(), entry.shifted, 2);
    std::vector<float> array(2 * 3, -1.0f);
    take_terminal();
    with_file("old", [&](int unit) {
      fgr7cess(unit, "ABCD", array, {sizes({2, 3}), kOnes7, sizes({2})},
               {{0, -maps}, subsets, ssmp, ssmpst, ssios}, {}, status);
    });
    EXPECT_EQ(status.text(), entry.reason);
    if (entry.reason.empty()) {
      std::vector<float> expected(6, -1.0f);
      expected[static_cast<std::size_t>(2 * entry.shifted)] = 1;
      expected[static_cast<std::size_t>(2 * entry.shifted + 1)] = 2;
      EXPECT_EQ(array, expected);
    } else {
      EXPECT_THAT(terminal(), HasSubstr("DimSSMPSK=60, Number of subset maps is 61"));
      EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: RD7RBSS)"));
      EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: FGR7CESS)"));
      EXPECT_EQ(array, std::vector<float>(6, -1.0f));
    }
  }
}

TEST_F(RealArrayReader, RefusesHeadersThatDoNotSuit) {
  with_file("new", [&](int unit) {
    put7r(unit, "ABCD", counting(sizes({12})), ArrayBlock::whole(sizes({3, 4})), "", false, status);
    put7r(unit, "NONE", {}, ArrayBlock::whole(sizes({3, 0})), "", false, status);
    putiv(unit, "INTS", std::vector{1}, 1, {1, 1}, "", status);
  });
  std::vector<float> array(16);
  const auto refusal = [&](std::string_view name, const ArrayBlock& block) {
    with_file("old", [&](int unit) { fgtr7c(unit, name, array, block, false, status); });
    return std::string(status.text());
  };
  EXPECT_EQ(refusal("GONE", {}), "E-HEADER NOT FOUND");
  EXPECT_EQ(refusal("ABCDE", {}), "E-UNEXPECTED HEADER LENGTH");
  EXPECT_EQ(refusal("INTS", {}), "E-Unexpected data type");
  // What was found, and where, are two lines.
  EXPECT_THAT(terminal(), HasSubstr("\n  Expected real data, found integer data\n   at header 'INTS'.\n"));
  EXPECT_EQ(refusal("ABCD", ArrayBlock::whole(sizes({4, 3}))), "E-Unexpected amount of data");
  EXPECT_EQ(refusal("NONE", ArrayBlock::whole(sizes({3}))), "E-Unexpected amount of data");
  EXPECT_EQ(refusal("ABCD", {sizes({4, 4}), sizes({3}), sizes({3, 4})}),
            "E-INSUFFICIENT MEMORY TO READ DATA");

  with_file("old", [&](int unit) { gtrvad(unit, "ABCD", array, 6, false, status); });
  EXPECT_EQ(status.text(), "E-Insufficient room allocated in memory");
  EXPECT_THAT(terminal(), HasSubstr("Found array of size 3x4 [ie, 12 values] at header \"ABCD\"."));
  with_file("old", [&](int unit) { gtrvad(unit, "ABCD", array, 5, true, status); });
  EXPECT_THAT(array, ElementsAre(0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
  EXPECT_THAT(terminal(), HasSubstr("(Read real array, size 3x4, header \"ABCD\".)"));
}

// A header of integers whose report cannot be written: the block readers and the vector reader, of a file of
// the program's or of the user's, end with the write error, traced through the reader once, and do not
// replace it with their refusal of the data type.
TEST_F(RealArrayReader, ARefusedTypeWhoseReportCannotBeWrittenEndsWithTheWriteError) {
  with_file("new", [&](int unit) { putiv(unit, "INTS", std::vector{1}, 1, {1, 1}, "", status); });
  ASSERT_TRUE(status.blank()) << status.text();
  std::vector<float> array(4, -1.0f);
  const ArrayBlock block = ArrayBlock::whole(sizes({1}));
  const struct {
    std::string_view routine;
    std::string_view refusal;  // when the report is written
    std::function<void(int)> read;
  } readers[] = {
      {"FGR7CE", "E-Unexpected data type", [&](int unit) { fgr7ce(unit, "INTS", array, block, {}, status); }},
      {"FGR7CESS", "E-Unexpected data type",
       [&](int unit) { fgr7cess(unit, "INTS", array, block, {}, {}, status); }},
      {"GRVDET", "E--UNEXPECTED DATA TYPE", [&](int unit) { grvdet(unit, "INTS", {}, status); }},
      {"GRVDET", "E--UNEXPECTED DATA TYPE",
       [&](int unit) { grvdet(unit, "INTS", {.users_file = true}, status); }},
  };
  constexpr std::string_view line = "Expected real data, found integer data";
  // Each reader starts from a reset process, for the read that measures the LOG and for the one that fills
  // it.
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.routine);
    reset_all_state();
    status.clear();
    const std::int64_t room = room_halfway_into(
        line, [&] { with_file("old", reader.read); }, status, reader.refusal);
    ASSERT_GE(room, 0);
    reset_all_state();
    status.clear();
    take_terminal();
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      with_file("old", reader.read);
    }
    const std::string shown = take_terminal();
    expect_traced_last_and_once(routines_traced_at_full_log(shown, status, line), reader.routine, shown);
  }
}

// The vector reader echoes what it read, except the headers that describe the file itself, and says that it
// reads a sparse header only when the run asks for that.
TEST_F(RealArrayReader, TheVectorReaderEchoesOrdinaryHeadersOnly) {
  with_file("new", [&](int unit) {
    putrv(unit, "MATX", counting(sizes({12})), 1, {3, 4}, "", status);
    putrv(unit, "XXAB", counting(sizes({2})), 1, {2, 1}, "", status);
    putrv(unit, "xxcd", counting(sizes({2})), 1, {2, 1}, "", status);
    qvbas1::writesparseha = true;
    std::vector<float> sparse(20);
    sparse[3] = 4;
    put7r(unit, "SPAR", sparse, ArrayBlock::whole(sizes({4, 5})), "", false, status);
    qvbas1::writesparseha = false;
  });
  ASSERT_TRUE(status.blank()) << terminal();
  const struct {
    std::string header;
    bool sparse_echo;
    std::string line;  // empty: no echo line
  } cases[] = {
      {"MATX", false, R"((Read real array, size 3x4, header "MATX".))"},
      {"XXAB", false, ""},
      {"xxcd", false, ""},
      {"SPAR", false, R"((Read real array, size 4x5, header "SPAR".))"},
      {"SPAR", true, R"( [Reading sparse header "SPAR".])"},
  };
  for (const auto& [name, sparse_echo, line] : cases) {
    SCOPED_TRACE(name);
    qvbas1::echosparseheaderreadswrites = sparse_echo;
    const std::size_t before = terminal().size();
    std::vector<float> values(20, -1.0f);
    const std::string header = name;
    with_file("old", [&](int unit) { gtrvad(unit, header, values, 1, true, status); });
    ASSERT_TRUE(status.blank()) << terminal();
    const std::string written = terminal().substr(before);
    if (line.empty()) {
      EXPECT_THAT(written, Not(HasSubstr("(Read real array")));
    } else {
      EXPECT_THAT(written, HasSubstr(line));
    }
    EXPECT_EQ(written.find("Reading sparse header") != std::string::npos, sparse_echo);
    EXPECT_EQ(values[name == "SPAR" ? 3 : 1], name == "SPAR" ? 4.0f : 2.0f);
  }
}

// Labels come back only from an "RE" header read with labels wanted; an unlabelled header or a read that
// passes over the labels gives them empty, with both flags false. A sparse header read into a block says so,
// when the run asks, before its values are echoed.
TEST_F(RealArrayReader, TheBlockReaderGivesLabelsOnlyWhenItHasThemAndWanted) {
  const Dimensions7 shape = sizes({3, 1, 4});
  const ArrayLabels labels = labels_for({3, 1, 4});
  const struct {
    bool labelled, wanted, sparse;
  } cases[] = {{false, true, false}, {true, false, false}, {true, true, false}, {false, false, true},
               {true, true, true}};
  for (const auto& [labelled, wanted, sparse] : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::tuple(labelled, wanted, sparse)));
    qvbas1::writesparseha = sparse;
    qvbas1::sparsehamaxfraction = sparse ? 1.0f : 0.0f;
    qvbas1::echosparseheaderreadswrites = true;
    std::vector<float> values = counting(shape, 3);
    write(shape, values, labelled ? &labels : nullptr);
    std::vector<float> target(12, -1.0f);
    const std::size_t before = terminal().size();
    const bool labels_wanted = wanted;
    with_file("old", [&](int unit) {
      header = fgr7ce(unit, "ABCD", target, ArrayBlock::whole(sizes({3, 4})),
                      {.echo = true, .labels_wanted = labels_wanted}, status);
    });
    ASSERT_TRUE(status.blank()) << terminal();
    EXPECT_EQ(target, values);
    EXPECT_EQ(header.sizes, shape);
    EXPECT_EQ(header.storage, sparse ? "SPSE" : "FULL");
    if (labelled && wanted) {
      EXPECT_EQ(header.labels.coefficient, "COEF");
      EXPECT_EQ(header.labels.stel, labels.stel);
    } else {
      EXPECT_FALSE(header.labels.trailing_ones);
      EXPECT_FALSE(header.labels.element_information);
      EXPECT_EQ(header.labels.coefficient, "");
      EXPECT_TRUE(header.labels.arguments.empty());
      EXPECT_TRUE(header.labels.stel.empty());
    }
    const std::string written = terminal().substr(before);
    const std::size_t announced = written.find(R"( [Reading sparse header "ABCD".])");
    const std::size_t echoed = written.find(R"((Read real array, size 3x1x4, header "ABCD".))");
    EXPECT_NE(echoed, std::string::npos) << written;
    EXPECT_EQ(announced != std::string::npos, sparse) << written;
    if (sparse) {
      EXPECT_LT(announced, echoed);
    }
  }
}

// The long name of a header read with its details is held in 70 characters, the room that every caller has for
// it, even when a version-2 description gives a longer one.
TEST_F(RealArrayReader, TheLongNameReadWithTheDetailsIsHeldInSeventyCharacters) {
  qvbas1::writehav2char = 'y';
  const std::string seventy(70, 'n');
  for (const std::string& long_name : {seventy + "beyond", seventy, std::string("short")}) {
    SCOPED_TRACE(long_name);
    with_file("new", [&](int unit) { putrv(unit, "ABCD", counting(sizes({2})), 1, {2, 1}, long_name, status); });
    ASSERT_TRUE(status.blank()) << terminal();
    std::vector<float> values(2);
    RealHeader found;
    with_file("old", [&](int unit) { found = gtrvad(unit, "ABCD", values, 1, false, status); });
    ASSERT_TRUE(status.blank()) << terminal();
    EXPECT_EQ(found.long_name, long_name.substr(0, 70));
    EXPECT_THAT(values, ElementsAre(1, 2));
  }
}

// A "2R" matrix goes column by column from the start position on, and only where there is room.
TEST_F(RealArrayReader, AMatrixGoesIntoTheVectorFromItsStart) {
  with_file("new", [&](int unit) {
    putrv(unit, "MATX", counting(sizes({12})), 1, {3, 4}, "a matrix", status);
    putiv(unit, "INTS", std::vector{1}, 1, {1, 1}, "", status);
  });
  std::vector<float> room(16, -1.0f);
  RealHeader found;
  with_file("old", [&](int unit) { found = gtrvad(unit, "MATX", room, 5, false, status); });
  ASSERT_TRUE(status.blank()) << terminal();
  EXPECT_THAT(room, ElementsAre(-1, -1, -1, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
  EXPECT_EQ(found.sizes, sizes({3, 4}));
  EXPECT_EQ(found.long_name, "a matrix");

  std::vector<float> short_of_one(15, -1.0f);
  with_file("old", [&](int unit) { gtrvad(unit, "MATX", short_of_one, 5, false, status); });
  EXPECT_EQ(status.text(), "E-Insufficient room allocated in memory");
  EXPECT_THAT(terminal(), HasSubstr("Found array of size 3x4 [ie, 12 values] at header \"MATX\".\n"
                                    "     You are attempting to read this into an array in memory\n"
                                    "      of size 15 starting from position 5.\n"));
  EXPECT_EQ(short_of_one, std::vector<float>(15, -1.0f));

  with_file("old", [&](int unit) { gtrvad(unit, "INTS", room, 1, false, status); });
  EXPECT_EQ(status.text(), "E--UNEXPECTED DATA TYPE");
  EXPECT_THAT(terminal(), HasSubstr("Expected real data, found integer data\n   at header 'INTS'."));
}

class DamagedRealArray : public RealArrayTest {
 protected:
  // Every reader (or each of those named) must refuse the records once word `word` (0 is the tag) of one of
  // them has the value.
  void expect_refused(Records records, std::size_t record, std::size_t word, int value,
                      std::string_view reason = "E", std::span<const Reader> readers = kReaders) {
    SCOPED_TRACE(::testing::PrintToString(std::tuple(record, word, value)));
    records.at(record).replace(4 * word, 4, words({value}));
    expect_refused(records, reason, readers);
  }

  void expect_refused(const Records& records, std::string_view reason,
                      std::span<const Reader> readers = kReaders) {
    write_records("a.har", records);
    for (const Reader reader : readers) {
      read(reader, shape);
      EXPECT_THAT(std::string(status.text()), ::testing::StartsWith(std::string(reason)));
    }
  }

  // Writes an array of this shape holding 1, 2, 3 and on: as a 2R matrix, or as RE in full or sparse form as
  // the sparse limit chooses; gives back its values.
  std::vector<float> write_array(const Dimensions7& form, float sparse_up_to, bool matrix) {
    shape = form;
    qvbas1::sparsehamaxfraction = sparse_up_to;
    const std::vector<float> values = counting(shape);
    if (matrix) {
      with_file("new", [&](int unit) { putrv(unit, "ABCD", values, 1, {shape[0], shape[1]}, "", status); });
    } else {
      write(shape, values);
    }
    return values;
  }

  Dimensions7 shape = sizes({7997});
};

TEST_F(DamagedRealArray, FullForm) {
  const Records good = write(shape, counting(shape));
  expect_refused(good, 1, 22, -1);
  expect_refused(good, 2, 0, 1, "E-Expected blanks not found");
  expect_refused(good, 2, 1, 7, "E-NREC not as expected");
  expect_refused(good, 2, 2, 8, "E-DIM out of range");
  expect_refused(good, 2, 2, 3, "E-Unexpected value of DIM");
  expect_refused(good, 2, 3, 7996);
  expect_refused(good, 3, 2, 2, "E-Start pos problem");
  // The reader through subsets checks a block's start and its records first (see the test that follows).
  constexpr std::array kReadersOfTheDataPart{Reader::block, Reader::vector};
  expect_refused(good, 3, 2, -2147483647, "E-Block ranges lie outside the array", kReadersOfTheDataPart);
  expect_refused(good, 5, 2, 7996, "E-Start/end pos problem");
  expect_refused(good, 5, 3, 7998, "E-Block ranges lie outside the array", kReadersOfTheDataPart);
  expect_refused(good, 6, 1, 2, "E-NREC not as expected");

  // The last values record short of its one value, and with one value more: every reader takes the values of
  // the block as far as the record has them, fails on a record too short and ignores what follows them.
  for (const auto& [length, block, vector] : {std::tuple{8u, "E-Read error", "E--READ ERROR"}, {16u, "", ""}}) {
    Records records = good;
    records.back().resize(length);
    write_records("a.har", records);
    for (const auto& [reader, reason] : {std::pair{Reader::block, std::string_view(block)},
                                         {Reader::mapped, std::string_view(block)},
                                         {Reader::vector, std::string_view(vector)}}) {
      SCOPED_TRACE(::testing::PrintToString(std::tuple(length, reason)));
      const std::vector<float> values = read(reader, shape);
      EXPECT_EQ(status.text(), reason) << terminal();
      if (reason.empty()) {
        EXPECT_EQ(values, counting(shape));
      }
    }
  }
  Records first_block_only(good.begin(), good.begin() + 5);
  expect_refused(first_block_only, "E--END OF FILE DURING READ");
  for (int i = 0; i < 3; ++i) first_block_only[2 + i].replace(4, 4, words({3 - i}));
  expect_refused(first_block_only, "E");
}

// The reader through subsets checks where a block of the full form starts before the counter of its ranges
// record, and makes sure that the block also ends within the array only once its values record has been read
// and checked: a block that starts wrongly is refused for its start, and a record that fails a check of its
// own is refused for that, even when the block's ranges reach beyond the array.
TEST_F(DamagedRealArray, TheReaderThroughSubsetsChecksWhereABlockStartsFirstAndWhereItEndsLast) {
  const Records good = write(shape, counting(shape));
  struct Change {
    std::size_t record, word;
    int value;
  };
  const struct {
    std::vector<Change> changes;
    std::string_view reason;
  } cases[] = {
      // The first block, starting far before the array.
      {{{3, 2, -2147483647}}, "E-Start pos problem"},
      // The last block, ending beyond the array: its values record is short of the two values counted.
      {{{5, 3, 7998}}, "E-Read error"},
      // The same block, with the counter of its ranges record wrong too.
      {{{5, 3, 7998}, {5, 1, 7}}, "E-NREC not as expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Records records = good;
    for (const Change& change : c.changes) {
      records.at(change.record).replace(4 * change.word, 4, words({change.value}));
    }
    write_records("a.har", records);
    read(Reader::mapped, shape);
    EXPECT_EQ(status.text(), c.reason) << terminal();
  }
  write_records("a.har", good);
  EXPECT_EQ(read(Reader::mapped, shape), counting(shape)) << terminal();
}

// The number of values that a block's ranges state is the product of their lengths, sign included: a product
// below 1 leaves the block no values to use, and one of 0 is what an empty array's block must state.
TEST_F(DamagedRealArray, TheReaderThroughSubsetsCountsABlockByTheProductOfItsRanges) {
  struct Change {
    std::size_t record, word;
    int value;
  };
  const struct {
    Dimensions7 shape;
    std::vector<Change> changes;
    std::string_view status;
  } cases[] = {
      // The last block, one of its lengths -1: a product below 1.
      {sizes({7997}), {{5, 3, 7995}}, "E-Expect some to be unused"},
      // Two lengths of -1: a product of 1, and ranges that lie outside the array.
      {sizes({7997}), {{5, 3, 7995}, {5, 5, -1}}, "E-Block ranges lie outside the array"},
      // The block of an empty array with lengths 0 and -1: a product of 0, as the block must state.
      {sizes({0}), {{3, 5, -1}}, ""},
      {sizes({0}), {{3, 3, -1}, {3, 5, -1}}, "E-Expect NumberThisRecord=0 [Is7DimFull case]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    shape = c.shape;
    Records records = write(shape, counting(shape));
    ASSERT_TRUE(status.blank()) << status.text();
    for (const Change& change : c.changes) {
      records.at(change.record).replace(4 * change.word, 4, words({change.value}));
    }
    write_records("a.har", records);
    read(Reader::mapped, shape);
    EXPECT_EQ(status.text(), c.status) << terminal();
  }
}

TEST_F(DamagedRealArray, SparseForm) {
  shape = sizes({10});
  const Records good = write(shape, {0, 5, 6, 0, 0, 0, 0, 0, 0, 0});
  expect_refused(good, 2, 2, 8, "E - Wrong KIND_INT on file");
  expect_refused(good, 2, 3, 8, "E - Wrong KIND_REAL on file");
  for (const int count : {-1, 1, 3, 2000000000}) expect_refused(good, 2, 1, count);
  for (const int count : {-1, 1, 5001}) expect_refused(good, 3, 3, count);
  for (const int position : {0, 11, -2147483647}) expect_refused(good, 3, 5, position);
}

// A place outside the array, in the full form's block ranges or among the sparse form's positions, is the
// file's damage: every reader names the file, as for its other faults.
TEST_F(DamagedRealArray, PlacesOutsideTheArrayNameTheFile) {
  const Dimensions7 full = sizes({7997});
  const Dimensions7 sparse = sizes({10});
  const Records full_records = write(full, counting(full));
  const Records sparse_records = write(sparse, {0, 5, 6, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    const Records* records;
    Dimensions7 shape;
    std::size_t record, word;
    int value;
    // A values record that is given one value more, so that it holds as many as the changed ranges count.
    std::optional<std::size_t> lengthened = std::nullopt;
  };
  for (const Case& c :
       {Case{&full_records, full, 3, 2, -2147483647}, Case{&full_records, full, 5, 3, 7998, 6},
        Case{&sparse_records, sparse, 3, 5, 0}, Case{&sparse_records, sparse, 3, 5, 11}}) {
    SCOPED_TRACE(::testing::PrintToString(std::tuple(c.record, c.word, c.value)));
    Records records = *c.records;
    records.at(c.record).replace(4 * c.word, 4, words({c.value}));
    if (c.lengthened) records.at(*c.lengthened) += words({bits(1.0f)});
    write_records("a.har", records);
    for (const Reader reader : kReaders) {
      take_terminal();
      read(reader, c.shape);
      EXPECT_TRUE(status.failed());
      EXPECT_THAT(terminal(), HasSubstr("What the file '")) << status.text();
      EXPECT_THAT(terminal(), HasSubstr("a.har' holds does not fit together: it may be damaged.")) << status.text();
    }
  }
}

TEST_F(DamagedRealArray, Labels) {
  shape = sizes({3, 2, 3});
  const ArrayLabels labels = trade_labels();
  const Records good = write(shape, counting(shape), &labels);
  expect_refused(good, 2, 1, 1, "E--TYPE: 1  POSITION: 160");
  expect_refused(good, 2, 3, 8, "E-ACDIM problem");
  expect_refused(good, 2, 3, -1, "E-ACDIM problem");
  expect_refused(good, 4, 2, 2000000000);
  const auto with_codes = [&](std::string_view codes) {
    Records records = good;
    records[2].replace(records[2].find("kkk"), 3, codes);
    return records;
  };
  expect_refused(with_codes("kxk"), "E-Unexpected RDELST x");
  expect_refused(with_codes("kke"), "E--TYPE: 1  POSITION: 170");
  Records records = with_codes("kuk");
  records[2].replace(records[2].find("COM"), 3, "REG");
  expect_refused(records, "E-Size problem (Unknown elements case)");
  records = good;
  records[2].replace(records[2].find("COM"), 3, "reg");
  expect_refused(records, "E-Size problem (known elements case)");
  // The block of COM, which has two elements, with one name more or one fewer.
  for (const int names : {3, 1}) {
    SCOPED_TRACE(names);
    records = good;
    records[4].replace(8, 8, words({names, names}));
    if (names == 3) records[4] += "drinks      ";
    if (names == 1) records[4].resize(records[4].size() - 12);
    expect_refused(records, "E-Size problem (known elements case)");
    EXPECT_THAT(terminal(), Not(HasSubstr("MMEL")));
  }
}

// The names of a block are held in memory before they join the element store: without the memory for as many
// names as the block's set has, the reader reports its own lack of memory and returns through its trace lines.
TEST_F(DamagedRealArray, ABlockOfNamesWithoutRoomForThemIsTheReadersLackOfMemory) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#else
  const int names = 30000000;  // of 12 characters: 360 MB, more than the limit leaves
  write_records("names.bin", {tagged_words({1, names, 0})});
  // The rest of the file, which the block's names would take, is a hole: it costs no disk.
  std::filesystem::resize_file("names.bin", std::uintmax_t{12} * names + 1000);
  Description description;
  description.type = "RE";
  description.sizes = sizes({names});
  ArrayLabels labels{.arguments = {{"COM", 'k'}}};
  const int unit = open_binary("names.bin", "old", "unformatted");
  take_terminal();
  bool stopped = false;
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    try {
      rdhseb(unit, description, {.nsets = 1}, &labels, status);
    } catch (...) {
      stopped = true;
    }
  }
  EXPECT_FALSE(stopped);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: RDHSE)"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: RDHSEB)"));
  EXPECT_THAT(labels.stel, testing::IsEmpty());
  Status closing;
  close_and_free(unit, "keep", closing);
#endif
}

// An empty matrix whose place starts in the first matrix of the array goes straight into the array, like any
// other: a damaged record of it is refused by the reader of a matrix in place, not by the one into a vector.
TEST_F(DamagedRealArray, AnEmptyMatrixIsReadInPlace) {
  for (const MatrixSize size : {MatrixSize{0, 5}, {5, 0}}) {
    SCOPED_TRACE(::testing::PrintToString(std::pair(size.rows, size.columns)));
    with_file("new", [&](int unit) { putrv(unit, "ABCD", {}, 1, size, "", status); });
    Records records = records_of("a.har");
    records.back().replace(0, 4, "XXXX");
    write_records("a.har", records);
    take_terminal();
    std::vector<float> array;
    with_file("old", [&](int unit) {
      fgtr7c(unit, "ABCD", array, ArrayBlock::whole(sizes({size.rows, size.columns})), false, status);
    });
    EXPECT_TRUE(status.failed());
    const std::string said = terminal();
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: XR2R2B)"));
    EXPECT_THAT(said, Not(HasSubstr("XR2R1B")));
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: FGR7CE)"));
  }
}

TEST_F(DamagedRealArray, ASliceAllocatesNoMoreThanTheHeaderHolds) {
  const ArrayLabels labels{.arguments = {{"A"}, {"B"}}};
  write(sizes({2000000000, 1000, 0}), {}, &labels);
  with_file("old", [&](int unit) { gtrslc(unit, "ABCD", "food", {}, 1, status); });
  EXPECT_EQ(status.text(), "E-Unexpected amount of data");
}

// A header of another type is told back by its type before its data are looked at: cut short, it still gives
// the message about type 'RE' and no error, while a labelled one cut short is refused before room is made.
TEST_F(DamagedRealArray, ASliceTellsTheTypeBeforeLookingAtTheData) {
  const Dimensions7 trade = sizes({3, 2, 3});
  const ArrayLabels labels = trade_labels();
  const struct {
    const ArrayLabels* labels;
    std::string_view reason, message;
  } cases[] = {{nullptr, "", " Header must be of type 'RE' with full set and element labelling"},
               {&labels, "E--END OF FILE DURING READ", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labels ? "RE" : "RL");
    Records records = write(trade, counting(trade), c.labels);
    // The header and description records, and the labelling record of a labelled array, are kept.
    records.resize(c.labels ? 3 : 2);
    write_records("a.har", records);
    std::vector<float> vector(9);
    HeaderSlice slice;
    with_file("old", [&](int unit) { slice = gtrslc(unit, "ABCD", "food", vector, 1, status); });
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_EQ(slice.message, c.message);
    EXPECT_FALSE(slice.found);
  }
}

// The reader through subsets takes an empty array from its last records alone, refuses an empty block inside an
// array as holding no values, and checks the totals of a matrix or of sparse data in their first record only.
TEST_F(DamagedRealArray, ReadThroughSubsets) {
  const auto mapped_read = [&](const Records& records) {
    write_records("a.har", records);
    read(Reader::mapped, shape);
    return std::string(status.text());
  };
  const auto changed = [](Records records, std::size_t record, std::size_t word, int value) {
    records.at(record).replace(4 * word, 4, words({value}));
    return records;
  };
  const struct {
    Dimensions7 shape;
    float sparse_up_to;
    bool matrix;
    std::size_t record, word;
    int value;
    std::string_view reason;
  } cases[] = {
      // Empty arrays: the number of records in the dimension record plays no part; the values record is the last.
      {sizes({3, 0}), 0.0f, false, 2, 1, 9, ""},
      {sizes({3, 0}), 0.0f, false, 3, 1, 3, "E-Expect NREC=2 here"},
      {sizes({3, 0}), 0.0f, false, 3, 5, 1, "E-Expect NumberThisRecord=0 [Is7DimFull case]"},
      {sizes({3, 0}), 0.0f, false, 4, 1, 3, "E-Expect KREC=1 at end of reading of array"},
      {sizes({5, 0}), 0.0f, true, 2, 2, 7, ""},
      {sizes({5, 0}), 0.0f, true, 2, 1, 2, "E-Expect KREC=1 at end of reading of array"},
      // A block of no values where values are due.
      {sizes({7997}), 0.0f, false, 3, 3, 0, "E-Expect some to be unused"},
      // Totals of later records.
      {sizes({9000, 2}), 0.0f, true, 3, 2, 1, ""},
      {sizes({9000, 2}), 0.0f, true, 2, 2, 1, "E-TOTROW/TOTCOL problem. 2R case"},
      {sizes({12000}), 1.0f, false, 4, 2, 1, ""},
      {sizes({12000}), 1.0f, false, 3, 2, 1, "E-NTOT/NumNZThisHA problem"},
  };
  for (const auto& [form, sparse_up_to, matrix, record, word, value, reason] : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::tuple(form, matrix, record, word, value)));
    const std::vector<float> values = write_array(form, sparse_up_to, matrix);
    const Records good = records_of("a.har");
    ASSERT_EQ(mapped_read(good), "") << terminal();
    EXPECT_EQ(mapped_read(changed(good, record, word, value)), reason) << terminal();
    if (reason.empty()) {
      EXPECT_EQ(read(Reader::mapped, shape), values);
    }
  }
  EXPECT_THAT(terminal(), HasSubstr("KREC=3"));
}

// The reader through subsets, on sparse runs written by hand after a sound sparse head, and on the one record
// of an empty matrix: a run holds at most 5000 pairs; a count of no nonzero values fills a nonempty block
// with zeros from one empty run; the run of an empty block and the record of an empty matrix must hold no
// value; and every nonzero value must find its position in the walk.
TEST_F(DamagedRealArray, TheReaderThroughSubsetsOnSparseRunsAndEmptyRecords) {
  const auto run = [](int krec, int total, const std::vector<int>& positions) {
    std::string record = tagged_words({krec, total, static_cast<int>(positions.size())});
    for (const int position : positions) record += words({position});
    for (const int position : positions) record += words({bits(static_cast<float>(position))});
    return record;
  };
  const auto from = [](int first, int count) {
    std::vector<int> positions(static_cast<std::size_t>(count));
    std::iota(positions.begin(), positions.end(), first);
    return positions;
  };
  const struct {
    Dimensions7 shape;
    int nonzeros;
    std::vector<int> positions;  // of the one run
    std::string_view reason;
    std::string_view said;
  } cases[] = {
      {sizes({6000}), 5000, from(1, 5000), "", ""},
      {sizes({6000}), 5001, from(1, 5001), "E-DimIntTempArray is too small",
       "NumberThisRecord=5001, DimIntTempArray=5000"},
      {sizes({4}), 0, {}, "", ""},
      {sizes({4}), 2, {3, 2}, "E-k_NZ/NumNZThisHA problem - sparse case", "KREC=1"},
      {sizes({4, 0}), 0, {}, "", ""},
      {sizes({4, 0}), 1, {1}, "E-Expect NHere=0 [IsSparse case]", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::tuple(c.shape, c.nonzeros, c.reason)));
    shape = c.shape;
    // The header and description of the array written in the full form, made sparse, with a sparse head.
    qvbas1::sparsehamaxfraction = 0.0f;
    Records records = write(shape, counting(shape));
    records.resize(2);
    records[1].replace(6, 4, "SPSE");
    records.push_back(tagged_words({c.nonzeros, 4, 4}) + std::string(80, ' '));
    records.push_back(run(1, c.nonzeros, c.positions));
    write_records("a.har", records);
    take_terminal();
    const std::vector<float> values = read(Reader::mapped, shape);
    EXPECT_EQ(status.text(), c.reason) << terminal();
    EXPECT_THAT(terminal(), HasSubstr(std::string(c.said)));
    if (c.reason.empty()) {
      std::vector<float> expected(values.size(), 0.0f);
      for (const int position : c.positions) expected.at(static_cast<std::size_t>(position - 1)) = position;
      EXPECT_EQ(values, expected);
    } else {
      EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: RD7RBSS)"));
    }
  }

  // An empty matrix: its one record must count no value, whatever the sizes it gives.
  for (const MatrixSize size : {MatrixSize{0, 5}, {5, 0}}) {
    shape = sizes({size.rows, size.columns});
    with_file("new", [&](int unit) { putrv(unit, "ABCD", {}, 1, size, "", status); });
    Records records = records_of("a.har");
    read(Reader::mapped, shape);
    EXPECT_TRUE(status.blank()) << status.text();
    // Rows 1 to 1 and columns 1 to 1, after its tag, counter, rows and columns: one value.
    records.back().replace(4 * 4, 16, words({1, 1, 1, 1}));
    records.back() += words({bits(1.0f)});
    write_records("a.har", records);
    read(Reader::mapped, shape);
    EXPECT_EQ(status.text(), "E-Expect NumberThisRecord=0 [Is2R case]") << terminal();
  }
}

// The readers that make room for the nonzero values refuse a count of them that the rest of the file cannot hold
// before they make it; the reader through subsets makes no such room and takes the count as it stands, so the
// first run's total, which differs from it, is refused.
TEST_F(DamagedRealArray, OnlyTheReadersThatMakeRoomForTheNonzeroValuesBoundTheirCount) {
  const std::vector<float> values = write_array(sizes({12000}), 1.0f, false);
  const Records good = records_of("a.har");
  for (const int count : {2000000000, -1}) {
    SCOPED_TRACE(count);
    Records records = good;
    records.at(2).replace(4, 4, words({count}));  // the count in the sparse head, after its tag
    write_records("a.har", records);
    for (const auto& [reader, reason] :
         {std::pair{Reader::mapped, std::string_view("E-NTOT/NumNZThisHA problem")},
          {Reader::block, std::string_view("E-Number of non-zero values is out of range")},
          {Reader::vector, std::string_view("E-Number of non-zero values is out of range")}}) {
      read(reader, shape);
      EXPECT_EQ(status.text(), reason) << terminal();
    }
  }
  write_records("a.har", good);
  EXPECT_EQ(read(Reader::mapped, shape), values);
}

// The reader through subsets reads each record, as far as the values it will use, before it checks the record's
// counts: a record that is short of those values fails as a read, even when its counts are wrong too.
TEST_F(DamagedRealArray, ARecordShortOfItsValuesIsAReadErrorBeforeItsCountsAreChecked) {
  const struct {
    Dimensions7 shape;
    float sparse_up_to;
    bool matrix;
    std::size_t record, word;
    int value;
    std::string_view when_whole;
  } cases[] = {
      // The last values record, numbered wrongly.
      {sizes({7997}), 0.0f, false, 6, 1, 2, "E-NREC not as expected"},
      // The first matrix record, with a wrong number of rows.
      {sizes({9000, 2}), 0.0f, true, 2, 2, 1, "E-TOTROW/TOTCOL problem. 2R case"},
      // The first run of sparse data, with a wrong total.
      {sizes({12000}), 1.0f, false, 3, 2, 1, "E-NTOT/NumNZThisHA problem"},
  };
  for (const auto& [form, sparse_up_to, matrix, record, word, value, when_whole] : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::tuple(form, matrix, record, word, value)));
    const std::vector<float> values = write_array(form, sparse_up_to, matrix);
    Records records = records_of("a.har");
    records.at(record).replace(4 * word, 4, words({value}));
    write_records("a.har", records);
    read(Reader::mapped, shape);
    EXPECT_EQ(status.text(), when_whole) << terminal();
    // Its last value cut off.
    records.at(record).resize(records.at(record).size() - 4);
    write_records("a.har", records);
    read(Reader::mapped, shape);
    EXPECT_EQ(status.text(), "E-Read error") << terminal();
  }
}

// A block of more values than one record's room of the reader through subsets: the first block of a full
// array of 12000 values is made to claim them all, and its values record to hold them.
TEST_F(DamagedRealArray, TheMappedReaderHoldsOneRecordOfAtMostTenThousandValues) {
  shape = sizes({12000});
  qvbas1::sparsehamaxfraction = 0.0f;
  Records records = write(shape, counting(shape));
  ASSERT_EQ(read(Reader::mapped, shape), counting(shape)) << terminal();
  records.at(3).replace(4 * 3, 4, words({12000}));
  records.at(4).resize(8 + 4 * 12000, '\0');
  write_records("a.har", records);
  take_terminal();
  read(Reader::mapped, shape);
  EXPECT_EQ(status.text(), "E-DimRealTempArray is too small");
  EXPECT_THAT(terminal(), HasSubstr("NumberThisRecord=12000, DimRealTempArray=10000"));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: RD7RBSS)"));
}

TEST_F(RealArrayReader, ReadsAChainFromADirectAccessFile) {
  const int unit = new_unit("WORK", status);
  ASSERT_TRUE(opdir(unit, "work", "new", "unformatted", {.integers = 20}, status));
  int record = 1;
  for (const std::string& bytes : {words({}), words({3, 7, 3, 1, 1, 1, 1, 1, 1}),
                                   words({2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, bits(5), bits(6)}),
                                   words({1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, bits(7)})}) {
    ASSERT_EQ(write_direct(unit, record++, bytes), iostat::ok);
  }
  std::vector<float> array(4);
  EXPECT_EQ(rd7rm(unit, 2, array, sizes({4}), sizes({2}), status), sizes({3}));
  EXPECT_THAT(array, ElementsAre(0, 5, 6, 7));
  rd7rm(unit, 2, array, sizes({4}), sizes({3}), status);
  EXPECT_EQ(status.text(), "E-Not enough room in array");
  EXPECT_THAT(terminal(),
              HasSubstr("Start at positions:       3      1      1      1      1      1      1."));
  status.clear();
  rd7rm(unit, 9, array, sizes({4}), kOnes7, status);
  EXPECT_THAT(terminal(), HasSubstr("%% Error reading record number 9."));

  // A block of six values, which a record of 20 words cannot hold after the counter and the ranges.
  ASSERT_EQ(write_direct(unit, 5, words({3, 7, 6, 1, 1, 1, 1, 1, 1})), iostat::ok);
  ASSERT_EQ(write_direct(unit, 6, words({2, 1, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})), iostat::ok);
  status.clear();
  std::vector<float> room_for_six(6);
  rd7rm(unit, 5, room_for_six, sizes({6}), kOnes7, status);
  EXPECT_EQ(status.text(), "E-Read error");
  EXPECT_THAT(terminal(), HasSubstr("%% Error reading record number 6."));
}

TEST_F(RealArrayReader, SliceOfOneElement) {
  const Dimensions7 shape = sizes({3, 2, 3});
  ArrayLabels labels = trade_labels();
  std::vector<float> vector(10);
  const auto slice_of = [&](std::string_view element, int start) {
    HeaderSlice slice;
    with_file("old", [&](int unit) { slice = gtrslc(unit, "ABCD", element, vector, start, status); });
    EXPECT_TRUE(status.blank());
    return slice;
  };
  write(shape, counting(shape), &labels);
  for (const int start : {3, 0, -5, 11}) {
    SCOPED_TRACE(start);
    const HeaderSlice too_large = slice_of("MNFC", start);
    EXPECT_TRUE(too_large.found && too_large.no_room);
    EXPECT_EQ(vector, std::vector<float>(10));
  }
  const HeaderSlice slice = slice_of("MNFC", 2);
  EXPECT_TRUE(slice.found && !slice.no_room);
  EXPECT_EQ(slice.argument, 2);
  EXPECT_EQ(slice.sizes, sizes({3, 1, 3}));
  EXPECT_THAT(vector, ElementsAre(0, 4, 5, 6, 10, 11, 12, 16, 17, 18));

  EXPECT_FALSE(slice_of("usa", 1).found);
  EXPECT_EQ(slice_of("usa", 1).message, " Found two slice elements in header.");
  EXPECT_EQ(slice_of("oil", 1).message, " Slice element not found in header \"ABCD\".");
  labels.arguments[2].stelst = 'u';
  write(shape, counting(shape), &labels);
  EXPECT_EQ(slice_of("food", 1).message, " All sets must have known elements but set reg          does not");
  write(shape, counting(shape));
  EXPECT_THAT(slice_of("food", 1).message, HasSubstr("Header must be of type 'RE'"));
  const std::vector<float> matrix = counting(sizes({3, 2}));
  with_file("new", [&](int unit) { putrv(unit, "ABCD", matrix, 1, {3, 2}, "", status); });
  EXPECT_EQ(slice_of("food", 1).message, " Header must be of type 'RE' with full set and element labelling");
}

// The element named for a slice has at most 12 characters, as every element of the run: the longer names of a
// version-2 header are compared by their first 12, so that such a name is found by them and two names that
// share them are two slice elements.
TEST_F(RealArrayReader, ASliceComparesLongElementNamesByTheirFirstTwelveCharacters) {
  qvbas1::writehav2char = 'a';
  const ArrayLabels labels{
      .coefficient = "TRADE",
      .arguments = {{"REG", 'k', 0, 1}, {"COM", 'k', 0, 4}},
      .stel = {"USA", "EU", "ROW", "agriculture_and_food", "manufactures_light", "manufactures_heavy"}};
  const Dimensions7 shape = sizes({3, 3});
  write(shape, counting(shape), &labels);
  ASSERT_TRUE(status.blank()) << terminal();
  const struct {
    std::string_view element;
    bool found;
    std::string_view message;
  } cases[] = {{"Agriculture_", true, ""},
               {"agriculture", false, " Slice element not found in header \"ABCD\"."},
               {"manufactures", false, " Found two slice elements in header."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    std::vector<float> vector(3, -1.0f);
    HeaderSlice slice;
    with_file("old", [&](int unit) { slice = gtrslc(unit, "ABCD", c.element, vector, 1, status); });
    ASSERT_TRUE(status.blank()) << terminal();
    EXPECT_EQ(slice.found, c.found);
    EXPECT_EQ(slice.message, c.message);
    if (c.found) {
      EXPECT_EQ(slice.argument, 2);
      EXPECT_EQ(slice.sizes, sizes({3, 1}));
      EXPECT_THAT(vector, ElementsAre(1, 2, 3));
    }
  }
}

// A slice of no values (another argument's set is empty) needs no room, but its start must still lie no further
// than just after the vector's last place, as the start of any slice must lie before the end of its values.
TEST_F(RealArrayReader, AnEmptySliceHasRoomUpToJustAfterTheVector) {
  const ArrayLabels labels{.coefficient = "FLOW",
                           .arguments = {{"REG", 'k', 0, 1}, {"NONE", 'k', 0, 4}},
                           .stel = {"USA", "EU", "ROW"}};
  write(sizes({3, 0}), {}, &labels);
  ASSERT_TRUE(status.blank()) << terminal();
  std::vector<float> vector(2, -1.0f);
  for (const auto& [first, no_room] : {std::pair{1, false}, {3, false}, {4, true}, {0, false}}) {
    SCOPED_TRACE(first);
    const int start = first;
    HeaderSlice slice;
    with_file("old", [&](int unit) { slice = gtrslc(unit, "ABCD", "eu", vector, start, status); });
    ASSERT_TRUE(status.blank()) << terminal();
    EXPECT_TRUE(slice.found);
    EXPECT_EQ(slice.argument, 1);
    EXPECT_EQ(slice.sizes, sizes({1, 0}));
    EXPECT_EQ(slice.no_room, no_room);
    EXPECT_EQ(vector, std::vector<float>(2, -1.0f));
  }
}

}  // namespace
}  // namespace yarv::test::real_arrays

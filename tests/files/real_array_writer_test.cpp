#include <cmath>

#include "files/records/real_data_writers.h"
#include "frame/common/zgdebg.h"
#include "tests/files/real_array_fixture.h"
#include "tests/support/address_space_limit.h"

namespace yarv::test::real_arrays {
namespace {

using RealArrayWriter = RealArrayTest;

std::string storage_of(const Records& records) { return records.at(1).substr(6, 4); }

TEST_F(RealArrayWriter, SmallFullArrayHasThreeDataRecords) {
  EXPECT_THAT(write(sizes({2}), {1.5f, -2.0f}),
              ElementsAre("ABCD", "    RLFULL" + padded("long name", 70) + words({7, 2, 1, 1, 1, 1, 1, 1}),
                          tagged_words({3, 7, 2, 1, 1, 1, 1, 1, 1}),
                          tagged_words({2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
                          tagged_words({1, bits(1.5f), bits(-2.0f)})));
}

TEST_F(RealArrayWriter, CutsLargeArraysIntoBlocks) {
  struct Case {
    Dimensions7 shape;
    std::size_t nrec;
    std::string first_ranges, last_ranges;
    std::size_t first_values;
  };
  const Case cases[] = {
      {sizes({7996}), 3, words({1, 7996, 1, 1, 1, 1}), words({1, 7996, 1, 1, 1, 1}), 7996},
      {sizes({7997}), 5, words({1, 7996, 1, 1, 1, 1}), words({7997, 7997, 1, 1, 1, 1}), 7996},
      {sizes({3, 4, 5000}), 17, words({1, 3, 1, 4, 1, 666}), words({1, 3, 1, 4, 4663, 5000}), 7992},
      {sizes({4000, 3, 2}), 13, words({1, 4000, 1, 1, 1, 1}), words({1, 4000, 3, 3, 2, 2}), 4000},
      {sizes({10, 10, 10, 1, 1, 1, 13}), 5, words({1, 10, 1, 10, 1, 10, 1, 1, 1, 1, 1, 1, 1, 7}),
       words({1, 10, 1, 10, 1, 10, 1, 1, 1, 1, 1, 1, 8, 13}), 7000},
      {sizes({9000, 0, 2}), 3, words({1, 9000, 1, 0, 1, 2}), words({1, 9000, 1, 0, 1, 2}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.shape));
    const Records records = write(c.shape, counting(c.shape));
    ASSERT_EQ(records.size(), 2 + c.nrec);
    for (std::size_t i = 0; i < c.nrec; ++i) {
      EXPECT_EQ(records[2 + i].substr(0, 8), tagged_words({static_cast<int>(c.nrec - i)}));
    }
    EXPECT_EQ(records[3].substr(8, c.first_ranges.size()), c.first_ranges);
    EXPECT_EQ(records[4].size(), 8 + 4 * c.first_values);
    EXPECT_EQ(records[c.nrec].substr(8, c.last_ranges.size()), c.last_ranges);
  }
}

TEST_F(RealArrayWriter, DebugSwitchesMakeSmallerBlocksThatReadBack) {
  const Dimensions7 shape = sizes({2, 3, 4});
  for (const auto& [debug_switch, blocks] : {std::pair{216, 4u}, {215, 12u}, {214, 24u}}) {
    zgdebg::debg(debug_switch) = true;
    EXPECT_EQ(write(shape, counting(shape)).size(), 3 + 2 * blocks);
    for (const Reader reader : kReaders) EXPECT_EQ(read(reader, shape), counting(shape));
  }
}

// A lowered block dimension keeps the run length found for the unlowered one: 7 indices of dimension 7 become
// 7 of dimension 3, not the 79 that would fill a block of 10 x 10 values.
TEST_F(RealArrayWriter, LoweredBlocksKeepTheirRunLength) {
  const Dimensions7 shape = sizes({10, 10, 10, 1, 1, 1, 13});
  zgdebg::debg(216) = true;
  const Records records = write(shape, counting(shape));
  ASSERT_EQ(records.size(), 3 + 2 * 26u);
  EXPECT_EQ(records[3].substr(8, 32), words({1, 10, 1, 10, 1, 7, 1, 1}));
  EXPECT_EQ(records[4].size(), 8 + 4 * 700u);
  EXPECT_EQ(records[5].substr(8, 56), words({1, 10, 1, 10, 8, 10, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(records[7].substr(8, 56), words({1, 10, 1, 10, 1, 7, 1, 1, 1, 1, 1, 1, 2, 2}));
  EXPECT_EQ(records.back().substr(0, 8), tagged_words({1}));
  for (const Reader reader : kReaders) EXPECT_EQ(read(reader, shape), counting(shape));
}

TEST_F(RealArrayWriter, SparseFormHoldsPositionsOfNonzeros) {
  const Records records = write(sizes({2, 5}), {1, -0.0f, 0, 0, 0, 0, NAN, 0, 0, 2});
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2], tagged_words({3, 4, 4}) + std::string(80, ' '));
  EXPECT_EQ(records[3], tagged_words({1, 3, 3, 1, 7, 10, bits(1), bits(NAN), bits(2)}));

  EXPECT_EQ(write(sizes({3}), {0, 0, 0}).back(), tagged_words({1, 0, 0}));
  EXPECT_EQ(write(sizes({3 * 3996}), counting(sizes({3 * 3996}), 3)).size(), 4u);
  EXPECT_EQ(write(sizes({3 * 3997}), counting(sizes({3 * 3997}), 3)).back().substr(0, 16), tagged_words({1, 3997, 1}));
}

// The sparse data part is written with the number of nonzeros counted before: a count that does not hold is
// found after its head record is on the file.
TEST_F(RealArrayWriter, SparseDataWithAWrongCountOfNonzerosIsRefusedAfterItsHead) {
  const std::vector<float> values{1, -0.0f, 2, 0, 0, 0, 0, 0, 0, 0};
  const RealSelection selection{values, ArrayBlock::whole(sizes({10}))};
  EXPECT_EQ(count_nonzeros(selection, status), 2);
  with_file("new", [&](int unit) { write_sparse_data(unit, selection, 1, status); });
  EXPECT_EQ(status.text(), "E-Bad NUMNZThisHA count");
  EXPECT_THAT(terminal(), HasSubstr("Bad count of non-zero values. Found 2 but expected 1."));
  const Records records = records_of("a.har");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], tagged_words({1, 4, 4}) + std::string(80, ' '));
}

// The pairs of the sparse form are held before the data part is begun: without the memory for as many as were
// counted, the writer reports its own allocation failure and writes nothing.
TEST_F(RealArrayWriter, SparseDataWithoutRoomForItsPairsWritesNothing) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#else
  const std::vector<float> values{1, 0, 2, 0};
  const RealSelection selection{values, ArrayBlock::whole(sizes({4}))};
  const int too_many = 1 << 28;  // pairs for 2 GiB, more than the limit leaves
  with_file("new", [&](int unit) {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    write_sparse_data(unit, selection, too_many, status);
  });
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_THAT(terminal(), HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: WR7RBSS)"));
  EXPECT_THAT(records_of("a.har"), testing::IsEmpty());
#endif
}

// A copy without gaps fills the destination from its start position in the order of the walk, and needs
// room for all of it there.
TEST_F(RealArrayWriter, ACopyWithoutGapsNeedsRoomFromItsStart) {
  const std::vector<float> values = counting(sizes({2, 3}));
  const RealSelection selection{values, ArrayBlock::whole(sizes({2, 3}))};
  std::vector<float> room(10, -1);
  wr7rbss(selection, {room, 5}, status);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_THAT(room, ElementsAre(-1, -1, -1, -1, values[0], values[1], values[2], values[3], values[4], values[5]));
  std::vector<float> short_room(9, -1);
  wr7rbss(selection, {short_room, 5}, status);
  EXPECT_EQ(status.text(), "E-DimOutArray is too small");
  EXPECT_THAT(terminal(), HasSubstr("DimOutArray=9 and OutArrayStartPos=5"));
  EXPECT_THAT(terminal(), HasSubstr("So not enough room for array of size 6."));
  EXPECT_THAT(short_room, testing::Each(-1.0f));
}

// A copy that would start before the destination, or a shaped copy into less than its declared sizes, is
// refused as too little room and leaves the destination as it was.
TEST_F(RealArrayWriter, ACopyNeverPlacesValuesOutsideItsDestination) {
  const std::vector<float> values = counting(sizes({2, 3}));
  const RealSelection selection{values, ArrayBlock::whole(sizes({2, 3}))};
  const struct {
    std::size_t room;
    int start;
    CopyStyle style;
    const char* said;
  } cases[] = {{10, 0, CopyStyle::nogaps, "DimOutArray=10 and OutArrayStartPos=0"},
               {10, -3, CopyStyle::nogaps, "DimOutArray=10 and OutArrayStartPos=-3"},
               {10, 0, CopyStyle::gaps, "DimOutArray=10 and OutArrayStartPos=0"},
               {5, 1, CopyStyle::shaped, "DimOutArray=5 and OutArrayStartPos=1"}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.said);
    std::vector<float> destination(each.room, -1);
    Status own;
    wr7rbss(selection, {destination, each.start, each.style, sizes({2, 3})}, own);
    EXPECT_EQ(own.text(), "E-DimOutArray is too small");
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr(each.said));
    EXPECT_THAT(said, HasSubstr("So not enough room for array of size 6."));
    EXPECT_THAT(destination, testing::Each(-1.0f));
  }
}

TEST_F(RealArrayWriter, ChoosesTheFormByTheShareOfNonzeros) {
  EXPECT_EQ(storage_of(write(sizes({10}), {1, 2, 3, 4, 0, 0, 0, 0, 0, 0})), "SPSE");
  EXPECT_EQ(storage_of(write(sizes({10}), {1, 2, 3, 4, 5, 0, 0, 0, 0, 0})), "FULL");
  EXPECT_EQ(storage_of(write(sizes({0}), {})), "FULL");
  qvbas1::echosparseheaderreadswrites = true;
  write(sizes({2}), {0, 0});
  EXPECT_THAT(terminal(), HasSubstr("[Writing sparse header \"ABCD\".]"));
  qvbas1::writesparseha = false;
  EXPECT_EQ(storage_of(write(sizes({2}), {0, 0})), "FULL");
}

// The echo of the written header follows the echo flag; the line of a sparse header follows its own switch.
TEST_F(RealArrayWriter, TheEchoFollowsItsFlagAndTheSparseLineItsSwitch) {
  const std::string echo_line = R"((Written real array, size 2, header "ABCD".))";
  const std::string sparse_line = R"([Writing sparse header "ABCD".])";
  const struct {
    std::vector<float> values;
    bool echo, sparse_switch;
    bool echoed, sparse_said;
  } cases[] = {
      {{1, 2}, false, true, false, false}, {{1, 2}, true, true, true, false},  {{0, 0}, false, true, false, true},
      {{0, 0}, true, false, true, false},  {{0, 0}, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.values[0] << " echo " << c.echo << " switch " << c.sparse_switch);
    qvbas1::echosparseheaderreadswrites = c.sparse_switch;
    take_terminal();
    with_file("new", [&](int unit) {
      put7r(unit, "ABCD", c.values, ArrayBlock::whole(sizes({2})), "long name", c.echo, status);
    });
    EXPECT_EQ(status.text(), "");
    const std::string shown = take_terminal();
    EXPECT_EQ(shown.find(echo_line) != std::string::npos, c.echoed) << shown;
    EXPECT_EQ(shown.find(sparse_line) != std::string::npos, c.sparse_said) << shown;
    const Records records = records_of("a.har");
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[1].substr(4, 2), "RL");  // never labelled
    EXPECT_EQ(storage_of(records), c.values[0] == 0 ? "SPSE" : "FULL");
  }
}

// An all-zero labelled array is sparse: its labelling stands between the description and a sparse data part
// that has no value.
TEST_F(RealArrayWriter, AnAllZeroLabelledArrayIsSparseWithItsLabels) {
  const Dimensions7 shape = sizes({3, 2, 3});
  ArrayLabels labels = trade_labels();
  const Records records = write(shape, std::vector<float>(18, 0.0f), &labels);
  ASSERT_EQ(records.size(), 7u) << terminal();
  EXPECT_EQ(records[1].substr(4, 6), "RESPSE");
  EXPECT_EQ(records[2].substr(0, 28), tagged_words({2, 1, 3}) + "TRADE       ");
  EXPECT_EQ(records[3], tagged_words({1, 3, 3}) + "USA         EU          ROW         ");
  EXPECT_EQ(records[4], tagged_words({1, 2, 2}) + "food        mnfc        ");
  EXPECT_EQ(records[5], tagged_words({0, 4, 4}) + std::string(80, ' '));  // no nonzero value
  EXPECT_EQ(records[6], tagged_words({1, 0, 0}));
}

// The number of values is multiplied out in single precision, and from 2^31 on an array is written in full:
// 3 x 715827882 is 2^31 - 2, which single precision rounds to 2^31.
TEST_F(RealArrayWriter, HugeArraysAreNeverSparse) {
  EXPECT_TRUE(sparse_enough(0, sizes({65536, 32767})));
  EXPECT_FALSE(sparse_enough(0, sizes({65536, 32768})));
  EXPECT_FALSE(sparse_enough(0, sizes({3, 715827882})));
}

TEST_F(RealArrayWriter, LabelsOfVersion1) {
  ArrayLabels labels = trade_labels();
  labels.arguments.push_back({"COM", 'e', 2, 5});
  labels.arguments.push_back({"TIME", 'u', 0, 0});
  const Dimensions7 shape = sizes({3, 2, 3, 1, 2});
  const Records records = write(shape, counting(shape), &labels);
  ASSERT_EQ(records.size(), 8u);
  EXPECT_EQ(records[1].substr(4, 2), "RE");
  EXPECT_EQ(records[2], tagged_words({2, 1, 5}) + "TRADE       " + words({1}) +
                            "REG         COM         reg         COM         TIME        kkkeu" +
                            words({0, 0, 0, 2, 0, 1}) + "mnfc        ");
  EXPECT_EQ(records[3], tagged_words({1, 3, 3}) + "USA         EU          ROW         ");
  EXPECT_EQ(records[4], tagged_words({1, 2, 2}) + "food        mnfc        ");
}

TEST_F(RealArrayWriter, LabelsOfVersion2CutNoSetName) {
  qvbas1::writehav2char = 'y';
  const ArrayLabels labels{.coefficient = "X",
                           .arguments = {{"R", 'k', 0, 1}, {"UNKNOWN", 'u', 0, 0}},
                           .stel = {"a", "thirteen_long"}};
  const Records records = write(sizes({2, 1}), {1, 2}, &labels);
  EXPECT_EQ(records.at(2), tagged_words({5, 4, 9, 7, 13, 1}));
  EXPECT_EQ(records.at(3), tagged_words({1, 2, 1, 2}));
  EXPECT_EQ(records.at(9), tagged_words({1, 1, 2}) + "X" + words({1}) + "R      UNKNOWNku" + words({0, 0, 0}));
  EXPECT_EQ(records.at(10), tagged_words({1, 2, 2}) + "a            thirteen_long");
  read(Reader::block, sizes({2}));
  EXPECT_EQ(header.labels.arguments.at(1).stname, "UNKNOWN");
  EXPECT_EQ(header.labels.stel, labels.stel);
}

// A set's names go into as many records as they need, (mmrlch - 4) / 12 names to a record in version 1 and
// (mmrlch - 4) / 40 in version 2; a set without elements still has its one record, with no names.
TEST_F(RealArrayWriter, ElementNameBlocksTakeTheRecordsTheirSetNeeds) {
  struct Run {
    int krec, count, here;
  };
  const struct {
    char version2;
    int size;
    std::size_t first_block;  // the record after the labelling record
    std::vector<Run> runs;
  } cases[] = {
      {'n', 0, 3, {{1, 0, 0}}},
      {'n', 2499, 3, {{1, 2499, 2499}}},
      {'n', 2500, 3, {{2, 2500, 2499}, {1, 2500, 1}}},
      {'a', 749, 10, {{1, 749, 749}}},
      {'a', 750, 10, {{2, 750, 749}, {1, 750, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(std::string(1, c.version2), " ", qvaitc(c.size)));
    qvbas1::writehav2char = c.version2;
    ArrayLabels labels{.coefficient = "X", .arguments = {{"S", 'k', 0, 1}}};
    for (int e = 1; e <= c.size; ++e) labels.stel.push_back(concat("e", qvaitc(e)));
    const Dimensions7 shape = sizes({c.size});
    const Records records = write(shape, std::vector<float>(static_cast<std::size_t>(c.size), 1.0f), &labels);
    ASSERT_TRUE(status.blank()) << terminal();
    ASSERT_GT(records.size(), c.first_block + c.runs.size()) << terminal();
    // The labelling record announces one block.
    EXPECT_EQ(records[c.first_block - 1].substr(0, 8), tagged_words({1}));
    const std::size_t width = c.version2 == 'n' ? 12 : qvaitc(c.size).size() + 1;
    int named = 0;
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
      const Run& run = c.runs[r];
      const std::string& record = records[c.first_block + r];
      EXPECT_EQ(record.substr(0, 16), tagged_words({run.krec, run.count, run.here})) << r;
      EXPECT_EQ(record.size(), 16 + run.here * width) << r;
      if (run.here > 0) {
        EXPECT_EQ(trimmed(record.substr(16, width)), concat("e", qvaitc(named + 1))) << r;
      }
      named += run.here;
    }
    EXPECT_EQ(named, c.size);
    status.clear();
  }
}

// The coefficient-name length of a version-2 description is the name's length without trailing blanks: 0
// for an unlabelled array and for a labelled one without a coefficient name.
TEST_F(RealArrayWriter, Version2CarriesTheCoefficientNameLength) {
  qvbas1::writehav2char = 'a';
  const struct {
    std::string coefficient;  // "-" for no labels
    int length;
  } cases[] = {{"-", 0}, {"", 0}, {"TRADE  ", 5}};
  for (const auto& [coefficient, length] : cases) {
    SCOPED_TRACE(coefficient);
    ArrayLabels labels{.coefficient = coefficient, .arguments = {{"R", 'k', 0, 1}}, .stel = {"a", "b"}};
    const Records records = write(sizes({2}), {1, 2}, coefficient == "-" ? nullptr : &labels);
    ASSERT_GT(records.size(), 2u) << terminal();
    EXPECT_EQ(records[2], tagged_words({5, 4, 9, 1, 1, length}));
    if (coefficient == "-") continue;
    EXPECT_EQ(records.at(9).substr(0, 16 + length + 4),
              tagged_words({1, 1, 1}) + coefficient.substr(0, length) + words({1}));
    EXPECT_EQ(read(Reader::block, sizes({2})), (std::vector<float>{1, 2}));
    EXPECT_EQ(header.labels.coefficient, coefficient.substr(0, length));
    EXPECT_EQ(header.labels.arguments.at(0).stname, "R");
  }
}

// The synthetic databases come from a writer that shares no code with this one.
TEST_F(RealArrayWriter, RewritesADatabaseByteForByte) {
  const std::string original = build_path("databases/small/data.har");
  const int source = open_binary(original, "old");
  int compared = 0;
  for (const std::string& name : lsthd2(source, status)) {
    if (hahmd7(source, name, {}, status).type_letter != 'r') continue;
    with_file("new", [&](int unit) { qvtrhd(source, name, unit, status); });
    ASSERT_TRUE(status.blank()) << terminal();
    EXPECT_NE(read_file(original).find(read_file("a.har")), std::string::npos) << name;
    ++compared;
  }
  EXPECT_GT(compared, 10);
}

TEST_F(RealArrayWriter, RefusesBadLabelsBeforeWritingAnything) {
  const auto refusal = [&](const Dimensions7& shape, auto change) {
    ArrayLabels labels = trade_labels();
    change(labels);
    EXPECT_TRUE(write(shape, counting(shape), &labels).empty());
    return std::string(status.text());
  };
  const Dimensions7 shape = sizes({3, 2, 3});
  EXPECT_EQ(refusal(sizes({3, 2, 2}), [](auto&) {}), "E-Size mismatch for arguments over same set");
  // Sizes must agree over one set whether its elements are known or not.
  EXPECT_EQ(refusal(sizes({3, 2, 2}), [](auto& l) { l.arguments[2].stelst = 'u'; }),
            "E-Size mismatch for arguments over same set");
  EXPECT_EQ(refusal(sizes({3, 2, 3, 2}), [](auto&) {}), "E-ACDIM,ARDIM problem");
  EXPECT_EQ(refusal(shape, [](auto& l) { l.arguments[2].elad = 2; }), "E-Set has different elements in 2 places");
  EXPECT_EQ(refusal(shape, [](auto& l) { l.arguments[1].elad = 5; }), "E-Unexpected ELAD");
  EXPECT_EQ(refusal(shape, [](auto& l) { l.arguments[0].stelst = 'f'; }), "E-Unexpected STELST f");
  // Sizes are compared before the place of an argument's names is looked at, and names are compared only where
  // they lie in the store.
  EXPECT_EQ(refusal(sizes({3, 2, 2}), [](auto& l) { l.arguments[2].elad = 9; }),
            "E-Size mismatch for arguments over same set");
  EXPECT_EQ(refusal(sizes({3, 2, 2}), [](auto& l) { l.arguments[0].stelst = 'u', l.arguments[2].elad = 9; }),
            "E-Size mismatch for arguments over same set");
  EXPECT_EQ(refusal(shape, [](auto& l) { l.arguments[2].elad = 9; }), "E-Unexpected ELAD");
  EXPECT_EQ(refusal(shape, [](auto& l) { l.stel[0] = "thirteen_long"; }), "E-Cannot write version 2 header here");
  // So is a set name too long for version 1, of a set whose elements are known.
  EXPECT_EQ(refusal(shape, [](auto& l) { l.arguments[1].stname = "COMMODITIES_1"; }),
            "E-Cannot write version 2 header here");
}

TEST_F(RealArrayWriter, WritesAndCopiesThroughSubsets) {
  const std::vector<float> values = counting(sizes({7, 2}));
  const std::vector<int> subsets{1}, ssmp{0, 2, 5, 7}, ssmpst{2};
  RealSelection selection{values, {sizes({7, 2}), sizes({1, 2}), sizes({3})}, {{1}, subsets, ssmp, ssmpst}};
  with_file("new", [&](int unit) { put7ress(unit, "ABCD", selection, nullptr, "", true, status); });
  EXPECT_THAT(terminal(), HasSubstr("(Written real array, size 3, header \"ABCD\".)"));
  EXPECT_THAT(read(Reader::vector, sizes({3})), ElementsAre(9, 12, 14));

  std::vector<float> packed(4);
  put7ress(selection, {packed, 2}, status);
  EXPECT_THAT(packed, ElementsAre(0, 9, 12, 14));
  std::vector<float> spread(14);
  put7ress(selection, {spread, 1, CopyStyle::gaps, sizes({7, 2})}, status);
  EXPECT_THAT(spread, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 12, 0, 14));

  const auto refusal = [&](const CopyDestination& destination) {
    Status own;
    wr7rbss(selection, destination, own);
    return std::string(own.text());
  };
  EXPECT_EQ(refusal({packed, 3}), "E-DimOutArray is too small");
  EXPECT_EQ(refusal({spread, 1, CopyStyle::gaps, sizes({2, 2})}), "E-OutAD size problem");
  EXPECT_EQ(refusal({spread, 1, CopyStyle::gaps, sizes({6, 2})}), "E-Index outside the array");
  EXPECT_EQ(refusal({spread, 1, CopyStyle::shaped, sizes({6, 2})}), "E-Dims do not matck - CopyTo7DimArray case");
  selection.maps.counts = {31, 0, -30};
  EXPECT_EQ(refusal({packed}), "E-DimSSMPSK in WR7RBSS is too small");
  selection.maps.counts = {0, 1};
  EXPECT_EQ(refusal({packed}), "E-Unexpected STx value");
}

// A shaped copy puts each value at its mapped indices in an array of the source's declared sizes, and is
// checked only for those sizes: a map that meets an element twice visits more indices than the dimension has,
// which bounds only a copy with gaps, whose shape must hold the visited sizes.
TEST_F(RealArrayWriter, AShapedCopyIsBoundedByItsDeclaredSizesAlone) {
  const std::vector<float> values{1, 2, 3};
  const std::vector<int> subsets{1}, ssmp{3, 1, 3, 2}, ssmpst{1};
  const RealSelection selection{values, {sizes({3}), kOnes7, sizes({4})}, {{1}, subsets, ssmp, ssmpst}};
  std::vector<float> shaped(3, -1.0f);
  wr7rbss(selection, {shaped, 1, CopyStyle::shaped, sizes({3})}, status);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_THAT(shaped, ElementsAre(1, 2, 3));

  status.clear();
  std::vector<float> spread(3, -1.0f);
  wr7rbss(selection, {spread, 1, CopyStyle::gaps, sizes({3})}, status);
  EXPECT_EQ(status.text(), "E-OutAD size problem");
  EXPECT_THAT(spread, ElementsAre(-1, -1, -1));
}

// A copy's own checks of its destination come before the check that every place it visits lies within the
// source: a call that fails both is refused for its destination.
TEST_F(RealArrayWriter, ACopyChecksItsDestinationBeforeThePlacesItVisits) {
  const std::vector<float> values{1, 2, 3};
  // Indices 2 to 4 of an array of 3.
  const RealSelection selection{values, {sizes({3}), sizes({2}), sizes({3})}};
  std::vector<float> two(2, -1.0f), three(3, -1.0f), four(4, -1.0f);
  const struct {
    CopyDestination destination;
    std::string_view refusal;
  } cases[] = {{{three, 1, CopyStyle::gaps, sizes({2})}, "E-OutAD size problem"},
               {{two, 1, CopyStyle::nogaps}, "E-DimOutArray is too small"},
               {{four, 1, CopyStyle::shaped, sizes({4})}, "E-Dims do not matck - CopyTo7DimArray case"},
               {{three, 1, CopyStyle::gaps, sizes({3})}, "E-Index outside the array"},
               {{three, 1, CopyStyle::nogaps}, "E-Index outside the array"}};
  for (const auto& [destination, refusal] : cases) {
    SCOPED_TRACE(refusal);
    status.clear();
    take_terminal();
    wr7rbss(selection, destination, status);
    EXPECT_EQ(status.text(), refusal);
    EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: WR7RBSS)"));
    EXPECT_THAT(destination.values, testing::Each(-1.0f));
  }
}

// A negative size is refused before anything is written, by writing and copying alike, and the message
// gives the product of the sizes.
TEST_F(RealArrayWriter, RefusesANegativeSizeNamingTheSizeToWrite) {
  const std::vector<float> values = counting(sizes({2, 3, 2}));
  const struct {
    Dimensions7 counts;
    const char* message;
  } cases[] = {{sizes({2, -3}), "SizeToWrite=-6, MMRECL=7996"},
               {sizes({-2, 3, -2}), "SizeToWrite=12, MMRECL=7996"},
               {sizes({1, 1, 1, 1, 1, 1, -1}), "SizeToWrite=-1, MMRECL=7996"}};
  for (const auto& [counts, message] : cases) {
    SCOPED_TRACE(message);
    const RealSelection selection{values, {sizes({2, 3, 2}), kOnes7, counts}};
    with_file("new", [&](int unit) { put7ress(unit, "ABCD", selection, nullptr, "", false, status); });
    EXPECT_EQ(status.text(), "E-MMRECL too small");
    EXPECT_THAT(take_terminal(), HasSubstr(message));
    EXPECT_TRUE(records_of("a.har").empty());
    std::vector<float> packed(12);
    Status own;
    wr7rbss(selection, {packed}, own);
    EXPECT_EQ(own.text(), "E-MMRECL too small");
  }
}

}  // namespace
}  // namespace yarv::test::real_arrays

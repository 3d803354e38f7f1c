#include <filesystem>

#include "tests/files/header_file_test.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::header_files {
namespace {

using RecordLayer = HeaderFileTest;
using VectorRecords = HeaderFileTest;
using MatrixRecords = HeaderFileTest;

// The first bytes of each record.
Records heads(Records records, std::size_t bytes) {
  for (std::string& record : records) record.resize(bytes);
  return records;
}

// Texts whose number comes from outside are held whole, blank-padded and cut to their length, or, when no
// memory can hold them, not at all: the caller then reports its own allocation failure.
TEST(TextArrays, TextsOfASizeFromOutsideAreHeldWholeOrNotAtAll) {
  TextArray texts;
  ASSERT_TRUE(texts.try_assign(std::vector<std::string>{"ab", "cdefg"}, 3));
  EXPECT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[0], "ab ");
  EXPECT_EQ(texts[1], "cde");
  const std::pair<std::int64_t, int> refused[] = {{std::int64_t{1} << 40, 2}, {-1, 4}, {2, -1}};
  for (const auto& [size, length] : refused) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(texts.try_allocate(size, length));
    EXPECT_EQ(texts.size(), 0);
  }
  ASSERT_TRUE(texts.try_allocate(2, 4));
  EXPECT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[1], "    ");
}

TEST_F(RecordLayer, FieldsArePackedBetweenTwoLengths) {
  with_file("new", [](int unit) {
    EXPECT_EQ(OutputRecord().text("ab", 3).integer(-2).real(1.0f).logical(true).write(unit), iostat::ok);
  });
  EXPECT_EQ(read_file("a.har"),
            std::string("\x0f\0\0\0ab \xfe\xff\xff\xff\0\0\x80\x3f\1\0\0\0\x0f\0\0\0", 23));
}

TEST_F(RecordLayer, AWriteEndsTheFileThere) {
  write_records("a.har", {"first", "second", "third"});
  with_file("wro", [](int unit) {
    skip_record(unit);
    EXPECT_EQ(OutputRecord().text("x").write(unit), iostat::ok);
  });
  EXPECT_THAT(records_of("a.har"), ElementsAre("first", "x"));
  with_file("old", [](int unit) { EXPECT_NE(OutputRecord().text("y").write(unit), iostat::ok); });
  EXPECT_EQ(records_of("a.har").size(), 2u);
}

// A file keeps the bytes written in a buffer that grows with them: when it has no memory to grow in, the write
// is the writer's allocation failure, with its trace, and the next write goes on from where the file stood.
// Reading a record back takes a buffer too: without its memory the read fails, and a later read gives the
// record whole.
TEST_F(RecordLayer, AFileBufferWithoutMemoryFailsTheWriteOrTheRead) {
  with_file("new", [&](int unit) {
    take_terminal();
    bool written = true;
    // The buffer's first growth holds the record's leading length.
    const allocations::Refusal refusal = allocations::refuse_allocation(
        4, [&] { written = OutputRecord::tagged().integer(7).write(unit, Routine("WRITER", status)); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_FALSE(written);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: WRITER)"));
    status.clear();
    EXPECT_TRUE(OutputRecord::tagged().integer(8).write(unit, Routine("WRITER", status)));
  });
  ASSERT_EQ(status.text(), "");
  const Records records = records_of("a.har");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], std::string("    \x08\0\0\0", 8));
  with_file("old", [&](int unit) {
    int read = 0;
    const allocations::Refusal refusal = allocations::refuse_allocation(16, [&] { read = InputRecord(unit).status_value(); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(read, iostat::allocation_failed);
    qvrew(unit, status);
    InputRecord again(unit);
    EXPECT_EQ(again.status_value(), iostat::ok);
  });
  EXPECT_EQ(status.text(), "");
}

TEST_F(RecordLayer, NothingIsReadBeyondARecordOrFromABrokenOne) {
  const std::pair<std::string, int> cases[] = {
      {"", iostat::end_of_file},
      {words({2}) + "ab" + words({2}) + "more bytes", iostat::short_record},
      {words({4, 1, 5}), iostat::corrupt_record},
      {words({400, 1, 400}), iostat::corrupt_record},
      {words({-4, 1, -4}), iostat::corrupt_record},
      {"ab", iostat::corrupt_record}};
  qvsclf(false, false);
  for (const auto& [bytes, expected] : cases) {
    write_file("a.har", bytes);
    with_file("old", [&, wanted = expected](int unit) {
      InputRecord record(unit);
      EXPECT_EQ(record.integer(), 0);
      EXPECT_EQ(record.status_value(), wanted);
    });
  }
}

TEST_F(RecordLayer, DirectAccessRecordsHaveTheLengthOfTheirLayout) {
  const int unit = new_unit("DIRECT", status);
  ASSERT_TRUE(opdpfn(unit, "d.dwk", "NEW", "unformatted", {10, 3, 5}, status));
  EXPECT_EQ(write_direct(unit, 3, "third"), iostat::ok);
  EXPECT_EQ(write_direct(unit, 1, "first"), iostat::ok);
  EXPECT_NE(write_direct(unit, 2, std::string(43, 'x')), iostat::ok);
  std::string text(6, '?');
  EXPECT_EQ(read_direct(unit, 3, text), iostat::ok);
  EXPECT_EQ(text, "third ");
  EXPECT_NE(read_direct(unit, 4, text), iostat::ok);
  clfile(unit, "keep", status);
  EXPECT_EQ(read_file("d.dwk").size(), 3u * 42);

  EXPECT_FALSE(opdpfn(unit, "none.dwk", "old", "formatted", {80}, status));
  EXPECT_THAT(terminal(), HasSubstr("**UNABLE TO OPEN FILE 'none.dwk'."));
  EXPECT_FALSE(status.failed());
}

// Opening a direct-access file: the words, the deletion of a file that "new" replaces, and what a failure says.
TEST_F(RecordLayer, DirectAccessOpeningsSayWhatTheyDid) {
  write_file("old.dwk", "x");
  const struct {
    std::string_view name, status_word, form;
    DirectRecordLayout layout;
    bool opened;
    std::vector<std::string_view> said;  // in this order
    std::string_view reason;
  } cases[] = {
      {"old.dwk", "new", "unformatted", {4}, true,
       {"(Existing file 'old.dwk' has been deleted.)", "(Opened new file 'old.dwk'.)"}, ""},
      {"fresh.dwk", "New", "formatted", {80}, true, {"(Opened new file 'fresh.dwk'.)"}, ""},
      {"none.dwk", "old", "formatted", {80}, false,
       {"     (IOSTAT value is ", "**UNABLE TO OPEN FILE 'none.dwk'.",
        "This may be because this file does not exist, or", "because this is not a legal file name, or",
        "for one of several other reasons."},
       ""},
      {"", "new", "unformatted", {4}, false,
       {"     (IOSTAT value is 0.)", "**UNABLE TO OPEN FILE ''.", "for one of several other reasons."}, ""},
      {"fresh2.dwk", "new ", "formatted", {80}, false, {}, "E-UNEXPECTED STATUS OR TYPE"},
      {"fresh2.dwk", "new", "binary", {80}, false, {}, "E-UNEXPECTED STATUS OR TYPE"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(concat(each.name, " ", each.status_word));
    int unit = new_unit("DIRECT", status);
    take_terminal();
    EXPECT_EQ(opdpfn(unit, each.name, each.status_word, each.form, each.layout, status), each.opened);
    EXPECT_EQ(status.text(), each.reason);
    const std::string said = take_terminal();
    std::size_t at = 0;
    for (const std::string_view line : each.said) {
      at = said.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << " in [" << said << "]";
    }
    // Only a file that was there is deleted, and only "new" deletes.
    EXPECT_EQ(said.find("has been deleted") != std::string::npos, each.name == "old.dwk") << said;
    if (each.opened) {
      EXPECT_EQ(connection(unit)->record_length, each.layout.characters);
      close_and_free(unit, "keep", status);
    } else {
      status.clear();
      qvunit("end", unit, status);
    }
    EXPECT_EQ(status.text(), "");
  }
  EXPECT_EQ(read_file("old.dwk"), "");
  EXPECT_FALSE(std::filesystem::exists("fresh2.dwk"));
}

TEST_F(VectorRecords, AreSplitAtTheirCapacity) {
  const std::vector<float> reals = counting(sizes({7998}));
  const std::vector<int> integers(7998, 9);
  const std::vector<FixedText<12>> names(2500, "name");
  const std::vector<FixedText<1024>> wide(30, "abcdef");
  const auto tagged = [&](const auto& write) { return heads(written_by(write), 16); };

  EXPECT_THAT(tagged([&](int u) { wr1r1b(u, reals, 1, 7996, status); }),
              ElementsAre(tagged_words({1, 7996, 7996})));
  EXPECT_EQ(written_by([&](int u) { wr1r1b(u, reals, 2, 7997, status); }).back(),
            tagged_words({1, 7997, 1, bits(7998.0f)}));
  EXPECT_THAT(heads(written_by([&](int u) { wr1i1(u, integers, 1, 7998, status); }), 12),
              ElementsAre(words({2, 7998, 7997}), words({1, 7998, 1})));
  EXPECT_THAT(tagged([&](int u) { wr1c1b(u, names, 1, 2500, status); }),
              ElementsAre(tagged_words({2, 2500, 2499}), tagged_words({1, 2500, 1})));
  EXPECT_EQ(written_by([&](int u) { xmpwcb(u, wide, 1, 30, 4, status); }).back(),
            tagged_words({1, 30, 1}) + "abcd");
  EXPECT_EQ(written_by([&](int u) { wr1irb(u, integers, reals, 1, 3997, status); }).back(),
            tagged_words({1, 3997, 1, 9, bits(3997.0f)}));
  EXPECT_THAT(written_by([&](int u) { wr1i1b(u, {}, 1, 0, status); }), ElementsAre(tagged_words({1, 0, 0})));
}

TEST_F(VectorRecords, WithRoomForOneTextAnEmptyVectorCountsDownFromZero) {
  const std::vector<FixedText<20000>> long_texts;
  EXPECT_THAT(written_by([&](int u) { wr1c1b(u, long_texts, 1, 0, status); }),
              ElementsAre(tagged_words({0, 0, 0})));
  EXPECT_EQ(status.text(), trimmed(dcdev("E 4 210")));
  status.clear();
  const std::vector<FixedText<14998>> shorter;
  EXPECT_THAT(written_by([&](int u) { wr1c1b(u, shorter, 1, 0, status); }),
              ElementsAre(tagged_words({1, 0, 0})));
  EXPECT_EQ(status.text(), "");
}

// A length of texts below 1 is traced by the routine's name alone; the other checks give the status too.
TEST_F(VectorRecords, TextsCutToALengthTraceTheirFailedChecks) {
  const std::vector<FixedText<4>> texts(3, "abcd");
  const struct {
    int first, count, length;
    std::string_view code;
    bool status_traced;
  } cases[] = {{1, 2, 0, "E 1 142", false}, {1, 2, -3, "E 1 142", false}, {1, 2, 5, "E 1 145", true},
               {4, 1, 2, "E 1 120", true}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.code);
    status.clear();
    take_terminal();
    const Records records = written_by([&](int u) { xmpwcb(u, texts, each.first, each.count, each.length, status); });
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(status.text(), trimmed(dcdev(each.code)));
    const std::string said = terminal();
    const std::string trace = "(ERROR RETURN FROM ROUTINE: XMPWCB)\n";
    ASSERT_THAT(said, HasSubstr(trace));
    EXPECT_EQ(said.find(concat(trace, "   (", trimmed(dcdev(each.code)), ")")) != std::string::npos,
              each.status_traced)
        << said;
  }
}

// A pair record with more pairs than the arrays hold is refused, and the pairs that fit are whole pairs.
TEST_F(VectorRecords, PairsThatFitAreWholeWhenTheRestIsRefused) {
  std::vector<int> positions(1);
  std::vector<float> values(1);
  const Records records{tagged_words({1, 2, 2, 5, 6, bits(0.5f), bits(0.25f)})};
  EXPECT_EQ(outcome(records, [&](int unit) { rd1irb(unit, positions, values, 1, status); }),
            trimmed(dcdev("E 3 240")));
  EXPECT_THAT(positions, ElementsAre(5));
  EXPECT_THAT(values, ElementsAre(0.5f));
}

TEST_F(VectorRecords, ReadBackAtAnyPosition) {
  const std::vector<float> reals = counting(sizes({9000}));
  std::vector<int> integers(9000);
  std::iota(integers.begin(), integers.end(), -5);
  const std::array<FixedText<3>, 2> names{"ab", "cde"};
  with_file("new", [&](int unit) {
    wr1r1(unit, reals, 1, 9000, status);
    wr1i1b(unit, integers, 1, 9000, status);
    wr1irb(unit, integers, reals, 1, 9000, status);
    wr1c1b(unit, names, 1, 2, status);
    qvrew(unit, status);

    std::vector<float> reals_read(9001);
    EXPECT_EQ(rd1r1(unit, reals_read, 2, status), 9000);
    EXPECT_TRUE(std::equal(reals.begin(), reals.end(), reals_read.begin() + 1));
    EXPECT_EQ(rhmd1(unit, true, status), 9000);
    std::vector<int> integers_read(9000);
    reals_read.resize(9000);
    EXPECT_EQ(rd1irb(unit, integers_read, reals_read, 1, status), 9000);
    EXPECT_EQ(integers_read, integers);
    EXPECT_EQ(reals_read, reals);
    std::vector<FixedText<4>> longer(2, "????");
    EXPECT_EQ(xmrcbd(unit, "N", longer, 1, 3, status), 2);
    EXPECT_THAT(longer, ElementsAre("ab ?", "cde?"));
  });
  EXPECT_EQ(status.text(), "");
}

TEST_F(VectorRecords, FaultyRunsFailTheirCheck) {
  const std::pair<Records, std::string> cases[] = {
      {{tagged_words({1, 1, -1})}, dcdev("E 1 210")},
      {{tagged_words({1, 1, 2, 7, 7})}, dcdev("E 1 220")},
      {{"TAG " + words({1, 1, 1, 7})}, dcdev("E 2 225")},
      {{tagged_words({3, 2, 1, 7}), tagged_words({1, 2, 1, 7})}, dcdev("E 2 230")},
      {{tagged_words({1, 4, 4, 7, 7, 7, 7})}, dcdev("E 3 240")},
      {{tagged_words({2, 2, 1, 7}), tagged_words({1, 3, 1, 7})}, dcdev("E 4 250")},
      {{tagged_words({2, 3, 3, 7, 7, 7}), tagged_words({1, 3, 3, 7, 7, 7})}, dcdev("E 4 260")},
      {{tagged_words({2, 2, 1, 7})}, "E--END OF FILE DURING READ"},
      {{tagged_words({1, 2, 2, 7})}, "E-Read error"}};
  for (const auto& [records, expected] : cases) {
    std::vector<int> values(3);
    EXPECT_EQ(outcome(records, [&](int unit) { rd1i1b(unit, values, 1, status); }), trimmed(expected));
  }
  // A run too long for an array sized by a parameter is that parameter's problem, caused by the file.
  std::vector<float> two(2);
  const auto read_into_two = [&](int unit) { r1r1bd(unit, "MMROOM", two, 1, status); };
  EXPECT_EQ(outcome({tagged_words({1, 4, 4, 7, 7, 7, 7})}, read_into_two), "E-Parameter value problem");
  EXPECT_THAT(terminal(), HasSubstr("(Parameter problem with 'MMROOM'.)\n"
                                    "  (Current value is 2 but should be at least 4.)"));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: INCPAR)\n   (E-Parameter value problem)\n"
                                    "   (ERROR RETURN FROM ROUTINE: R1R1BD)\n"));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  // The position is checked before the length to read.
  std::vector<FixedText<4>> texts(1);
  EXPECT_EQ(outcome({tagged_words({1, 0, 0})}, [&](int unit) { xmrcbd(unit, "N", texts, 0, 0, status); }),
            trimmed(dcdev("E 1 110")));
}

// The reader of texts cut to a length refuses more characters than its texts hold after six lines that say so;
// when one of them cannot be written, it ends there with the write error, which the refusal does not replace.
TEST_F(VectorRecords, TextsCutToALengthKeepTheWriteErrorOfTheirRefusal) {
  std::vector<FixedText<4>> texts(1);
  const auto read = [&] {
    outcome({tagged_words({1, 1, 1}) + "abcde"}, [&](int unit) { xmrcbd(unit, "N", texts, 1, 5, status); });
  };
  const std::string_view line = "   than there is room for in the receiving";
  const std::int64_t room = room_halfway_into(line, read, status, "E-ATTEMPT TO READ TOO MANY CHARACTERS");
  ASSERT_GE(room, 0);
  take_terminal();
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    write_records("a.har", {tagged_words({1, 1, 1}) + "abcde"});
    with_file("old", [&](int unit) { xmrcbd(unit, "N", texts, 1, 5, status); });
  }
  const std::string shown = take_terminal();
  expect_traced_last_and_once(routines_traced_at_full_log(shown, status, line), "XMRCBD", shown);
}

// A record is held in memory whole before its fields are taken: a record that the file holds but that there is no
// memory for fails the read as a lack of memory, which the reader reports with its own trace line.
TEST_F(VectorRecords, ARecordWithoutMemoryForItIsTheReadersLackOfMemory) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#else
  const int length = 600000000;  // bytes, more than the limit leaves
  const std::string length_word = words({length});
  write_file("big.bin", length_word);
  // The record's bytes are a hole, which costs no disk; its closing length stands after them.
  std::filesystem::resize_file("big.bin", 4 + std::uintmax_t{length});
  {
    std::ofstream file("big.bin", std::ios::binary | std::ios::app);
    file << length_word;
  }
  const struct {
    std::string_view reader;
  } cases[] = {{"RD1I1B"}, {"XMRCBD"}};
  for (const auto& one : cases) {
    SCOPED_TRACE(one.reader);
    status.clear();
    take_terminal();
    const int unit = open_binary("big.bin", "old", "unformatted");
    std::vector<int> numbers(1);
    std::vector<FixedText<4>> texts(1);
    bool thrown = false;
    {
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      try {
        if (one.reader == "RD1I1B") {
          rd1i1b(unit, numbers, 1, status);
        } else {
          xmrcbd(unit, "N", texts, 1, 4, status);
        }
      } catch (const std::bad_alloc&) {
        thrown = true;
      }
    }
    Status closing;
    close_and_free(unit, "keep", closing);
    EXPECT_FALSE(thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = terminal();
    EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
    EXPECT_THAT(said, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", one.reader, ")")));
  }
#endif
}

TEST_F(VectorRecords, SkippingFollowsTheCountDown) {
  const auto run = [](std::initializer_list<int> counters) {
    Records records;
    for (const int counter : counters) records.push_back(tagged_words({counter, 99}));
    return records;
  };
  outcome(run({1, 4, 3, 2, 1, 2, 1, 77}), [&](int unit) {
    skarb(unit, 3, status);
    EXPECT_EQ(InputRecord(unit).text(8), tagged_words({77}));
  });
  const std::pair<Records, std::string> cases[] = {
      {run({0}), dcdev("E 2 120")},
      {run({-3}), dcdev("E 2 120")},
      {run({3, 1, 1}), dcdev("E 2 130")},
      {run({3, 2, 2}), dcdev("E 2 140")},
      {{"HEAD" + words({1})}, dcdev("E 2 115")},
      {{tagged_words({3}), "HEAD" + words({2})}, dcdev("E 2 125")},
      {{tagged_words({2}), "HEAD" + words({1})}, dcdev("E 2 135")},
      {run({2}), "E--END OF FILE DURING READ"}};
  for (const auto& [records, expected] : cases) {
    EXPECT_EQ(outcome(records, [&](int unit) { skarb(unit, 1, status); }), trimmed(expected));
  }
  EXPECT_EQ(outcome(run({1}), [&](int unit) { skarb(unit, 0, status); }), trimmed(dcdev("E 1 110")));
}

// A record too short for its counter is a read error, reported with the tag that was read.
TEST_F(VectorRecords, SkippingReportsAReadErrorWithTheTag) {
  EXPECT_EQ(outcome({tagged_words({2}), "HEADx"}, [&](int unit) { skarb(unit, 1, status); }), "E-Read error");
  const std::string told = terminal();
  EXPECT_THAT(told, ::testing::StartsWith(" 23700:tfilpb=\"HEAD\"\n"));
  EXPECT_THAT(told, HasSubstr("error during read from unit number"));
  EXPECT_THAT(told, ::testing::EndsWith("   (ERROR RETURN FROM ROUTINE: SKARB)\n   (E-Read error)\n"));
}

// The reports of a broken chain (the check's lines, the tag line before a read error, the read report) are
// made on the heap. Memory refused for any of them is the skipper's allocation failure, traced once, and
// nothing leaves it as std::bad_alloc, tagged or not.
TEST_F(VectorRecords, NoMemoryForTheReportOfABrokenChainIsTheSkippersOwnFailure) {
  const auto run = [](std::initializer_list<int> counters, bool tagged) {
    Records records;
    for (const int counter : counters) {
      records.push_back(tagged ? tagged_words({counter, 99}) : words({counter, 99}));
    }
    return records;
  };
  const struct {
    const char* what;
    Records records;
    bool tagged;
    int runs;
  } cases[] = {
      {"a count of no runs", run({1}, true), true, 0},
      {"a counter of 0", run({0}, true), true, 1},
      {"counters that do not fall by one", run({3, 1, 1}, true), true, 1},
      {"a last counter that is not 1", run({3, 2, 2}, true), true, 1},
      {"a tag that is not blank", {{"HEAD" + words({1})}}, true, 1},
      {"a record too short for its counter", {tagged_words({2}), "HEADx"}, true, 1},
      {"a chain cut short by the end of the file", run({2}, true), true, 1},
      {"an untagged counter of 0", run({0}, false), false, 1},
      {"an untagged chain cut short", run({2}, false), false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const char* routine = c.tagged ? "SKARB" : "SKAR";
    const auto skip = [&](int unit) { (c.tagged ? skarb : skar)(unit, c.runs, status); };
    status.clear();
    ASSERT_NE(outcome(c.records, skip), "");
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      status.clear();
      write_records("a.har", c.records);
      take_terminal();
      allocations::Refusal refusal;
      with_file("old",
                [&](int unit) { refusal = allocations::refuse_allocation(size, [&] { skip(unit); }); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      if (status.text() == "E-Insufficient memory") {
        EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", routine, ")")), 1) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
}

// The same count-down on binary files whose records carry no blank tag: a lone record, then three.
TEST_F(VectorRecords, UntaggedSkippingFollowsTheCountDown) {
  const auto run = [](std::initializer_list<int> counters) {
    Records records;
    for (const int counter : counters) records.push_back(words({counter, 99}));
    return records;
  };
  const std::pair<int, std::string> left_at[] = {{1, words({3, 99})}, {2, words({77, 99})}};
  for (const auto& [arrays, next] : left_at) {
    const int skipped = arrays;
    const std::string& following = next;
    EXPECT_EQ(outcome(run({1, 3, 2, 1, 77}), [&](int unit) {
                skar(unit, skipped, status);
                EXPECT_EQ(InputRecord(unit).text(8), following);
              }),
              "");
  }
  const std::pair<Records, std::string> cases[] = {{run({0}), dcdev("E 2 120")},
                                                   {run({3, 1, 1}), dcdev("E 2 130")},
                                                   {run({3, 2, 2}), dcdev("E 2 140")},
                                                   {run({2}), "E--END OF FILE DURING READ"}};
  for (const auto& [records, expected] : cases) {
    EXPECT_EQ(outcome(records, [&](int unit) { skar(unit, 1, status); }), trimmed(expected));
  }
  EXPECT_EQ(outcome(run({1}), [&](int unit) { skar(unit, 0, status); }), trimmed(dcdev("E 1 110")));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: SKAR)"));
}

TEST_F(MatrixRecords, HoldWholeColumnsWhereTheyFitAndReadBack) {
  const std::pair<MatrixSize, Records> cases[] = {
      {{0, 5}, {tagged_words({1, 0, 5, 1, 0, 1, 5})}},
      {{100, 200},
       {tagged_words({3, 100, 200, 1, 100, 1, 79}), tagged_words({2, 100, 200, 1, 100, 80, 158}),
        tagged_words({1, 100, 200, 1, 100, 159, 200})}},
      {{7991, 2}, {tagged_words({2, 7991, 2, 1, 7991, 1, 1}), tagged_words({1, 7991, 2, 1, 7991, 2, 2})}},
      {{7992, 2},
       {tagged_words({4, 7992, 2, 1, 7991, 1, 1}), tagged_words({3, 7992, 2, 7992, 7992, 1, 1}),
        tagged_words({2, 7992, 2, 1, 7991, 2, 2}), tagged_words({1, 7992, 2, 7992, 7992, 2, 2})}}};
  for (const auto& entry : cases) {
    const MatrixSize size = entry.first;
    const std::vector<float> values = counting(sizes({size.rows, size.columns}));
    const Records records = written_by([&](int unit) { xw1r2b(unit, values, 1, size, status); });
    EXPECT_EQ(heads(records, 32), entry.second);
    std::vector<float> read(values.size());
    EXPECT_EQ(outcome(records, [&](int unit) { EXPECT_EQ(xr2r1b(unit, read, 1, status), size); }), "");
    EXPECT_EQ(read, values);
  }
}

TEST_F(MatrixRecords, BlocksOfLargerArraysAreCountedFromTheirOwnCorner) {
  std::vector<int> array(12);
  std::iota(array.begin(), array.end(), 1);
  const Records records = written_by([&](int unit) { xw2i2b(unit, array, {{4, 3}, 2, 2}, {2, 2}, status); });
  EXPECT_THAT(records, ElementsAre(tagged_words({1, 2, 2, 1, 2, 1, 2, 6, 7, 10, 11})));
  std::vector<int> read(9);
  outcome(records, [&](int unit) { xr2i2b(unit, read, {{3, 3}, 2, 1}, status); });
  EXPECT_THAT(read, ElementsAre(0, 6, 7, 0, 10, 11, 0, 0, 0));
}

TEST_F(MatrixRecords, AnySplitIsAcceptedInAnyOrder) {
  std::vector<int> read(4);
  const Records rows_upwards{tagged_words({2, 2, 2, 2, 2, 1, 2, 21, 22}), tagged_words({1, 2, 2, 1, 1, 1, 2, 11, 12})};
  EXPECT_EQ(outcome(rows_upwards, [&](int unit) { xr2i1b(unit, read, 1, status); }), "");
  EXPECT_THAT(read, ElementsAre(11, 21, 12, 22));
}

TEST_F(MatrixRecords, FaultyRunsFailTheirCheck) {
  const std::string first_of_two = tagged_words({2, 2, 1, 1, 1, 1, 1, 7});
  const std::pair<Records, std::string> cases[] = {
      {{tagged_words({1, 2, 1, 0, 1, 1, 1, 7, 7})}, dcdev("E 2 220")},
      {{tagged_words({1, 2, 1, 1, 3, 1, 1, 7, 7, 7})}, dcdev("E 2 260")},
      {{tagged_words({1, -1, -1, 1, -1, 1, -1})}, dcdev("E 2 260")},
      {{tagged_words({1, 65536, 65536, 1, 1, 1, 1, 7})}, dcdev("E 3 310")},
      {{first_of_two, first_of_two}, dcdev("E 2 210")},
      {{first_of_two, tagged_words({1, 9, 1, 9, 9, 1, 1, 7})}, dcdev("E 3 330")},
      {{tagged_words({1, 2, 1, 1, 1, 1, 1, 7})}, dcdev("E 4 360")},
      {{first_of_two, tagged_words({1, 2, 1, 1, 1, 1, 1, 7})}, dcdev("E 4 360")},  // one row twice, one never
      // A matrix without rows, whose one record counts 0 - 2 + 1 rows of 3 columns: -3 elements, not none.
      {{tagged_words({1, 0, 3, 2, 0, 1, 3})}, dcdev("E 4 360")},
      {{tagged_words({1, 3, 0, 1, 3, 2, -1})}, dcdev("E 4 360")},
      {{first_of_two}, "E--END OF FILE DURING READ"},
      {{tagged_words({1, 2, 1, 1, 2, 1, 1, 7})}, "E--READ ERROR"}};
  for (const auto& [records, expected] : cases) {
    std::vector<int> values(4);
    EXPECT_EQ(outcome(records, [&](int unit) { xr2i1b(unit, values, 1, status); }), trimmed(expected));
  }
}

// A read that fails after the first record still tells the size that record gave; one that fails on it, none.
TEST_F(MatrixRecords, AFailedReadTellsTheSizeOfItsFirstRecord) {
  const std::string first_of_two = tagged_words({2, 2, 1, 1, 1, 1, 1, 7});
  const struct {
    Records records;
    std::string reason;
    MatrixSize size;
  } cases[] = {{{tagged_words({1, 2, 1, 0, 1, 1, 1, 7, 7})}, dcdev("E 2 220"), {0, 0}},
               {{tagged_words({1, 65536, 65536, 1, 1, 1, 1, 7})}, dcdev("E 3 310"), {65536, 65536}},
               {{first_of_two, first_of_two}, dcdev("E 2 210"), {2, 1}},
               {{first_of_two, tagged_words({1, 9, 1, 9, 9, 1, 1, 7})}, dcdev("E 3 330"), {2, 1}},
               {{tagged_words({1, 2, 1, 1, 1, 1, 1, 7})}, dcdev("E 4 360"), {2, 1}},
               {{first_of_two}, "E--END OF FILE DURING READ", {2, 1}}};
  for (const auto& entry : cases) {
    std::vector<int> values(4);
    MatrixSize size{-1, -1};
    EXPECT_EQ(outcome(entry.records, [&](int unit) { size = xr2i1b(unit, values, 1, status); }),
              trimmed(entry.reason));
    EXPECT_EQ(size, entry.size) << entry.reason;
  }
}

// Columns longer than a record's room are cut over several records, column by column; a block of a larger array reads
// back as a matrix of its own.
TEST_F(MatrixRecords, LongColumnsAreCutAndBlocksReadBackAsVectors) {
  const std::pair<MatrixSize, Records> cases[] = {
      {{10000, 3},
       {tagged_words({6, 10000, 3, 1, 7991, 1, 1}), tagged_words({5, 10000, 3, 7992, 10000, 1, 1}),
        tagged_words({4, 10000, 3, 1, 7991, 2, 2}), tagged_words({3, 10000, 3, 7992, 10000, 2, 2}),
        tagged_words({2, 10000, 3, 1, 7991, 3, 3}), tagged_words({1, 10000, 3, 7992, 10000, 3, 3})}},
      {{7992, 1}, {tagged_words({2, 7992, 1, 1, 7991, 1, 1}), tagged_words({1, 7992, 1, 7992, 7992, 1, 1})}}};
  for (const auto& [matrix, expected] : cases) {
    const MatrixSize size = matrix;  // a lambda takes no structured binding
    const std::vector<float> values = counting(sizes({size.rows, size.columns}));
    const Records records = written_by([&](int unit) { xw1r2b(unit, values, 1, size, status); });
    EXPECT_EQ(heads(records, 32), expected);
    std::vector<float> read(values.size());
    EXPECT_EQ(outcome(records, [&](int unit) { EXPECT_EQ(xr2r1b(unit, read, 1, status), size); }), "");
    EXPECT_EQ(read, values);
  }
  std::vector<float> array(30);
  std::iota(array.begin(), array.end(), 1.0f);
  const Records block = written_by([&](int unit) { xw2r2b(unit, array, {{6, 5}, 3, 2}, {3, 3}, status); });
  EXPECT_EQ(heads(block, 32), Records{tagged_words({1, 3, 3, 1, 3, 1, 3})});
  std::vector<float> read(9);
  EXPECT_EQ(outcome(block, [&](int unit) { EXPECT_EQ(xr2r1b(unit, read, 1, status), (MatrixSize{3, 3})); }), "");
  EXPECT_THAT(read, ElementsAre(9, 10, 11, 15, 16, 17, 21, 22, 23));
  std::vector<float> small(9);
  EXPECT_EQ(outcome(block, [&](int unit) { xr2r2b(unit, small, {{3, 3}, 1, 2}, status); }),
            trimmed(dcdev("E 3 320")));
  EXPECT_EQ(outcome(block, [&](int unit) { xr2r1b(unit, small, 2, status); }), trimmed(dcdev("E 3 310")));
}

}  // namespace
}  // namespace yarv::test::header_files

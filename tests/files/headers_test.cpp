/*
 * Checks how header files are written, searched, read and copied, down to the bytes of their
 * records and the wording of the refusals. Three aliases of one fixture sort the tests into
 * descriptions, searches and whole headers. The usual path is that written_by returns the records
 * a writer makes, a test compares or alters them, and outcome hands them to a reader and returns
 * the status text, while terminal gives the messages shown. The tests share the fixture's status
 * and the global options and error flag in qvbas1, so several loops reset these between cases.
 * Tests with a nearly full LOG make the same call twice, first with a sound LOG to find where a
 * line falls and then with room for part of that line.
 */
#include <functional>
#include <tuple>

#include "files/header_array/duplicate_headers.h"
#include "tests/files/header_file_test.h"
#include "tests/support/nearly_full_log.h"

namespace yarv::test::header_files {
namespace {

using Descriptions = HeaderFileTest;
using FindingHeaders = HeaderFileTest;
using WholeHeaders = HeaderFileTest;

// The exact bytes matter because a version-1 file must stay readable by programs that know nothing
// of these helpers. Both arrays have short headers and long names, so version 1 is enough for
// them.
TEST_F(Descriptions, Version1HeadersByteForByte) {
  const Records records = written_by([&](int unit) {
    put_strings(unit, "REG", std::array<std::string, 2>{"a", "bcde"}, 3, "regions", status);
    putrv(unit, "FLOW", std::array{1.0f, 2.0f}, 1, {1, 2}, "", status);
  });
  // Strings are cut or padded to length 3: "bcde" loses its last letter and "a" gains two blanks.
  // The words before them are the records still to come including this one, the strings in all and
  // the strings in this record, here 1, 2, 2. The record of reals begins with the same countdown,
  // then the sizes 1 and 2, then the first and last row and column that it holds, 1 to 1 and 1 to
  // 2.
  EXPECT_THAT(records, ElementsAre("REG ", description("1C", {2, 3}, "FULL", "regions"),
                                   tagged_words({1, 2, 2}) + "a  bcd", "FLOW", description("2R", {1, 2}),
                                   tagged_words({1, 1, 2, 1, 1, 1, 2, bits(1.0f), bits(2.0f)})));
  // The 92 bytes are 4 of blank tag, 2 of type, 4 of storage method, 70 of long name padded with
  // blanks, and three 4-byte words for the two sizes and their count.
  EXPECT_EQ(records[1].size(), 92u);
}

TEST_F(Descriptions, Version2HeaderByteForByte) {
  // Under 'y' a header of more than four characters is written as version 2, where 'n' would
  // refuse it.
  qvbas1::writehav2char = 'y';
  EXPECT_EQ(written_by([&](int unit) { put_number(unit, "LongHeader", 7); }), version_2_header("LongHeader"));
}

// Two questions are settled for each header: whether version 1 can hold it, and whether the option
// lets the writer use version 2. Version 0 is the writer's answer when it refuses.
TEST_F(Descriptions, TheVersionFollowsTheOptionAndARefusalWritesNothing) {
  struct Case {
    char option;
    std::string header;
    std::size_t long_name;
    int version;
    std::string_view refusal = "";
    std::string_view type = "2I";
  };
  // Version 1 holds a header of 4 characters and a long name of 70; version 2 reaches 40 and 1024.
  // 'n' never goes beyond version 1, 'y' goes to version 2 when it must, and 'a' takes version 2
  // even for "ABCD". Order shows in the refusals: under 'n' the six characters "    AB" are
  // refused for their version before their blanks are noticed, while the empty header is refused
  // as blank. The unknown option 'x' is complained of only when the length has not already decided
  // on version 2.
  const Case cases[] = {{'n', "  AB", 70, 1},
                        {'y', "ABCD", 70, 1},
                        {'a', "ABCD", 0, 2},
                        {'y', "ABCD", 71, 2},
                        {'y', std::string(40, 'H'), 1024, 2},
                        {'n', "ABCDE", 1, 0, "E-Cannot write version 2 header here"},
                        {'y', std::string(41, 'H'), 1, 0, "E-Header too long"},
                        {'y', "ABCD", 1025, 0, "E-LongName too long"},
                        {'y', "    AB", 1, 0, "E-First 4 characters in header are blank"},
                        {'a', "    AB", 1, 0, "E-First 4 characters in header are blank"},
                        {'n', "    AB", 1, 0, "E-Cannot write version 2 header here"},
                        {'n', "", 1, 0, "E-First 4 characters in header are blank"},
                        {'a', "ABCD", 1, 0, "E-Unexpected DataType: 3X", "3X"},
                        {'x', "ABCDE", 1, 2},
                        {'x', "ABCD", 1, 0, "E-Unexpected value of WriteHAV2Char: x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    qvbas1::writehav2char = c.option;
    const std::string long_name(c.long_name, 'n');
    const Records records = written_by(
        [&](int unit) { EXPECT_EQ(writer2ham(unit, c.header, c.type, long_name, {0, 0}, status), c.version); });
    EXPECT_EQ(status.text(), c.refusal);
    // A refusal must come before the first record is written, since a lone header record would
    // leave a file that readers fail on.
    EXPECT_EQ(records.empty(), c.version == 0);
    if (c.version == 0) continue;
    // Reading the long name back shows that its full length was kept, for instance all 71
    // characters that forced version 2.
    outcome(records, [&](int unit) { EXPECT_EQ(fndarr(unit, c.header, status).value().long_name, long_name); });
  }
}

// Under 'n' the refusal says which of the four measures needs version 2; under 'y' each gives version 2.
TEST_F(Descriptions, ARefusedVersion2HeaderSaysWhatIsTooLong) {
  struct Case {
    std::string header;
    std::size_t long_name;
    int set_name, element_name;
    std::string_view reason;
  };
  // Each row passes one limit, and the later measures may be over theirs as well, which fixes the
  // order of the checks. The second row has a long name of 71 and both name lengths at 13, yet the
  // long name is blamed; the third brings the long name back to 70, so the set names at 13 are
  // blamed ahead of the element names.
  const Case cases[] = {{"ABCDE", 1, 12, 12, "header is too long"},
                        {"ABCD", 71, 13, 13, "long name is too long"},
                        {"ABCD", 70, 13, 13, "one set name is too long"},
                        {"ABCD", 70, 12, 13, "one set element name is too long"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Type RE with seven dimensions is used because set and element names belong to labelled real
    // arrays. No labels or values are written here, only the description.
    Description description{.type = "RE", .long_name = std::string(c.long_name, 'n'), .ndim = 7};
    description.extra.set_name_length = c.set_name;
    description.extra.element_name_length = c.element_name;
    qvbas1::writehav2char = 'n';
    // Empties what earlier rows have shown, so that the reason found below is this row's own.
    take_terminal();
    EXPECT_TRUE(written_by([&](int unit) { EXPECT_EQ(writer2ha7(unit, c.header, description, status), 0); })
                    .empty());
    EXPECT_EQ(status.text(), "E-Cannot write version 2 header here");
    EXPECT_THAT(terminal(), HasSubstr(concat(" %% Cannot write this header since ", c.reason, ".\n")));
    // A header that the option does not allow is the user's choice of settings, so the flag for
    // faults of the program stays down.
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    // The refusal under 'n' was expected; left in the status, it would be taken for a failure of
    // the second writing.
    status.clear();
    qvbas1::writehav2char = 'y';
    const Records records =
        written_by([&](int unit) { EXPECT_EQ(writer2ha7(unit, c.header, description, status), 2); });
    // A version-2 description takes eight records after the header record, with no data yet. The
    // later tests index into this layout: 2 holds the lengths, 3 the counts, 4 the number of extra
    // records, 5 the full header, 7 the long name and 8 the bytes per element.
    ASSERT_EQ(records.size(), 9u);
    EXPECT_EQ(records[0], c.header.substr(0, 4));
    // The leading 5 says how many lengths follow: header, long name, set names, element names and
    // coefficient names, in that order. The coefficient names keep their 12 because no case
    // changes them.
    EXPECT_EQ(records[2], tagged_words({5, static_cast<int>(c.header.size()), static_cast<int>(c.long_name),
                                        c.set_name, c.element_name, 12}));
    EXPECT_EQ(records[5], "    " + c.header);
    EXPECT_EQ(records[7], "    " + std::string(c.long_name, 'n'));
  }
}

// Used both for a description just read and for one that has been reset, so the two cannot drift
// apart. The zero counts go with counts_known being false and say nothing about the array; in the
// same way -1 marks a number of bytes that version 1 does not record.
void expect_version_1_values(const HaExtraInfo& extra) {
  EXPECT_EQ(extra.header_length, 4);
  EXPECT_EQ(extra.long_name_length, 70);
  EXPECT_EQ(extra.set_name_length, 12);
  EXPECT_EQ(extra.coefficient_name_length, 12);
  EXPECT_EQ(extra.element_name_length, 12);
  EXPECT_EQ(extra.version, 1);
  EXPECT_EQ(extra.full_header, "");
  EXPECT_EQ(extra.bytes_per_element, -1);
  EXPECT_EQ(extra.further_records, 0);
  EXPECT_FALSE(extra.counts_known);
  EXPECT_EQ(extra.number_of_sets, 0);
  EXPECT_EQ(extra.number_of_elements, 0);
}

// A version-1 description leaves the version-2 part as every version-1 header has it.
TEST_F(Descriptions, Version1HeadersReadWithTheDefaultsOfTheLongerForm) {
  const Records records = written_by([&](int unit) {
    putrv(unit, "FLOW", std::array{1.0f, 2.0f}, 1, {1, 2}, "", status);
  });
  const auto read = [&](int unit) {
    // The description readers expect the file to stand just after the header record, so that
    // record is passed first.
    skip_record(unit);
    expect_version_1_values(rdr2ha(unit, status).extra);
  };
  EXPECT_EQ(outcome(records, read), "");
}

// The record of a version-2 header, every field of which differs from version 1, goes back to the version-1 values.
TEST_F(Descriptions, TheExtraInformationStartsFromTheVersion1Values) {
  Records records = version_2_header("LongHeader");
  // The words are given values that differ from each other and from version 1, so that a mix-up of
  // two fields shows. After the count 5 come header 10, long name 5, set names 11, element names
  // 13 and coefficient names 9. The header and long name lengths have to agree with the records 5
  // and 7 that are left as they were.
  records[2] = tagged_words({5, 10, 5, 11, 13, 9});
  // The first word says that the counts are known, the second that two follow: 3 sets and 8
  // elements.
  records[3] = tagged_words({1, 2, 3, 8});
  records[8] = tagged_words({8});
  HaExtraInfo extra;
  EXPECT_EQ(outcome(records,
                    [&](int unit) {
                      skip_record(unit);
                      extra = rdr2hav2(unit, "LongHeader", {}, status).extra;
                    }),
            "");
  // Checks first that the fields really hold other values; without this the reset below could pass
  // by doing nothing.
  ASSERT_EQ(std::tuple(extra.header_length, extra.long_name_length, extra.set_name_length, extra.element_name_length,
                       extra.coefficient_name_length, extra.version, extra.full_header, extra.bytes_per_element,
                       extra.further_records, extra.counts_known, extra.number_of_sets, extra.number_of_elements),
            std::tuple(10, 5, 11, 13, 9, 2, "LongHeader", 8, 7, true, 3, 8));
  qvbas1::inithaextrainfo(extra);
  expect_version_1_values(extra);
}

// A later writer may add records between the fourth and the full header, and the first word of
// record 4 announces how many. A reader that trusted fixed positions would take "future" for the
// header.
TEST_F(Descriptions, ExtraRecordsOfLaterWritersArePassedOver) {
  Records records = version_2_header("ABCDEF");
  records[4] = tagged_words({2, 1});
  // The two records go in at index 5, straight after the record that announces them, which pushes
  // the full header to index 7.
  records.insert(records.begin() + 5, {"    future", "    more"});
  const auto read = [&](int unit) {
    skip_record(unit);
    // There are seven further records without extras, the ones at indexes 2 to 8, and the two
    // added ones make nine. The expected header is given in small letters, as case does not count.
    EXPECT_EQ(rdr2hav2(unit, "abcdef", {.backspace = true}, status).extra.further_records, 9);
    // With backspace the file goes back to the start of the description, not of the header: the
    // header record takes a 4-byte length, 4 characters and the length again, so the description
    // starts at byte 12.
    EXPECT_EQ(connection(unit)->position(), 12);
    // The only header now lies behind the file's place, so the search has to wrap round to reach
    // it.
    EXPECT_EQ(get_number(unit, "ABCDEF"), 7);
  };
  EXPECT_EQ(outcome(records, read), "");
  // rhmdv2 knows headers of four characters only. It refuses the longer one by name instead of
  // sizing whatever shares its first four letters.
  EXPECT_EQ(outcome(records, [&](int unit) { rhmdv2(unit, "ha", "ABCDEF", true, status); }),
            "E-Header too long for this software version");
  EXPECT_THAT(terminal(), HasSubstr(R"(Sorry. Header as long as "ABCDEF" not supported here.)"));
}

// The full header of a version-2 description must be the one the caller expects, letters of either case
// aside; a blank one is not checked, and a reader of short headers only takes a short one written as version 2.
TEST_F(Descriptions, TheFullHeaderIsTheOneExpected) {
  // Option 'a' gives version 2 even to a four-character header, which is the one case a reader of
  // short headers can accept in the longer form.
  qvbas1::writehav2char = 'a';
  const Records records = written_by([&](int unit) { put_number(unit, "ABCD", 7); });
  // Nine records for the header and its description and one for the single value.
  ASSERT_EQ(records.size(), 10u);
  const struct {
    std::string_view expected;
    bool long_headers;
    std::string_view reason;
  } cases[] = {{"", false, ""},
               {"ABCD", false, ""},
               {"abcd", true, ""},
               {"ABCE", true, "E-ThisHeader/ActualHeader problem"},
               {"ABCDE", true, "E-ThisHeader/ActualHeader problem"}};
  // The two refused rows differ from "ABCD" in one letter and in length, so neither a comparison
  // of the first characters nor one of the length alone would pass both.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Description description;
    EXPECT_EQ(outcome(records,
                      [&](int unit) {
                        EXPECT_EQ(skip_record(unit), iostat::ok);
                        description = rdr2hav2(unit, c.expected, {.long_headers = c.long_headers}, status);
                      }),
              c.reason);
    const std::string shown = take_terminal();
    if (c.reason.empty()) {
      EXPECT_EQ(description.extra.version, 2);
      EXPECT_EQ(description.extra.full_header, "ABCD");
      EXPECT_EQ(description.type, "2I");
      EXPECT_EQ(description.long_name, "title");
      EXPECT_EQ(description.extra.further_records, 7);
    } else {
      EXPECT_THAT(shown, HasSubstr(concat("Error when header is: ", c.expected, "\n")));
      EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: RDR2HAV2)"));
    }
  }
}

TEST_F(Descriptions, CountsBeyondTheTwoUsedAreReadAndPassedOver) {
  Records records = version_2_header("ABCDEF");
  // The second word announces how many counts follow. With 4 announced and 4 present, the two
  // beyond sets and elements are ignored; with 5 announced the same record is one word short,
  // which is a read error and not a count of zero.
  records[3] = tagged_words({1, 4, 0, 0, 9, 9});
  EXPECT_EQ(outcome(records, [&](int unit) { EXPECT_EQ(get_number(unit, "ABCDEF"), 7); }), "");
  records[3] = tagged_words({1, 5, 0, 0, 9, 9});
  EXPECT_EQ(outcome(records, [&](int unit) { get_number(unit, "ABCDEF"); }), "E-Read error");
}

// Passing a header means reading its description, so damage in one that nobody asked for still
// matters. The search must end with the reason for the damage; saying that "GOOD" is absent would
// hide it.
TEST_F(Descriptions, AMalformedOneOnTheWayStopsASearch) {
  // Takes a sound version-2 header and replaces one record, so that the record given is the sole
  // cause of the refusal.
  const auto changed = [](std::size_t index, const std::string& record) {
    Records records = version_2_header("BAD");
    records[index] = record;
    return records;
  };
  // Several sizes are chosen to defeat a simple check. Two sizes of -1 multiply to a harmless 1,
  // and four of 65536 multiply to 2 to the power 64, which wraps to 0 in 64 bits; both must be
  // caught before the product is trusted. In the version-2 rows 41 and 1025 are one above the
  // limits, a count word of 4 or 1 announces fewer words than are needed, and 2 to the power 30
  // extra records must stop at the end of the file.
  const std::pair<Records, std::string> cases[] = {
      {{"BAD ", description("XY", {1, 1})}, "E-UNEXPECTED DATA TYPE: XY"},
      {{"BAD ", description("2R", {1, 1}, "SPSE")}, "E-UNEXPECTED STORAGE METHOD"},
      {{"BAD ", description("03", {2})}, "E-Too recent HA version"},
      {{"BAD ", description("01", {2})}, "E-Unexpected HA version"},
      {{"BAD ", description("RL", {})}, dcdev("E 3 105")},
      {{"BAD ", description("RL", {1, 1, 1, 1, 1, 1, 1, 1})}, dcdev("E 3 110")},
      {{"BAD ", description("2I", {1, 1}).replace(0, 1, "T")}, dcdev("E 3 120")},
      {{"BAD ", description("1C", {1})}, dcdev("E 3 230")},
      {{"BAD ", description("1C", {-1, 1})}, dcdev("E 3 240")},
      {{"BAD ", description("2R", {1, -1})}, dcdev("E 3 350")},
      {{"BAD ", description("1C", {1, 0})}, dcdev("E 3 250")},
      {{"BAD ", description("2I", {1})}, dcdev("E 3 330")},
      {{"BAD ", description("2I", {-1, 1})}, dcdev("E 3 340")},
      {{"BAD ", description("RE", {-1, -1, 1, 1, 1, 1, 1})}, "E-UNEXPECTED SIZE OF DATA"},
      {{"BAD ", description("RL", {65536, 65536, 65536, 65536, 1, 1, 1})}, "E-UNEXPECTED SIZE OF DATA"},
      {{"BAD ", "    2I"}, "E-Read error"},
      {{"BAD "}, "E--END OF FILE DURING READ"},
      {changed(2, tagged_words({4, 3, 5, 12, 12})), "E-NINT too small [1]"},
      {changed(2, tagged_words({5, 41, 5, 12, 12, 12})), "E-MaxLenHeadHAFile is too small"},
      {changed(2, tagged_words({5, 3, 1025, 12, 12, 12})), "E-MaxLenLongNameHAFile is too small"},
      {changed(2, tagged_words({5, -3, 5, 12, 12, 12})), "E-UNEXPECTED SIZE OF DATA"},
      {changed(3, tagged_words({0, 2, 0, 0})), "E-Expect KnowNumSetAndElt to be true"},
      {changed(3, tagged_words({1, 1, 0})), "E-NINT too small [2]"},
      {changed(4, tagged_words({1 << 30, 1})), "E--END OF FILE DURING READ"}};
  for (const auto& [records, expected] : cases) {
    // The expected texts are trimmed because dcdev returns its text with blanks at the end, while
    // outcome does not.
    EXPECT_EQ(outcome(records, [&](int unit) { EXPECT_FALSE(ps4bfs(unit, "GOOD", status)); }), trimmed(expected));
  }
}

// A real array described with fewer than its 7 dimensions is refused as a damaged
// file, and the line before the status says why.
TEST_F(Descriptions, ARealArrayOfFewerDimensionsIsRefusedSayingSo) {
  for (const std::string type : {"RE", "RL"}) {
    const Records records{"FLAT", description(type, {2, 2, 2})};
    // Eight values are just enough for 2 by 2 by 2, so lack of room cannot be the reason for the
    // refusal.
    std::vector<float> array(8);
    EXPECT_EQ(outcome(records, [&](int unit) { fgtr7c(unit, "FLAT", array, {}, false, status); }),
              "E-Not implemented");
    EXPECT_THAT(terminal(), HasSubstr(concat("The real array at header 'FLAT' is described with 3 dimensions,\n   "
                                             "where an array of type ", type, " always has 7.")));
    EXPECT_THAT(terminal(), HasSubstr("it may be damaged."));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
}

// A search begins at the file's present place and goes back to the start once, which is how
// repeated headers can be read one after the other. The order of the calls below is therefore part
// of the test.
TEST_F(FindingHeaders, TheSearchStartsWhereTheFileStandsAndWrapsRound) {
  qvbas1::writehav2char = 'y';
  with_file("new", [&](int unit) {
    put_number(unit, "TWIN", 1);
    put_number(unit, "Elevenchars", 2);
    put_number(unit, "twin", 3);
    EXPECT_THAT(lsthd2(unit, status), ElementsAre("TWIN", "Elevenchars", "twin"));
    // The first search finds "TWIN" and leaves the file behind it, so the same request then finds
    // the later "twin" with the value 3. The search for "ELEVENCHARS" has to wrap round, since
    // that header lies before the place reached.
    EXPECT_EQ(get_number(unit, "Twin"), 1);
    EXPECT_EQ(get_number(unit, "Twin"), 3);
    EXPECT_EQ(hahmd1(unit, "ELEVENCHARS", status), 1);
    // hahmd1 leaves the file at the header record, so the next record read is the header again,
    // cut to the four characters that its record holds.
    EXPECT_EQ(InputRecord(unit).text(4), "Elev");
    // ps4bfs compares the full header, so "Elev" does not match "Elevenchars", and a failed search
    // leaves the file at its start. psfils compares the raw text of the records instead: it finds
    // "Elev" but misses "Twin", because there the case of the letters counts.
    EXPECT_FALSE(ps4bfs(unit, "Elev", status));
    EXPECT_EQ(connection(unit)->position(), 0);
    EXPECT_TRUE(psfils(unit, "Elev", status));
    EXPECT_FALSE(psfils(unit, "Twin", status));
    // ps4bfsbs stops before the header it finds, unlike ps4bfs, which stops after it. Reading
    // "TWIN" in capitals shows that the first of the two was found.
    EXPECT_TRUE(ps4bfsbs(unit, "twin", status));
    EXPECT_EQ(InputRecord(unit).text(4), "TWIN");
  });
  EXPECT_EQ(status.text(), "");
}

// A search by the text a record starts with goes straight to what an earlier search from the same place found,
// but not past what was written since: a record rewritten before the one found to start with the text, a record
// written after a search that found none, and a file cut short and written again.
TEST_F(FindingHeaders, ASearchFindsWhatWasWrittenSinceAnEarlierSearchFromThere) {
  const int unit = open_binary("w.bin", "new", "unformatted");
  // The records are written directly and not through a header writer, and a failed write is traced
  // under this routine's name.
  const Routine routine("TEST", status);
  for (const std::string_view text : {"AAAA", "BBBB", "CCCC"}) {
    ASSERT_TRUE(OutputRecord().text(text).integer(1).write(unit, routine));
  }
  Connection& file = *connection(unit);
  const std::int64_t record = 4 + 8 + 4;  // the length, the text and an integer, the length again
  // Where the record found ends, -1 when none is found.
  const auto found = [&](std::string_view text) -> std::int64_t {
    qvrew(unit, status);
    return psfils(unit, text, status) ? file.position() : -1;
  };
  // Overwrites one record in place through the connection, leaving those after it as they are. The
  // new record has the same 8 bytes between its lengths, 4 of text and 4 of integer, so the
  // boundaries of its neighbours do not move. The place has to be given, and the file is left
  // behind the new record.
  const auto rewrite = [&](std::int64_t at, std::string_view text) {
    const std::int32_t length = 8, value = 2;
    file.seek(at);
    ASSERT_EQ(file.write(&length, 4), 0);
    ASSERT_EQ(file.write(text.data(), 4), 0);
    ASSERT_EQ(file.write(&value, 4), 0);
    ASSERT_EQ(file.write(&length, 4), 0);
  };
  // The third record ends at 3 times 16, or 48. Asking twice lets the second search use what the
  // first one found.
  EXPECT_EQ(found("CCCC"), 3 * record);
  EXPECT_EQ(found("CCCC"), 3 * record);
  // The record at 0 now starts with the text as well, so the answer must become 16; going straight
  // to the remembered place would still give 48.
  rewrite(0, "CCCC");
  EXPECT_EQ(found("CCCC"), record);
  EXPECT_EQ(found("DDDD"), -1);
  // After a search that finds nothing the file does not stand at its end, so the place for the new
  // record is set explicitly. It becomes the fourth record and ends at 64.
  file.seek(file.size());
  ASSERT_TRUE(OutputRecord().text("DDDD").integer(1).write(unit, routine));
  EXPECT_EQ(found("DDDD"), 4 * record);
  EXPECT_EQ(found("BBBB"), 2 * record);
  // The file is cut at its present place, so the seek to 0 empties it. "BBBB" was last found
  // ending at 32, beyond the 16 bytes that exist after the rewrite.
  file.seek(0);
  ASSERT_EQ(file.truncate(), 0);
  rewrite(0, "BBBB");
  EXPECT_EQ(found("BBBB"), record);
  EXPECT_EQ(status.text(), "") << terminal();
}

// Opened as a plain binary file the same file has no descriptions to read: its version-2 header is known by its
// first four characters only, and the description records are passed over like any other.
TEST_F(FindingHeaders, APlainBinaryUnitKnowsHeadersByTheirFirstFourCharacters) {
  Records records = version_2_header("Elevenchars");
  records.push_back("NEXT");
  write_records("v2", records);
  const int unit = open_binary("v2", "old", "unformatted");
  // On this unit the full header in the later record is not consulted, so the long name finds
  // nothing and its first four characters do, in either case of letters.
  EXPECT_FALSE(ps4bfs(unit, "Elevenchars", status));
  EXPECT_EQ(connection(unit)->position(), 0);
  EXPECT_TRUE(ps4bfs(unit, "elev", status));
  EXPECT_EQ(InputRecord(unit).text(6), "    02");  // just after the header record
  // The description records start with a blank tag and are not listed as headers; "NEXT" is,
  // though nothing follows it.
  EXPECT_THAT(lsthd2(unit, status), ElementsAre("Elev", "NEXT"));
  EXPECT_EQ(status.text(), "");
}

// An input file whose header is repeated is refused; when the line that says so cannot be written, the run
// ends with the write error, traced through the check once, and not with the refusal written over it.
TEST_F(FindingHeaders, ARepeatedHeaderWhoseLineCannotBeWrittenKeepsTheWriteError) {
  with_file("new", [&](int unit) {
    put_number(unit, "TWIN", 1);
    put_number(unit, "twin", 2);
  });
  ASSERT_EQ(status.text(), "") << terminal();
  const std::string_view line = " %% The header 'TWIN' occurs 2 times (at positions 1 and 2)";
  // Opens the file anew at each call, because the check is run twice and has to show the same
  // lines both times for the measured place to hold.
  const auto check = [&] { check_input_headers(open_binary("a.har", "old"), status); };
  // Where the line falls, from a check with a sound LOG: that check refuses the file.
  const std::int64_t room = room_halfway_into(line, check, status, "E-Header repeated on input file");
  ASSERT_GE(room, 0);
  take_terminal();
  {
    // The scope ends the nearly full LOG before the results are looked at. The status is tested
    // straight after the LOG is set up, since a failure there would be taken for the one expected
    // from the check.
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    check();
  }
  const std::string shown = take_terminal();
  const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, line);
  expect_traced_last_and_once(routines, "CHKIHD", shown);
}

// With no record to compare, a search that wraps round must still come to an end, and it must
// answer "not found" without an error.
TEST_F(FindingHeaders, AnEmptyFileHasNoHeaders) {
  write_file("empty", "");
  const int unit = open_binary("empty", "old", "unformatted");
  EXPECT_FALSE(ps4bfs(unit, "HEAD", status));
  EXPECT_FALSE(psfils(unit, "HEAD", status));
  EXPECT_THAT(lsthd2(unit, status), ElementsAre());
  EXPECT_EQ(connection(unit)->position(), 0);
  EXPECT_EQ(status.text(), "");
}

TEST_F(FindingHeaders, AnUnreadableRecordIsAnErrorAndNotAnAbsentHeader) {
  // The first record is whole: length 4, "HEAD", length 4. The next one announces 100 bytes, but
  // only 9 follow, so the search cannot know whether "LAST" comes later and must not say that it
  // does not.
  write_file("cut", words({4}) + "HEAD" + words({4, 100}) + "cut short");
  const int unit = open_binary("cut", "old", "unformatted");
  EXPECT_FALSE(psfils(unit, "LAST", status));
  EXPECT_EQ(status.text(), "E-Read error");
  EXPECT_THAT(terminal(), HasSubstr("Header is: LAST"));
  status.clear();
  EXPECT_FALSE(ps4bfs(unit, "LAST", status));
  EXPECT_EQ(status.text(), "E-Read error");

  // A record too short to hold the text cannot be compared with it.
  status.clear();
  // "LAST" does follow, but the search meets "ab" first, which has two of the four characters
  // needed. It stops there and does not go on to the match.
  write_records("short", {"HEAD", "ab", "LAST"});
  const int other = open_binary("short", "old", "unformatted");
  take_terminal();
  EXPECT_FALSE(psfils(other, "LAST", status));
  EXPECT_EQ(status.text(), "E-Read error");
  EXPECT_THAT(terminal(), HasSubstr("Header is: LAST"));

  // The text is shown in its first 80 characters.
  status.clear();
  // The text has 87 characters, so the first record, "HEAD", is already too short to compare with
  // it, and the message has to cut the text.
  const std::string long_text = std::string(80, 'T') + "UNSHOWN";
  const int third = open_binary("short", "old", "unformatted");
  take_terminal();
  EXPECT_FALSE(psfils(third, long_text, status));
  EXPECT_EQ(status.text(), "E-Read error");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr(concat("Header is: ", std::string(80, 'T'), "\n")));
  EXPECT_THAT(shown, Not(HasSubstr("UNSHOWN")));
}

TEST_F(FindingHeaders, AFileWithoutDescriptionsIsSizedByItsDataRecords) {
  // In such a file the data records themselves carry the size: the first word counts down the
  // records of the array and the second is its total, here 2 in both records.
  write_records("b.4b", {"LIST", tagged_words({2, 2, 1, 7}), tagged_words({1, 2, 1, 8}), "NEXT"});
  const int unit = open_binary("b.4b", "old", "unformatted");
  EXPECT_EQ(rhmd1h(unit, "LIST", status), 2);
  EXPECT_EQ(InputRecord(unit).text(4), "NEXT");
  // With false as its fourth argument an absent header gives -1 and leaves the status empty; a
  // caller that passes false has to test for -1.
  EXPECT_EQ(rhmdv2(unit, "4b", "NONE", false, status), -1);
  EXPECT_EQ(status.text(), "");

  // An array of three records is passed over whole: the size is that of its first record.
  write_records("c.4b", {"LIST", tagged_words({3, 5, 1, 7}), tagged_words({2, 5, 1, 8}), tagged_words({1, 5, 1, 9}),
                         "NEXT"});
  const int three = open_binary("c.4b", "old", "unformatted");
  // The size is 5, the total stated in the first record, and not 15 from adding up the three. The
  // countdown 3, 2, 1 tells the reader where the array ends, so "NEXT" is the next record.
  EXPECT_EQ(rhmdv2(three, "4b", "LIST", true, status), 5);
  EXPECT_EQ(InputRecord(three).text(4), "NEXT");
  EXPECT_EQ(status.text(), "");
}

// The product 2000000000 still fits a 32-bit integer, so no overflow gives the size away. It is
// the length of the file, which has no data at all, that shows the size to be impossible, and this
// must be noticed before a caller sets aside room for it.
TEST_F(FindingHeaders, SizesThatTheFileCannotHoldAreNeverHandedOut) {
  for (const std::string_view type : {"1C", "2I"}) {
    const Records records{"HUGE", description(type, {2000000000, 1})};
    EXPECT_EQ(outcome(records, [&](int unit) { EXPECT_EQ(hahmd1(unit, "HUGE", status), 0); }),
              "E--END OF FILE DURING READ");
    EXPECT_EQ(outcome(records, [&](int unit) { get_strings(unit, "HUGE", status); }), "E--END OF FILE DURING READ");
  }
}

// The type letter, the seven sizes (ones beyond the dimensions of the header) and the total of a header, with
// the file left at its header record.
TEST_F(FindingHeaders, AHeaderIsSizedByItsDescription) {
  const struct {
    std::string_view type;
    std::string record;  // the description
    int ndim;
    char letter;
    Dimensions7 seven;
    int total;
  } cases[] = {
      {"RE", description("RE", {2, 3, 1, 1, 1, 1, 1}), 7, 'r', {2, 3, 1, 1, 1, 1, 1}, 6},
      {"2R", description("2R", {3, 4}), 2, 'r', {3, 4, 1, 1, 1, 1, 1}, 12},
      {"2I", description("2I", {5, 1}), 2, 'i', {5, 1, 1, 1, 1, 1, 1}, 5},
      {"1C", description("1C", {0, 12}), 2, 'c', {0, 12, 1, 1, 1, 1, 1}, 0},  // no strings of length 12
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // "NEXT" and the record of blanks lie after the description so that the check of the file's
    // place cannot pass by chance: the next record read is "SIZE" only if hahmd7 has gone back
    // over the description and the header.
    const Records records{"SIZE", c.record, std::string(84, ' '), "NEXT"};
    HeaderSizes found;
    EXPECT_EQ(outcome(records,
                      [&](int unit) {
                        found = hahmd7(unit, "size", {}, status);
                        EXPECT_EQ(InputRecord(unit).text(4), "SIZE");
                      }),
              "");
    EXPECT_EQ(found.type_letter, c.letter);
    EXPECT_EQ(found.ndim, c.ndim);
    EXPECT_EQ(found.sizes, c.seven);
    EXPECT_EQ(found.total, c.total);
  }
}

TEST_F(FindingHeaders, SizesAgreeExactlyOrUpToOnes) {
  // Returns the two answers of qvchmd together. The expected sizes come first; ndim counts the
  // dimensions of the sizes found, and those beyond it are not looked at.
  const auto match = [&](const Dimensions7& expected, int ndim, const Dimensions7& found) {
    const SizeMatch result = qvchmd(expected, ndim, found, status);
    return std::pair{result.same_up_to_ones, result.exact};
  };
  // The 9 lies beyond the 2 dimensions given, so the sizes agree exactly. 5x1x3 against 5x3 agrees
  // once the ones are dropped, and nothing is shown. A size of 0 is not dropped like a 1, so 5x1
  // and 5x0 differ.
  EXPECT_EQ(match(sizes({5, 3}), 2, sizes({5, 3, 9})), std::pair(true, true));
  EXPECT_EQ(match(sizes({5, 1, 3}), 2, sizes({5, 3})), std::pair(true, false));
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(match(sizes({5, 1, 3}), 2, sizes({5, 4})), std::pair(false, false));
  EXPECT_THAT(terminal(), HasSubstr("Expecting data of size 5x3 but found\n      data of size 5x4 on the file."));
  EXPECT_EQ(match(sizes({5, 1}), 2, sizes({5, 0})), std::pair(false, false));
  // A range starting at 1 with size 3 ends at 3. A negative first subscript becomes a numbered %,
  // whatever its size, a size of 1 gives the subscript alone, and a size of 0 gives 0 even though
  // the first subscript is 9.
  EXPECT_EQ(qvcpsz(4, {1, -1, 4, 9}, {3, 5, 1, 0}, status), "(1-3, %1, 4, 0)");
}

TEST_F(FindingHeaders, SizeTexts) {
  // The -1 asks qvcxsz2 to work out the number of dimensions and to return it in the same
  // variable. It is the last size that is not 1, so 3, 1, 4 gives 3 and keeps the 1 in the middle;
  // seven ones give 1 and not 0.
  int ndim = -1;
  EXPECT_EQ(qvcxsz2(ndim, sizes({3, 1, 4})), "3x1x4");
  EXPECT_EQ(ndim, 3);
  ndim = -1;
  EXPECT_EQ(qvcxsz2(ndim, kOnes7), "1");
  EXPECT_EQ(ndim, 1);
  EXPECT_EQ(qvcxsz(0, kOnes7, status), "1");
  EXPECT_EQ(qvcxsz(2, sizes({3, 1, 4}), status), "3x1");
  EXPECT_TRUE(status.blank());
  // qvcxsz takes the count as given; it does not work one out, and the sizes beyond the count are 1.
  EXPECT_EQ(qvcxsz(-1, sizes({3, 1, 4}), status), "");
  EXPECT_EQ(status.text(), "E-LocalAcdim problem");
  EXPECT_THAT(terminal(), HasSubstr("ACDIM=-1 but LocalAcdim=1. Expect these equal."));
  status.clear();
  qvcxsz(8, kOnes7, status);
  EXPECT_EQ(status.text(), "E-ACDIM is out of range");
}

TEST_F(FindingHeaders, SubscriptTextsOfSubmatrices) {
  struct Case {
    int ndim;
    Dimensions7 firsts;
    Dimensions7 sizes;
    std::string text;
    std::string reason;
    bool program_error = false;  // the reason is also reported as a fault of the program
  };
  // The % numbers count the negative subscripts only, so the third dimension of the second row is
  // %2. A size of -1 is refused next to a positive subscript but ignored next to a negative one.
  // 2000000000 plus 2000000000 less 1 is 3999999999, more than a 32-bit integer holds, so the end
  // of a range needs wider arithmetic. A count of 8 is taken as 7, the number of sizes there are,
  // while 0 is refused.
  const Case cases[] = {
      {3, {1, -1, 4}, {3, 5, 1}, "(1-3, %1, 4)", ""},
      {3, {-1, 2, -1}, {5, 0, 5}, "(%1, 0, %2)", ""},
      {1, {7}, {1}, "(7)", ""},
      {2, {1, 2}, {1, -1}, "", "E-Unexpected N value"},
      {2, {1, -2}, {1, -1}, "(1, %1)", ""},
      {2, {2000000000, 3}, {2000000000, 0}, "(2000000000-3999999999, 0)", ""},
      {8, {1, 2, 3, 4, 5, 6, -1}, {1, 1, 1, 1, 1, 1, 1}, "(1, 2, 3, 4, 5, 6, %1)", ""},
      {0, {1}, {1}, "", "E-Expected ACDIM at least 1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    status.clear();
    // The flag is global and stays up once raised, so without this a program error in one row
    // would be charged to the next.
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    EXPECT_EQ(qvcpsz(c.ndim, c.firsts, c.sizes, status), c.text);
    EXPECT_EQ(status.text(), c.reason) << c.text;
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, c.program_error);
    if (c.reason.empty()) {
      EXPECT_EQ(terminal(), "");
    } else {
      EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVCPSZ)"));
    }
  }
}

// Covers the plain path of each type, including a matrix with no rows, together with the echo line
// of each write and read.
TEST_F(WholeHeaders, EveryTypeReadsBackAndIsEchoed) {
  qvseha("on", status);
  const std::vector<float> reals = counting(sizes({4, 3}));
  with_file("new", [&](int unit) {
    // Writes the upper left 2 by 2 corner of an array with 4 rows. The values count from 1 down
    // the columns, so the corner is 1, 2 and then 5, 6 from the second column.
    putrm(unit, "REAL", reals, {4, 3}, {2, 2}, "corner", status);
    putiv(unit, "NONE", {}, 1, {0, 5}, "", status);
    putcsha("0123456789  ", unit, "TEXT", "pieces", 4, status);
    put_number(unit, "xxNO", 1);

    std::vector<float> read(5);
    // The 2 is the place, counted from 1, where the values start. The first element keeps its 0,
    // and five elements are exactly enough for the four values.
    const MatrixRead matrix = getrvn(unit, "REAL", read, 2, status);
    EXPECT_THAT(read, ElementsAre(0, 1, 2, 5, 6));
    EXPECT_EQ(matrix.long_name, "corner");
    EXPECT_EQ(getivn(unit, "NONE", {}, 1, status).size, (MatrixSize{0, 5}));
    EXPECT_THAT(get_strings(unit, "TEXT", status).trimmed_texts(), ElementsAre("0123", "4567", "89"));
  });
  EXPECT_EQ(status.text(), "");
  // Three writes and three reads make six lines; the write of "xxNO" is missing from them because
  // such headers are not echoed.
  EXPECT_THAT(lines_of(terminal()),
              ElementsAre("   (Real matrix with 2 rows and 2 columns written. Header 'REAL')",
                          "   (Integer matrix with 0 rows and 5 columns written. Header 'NONE')",
                          "   (3 character strings, each of length 4 written. Header 'TEXT')",
                          "   (Real matrix with 2 rows and 2 columns read. Header 'REAL')",
                          "   (Integer matrix with 0 rows and 5 columns read. Header 'NONE')",
                          "   (3 character strings, each of length 4 read. Header 'TEXT')"));
}

// A text is packed into as many pieces as its trimmed length needs, up to ten, and no piece is longer than
// 1024 characters: more pieces, or a longer piece length, is a fault of the caller, refused by the packing
// itself when the text is longer too, and otherwise by the writer of the strings. An empty text in pieces of
// one character is none.
TEST_F(WholeHeaders, APackedTextHasAtMostTenPiecesOfAtMost1024Characters) {
  const struct {
    std::size_t text_length;
    std::size_t trailing_blanks;
    int piece_length;
    std::string reason;
    std::vector<std::string> traced;
    std::size_t pieces;  // when it is written
  } cases[] = {
      {1500, 0, 2000, "E-LocalMaxLen is too small", {"PUTCSHA"}, 0},
      {900, 1500, 2000, std::string(trimmed(dcdev("E 1 120"))), {"TSTLEI", "PUTCV", "PUTCSHA"}, 0},
      {2048, 0, 1024, "", {}, 2},
      {1280, 600, 128, "", {}, 10},
      {1281, 600, 128, "E-LocalMaxNumStrings is too small", {"PUTCSHA"}, 0},
      {1500, 0, 128, "E-LocalMaxNumStrings is too small", {"PUTCSHA"}, 0},
      {11, 0, 1, "E-LocalMaxNumStrings is too small", {"PUTCSHA"}, 0},
      {11 * 1025 + 1, 0, 1025, "E-LocalMaxNumStrings is too small", {"PUTCSHA"}, 0},
      {0, 0, 1, "", {}, 0},
      {0, 0, 5, "", {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(qvaitc(static_cast<int>(c.text_length)), " in pieces of ", qvaitc(c.piece_length)));
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    const Records records = written_by([&](int unit) {
      const std::string text = std::string(c.text_length, 't') + std::string(c.trailing_blanks, ' ');
      putcsha(text, unit, "TEXT", "pieces", c.piece_length, status);
    });
    EXPECT_EQ(trimmed(status.text()), c.reason);
    // The routines are listed from the one that failed outwards to the one that was called, which
    // shows how deep the refusal arose.
    EXPECT_EQ(traced_routines(terminal()), c.traced);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, !c.reason.empty());
    if (!c.reason.empty()) {
      EXPECT_EQ(records.size(), 0u);
      continue;
    }
    status.clear();
    outcome(records, [&](int unit) {
      const TextArray texts = get_strings(unit, "TEXT", status);
      // An empty text gives no string when the pieces have one character, but one blank string
      // when they have five, so the number is checked as well as the text.
      ASSERT_EQ(texts.size(), static_cast<std::int64_t>(c.pieces));
      std::string joined;
      for (const std::string& piece : texts.trimmed_texts()) joined += piece;
      EXPECT_EQ(joined, std::string(c.text_length, 't'));
    });
    EXPECT_EQ(status.text(), "");
  }
}

// A read is echoed when the echo is on or local, and never for a header that begins with "XX" in either case.
TEST_F(WholeHeaders, TheEchoOfAReadFollowsTheSettingAndSparesSpecialHeaders) {
  const Records records = written_by([&](int unit) {
    put_number(unit, "ONE", 1);
    put_number(unit, "xxNO", 2);
    put_number(unit, "XxN2", 3);
  });
  // A single line is expected for three reads, since the two special headers are read without an
  // echo whatever the setting.
  const std::string echo = "   (Integer matrix with 1 rows and 1 columns read. Header 'ONE')\n";
  const std::pair<std::string_view, std::string> cases[] = {{"on", echo}, {"local", echo}, {"off", ""}};
  for (const auto& [setting, expected] : cases) {
    qvseha(setting, status);
    std::vector<int> values;
    EXPECT_EQ(outcome(records,
                      [&](int unit) {
                        for (const std::string_view name : {"ONE", "xxNO", "XxN2"})
                          values.push_back(get_number(unit, name));
                      }),
              "");
    EXPECT_THAT(values, ElementsAre(1, 2, 3));
    EXPECT_EQ(terminal(), expected) << setting;
  }
}

// A real header asked for as integers is the caller's mistake about the file, not the program's fault.
TEST_F(WholeHeaders, RealsAskedForAsIntegersAreRefusedWithoutTheInternalErrorNotice) {
  const Records records = written_by([&](int unit) {
    putrv(unit, "REAL", counting(sizes({12})), 1, {4, 3}, "", status);
  });
  std::vector<int> integers(100);
  EXPECT_EQ(outcome(records,
                    [&](int unit) {
                      // The sizes 4 by 3 are those on the file and fit into the 10 by 10 array, so
                      // the data type is the only thing wrong.
                      getisc(unit, "REAL", integers, {{10, 10}, 1, 1}, {4, 3}, status);
                    }),
            "E-Expected integer data, found real data");
  EXPECT_THAT(terminal(), HasSubstr("\n  Expected integer data, found real data\n   at header 'REAL'.\n"));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: GETISC)"));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

TEST_F(WholeHeaders, StringsAreCutToTheLengthGivenWithinTheirDeclaredLength) {
  const std::array<std::string, 2> names{"abcd", "efgh"};
  const TextArray held(names, 4);
  // Writes from the first string, two strings, three characters of each, although they are held
  // with four.
  const Records records = written_by([&](int unit) { putcv(unit, "CUT", held, 1, 2, 3, "", status); });
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(records, ElementsAre("CUT ", description("1C", {2, 3}), tagged_words({1, 2, 2}) + "abcefg"));

  // The length must lie between 1 and the declared 4. The values 0 and 5 are just outside and have
  // separate positions in the error text, and nothing may have been written by then.
  const std::pair<int, std::string_view> refused[] = {{0, "E--TYPE: 1  POSITION: 110"},
                                                      {5, "E--TYPE: 1  POSITION: 120"}};
  for (const auto& [refused_length, reason] : refused) {
    status.clear();
    const int length = refused_length;  // a structured binding cannot be captured by the lambda (C++20 before clang 16)
    EXPECT_TRUE(written_by([&](int unit) { putcv(unit, "CUT", held, 1, 2, length, "", status); }).empty());
    EXPECT_EQ(status.text(), reason);
  }
}

// The refusals are compared with their explanations, since the status alone does not tell the user
// what to change. The four headers give one array of each kind: strings, a real matrix, integers
// and a seven-dimensional real array.
TEST_F(WholeHeaders, WhatDoesNotFitIsExplained) {
  const Records records = written_by([&](int unit) {
    put_strings(unit, "TEXT", std::vector<std::string>(6, "name"), 12, "", status);
    putrv(unit, "REAL", counting(sizes({12})), 1, {4, 3}, "", status);
    put_number(unit, "INT", 1);
    put7r(unit, "CUBE", counting(sizes({2})), ArrayBlock::whole(sizes({2})), "", false, status);
  });
  std::vector<FixedText<12>> names(6);
  std::vector<int> integers(100);
  std::vector<float> reals(100);
  struct Case {
    std::function<void(int)> read;
    std::string_view reason;
    std::string message;
    bool internal = false;
  };
  // The room asked for is the starting place plus the number of values less 1: six strings from
  // place 2 need 7, twelve reals from place 90 need 101, and four rows from row 8 need 11. The
  // last field is set where the refusal is also reported as a fault of the program; the same
  // unexpected type RL raises it in getrmc but not in getrvn.
  const Case cases[] = {
      {[&](int u) { getcvn(u, "GONE", names, 1, status); }, "E-HEADER NOT FOUND", "There is no header 'GONE' on the file."},
      {[&](int u) { hahmd1(u, "GONE", status); }, "E-HEADER NOT FOUND", "There is no header 'GONE' on the file."},
      {[&](int u) { posfil(u, "GONE", status); }, "E-Header \"GONE\" not found", "unable to find header 'GONE'."},
      // What a file must hold and does not, or holds more of than there is room for, is the file's fault.
      {[&](int u) { rhmd1h(u, "GONE", status); }, "E-Header not found", "Header \"GONE\" not found."},
      {[&](int u) { fndarr(u, "CUBE", status); }, "E-UNEXPECTED DATA TYPE", "FNDARR"},
      {[&](int u) { hahmd7(u, "TEXT", {.expected_type = 'r'}, status); }, "E-Unexpected data type",
       "Expected real data but found character data on the file."},
      {[&](int u) { getcvc(u, "TEXT", names, 1, 5, 12, status); }, "E-UNEXPECTED NUMBER OF STRINGS",
       "Array on file contains 6 strings but\n    number of strings specified is 5."},
      {[&](int u) { getcvc(u, "TEXT", names, 1, 6, 8, status); }, "E-UNEXPECTED LENGTH OF STRINGS",
       "The strings on the file have length 12 but"},
      {[&](int u) { getcvc(u, "TEXT", names, 1, 6, 13, status); }, "E-LENGTH ERROR IN SUBROUTINE GETCVC",
       "to be read is specified as 13 but"},
      {[&](int u) { getcvn(u, "TEXT", names, 2, status); }, "E-INSUFFICIENT MEMORY TO READ DATA",
       "vector in (ii) to at least 7."},
      {[&](int u) { getcvn(u, "INT", names, 1, status); }, "E-Expected character data, found integer data",
       "(ERROR RETURN FROM ROUTINE: GETCVC)\n   (E-Expected character data, found integer data)\n"
       "   (ERROR RETURN FROM ROUTINE: GETCVN)"},
      {[&](int u) { getivn(u, "CUBE", integers, 1, status); }, "E-Expected integer data, found real data", "at header 'CUBE'."},
      {[&](int u) { getrvn(u, "TEXT", reals, 1, status); }, "E-Expected real data, found character data", "at header 'TEXT'."},
      {[&](int u) { getrvn(u, "CUBE", reals, 1, status); }, "E-Unexpected data type: RL", "Unexpected data type"},
      {[&](int u) { getrmc(u, "CUBE", reals, {2, 1}, {2, 1}, status); }, "E-Unexpected data type: RL", "GETRMC", true},
      {[&](int u) { getrmc(u, "REAL", reals, {10, 10}, {3, 4}, status); }, "E-SIZES DO NOT MATCH",
       "The real matrix on the file has\n     4 rows and 3 columns."},
      {[&](int u) { getrsc(u, "REAL", reals, {{10, 10}, 8, 1}, {4, 3}, status); }, "E-INSUFFICIENT MEMORY TO READ DATA",
       "to at least 11 rows and 3 columns.", true},
      {[&](int u) { getrvn(u, "REAL", reals, 90, status); }, "E-INSUFFICIENT MEMORY TO READ DATA",
       "vector in (ii) to at least 101."}};
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(records, c.read), c.reason);
    EXPECT_THAT(terminal(), HasSubstr(c.message));
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, c.internal) << c.message;
  }
}

// A matrix read at a place of the caller's own array has the sizes that the caller gave: when it does not fit
// there, the caller's place and array are at fault, not the file, and the refusal is the program's error.
TEST_F(WholeHeaders, AMatrixThatDoesNotFitTheCallersOwnArrayIsTheProgramsError) {
  const Records records = written_by([&](int unit) {
    putrv(unit, "REAL", counting(sizes({12})), 1, {4, 3}, "", status);
    putiv(unit, "INT", std::vector<int>(12, 1), 1, {4, 3}, "", status);
  });
  std::vector<int> integers(100);
  std::vector<float> reals(100);
  // Each call overruns in its own way: rows 8 to 11 of 10, columns 9 to 11 of 10, and four rows
  // into an array of three. The sizes 4 by 3 agree with the file each time, so the file cannot be
  // blamed.
  const std::pair<std::function<void(int)>, std::string_view> cases[] = {
      {[&](int u) { getrsc(u, "REAL", reals, {{10, 10}, 8, 1}, {4, 3}, status); }, "GETRSC"},
      {[&](int u) { getisc(u, "INT", integers, {{10, 10}, 1, 9}, {4, 3}, status); }, "GETISC"},
      {[&](int u) { getimc(u, "INT", integers, {3, 10}, {4, 3}, status); }, "GETIMC"}};
  for (const auto& [read, routine] : cases) {
    SCOPED_TRACE(routine);
    EXPECT_EQ(outcome(records, read), "E-INSUFFICIENT MEMORY TO READ DATA");
    const std::string said = terminal();
    EXPECT_THAT(said, HasSubstr("Insufficient memory has been allocated to read this"));
    EXPECT_THAT(said, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", routine, ")")));
    // These are words of the notice for a damaged file, which would send the user looking in the
    // wrong place.
    EXPECT_THAT(said, Not(HasSubstr("does not fit together")));
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  }
}

// The strings that are sized are the ones read: a later header of the same name, or a later header that
// cannot be read, is never reached.
TEST_F(WholeHeaders, StringsOfAnyNumberAreReadFromTheHeaderTheyWereSizedBy) {
  const Records first{"TEXT", description("1C", {1, 4}), tagged_words({1, 1, 1}) + "abcd"};
  Records twice = first;
  twice.insert(twice.end(), {"TEXT", description("1C", {2, 4}), tagged_words({1, 2, 2}) + "efghijkl"});
  // The type ZZ would be refused if the search went on past the first header, so a clean status
  // shows that it did not.
  Records broken_after = first;
  broken_after.insert(broken_after.end(), {"LATE", description("ZZ", {2, 4})});
  for (const Records& records : {twice, broken_after}) {
    // Three places with a start at the second leave room for two strings. The later header has
    // just two, so reading it by mistake would fit, and only the count of 1 and the text "abcd"
    // tell the difference.
    std::vector<FixedText<4>> names(3);
    StringsRead read;
    EXPECT_EQ(outcome(records, [&](int unit) { read = getcvn(unit, "TEXT", names, 2, status); }), "");
    EXPECT_EQ(read.count, 1);
    EXPECT_EQ(read.length, 4);
    EXPECT_EQ(names[1].view(), "abcd");
    TextArray held;
    EXPECT_EQ(outcome(records, [&](int unit) { held = get_strings(unit, "TEXT", status); }), "");
    EXPECT_THAT(held.trimmed_texts(), ElementsAre("abcd"));
  }
}

TEST_F(WholeHeaders, DataMustAgreeWithTheirDescription) {
  std::vector<int> values(4);
  // The description says 2 rows and 1 column, while the data record says 1 and 2. The total of 2
  // is the same, so comparing totals would miss it; the sizes themselves have to agree.
  EXPECT_EQ(outcome({"INT ", description("2I", {2, 1}), tagged_words({1, 1, 2, 1, 1, 1, 2, 7, 7})},
                    [&](int unit) { getivn(unit, "INT", values, 1, status); }),
            trimmed(dcdev("E 3 510")));
  EXPECT_EQ(outcome({"TEXT", description("1C", {2, 1}), tagged_words({1, 1, 1}) + "a"},
                    [&](int unit) { get_strings(unit, "TEXT", status); }),
            trimmed(dcdev("E 3 510")));
}

// A line of a reader's report that cannot be written ends the read there with the write error: the refusal
// that the report begins does not replace it, and no internal-error notice follows. (A LOG made nearly full
// serves one test, so each case is a test of its own.)
struct ReportAtFullLog {
  std::string_view routine;  // traced last
  std::string_view line;     // the line that the LOG has no room to finish
  std::string_view refusal;  // with a sound LOG
  // A plain function pointer, so the lambdas below cannot capture anything and must build their
  // own arrays and take the unit and the status as arguments.
  void (*read)(int unit, Status& status);
};

// GoogleTest finds this by the type of its argument and uses it to name a failing case; without it
// the parameter would be printed as raw bytes.
void PrintTo(const ReportAtFullLog& c, std::ostream* out) { *out << c.routine << ": " << c.line; }

// The fixture is already a test class, so only the parameter interface is added; deriving from
// TestWithParam would bring in the test base a second time.
class ReaderAtFullLog : public HeaderFileTest, public ::testing::WithParamInterface<ReportAtFullLog> {};

TEST_P(ReaderAtFullLog, EndsWithTheWriteError) {
  with_file("new", [&](int unit) {
    put_strings(unit, "TEXT", std::vector<std::string>(6, "name"), 12, "", status);
    putrv(unit, "REAL", counting(sizes({12})), 1, {4, 3}, "", status);
    put7r(unit, "CUBE", counting(sizes({2})), ArrayBlock::whole(sizes({2})), "", false, status);
  });
  ASSERT_TRUE(status.blank()) << status.text();
  const ReportAtFullLog& c = GetParam();
  const auto read = [&] {
    const int unit = open_binary("a.har", "old");
    c.read(unit, status);
    // The closing gets a status of its own, so that it neither is stopped by the failure just
    // provoked nor writes over it.
    Status closing;
    close_and_free(unit, "keep", closing);
  };
  // Makes the read once with a sound LOG, checks that it ends with the refusal, and returns how
  // much room lets the LOG fill up in the middle of the line. A negative result means that no such
  // place was found.
  const std::int64_t room = room_halfway_into(c.line, read, status, c.refusal);
  ASSERT_GE(room, 0);
  take_terminal();
  // The measuring read may have raised the flag, as a matrix that does not fit the caller's array
  // does. The second read has to leave it down, because the write error replaces that refusal.
  qvbas1::qvinternalerroroccurred = false;
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    read();
  }
  const std::string shown = take_terminal();
  expect_traced_last_and_once(routines_traced_at_full_log(shown, status, c.line), c.routine, shown);
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

// Each case names the line to be broken off and the refusal that would have followed it. Most
// causes are met with a sound LOG in the tests above; here the calls have to stop at the line
// itself.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReaderAtFullLog,
    ::testing::Values(
        ReportAtFullLog{"GETCVC", "The length of the strings to be read is specified as 12 but",
                        "E-LENGTH ERROR IN SUBROUTINE GETCVC",
                        [](int unit, Status& status) {
                          // Variables of 8 characters are asked to take strings of 12, so the
                          // length is refused before the header on the file comes into question.
                          std::vector<FixedText<8>> names(6);
                          getcvc(unit, "TEXT", names, 1, 6, 12, status);
                        }},
        ReportAtFullLog{"GETCVC", "Array on file contains 6 strings but", "E-UNEXPECTED NUMBER OF STRINGS",
                        [](int unit, Status& status) {
                          std::vector<FixedText<12>> names(6);
                          getcvc(unit, "TEXT", names, 1, 5, 12, status);
                        }},
        ReportAtFullLog{"GETCVC", "The strings on the file have length 12 but", "E-UNEXPECTED LENGTH OF STRINGS",
                        [](int unit, Status& status) {
                          std::vector<FixedText<12>> names(6);
                          getcvc(unit, "TEXT", names, 1, 6, 8, status);
                        }},
        ReportAtFullLog{"GETCVC", "(i) there are 6 strings on the file but", "E-INSUFFICIENT MEMORY TO READ DATA",
                        [](int unit, Status& status) {
                          std::vector<FixedText<12>> names(6);
                          // Six strings from place 2 would end at 7, one beyond the array,
                          // although their number and length are right.
                          getcvc(unit, "TEXT", names, 2, 6, 12, status);
                        }},
        ReportAtFullLog{"GETRSC", "The real matrix on the file has", "E-SIZES DO NOT MATCH",
                        [](int unit, Status& status) {
                          std::vector<float> reals(100);
                          getrsc(unit, "REAL", reals, {{10, 10}, 1, 1}, {3, 4}, status);
                        }},
        ReportAtFullLog{"GETRSC", "(i) the matrix on the file has 4 rows", "E-INSUFFICIENT MEMORY TO READ DATA",
                        [](int unit, Status& status) {
                          std::vector<float> reals(100);
                          getrsc(unit, "REAL", reals, {{10, 10}, 8, 1}, {4, 3}, status);
                        }},
        ReportAtFullLog{"GETRVN", "(i) the matrix on the file has 4 rows", "E-INSUFFICIENT MEMORY TO READ DATA",
                        [](int unit, Status& status) {
                          std::vector<float> reals(100);
                          getrvn(unit, "REAL", reals, 90, status);
                        }},
        ReportAtFullLog{"GETISC", "Expected integer data, found real data", "E-Expected integer data, found real data",
                        [](int unit, Status& status) {
                          std::vector<int> integers(100);
                          getisc(unit, "REAL", integers, {{10, 10}, 1, 1}, {4, 3}, status);
                        }},
        ReportAtFullLog{"GETRSC", "Unexpected data type", "E-Unexpected data type: RL",
                        [](int unit, Status& status) {
                          std::vector<float> reals(100);
                          getrsc(unit, "CUBE", reals, {{10, 10}, 1, 1}, {2, 1}, status);
                        }},
        ReportAtFullLog{"GETCVN", "Expected character data, found real data",
                        "E-Expected character data, found real data",
                        [](int unit, Status& status) {
                          std::vector<FixedText<12>> names(6);
                          getcvn(unit, "REAL", names, 1, status);
                        }},
        ReportAtFullLog{"GETRVN", "There is no header 'GONE' on the file.", "E-HEADER NOT FOUND",
                        [](int unit, Status& status) {
                          std::vector<float> reals(100);
                          getrvn(unit, "GONE", reals, 1, status);
                        }},
        ReportAtFullLog{"GETCVN", "There is no header 'GONE' on the file.", "E-HEADER NOT FOUND",
                        [](int unit, Status& status) {
                          std::vector<FixedText<12>> names(6);
                          getcvn(unit, "GONE", names, 1, status);
                        }}));

// The same for the writer and the reader of a description (a damaged one among them) and for the positioning
// at a header that is not there: the line that the refusal of a header begins with, once it cannot be
// written, leaves the write error in the status, and the routine is traced once.
struct DescriptionReportAtFullLog {
  std::string_view routine;  // traced last
  std::string_view line;     // the line that the LOG has no room to finish
  std::string_view refusal;  // with a sound LOG
  // Held with the case because the call is made twice and has to start from the same file each
  // time.
  Records file;              // a.har as it is before the call
  void (*call)(int unit, Status& status);
};

void PrintTo(const DescriptionReportAtFullLog& c, std::ostream* out) { *out << c.routine << ": " << c.line; }

class DescriptionAtFullLog : public HeaderFileTest,
                             public ::testing::WithParamInterface<DescriptionReportAtFullLog> {};

TEST_P(DescriptionAtFullLog, EndsWithTheWriteError) {
  const DescriptionReportAtFullLog& c = GetParam();
  const auto call = [&] {
    // Writes the file afresh at each call, so that nothing the measuring call did to it can move
    // the line in the second one.
    write_records("a.har", c.file);
    with_file("old", [&](int unit) { c.call(unit, status); });
  };
  const std::int64_t room = room_halfway_into(c.line, call, status, c.refusal);
  ASSERT_GE(room, 0);
  take_terminal();
  qvbas1::qvinternalerroroccurred = false;
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    call();
  }
  const std::string shown = take_terminal();
  expect_traced_last_and_once(routines_traced_at_full_log(shown, status, c.line), c.routine, shown);
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

// The refusals reach from a header that cannot be written, through descriptions that are too long,
// too old or without sizes, to a header that is absent.
INSTANTIATE_TEST_SUITE_P(
    Reports, DescriptionAtFullLog,
    ::testing::Values(
        DescriptionReportAtFullLog{"WriteR2HA7",
                                   "Cannot write this header since header is too long.",
                                   "E-Cannot write version 2 header here",
                                   {},
                                   [](int unit, Status& status) {
                                     // The option is set inside the call, next to the
                                     // five-character header that it makes impossible, so both
                                     // runs meet the same refusal.
                                     qvbas1::writehav2char = 'n';
                                     writer2ha7(unit, "ABCDE", {.type = "2I"}, status);
                                   }},
        DescriptionReportAtFullLog{"RDR2HA", R"(Sorry. Header as long as "ABCDEF" not supported here.)",
                                   "E-Header too long for this software version", version_2_header("ABCDEF"),
                                   [](int unit, Status& status) {
                                     ASSERT_EQ(skip_record(unit), iostat::ok);
                                     rdr2ha(unit, status);
                                   }},
        DescriptionReportAtFullLog{"RDR2HAV2",
                                   "holds does not fit together: it may be damaged.",
                                   "E-Unexpected HA version",
                                   {"OLD ", description("01", {2})},
                                   [](int unit, Status& status) {
                                     ASSERT_EQ(skip_record(unit), iostat::ok);
                                     rdr2hav2(unit, "OLD", {}, status);
                                   }},
        DescriptionReportAtFullLog{"RDR2HAV2",
                                   "holds does not fit together: it may be damaged.",
                                   "E--TYPE: 3  POSITION: 105",
                                   {"NONE", description("2I", {})},
                                   [](int unit, Status& status) {
                                     ASSERT_EQ(skip_record(unit), iostat::ok);
                                     rdr2hav2(unit, "NONE", {}, status);
                                   }},
        DescriptionReportAtFullLog{"POSFIL", "unable to find header 'GONE'.", "E-Header \"GONE\" not found",
                                   version_2_header("HERE"),
                                   [](int unit, Status& status) { posfil(unit, "GONE", status); }}));

// Copying must give the same records as writing the arrays directly under the options now in
// force, not a duplicate of the source's bytes. Strings, integers, an empty matrix and real arrays
// with and without labels or values are covered.
TEST_F(WholeHeaders, ACopyIsWrittenUnderTheCurrentOptions) {
  const ArrayLabels labels = trade_labels();
  const Dimensions7 shape = sizes({3, 2, 3});
  const auto write_all = [&](int unit) {
    put_strings(unit, "TEXT", std::array<std::string, 2>{"a", "b"}, 5, "text", status);
    put_number(unit, "INT", 4);
    putrv(unit, "NONE", {}, 1, {0, 5}, "empty", status);
    put7re(unit, "THIN", counting(shape, 9), ArrayBlock::whole(shape), &labels, "thin", false, status);
    put7r(unit, "BARE", counting(shape), ArrayBlock::whole(shape), "bare", false, status);
    put7r(unit, "VOID", {}, ArrayBlock::whole(sizes({3, 0})), "void", false, status);
  };
  write_records("source.har", written_by(write_all));
  const int source = open_binary("source.har", "old");
  // Changed only after the source has been written, so that source and copy are under different
  // options; set earlier, the test could not tell a rewritten copy from an exact one.
  qvbas1::writehav2char = 'a';
  qvbas1::writesparseha = false;
  const Records copied = written_by([&](int unit) {
    for (const std::string& name : lsthd2(source, status)) qvtrhd(source, name, unit, status);
  });
  // The arrays are written again here, with the changed options still in force, to give the
  // records that the copy has to match.
  EXPECT_EQ(copied, written_by(write_all));
  with_file("new", [&](int unit) { qvtrhd(source, "GONE", unit, status); });
  EXPECT_EQ(status.text(), "E-header \"GONE\" not found");
}

TEST_F(WholeHeaders, ACopyThatCannotBeMadeSaysWhy) {
  struct Case {
    Records records;
    std::string reason;
    std::vector<std::string> lines;
    bool internal;
  };
  // The string length 1025 is one above what the copy can hold. In the two damaged files the data
  // records speak of 1 row and 2 columns, while the descriptions say 2 by 1 and 1 by 3. Only the
  // string length is reported as a fault of the program.
  const Case cases[] = {
      {{"TEXT", description("1C", {1, 4}), tagged_words({1, 1, 1}) + "abcd"},
       "E-header \"GONE\" not found",
       {"%% while searching unit number", "unable to find header \"GONE\"."},
       false},
      {{"GONE", description("1C", {1, 1025}), tagged_words({1, 1, 1}) + std::string(1025, 's')},
       "E-Cannot handle strings of length 1025",
       {"%% This routine cannot handle strings of length 1025.", "[Maximum length is 1024 at present.]"},
       true},
      // A file whose data do not fit their description is damaged: not the program's fault.
      {{"GONE", description("2I", {2, 1}), tagged_words({1, 1, 2, 1, 1, 1, 2, 7, 7})},
       std::string(trimmed(dcdev("E 3 110"))),
       {},
       false},
      {{"GONE", description("2R", {1, 3}), tagged_words({1, 1, 2, 1, 1, 1, 2, bits(1.0f), bits(2.0f)})},
       std::string(trimmed(dcdev("E 3 320"))),
       {},
       false}};
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(c.records,
                      [&](int source) {
                        const int target = open_binary("copy.har", "new");
                        qvtrhd(source, "GONE", target, status);
                        // Separate from the status under test, so that closing the copy cannot
                        // change the reason compared afterwards.
                        Status closing;
                        close_and_free(target, "keep", closing);
                      }),
              c.reason);
    const std::string said = terminal();
    for (const std::string& line : c.lines) EXPECT_THAT(said, HasSubstr(line));
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, c.internal) << c.reason;
  }
}

// A copy whose writing fails names the writer of its data type: RL arrays have their own.
TEST_F(WholeHeaders, ACopyThatCannotBeWrittenTracesItsWriter) {
  const ArrayLabels labels = trade_labels();
  const Dimensions7 shape = sizes({3, 2, 3});
  write_records("source.har", written_by([&](int unit) {
    put_strings(unit, "TEXT", std::array<std::string, 2>{"a", "b"}, 5, "text", status);
    put_number(unit, "INT", 4);
    putrv(unit, "REAL", std::array{1.0f, 2.0f}, 1, {1, 2}, "real", status);
    put7re(unit, "THIN", counting(shape), ArrayBlock::whole(shape), &labels, "thin", false, status);
    put7r(unit, "BARE", counting(shape), ArrayBlock::whole(shape), "bare", false, status);
  }));
  const struct {
    std::string header;
    std::string writers;
  } cases[] = {{"TEXT", "PUTCV"},
               {"INT", "PUTIV"},
               {"REAL", "PUTRV"},
               {"THIN", "PUT7RE"},
               {"BARE", "PUT7RE)\n   (ERROR RETURN FROM ROUTINE: PUT7R"}};
  for (const auto& [header, writers] : cases) {
    SCOPED_TRACE(header);
    status.clear();
    const int source = open_binary("source.har", "old");
    write_file("target.har", "");
    // Opened to be read only, so that the first record written fails.
    const int target = open_binary("target.har", "old");
    take_terminal();
    qvtrhd(source, header, target, status);
    EXPECT_EQ(status.text(), "E-WRITE ERROR");
    // The match runs on into the line for QVTRHD, so no other routine may stand between the writer
    // and the copy.
    EXPECT_THAT(terminal(), HasSubstr(concat("   (ERROR RETURN FROM ROUTINE: ", writers,
                                             ")\n   (ERROR RETURN FROM ROUTINE: QVTRHD)\n")));
    Status closing;
    close_and_free(target, "keep", closing);
    close_and_free(source, "keep", closing);
  }
}

// A sparse array is copied under the sparse-writing option of the copy: full when it is off, sparse again when
// it is on, labelled or not, with the same values.
TEST_F(WholeHeaders, ASparseArrayIsCopiedUnderTheCopysOwnStorage) {
  const ArrayLabels labels = trade_labels();
  const Dimensions7 shape = sizes({3, 2, 3});
  // Eighteen values for 3 by 2 by 3, with two that are not zero; the second is the very last one,
  // so a copy that ended early would lose it.
  std::vector<float> few(18, 0.0f);
  few[4] = 5.0f;
  few[17] = -2.0f;
  // Sets the global option as it writes and leaves it set, so whichever call came last decides how
  // a later copy is stored.
  const auto write = [&](const std::string& header, bool sparse) {
    qvbas1::writesparseha = sparse;
    return written_by([&](int unit) {
      if (header == "THIN") {
        put7re(unit, header, few, ArrayBlock::whole(shape), &labels, "thin", true, status);
      } else {
        put7r(unit, header, few, ArrayBlock::whole(shape), "bare", true, status);
      }
    });
  };
  for (const std::string header : {"THIN", "BARE"}) {
    for (const bool sparse : {false, true}) {
      SCOPED_TRACE(concat(header, sparse ? " sparse" : " full"));
      status.clear();
      // The source is sparse in every round, and the loop over sparse changes the copy alone. The
      // expected records are written afterwards from the same values under the option of the copy.
      write_records("source.har", write(header, true));
      const Records expected = write(header, sparse);
      // The storage method follows 4 characters of tag and 2 of type. Checking it makes sure that
      // the two rounds really differ before the copies are compared with them.
      ASSERT_EQ(expected.at(1).substr(6, 4), sparse ? "SPSE" : "FULL");
      const int source = open_binary("source.har", "old");
      qvbas1::writesparseha = sparse;
      EXPECT_EQ(written_by([&](int unit) { qvtrhd(source, header, unit, status); }), expected);
      EXPECT_FALSE(status.failed()) << status.text();
      Status closing;
      close_and_free(source, "keep", closing);
    }
  }
}

// A copy whose reading fails names the reader of its data type and then the copy itself, and no other routine:
// full and sparse, labelled and not.
TEST_F(WholeHeaders, ACopyThatCannotBeReadTracesItsReader) {
  const ArrayLabels labels = trade_labels();
  const Dimensions7 shape = sizes({3, 2, 3});
  std::vector<float> few(18, 0.0f);
  few[4] = 5.0f;
  const struct {
    std::string header;
    bool sparse;
    std::string reader;
  } cases[] = {{"BARE", false, "RD7RB1"}, {"THIN", false, "RD7RB1"}, {"BARE", true, "RD7RS1"},
               {"THIN", true, "RD7RS1"}};
  for (const auto& one : cases) {
    const std::string& header = one.header;
    const bool sparse = one.sparse;
    SCOPED_TRACE(concat(header, sparse ? " sparse" : " full"));
    status.clear();
    qvbas1::writesparseha = sparse;
    const std::vector<float> values = sparse ? few : counting(shape);
    Records records = written_by([&](int unit) {
      if (header == "THIN") {
        put7re(unit, header, values, ArrayBlock::whole(shape), &labels, "thin", true, status);
      } else {
        put7r(unit, header, values, ArrayBlock::whole(shape), "bare", true, status);
      }
    });
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(records[1].substr(6, 4), sparse ? "SPSE" : "FULL");
    // The last record is one of values: a tag that is not blank spoils it.
    records.back().replace(0, 1, "T");
    take_terminal();
    // The reason that outcome returns is not used, because it depends on where the damaged record
    // is noticed; what counts is that the copy fails and whom the trace names.
    outcome(records, [&](int source) {
      const int target = open_binary("copy.har", "new");
      qvtrhd(source, header, target, status);
      Status closing;
      close_and_free(target, "keep", closing);
    });
    EXPECT_TRUE(status.failed());
    const std::string said = terminal();
    std::vector<std::string> traced;
    const std::string_view mark = "(ERROR RETURN FROM ROUTINE: ";
    // Collects the names in the order shown, which is from the innermost routine outwards, so the
    // copy has to come last and the reader of the values just before it.
    for (auto at = said.find(mark); at != std::string::npos; at = said.find(mark, at + 1)) {
      const auto from = at + mark.size();
      traced.push_back(said.substr(from, said.find(')', from) - from));
    }
    // The reader of the values may pass on the failure of a routine of its own before it.
    ASSERT_GE(traced.size(), 2u);
    EXPECT_THAT(std::vector(traced.end() - 2, traced.end()), ElementsAre(one.reader, "QVTRHD"));
  }
}

// A line of the copy that cannot be written ends the copy there with the write error: the refusal that the line
// begins does not replace it, and the values of a sparse header whose read it tells are not read. (A LOG made
// nearly full serves one test.)
class CopyAtFullLog : public WholeHeaders {
 protected:
  // Makes the copy with a sound LOG and again with one that fills up in the given line. The
  // refusal is what the sound copy ends with; nullopt is for a line that only reports progress,
  // after which the copy succeeds.
  void expect_write_error(const Records& source, const std::string& header, std::string_view line,
                          std::optional<std::string_view> refusal) {
    write_records("source.har", source);
    // Without this option the line about reading a sparse header is not shown, and there would be
    // no such line to break off.
    qvbas1::echosparseheaderreadswrites = true;
    const auto copy = [&] {
      std::filesystem::remove("copy.har");  // so that each copy writes the same lines before its own
      const int from = open_binary("source.har", "old");
      const int to = open_binary("copy.har", "new");
      qvtrhd(from, header, to, status);
      Status closing;
      close_and_free(to, "keep", closing);
      close_and_free(from, "keep", closing);
    };
    const std::int64_t room = room_halfway_into(line, copy, status, refusal);
    ASSERT_GE(room, 0);
    take_terminal();
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      copy();
    }
    const std::string shown = take_terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, line);
    expect_traced_last_and_once(routines, "QVTRHD", shown);
    // A copy that went on after the failed line would reach the reader of sparse values, so its
    // name in the trace would give that away.
    EXPECT_THAT(routines, Not(testing::Contains("RD7RS1"))) << shown;
  }

  // One value in eighteen is not zero. The sparse option is not set here, so the result depends on
  // sparse writing being on when the test starts.
  Records sparse_header() {
    const Dimensions7 shape = sizes({3, 2, 3});
    std::vector<float> few(18, 0.0f);
    few[4] = 5.0f;
    const Records records = written_by([&](int unit) {
      put7r(unit, "BARE", few, ArrayBlock::whole(shape), "bare", false, status);
    });
    EXPECT_FALSE(status.failed()) << status.text();
    return records;
  }
};

TEST_F(CopyAtFullLog, TheReadOfASparseHeader) {
  // The line is a progress message and no refusal begins with it, so there is none to expect from
  // the sound copy.
  expect_write_error(sparse_header(), "BARE", R"( [Reading sparse header "BARE".])", std::nullopt);
}

TEST_F(CopyAtFullLog, AnAbsentHeader) {
  expect_write_error(sparse_header(), "GONE", R"(unable to find header "GONE".)", R"(E-header "GONE" not found)");
}

TEST_F(CopyAtFullLog, StringsTooLong) {
  expect_write_error({"LONG", description("1C", {1, 1025}), tagged_words({1, 1, 1}) + std::string(1025, 's')},
                     "LONG", " %% This routine cannot handle strings of length 1025.",
                     "E-Cannot handle strings of length 1025");
}

// Labels for fewer dimensions than a labelled array has, when those beyond them must have size 1, are a
// damaged file; the line that says so is the copy's last when the LOG takes it no further.
TEST_F(CopyAtFullLog, LabelsThatDoNotFitTheSizes) {
  ArrayLabels labels = trade_labels();
  // Leaves labels for two dimensions, which suit a 3 by 2 array but not one whose third size is
  // more than 1.
  labels.arguments.pop_back();
  const Records labelled = written_by([&](int unit) {
    put7re(unit, "PART", std::vector<float>(6, 1.0f), ArrayBlock::whole(sizes({3, 2})), &labels, "part",
           false, status);
  });
  // The third dimension has size 2 and no label will describe it. The array is written without
  // labels because the writer is not asked to produce the damaged header itself.
  const Records bare = written_by([&](int unit) {
    put7r(unit, "PART", std::vector<float>(12, 1.0f), ArrayBlock::whole(sizes({3, 2, 2})), "part", false,
          status);
  });
  ASSERT_FALSE(status.failed()) << status.text();
  // The records that the labelled array has in addition are the labelling. This also keeps the
  // range cut out below from running backwards.
  ASSERT_GT(labelled.size(), bare.size());
  // The bare array's header and description as those of a labelled one, with the labelling of the other
  // before its values.
  Records spliced{bare[0], bare[1]};
  ASSERT_EQ(spliced[1].substr(4, 2), "RL");
  // Changes the type so that a reader expects labelling between the description and the values.
  spliced[1].replace(4, 2, "RE");
  // The values of both arrays take as many records, the same in each.
  const auto values_of_labelled = labelled.end() - static_cast<std::ptrdiff_t>(bare.size() - 2);
  // Takes the labelled array's records from after its description up to its values, and the next
  // line adds the bare array's values. The file then has sizes 3, 2, 2 with labels for the first
  // two only.
  spliced.insert(spliced.end(), labelled.begin() + 2, values_of_labelled);
  spliced.insert(spliced.end(), bare.begin() + 2, bare.end());
  expect_write_error(spliced, "PART", "(What the file", "E-ACDIM,ARDIM problem");
}

// The source holds all 30 strings in one record, which a reader accepts. The copy lays them out
// anew, 29 and then 1, with the countdown going from 2 to 1, so the records of a copy need not
// match those of its source.
TEST_F(WholeHeaders, CopiedStringsGoTwentyNineToARecord) {
  write_records("source.har", {"TEXT", description("1C", {30, 1}), tagged_words({1, 30, 30}) + std::string(30, 's')});
  const int source = open_binary("source.har", "old");
  EXPECT_THAT(written_by([&](int unit) { qvtrhd(source, "TEXT", unit, status); }),
              ElementsAre("TEXT", description("1C", {30, 1}), tagged_words({2, 30, 29}) + std::string(29, 's'),
                          tagged_words({1, 30, 1}) + "s"));
}

}  // namespace
}  // namespace yarv::test::header_files

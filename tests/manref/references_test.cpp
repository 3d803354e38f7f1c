#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "manref/internal/built_in_topics.h"
#include "manref/internal/topics.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using namespace qvmanref;

class ManualReference : public RunTest {
 protected:
  ManualReference() { setenv("QVDIR", directory().c_str(), 1); }
  ~ManualReference() override { unsetenv("QVDIR"); }

  std::string built_in_date() {
    qvimanrefs(status);
    return std::to_string(built_in.date);
  }

  static std::string manual(std::string_view date, std::string_view row, std::string_view count = "   2") {
    return concat("<html>\r\n<!-- BeginHelpIDs\r\n", count, "  ", date, "  20  12  70\r\n",
                  "other               1           Another topic\r\n", row, "\r\nEndHelpIDs -->\r\n");
  }

  // The program's own rows, of its own date, with the row of one topic replaced.
  std::string own_manual_with(std::string_view id, std::string_view replacement) {
    qvimanrefs(status);
    std::string rows;
    for (const Topic& topic : built_in.rows) {
      rows += topic.id == id ? std::string(replacement)
                             : concat(padded(topic.id, 20), padded(topic.section, 12), topic.title);
      rows += "\n";
    }
    return concat("BeginHelpIDs\n", edit_i(std::ssize(built_in.rows), 4), "  ", std::to_string(built_in.date),
                  "  20  12  70\n", rows, "EndHelpIDs\n");
  }

  std::vector<std::string> reference_with(std::string_view manual_text) {
    reset_all_state();
    write_file("qvmanual.htm", manual_text);
    manreftt("qvd9.7.4", "[old]", status);
    EXPECT_TRUE(status.blank()) << status.text();
    return lines_of(take_terminal());
  }
};

constexpr std::string_view built_in_line =
    R"(   [See Section 10.3 of the Morvane Manual, "Arithmetic problems".])";
constexpr std::string_view topic_line = "   [TopicID:qvd9.7.4]";

TEST_F(ManualReference, LongFormWrapsOntoAtMostTwoLines) {
  const std::string lead = R"(  [See Chapter 6 of the Morvane Manual, ")";  // 41 characters
  const auto run = [](char c, std::size_t length) { return std::string(length, c); };
  const struct {
    std::string title, first, second;
    bool with_topic = true;
  } cases[] = {
      {run('a', 23), lead + run('a', 23) + "\".][TopicID:id]", ""},
      {run('a', 24), lead + run('a', 24) + "\".]", "  [TopicID:id]"},
      {run('a', 40), lead.substr(0, 39), "   \"" + run('a', 40) + "\".][TopicID:id]"},
      {run('a', 30) + " " + run('b', 20), lead + run('a', 30), "   " + run('b', 20) + "\".][TopicID:id]"},
      {"a " + run('b', 68), lead + "a " + run('b', 36), "   " + run('b', 32) + "\".][TopicID:id]"},
      {run('a', 70), lead.substr(0, 39), "   \"" + run('a', 70) + "\".]"},
      {run('a', 40), lead.substr(0, 38), "   \"" + run('a', 40) + "\".]", false},
  };
  for (const auto& c : cases) {
    const ReferenceLines lines = qvfmtmrtts({"id", "6", c.title}, c.with_topic, 0, 2, 3, status);
    EXPECT_EQ(lines.first, c.first);
    EXPECT_EQ(lines.second, c.second);
  }
  EXPECT_EQ(qvfmtmrtts({"id", "6", run('a', 70)}, true, 48, 2, 3, status).second,
            "   \"" + run('a', 37) + "...\".]");
  EXPECT_TRUE(status.blank());
  qvfmtmrtts({"id", "6", "a"}, true, 47, 2, 3, status);
  EXPECT_EQ(status.text(), "E-ReqMaxLL out of allowed range");
}

TEST_F(ManualReference, LongFormWidthsWordsAndTopicParts) {
  const struct {
    Topic topic;
    int width, indent2;
    std::string first, second, reason;
  } cases[] = {
      {{"id", "4.1.1", "Title"}, 79, 3, R"(  [See Section 4.1.1 of the Morvane Manual, "Title".][TopicID:id])", "",
       ""},
      {{"id", "6", "T"}, 48, 3, R"(  [See Chapter 6 of the Morvane Manual, "T".])", "  [TopicID:id]", ""},
      {{"id", "6", "Title"}, 80, 3, "", "", "E-ReqMaxLL out of allowed range"},
      // The title ends before the line end, and a second line of the indent, the closing and the topic part
      // would be one column too long: the title is broken at its blank and the topic part is left out.
      {{"abcdefghijklmno", "6", "ab cd"}, 48, 21, R"(  [See Chapter 6 of the Morvane Manual, "ab)",
       std::string(21, ' ') + R"(cd".])", ""},
      // With two columns less of topic part, that line fits, and the title goes whole onto the first line.
      {{"abcdefghijklm", "6", "ab cd"}, 48, 21, R"(  [See Chapter 6 of the Morvane Manual, "ab cd)",
       std::string(21, ' ') + R"(".][TopicID:abcdefghijklm])", ""},
      // An id of more than 20 characters has its topic part cut at 30.
      {{"abcdefghijklmnopqrstuvwxy", "6", "T"}, 79, 3,
       R"(  [See Chapter 6 of the Morvane Manual, "T".][TopicID:abcdefghijklmnopqrstu)", "", ""},
      // A topic part cut at a blank is measured without it: here it takes 29 columns, and the line 79.
      {{"abcdefghijklmnopqrst uvw", "6", "Titles"}, 79, 3,
       R"(  [See Chapter 6 of the Morvane Manual, "Titles".][TopicID:abcdefghijklmnopqrst)", "", ""},
      // A blank id still takes one column of the topic part, as a blank section number or title does.
      {{"", "6", "T"}, 79, 3, R"(  [See Chapter 6 of the Morvane Manual, "T".][TopicID: ])", "", ""},
      {{std::string(20, ' '), "6", "T"}, 79, 3,
       R"(  [See Chapter 6 of the Morvane Manual, "T".][TopicID: ])", "", ""},
  };
  for (const auto& c : cases) {
    status.clear();
    const ReferenceLines lines = qvfmtmrtts(c.topic, true, c.width, 2, c.indent2, status);
    EXPECT_EQ(status.text(), c.reason) << c.width << " " << c.topic.title;
    EXPECT_EQ(lines.first, c.first) << c.width << " " << c.topic.title;
    EXPECT_EQ(lines.second, c.second) << c.width << " " << c.topic.title;
  }
}

// A date as the warnings print it.
TEST_F(ManualReference, PrintableDates) {
  const struct {
    int date;
    std::string text, reason;
  } cases[] = {
      {20160131, "31 January 2016", ""},
      {20260905, "05 September 2026", ""},
      {20160199, "99 January 2016", ""},
      {2016013, "", "E-DateInt must be exactly 8 digits"},
      {201601311, "", "E-DateInt must be exactly 8 digits"},
      {20161301, "", "E-Month identifier must be one of 01,...,12"},
      {20160031, "", "E-Month identifier must be one of 01,...,12"},
      {-20160131, "", "E-Negative integer not allowed here"},
  };
  for (const auto& c : cases) {
    status.clear();
    EXPECT_EQ(qvmrcdps(c.date, status), c.text) << c.date;
    EXPECT_EQ(status.text(), c.reason) << c.date;
    if (!c.reason.empty()) {
      EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVMRCDPS)"));
    }
  }
}

// The report of a width out of range is written through qvto1, so a LOG that cannot take it shows it in the
// trace.
TEST_F(ManualReference, AReportOfAWidthThatCannotBeWrittenIsTracedThroughItsWriter) {
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  qvfmtmrtts({"id", "6", "a"}, true, 47, 2, 3, status);
  EXPECT_EQ(status.text(), "E-ReqMaxLL out of allowed range");
  const std::vector<std::string> traced = traced_routines(take_terminal());
  EXPECT_EQ(traced, (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO1", "QVFMTMRTTS"}));
}

// Each line of a reference is written through qvto1: a LOG that cannot take the first line shows that writer
// in the trace, and no line after it is tried. The same holds for the old form.
TEST_F(ManualReference, AReferenceThatCannotBeWrittenIsTracedThroughItsWriter) {
  for (const bool long_form : {true, false}) {
    reset_all_state();
    status.clear();
    use_qvmanref = long_form;
    const std::string log = long_form ? "long.log" : "old.log";
    open_unit(log, "new");
    qvslog(true, open_unit(log, "old"), 'b', status);  // opened for reading only
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    manreftt("qvd9.7.4", "[See section 7.4 of QVD-9.]", status);
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    const std::string shown = take_terminal();
    EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO1", "MANREFTT"}))
        << long_form;
    EXPECT_THAT(shown, Not(HasSubstr("TopicID")));
    EXPECT_THAT(shown, Not(HasSubstr("QVMANUAL.HTM")));
  }
}

TEST_F(ManualReference, WithoutALocalManualEveryReferenceWarns) {
  for (int call = 0; call < 2; ++call) {
    manreftt("qvd9.7.4", "[old]", status);
    EXPECT_THAT(lines_of(take_terminal()),
                ElementsAre(built_in_line, topic_line, HasSubstr("version of QVMANUAL.HTM dated"),
                            "   26 December 2026. A local copy of QVMANUAL.HTM was not found. Download",
                            "   the appropriate version at:", HasSubstr("https://")));
  }
}

// A manual of the program's own date is read by row number, whatever ids its rows hold.
TEST_F(ManualReference, LocalManualDecidesTheSectionWhileItsTopicIsTheSame) {
  EXPECT_THAT(reference_with(own_manual_with("qvd9.7.4", R"(renamed             4           100% \new)")),
              ElementsAre(R"(   [See Chapter 4 of the Morvane Manual, "100% \new".][TopicID:qvd9.7.4])"));
  EXPECT_THAT(reference_with(manual(built_in_date(), R"(qvd9.7.4            4           100% \new)")),
              ElementsAre(built_in_line, topic_line));
  EXPECT_THAT(
      reference_with(manual("20200905", "qvd9.7.4            4.2         ARITHMETIC PROBLEMS")),
      ElementsAre(HasSubstr(R"(Section 4.2 of the Morvane Manual, "Arithmetic problems")"), topic_line));
}

// A row of a local manual with a blank section number: the number still takes its one column.
TEST_F(ManualReference, BlankSectionNumberTakesOneColumn) {
  EXPECT_THAT(reference_with(own_manual_with("qvd9.7.4", concat(padded("qvd9.7.4", 32), "Arithmetic problems"))),
              ElementsAre(R"(   [See Chapter   of the Morvane Manual, "Arithmetic problems".])", topic_line));
}

// The checks of the program's own list of topics, fed with damaged lists.
TEST_F(ManualReference, BuiltInListIsChecked) {
  const std::string row = "qvd9.7.4            4.2         Arithmetic problems\n";
  const auto list = [&](std::string_view count, std::string_view date, int rows) {
    std::string text = concat("BeginHelpIDs\n", count, "  ", date, "  20  12  70\n");
    for (int k = 0; k < rows; ++k) text += row;
    return text + "EndHelpIDs\n";
  };
  const struct {
    std::string list;
    std::string reason;  // empty: accepted
  } cases[] = {
      {list("   1", "20200905", 1), ""},
      {list("2000", "20110101", 2000), ""},
      {list("   2", "21110101", 2), ""},
      {list("   0", "20200905", 0), "E-Bad NManRef value: 0"},
      {list("2001", "20200905", 2001), "E-Bad NManRef value: 2001"},
      {list("  -3", "20200905", 0), "E-Negative integer not allowed here"},
      {list("   1", "20101231", 1), "E-Bad ManRef_Creation_Date value: 20101231"},
      {list("   1", "21110102", 1), "E-Bad ManRef_Creation_Date value: 21110102"},
      {list("   3", "20200905", 2), "E-ManRef_ID(3) is NULL"},
      {list("   2", "20200905", 3), ""},
      {list("   1", "20201305", 1), "E-Month identifier must be one of 01,...,12"},
  };
  for (const auto& c : cases) {
    reset_all_state();
    qvimanrefs(status, c.list);
    EXPECT_EQ(status.text(), c.reason) << c.list.substr(0, 40);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, !c.reason.empty()) << c.list.substr(0, 40);
    if (c.reason.empty()) {
      EXPECT_EQ(std::to_string(std::ssize(built_in.rows)), stripped(c.list.substr(13, 4)));
    } else {
      EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVIQVMANREFS)"));
    }
    status.clear();
  }
}

// The program's own list: its count and date pass the checks of the build, and each fill reaches the last row
// counted, whatever count it is given, and leaves the rows after it as they were.
TEST_F(ManualReference, TheProgramsOwnListFillsItsCountedRowsAndNoMore) {
  int count = 0;
  int date = 0;
  getnhelpid(count);
  gethelpdate(date);
  ASSERT_GE(count, 1);
  ASSERT_LT(count, 2000);
  EXPECT_GE(date, 20110101);
  EXPECT_LE(date, 21110101);
  EXPECT_FALSE(qvmrcdps(date, status).empty()) << status.text();
  std::vector<TopicIdText> ids(2000, TopicIdText("#id"));
  std::vector<TopicSectionText> sections(2000, TopicSectionText("#section"));
  std::vector<TopicTitleText> titles(2000, TopicTitleText("#title"));
  setmanref_id(ids, 1);
  setmanref_sectionno(sections, 1);
  setmanref_text(titles, 1);
  const auto last = static_cast<std::size_t>(count - 1);
  for (const char first : {ids[last][0], sections[last][0], titles[last][0]}) {
    EXPECT_NE(first, '\0');
    EXPECT_NE(first, ' ');
    EXPECT_NE(first, '#');
  }
  EXPECT_EQ(std::count(ids.begin() + count, ids.end(), TopicIdText("#id")), 2000 - count);
  EXPECT_EQ(std::count(sections.begin() + count, sections.end(), TopicSectionText("#section")), 2000 - count);
  EXPECT_EQ(std::count(titles.begin() + count, titles.end(), TopicTitleText("#title")), 2000 - count);
  qvimanrefs(status);
  ASSERT_TRUE(status.blank()) << status.text();
  ASSERT_EQ(std::ssize(built_in.rows), count);
  EXPECT_EQ(built_in.date, date);
  EXPECT_EQ(built_in.rows[last].id, ids[last].str());
  EXPECT_EQ(built_in.rows[last].section, sections[last].str());
  EXPECT_EQ(built_in.rows[last].title, titles[last].str());
}

// Each fill writes whole fields, blank padding included, from their own columns of the list's rows, and a
// column shorter than the list takes only the rows it has room for.
TEST_F(ManualReference, EachFillTakesItsOwnColumnsOfTheRows) {
  const std::string list =
      concat("before the block\nBeginHelpIDs\n   3  20200905  20  12  70\n", padded("id.1", 20), padded("1", 12),
             "Title 1\n", padded("id.2", 20), padded("1.1", 12), "Title  2\n", std::string(20, 'i'),
             std::string(12, 's'), std::string(70, 't'), "beyond\nEndHelpIDs\nid.4                4           Not a row\n");
  int count = 0;
  int date = 0;
  getnhelpid(count, list);
  gethelpdate(date, list);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(date, 20200905);
  std::vector<TopicIdText> ids(5, TopicIdText("#"));
  std::vector<TopicSectionText> sections(5, TopicSectionText("#"));
  std::vector<TopicTitleText> titles(2, TopicTitleText("#"));
  setmanref_id(ids, count, list);
  setmanref_sectionno(sections, count, list);
  setmanref_text(titles, count, list);
  const auto views = [](const auto& column) {
    std::vector<std::string> result;
    for (const auto& text : column) result.emplace_back(text.view());
    return result;
  };
  EXPECT_THAT(views(ids), ElementsAre(padded("id.1", 20), padded("id.2", 20), std::string(20, 'i'), padded("#", 20),
                                      padded("#", 20)));
  EXPECT_THAT(views(sections), ElementsAre(padded("1", 12), padded("1.1", 12), std::string(12, 's'),
                                           padded("#", 12), padded("#", 12)));
  EXPECT_THAT(views(titles), ElementsAre(padded("Title 1", 70), padded("Title  2", 70)));
}

// The software directory's own separators at its end are not repeated in the name of the manual.
TEST_F(ManualReference, ChangedLocalTopicGivesTheBuiltInRowAndAWarning) {
  setenv("QVDIR", (directory() + "//").c_str(), 1);
  EXPECT_THAT(reference_with(manual("20200905", "qvd9.7.4            4.2         Something else")),
              ElementsAre(built_in_line, topic_line, HasSubstr("dated"), HasSubstr("The local file"),
                          "     " + directory() + "/qvmanual.htm", HasSubstr("is dated 05 September 2020 and may be"),
                          HasSubstr("given reference."), HasSubstr("https://")));
}

// Each warning line is cut at 80 characters: here the line that names a local manual in a deep folder.
TEST_F(ManualReference, WarningLinesHoldAtMostEightyCharacters) {
  const std::string folder(90, 'd');
  std::filesystem::create_directory(folder);
  setenv("QVDIR", (directory() + "/" + folder).c_str(), 1);
  write_file(folder + "/qvmanual.htm", manual("20200905", "qvd9.7.4            4.2         Something else"));
  manreftt("qvd9.7.4", "[old]", status);
  const std::vector<std::string> lines = lines_of(take_terminal());
  // The formatter then wraps the line at the terminal's 79 columns.
  const std::string named = concat("    ", directory(), "/", folder, "/qvmanual.htm");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[4], " " + named.substr(0, 79));
  EXPECT_EQ(lines[5], " " + named.substr(79, 1));
  EXPECT_EQ(lines[6], "   is dated 05 September 2020 and may be significantly different at the");
}

// An edition of the manual that lacks a topic makes every reference to it fail.
TEST_F(ManualReference, TopicMissingFromAnotherEditionIsAnInternalError) {
  write_file("qvmanual.htm", manual("20200905", "qvd9.7.41           4.2         Arithmetic problems"));
  for (int call = 0; call < 2; ++call) {
    manreftt("qvd9.7.4", "[old]", status);
    EXPECT_EQ(status.text(), "E-HTM_ManRef identifier not found:qvd9.7.4");
    EXPECT_THAT(terminal(), HasSubstr("ROUTINE: QVFindHTMManRefID)\n   (E-HTM_ManRef identifier not found:qvd9.7.4)"
                                      "\n   (ERROR RETURN FROM ROUTINE: QVWhichManRef)"));
    EXPECT_THAT(take_terminal(), Not(HasSubstr("[See ")));
    status.clear();
  }
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

// The date of a local manual is checked only when the tables are built, and a bad one is an internal error.
TEST_F(ManualReference, LocalManualOfAnImpossibleDateIsAnInternalError) {
  const std::string row = "qvd9.7.4            4.2         Arithmetic problems";
  const std::pair<std::string, std::string> cases[] = {
      {"20201305", "E-Month identifier must be one of 01,...,12"},
      {" 2020090", "E-DateInt must be exactly 8 digits"},
      {"-2020090", "E-Negative integer not allowed here"}};
  for (const auto& [date, reason] : cases) {
    reset_all_state();
    write_file("qvmanual.htm", manual(date, row));
    manreftt("qvd9.7.4", "[old]", status);
    EXPECT_EQ(status.text(), reason) << date;
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVIQVMANREFS)"));
    status.clear();
  }
}

TEST_F(ManualReference, ChoosingARowNeedsTheLongForm) {
  use_qvmanref = false;
  qvwhichmanref("qvd9.7.4", status);
  EXPECT_EQ(status.text(), "E-USE_QVMANREF is FALSE");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

TEST_F(ManualReference, CorruptManualIsOnlyAWarning) {
  const std::string row = "qvd9.7.4            4.2         Arithmetic problems";
  for (const std::string& text : {std::string("<html>\n"), manual("20200905", row, "2001"),
                                  manual("20200905", row, "   3"), manual("20200905", row, "   1"),
                                  manual("20200905", row, "  2x"), manual("20200905", row.substr(0, 32)),
                                  std::string(200, ' ') + manual("20200905", row).substr(11)}) {
    const std::vector<std::string> lines = reference_with(text);
    EXPECT_EQ(lines.at(1), "  %%WARNING. Corrupt QVMANUAL.HTM file. An error occurred reading") << text;
    // The name of the file, then how to mend it; the program's name stands apart from the word before it.
    EXPECT_EQ(lines.at(2), "     " + directory() + "/qvmanual.htm.") << text;
    EXPECT_EQ(lines.at(3), "   To fix this please re-install the manual using the qvmanual-install install") << text;
    EXPECT_EQ(lines.at(4), "   program. You can download the Morvane manual from") << text;
    EXPECT_THAT(lines.at(5), ::testing::MatchesRegex("     [^ ]+[.]")) << text;
    EXPECT_THAT(lines, ::testing::Contains(built_in_line));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
}

// A folder of the manual's name is not the manual, and without QVDIR no place is looked at (the current
// directory neither): both are passed over in silence.
TEST_F(ManualReference, NoManualWithoutAFileInTheSoftwareDirectory) {
  std::filesystem::create_directory("qvmanual.htm");
  EXPECT_FALSE(qvreadhtmmanrefs(status));
  EXPECT_EQ(fullnameqvhtmmanfile, directory() + "/qvmanual.htm");
  std::filesystem::remove("qvmanual.htm");
  write_file("qvmanual.htm", manual("20200905", "qvd9.7.4            4.2         Arithmetic problems"));
  reset_all_state();
  unsetenv("QVDIR");
  EXPECT_FALSE(qvreadhtmmanrefs(status));
  EXPECT_EQ(fullnameqvhtmmanfile, "???");
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(terminal(), "");
}

// A manual that cannot be opened for an error of the opener (here: it is an input of the run that has changed
// since the run first read it) ends the reading through the trace of both openers and of the reader.
TEST_F(ManualReference, AnOpeningThatFailsIsTracedThroughBothOpeners) {
  const std::string name = directory() + "/qvmanual.htm";
  write_file("qvmanual.htm", "<html>\n");
  note_input_file(name, "the Command file");
  const int unit = new_unit("TEST", status);
  ASSERT_TRUE(opseq2(unit, name, "old", "formatted", 0, status)) << status.text();
  clseq(unit, "keep", status);
  free_unit(unit, status);
  write_file("qvmanual.htm", manual("20200905", "qvd9.7.4            4.2         Arithmetic problems"));
  ASSERT_TRUE(status.blank()) << status.text();
  take_terminal();
  EXPECT_FALSE(qvreadhtmmanrefs(status));
  EXPECT_EQ(status.text(), "E-Input file changed during the run");
  EXPECT_EQ(traced_routines(take_terminal()), (std::vector<std::string>{"OPSEQ2", "OPSEQ ", "QVReadHTMManRefs"}));
}

// The unit of the manual goes back to the pool whether the file is missing, corrupt or sound, and the file is
// closed: the next unit handed out is the first of the pool again.
TEST_F(ManualReference, TheManualsUnitGoesBackToThePool) {
  const std::string sound = manual("20200905", "qvd9.7.4            4.2         Arithmetic problems");
  const struct {
    std::string text;  // empty: no manual
    bool found;
  } cases[] = {{"", false}, {"<html>\n", false}, {sound, true}};
  for (const auto& [text, found] : cases) {
    reset_all_state();
    std::filesystem::remove("qvmanual.htm");
    if (!text.empty()) write_file("qvmanual.htm", text);
    EXPECT_EQ(qvreadhtmmanrefs(status).has_value(), found) << text;
    EXPECT_TRUE(status.blank()) << status.text();
    const int unit = new_unit("TEST", status);
    EXPECT_EQ(unit, first_unit) << text;
    EXPECT_EQ(connection(unit), nullptr) << text;
    free_unit(unit, status);
  }
}

TEST_F(ManualReference, TopicBlockEdges) {
  const auto read = [](const std::string& text) {
    std::istringstream lines(text);
    return read_topic_block([&](std::string& line) { return !std::getline(lines, line).fail(); });
  };
  const std::string row = "qvd9.7.4            4.2         Arithmetic problems";
  std::string full;
  for (int k = 0; k < 2000; ++k) full += row + "\n";
  const std::string long_row = concat("id", std::string(18, ' '), "9.9", std::string(9, ' '), std::string(69, 't'),
                                      "T", std::string(48, 'x'));
  const struct {
    std::string text;
    int rows;  // -1: corrupt
  } cases[] = {
      {"BeginHelpIDs\n2000  20200905  20  12  70\n" + full + "EndHelpIDs\n", 2000},
      {"BeginHelpIDs\n2001  20200905  20  12  70\n" + full + row + "\nEndHelpIDs\n", -1},
      {"<!-- BeginHelpIDs -->\n   0  20200905  20  12  70\n<!-- EndHelpIDs -->\n", 0},
      {"beginhelpids\n   0  20200905  20  12  70\nEndHelpIDs\n", -1},
      {"BeginHelpIDs\n   0  20200905  20  12  70\nendhelpids\n", -1},
      {"BeginHelpIDs\n   1  20200905   5  99   1\n" + long_row + "\nEndHelpIDs\n", 1},
      {"BeginHelpIDs\n  -3  20200905  20  12  70\nEndHelpIDs\n", 0},
      {"BeginHelpIDs\n 1 1  2020 905  20  12  70\n" + full.substr(0, 11 * (row.size() + 1)) + "EndHelpIDs\n", 11},
  };
  for (const auto& c : cases) {
    const std::optional<TopicTable> table = read(c.text);
    ASSERT_EQ(table.has_value(), c.rows >= 0) << c.text.substr(0, 80);
    if (table) {
      EXPECT_EQ(std::ssize(table->rows), c.rows) << c.text.substr(0, 80);
    }
  }
  const std::optional<TopicTable> wide = read(cases[5].text);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->rows[0].id, "id");
  EXPECT_EQ(wide->rows[0].section, "9.9");
  EXPECT_EQ(wide->rows[0].title, std::string(69, 't') + "T");
  EXPECT_EQ(wide->field_widths, (std::array<int, 3>{5, 99, 1}));
  EXPECT_EQ(read(cases[0].text)->field_widths, (std::array<int, 3>{20, 12, 70}));
  EXPECT_EQ(read(cases[7].text)->date, 2020905);
}

// A chapter's id begins the ids of its sections; only the whole id finds a row.
TEST_F(ManualReference, EveryBuiltInTopicIsFoundAtItsOwnRow) {
  qvimanrefs(status);
  ASSERT_TRUE(status.blank()) << status.text();
  int prefixes = 0;
  for (int row = 1; row <= std::ssize(built_in.rows); ++row) {
    const std::string& id = built_in.rows[row - 1].id;
    EXPECT_EQ(qvfindmanrefid(id, status), row) << id;
    for (const Topic& other : built_in.rows) prefixes += other.id != id && other.id.starts_with(id);
  }
  EXPECT_GT(prefixes, 0);
  EXPECT_TRUE(status.blank()) << status.text();
}

// Rows are kept byte for byte: a full-width id and title have no padding to lose, a byte of another code page
// stays one byte, blanks inside a title stay, and a title's '%' and '\' reach the output as they stand.
TEST_F(ManualReference, RowsOfAListAreKeptByteForByte) {
  const std::string full_id = "abcdefghij.klmnop-qr";  // 20 characters
  const std::string full_title = concat("Dates \x96 edition", std::string(4, ' '), "x", std::string(50, 'y'));
  const std::string signs = R"(Per % of \n and \\)";
  const std::string list =
      concat("BeginHelpIDs\n   3  20200905  20  12  70\n", full_id, "1.2.3.4     ", full_title, "\n",
             padded("signs", 20), padded("2", 12), signs, "\n", padded("signs.1", 20), padded("2.1", 12),
             "Inside", "\nEndHelpIDs\n");
  ASSERT_EQ(full_title.size(), 70u);
  qvimanrefs(status, list);
  ASSERT_TRUE(status.blank()) << status.text();
  ASSERT_EQ(std::ssize(built_in.rows), 3);
  EXPECT_EQ(built_in.rows[0].id, full_id);
  EXPECT_EQ(built_in.rows[0].section, "1.2.3.4");
  EXPECT_EQ(built_in.rows[0].title, full_title);
  EXPECT_EQ(qvfindmanrefid(full_id, status), 1);
  EXPECT_EQ(qvfindmanrefid("signs", status), 2);
  EXPECT_EQ(qvfindmanrefid("signs.1", status), 3);
  take_terminal();
  qvrefinitialised = true;  // the references below take these rows
  manreftt("signs", "[old]", status);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_THAT(lines_of(take_terminal()),
              ::testing::Contains(concat(R"(   [See Chapter 2 of the Morvane Manual, ")", signs, R"(".][TopicID:signs])")));
}

// An id is found as it stands, trailing blanks aside: letter case and leading blanks count, and an id is not
// found in a longer one that begins with it. A local manual that repeats an id gives its first row.
TEST_F(ManualReference, AnIdIsFoundOnlyAsItStands) {
  qvimanrefs(status);
  ASSERT_TRUE(status.blank()) << status.text();
  const int row = qvfindmanrefid("qvd9.7.4", status);
  ASSERT_GT(row, 0);
  const struct {
    std::string_view id;
    int row;  // 0: not found
  } cases[] = {{"qvd9.7.4   ", row}, {"QVD9.7.4", 0}, {" qvd9.7.4", 0}, {"qvd9.7.", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(qvfindmanrefid(c.id, status), c.row);
    EXPECT_EQ(status.text(), c.row == 0 ? concat("E-ManRef identifier not found:", c.id) : "");
    if (c.row == 0) {
      EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVFindManRefID)"));
    }
    status.clear();
  }

  local_manual = TopicTable{
      .date = 20200905,
      .rows = {{"other", "1", "Another topic"}, {"qvd9.7.4", "4.2", "First"}, {"qvd9.7.4", "5.3", "Second"}}};
  EXPECT_EQ(qvfindhtmmanrefid("qvd9.7.4", status), 2);
  EXPECT_EQ(qvfindhtmmanrefid("qvd9.7", status), 0);
  EXPECT_EQ(status.text(), "E-HTM_ManRef identifier not found:qvd9.7");
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVFindHTMManRefID)"));
}

TEST_F(ManualReference, UnknownTopicIsAnInternalError) {
  manreftt("QVD9.7.4", "[old]", status);
  EXPECT_EQ(status.text(), "E-ManRef identifier not found:QVD9.7.4");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(terminal(), HasSubstr("ROUTINE: MANREFTT"));
}

TEST_F(ManualReference, HelpTextsGetEveryTopicWithinTheirWidthAndNoWarning) {
  qvimanrefs(status);
  for (const Topic& topic : std::vector(built_in.rows)) {
    const ReferenceLines lines = manrefr2l(topic.id, "[old]", 67, 11, 12, status);
    EXPECT_THAT(lines.first, ::testing::StartsWith("           [See "));
    EXPECT_TRUE(status.blank()) << topic.id;
  }
  EXPECT_EQ(terminal(), "");
}

TEST_F(ManualReference, OldFormPrintsTheOldText) {
  use_qvmanref = false;
  manreftt("unknown", "[See section 1.]", status);
  EXPECT_EQ(terminal(), "   [See section 1.]\n");
  manreftt("unknown", std::string(80, 'x'), status);
  EXPECT_EQ(status.text(), "E-Old manual reference string too long");
}

// The old text may hold 79 characters; one character more is refused before anything is printed, and
// the topic id is never looked up.
TEST_F(ManualReference, OldFormLimitIsSeventyNineCharacters) {
  use_qvmanref = false;
  const std::string longest = concat("[", std::string(77, 'x'), "]");
  manreftt("no-such-topic", concat(longest, "    "), status);
  ASSERT_TRUE(status.blank()) << status.text();
  // One line of 81 characters, which the terminal's width of 80 columns breaks before its last two.
  const std::string line = concat("   ", longest);
  EXPECT_EQ(terminal(), concat(line.substr(0, 80), "\n ", line.substr(80), "\n"));
  EXPECT_FALSE(qvrefinitialised);
  take_terminal();
  manreftt("no-such-topic", concat(longest, "y"), status);
  EXPECT_EQ(status.text(), "E-Old manual reference string too long");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(terminal(), HasSubstr("ROUTINE: MANREFTT"));
  EXPECT_THAT(terminal(), Not(HasSubstr("[xxx")));
}

// A help text's old form is its first line's indent and the old text, which counts one column when it is all
// blank, within 79 columns whatever line length is asked for; the topic is not looked up. A longer one is an
// internal error, and no lines are given.
TEST_F(ManualReference, HelpTextsOldFormIsTheOldTextAfterTheIndent) {
  const std::string longest = concat("[", std::string(66, 'x'), "]");  // 68 characters, with an indent of 11
  const struct {
    std::string old_text;
    int indent1;
    std::string first, reason;
  } cases[] = {
      {"[See section 1.]   ", 11, "           [See section 1.]", ""},
      {" [See section 1.]", 0, " [See section 1.]", ""},
      {" ", 11, std::string(12, ' '), ""},
      {"   ", 0, " ", ""},
      {"", 5, std::string(5, ' '), ""},
      {longest, 11, concat(std::string(11, ' '), longest), ""},
      {concat(longest, "y"), 11, "", "E-Old manual ref string longer than defaultMaxLL"},
      {" ", 78, std::string(79, ' '), ""},
      {" ", 79, "", "E-Old manual ref string longer than defaultMaxLL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.indent1);
    reset_all_state();
    status.clear();
    use_qvmanref = false;
    const ReferenceLines lines = manrefr2l("no-such-topic", c.old_text, 48, c.indent1, 12, status);
    EXPECT_EQ(status.text(), c.reason) << c.old_text;
    EXPECT_EQ(lines.first, c.first) << c.old_text;
    EXPECT_EQ(lines.second, "") << c.old_text;
    EXPECT_FALSE(qvrefinitialised);
    const std::string shown = take_terminal();
    if (c.reason.empty()) {
      EXPECT_EQ(shown, "");
    } else {
      EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
      EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"MANREFR2L"}) << shown;
    }
  }
}

}  // namespace
}  // namespace yarv::test

#include <cstdlib>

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

TEST_F(ManualReference, WithoutALocalManualEveryReferenceWarns) {
  for (int call = 0; call < 2; ++call) {
    manreftt("qvd9.7.4", "[old]", status);
    EXPECT_THAT(lines_of(take_terminal()),
                ElementsAre(built_in_line, topic_line, HasSubstr("version of QVMANUAL.HTM dated"),
                            "   26 December 2026. A local copy of QVMANUAL.HTM was not found. Download",
                            "   the appropriate version at:", HasSubstr("https://")));
  }
}

TEST_F(ManualReference, LocalManualDecidesTheSectionWhileItsTopicIsTheSame) {
  EXPECT_THAT(reference_with(manual(built_in_date(), R"(qvd9.7.4            4           100% \new)")),
              ElementsAre(R"(   [See Chapter 4 of the Morvane Manual, "100% \new".][TopicID:qvd9.7.4])"));
  EXPECT_THAT(
      reference_with(manual("20200905", "qvd9.7.4            4.2         ARITHMETIC PROBLEMS")),
      ElementsAre(HasSubstr(R"(Section 4.2 of the Morvane Manual, "Arithmetic problems")"), topic_line));
}

TEST_F(ManualReference, ChangedOrMissingLocalTopicGivesTheBuiltInRowAndAWarning) {
  for (const char* row : {"qvd9.7.4            4.2         Something else",
                          "qvd9.7.41           4.2         Arithmetic problems"}) {
    EXPECT_THAT(reference_with(manual("20200905", row)),
                ElementsAre(built_in_line, topic_line, HasSubstr("dated"), HasSubstr("The local file"),
                            HasSubstr("/qvmanual.htm"), HasSubstr("is dated 05 September 2020 and may be"),
                            HasSubstr("given reference."), HasSubstr("https://")));
  }
}

TEST_F(ManualReference, CorruptManualIsOnlyAWarning) {
  const std::string row = "qvd9.7.4            4.2         Arithmetic problems";
  for (const std::string& text : {std::string("<html>\n"), manual("20201305", row), manual(" 2020090", row),
                                  manual("20200905", row, "   3"), manual("20200905", row, "   1"),
                                  manual("20200905", row, "  2x"), manual("20200905", row.substr(0, 32))}) {
    const std::vector<std::string> lines = reference_with(text);
    EXPECT_EQ(lines.at(1), "  %%WARNING. Corrupt QVMANUAL.HTM file. An error occurred reading") << text;
    EXPECT_THAT(lines, ::testing::Contains(built_in_line));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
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

}  // namespace
}  // namespace yarv::test

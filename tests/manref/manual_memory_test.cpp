// The reader of the local manual holds each line it reads, however long, and the rows it has taken: a refusal of
// that memory is the reader's own allocation failure, reported with its trace and its callers', not an exception
// out of the reference.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "manref/internal/built_in_topics.h"
#include "manref/internal/topics.h"
#include "tests/support/run_test.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

class ManualMemory : public RunTest {
 protected:
  ManualMemory() { setenv("QVDIR", directory().c_str(), 1); }
  ~ManualMemory() override { unsetenv("QVDIR"); }

  // A reference made with the allocation of `bytes` refused: the refusal is met and not thrown, and the
  // reference fails short of memory with the report and the trace lines `traced`. Gives what was shown.
  std::string reference_short_of(std::size_t bytes, const std::vector<std::string>& traced) {
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        bytes, [&] { qvmanref::manreftt("qvd9.7.4", "[See section 7.4 of QVD-9.]", status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), traced) << shown;
    return shown;
  }
};

TEST_F(ManualMemory, WithoutRoomForALineOfTheManualTheReaderFailsWithItsOwnReport) {
  // A line is read whole before it is cut to 200 characters. Nothing else in a reference asks for as much memory
  // as one of these lines, so the refusal meets the line.
  const struct {
    std::string where;
    std::size_t length;
  } cases[] = {{"before the topic block", 3000}, {"a row of the block", 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    reset_all_state();
    status.clear();
    const std::string long_line(c.length, 'x');
    const std::string before = c.where == "before the topic block" ? long_line : "<html>";
    const std::string row = c.where == "a row of the block"
                                ? concat("qvd9.7.4            4.2         ", long_line.substr(32))
                                : "qvd9.7.4            4.2         Arithmetic problems";
    write_file("qvmanual.htm", concat(before, "\nBeginHelpIDs\n   1  20200905  20  12  70\n", row, "\nEndHelpIDs\n"));
    const std::string shown =
        reference_short_of(c.length + 1, {"QVReadHTMManRefs", "QVIQVMANREFS", "MANREFTT"});
    EXPECT_THAT(shown, Not(HasSubstr("TopicID"))) << shown;
  }
}

// The built-in table's columns are work arrays of the build, and the printable date is a text of its own: a
// refusal of their memory is the failure of the routine that asks for it, with its report and the trace of
// its callers, not an exception out of the reference.
TEST_F(ManualMemory, WithoutRoomForTheBuiltInTableTheBuildFailsWithItsOwnReport) {
  const struct {
    std::string what;
    std::size_t bytes;
  } cases[] = {{"ids", 2000 * sizeof(TopicIdText)},
               {"section numbers", 2000 * sizeof(TopicSectionText)},
               {"titles", 2000 * sizeof(TopicTitleText)},
               // The lines of the program's own list, which the routines of the list take apart.
               {"lines of the list",
                std::bit_ceil(static_cast<std::size_t>(std::ranges::count(built_in_topic_list(), '\n'))) *
                    sizeof(std::string_view)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_all_state();
    status.clear();
    reference_short_of(c.bytes, {"QVIQVMANREFS", "MANREFTT"});
    EXPECT_FALSE(qvmanref::qvrefinitialised);
  }
}

TEST_F(ManualMemory, WithoutRoomForThePrintableDateItsConversionFailsWithItsOwnReport) {
  reset_all_state();
  status.clear();
  take_terminal();
  // The longest date text, 17 characters, does not fit in a short string's own room; it is joined from its
  // pieces, so its memory is that of the same pieces joined here.
  const std::size_t bytes = concat("05", " ", "September", " ", "2020").capacity() + 1;
  std::string text = "unset";
  const allocations::Refusal refusal =
      allocations::refuse_allocation(bytes, [&] { text = qvmanref::qvmrcdps(20200905, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_TRUE(text.empty()) << text;
  const std::string shown = take_terminal();
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"QVMRCDPS"})) << shown;
}

// The row chosen for a reference and the warning lines that follow it are texts of their own: a refusal of their
// memory is the failure of the routine that chooses the row, with its report and the trace of its callers, not an
// exception out of the reference.
TEST_F(ManualMemory, WithoutRoomForTheChosenRowOrItsWarningTheChoiceFailsWithItsOwnReport) {
  const std::string title = "Arithmetic problems";  // the topic's own title, too long for a short string's room
  const struct {
    std::string what;
    std::string manual;  // empty: none
    std::size_t bytes;
  } cases[] = {
      {"the row's title", "", title.size() + 1},
      {"the lines of the missing-copy warning", "", 4 * sizeof(std::string)},
      {"the lines of the edition warning",
       "BeginHelpIDs\n   1  20200905  20  12  70\nqvd9.7.4            4.2         Arithmetic troubles\nEndHelpIDs\n",
       6 * sizeof(std::string)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_all_state();
    status.clear();
    if (!c.manual.empty()) write_file("qvmanual.htm", c.manual);
    // The first reference builds the tables, so that the next one asks for memory only to choose and print.
    qvmanref::manreftt("qvd9.7.4", "[See section 7.4 of QVD-9.]", status);
    ASSERT_TRUE(status.blank()) << status.text();
    ASSERT_EQ(qvmanref::built_in.rows[qvmanref::qvfindmanrefid("qvd9.7.4", status) - 1].title, title);
    const std::string shown = reference_short_of(c.bytes, {"QVWhichManRef", "MANREFTT"});
    EXPECT_THAT(shown, Not(HasSubstr("TopicID"))) << shown;
    std::filesystem::remove("qvmanual.htm");
  }
}

// The lines of a reference, long or old form, and the list of lines to print are texts of their own: a refusal
// of their memory is the failure of the routine that makes them, with its report and the trace of its callers,
// not an exception out of the reference or the help text.
TEST_F(ManualMemory, WithoutRoomForTheLinesOfAReferenceTheRoutineThatMakesThemFails) {
  const std::string old_reference = concat("[", std::string(77, 'x'), "]");  // the longest old form
  const std::string help_old_reference = concat("[", std::string(58, 'x'), "]");
  const auto lead_in = [](std::size_t indent) {
    // The built-in row of the topic: section 10.3. The lead-in is joined from its pieces, so its memory is that
    // of the same pieces joined here.
    return concat(std::string(indent, ' '), "[See ", "Section ", "10.3", " of the Morvane Manual, \"");
  };
  const struct {
    std::string what;
    bool long_form;
    bool help;  // through the help texts' entry
    std::size_t bytes;
    std::vector<std::string> traced;
  } cases[] = {
      {"the lead-in of a message's reference", true, false, lead_in(2).capacity() + 1, {"QVFMTMRTTS", "MANREFTT"}},
      {"the lead-in of a help text's reference", true, true, lead_in(11).capacity() + 1, {"QVFMTMRTTS", "MANREFR2L"}},
      // A reference, its second line and the four lines of the missing-copy warning.
      {"the list of lines to print", true, false, 4 * sizeof(std::string_view), {"MANREFTT"}},
      {"the old form's line", false, false, concat("  ", old_reference).capacity() + 1, {"MANREFTT"}},
      {"a help text's old form", false, true, concat(std::string(11, ' '), help_old_reference).capacity() + 1,
       {"MANREFR2L"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_all_state();
    status.clear();
    qvmanref::use_qvmanref = c.long_form;
    if (c.long_form) {
      // The first reference builds the tables, so that the next one asks for memory only to choose, lay out
      // and print.
      qvmanref::manreftt("qvd9.7.4", "[See section 7.4 of QVD-9.]", status);
      ASSERT_TRUE(status.blank()) << status.text();
      ASSERT_EQ(qvmanref::built_in.rows[qvmanref::qvfindmanrefid("qvd9.7.4", status) - 1].section, "10.3");
    }
    take_terminal();
    qvmanref::ReferenceLines lines{"unset", "unset"};
    const allocations::Refusal refusal = allocations::refuse_allocation(c.bytes, [&] {
      if (c.help) {
        lines = qvmanref::manrefr2l("qvd9.7.4", help_old_reference, 67, 11, 12, status);
      } else {
        qvmanref::manreftt("qvd9.7.4", old_reference, status);
      }
    });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), c.traced) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("[See "))) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("[xxx"))) << shown;
    if (c.help) {
      EXPECT_TRUE(lines.first.empty() && lines.second.empty()) << lines.first;
    }
  }
}

// The refusal of a search that finds no row is made from the id in the status itself: whatever request is
// refused, the search fails under its own name, once, its row is 0, and its status is its refusal or, for a
// request of the search itself, a lack of memory.
TEST_F(ManualMemory, TheRefusalOfAnUnknownIdIsTheSearchsOwnWhateverMemoryIsRefused) {
  const std::string id = "qvd99.no.such.topic.here";
  const struct {
    std::string trace;
    std::string message;
    int (*search)(std::string_view, Status&);
  } cases[] = {
      {"QVFindManRefID", "E-ManRef identifier not found:", qvmanref::qvfindmanrefid},
      {"QVFindHTMManRefID", "E-HTM_ManRef identifier not found:", qvmanref::qvfindhtmmanrefid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    reset_all_state();
    status.clear();
    write_file("qvmanual.htm",
               "BeginHelpIDs\n   1  20200905  20  12  70\nqvd9.7.4            4.2         Arithmetic troubles\n"
               "EndHelpIDs\n");
    qvmanref::manreftt("qvd9.7.4", "[See section 7.4 of QVD-9.]", status);
    ASSERT_TRUE(status.blank()) << status.text();
    ASSERT_TRUE(qvmanref::local_manual.has_value());
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      status.clear();
      take_terminal();
      int row = -1;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { row = c.search(id, status); });
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(row, 0);
      const std::string shown = take_terminal();
      if (refusal.used && lacks_memory(status)) {
        EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
      } else {
        EXPECT_EQ(status.text(), concat(c.message, id));
      }
      EXPECT_EQ(traced_routines(shown), std::vector<std::string>{c.trace}) << shown;
    }
    std::filesystem::remove("qvmanual.htm");
  }
}

// Once the tables are built, a reference asks for memory only to choose its row, lay it out and print it.
// Every allocation of 1 to 1024 bytes that it makes is refused in turn, for a message and a help text, in the
// long form with its warning (no local manual, or one of another edition) and in the old form: each refusal is
// an allocation failure, traced once by each routine it passes and last by the entry, and no std::bad_alloc
// leaves it.
TEST_F(ManualMemory, EveryAllocationOfAReferenceIsItsRoutinesOwnFailure) {
  const struct {
    std::string what;
    bool long_form;
    bool help;
    std::string manual;  // empty: none
  } cases[] = {
      {"a message's reference without a local manual", true, false, ""},
      {"a help text's reference", true, true, ""},
      {"a message's reference with another edition", true, false,
       "BeginHelpIDs\n   1  20200905  20  12  70\nqvd3.12.1           4.2         Arithmetic troubles\nEndHelpIDs\n"},
      {"a message's old form", false, false, ""},
      {"a help text's old form", false, true, ""},
  };
  const std::string message_old(60, 'x'), help_old(40, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      reset_all_state();
      status.clear();
      std::filesystem::remove("qvmanual.htm");
      if (!c.manual.empty()) write_file("qvmanual.htm", c.manual);
      qvmanref::use_qvmanref = c.long_form;
      if (c.long_form) {
        qvmanref::manreftt("qvd3.12.1", "[See section 7.4 of QVD-9.]", status);
        ASSERT_TRUE(status.blank()) << status.text();
      }
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        if (c.help) {
          qvmanref::manrefr2l("qvd3.12.1", help_old, 67, 11, 12, status);
        } else {
          qvmanref::manreftt("qvd3.12.1", message_old, status);
        }
      });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      const std::vector<std::string> traced = traced_routines(shown);
      ASSERT_FALSE(traced.empty()) << shown;
      EXPECT_EQ(traced.back(), c.help ? "MANREFR2L" : "MANREFTT") << shown;
      for (const std::string& routine : traced) EXPECT_EQ(std::ranges::count(traced, routine), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test

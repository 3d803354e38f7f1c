/*
 * Runs short Command files of "extra" set and subset statements through zgpeac and checks what is
 * left behind: the relations in the dqinc5 tables, the messages on the terminal and, for accepted
 * statements, the records on the EXS unit. Building a SubsetRun does all the work, since its
 * constructor puts four common sets before the test's own text, makes room in the tables and runs
 * the check; the test bodies then examine results. The tables and the unit number live outside the
 * fixture, so they must be read while the run that filled them is the current one.
 */
#include "exprs/exprs.h"
#include "extra/extra.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/extra/element_file.h"

namespace yarv::test {
namespace {

// One status covers all the faulty statements below, whatever the fault, so the tests that expect
// it also look for the particular message on the terminal.
constexpr std::string_view kStopped = R"(E-Errors found in "extra" statements on Command file)";
// The order fixes the set numbers that the tests rely on: REG is 1, SUB 2, R1 3 and R2 4, and a
// set declared by a test starts at 5. SUB spells its first element "A" where REG has "a", so
// accepting SUB as a subset of REG also shows that case is ignored. R1 and R2 have a size but no
// named elements, which suits BY_NUMBERS and is refused for BY_ELEMENTS.
constexpr std::string_view kSets =
    "xset REG (a, b, c) ;\nxset SUB (A, c) ;\nxset R1 SIZE 3 ;\nxset R2 SIZE 2 ;\n";

// The tables must have their room before zgpeac enters anything in them. The sizes bound the test
// texts: the longest has six statements, which with the four of kSets makes 10 of the 12
// instructions, and three sets of its own, which makes 7 of the 8 sets. A longer case needs larger
// numbers here.
struct SubsetRun : CommandRun {
  explicit SubsetRun(std::string_view statements) : CommandRun(concat(kSets, statements)) {
    dqinc5::allig(12, status);
    dqinc5::allrig(12, status);
    dqinc5::allst("p", 8, status);
    zgbas1::zgantermnsing(8, status);  // the set expressions, as the run allocates them
    dqinc5::allss("p", 8, status);
    dqinc5::allfl(4, status);
    const int eltun = open_element_file(status);
    int displays = 0;
    // The check runs inside the constructor, so the status, tables and terminal text are final
    // once the object exists. The result is kept apart from the status because an empty status
    // does not by itself mean true: a run with no instruction to write gives false as well.
    written = zgpeac(true, displays, eltun, status);
  }
  bool written = false;
};

// Each case is checked twice, first in the tables and then in the EXS file. Without a qualifier
// the kind is 'e', with file number 0 and a blank header; BY_NUMBERS gives 'n', file number 1
// because "nums" is the first XFILE, and the header "NUMS".
TEST(ExtraSubsets, AreDeclaredAndWritten) {
  const struct {
    std::string text;
    int small, big;
    char kind;
    int elfn;
    std::string elhd;
  } cases[] = {
      {"xsubset SUB is subset of REG ;", 2, 1, 'e', 0, "    "},
      {"xsubset (By_Elements) sub IS SUBSET OF reg ;", 2, 1, 'e', 0, "    "},
      {"xfile nums ;\nxsubset (by_numbers) R2 is subset of R1 read element numbers from file nums header "
       "\"NUMS\" ;",
       4, 3, 'n', 1, "NUMS"},
  };
  for (const auto& [text, small, big, kind, elfn, elhd] : cases) {
    SubsetRun run(text);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    ASSERT_EQ(dqinc5::numss, 1) << text;
    EXPECT_EQ(dqinc5::ssltsn(1), small);
    EXPECT_EQ(dqinc5::ssbgsn(1), big);
    EXPECT_EQ(dqinc5::ssenfn(1), elfn);
    EXPECT_EQ(dqinc5::ssenhd(1).view(), elhd);
    EXPECT_EQ(dqinc5::sspostsim(1), 'n');
    EXPECT_TRUE(run.written);
    // Records are read strictly in sequence, so the four sets of kSets have to be consumed before
    // the subset is reached. Each set has a key record and a data record; "record" is constructed
    // just to move past the second one.
    for (int set = 1; set <= 4; ++set) {
      InputRecord key(zgun1.exsun);
      InputRecord record(zgun1.exsun);
      EXPECT_EQ(key.text(6), "    st");
    }
    InputRecord key(zgun1.exsun);
    EXPECT_EQ(key.text(6), "    ss");
    // Takes the identification record that follows the key, leaving the unit at the subset's data
    // record.
    const SubsetIdentification subset = zgrssi(zgun1.exsun, false, run.status);
    EXPECT_EQ(subset.ssno, 1);
    EXPECT_EQ(subset.litsn, small);
    InputRecord data(zgun1.exsun);
    // The kind comes after 16 bytes of the data record, and the logical file number directly after
    // the kind.
    data.skip(16);
    EXPECT_EQ(data.character(), kind);
    EXPECT_EQ(data.integer(), elfn);
  }
}

// A in B and B in C already imply A in C, so the third statement draws the information message. It
// is still entered, which is why three relations are expected and not two.
TEST(ExtraSubsets, ThatFollowFromEarlierOnesAreOnlyMentioned) {
  SubsetRun run(
      "xset A (a) ;\nxset B (a, b) ;\nxset C (a, b, c) ;\n"
      "xsubset A is subset of B ;\nxsubset B is subset of C ;\nxsubset A is subset of C ;");
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(dqinc5::numss, 3);
  EXPECT_THAT(run.terminal(), HasSubstr("Declaration of 'A' as a SUBSET of 'C'.\n %% Information only."));
}

// A set is a subset of itself; an ordinary statement does not see the relations of the post-simulation part,
// while a post-simulation statement sees every relation before it. Each statement is declared all the same.
TEST(ExtraSubsets, OnlyTheRelationsAStatementMaySeeMakeItAConsequence) {
  const std::string mentioned = "Declaration of 'SUB' as a SUBSET of 'REG'.\n %% Information only.";
  const std::string itself = "Declaration of 'REG' as a SUBSET of 'REG'.\n %% Information only.";
  const struct {
    std::string text;
    int relations;
    std::string message;  // said once, or empty for none
  } cases[] = {
      {"xsubset REG is subset of REG ;", 1, itself},
      {"xpostsim (begin) ;\nxsubset SUB is subset of REG ;\nxpostsim (end) ;\nxsubset SUB is subset of REG ;",
       2, ""},
      {"xsubset SUB is subset of REG ;\nxpostsim (begin) ;\nxsubset SUB is subset of REG ;\nxpostsim (end) ;",
       2, mentioned},
      {"xpostsim (begin) ;\nxsubset SUB is subset of REG ;\nxsubset SUB is subset of REG ;\nxpostsim (end) ;",
       2, mentioned},
  };
  // In the second case the earlier relation belongs to the post-simulation part and the later
  // statement is ordinary, so nothing is said although the two name the same sets. Swapping the
  // parts, as in the third case, brings the message back.
  for (const auto& [text, relations, message] : cases) {
    SubsetRun run(text);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(dqinc5::numss, relations) << text;
    const std::string said = run.terminal();
    const std::size_t at = said.find("Information only.");
    if (message.empty()) {
      EXPECT_EQ(at, std::string::npos) << text << "\n" << said;
    } else {
      const std::size_t first = said.find(message);
      ASSERT_NE(first, std::string::npos) << text << "\n" << said;
      // The expected text itself ends in "Information only.", so the search resumes behind the
      // whole match; starting any earlier would find the same message again.
      EXPECT_EQ(said.find("Information only.", first + message.size()), std::string::npos) << said;
    }
  }
}

// A malformed token, already reported by the tokeniser, ends the statement: where the parser has a message of
// its own it says what it expected; in a keyword it says nothing more.
TEST(ExtraSubsets, AMalformedTokenEndsTheStatement) {
  // "1.2.3" is the malformed token, and it moves through the statement from case to case. The
  // places where a name, a qualifier or the final ';' is due add an " Expecting" line; the
  // keywords and the parts of the location clause add none.
  const struct {
    std::string text;
    std::string expecting;  // empty for no further message
  } cases[] = {
      {"xsubset 1.2.3 is subset of REG ;", " Expecting name of the small set."},
      {"xsubset (1.2.3) SUB is subset of REG ;",
       " Expecting a SUBSET qualifier (BY_ELEMENTS or BY_NUMBERS)."},
      {"xsubset SUB is subset of 1.2.3 ;", " Expecting name of the big set."},
      {"xsubset SUB is subset of REG 1.2.3 ;", " Expecting ';'."},
      {"xsubset SUB is 1.2.3 of REG ;", ""},
      {"xsubset (by_numbers) R2 is subset of R1 read 1.2.3 numbers from file f header \"NUMS\" ;", ""},
      // In each state of the location clause.
      {"xfile nums ;\nxsubset (by_numbers) R2 is subset of R1 read element numbers 1.2.3 file nums header "
       "\"NUMS\" ;",
       ""},
      {"xfile nums ;\nxsubset (by_numbers) R2 is subset of R1 read element numbers from 1.2.3 nums header "
       "\"NUMS\" ;",
       ""},
      {"xfile nums ;\nxsubset (by_numbers) R2 is subset of R1 read element numbers from file 1.2.3 header "
       "\"NUMS\" ;",
       ""},
      {"xfile nums ;\nxsubset (by_numbers) R2 is subset of R1 read element numbers from file nums 1.2.3 ;", ""},
      {"xfile nums ;\nxsubset (by_numbers) R2 is subset of R1 read element numbers from file nums header 1.2.3 ;",
       ""},
  };
  for (const auto& [text, expecting] : cases) {
    SubsetRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_EQ(dqinc5::numss, 0) << text;
    const std::string said = run.terminal();
    const std::size_t report = said.find("Syntax error");
    ASSERT_NE(report, std::string::npos) << said;
    EXPECT_EQ(said.find("Syntax error", report + 1), std::string::npos) << said;  // the tokeniser's only
    const std::size_t fault = said.find(" Two decimal points.\n", report);
    ASSERT_NE(fault, std::string::npos) << said;
    // Searching from the tokeniser's fault line onwards ties the parser's message to that fault.
    const std::size_t expected = said.find(" Expecting", fault);
    if (expecting.empty()) {
      EXPECT_EQ(expected, std::string::npos) << text << "\n" << said;
    } else {
      // Equal positions mean that the first " Expecting" after the fault is the one this case
      // wants. If the parser said nothing, both searches would give npos and compare equal, so the
      // next check is needed to rule that out.
      EXPECT_EQ(expected, said.find(expecting, fault)) << text << "\n" << said;
      EXPECT_NE(expected, std::string::npos) << text << "\n" << said;
    }
  }
}

// The faults range from the grammar (a missing ')' or 'SUBSET') to the meaning of the sets and
// files, such as an unknown set or a file declared as new and so not readable. In the first case
// 'a' is in REG and 'd' is the first element that is not, so 'd' is named. Whatever the fault, no
// relation may be left in the table.
TEST(ExtraSubsets, FaultyOnesAreReportedAndNotDeclared) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"xset SUB2 (a, d, e) ;\nxsubset SUB2 is subset of REG ;",
       " Element 'd' of the first set is not in this set.\n"},
      {"xsubset (by_numbers) R2 is subset of R1 ;", " Expecting 'READ'."},
      {"xsubset R2 is subset of R1 ;",
       " Cannot be a subset (BY_ELEMENTS) as no elements of it have been specified."},
      {"xsubset (by_numbers) SUB is subset of REG read element numbers from file f header \"NUMS\" ;",
       " Cannot be 'BY_NUMBERS' as both sets have elements specified."},
      {"xsubset (by_numbers) (by_elements) SUB is subset of REG ;", " Expecting name of the small set."},
      {"xsubset (by_names) SUB is subset of REG ;",
       " Expecting a SUBSET qualifier (BY_ELEMENTS or BY_NUMBERS)."},
      {"xsubset (by_numbers SUB is subset of REG ;", " Expecting ')'."},
      {"xsubset SUB is part of REG ;", " Expecting 'SUBSET'."},
      {"xsubset SUB is subset of \"REG\" ;", " Expecting name of the big set."},
      {"xsubset SUB is subset of REG now ;", " Expecting ';'."},
      {"xsubset NONE is subset of REG ;", " Unknown set."},
      {"xfile (new) out ;\nxsubset (by_numbers) R2 is subset of R1 read element numbers from file out header "
       "\"NUMS\" ;",
       " Wrong file type to read from."},
  };
  for (const auto& [text, message] : cases) {
    SubsetRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(message)) << run.terminal();
    EXPECT_EQ(dqinc5::numss, 0) << text;
  }
}

// T differs from REG in type and also holds 'd', which REG lacks. Finding the element message
// after the type message shows that a type mismatch does not end the checking of the statement.
TEST(ExtraSubsets, TheElementsAreComparedAfterTheTypes) {
  SubsetRun run("xset (intertemporal) T (a, d) ;\nxsubset T is subset of REG ;");
  EXPECT_EQ(run.status.text(), kStopped);
  const std::string said = run.terminal();
  const std::size_t types = said.find(" Sets 'T' and 'REG' are of different types; one is");
  ASSERT_NE(types, std::string::npos) << said;
  EXPECT_NE(said.find(" Element 'd' of the first set is not in this set.", types), std::string::npos) << said;
}

// The checks of intertemporal sets: each case gives its messages in this order, and no relation.
TEST(ExtraSubsets, IntertemporalSetsAreChecked) {
  // BT runs from t1 to t5 by name, while BP has the stem p with positions 2 to 10; the two forms
  // are checked in different ways.
  const std::string big = "xset (intertemporal) BT (t1 - t5) ;\nxset (intertemporal) BP (p[2] - p[10]) ;\n";
  const std::string explanation =
      " When using intertemporal sets in a subset statement both sets must be\n declared as intertemporal sets";
  // With named elements, t2, t3, t5 has a gap because t4 is skipped, and t9 is reported as absent
  // since BT ends at t5. With stems, the ends are compared: p[1] - p[12] fails at both, as 1 is
  // below 2 and 12 above 10, whereas q[1] - q[5] fails on its stem and its first element but not
  // its last, as 5 is within 10.
  const struct {
    std::string text;
    std::vector<std::string> messages;
  } cases[] = {
      {"xset (intertemporal) ST (t2, t3, t5) ;\nxsubset ST is subset of BT ;",
       {" This intertemporal set has a gap in its elements."}},
      {"xset (intertemporal) ST (t9, t2, t4) ;\nxsubset ST is subset of BT ;",
       {" Element 't9' of the first set is not in this set.", " This intertemporal set has a gap in its elements."}},
      {"xset (intertemporal) ST (t1, t3, t5, t9) ;\nxsubset ST is subset of BT ;",
       {" This intertemporal set has a gap in its elements.", " This intertemporal set has a gap in its elements.",
        " Element 't9' of the first set is not in this set."}},
      {"xset (intertemporal) ST (Q[1] - q[5]) ;\nxsubset ST is subset of BP ;",
       {" The sets have different intertemporal elements stems.", " The first element of 'ST' is not in 'BP'."}},
      {"xset (intertemporal) ST (p[1] - p[12]) ;\nxsubset ST is subset of BP ;",
       {" The first element of 'ST' is not in 'BP'.", " The last element of 'ST' is not in 'BP'."}},
      {"xset (intertemporal) ST (p[1] - p[12]) ;\nxsubset ST is subset of REG ;",
       {" Sets 'ST' and 'REG' are of different types; one is\n   intertemporal, the other is not.",
        " Set ST has intertemporal elements and set REG\n  does not have intertemporal elements.", explanation,
        "[TopicID:qvd2.7.2.1]"}},
      {"xset (intertemporal) ST (t1, t2) ;\nxsubset ST is subset of BP ;",
       {" Set ST does not have intertemporal elements and set BP\n  has intertemporal elements.", explanation,
        "[TopicID:qvd2.7.2.1]"}},
      {"xsubset (by_numbers) BT is subset of BP read element numbers from file f header \"ABCD\" ;",
       {" Intertemporal sets are not allowed in SUBSET (BY_NUMBERS).",
        " Intertemporal sets are not allowed in SUBSET (BY_NUMBERS).", " Unknown logical file."}},
  };
  for (const auto& [text, messages] : cases) {
    SubsetRun run(big + text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    const std::string said = run.terminal();
    std::size_t at = 0;
    for (const std::string& message : messages) {
      at = said.find(message, at);
      ASSERT_NE(at, std::string::npos) << message << "\n" << said;
    }
    // Starting one character past the last match makes a second copy of the case's final message
    // fail the test.
    EXPECT_EQ(said.find(messages.back(), at + 1), std::string::npos) << said;
    EXPECT_EQ(dqinc5::numss, 0) << text;
  }
}

}  // namespace
}  // namespace yarv::test

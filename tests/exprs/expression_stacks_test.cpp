#include "exprs/exprs.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using ExpressionStacks = RunTest;

TEST_F(ExpressionStacks, ARegrownGroupKeepsItsContents) {
  zbstack::zbaopk("p", 3, 3, status);
  for (int k = 1; k <= 3; ++k) {
    zbstack::opsk.at(k) = std::string(k, 'R');
    zbstack::oelsk.at(k) = 10 * k;
  }
  zbstack::tpopsk = 2;
  zbstack::zbaopk("d", 6, 4, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(zbstack::mmopsk, 6);
  EXPECT_EQ(zbstack::opsk.elements().size(), 6u);
  EXPECT_EQ(zbstack::tpopsk, 2);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(zbstack::opsk.at(k), std::string(k, 'R'));
    EXPECT_EQ(zbstack::oelsk.at(k), 10 * k);
  }

  zbdqim::zbafskzbrwof("p", 100, 100, status);
  zbdqim::fnskzbrwof.at(100) = "LOGE";
  zbdqim::fnvtskzbrwof.at(100) = 'r';
  zbdqim::zbafskzbrwof("d", 303, 303, status);
  EXPECT_EQ(zbdqim::fnskzbrwof.at(100), "LOGE");
  EXPECT_EQ(zbdqim::fnvtskzbrwof.at(100), 'r');
  EXPECT_EQ(zbdqim::fnnaskzbrwof.elements().size(), 303u);
  EXPECT_EQ(status.text(), "");
}

TEST_F(ExpressionStacks, AllocationsOutOfTurnAreRefused) {
  zbstack::zbavtk("d", 10, 10, status);
  EXPECT_EQ(status.text(), "E-Trying to deallocate something not allocated");
  status.clear();
  zbstack::zbavtk("p", 0, 0, status);
  EXPECT_EQ(status.text(), "");
  zbstack::zbavtk("p", 10, 10, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_EQ(zbstack::mmvtsk, 10);
  status.clear();
  for (const std::string_view action : {"D", "x", " "}) {
    zbstack::zbamok(action, 5, 5, status);
    EXPECT_EQ(status.text(), "E-Unexpected ACTION");
    status.clear();
  }
  EXPECT_EQ(zbstack::mmmosk, 0);
}

// An action other than 'p' or 'd' (case counts) is a program error under the group's own name, and leaves an
// allocated group as it was: its size, its contents and its top.
TEST_F(ExpressionStacks, AnUnknownActionLeavesAnAllocatedGroupAsItWas) {
  zbstack::zbaopk("p", 10000, 10000, status);
  ASSERT_EQ(status.text(), "");
  for (int k = 1; k <= 10000; k += 3333) {
    zbstack::opsk.at(k) = concat("O", std::to_string(k));
    zbstack::oelsk.at(k) = k + 7;
  }
  zbstack::tpopsk = 9;
  for (const std::string_view action : {"D", "P", "x", " "}) {
    SCOPED_TRACE(action);
    qvbas1::qvinternalerroroccurred = false;
    zbstack::zbaopk(action, 20000, 20000, status);
    EXPECT_EQ(status.text(), "E-Unexpected ACTION");
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZBAOPK)"));
    EXPECT_EQ(zbstack::mmopsk, 10000);
    EXPECT_EQ(zbstack::opsk.elements().size(), 10000u);
    EXPECT_EQ(zbstack::oelsk.elements().size(), 10000u);
    EXPECT_EQ(zbstack::tpopsk, 9);
    status.clear();
  }
  zbstack::zbaopk("d  ", 20000, 20000, status);  // trailing blanks do not count
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(zbstack::mmopsk, 20000);
  EXPECT_EQ(zbstack::oelsk.elements().size(), 20000u);
  EXPECT_EQ(zbstack::tpopsk, 9);
  for (int k = 1; k <= 10000; k += 3333) {
    EXPECT_EQ(zbstack::opsk.at(k), concat("O", std::to_string(k)));
    EXPECT_EQ(zbstack::oelsk.at(k), k + 7);
  }
}

// An array of more than 2147483647 bytes is refused before anything is allocated: under 'p' as a failed
// allocation, under 'd' by the retry at the fallback size, which keeps the contents.
TEST_F(ExpressionStacks, AnArrayTooLargeForItsByteCountIsRefused) {
  const int too_many_words = 536870912;  // four bytes a word
  zbstack::zbavek("p", too_many_words, too_many_words, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_EQ(zbstack::mmvesk, too_many_words);
  EXPECT_TRUE(zbstack::vesk.elements().empty());
  status.clear();
  reset_all_state();
  zbstack::zbavek("p", 2, 2, status);
  zbstack::vesk.at(2) = "AB";
  zbstack::zbavek("d", too_many_words, 8, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(zbstack::mmvesk, 8);
  EXPECT_EQ(zbstack::vesk.at(2), "AB");
  zbstack::zbaopk("p", 357913942, 1, status);  // six bytes an operator code
  EXPECT_EQ(status.text(), "E-Insufficient memory");
}

// The capacity passed as the fallback holds the new size by the time it is read, so the retry asks for the
// new size again and the group is lost rather than left smaller than its user needs.
TEST_F(ExpressionStacks, TheCapacityPassedAsTheFallbackRetriesAtTheNewSize) {
  const int too_many_words = 536870912;
  zbstack::zbavek("p", 2, 2, status);
  zbstack::vesk.at(2) = "AB";
  zbstack::tpvesk = 2;
  zbstack::zbavek("d", too_many_words, zbstack::mmvesk, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_EQ(zbstack::mmvesk, too_many_words);
  EXPECT_TRUE(zbstack::vesk.elements().empty());
  EXPECT_EQ(zbstack::tpvesk, 2);
  status.clear();
  zbstack::zbamok("p", 1, 0, status);
  zbstack::zbamok("d", 3, zbstack::mmmosk, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(zbstack::mmmosk, 3);
  EXPECT_EQ(zbstack::mosk.elements().size(), 3u);
}

// The function stacks: the re-display's names, and the rewriter's names with a count and a type character each.
// A second allocation of either group is refused as a failed one, under the group's own name; a regrowth keeps
// every array of the group.
TEST_F(ExpressionStacks, TheFunctionStacksAreAllocatedOnceAndRegrownWithTheirContents) {
  zbdqim::zbafsk("p", 10000, 10000, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(zbdqim::mmfsk, 10000);
  EXPECT_EQ(zbdqim::fnsk.elements().size(), 10000u);
  zbdqim::fnsk.at(10000) = "LOGE";
  zbdqim::zbafsk("p", 20, 20, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_EQ(zbdqim::mmfsk, 20);
  EXPECT_EQ(zbdqim::fnsk.at(10000), "LOGE");
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZBAFSK)"));
  status.clear();

  EXPECT_FALSE(zbdqim::allocated_fnskzbrwof());
  zbdqim::zbafskzbrwof("p", 100, 100, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_TRUE(zbdqim::allocated_fnskzbrwof());
  EXPECT_EQ(zbdqim::mmfskzbrwof, 100);
  EXPECT_EQ(zbdqim::fnskzbrwof.elements().size(), 100u);
  EXPECT_EQ(zbdqim::fnnaskzbrwof.elements().size(), 100u);
  EXPECT_EQ(zbdqim::fnvtskzbrwof.elements().size(), 100u);
  for (int k = 1; k <= 100; ++k) {
    zbdqim::fnskzbrwof.at(k) = concat("F", std::to_string(k));
    zbdqim::fnnaskzbrwof.at(k) = k;
    zbdqim::fnvtskzbrwof.at(k) = static_cast<char>('a' + k % 26);
  }
  zbdqim::tpfskzbrwof = 100;
  zbdqim::zbafskzbrwof("d", 303, 303, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(zbdqim::mmfskzbrwof, 303);
  EXPECT_EQ(zbdqim::tpfskzbrwof, 100);
  EXPECT_EQ(zbdqim::fnnaskzbrwof.elements().size(), 303u);
  EXPECT_EQ(zbdqim::fnvtskzbrwof.elements().size(), 303u);
  for (int k = 1; k <= 100; ++k) {
    EXPECT_EQ(zbdqim::fnskzbrwof.at(k), concat("F", std::to_string(k)));
    EXPECT_EQ(zbdqim::fnnaskzbrwof.at(k), k);
    EXPECT_EQ(zbdqim::fnvtskzbrwof.at(k), static_cast<char>('a' + k % 26));
  }
  zbdqim::zbafskzbrwof("p", 100, 100, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZBAFSKZBRWOF)"));
}

// The words of an operator go onto the operator elements, regrowing them to twice the need when they are full;
// its count is noted against it and the count of an operator below it stays.
TEST_F(ExpressionStacks, TheWordsOfAnOperatorArePushedWithTheirCount) {
  zbstack::zbaopk("p", 4, 4, status);
  zbstack::zbaoek("p", 10000, 10000, status);
  zbstack::tpoesk = 9998;
  zbstack::tpopsk = 2;
  zbstack::oelsk.at(1) = 7;
  const std::vector<TokenWord> store{TokenWord("Oa"), TokenWord("Ob"), TokenWord("Oc"), TokenWord("Od")};
  zbpsop(store, 2, 5, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(zbstack::mmoesk, 20002);
  EXPECT_EQ(zbstack::tpoesk, 10001);
  EXPECT_EQ(zbstack::oesk.at(9999), "Ob");
  EXPECT_EQ(zbstack::oesk.at(10001), "Od");
  EXPECT_EQ(zbstack::oelsk.at(2), 3);
  EXPECT_EQ(zbstack::oelsk.at(1), 7);
  zbstack::tpopsk = 3;
  zbstack::oelsk.at(3) = 5;
  zbpsop(store, 3, 3, status);
  EXPECT_EQ(zbstack::tpoesk, 10001);
  EXPECT_EQ(zbstack::oelsk.at(3), 0);
  EXPECT_EQ(status.text(), "");
}

// When the operator elements cannot grow, nothing of the operator is pushed: both tops and its count stay as
// they were, and the push adds its own line to the trace after the allocation's.
TEST_F(ExpressionStacks, AnOperatorWhoseWordsFindNoRoomPushesNothing) {
  zbstack::zbaopk("p", 4, 4, status);
  zbstack::zbaoek("p", 4, 4, status);
  const int full = 536870912;  // more words than the byte count of a group allows, even at the fallback size
  zbstack::tpoesk = full;
  zbstack::tpopsk = 2;
  zbstack::oelsk.at(2) = 7;
  const std::vector<TokenWord> store{TokenWord("Oa"), TokenWord("Ob"), TokenWord("Oc")};
  zbpsop(store, 1, 4, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_EQ(zbstack::tpoesk, full);
  EXPECT_EQ(zbstack::tpopsk, 2);
  EXPECT_EQ(zbstack::oelsk.at(2), 7);
  const std::string shown = take_terminal();
  const auto grown = shown.find("(ERROR RETURN FROM ROUTINE: ZBAOEK)");
  ASSERT_NE(grown, std::string::npos) << shown;
  EXPECT_NE(shown.find("(ERROR RETURN FROM ROUTINE: ZBPSOP)", grown), std::string::npos) << shown;
}

// Whatever memory is refused, the push still fails and is traced once, and no exception leaves it.
TEST_F(ExpressionStacks, AnOperatorWhoseWordsFindNoRoomIsTracedWhateverMemoryIsRefused) {
  zbstack::zbaopk("p", 4, 4, status);
  zbstack::zbaoek("p", 4, 4, status);
  const int full = 536870912;
  const std::vector<TokenWord> store{TokenWord("Oa"), TokenWord("Ob"), TokenWord("Oc")};
  int refused = 0;
  for (std::size_t size = 1; size <= 128; ++size) {
    // A regrowth that failed at its fallback size too leaves the group unallocated: it is allocated afresh.
    if (zbstack::mmoesk != 4) zbstack::zbaoek("p", 4, 4, status);
    ASSERT_FALSE(status.failed()) << size << status.text();
    take_terminal();
    zbstack::tpoesk = full;
    zbstack::tpopsk = 2;
    zbstack::oelsk.at(2) = 7;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zbpsop(store, 1, 4, status); });
    EXPECT_FALSE(refusal.thrown) << size;
    EXPECT_TRUE(status.failed()) << size;
    EXPECT_EQ(zbstack::tpoesk, full) << size;
    EXPECT_EQ(zbstack::oelsk.at(2), 7) << size;
    const std::string shown = take_terminal();
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZBPSOP)"), 1) << size << shown;
    // The regrowth fails at every size, and says so under its own name even when its report finds no memory.
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZBAOEK)"), 1) << size << shown;
    status.clear();
    if (refusal.used) ++refused;
  }
  EXPECT_GT(refused, 0);
}

// The rewriters on values pushed by hand: each value is one word naming it.
class Rewriters : public RunTest {
 protected:
  Rewriters() { allocate(); }

  void allocate() {
    zbstack::zbaopk("p", 4, 4, status);
    zbstack::zbaoek("p", 4, 4, status);
    zbstack::zbavtk("p", 4, 4, status);
    zbstack::zbavek("p", 4, 4, status);
  }

  void value(char type, char ec, std::string_view word = "") {
    ++zbstack::tpvtsk;
    zbstack::vtsk.at(zbstack::tpvtsk) = type;
    zbstack::ecsk.at(zbstack::tpvtsk) = ec;
    zbstack::velsk.at(zbstack::tpvtsk) = word.empty() ? 0 : 1;
    if (!word.empty()) zbstack::vesk.at(++zbstack::tpvesk) = word;
  }

  void operator_(std::string_view code) {
    zbstack::opsk.at(++zbstack::tpopsk) = code;
    std::vector<TokenWord> store{TokenWord(concat(code.size() > 3 ? "X" : "O", code))};
    zbpsop(store, 1, 2, status);
  }

  std::string top() {
    std::string words;
    const int count = zbstack::velsk.at(zbstack::tpvtsk);
    for (int k = zbstack::tpvesk - count + 1; k <= zbstack::tpvesk; ++k) words += zbstack::vesk.at(k).str() + " ";
    return concat(std::string(1, zbstack::vtsk.at(zbstack::tpvtsk)), std::string(1, zbstack::ecsk.at(zbstack::tpvtsk)),
                  ": ", words);
  }
};

TEST_F(Rewriters, BinaryOperatorsSimplifyKnownValuesAndBracketTheirOperands) {
  const struct {
    char left_type, left_ec, right_type, right_ec;
    std::string_view op;
    std::string_view result;
  } cases[] = {
      {'r', 't', '0', 't', "R+", "rt: C1 "},
      {'0', 't', 'r', 's', "R-", "rs: ORN C2 "},
      {'0', 't', 'r', 'w', "R-", "rt: ORN O( C2 O) "},
      {'z', 't', 'v', 't', "V-", "vt: OVN C2 "},
      {'z', 't', 'v', 's', "V-", "vs: ORN C2 "},
      {'r', 't', '0', 't', "^", "1t: R1.0 "},
      {'0', 't', 'r', 't', "*", "0t: "},
      {'r', 't', 'r', 'w', "*", "rs: C1 O* O( C2 O) "},
      {'r', 's', 'r', 's', "/", "rs: C1 O/ O( C2 O) "},
      {'r', 't', 'r', 't', "^", "rw: O( C1 O) O^ O( C2 O) "},
      {'0', 't', 'r', 't', "^", "rw: O( R0 O) O^ O( C2 O) "},
      {'r', 't', 'r', 'w', "GT", "lt: C1 OGT C2 "},
      {'v', 't', 'z', 't', ":=", "vt: C1 O:= R0.0 "},
      // Known values that leave one operand: a kept right operand moves down over the dropped left one.
      {'r', 't', '0', 't', "*", "0t: "},
      {'r', 't', 'z', 't', "SM", "zt: "},
      {'r', 's', '1', 't', "/", "rs: C1 "},
      {'r', 't', '1', 't', "^", "rt: C1 "},
      {'v', 't', 'z', 't', "V+", "vt: C1 "},
      {'1', 't', 'r', 'w', "*", "rw: C2 "},
      {'0', 't', 'r', 's', "R+", "rs: C2 "},
      {'z', 't', 'v', 'w', "V+", "vw: C2 "},
      // The general form: brackets, operator text, type and class by operator.
      {'r', 'w', 'v', 's', "SM", "vs: O( C1 O) O* C2 "},
      {'r', 'w', 'r', 't', "/", "rs: O( C1 O) O/ C2 "},
      {'r', 'w', 'r', 'w', "R-", "rw: C1 OR- O( C2 O) "},
      {'r', 's', 'r', 't', "R+", "rw: C1 OR+ C2 "},
      {'l', 's', 'l', 't', "AND", "ls: C1 OAND C2 "},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.result);
    reset_all_state();
    allocate();
    value(each.left_type, each.left_ec, each.left_type == '0' || each.left_type == 'z' ? "" : "C1");
    value(each.right_type, each.right_ec, each.right_type == '0' || each.right_type == 'z' ? "" : "C2");
    operator_(each.op);
    int stop = 0;
    zbrwob(each.op, stop, status);
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(zbstack::tpvtsk, 1);
    EXPECT_EQ(zbstack::tpopsk, 0);
    EXPECT_EQ(zbstack::tpoesk, 0);
    EXPECT_EQ(zbstack::tpvesk, zbstack::velsk.at(1));  // the result's words are all that the stack holds
    EXPECT_EQ(top(), each.result);
  }
}

TEST_F(Rewriters, ADivisionByAKnownZeroStopsWithTheStacksUnchanged) {
  value('r', 't', "C1");
  value('0', 't');
  operator_("/");
  int stop = 0;
  zbrwob("/", stop, status);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(zbstack::tpvtsk, 2);
  EXPECT_EQ(zbstack::tpvesk, 1);
  EXPECT_EQ(zbstack::tpopsk, 1);
  zbstack::vtsk.at(1) = '0';
  zbstack::velsk.at(1) = 0;
  zbstack::tpvesk = 0;
  zbrwob("^", stop, status);
  EXPECT_EQ(status.text(), "E-Zero raised to the power zero is undefined");
}

// The checks of a binary operator and its two values, in their order: each refusal is an internal error
// (the notice of a fatal error first), except that of zero raised to the power zero.
TEST_F(Rewriters, BinaryOperatorsThatDoNotFitTheirValuesAreRefused) {
  struct Value {
    char type, ec;
    std::string_view word;
  };
  const struct {
    std::vector<Value> values;
    std::string_view op;
    int right_length;  // replaces the right value's length when not -2
    std::string_view reason;
    bool internal;
  } cases[] = {
      {{{'r', 't', "C1"}, {'r', 't', "C2"}}, "XX", -2, "E-UNEXPECTED OPERATION [2]:XX", true},
      // One value, of a type that no operator takes: the count is checked first.
      {{{'q', 't', "C1"}}, "*", -2, "E-TOO FEW VALUES ON STACK", true},
      {{{'r', 't', "C1"}, {'l', 't', "C2"}}, "*", -2, "E-Unexpected value types", true},
      {{{'r', 'q', "C1"}, {'r', 't', "C2"}}, "R+", -2, "E-unexpected expression complexity", true},
      {{{'l', 't', "C1"}, {'l', 'w', "C2"}}, "AND", -2, "E-Unexpected EC for AND", true},
      {{{'l', 'w', "C1"}, {'l', 't', "C2"}}, "OR", -2, "", false},
      {{{'r', 't', "C1"}, {'z', 't', "Z2"}}, "SM", -2, "E-length error", true},
      {{{'r', 't', "C1"}, {'r', 't', "C2"}}, "R-", -1, "E-LV error", true},
      {{{'0', 't', ""}, {'0', 't', ""}}, "^", -2, "E-Zero raised to the power zero is undefined", false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    reset_all_state();
    allocate();
    for (const Value& v : each.values) value(v.type, v.ec, v.word);
    if (each.right_length != -2) zbstack::velsk.at(zbstack::tpvtsk) = each.right_length;
    operator_(each.op);
    take_terminal();
    int stop = 0;
    zbrwob(each.op, stop, status);
    EXPECT_EQ(status.text(), each.reason);
    EXPECT_EQ(stop, 0);
    const std::string lines = take_terminal();
    EXPECT_EQ(lines.find("A fatal error has occurred") != std::string::npos, each.internal) << lines;
    if (!each.reason.empty()) {
      EXPECT_THAT(lines, testing::HasSubstr("(ERROR RETURN FROM ROUTINE: ZBRWOB)"));
    }
    status.clear();
  }
}

// A binary operator refused with a text or a dump of its values that finds no memory is the rewriter's own
// allocation failure, traced once under its name, whichever allocation is refused.
TEST_F(Rewriters, ABinaryOperatorRefusedWithoutMemoryForItsTextIsTracedAsTheRewriters) {
  const struct {
    char left_type, right_type;
    std::string_view op;
    std::string_view reason;
  } cases[] = {
      {'r', 'r', "XX", "E-UNEXPECTED OPERATION [2]:XX"},
      {'r', 'l', "*", "E-Unexpected value types"},
  };
  for (const auto& each : cases) {
    bool refused_once = false;
    for (std::size_t refused = 1; refused <= 256; ++refused) {
      SCOPED_TRACE(concat(each.reason, " refused ", std::to_string(refused)));
      reset_all_state();
      allocate();
      value(each.left_type, 't', "C1");
      value(each.right_type, 't', "C2");
      operator_(each.op);
      take_terminal();
      Status result;
      int stop = 0;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(refused, [&] { zbrwob(each.op, stop, result); });
      refused_once = refused_once || refusal.used;
      ASSERT_FALSE(refusal.thrown);
      EXPECT_TRUE(result.failed());
      if (!refusal.used) {
        EXPECT_EQ(result.text(), each.reason);
      }
      EXPECT_EQ(occurrences(take_terminal(), "(ERROR RETURN FROM ROUTINE: ZBRWOB)"), 1);
    }
    EXPECT_TRUE(refused_once) << each.reason;
  }
}

// Values of the wrong types whose lengths count more words than the stack holds are refused after the words
// that exist are shown, without reading before the first.
TEST_F(Rewriters, ABinaryRefusalShowsOnlyTheWordsThatLieOnTheStack) {
  value('l', 't', "C1");
  value('r', 't', "C2");
  zbstack::velsk.at(1) = 4;
  operator_("R+");
  take_terminal();
  int stop = 0;
  zbrwob("R+", stop, status);
  EXPECT_EQ(status.text(), "E-Unexpected value types");
  const std::string lines = take_terminal();
  EXPECT_THAT(lines, testing::HasSubstr(R"(VESK(1)="C1")"));
  EXPECT_THAT(lines, testing::HasSubstr(R"(VESK(2)="C2")"));
  EXPECT_THAT(lines, testing::Not(testing::HasSubstr("VESK(0)")));
  EXPECT_THAT(lines, testing::HasSubstr("(ERROR RETURN FROM ROUTINE: ZBRWOB)"));
}

// The lines shown before values of the wrong types are refused go through qvto2i first: a LOG that cannot
// take them shows it in the trace.
TEST_F(Rewriters, ValueTypesThatCannotBeShownAreTracedThroughTheirWriter) {
  value('l', 't', "C1");
  value('r', 't', "C2");
  operator_("R+");
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  int stop = 0;
  zbrwob("R+", stop, status);
  EXPECT_EQ(status.text(), "E-Unexpected value types");
  const std::vector<std::string> traced = traced_routines(take_terminal());
  ASSERT_GE(traced.size(), 4u);
  EXPECT_EQ(std::vector(traced.begin(), traced.begin() + 4),
            (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO2", "QVTO2I"}));
}

// A unary operator that does not fit its value is refused after the records of the top value, if any.
TEST_F(Rewriters, UnaryOperatorsThatDoNotFitAreRefusedAfterTheTopValue) {
  const struct {
    char type, ec;
    std::string_view word;
    bool with_operator;
    std::string_view op;
    std::string_view reason;
    std::string_view lines;
  } cases[] = {
      {' ', ' ', "", false, "RN", "E-TOO FEW VALUES ON STACK", ""},
      {'r', 't', "C1", false, "RN", "E-TOO FEW VALUES ON STACK", R"(VESK(1)="C1")"},
      {'r', 't', "C1", true, "R+", "E-UNEXPECTED OPERATION [2]:R+", R"(VESK(1)="C1")"},
      {'v', 't', "V1", true, "RN", "E-UNEXPECTED VALUE TYPE FOR REAL OPERATION [2]:v", R"(VT="v", OP="RN")"},
      {'r', 't', "C1", true, "VN", "E-UNEXPECTED VALUE TYPE FOR VECTOR OPERATION:r", R"(VESK(1)="C1")"},
      {'r', 't', "C1", true, "NOT", "E-UNEXPECTED VALUE TYPE FOR LOGICAL OPERATION:r", R"(VESK(1)="C1")"},
      {'r', 'q', "C1", true, "RN", "E-Unexpected expression complexity", R"(VESK(1)="C1")"},
      {'0', 't', "C1", true, "RN", "E-length error", R"(VESK(1)="C1")"},
      {'l', 's', "C1", true, "NOT", "E-NOT only applies to t", R"(VESK(2)="C1")"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    reset_all_state();
    allocate();
    if (each.type != ' ') value(each.type, each.ec, each.word);
    if (each.with_operator) operator_(each.op);
    take_terminal();
    zbrwou(each.op, status);
    EXPECT_EQ(status.text(), each.reason);
    const std::string lines = take_terminal();
    if (each.lines.empty()) {
      EXPECT_THAT(lines, testing::Not(testing::HasSubstr("VESK(")));
    } else {
      EXPECT_THAT(lines, testing::HasSubstr(each.lines));
    }
    status.clear();
  }
}

// A unary operator refused with a text that finds no memory is the rewriter's own allocation failure, traced
// under its name, whichever allocation is refused.
TEST_F(Rewriters, AUnaryOperatorRefusedWithoutMemoryForItsTextIsTracedAsTheRewriters) {
  const struct {
    char type, ec;
    std::string_view op;
    std::string_view reason;
  } cases[] = {
      {'v', 't', "RN", "E-UNEXPECTED VALUE TYPE FOR REAL OPERATION [2]:v"},
      {'r', 't', "VN", "E-UNEXPECTED VALUE TYPE FOR VECTOR OPERATION:r"},
      {'r', 't', "NOT", "E-UNEXPECTED VALUE TYPE FOR LOGICAL OPERATION:r"},
      {'r', 't', "R+", "E-UNEXPECTED OPERATION [2]:R+"},
  };
  for (const auto& each : cases) {
    bool refused_once = false;
    for (std::size_t refused = 1; refused <= 256; ++refused) {
      SCOPED_TRACE(concat(each.reason, " refused ", std::to_string(refused)));
      reset_all_state();
      allocate();
      value(each.type, each.ec, "C1");
      operator_(each.op);
      take_terminal();
      Status result;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(refused, [&] { zbrwou(each.op, result); });
      refused_once = refused_once || refusal.used;
      ASSERT_FALSE(refusal.thrown);
      EXPECT_TRUE(result.failed());
      if (!refusal.used) {
        EXPECT_EQ(result.text(), each.reason);
      }
      EXPECT_THAT(take_terminal(), testing::HasSubstr("(ERROR RETURN FROM ROUTINE: ZBRWOU)"));
    }
    EXPECT_TRUE(refused_once) << each.reason;
  }
}

// A top value that counts more records than lie on the stack shows those that do, then the refusal.
TEST_F(Rewriters, AUnaryRefusalShowsOnlyTheRecordsThatLieOnTheStack) {
  value('0', 't', "C1");
  zbstack::velsk.at(zbstack::tpvtsk) = 3;
  operator_("RN");
  take_terminal();
  zbrwou("RN", status);
  EXPECT_EQ(status.text(), "E-length error");
  const std::string lines = take_terminal();
  EXPECT_THAT(lines, testing::HasSubstr(R"(VESK(1)="C1")"));
  EXPECT_THAT(lines, testing::Not(testing::HasSubstr("VESK(0)")));
  EXPECT_THAT(lines, testing::HasSubstr("(ERROR RETURN FROM ROUTINE: ZBRWOU)"));
}

// A unary operator is dropped or written in front of its value, and its own records leave the operator stack
// either way.
TEST_F(Rewriters, UnaryOperatorsAreDroppedOrWrittenInFrontOfTheirValue) {
  const struct {
    char type, ec;
    std::string_view word, op;
    int operator_records;
    std::string_view result;
  } cases[] = {
      {'r', 't', "C1", "RP", 1, "rt: C1 "},
      {'v', 't', "V1", "VP", 1, "vt: V1 "},
      {'0', 't', "", "RN", 1, "0t: "},
      {'z', 'w', "", "VN", 1, "zw: "},
      {'1', 't', "R1.0", "RN", 1, "rt: ORN R1.0 "},
      {'r', 'w', "C1", "RN", 2, "rt: ORN ORN O( C1 O) "},
      {'v', 's', "V1", "VN", 3, "vs: ORN V1 "},
      {'v', 'w', "V1", "VN", 1, "vt: OVN O( V1 O) "},
      {'l', 't', "C2", "NOT", 1, "lt: ONOT C2 "},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(concat(each.op, " on ", std::string(1, each.type), std::string(1, each.ec)));
    reset_all_state();
    allocate();
    value('r', 't', "B1");  // a value below, which stays as it is
    value(each.type, each.ec, each.word);
    zbstack::opsk.at(++zbstack::tpopsk) = each.op;
    const std::vector<TokenWord> store(static_cast<std::size_t>(each.operator_records),
                                       TokenWord(concat("O", each.op)));
    zbpsop(store, 1, each.operator_records + 1, status);
    ASSERT_EQ(zbstack::tpoesk, each.operator_records);
    zbrwou(each.op, status);
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(top(), each.result);
    EXPECT_EQ(zbstack::tpvesk, 1 + zbstack::velsk.at(2));
    EXPECT_EQ(zbstack::vesk.at(1).str(), "B1");
    EXPECT_EQ(zbstack::tpopsk, 0);
    EXPECT_EQ(zbstack::tpoesk, 0);
  }
}

// A unary operator is written in front of its value within the value elements themselves, the value moved up
// to make room: it takes no memory beyond the value elements, so whatever allocation would be refused
// meanwhile, the operator is applied and nothing is thrown past the rewriter.
TEST_F(Rewriters, AUnaryOperatorNeedsNoMemoryBeyondTheValueElements) {
  constexpr int kWords = 40;
  std::string words;
  for (int k = 1; k <= kWords; ++k) words += concat("W", std::to_string(k), " ");
  for (std::size_t refused = sizeof(TokenWord); refused <= 128 * sizeof(TokenWord);
       refused += sizeof(TokenWord)) {
    SCOPED_TRACE(refused);
    reset_all_state();
    allocate();
    zbstack::zbavek("d", 2 * kWords + 4, 2 * kWords + 4, status);
    value('r', 't', "B1");  // a value below, which stays as it is
    value('r', 'w', "W1");
    for (int k = 2; k <= kWords; ++k) zbstack::vesk.at(++zbstack::tpvesk) = concat("W", std::to_string(k));
    zbstack::velsk.at(zbstack::tpvtsk) = kWords;
    operator_("RN");
    ASSERT_EQ(status.text(), "");
    const allocations::Refusal refusal =
        allocations::refuse_allocation(refused, [&] { zbrwou("RN", status); });
    EXPECT_FALSE(refusal.thrown);
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(top(), concat("rt: ORN O( ", words, "O) "));
    EXPECT_EQ(zbstack::vesk.at(1).str(), "B1");
    EXPECT_EQ(zbstack::tpvesk, 1 + kWords + 3);
    EXPECT_EQ(zbstack::tpopsk, 0);
    EXPECT_EQ(zbstack::tpoesk, 0);
  }
}

// A binary operator is written between its values within the value elements themselves, the right value moved
// up or down to make room or to close the gap: it takes no memory beyond the value elements, so whatever
// allocation would be refused meanwhile, the operator is applied and nothing is thrown past the rewriter.
TEST_F(Rewriters, ABinaryOperatorNeedsNoMemoryBeyondTheValueElements) {
  constexpr int kWords = 40;
  const auto words_of = [](std::string_view stem) {
    std::string words;
    for (int k = 1; k <= kWords; ++k) words += concat(stem, std::to_string(k), " ");
    return words;
  };
  const struct {
    char left_type, right_type;
    std::string_view op;
    std::string result;
  } cases[] = {
      {'r', 'r', "^", concat("rw: O( ", words_of("L"), "O) O^ O( ", words_of("R"), "O) ")},
      {'1', 'r', "*", concat("rw: ", words_of("R"))},
      {'v', 'z', ":=", concat("vw: ", words_of("L"), "O:= R0.0 ")},
  };
  for (const auto& each : cases) {
    for (std::size_t refused = sizeof(TokenWord); refused <= 128 * sizeof(TokenWord);
         refused += sizeof(TokenWord)) {
      SCOPED_TRACE(::testing::PrintToString(std::tuple(each.op, refused)));
      reset_all_state();
      allocate();
      zbstack::zbavek("d", 3 * kWords + 8, 3 * kWords + 8, status);
      value('r', 't', "B1");  // a value below, which stays as it is
      for (const auto& [type, stem] : {std::pair(each.left_type, "L"), std::pair(each.right_type, "R")}) {
        if (type == 'z') {
          value(type, 'w');
          continue;
        }
        value(type, 'w', concat(stem, "1"));
        for (int k = 2; k <= kWords; ++k)
          zbstack::vesk.at(++zbstack::tpvesk) = concat(stem, std::to_string(k));
        zbstack::velsk.at(zbstack::tpvtsk) = kWords;
      }
      operator_(each.op);
      ASSERT_EQ(status.text(), "");
      int stop = 0;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(refused, [&] { zbrwob(each.op, stop, status); });
      EXPECT_FALSE(refusal.thrown);
      ASSERT_EQ(status.text(), "");
      EXPECT_EQ(top(), each.result);
      EXPECT_EQ(zbstack::vesk.at(1).str(), "B1");
      EXPECT_EQ(zbstack::tpvesk, 1 + zbstack::velsk.at(2));
      EXPECT_EQ(zbstack::tpvtsk, 2);
      EXPECT_EQ(zbstack::tpopsk, 0);
      EXPECT_EQ(zbstack::tpoesk, 0);
    }
  }
}

// Written past the capacity of the value elements, a unary operator regrows them first, to twice the top that
// it needs: B1 and C1 lie there, and RN with two records and its brackets adds four.
TEST_F(Rewriters, AUnaryOperatorWrittenPastTheCapacityOfTheValueWordsRegrowsThemFirst) {
  value('r', 't', "B1");
  value('r', 'w', "C1");
  zbstack::opsk.at(++zbstack::tpopsk) = "RN";
  const std::vector<TokenWord> store(2, TokenWord("ORN"));
  zbpsop(store, 1, 3, status);
  ASSERT_EQ(zbstack::mmvesk, 4);
  zbrwou("RN", status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(zbstack::mmvesk, 12);
  EXPECT_EQ(top(), "rt: ORN ORN O( C1 O) ");
  EXPECT_EQ(zbstack::vesk.at(1).str(), "B1");
}

// The lines shown before a real operator is refused for its value's type go through their writers: a LOG
// that cannot take them is passed up with the trace, without the dump or the internal error.
TEST_F(Rewriters, UnaryValueTypesThatCannotBeShownAreTracedThroughTheirWriter) {
  value('v', 't', "V1");
  operator_("RN");
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  zbrwou("RN", status);
  EXPECT_TRUE(status.failed());
  EXPECT_NE(status.text(), "E-UNEXPECTED VALUE TYPE FOR REAL OPERATION [2]:v");
  const std::string lines = take_terminal();
  const std::vector<std::string> traced = traced_routines(lines);
  ASSERT_GE(traced.size(), 5u) << lines;
  EXPECT_EQ(std::vector(traced.begin(), traced.begin() + 5),
            (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO1", "QVTOL", "ZBRWOU"}));
  EXPECT_THAT(lines, testing::Not(testing::HasSubstr("VESK(")));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_EQ(zbstack::tpopsk, 1);  // the operator stays on its stack
}

TEST_F(Rewriters, GroupsAndUnaryOperators) {
  int first = 1;
  value('r', 'w', "C1");
  operator_("RN");
  zbrwou("RN", status);
  EXPECT_EQ(top(), "rt: ORN O( C1 O) ");
  operator_("BFARG");
  zbrwoe("BFARG", "EFARG", std::vector<TokenWord>{"XEFA"}, 1, 2, first, status);
  EXPECT_EQ(top(), "rt: XBFA ORN O( C1 O) XEFA ");
  value('l', 't', "C2");
  operator_("NOT");
  zbrwou("NOT", status);
  EXPECT_EQ(top(), "lt: ONOT C2 ");
  operator_("RSUM");
  operator_("BCOND");
  zbrwoe("BCOND", "ECOND", std::vector<TokenWord>{"XECO"}, 1, 2, first, status);
  EXPECT_EQ(zbstack::tpvtsk, 1);
  EXPECT_EQ(zbstack::oelsk.at(zbstack::tpopsk), 5);  // RSUM, BCOND, the condition's two words and ECOND
  ASSERT_EQ(status.text(), "");
  zbrwoe("RSUM", "EPROD", std::vector<TokenWord>{"XEPR"}, 1, 2, first, status);
  EXPECT_EQ(status.text(), "E-UNEXPECTED OPERATIONS");
}

TEST_F(Rewriters, GroupsAreWrittenDroppedOrHandedOverByTheirClosingOperator) {
  struct Case {
    std::vector<std::string> operators;  // bottom first; the last is the opening operator
    char type, ec;
    std::string word;  // the value's one word, or none
    std::string closing;
    std::string shown;  // the top value afterwards
    int value_first;    // after starting from 1
    int operators_left;
  };
  const std::vector<Case> cases{
      {{"RSUM"}, '0', 'w', "", "ESUM", "0t: ", 1, 0},
      {{"VSUM"}, 'z', 's', "", "ESUM", "zt: ", 1, 0},
      {{"("}, 'r', 'w', "C1", ")", "rw: C1 ", 1, 0},
      {{"("}, 'l', 'w', "C1", ")", "lt: O( C1 O) ", 1, 0},
      {{"BFARG"}, '0', 's', "", "EFARG", "rt: XBFA R0 XEFA ", 1, 0},
      {{"RSUM"}, '1', 't', "", "ESUM", "rt: XRSU R1 XESU ", 1, 0},
      {{"BEQ"}, 'z', 't', "", "EEQ", "vt: OBEQ OEEQ ", 2, 0},
      {{"ALL", "BEQ"}, 'v', 'w', "V1", "EEQ", "vt: OBEQ V1 OEEQ ", 2, 1},
      {{"ALL"}, 'z', 't', "", "EALL", "vt: OALL XEAL ", 2, 0},
      {{"BUD"}, 'r', 'w', "C1", "EUD", "rt: OBUD C1 OEUD ", 2, 0},
      {{"BFM"}, 'r', 'w', "C1", "EFM", "rt: OBFM C1 OEFM ", 1, 0},
      {{"BCE"}, 'r', 's', "C1", "ESUM", "rt: OBCE C1 OECE ", 1, 0},
      {{"MINS"}, 'r', 's', "C1", "EMINS", "rt: XMIN C1 XEMI ", 1, 0},
  };
  for (const Case& c : cases) {
    zbstack::tpopsk = zbstack::tpoesk = zbstack::tpvtsk = zbstack::tpvesk = 0;
    for (const std::string& code : c.operators) operator_(code);
    value(c.type, c.ec, c.word);
    const std::string stored = concat(c.closing.size() > 3 ? "X" : "O", c.closing);
    int first = 1;
    zbrwoe(c.operators.back(), c.closing, std::vector<TokenWord>{TokenWord(stored)}, 1, 2, first, status);
    ASSERT_EQ(status.text(), "") << c.closing;
    EXPECT_EQ(top(), c.shown) << c.closing;
    EXPECT_EQ(zbstack::tpvesk, zbstack::velsk.at(1)) << c.closing;
    EXPECT_EQ(first, c.value_first) << c.closing;
    EXPECT_EQ(zbstack::tpopsk, c.operators_left) << c.closing;
    EXPECT_EQ(zbstack::tpoesk, c.operators_left) << c.closing;
  }
  EXPECT_EQ(terminal(), "");
}

TEST_F(Rewriters, AGroupWrittenPastTheCapacityOfTheValueWordsRegrowsThemFirst) {
  for (int k = 1; k <= 3; ++k) zbstack::vesk.at(++zbstack::tpvesk) = "S" + std::to_string(k);
  operator_("BFARG");
  value('r', 't', "C1");
  int first = 1;
  zbrwoe("BFARG", "EFARG", std::vector<TokenWord>{"XEFA"}, 1, 2, first, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(zbstack::mmvesk, 12);  // twice the needed top of 6
  EXPECT_EQ(top(), "rt: XBFA C1 XEFA ");
  EXPECT_EQ(zbstack::vesk.at(3).str(), "S3");
}

TEST_F(Rewriters, AConditionHandedOverPastTheCapacityOfTheOperatorWordsRegrowsThemFirst) {
  operator_("RSUM");
  operator_("BCOND");
  value('l', 't', "L1");
  for (const char* word : {"L2", "L3"}) zbstack::vesk.at(++zbstack::tpvesk) = word;
  zbstack::velsk.at(zbstack::tpvtsk) = 3;
  int first = 1;
  zbrwoe("BCOND", "ECOND", std::vector<TokenWord>{"XECO"}, 1, 2, first, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(zbstack::mmoesk, 12);  // twice the needed top of 6
  std::vector<std::string> words;
  for (int k = 1; k <= zbstack::tpoesk; ++k) words.push_back(zbstack::oesk.at(k).str());
  EXPECT_THAT(words, testing::ElementsAre("XRSU", "XBCO", "L1", "L2", "L3", "XECO"));
  EXPECT_EQ(zbstack::tpopsk, 1);
  EXPECT_EQ(zbstack::oelsk.at(1), 6);
  EXPECT_EQ(zbstack::tpvtsk, 0);
  EXPECT_EQ(zbstack::tpvesk, 0);
  EXPECT_EQ(first, 1);
}

// The lines before a value of the wrong type is refused are written while the status is clear: a LOG that
// cannot take the first leaves the second unwritten, and the refusal follows as its own fault.
TEST_F(Rewriters, GroupValueTypesThatCannotBeShownAreStillRefused) {
  operator_("RPROD");
  value('0', 't');
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  int first = 1;
  zbrwoe("RPROD", "EPROD", std::vector<TokenWord>{"XEPR"}, 1, 2, first, status);
  EXPECT_EQ(status.text(), "E-UNEXPECTED VALUE TYPE: 0");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string lines = take_terminal();
  const std::vector<std::string> traced = traced_routines(lines);
  ASSERT_GE(traced.size(), 4u) << lines;
  EXPECT_EQ(std::vector(traced.begin(), traced.begin() + 3), (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO1"}));
  EXPECT_EQ(traced.back(), "ZBRWOE") << lines;
  EXPECT_THAT(lines, testing::Not(testing::HasSubstr("QVTO2"))) << lines;
  EXPECT_EQ(zbstack::tpopsk, 1);
}

TEST_F(Rewriters, GroupsThatDoNotFitTheirValuesAreRefused) {
  struct Case {
    std::vector<std::string> operators;
    char type;
    std::string word, closing, reason, lines;
  };
  const std::vector<Case> cases{
      {{"(", "BCOND"}, 'l', "C1", "ECOND", "E-Unexp OPSK at ECOND", ""},
      {{"BCOND"}, 'l', "C1", "ECOND", "E-Unexp OPSK at ECOND", ""},
      {{"RPROD"}, '0', "", "EPROD", "E-UNEXPECTED VALUE TYPE: 0",
       " ZBRWOE. VT=\"0\"\n ZBRWOE. TOPOP=\"RPROD\", TKOP=\"EPROD\""},
      {{"RSUM"}, 'r', "C1", "EPROD", "E-UNEXPECTED OPERATIONS", ""},
      {{"VSUM"}, 'z', "V1", "ESUM", "E-length mismatch", ""},
  };
  for (const Case& c : cases) {
    Status result;
    zbstack::tpopsk = zbstack::tpoesk = zbstack::tpvtsk = zbstack::tpvesk = 0;
    for (const std::string& code : c.operators) operator_(code);
    value(c.type, 't', c.word);
    int first = 1;
    qvbas1::qvinternalerroroccurred = false;
    zbrwoe(c.operators.back(), c.closing, std::vector<TokenWord>{TokenWord("XCLO")}, 1, 2, first, result);
    EXPECT_EQ(result.text(), c.reason) << c.closing;
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred) << c.closing;
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr(c.lines)) << c.closing;
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBRWOE)")) << c.closing;
  }
}

// The lines, the refusal's text and the internal-error notice of a refused group take memory: whichever of
// those allocations is refused, the closing fails under its own name and nothing is thrown past its trace.
TEST_F(Rewriters, ARefusedGroupShortOfMemoryForItsMessagesFailsUnderItsOwnName) {
  struct Case {
    std::vector<std::string> operators;
    char type;
    std::string word, closing, reason;
  };
  const std::vector<Case> cases{
      {{"RSUM"}, 'r', "C1", "EPROD", "E-UNEXPECTED OPERATIONS"},
      {{"RPROD"}, '0', "", "EPROD", "E-UNEXPECTED VALUE TYPE: 0"},
      {{"VSUM"}, 'z', "V1", "ESUM", "E-length mismatch"},
      {{"(", "BCOND"}, 'l', "C1", "ECOND", "E-Unexp OPSK at ECOND"},
  };
  for (const Case& c : cases) {
    bool refused_once = false;
    for (std::size_t refused = 1; refused <= 256; ++refused) {
      SCOPED_TRACE(concat(c.closing, " refused ", std::to_string(refused)));
      Status result;
      zbstack::tpopsk = zbstack::tpoesk = zbstack::tpvtsk = zbstack::tpvesk = 0;
      for (const std::string& code : c.operators) operator_(code);
      value(c.type, 't', c.word);
      const std::vector<TokenWord> store{TokenWord("XCLO")};
      int first = 1;
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(
          refused, [&] { zbrwoe(c.operators.back(), c.closing, store, 1, 2, first, result); });
      refused_once = refused_once || refusal.used;
      ASSERT_FALSE(refusal.thrown);
      EXPECT_TRUE(result.failed());
      if (!refusal.used) {
        EXPECT_EQ(result.text(), c.reason);
      }
      EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZBRWOE)"));
    }
    EXPECT_TRUE(refused_once) << c.closing;
  }
}

}  // namespace
}  // namespace yarv::test

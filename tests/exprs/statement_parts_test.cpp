/*
 * Builds short token sequences with StatementBuilder, reads back the part at position 1 through
 * zbnxt4, and checks the operator, index, set, arguments, mappings and the position behind the
 * part. Object numbers are resolved against the tables of SmallModel, so the expected argument
 * counts and range errors follow from its small vectors. Malformed input goes through a shared
 * helper that also checks the error trace and then clears the error state, so one test can go on
 * to further parts. The last test compares zbnxt4 with zbnxt3 on the same records.
 */
#include <functional>

#include "tests/exprs/statement_builder.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// Each test gets its own model and an empty builder `s`. Tests that loop over cases make a local
// builder instead, because tokens added to `s` would pile up behind those of the case before.
class StatementParts : public RunTest {
 protected:
  using M = SmallModel;

  // The part at the start of the builder's records, the whole of them being the stretch.
  std::optional<StatementPart> part(const StatementBuilder& built, std::string_view caller = "zgdq",
                                    int mapping_room = 50) {
    // Positions count from 1, so the number of records is also the last position the scanner may
    // read.
    const std::vector<TokenWord>& records = built.records();
    return zbnxt4(caller, records, 1, static_cast<int>(records.size()), mapping_room, "DSTMAP here",
                  model.tables(), 24, status);
  }

  // The part is refused as a program error, with the trace of the scanner; gives what the terminal showed.
  std::string refused(const StatementBuilder& built, std::string_view reason, std::string_view caller = "zgdq") {
    // Drops earlier terminal output, so that the text returned and the trace compared belong to
    // this call alone.
    take_terminal();
    EXPECT_FALSE(part(built, caller));
    EXPECT_EQ(status.text(), reason);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    const std::string shown = take_terminal();
    // The scanner's own errors carry their status in its trace line; the reader's pass up through it.
    const std::string trace = reason == "E-MAXPOS too small"
                                  ? concat("(ERROR RETURN FROM ROUTINE: ZBNXPT2)\n   (", reason,
                                           ")\n   (ERROR RETURN FROM ROUTINE: ZBNXT4)\n")
                                  : concat("(ERROR RETURN FROM ROUTINE: ZBNXT4)\n   (", reason, ")\n");
    // Only the end is compared: explanatory lines may come before the trace, and callers look for
    // those in the returned text.
    EXPECT_THAT(shown, testing::EndsWith(trace));
    // Status and flag are both reset; otherwise a later successful part, or the flag check of the
    // next refusal, would see the leftovers of this one.
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    return shown;
  }

  SmallModel model;
  StatementBuilder s{status};
};

TEST_F(StatementParts, AGroupedOperatorTakesItsIndexAndSetAndLooksForACondition) {
  for (const bool condition : {true, false}) {
    SCOPED_TRACE(condition);
    StatementBuilder built(status);
    built.op("RSUM").token("i*", 3, "").set(7);
    // Taken before BCOND is added: the size plus 1 is the first position after the set, whatever
    // number of records the three tokens fill.
    const int behind = static_cast<int>(built.records().size()) + 1;
    if (condition) built.op("BCOND");
    built.coefficient(M::C);
    const std::optional<StatementPart> found = part(built);
    ASSERT_TRUE(found) << status.text();
    EXPECT_EQ(found->token.op, "RSUM");
    // The index was stored with kind "i*", which the scanner hands back as a negative number: 3
    // becomes -3. A plain "in" index stays positive.
    EXPECT_EQ(found->index, -3);
    EXPECT_EQ(found->set, 7);
    EXPECT_EQ(found->condition, condition);
    EXPECT_EQ(found->next, behind);  // the BCOND is not consumed
  }
}

TEST_F(StatementParts, AConditionalExpressionLooksForItsConditionWithoutIndexOrSet) {
  s.op("BICE").op("BCOND").coefficient(M::C);
  const std::optional<StatementPart> found = part(s);
  ASSERT_TRUE(found) << status.text();
  EXPECT_TRUE(found->condition);
  EXPECT_EQ(found->index, 0);
  // BICE fills one record, so the next part starts at 2, at the BCOND that was seen but left in
  // place.
  EXPECT_EQ(found->next, 2);
}

TEST_F(StatementParts, AnIndexAtTheStartIsAnIndexExpressionOfOneArgument) {
  s.index(M::c).op("IN");
  const std::optional<StatementPart> found = part(s);
  ASSERT_TRUE(found) << status.text();
  // No token of kind "ie" was stored; the scanner makes it from the leading "in" token, whose
  // number moves into the single argument.
  EXPECT_EQ(found->token.kind, "ie");
  ASSERT_EQ(found->arguments.size(), 1u);
  EXPECT_EQ(found->arguments[0].type, 'i');
  EXPECT_EQ(found->arguments[0].integer, M::c);
  EXPECT_EQ(found->next, 2);
}

// A negative "rv" number states the count itself, so -2 gives two arguments, while 0 gives none. A
// positive one is looked up: A has 1 in csnind and C has 0. "$p" takes one argument and then a
// set, which is returned in the part and not in the argument.
TEST_F(StatementParts, ArgumentsOfObjectsAreCountedFromTheTablesOrFromTheToken) {
  const struct {
    std::string_view kind;
    int integer;
    std::size_t arguments;
  } cases[] = {
      {"rv", -2, 2}, {"rv", 0, 0}, {"rv", M::A, 1}, {"rv", M::C, 0}, {"vv", 1, 1}, {"$p", 0, 1},
  };
  for (const auto& [kind, integer, arguments] : cases) {
    SCOPED_TRACE(testing::Message() << kind << " " << integer);
    StatementBuilder built(status);
    built.token(kind, integer, "");
    for (std::size_t i = 0; i < arguments; ++i) built.index(M::r);
    if (kind == "$p") built.set(M::REG);
    built.op("EFM");
    const std::optional<StatementPart> found = part(built);
    ASSERT_TRUE(found) << status.text();
    EXPECT_EQ(found->arguments.size(), arguments);
    EXPECT_EQ(found->next, static_cast<int>(built.records().size()));  // behind everything but the EFM
    if (kind == "$p") {
      EXPECT_EQ(found->set, M::REG);
    }
  }
}

TEST_F(StatementParts, MappingsOfAnArgumentAreCountedAndKeptInTheOrderRead) {
  // The "os" token belongs to the mapping just before it: B gets offset -1 and MAP keeps 0. The
  // index that ends the chain is the argument that both mappings apply to.
  s.coefficient(M::A).token("mp", M::MAP, "").token("np", M::B, "").token("os", -1, "").index(M::r);
  const std::optional<StatementPart> found = part(s);
  ASSERT_TRUE(found) << status.text();
  ASSERT_EQ(found->arguments.size(), 1u);
  EXPECT_EQ(found->arguments[0].mappings, 2);
  ASSERT_EQ(found->mappings.size(), 2u);
  EXPECT_EQ(found->mappings[0].coefficient, M::MAP);
  EXPECT_EQ(found->mappings[0].offset, 0);
  EXPECT_EQ(found->mappings[1].coefficient, M::B);
  EXPECT_EQ(found->mappings[1].offset, -1);

  take_terminal();
  // Two mappings do not fit a room of 1. The report names the limit by the text that the fixture
  // passes in, "DSTMAP here".
  EXPECT_FALSE(part(s, "zgdq", 1));
  EXPECT_EQ(status.text(), "E-Parameter value problem");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Parameter problem with 'DSTMAP here'"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: INCPAR)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBNXT4)"));
}

// The sets of both model sets have known elements: good for the report, not for the writer of extra statements.
TEST_F(StatementParts, AnElementArgumentNeedsTheElementKindOfTheCaller) {
  s.coefficient(M::X).element(3, M::COM);
  const std::optional<StatementPart> found = part(s, "zgdq");
  ASSERT_TRUE(found) << status.text();
  ASSERT_EQ(found->arguments.size(), 1u);
  EXPECT_EQ(found->arguments[0].type, 'e');
  EXPECT_EQ(found->arguments[0].integer, 3);
  EXPECT_EQ(found->arguments[0].set, M::COM);

  const std::string shown = refused(s, "E-STELST not fixed", "zuvel");
  EXPECT_THAT(shown, HasSubstr(" tkint1=2, stelst(tkint1)=k\n  \n  Set 'COM' does not have fixed elements.\n"));

  // The two kinds exclude each other: once COM is 'f', "zuvel" accepts the element and "zgdq"
  // refuses it, so 'f' does not count as known. The tkint1=2 in both reports is the number of COM.
  model.stelst = {'k', 'f'};
  ASSERT_TRUE(part(s, "zuvel")) << status.text();
  EXPECT_THAT(refused(s, "E-STELST not known", "zgdq"),
              HasSubstr(" tkint1=2, stelst(tkint1)=f\n  \n  Set 'COM' does not have known elements.\n"));
}

TEST_F(StatementParts, MalformedPartsAreProgramErrors) {
  using B = StatementBuilder;
  // MINS and BCE end where a condition would be looked for, so the scanner runs past the last
  // record even though MINS has its index and set. The range cases exceed the model by one: set 3
  // of two sets, and element 3 of REG, which has two.
  const struct {
    std::function<void(B&)> add;
    std::string_view reason;
    std::string_view line;
  } cases[] = {
      {[](B& b) { b.op("ALL").set(M::REG).index(M::r); }, "E-Index expected", ""},
      {[](B& b) { b.op("VSUM").index(M::r).index(M::r); }, "E-Set expected", ""},
      {[](B& b) { b.op("MINS").index(M::r).set(M::REG); }, "E-MAXPOS too small", ""},
      {[](B& b) { b.op("BCE"); }, "E-MAXPOS too small", ""},
      {[](B& b) { b.token("i*", 1, ""); }, "E-Index pointers not expected here", ""},
      {[](B& b) { b.coefficient(M::A).token("el", 1, "").index(M::r); }, "E-Expect set following element", ""},
      {[](B& b) { b.coefficient(M::A).set(M::REG); }, "E-Unexpected TKTP1: st", ""},
      {[](B& b) { b.coefficient(M::A).element(1, 3); }, "E-ELSTN out of range", "ELSTN(1)=3 is out of range."},
      {[](B& b) { b.coefficient(M::A).element(3, M::REG); }, "E-IEINT(INDREC) out of range",
       "Element number 3 is out of range for set 'REG'."},
      {[](B& b) { b.token("$p", 0, "").index(M::r).index(M::r); }, "E-Expect set for $POS", ""},
  };
  for (const auto& [add, reason, line] : cases) {
    SCOPED_TRACE(reason);
    StatementBuilder built(status);
    add(built);
    const std::string shown = refused(built, reason);
    if (!line.empty()) {
      EXPECT_THAT(shown, HasSubstr(concat("  \n  ", line, "\n")));
    }
  }
}

// The lines written before an element argument is refused go through the formatter: a LOG that cannot take
// them is passed up through the scanner's trace with the formatter's status, not taken for the refusal.
TEST_F(StatementParts, RefusalLinesOfAnElementThatCannotBeShownArePassedUp) {
  using B = StatementBuilder;
  const struct {
    std::function<void(B&)> add;
    std::string_view caller;
    std::string_view refusal;
  } cases[] = {
      {[](B& b) { b.coefficient(M::A).element(1, 3); }, "zgdq", "E-ELSTN out of range"},
      {[](B& b) { b.coefficient(M::A).element(1, M::REG); }, "zuvel", "E-STELST not fixed"},
      {[](B& b) { b.coefficient(M::A).element(3, M::REG); }, "zgdq", "E-IEINT(INDREC) out of range"},
  };
  for (const auto& [add, caller, refusal] : cases) {
    SCOPED_TRACE(refusal);
    StatementBuilder built(status);
    add(built);
    reset_all_state();
    open_unit("run.log", "new");
    // The file has to exist before it can be opened as "old". Choosing it as LOG succeeds, as the
    // next check confirms, so the failure comes only when the scanner writes its lines.
    qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    EXPECT_FALSE(part(built, caller));
    EXPECT_TRUE(status.failed());
    EXPECT_NE(status.text(), refusal);
    // The flag stays unset because the scanner returns on the failed write, before the refusal is
    // reported as an internal error.
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    const std::string lines = take_terminal();
    const std::vector<std::string> traced = traced_routines(lines);
    // Guards the iterator arithmetic below, which needs at least two entries; the third is the
    // scanner's own, at the end.
    ASSERT_GE(traced.size(), 3u) << lines;
    EXPECT_EQ(std::vector(traced.begin(), traced.begin() + 2), (std::vector<std::string>{"QVTOW", "QVTOG"}));
    EXPECT_EQ(traced.back(), "ZBNXT4") << lines;
    // First and last occurrence coincide only if the name appears once; the check above has
    // already ruled out that it is absent.
    EXPECT_EQ(lines.find("ZBNXT4"), lines.rfind("ZBNXT4")) << lines;
    status.clear();
  }
}

TEST_F(StatementParts, TheCallerMustBeOneOfTheTwo) {
  // C takes no arguments and is a valid part by itself, so the caller's name is all there is to
  // refuse. "zg" also shows that a prefix of "zgdq" is not enough.
  s.coefficient(M::C);
  refused(s, "E-unexpected caller: zg", "zg");
}

TEST_F(StatementParts, TheRealFormsReplaceTheIntegerFormsOfGroupedOperators) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ISUM", "RSUM"}, {"IPROD", "RPROD"}, {"IMAXS", "MAXS"}, {"IMINS", "MINS"}, {"ALL", "ALL"},
  };
  for (const auto& [stored, read] : cases) {
    SCOPED_TRACE(stored);
    StatementBuilder built(status);
    built.op(stored).index(M::r).set(M::REG).coefficient(M::C);
    const std::vector<TokenWord>& records = built.records();
    const int last = static_cast<int>(records.size());
    const std::optional<StatementPart> real = zbnxt3("zgdq", records, 1, last, 50, "x", model.tables(), 24, status);
    ASSERT_TRUE(real) << status.text();
    EXPECT_EQ(real->token.op, read);
    // Reading the same records again with zbnxt4 gives the stored word, so zbnxt3 changes the
    // operator in its result and not in the records. ALL has no separate real form and comes back
    // the same from both.
    const std::optional<StatementPart> as_stored = part(built);
    ASSERT_TRUE(as_stored) << status.text();
    EXPECT_EQ(as_stored->token.op, stored);
  }
  // BICE takes no index or set, so it is tested apart from the loop. The coefficient behind it
  // gives the search for a condition a record to look at.
  s.op("BICE").coefficient(M::C);
  const std::vector<TokenWord>& records = s.records();
  const std::optional<StatementPart> real =
      zbnxt3("zgdq", records, 1, static_cast<int>(records.size()), 50, "x", model.tables(), 24, status);
  ASSERT_TRUE(real) << status.text();
  EXPECT_EQ(real->token.op, "BCE");
}

}  // namespace
}  // namespace yarv::test

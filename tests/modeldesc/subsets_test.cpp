#include <functional>
#include <tuple>

#include "frame/common/zgdebg.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgtpsi.h"
#include "tests/modeldesc/toy_run.h"
#include "tests/support/nearly_full_log.h"

namespace yarv::test {
namespace {

using namespace dqinc5;
using Subsets = ToyRun;

TEST_F(Subsets, ByElementsFollowTheSmallSetsOrderAndIgnoreCase) {
  model.sets = {{"BIG", {"a", "b", "c"}}, {"SMALL", {"C", "a"}}, {"NONE"}, {"LATE", {"b"}}};
  model.subsets = {{2, 1}, {3, 1}, {.small = 4, .big = 1, .postsim = 'y'}};
  ASSERT_TRUE(build_all()) << terminal();
  EXPECT_THAT(mapping(1), ElementsAre(3, 1));
  EXPECT_EQ(zgtpsi.nssmp, 2);
  EXPECT_EQ(ssmpst(3), kNotPlaced);
  EXPECT_THAT(take_terminal(), HasSubstr("'SMALL' as a subset of 'BIG'"));

  zgprei.prelim = false;
  zgpostsim1.postsimpass2 = zgdebg::debg(248) = true;
  ASSERT_TRUE(build_subset(1) && build_subset(3));
  EXPECT_EQ(ssmpst(3), 3);
  EXPECT_THAT(mapping(3), ElementsAre(2));
  EXPECT_THAT(terminal(), Not(HasSubstr("SMALL")));
  EXPECT_THAT(terminal(), HasSubstr("SSMAP agrees"));
}

// Mappings lie back to back in the order in which their subsets are placed.
TEST_F(Subsets, ALaterMappingStartsAfterTheWordsInUse) {
  const std::vector<std::string> ten{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  model.sets = {{"TEN", ten}, {"ALSO", ten}, {"BIG", {"p1", "p2", "p3", "p4", "p5", "p6", "p7"}},
                {"SMALL", {"p2", "p5", "p7"}}};
  model.subsets = {{2, 1}, {4, 3}};
  ASSERT_TRUE(build_all()) << terminal();
  EXPECT_EQ(ssmpst(1), 1);
  EXPECT_EQ(ssmpst(2), 11);
  EXPECT_EQ(zgtpsi.nssmp, 13);
  EXPECT_THAT(dqinc6::ssmp.slice(11, 3), ElementsAre(2, 5, 7));
  EXPECT_THAT(mapping(1), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
}

TEST_F(Subsets, AMissingElementIsNamed) {
  model.sets = {{"BIG", {"a", "b"}}, {"SMALL", {"z", "a", "Y"}}};
  model.subsets = {{2, 1}};
  EXPECT_FALSE(build_all());
  EXPECT_EQ(status.text(), "E-Subset declaration not satisfied");
  EXPECT_THAT(terminal(), HasSubstr("element 'Y' of set 'SMALL' is not"));
  EXPECT_THAT(mapping(1), ElementsAre(0, 0, 0));

  model.sets[1] = {"s@x", {"x"}};
  EXPECT_FALSE(build_all());
  EXPECT_THAT(terminal(), HasSubstr("to handle the quoted element"));
}

// The refusal of an element that the big set lacks, whose lines cannot be written at any of them, ends with
// the write error and the subset statement's trace once, not with the refusal's own status over it.
TEST_F(Subsets, AMissingElementWhoseRefusalCannotBeWrittenPassesUpTheWriteError) {
  model.sets = {{"BIG", {"a", "b"}}, {"S@X", {"x"}}};
  model.subsets = {{2, 1}};
  for (const std::string_view line : {"Must stop because set", "a subset of the set", "element 'x' of set",
                                      "an element of set", "is probably a set", "4.2.4"}) {
    SCOPED_TRACE(line);
    const auto sets = [&] { return load() && build_set(1) && build_set(2); };
    ASSERT_TRUE(sets()) << status.text();
    const std::int64_t room = room_halfway_into(
        line, [&] { build_subset(1); }, status, "E-Subset declaration not satisfied");
    ASSERT_GE(room, 0);
    ASSERT_TRUE(sets()) << status.text();
    {
      const NearlyFullLog log(room, status);
      build_subset(1);
    }
    const std::string shown = terminal();
    expect_traced_last_and_once(routines_traced_at_full_log(shown, status, line), "ZGNISS", shown);
    status.clear();
  }
}

TEST_F(Subsets, ByNumbers) {
  model.files = {{"DATA"}};
  model.sets = {{.name = "BIG", .elst = 'u', .szub = 4}, {.name = "SMALL", .elst = 'u', .szub = 3}};
  model.subsets = {{2, 1, 'n', 1, "POS"}};
  const std::pair<aux::Header, std::string_view> cases[] = {
      {aux::integers({2, 1, 4}), ""},
      {aux::matrix(1, 3, {2, 1, 4}), ""},
      {aux::matrix(2, 2, {1, 2, 3, 4}), "E-Matrix found when vector expected"},
      {aux::integers({1, 2, 3, 4}), "E-Size mismatch"},
      {aux::integers({1, 0, 2}), "E-Value out of range"},
      {aux::integers({1, 5, 2}), "E-Value out of range"},
      {aux::integers({2, 1, 2}), "E-Values not distinct"},
  };
  for (const auto& [positions, expected] : cases) {
    aux::write_headers("file1.har", {{"POS", positions}});
    if (build_all()) {
      EXPECT_THAT(mapping(1), ElementsAre(2, 1, 4));
    }
    EXPECT_EQ(status.text(), expected);
  }
}

// The positions are read by the reader of integer vectors, which echoes the header, even when there are none.
TEST_F(Subsets, ByNumbersTheHeaderIsReadEvenForAnEmptySubset) {
  model.files = {{"DATA"}};
  model.subsets = {{2, 1, 'n', 1, "POS"}};
  for (const std::vector<int>& positions : {std::vector<int>{2, 4}, std::vector<int>{}}) {
    SCOPED_TRACE(positions.size());
    model.sets = {{.name = "BIG", .elst = 'u', .szub = 4},
                  {.name = "SMALL", .elst = 'u', .szub = static_cast<int>(positions.size())}};
    aux::write_headers("file1.har", {{"POS", aux::integers(positions)}});
    qvseha("on", status);
    take_terminal();
    ASSERT_TRUE(build_all()) << terminal();
    EXPECT_THAT(mapping(1), testing::ElementsAreArray(positions));
    EXPECT_THAT(terminal(), HasSubstr(concat("(Integer matrix with ", std::to_string(positions.size()),
                                             " rows and 1 columns read. Header 'POS ')")));
  }
}

// A header of positions that is missing or not of integers is told by the reader of integer vectors.
TEST_F(Subsets, ByNumbersFromAHeaderThatIsNoIntegerVector) {
  model.files = {{"DATA"}};
  model.sets = {{.name = "BIG", .elst = 'u', .szub = 4}, {.name = "SMALL", .elst = 'u', .szub = 3}};
  model.subsets = {{2, 1, 'n', 1, "POS"}};
  const std::tuple<aux::Headers, std::string_view, std::string_view> cases[] = {
      {{{"OTHR", aux::integers({2, 1, 4})}}, "E-HEADER NOT FOUND", "There is no header 'POS ' on the file."},
      {{{"POS", aux::letters("abc")}},
       "E-Expected integer data, found character data",
       "Expected integer data, found character data\n   at header 'POS '."},
  };
  for (const auto& [headers, expected, message] : cases) {
    aux::write_headers("file1.har", headers);
    take_terminal();
    EXPECT_FALSE(build_all());
    EXPECT_EQ(status.text(), expected);
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr(message));
    EXPECT_THAT(shown, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: GETIVN)\n   (", expected,
                                        ")\n   (ERROR RETURN FROM ROUTINE: ZGSSEN)")));
    EXPECT_THAT(shown, Not(HasSubstr("HAHMD7")));
  }
}

TEST_F(Subsets, IntertemporalByNumber) {
  const auto years = [](int first, int last) {
    return aux::Set{
        .name = "T", .type = 'i', .szst = 'c', .elst = 'i', .isin = first, .iein = last, .istem = "t"};
  };
  model.subsets = {{2, 1, 'i'}};
  model.sets = {years(1, 5), years(3, 5)};
  ASSERT_TRUE(build_all()) << terminal();
  EXPECT_EQ(ssios(1), 2);

  for (const auto& [small, message] :
       {std::pair{years(0, 2), "The first element"}, {years(4, 6), "The last element"}}) {
    model.sets[1] = small;
    build_all();
    EXPECT_EQ(status.text(), "E-Not a subset");
    EXPECT_THAT(terminal(), HasSubstr(message));
  }
}

TEST_F(Subsets, IntertemporalByName) {
  model.subsets = {{2, 1, 'f'}};
  const std::pair<Names, std::string_view> cases[] = {{{"B", "c"}, ""},
                                                      {{"b", "d"}, "E-Not an intertemporal subset"},
                                                      {{"x"}, "E-Element not found"},
                                                      {{"b", "x"}, "E-Expected element not found"}};
  for (const auto& [small, expected] : cases) {
    model.sets = {{.name = "T", .elements = {"a", "b", "c", "d"}, .type = 'i'},
                  {.name = "S", .elements = small, .type = 'i'}};
    if (build_all()) {
      EXPECT_EQ(ssios(1), 1);
    }
    EXPECT_EQ(status.text(), expected);
  }
}

// The offset is stored once the small set's first element is found in the big set; before that it stays as it
// was, and an empty small set lies at offset 0.
TEST_F(Subsets, IntertemporalByNameStoresTheOffsetOnceTheFirstElementIsFound) {
  model.subsets = {{2, 1, 'f'}};
  const std::tuple<Names, int, std::string_view> cases[] = {{{"x"}, kNotPlaced, "E-Element not found"},
                                                            {{"c", "x"}, 2, "E-Expected element not found"},
                                                            {{"c", "b"}, 2, "E-Not an intertemporal subset"},
                                                            {{}, 0, ""}};
  for (const auto& [small, offset, expected] : cases) {
    model.sets = {{.name = "T", .elements = {"a", "b", "c", "d"}, .type = 'i'},
                  {.name = "S", .elements = small, .type = 'i'}};
    build_all();
    EXPECT_EQ(status.text(), expected);
    EXPECT_EQ(ssios(1), offset) << expected;
  }
}

// A statement is carried out on the passes that its kind selects, and on every other pass it is passed over.
TEST_F(Subsets, AStatementIsCarriedOutOnlyOnThePassesOfItsKind) {
  model.sets = {{"BIG", {"a", "b", "c"}}, {"SMALL", {"c", "a"}}};
  model.subsets = {{2, 1}};
  ASSERT_TRUE(build_all()) << terminal();
  const struct {
    char postsim;
    bool dopre, prelim, fstpas, postsimpass2;
    bool carried_out;
  } cases[] = {
      // an ordinary subset: on the preliminary pass where the program makes one, else on the first pass
      {'n', true, true, false, false, true},
      {'n', true, false, true, false, false},
      {'n', true, false, false, true, false},
      {'n', false, false, true, false, true},
      {'n', false, true, false, false, false},
      // a post-simulation subset: on the second post-simulation pass alone
      {'y', true, false, false, true, true},
      {'y', true, true, true, false, false},
      {'y', false, true, true, false, false},
      // of no known kind: never
      {'x', true, true, true, true, false},
      {'x', false, true, true, true, false},
  };
  for (const auto& pass : cases) {
    const std::string name =
        concat(std::string(1, pass.postsim), pass.dopre ? " dopre" : "", pass.prelim ? " prelim" : "",
               pass.fstpas ? " fstpas" : "", pass.postsimpass2 ? " postsimpass2" : "");
    model.subsets[0].postsim = pass.postsim;
    std::ranges::fill(dqinc6::ssmp.slice(ssmpst(1), 2), 0);
    zgprei = {.dopre = pass.dopre, .prelim = pass.prelim};
    zgpostsim1.postsimpass2 = pass.postsimpass2;
    SetContext context = statements(model.subset_records(1));
    context.fstpas = pass.fstpas;
    take_terminal();
    zgniss("zg", context, 1, status);
    EXPECT_TRUE(status.blank()) << name << ": " << status.text();
    EXPECT_THAT(mapping(1), pass.carried_out ? ElementsAre(3, 1) : ElementsAre(0, 0)) << name;
    EXPECT_EQ(terminal().find("'SMALL' as a subset of 'BIG'") != std::string::npos, pass.carried_out) << name;
  }
}

TEST_F(Subsets, AStatementMustAgreeWithTheTable) {
  model.sets = {{"BIG", {"a", "b"}}, {"SMALL", {"a"}}};
  model.subsets = {{2, 1}, {2, 1}};
  ASSERT_TRUE(build_all());
  zgniss("zg", statements(model.subset_records(2)), 1, status);
  EXPECT_EQ(status.text(), "E-Unexpected N1");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);

  status.clear();
  model.subsets[0] = {1, 1};
  zgniss("zg", statements(model.subset_records(1)), 1, status);
  EXPECT_EQ(status.text(), "E-Bad value on Auxiliary file");
}

// Made for the extra statements of the Command file, the room is part of its caller's work: a refusal carries
// the caller's trace line alone, with the status under it.
TEST_F(Subsets, RoomMadeForACallerIsRefusedInItsTrace) {
  model.sets = {{"BIG", {"a", "b"}}, {"SMALL", {"a"}}};
  model.subsets = {{2, 1}};
  ASSERT_TRUE(build_all()) << terminal();
  take_terminal();
  Status own;
  reserve_subset_mapping(2, 2, Routine("ZGPROG", own));
  EXPECT_EQ(own.text(), "E-Bad value on Auxiliary file");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("a subset number is 2 but should be from 1 to 1."));
  EXPECT_THAT(
      shown, HasSubstr("\n  \n   (ERROR RETURN FROM ROUTINE: ZGPROG)\n   (E-Bad value on Auxiliary file)\n"));
  EXPECT_THAT(shown, Not(HasSubstr("RESERVE_SUBSET_MAPPING")));
  EXPECT_EQ(shown.find("ERROR RETURN"), shown.rfind("ERROR RETURN"));
}

// A record of another subset is the Auxiliary files' fault between intertemporal sets too, as it is between
// others (above).
TEST_F(Subsets, AnIntertemporalRecordOfAnotherSubsetIsRefusedAsDamagedFiles) {
  model.sets = {{.name = "T", .elements = {"a", "b", "c"}, .type = 'i'},
                {.name = "S", .elements = {"b", "c"}, .type = 'i'}};
  model.subsets = {{2, 1, 'f'}, {2, 1, 'f'}};
  ASSERT_TRUE(build_all()) << terminal();
  take_terminal();
  zgiss("zg", statements(model.subset_records(2)), 1, status);
  EXPECT_EQ(status.text(), "E-N1 unexpected value");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(terminal(), HasSubstr("The Auxiliary files are damaged."));

  // So is a record of an unknown kind.
  status.clear();
  take_terminal();
  model.subsets[0] = {2, 1, 'x'};
  zgiss("zg", statements(model.subset_records(1)), 1, status);
  EXPECT_EQ(status.text(), "E-Unexpected ELST:x");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(terminal(), HasSubstr("The Auxiliary files are damaged."));
}

// The extra statements' instructions are written by this program itself, so a subset record of theirs that
// does not fit together is a fault of the program: the internal error, not a refusal of the Auxiliary files.
TEST_F(Subsets, ABadInstructionRecordIsAFaultOfTheProgram) {
  model.sets = {{"BIG", {"a", "b"}},
                {"SMALL", {"a"}},
                {.name = "T", .elements = {"a", "b", "c"}, .type = 'i'},
                {.name = "S", .elements = {"b", "c"}, .type = 'i'}};
  model.subsets = {{2, 1}, {2, 1}, {4, 3, 'f'}, {4, 3, 'f'}};
  ASSERT_TRUE(build_all()) << terminal();
  const auto data_record = [&](int ssno, char kind) {
    aux::ToyModel changed = model;
    changed.subsets.at(static_cast<std::size_t>(ssno - 1)).kind = kind;
    return changed.subset_records(ssno)[1];
  };
  const struct {
    std::string expected;
    std::function<void()> carry_out;
  } cases[] = {
      {"E-Unexpected N1", [&] { zgniss("dq", statements({data_record(2, 'e')}), 1, status); }},
      {"E-Unexpected SSTP", [&] { zgniss("dq", statements({data_record(1, 'x')}), 1, status); }},
      {"E-N1 unexpected value", [&] { zgiss("dq", statements({data_record(4, 'f')}), 3, status); }},
      {"E-Unexpected ELST:x", [&] { zgiss("dq", statements({data_record(3, 'x')}), 3, status); }},
      {"E-NSSMAP problem",
       [&] {
         const std::string data = aux::Fields().integers({1, 2, 1 << 30}).text("SMALL", 12).text("BIG", 12);
         zgssc("dq", statements({data}), 1, 2, status);
       }},
  };
  for (const auto& bad : cases) {
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    bad.carry_out();
    EXPECT_EQ(status.text(), bad.expected);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred) << bad.expected;
    EXPECT_THAT(terminal(), Not(HasSubstr("The Auxiliary files are damaged"))) << bad.expected;
  }
}

// A complement whose positions are not as many as its set's elements: in a statement of the model that is
// damage of the Auxiliary files, in an instruction of the extra statements a fault of the program.
TEST_F(Subsets, AComplementOfTheWrongSizeIsBlamedOnTheWriterOfItsRecord) {
  model.sets = {{"BIG", {"a", "b"}}, {"SMALL", {"a"}}};
  model.subsets = {{2, 1}};
  ASSERT_TRUE(build_all()) << terminal();
  // BIG - BIG leaves no position of BIG, but SMALL has an element.
  const std::string data = aux::Fields().integers({1, 1, 0}).text("SMALL", 12).text("BIG", 12);
  const struct {
    std::string_view caller;
    aux::Records records;
    bool internal;
  } cases[] = {{"zg", {model.subset_records(1)[0], data}, false}, {"dq", {data}, true}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.caller);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    zgssc(each.caller, statements(each.records), 1, 2, status);
    EXPECT_EQ(status.text(), "E--TYPE: 1  POSITION: 100");
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, each.internal);
    EXPECT_EQ(terminal().find("may be damaged") == std::string::npos, each.internal) << terminal();
    EXPECT_THAT(mapping(1), ElementsAre(1));
  }
}

class SubsetInstructions : public ToyRun {
 protected:
  // INNER lies in ALL through MIDDLE; REST is ALL - INNER.
  void SetUp() override {
    model.sets = {{"ALL", {"a", "b", "c", "d"}},
                  {"MIDDLE", {"d", "b", "a"}},
                  {"INNER", {"b", "d"}},
                  {"REST", {"a", "c"}}};
    model.subsets = {{3, 2}, {2, 1}, {4, 1, 'f'}};
    ASSERT_TRUE(build_all()) << terminal();
  }

  static std::string identification(char kind, char complement) {
    return aux::Fields().integer(3).letter(kind).integer(4).letter(complement);
  }

  std::string_view complement(const std::vector<int>& chain, int links) {
    status.clear();
    const std::string data =
        aux::Fields().integers({1, 3, links}).integers(chain).text("REST", 12).text("ALL", 12);
    const SetContext context = statements({identification('i', 'C'), data});
    EXPECT_EQ(zgrssi(context.axsun, true, status).litsn, 4);
    EXPECT_EQ(zgdeac("ss", context, {}, false, status), 3);
    return status.text();
  }
};

// The look-ahead readers tell of the end of the file in two lines of their own, without the unit's details.
TEST_F(SubsetInstructions, TheEndOfTheInstructionsIsToldByTheRecordReaders) {
  const auto told = [&](const std::function<void(const SetContext&)>& read) {
    status.clear();
    const SetContext context = statements({});
    take_terminal();
    read(context);
    EXPECT_EQ(status.text(), "E--END OF FILE DURING READ");
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr("**STOP since end of file reached during\n"));
    EXPECT_THAT(said, HasSubstr(concat("a read statement from unit number ", qvaitc(context.axsun), ".\n")));
    EXPECT_THAT(said, Not(HasSubstr("File is:")));
    return said;
  };
  EXPECT_THAT(told([&](const SetContext& context) { zgrssi(context.axsun, false, status); }),
              HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRSSI)"));
  EXPECT_THAT(told([&](const SetContext& context) { zgrsti(context.axsun, status); }),
              HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRSTI)"));
}

TEST_F(SubsetInstructions, AComplementFollowsItsChain) {
  EXPECT_EQ(complement({1, 2}, 2), "");
  EXPECT_THAT(mapping(3), ElementsAre(1, 3));
  EXPECT_EQ(complement({1, 9}, 2), "E-Bad value on Auxiliary file");
  EXPECT_EQ(complement({2, 1}, 2), "E-Bad value on Auxiliary file");
  EXPECT_EQ(complement({1, 2}, 1 << 30), "E-NSSMAP problem");
}

// ALL - NONE is the whole of ALL, ALL - ALL is empty.
TEST_F(SubsetInstructions, AComplementOfNothingOrOfEverything) {
  model.sets = {{"ALL", {"a", "b", "c"}}, {"NONE"}, {"REST", {"a", "b", "c"}}, {"ZERO"}};
  model.subsets = {{2, 1}, {3, 1, 'f'}, {4, 1, 'f'}};
  ASSERT_TRUE(build_all()) << terminal();
  const auto complement = [&](int ssno, int litsn, int removed, const std::vector<int>& chain) {
    status.clear();
    const std::string key = aux::Fields().integer(ssno).letter('n').integer(litsn).letter('C');
    const std::string data = aux::Fields()
                                 .integers({1, removed, static_cast<int>(chain.size())})
                                 .integers(chain)
                                 .text(dqinc5::stnm(litsn).str(), 12)
                                 .text("ALL", 12);
    const SetContext context = statements({key, data});
    EXPECT_EQ(zgrssi(context.axsun, true, status).litsn, litsn);
    EXPECT_EQ(zgdeac("ss", context, {}, false, status), ssno);
    return std::string(status.text());
  };
  EXPECT_EQ(complement(2, 3, 2, {1}), "") << terminal();
  EXPECT_THAT(mapping(2), ElementsAre(1, 2, 3));
  EXPECT_EQ(complement(3, 4, 1, {}), "") << terminal();
  EXPECT_THAT(mapping(3), ElementsAre());
  // Nothing is left of ALL, so a complement with elements cannot be it.
  EXPECT_NE(complement(2, 3, 1, {}), "");
}

TEST_F(SubsetInstructions, AreDispatchedByKind) {
  model.subsets[2].kind = 'e';
  zgdeac("ss", statements({identification('n', ' '), model.subset_records(3)[1]}), {}, false, status);
  EXPECT_THAT(mapping(3), ElementsAre(1, 3));

  const auto outcome = [&](std::string_view action, bool lowmem) {
    status.clear();
    zgdeac(action, statements({identification('?', ' ')}), {}, lowmem, status);
    return status.text();
  };
  EXPECT_EQ(outcome("ss", false), "E-Unexpected SETTP");
  // The subset's number is handed back once its record has been read, whatever becomes of the instruction.
  status.clear();
  EXPECT_EQ(zgdeac("ss", statements({identification('?', ' ')}), {}, false, status), 3);
  // The instruction file is the program's own, so another code is a fault of the program.
  qvbas1::qvinternalerroroccurred = false;
  take_terminal();
  EXPECT_EQ(outcome("3t", false), "E-CALLER=zg. Unexpected ACTP:3t");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(terminal(), Not(HasSubstr("The Auxiliary files are damaged")));
  EXPECT_EQ(outcome("ss", true), "E-Cannot work when LOWMEM is true");
}

}  // namespace
}  // namespace yarv::test

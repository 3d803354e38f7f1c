// Elements named as arguments of extra statements, and the one-element sets that stand for them.
#include "extra/extra.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "frame/common/zgtpei.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/extra/element_file.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using namespace dqinc5;

// Sets 1 FIX (c1, c2, c3), 2 RUN and 3 RUN2 named in the run, 4 NONE of unknown elements, 5 TIME
// intertemporal.
struct ElementRun : CommandRun {
  ElementRun() : CommandRun("xdisplay X ;") {
    allst("p", 12, status);
    allss("p", 12, status);
    allig(20, status);
    units1.eltun = open_element_file(status);
    const struct {
      const char* name;
      char elst;
    } sets[] = {{"FIX", 'f'}, {"RUN", 'r'}, {"RUN2", 'r'}, {"NONE", 'u'}, {"TIME", 'i'}};
    for (const auto& [name, elst] : sets) {
      const int st = ++numst;
      stnm(st) = name;
      stelst(st) = elst;
      sttp(st) = 'n';
      stpostsim(st) = 'n';
    }
    szub(1) = 3;
    elad(1) = 1;
    for (const char* element : {"c1          ", "c2          ", "c3          "})
      zbptrc(units1.eltun, ++zgtpei.tpstel, element, status);
    start_reading(1, 9);
    zbsdec::currentpostsim = 'n';
    EXPECT_EQ(status.text(), "");
  }

  ElementArgument element(std::string_view name, int expected) { return zbscen(name, expected, 10, status); }
};

TEST(ElementArguments, AnElementOfAFixedSetIsFoundInIt) {
  ElementRun run;
  const ElementArgument found = run.element("C2", 1);
  EXPECT_EQ(found.pos, 2);
  EXPECT_EQ(found.setno, 1);
  EXPECT_EQ(numst, 5);
  EXPECT_TRUE(zbsdec::qvok);
}

TEST(ElementArguments, RefusedOnesAreSemanticErrors) {
  const struct {
    std::string element;
    int expected;
    std::string message;
  } cases[] = {
      {"c4", 1, " Expected an element of the set 'FIX'."},
      {"x", 4, " No elements of the set 'NONE' have been declared."},
      {"t1", 5, " Intertemporal elements of intertemporal sets are not\n   allowed as arguments."},
  };
  for (const auto& [element, expected, message] : cases) {
    ElementRun run;
    const ElementArgument found = run.element(element, expected);
    EXPECT_EQ(found.pos, 0);
    EXPECT_EQ(found.setno, 0);
    EXPECT_EQ(run.status.text(), "");
    EXPECT_FALSE(zbsdec::qvok);
    EXPECT_THAT(run.terminal(), HasSubstr(message));
    EXPECT_EQ(numst, 5);
  }
}

// A set of a kind the reader does not know is a fault of the program: its notice goes to the terminal and, as
// for every fault found while the extra statements are read, to their Information work file.
TEST(ElementArguments, AnUnknownKindOfSetIsAProgramFaultShownInTheInformationFile) {
  ElementRun run;
  units1.infun = new_unit("INFUN", run.status);
  ASSERT_TRUE(opseq2(units1.infun, "sim.inx", "new", "formatted", 0, run.status));
  stelst(4) = '?';
  const ElementArgument found = run.element("x", 4);
  EXPECT_EQ(found.pos, 0);
  EXPECT_EQ(found.setno, 0);
  EXPECT_EQ(run.status.text(), "E-Unexpected STELST");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("EXSETN=4, STNM(EXSETN)=NONE"));
  EXPECT_THAT(shown, HasSubstr("STELST(EXSETN)=?"));
  EXPECT_THAT(shown, HasSubstr("A fatal error has occurred while running this program."));
  EXPECT_EQ(run.lines_with("ROUTINE: ZBSCEN)").size(), 1u) << shown;
  Status closing;
  close_and_free(units1.infun, "keep", closing);
  EXPECT_THAT(read_file("sim.inx"), HasSubstr("A fatal error has occurred while running this program."));
}

// The element of a new one-element set is kept only in the element file: when it cannot be written there the
// set is not made, and the failure is traced through the element check.
TEST(ElementArguments, ANewOneElementSetWhoseElementCannotBeWrittenIsNotMade) {
  ElementRun run;
  units1.eltun = 0;  // no element file to write to
  const ElementArgument found = run.element("r1", 2);
  EXPECT_EQ(run.status.text(), "E-WRITE ERROR");
  EXPECT_EQ(found.pos, 0);
  EXPECT_EQ(found.setno, 0);
  EXPECT_EQ(numst, 5);
  EXPECT_EQ(numss, 0);
  EXPECT_EQ(numig, 0);
  EXPECT_EQ(zgtpei.tpstel, 3);
  EXPECT_THAT(run.terminal(), HasSubstr("[Attempting to write record number 4 of direct access file.]"));
  EXPECT_EQ(run.lines_with("ROUTINE: ZBSCEN)").size(), 1u) << run.terminal();
}

TEST(ElementArguments, AnElementOfASetNamedInTheRunGetsAOneElementSubset) {
  ElementRun run;
  const ElementArgument found = run.element("region_name1", 2);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(found.pos, 1);
  EXPECT_EQ(found.setno, 6);
  EXPECT_EQ(numst, 6);
  EXPECT_EQ(stnm(6).trimmed(), "S@region_nam");
  EXPECT_EQ(stlb(6).trimmed(), "Set with one element region_name1, a subset of RUN");
  EXPECT_EQ(stelst(6), 'f');
  EXPECT_EQ(szub(6), 1);
  EXPECT_EQ(set_element(6, 1, run.status), "region_name1");
  EXPECT_EQ(stiscn(6), -1);
  ASSERT_EQ(numss, 1);
  EXPECT_EQ(ssltsn(1), 6);
  EXPECT_EQ(ssbgsn(1), 2);
  EXPECT_EQ(igtp(1).view(), "st");
  EXPECT_EQ(igtp(2).view(), "ss");

  // The same element of the same set reuses it; of another set, only a relation is added.
  EXPECT_EQ(run.element("REGION_NAME1", 2).setno, 6);
  EXPECT_EQ(numst, 6);
  EXPECT_EQ(numss, 1);
  EXPECT_EQ(run.element("region_name1", 3).setno, 6);
  EXPECT_EQ(numst, 6);
  ASSERT_EQ(numss, 2);
  EXPECT_EQ(ssbgsn(2), 3);
  EXPECT_EQ(numig, 3);

  // Another element whose name begins the same way takes the next free name.
  EXPECT_EQ(run.element("region_name2", 2).setno, 7);
  EXPECT_EQ(stnm(7).trimmed(), "S@xxxx1");
  EXPECT_EQ(run.element("region_name3", 2).setno, 8);
  EXPECT_EQ(stnm(8).trimmed(), "S@xxxx2");
  EXPECT_TRUE(zbsdec::qvok);
}

TEST(ElementArguments, PostSimulationOnesAreSeenOnlyInPostSimulationStatements) {
  ElementRun run;
  zbsdec::currentpostsim = 'y';
  EXPECT_EQ(run.element("r1", 2).setno, 6);
  EXPECT_EQ(stpostsim(6), 'y');
  EXPECT_EQ(sspostsim(1), 'y');
  zbsdec::currentpostsim = 'n';
  const ElementArgument ordinary = run.element("r1", 2);
  EXPECT_EQ(ordinary.setno, 7);
  EXPECT_EQ(stpostsim(7), 'n');
  EXPECT_EQ(stnm(7).trimmed(), "S@xxxx1");
  zbsdec::currentpostsim = 'y';
  EXPECT_EQ(run.element("r1", 2).setno, 6);
}

// A relation that a post-simulation statement added does not make an ordinary one-element set a subset for an
// ordinary statement: that statement declares a relation of its own, which the next one then follows.
TEST(ElementArguments, OrdinaryStatementsDoNotFollowPostSimulationRelations) {
  ElementRun run;
  EXPECT_EQ(run.element("r1", 2).setno, 6);
  zbsdec::currentpostsim = 'y';
  EXPECT_EQ(run.element("r1", 3).setno, 6);
  ASSERT_EQ(numss, 2);
  EXPECT_EQ(sspostsim(2), 'y');
  zbsdec::currentpostsim = 'n';
  const ElementArgument ordinary = run.element("r1", 3);
  EXPECT_EQ(ordinary.pos, 1);
  EXPECT_EQ(ordinary.setno, 6);
  ASSERT_EQ(numss, 3);
  EXPECT_EQ(ssltsn(3), 6);
  EXPECT_EQ(ssbgsn(3), 3);
  EXPECT_EQ(sspostsim(3), 'n');
  EXPECT_EQ(igtp(numig).view(), "ss");
  EXPECT_EQ(run.element("r1", 3).setno, 6);
  EXPECT_EQ(numss, 3);
  EXPECT_EQ(numst, 6);
  EXPECT_EQ(numig, 4);
}

// A table too small for a new one-element set, or for its group, is a parameter problem traced through ZBSCEN.
TEST(ElementArguments, NoRoomForANewOneElementSetIsTracedThroughTheChecker) {
  for (const std::string_view capacity : {"MMNST", "MMNIG"}) {
    SCOPED_TRACE(capacity);
    ElementRun run;
    if (capacity == "MMNST") mmnst = numst;
    if (capacity == "MMNIG") mmnig = numig;
    const ElementArgument found = run.element("r1", 2);
    EXPECT_EQ(found.setno, 0);
    EXPECT_EQ(run.status.text(), "E-Parameter value problem");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr(concat("(Parameter problem with '", capacity, "'.)")));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSCEN)"));
    EXPECT_EQ(numst, 5);
  }
}

// The relation that stands for the element needs room in the relation table and the group list, also when the
// one-element set exists already.
TEST(ElementArguments, NoRoomForTheRelationOfAnElementIsTracedThroughTheChecker) {
  const struct {
    std::string_view capacity;
    bool existing_set;
  } cases[] = {{"MMNSS", false}, {"MMNSS", true}, {"MMNIG", true}};
  for (const auto& [capacity, existing_set] : cases) {
    SCOPED_TRACE(::testing::Message() << capacity << existing_set);
    ElementRun run;
    if (existing_set) {
      ASSERT_EQ(run.element("r1", 2).setno, 6);
    }
    if (capacity == "MMNSS") mmnss = numss;
    if (capacity == "MMNIG") mmnig = numig;
    const ElementArgument found = run.element("r1", 3);
    EXPECT_EQ(found.pos, 0);
    EXPECT_EQ(found.setno, 0);
    EXPECT_EQ(run.status.text(), "E-Parameter value problem");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr(concat("(Parameter problem with '", capacity, "'.)")));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSCEN)"));
    EXPECT_EQ(numst, 6);
    EXPECT_EQ(numss, existing_set ? 1 : 0);
  }
}

// The chain from a one-element set up to the expected set is looked at in a list of 200 relations: a longer
// one is refused at the first relation that does not fit, however long it is.
TEST(ElementArguments, TheChainOfAOneElementSubsetHasRoomForTwoHundredRelations) {
  const struct {
    int length;
    std::string_view status;
  } cases[] = {{200, ""}, {201, "E-Parameter value problem"}, {250, "E-Parameter value problem"}};
  for (const auto& [length, refusal] : cases) {
    SCOPED_TRACE(length);
    ElementRun run;
    ASSERT_EQ(run.element("r1", 2).setno, 6);
    // S@r1 (6) in RUN (2), then RUN in set 100, 100 in 101, ... and the last of them in RUN2 (3).
    ssltsn = Array<int>(length);
    ssbgsn = Array<int>(length);
    sspostsim = Array<char>(length);
    sspostsim.fill('n');
    for (int relation = 1; relation <= length; ++relation) {
      ssltsn(relation) = relation == 1 ? 6 : relation == 2 ? 2 : 97 + relation;
      ssbgsn(relation) = relation == 1 ? 2 : relation == length ? 3 : 98 + relation;
    }
    numss = mmnss = length;
    const ElementArgument found = run.element("r1", 3);
    EXPECT_EQ(run.status.text(), refusal);
    EXPECT_EQ(found.setno, refusal.empty() ? 6 : 0);
    EXPECT_EQ(numss, length);
    const std::string shown = run.terminal();
    if (refusal.empty()) continue;
    EXPECT_THAT(shown, HasSubstr("(Parameter problem with 'MSSDEC declared locally in ZBSCEN'.)"));
    EXPECT_THAT(shown, HasSubstr("(Current value is 200 but should be at least 201.)"));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSMNS)\n   (ERROR RETURN FROM ROUTINE: ZBSMIS)\n"
                                 "   (ERROR RETURN FROM ROUTINE: ZBSCEN)"))
        << shown;
  }
}

// The chain search and the label of a new one-element set take memory: a lack of it is the element check's
// own allocation failure, reported and traced through it, and no part of a new set or relation is left made.
TEST(ElementArguments, ALackOfMemoryIsTheElementChecksOwnFailure) {
  const struct {
    std::string_view refused_for;
    int expected;
    std::size_t refused;
  } cases[] = {
      // The search for a chain from S@region_nam up to RUN2 takes relation 1 first, in room for one relation.
      {"chain", 3, sizeof(int)},
      // "Set with one element region_name1, a subset of RUN" has 50 characters.
      {"label", 2, 51},
  };
  for (const auto& c : cases) {
    const std::string_view refused_for = c.refused_for;
    SCOPED_TRACE(refused_for);
    ElementRun run;
    if (refused_for == "chain") {
      ASSERT_EQ(run.element("region_name1", 2).setno, 6);
      run.take_terminal();
    }
    const int sets = numst, relations = numss, groups = numig, records = zgtpei.tpstel;
    ElementArgument found{-1, -1};
    const allocations::Refusal refusal =
        allocations::refuse_allocation(c.refused, [&] { found = run.element("region_name1", c.expected); });
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    EXPECT_EQ(found.pos, 0);
    EXPECT_EQ(found.setno, 0);
    EXPECT_EQ(numst, sets);
    EXPECT_EQ(numss, relations);
    EXPECT_EQ(numig, groups);
    EXPECT_EQ(zgtpei.tpstel, records);
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"ZBSCEN"}) << shown;
  }
}

// An intertemporal set refuses an element with the manual reference after the message.
TEST(ElementArguments, AnIntertemporalSetRefusesWithTheManualReference) {
  ElementRun run;
  run.element("t1", 5);
  EXPECT_EQ(run.status.text(), "");
  const std::string shown = run.terminal();
  const auto message = shown.find("allowed as arguments.");
  const auto reference = shown.find("4.2.4");
  ASSERT_NE(message, std::string::npos) << shown;
  ASSERT_NE(reference, std::string::npos) << shown;
  EXPECT_LT(message, reference) << shown;
  EXPECT_EQ(shown.find("ERROR RETURN"), std::string::npos) << shown;
}

}  // namespace
}  // namespace yarv::test

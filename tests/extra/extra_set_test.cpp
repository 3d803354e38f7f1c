/*
 * Runs set statements from a Command file text through zgpeac and compares what they leave behind
 * with the expected results. Each case builds a run object that stores the text, allocates the
 * dqinc5 tables and opens the element file before zgpeac is called. The results are then read from
 * shared places: the dqinc5 tables, the element file, the records on zgun1.exsun and the text sent
 * to the terminal. Because those tables belong to no run object, the static helpers show what the
 * latest run left, so a case must finish its checks before the next run is built.
 */
#include <filesystem>
#include <set>

#include "exprs/exprs.h"
#include "extra/extra.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "frame/common/zgtpei.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/extra/element_file.h"
#include "tests/extra/set_record.h"

namespace yarv::test {
namespace {

// The status carries this one general text whichever statement was at fault. The particular
// message goes to the terminal, so tests of faulty input check both.
constexpr std::string_view kStopped = R"(E-Errors found in "extra" statements on Command file)";

// Extra statements checked with an element file and room for a few sets.
struct SetRun : CommandRun {
  // `cut` characters are taken off the end of the last statement, which then ends before its ";".
  explicit SetRun(std::string_view text, int cut = 0) : CommandRun(text) {
    // Shortening has to come before zgpeac reads the statements. With a cut of 2, "xset s read ;"
    // ends after "read", as both the blank and the semicolon are dropped.
    qvcm::cmen(qvcm::ncm) -= cut;
    // These tables must have room before zgpeac enters anything in them. The fullest cases here
    // enter three sets and four subset relations, so 6 is enough; a test with more sets needs
    // larger numbers here. The calls share the run's status, which the constructor does not check,
    // so each test has to look at it.
    dqinc5::allig(10, status);
    dqinc5::allrig(6, status);
    dqinc5::allst("p", 6, status);
    zgbas1::zgantermnsing(6, status);  // the set expressions, as the run allocates them
    dqinc5::allss("p", 6, status);
    dqinc5::allfl(6, status);
    eltun = open_element_file(status);
    int displays = 0;
    // The return value is kept because tests check it separately from the status: it is true after
    // sound statements and false when the only faulty statement is the last one.
    written = zgpeac(true, displays, eltun, status);
  }

  // Reads one name from the element file by its position, counted from 1. The unit comes from the
  // shared units1, not from the member eltun, which lets tests call this without a run object. A
  // local status keeps the read from altering the status under test.
  static std::string element(int position) {
    std::string name(12, ' ');
    Status own;
    zbgtrc(units1.eltun, position, name, own);
    return std::string(trimmed(name));
  }

  // The names of set st.
  static std::vector<std::string> elements(int st) {
    // A set's names lie one after another from position elad(st), so elad 1 and szub 3 mean
    // positions 1, 2 and 3. An empty set reads nothing. Call this for sets with status 'f': a set
    // given by SIZE alone has a size but an elad of 0.
    std::vector<std::string> names;
    for (int k = 0; k < dqinc5::szub(st); ++k) names.push_back(element(dqinc5::elad(st) + k));
    return names;
  }

  // The element-source letter and element status on the EXS record of the last set.
  static std::string source_and_status() { return last_set_source_and_status(); }

  int eltun = 0;
  bool written = false;
};

TEST(ExtraSets, ListedElementsGoToTheElementFile) {
  using testing::ElementsAre;
  // An empty list is accepted, although SIZE 0 is refused further down. Ranges keep leading zeros,
  // so c01 - c10 starts c01, c02, while c8 - c10 goes from one digit to two without padding. The
  // names "or" and "and" are expected back in capitals.
  const struct {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"xset s (a, b, c) ;", {"a", "b", "c"}},
      {"xset s () ;", {}},
      {"xset (non_intertemporal) s #the set# (c1 - c3, d) ;", {"c1", "c2", "c3", "d"}},
      {"xset s (c01 - c10) ;", {"c01", "c02", "c03", "c04", "c05", "c06", "c07", "c08", "c09", "c10"}},
      {"xset s (c8 - c10) ;", {"c8", "c9", "c10"}},
      {"xset s (c10 - c12) ;", {"c10", "c11", "c12"}},
      {"xset s (or, and) ;", {"OR", "AND"}},
  };
  for (const auto& [text, names] : cases) {
    SetRun run(text);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    ASSERT_EQ(dqinc5::numst, 1) << text;
    EXPECT_EQ(dqinc5::stnm(1).trimmed(), "s");
    EXPECT_EQ(dqinc5::stelst(1), 'f');
    EXPECT_EQ(dqinc5::stpostsim(1), 'n');
    EXPECT_EQ(dqinc5::szub(1), std::ssize(names));
    // The running total of elements equals this set's size because the statement is the only one
    // in its run.
    EXPECT_EQ(zgtpei.tpstel, std::ssize(names));
    // An empty set has no first element, so its position is left unchecked.
    if (!names.empty()) {
      EXPECT_EQ(dqinc5::elad(1), 1);
    }
    EXPECT_EQ(SetRun::elements(1), names) << text;
    EXPECT_EQ(dqinc5::igtp(1).trimmed(), "st");
    EXPECT_TRUE(run.written);

    // The instruction is the set record that the main program reads, then the end record.
    const SetStatementHead head = zgrsti(zgun1.exsun, run.status);
    EXPECT_EQ(head.setno, 1);
    EXPECT_EQ(head.iscn, -1);
    // The records are read in sequence, so the key record must be taken even though nothing in it
    // is checked; without this line the next read would get the wrong record.
    InputRecord key(zgun1.exsun);
    InputRecord set(zgun1.exsun);
    // The fields passed over add up to 4 + 4 + 12 + 4 + 1 = 25, which puts the reader at the
    // source letter and the element status.
    set.skip(4 + 4 + 12 + 4 + 1);
    EXPECT_EQ(set.text(2), "ff");
    InputRecord end(zgun1.exsun);
    EXPECT_EQ(end.text(6), "    dn");
  }
}

TEST(ExtraSets, SizesAndFilesAreRecorded) {
  {
    // As a qualifier on the statement itself, postsim is refused. The next block gets the same
    // effect from an enclosing xpostsim section.
    SetRun run("xset (postsim) s SIZE 4 ;");
    EXPECT_EQ(run.status.text(), kStopped);
  }
  {
    SetRun run("xpostsim (begin) ;\nxset s SIZE 4 ;\nxpostsim (end) ;");
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(dqinc5::szub(1), 4);
    EXPECT_EQ(dqinc5::stelst(1), 'u');
    EXPECT_EQ(dqinc5::stpostsim(1), 'y');
    // Entry 2 is the set statement, since the xpostsim (begin) before it takes entry 1.
    EXPECT_EQ(dqinc5::igpostsim(2), 'y');
    EXPECT_EQ(dqinc5::elad(1), 0);
    // The second letter repeats stelst. The first differs with the way the set was given: 'f' here
    // for a plain SIZE.
    EXPECT_EQ(SetRun::source_and_status(), "fu");
  }
  {
    SetRun run(
        "xfile sets \"sets.har\" ;\nxset s #label# SIZE 5 READ ELEMENTS FROM FILE sets HEADER \"SETS\" ;");
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(dqinc5::stelst(1), 'r');
    EXPECT_EQ(dqinc5::szub(1), 5);
    EXPECT_EQ(dqinc5::stelfn(1), 1);
    EXPECT_EQ(dqinc5::stelhd(1).view(), "SETS");
    EXPECT_EQ(dqinc5::stlb(1).trimmed(), "label");
    EXPECT_EQ(SetRun::source_and_status(), "fr");
  }
  // With no size, or with MAXIMUM directly before READ, szub stays 0. The doubled MAXIMUM ends in
  // a real SIZE 7 and gives 7. All three have source letter 'e', unlike the plain SIZE 5 above,
  // which has 'f' even though it also reads its elements.
  for (const std::string_view size : {"", "MAXIMUM ", "MAXIMUM MAXIMUM SIZE 7 "}) {
    // Whatever name follows MAXIMUM is taken as it would be without it.
    SetRun run(concat("xfile sets ;\nxset s ", size, "READ ELEMENTS FROM FILE sets HEADER \"SETS\" ;"));
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(dqinc5::szub(1), size.ends_with("7 ") ? 7 : 0) << size;
    EXPECT_EQ(dqinc5::stelst(1), 'r');
    EXPECT_EQ(SetRun::source_and_status(), "er") << size;
  }
}

TEST(ExtraSets, ACopyOfASetTakesItsElementsAndIsASubsetBothWays) {
  SetRun run("xset a (x, y, z) ;\nxset b = a ;");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  ASSERT_EQ(dqinc5::numst, 2);
  EXPECT_EQ(dqinc5::stelst(2), 'f');
  EXPECT_EQ(dqinc5::szub(2), 3);
  // The copy has its own names in the element file and does not point at those of the first set.
  EXPECT_NE(dqinc5::elad(2), dqinc5::elad(1));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(SetRun::element(dqinc5::elad(2) + k), std::string(1, "xyz"[k]));
  EXPECT_EQ(dqinc5::stiscn(2), -130);
  // A copy has one operand, so first and last are both 1; a product of two sets runs from 1 to 2.
  EXPECT_EQ(dqinc5::stisin(2), 1);
  EXPECT_EQ(dqinc5::stiein(2), 1);
  // Being equal is recorded as two relations, with the smaller set in ssltsn and the larger in
  // ssbgsn: set 1 inside set 2, then set 2 inside set 1.
  ASSERT_EQ(dqinc5::numss, 2);
  EXPECT_EQ(dqinc5::ssltsn(1), 1);
  EXPECT_EQ(dqinc5::ssbgsn(1), 2);
  EXPECT_EQ(dqinc5::ssltsn(2), 2);
  EXPECT_EQ(dqinc5::ssbgsn(2), 1);
  EXPECT_TRUE(run.written);
}

// A set and the subsets that its statement implies are post-simulation ones inside POSTSIM (BEGIN) ... (END).
TEST(ExtraSets, APostsimSectionMarksItsSetsAndTheirImpliedSubsets) {
  SetRun run("xset a (x, y) ;\nxpostsim (begin) ;\nxset b = a ;\nxpostsim (end) ;\nxset c = a ;");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  ASSERT_EQ(dqinc5::numst, 3);
  ASSERT_EQ(dqinc5::numss, 4);
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // commas inside the braces. Set b alone lies within the section, hence "nyn"; its copy statement
  // gives relations 1 and 2, and that of c gives 3 and 4, hence "yynn".
  EXPECT_EQ((std::string{dqinc5::stpostsim(1), dqinc5::stpostsim(2), dqinc5::stpostsim(3)}), "nyn");
  EXPECT_EQ((std::string{dqinc5::sspostsim(1), dqinc5::sspostsim(2), dqinc5::sspostsim(3), dqinc5::sspostsim(4)}),
            "yynn");
  // The copy b of a is a subset of a and a superset of it; so is c.
  EXPECT_EQ((std::vector{dqinc5::ssltsn(1), dqinc5::ssbgsn(2), dqinc5::ssltsn(3), dqinc5::ssbgsn(4)}),
            (std::vector{1, 1, 1, 1}));
  EXPECT_TRUE(run.written);
}

// A faulty statement stops the run only once all are checked: a sound one between two faulty ones is entered
// and has its instruction written.
TEST(ExtraSets, ASoundSetBetweenFaultyOnesIsEnteredAndTheRunStopsAtTheEnd) {
  SetRun run("xset s (a, ) ;\nxset t (x, y) ;\nxset u SIZE 0 ;");
  EXPECT_EQ(run.status.text(), kStopped);
  const std::string terminal = run.terminal();
  EXPECT_THAT(terminal, HasSubstr("statement number 1 near"));
  EXPECT_THAT(terminal, HasSubstr("\n Expecting a set element name.\n"));
  EXPECT_THAT(terminal, HasSubstr("statement number 3 near"));
  EXPECT_THAT(terminal, HasSubstr(" At present, size zero is not allowed."));
  EXPECT_THAT(terminal, HasSubstr("Stopping because errors have been found in"));
  ASSERT_EQ(dqinc5::numst, 1);
  EXPECT_EQ(dqinc5::stnm(1).trimmed(), "t");
  // Faulty statements count here but not in numst: three statements, one set entered.
  EXPECT_EQ(dqinc5::numig, 3);
  Status own;
  // The file has to be rewound before its records can be read back. A separate status is used
  // because run.status already holds the stop message and could not show whether the rewind
  // worked.
  qvrew(zgun1.exsun, own);
  ASSERT_EQ(own.text(), "");
  EXPECT_EQ(SetRun::source_and_status(), "ff");
}

// The new set's entry is made ready before the tables of set expressions are found too short for it: the
// statement's own entry, not what an earlier use left there, is what the internal error leaves behind.
TEST(ExtraSets, TablesOfSetExpressionsTooShortAreAnInternalError) {
  // Built on CommandRun directly, since the SetRun constructor would allocate room for six set
  // expressions and the limit would not be reached.
  CommandRun run("xset a (x) ;\nxset b (y) ;");
  dqinc5::allig(10, run.status);
  dqinc5::allrig(6, run.status);
  dqinc5::allst("p", 6, run.status);
  zgbas1::zgantermnsing(1, run.status);  // room for one set only
  dqinc5::allss("p", 6, run.status);
  dqinc5::allfl(6, run.status);
  // Set b would become entry 2, so stale values are planted there first. If the entry were not
  // reset before the error, "old", 'f' and 5 would still be found below.
  dqinc5::stnm(2) = "old";
  dqinc5::stelst(2) = 'f';
  dqinc5::szub(2) = 5;
  int displays = 0;
  zgpeac(true, displays, open_element_file(run.status), run.status);
  EXPECT_EQ(run.status.text(), "E-DimNTermsSetExp is too small");
  const std::string said = run.terminal();
  EXPECT_THAT(said, HasSubstr("NUMST=1, DimNTermsSetExp=1\n NUMIG=2, IGTP(NUMIG-1)=\"st\""));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSST)"));
  // The count still stands at 1, although entry 2 has already been reset.
  EXPECT_EQ(dqinc5::numst, 1);
  EXPECT_EQ(dqinc5::stnm(2).trimmed(), "");
  EXPECT_EQ(dqinc5::stelst(2), 'u');
  EXPECT_EQ(dqinc5::szub(2), 0);
}

TEST(ExtraSets, AProductOfSetsOfListedElementsHasAllThePairs) {
  SetRun run("xset a (x, y) ;\nxset b (p, q, r) ;\nxset c = a x b ;");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  ASSERT_EQ(dqinc5::numst, 3);
  EXPECT_EQ(dqinc5::stelst(3), 'f');
  EXPECT_EQ(dqinc5::szub(3), 6);
  EXPECT_EQ(dqinc5::sttp(3), 'n');
  EXPECT_EQ(dqinc5::stiscn(3), -140);
  EXPECT_EQ(dqinc5::stisin(3), 1);
  EXPECT_EQ(dqinc5::stiein(3), 2);
  // Collecting the names in a std::set drops duplicates, so a size of 6 shows that the 2 x 3 pairs
  // have distinct names.
  std::set<std::string> names;
  for (int k = 0; k < 6; ++k) names.insert(SetRun::element(dqinc5::elad(3) + k));
  EXPECT_EQ(names.size(), 6u);
  // The first factor varies fastest.
  EXPECT_THAT(SetRun::element(dqinc5::elad(3)), HasSubstr("x"));
  // With x, y as first factor and p, q, r as second, the pairs run x-p, y-p, x-q, so offset 1 has
  // y and offset 2 is the first with q.
  EXPECT_THAT(SetRun::element(dqinc5::elad(3) + 1), HasSubstr("y"));
  EXPECT_THAT(SetRun::element(dqinc5::elad(3) + 2), HasSubstr("q"));
  // Unlike a copy, a product enters no subset relations.
  EXPECT_EQ(dqinc5::numss, 0);
}

// A copy or a product whose sets do not all have listed elements keeps their status; a copy of a set of the
// other type is no subset of it.
TEST(ExtraSets, CopiesAndProductsOfOtherSetsTakeTheirElementStatus) {
  // One factor with unknown elements, in either place, makes the product 'u', yet its size is
  // still worked out: 2 x 3 = 6. A size too large for a 32-bit integer is held at 2147483647
  // instead of wrapping round.
  const struct {
    std::string text;
    char stelst;
    int size;
    int iscn, isin, iein;
    int relations;
    std::string source_and_status;
  } cases[] = {
      {"xset (intertemporal) t (t1 - t3) ;\nxset (non_intertemporal) t2 = t ;", 'f', 3, -130, 1, 1, 0, "?f"},
      {"xset a (x, y) ;\nxset l SIZE 3 ;\nxset c = a x l ;", 'u', 6, -140, 1, 2, 0, "pu"},
      {"xset l SIZE 3 ;\nxset a (x, y) ;\nxset c = l x a ;", 'u', 6, -140, 1, 2, 0, "pu"},
      // 10^10 elements: more than an integer holds.
      {"xset l SIZE 100000 ;\nxset m SIZE 100000 ;\nxset c = l x m ;", 'u', 2147483647, -140, 1, 2, 0, "pu"},
  };
  for (const auto& [text, stelst, size, iscn, isin, iein, relations, source_and_status] : cases) {
    SetRun run(text);
    ASSERT_EQ(run.status.text(), "") << text << run.terminal();
    // Every statement in these texts is a set and they are separated by newlines, so one newline
    // gives st = 2, the set under test.
    const int st = static_cast<int>(std::ranges::count(text, '\n')) + 1;
    ASSERT_EQ(dqinc5::numst, st) << text;
    EXPECT_EQ(dqinc5::sttp(st), 'n') << text;
    EXPECT_EQ(dqinc5::stelst(st), stelst) << text;
    EXPECT_EQ(dqinc5::szub(st), size) << text;
    EXPECT_EQ(dqinc5::stiscn(st), iscn) << text;
    EXPECT_EQ(dqinc5::stiecn(st), iscn) << text;
    EXPECT_EQ(dqinc5::stisin(st), isin) << text;
    EXPECT_EQ(dqinc5::stiein(st), iein) << text;
    EXPECT_EQ(dqinc5::numss, relations) << text;
    EXPECT_EQ(SetRun::source_and_status(), source_and_status) << text;
  }
}

TEST(ExtraSets, FaultyOnesAreReportedAndNotEntered) {
  // In each text the last statement is the faulty one and those before it are sound. In the name
  // limit case, "abcdefghijklm1" has 14 characters and is cut to "abcdefghijkl", which loses its
  // digit. In the last product case, x_y with z and x with y_z would both spell x_y_z if joined by
  // an underscore, and the message names the second of those pairs.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"xset s (a, ) ;", "\n Expecting a set element name.\n"},
      {"xset s (a b) ;", "Expecting ',' or '-' or ')' as part of list of fixed set elements."},
      {"xset s (c01 - c100) ;",
       " Digits before and after the common stem do not match.\n    Expected 'c1 - c100' or 'c001 - c100'"},
      {"xset s (a1 - b2) ;", " Element names before and after this have no common stem."},
      {"xset s (c3 - c1) ;", " After the common stem, expected first integer to be less than the second."},
      {"xset s (c - cx) ;", " Expected at least one digit after common stem in names before and after this."},
      // The previous element is kept as a name of 12 characters: a longer one is cut before the range is made.
      {"xset s (abcdefghijklm1 - abcdefghijklm3) ;",
       " Expected at least one digit after common stem in names before and after this."},
      {"xset s (a, b, A) ;",
       " The same name (ignoring case) \"a\" has been used for\n   element numbers 1 and 3 in this set."},
      {"xset s SIZE 0 ;", " At present, size zero is not allowed."},
      {"xset s SIZE 1234567890 ;", " Set sizes are restricted to 9 characters."},
      {"xset s SIZE 2.5 ;", " Set sizes cannot contain a decimal point."},
      {"xset s MAXIMUM SIZE 10 ;", "Expecting 'SIZE <coef>' or 'READ ELEMENTS FROM ...'."},
      {"xset s MAXIMUM #a# SIZE 2 ;", "\n Expecting 'SIZE'.\n"},
      {"xset s MAXIMUM (a) ;", "\n Expecting 'SIZE'.\n"},
      {"xset s MAXIMUM other ;", "Expecting 'SIZE <coef>' or 'READ ELEMENTS FROM ...'."},
      {"xset (intertemporal) t MAXIMUM READ ;", R"( "READ ELEMENTS" is not allowed for intertemporal sets.)"},
      {"xset s (c1 - c12345678901) ;", " Set sizes are restricted to 9 characters."},
      {"xset s #a# #b# SIZE 2 ;", " More than one lot of information given.  All but the first are ignored.\n"},
      {"xset s (a) ;\nxset S (b) ;", " This has already been used as a set."},
      {"xset (something) s (a) ;",
       " Unexpected SET qualifier. Expected 'INTERTEMPORAL' or 'NON_INTERTEMPORAL'."},
      {"xset (intertemporal) t SIZE 3 ;", "Expecting '(', ';' or 'READ ELEMENTS FROM ...'."},
      {"xset (intertemporal) t READ ;", R"( "READ ELEMENTS" is not allowed for intertemporal sets.)"},
      {"xset sum (a) ;", " SUM is reserved as an operator. It cannot be used as a SET name.\n"},
      {"xset s SIZE NREG ;", " Unknown coefficient."},
      {"xset s READ ELEMENTS FROM FILE g HEADER \"SETS\" ;", " Unknown logical file."},
      {"xset s READ NAMES ;", " Expecting 'ELEMENTS'."},
      {"xset s (a) x ;", R"(Expecting ";" to end a SET statement.)"},
      {"xset (a s (a) ;", R"m(Expecting ")" to end SET qualifier.)m"},
      {"xset l SIZE 3 ;\nxset s = l ;",
       " Sets in set equality statements must have element names.\n    But this set 'l' has unknown elements."},
      {"xset s = nosuch ;", " Unknown set."},
      {"xset a (x) ;\nxset s = a x ;", "Expecting second set name as part of set product statement."},
      {"xset a (x) ;\nxset s = a x nosuch ;", " Unknown set."},
      {"xset a (x_y, x) ;\nxset b (z, y_z) ;\nxset c = a x b ;",
       " Unable to allocate names for elements of Set product.\n  [Problem occurs with element \"x\" (number 2) of "
       "first\n    set, and element \"y_z\" (number 2) of second set.]"},
      {"xset s = ; ", "Expecting first set name as part of set complement statement."},
      {"xset s = (ALL, c, COM: c > 0) ;",
       " At present, sets defined by a condition are not\n   allowed in \"extra\" statements (that is, those on a "
       "Command file)."},
      {"xset (intertemporal) t (t1 - t3) ;\nxset t2 = t ;",
       " Intertemporal sets are only allowed in SET statements"},
      {"xset (intertemporal) t (t1 - t3) ;\nxset (intertemporal) t2 = t ;",
       " Set statments of the form \"SET (INTERTEMPORAL) set1 = set2 ;\"\n"
       "    where set2 is an intertemporal set are not allowed."},
  };
  for (const auto& [text, message] : cases) {
    SetRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(message)) << run.terminal();
    // One newline follows each sound statement, so their number is the number of sets expected;
    // the faulty statement must add none.
    EXPECT_EQ(dqinc5::numst, std::ranges::count(text, '\n')) << text;
    EXPECT_FALSE(run.written);
  }
}

// The statement store ends every statement with its ";", so a text that ends early is a fault of the program,
// also after READ, where the word or the location reader reports what it expected.
TEST(ExtraSets, ATextThatEndsInReadElementsIsReportedAsEnded) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"xset s read ;", " Expecting 'ELEMENTS'."},
      {"xset s read elements ;", " Expecting 'FROM'."},
      {"xset s read elements from ;", " Expecting 'FILE' or 'TERMINAL'."},
  };
  for (const auto& [text, message] : cases) {
    // Taking off two characters removes " ;" and leaves the text ending on a word. The status is
    // then the end-of-text error and not kStopped, while the terminal still shows what the reader
    // expected next.
    SetRun run(text, 2);
    EXPECT_EQ(run.status.text(), "E-EOF error") << text;
    EXPECT_THAT(run.terminal(), HasSubstr(message)) << run.terminal();
  }
}

}  // namespace
}  // namespace yarv::test

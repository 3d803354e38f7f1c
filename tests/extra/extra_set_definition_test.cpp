// Extra sets with intertemporal elements, and sets defined from other sets: set expressions, complements
// and ranked sets.
#include <algorithm>
#include <utility>
#include <vector>

#include "exprs/exprs.h"
#include "extra/extra.h"
#include "extra/internal/instructions.h"
#include "extra/internal/processors.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgtpei.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/extra/element_file.h"
#include "tests/extra/set_record.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/sandbox.h"

namespace yarv::test {
namespace {

constexpr std::string_view kStopped = R"(E-Errors found in "extra" statements on Command file)";

// Sets 1 A (a, b, c), 2 B (c, d), 3 C (a), a subset of A, 4 L (size only), a subset of A, 5 T intertemporal.
constexpr std::string_view kSets =
    "xfile nums ;\nxset A (a, b, c) ;\nxset B (c, d) ;\nxset C (a) ;\nxsubset C is subset of A ;\n"
    "xset L SIZE 2 ;\n"
    "xsubset (by_numbers) L is subset of A read element numbers from file nums header \"NUMS\" ;\n"
    "xset (intertemporal) T (t1, t2) ;\n";
constexpr int kSetsBefore = 5;
constexpr int kRelationsBefore = 2;

// Coefficients: 1 NT integer parameter, 2 RK(A) real, 3 R2(A,A) real, 4 RB(B) real, and integers 5 NA(A), 6 NU
// not a parameter, 7 NO not held in memory, 8 NP a post-simulation one. Variable 1 pv(A).
struct DefinitionRun : CommandRun {
  // `nt_assigned`: how much of NT the model assigns values to, as the Auxiliary Table file says.
  // `just_enough`: debug switch 211, by which the store of set expressions grows only to the size needed.
  explicit DefinitionRun(std::string_view statements, char nt_assigned = 'a', bool just_enough = false)
      : CommandRun(concat(kSets, statements)) {
    using namespace dqinc1;
    zgdebg::debg(211) = just_enough;
    dqinc5::allig(30, status);
    dqinc5::allrig(30, status);
    dqinc5::allfl(4, status);
    dqinc5::allst("p", 10, status);
    zgbas1::zgantermnsing(10, status);
    // As for a model without set expressions of its own: the store of their terms holds one place.
    zgbas1::zgasetexparray(1, status);
    zgbas1::zgasetsingletonarray(1, status);
    zgbas1::zgasetexpstack(true, status);  // small stacks, which have to grow
    dqinc5::allss("p", 10, status);
    allcs(8, status);
    allvc(1, status);
    numcs = 8;
    csstn = Array<int>(5);
    const struct {
      const char* name;
      char type;
      int arguments;
    } coefficients[] = {{"NT", 'i', 0}, {"RK", 'r', 1}, {"R2", 'r', 2}, {"RB", 'r', 1},
                        {"NA", 'i', 1}, {"NU", 'i', 0}, {"NO", 'i', 0}, {"NP", 'i', 0}};
    const int argument_sets[] = {1, 1, 1, 2, 1};
    for (int k = 1; k <= 5; ++k) csstn(k) = argument_sets[k - 1];
    int first = 1;
    for (int cs = 1; cs <= numcs; ++cs) {
      csnam(cs) = coefficients[cs - 1].name;
      cstp(cs) = coefficients[cs - 1].type;
      csnind(cs) = coefficients[cs - 1].arguments;
      csstnp(cs) = first;
      csas(cs) = cs == 1 ? nt_assigned : 'a';
      cspostsim(cs) = 'n';
      first += csnind(cs);
    }
    csdif(6) = 1;
    csow(7) = true;
    cspostsim(8) = 'y';
    numvc = 1;
    vcnam(1) = "pv";
    vcnind(1) = 1;
    vcstn = Array<int>(1);
    vcstn(1) = 1;
    vcstnp(1) = 1;
    int displays = 0;
    written = zgpeac(true, displays, open_element_file(status), status);
  }

  static std::vector<std::string> elements(int st) {
    std::vector<std::string> names;
    for (int k = 0; k < dqinc5::szub(st); ++k) {
      std::string name(12, ' ');
      Status own;
      zbgtrc(units1.eltun, dqinc5::elad(st) + k, name, own);
      names.emplace_back(trimmed(name));
    }
    return names;
  }

  // The subset relations that the last statement added.
  static std::vector<std::pair<int, int>> new_relations() {
    std::vector<std::pair<int, int>> relations;
    for (int ss = kRelationsBefore + 1; ss <= dqinc5::numss; ++ss)
      relations.emplace_back(dqinc5::ssltsn(ss), dqinc5::ssbgsn(ss));
    return relations;
  }

  // The element-source letter and element status on the EXS record of the last set.
  static std::string source_and_status() { return last_set_source_and_status(); }

  bool written = false;
};

// A letter other than "a", "s" or "n" can only come from damaged Auxiliary files.
TEST(ExtraSetDefinitions, AnUnknownAssignmentLetterBlamesTheAuxiliaryFiles) {
  DefinitionRun run("xset (intertemporal) S MAXIMUM SIZE 20 (p[0] - p[NT]) ;", 'x');
  EXPECT_EQ(run.status.text(), "E-Unexpected CSAS");
  EXPECT_THAT(run.terminal(), HasSubstr("The Auxiliary files are damaged."));
  EXPECT_THAT(run.terminal(), Not(HasSubstr("internal program error")));
}

TEST(ExtraSetDefinitions, IntertemporalElementsGiveTheirIndices) {
  const struct {
    std::string text;
    std::string source_and_status;
    int size, iscn, iecn, isin, iein;
  } cases[] = {
      {"xset (intertemporal) S (p[0] - p[10]) ;", "fi", 11, 0, 0, 0, 10},
      {"xset (intertemporal) S MAXIMUM SIZE 20 (p[0] - p[NT]) ;", "ii", 20, 0, 1, 0, 0},
      {"xset (intertemporal) S SIZE 3 (yr[-1] - YR[1]) ;", "fi", 3, 0, 0, -1, 1},
      {"xset (intertemporal) S (p[NT - 2] - p[NT + 3]) ;", "fi", 6, 1, 1, -2, 3},
      {"xset (intertemporal) S #one period# (q[2]) ;", "fi", 1, 0, 0, 2, 2},
      {"xset (intertemporal) S (p[3] - p[1]) ;", "fi", 0, 0, 0, 3, 1},
  };
  for (const auto& [text, source_and_status, size, iscn, iecn, isin, iein] : cases) {
    DefinitionRun run(text);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    ASSERT_EQ(dqinc5::numst, kSetsBefore + 1) << text;
    const int st = dqinc5::numst;
    EXPECT_EQ(dqinc5::sttp(st), 'i');
    EXPECT_EQ(dqinc5::stelst(st), 'i') << text;
    EXPECT_EQ(dqinc5::szub(st), size) << text;
    EXPECT_EQ(dqinc5::stiscn(st), iscn) << text;
    EXPECT_EQ(dqinc5::stiecn(st), iecn) << text;
    EXPECT_EQ(dqinc5::stisin(st), isin) << text;
    EXPECT_EQ(dqinc5::stiein(st), iein) << text;
    EXPECT_EQ(trimmed(dqinc5::stistm(st).view()), text.find("yr") != std::string::npos   ? "yr"
                                                  : text.find("q[") != std::string::npos ? "q"
                                                                                         : "p");
    EXPECT_EQ(run.source_and_status(), source_and_status) << text;
    // Without a preliminary pass the names' records are kept now, blank until the run names them.
    EXPECT_EQ(zgtpei.tpstel, dqinc5::elad(st) + size - 1);
    EXPECT_EQ(DefinitionRun::elements(st), std::vector<std::string>(static_cast<std::size_t>(size), ""));
  }
}

TEST(ExtraSetDefinitions, FaultyIntertemporalElementsAreReported) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"xset (intertemporal) S (p[-2] - q[3]) ;", " Intertemporal elements stems are different."},
      {"xset (intertemporal) S (periods[0] - periods[3]) ;",
       " Intertemporal element stem names are restricted to 6 characters."},
      {"xset (intertemporal) S SIZE 11 (p[0] - p[NT]) ;",
       " Set size fixed but not a fixed number of elements."},
      {"xset (intertemporal) S SIZE 5 (p[0] - p[10]) ;",
       " Number of elements 11 does not agree with set size 5 specified."},
      {"xset (intertemporal) S MAXIMUM SIZE 5 (p[0] - p[10]) ;",
       " The fixed number 11 of elements does not agree with the"},
      {"xset (intertemporal) S (p[RK] - p[3]) ;", " This is not an integer coefficient."},
      {"xset (intertemporal) S (p[pv] - p[3]) ;", " Variables are not expected here."},
      {"xset (intertemporal) S (p[nosuch] - p[3]) ;", " Unknown coefficient."},
      {"xset (intertemporal) S (p[0] p[3]) ;",
       "Expecting '-' or ')' as part of intertemporal element specification."},
      {"xset (intertemporal) S (p[0] - p[3] - p[4]) ;",
       "Expecting ')' as part of intertemporal element specification."},
      {"xset (intertemporal) S (p[0] - p 3]) ;",
       "Expecting '[' as part of intertemporal element specification."},
      {"xset (intertemporal) S (p[-x]) ;", "Expecting integer as part of intertemporal element."},
      {"xset (intertemporal) S (p[3 4]) ;", "Expecting ']' as part of intertemporal element specification."},
      {"xset (intertemporal) S (p[NT 4]) ;", "Expecting '+', '-' or ']' as part of intertemporal element."},
      // One message of three pieces: the third goes on after the second's last line.
      {"xset (intertemporal) S SIZE NT ;",
       " Intertemporal sets must have fixed elements or intertemporal elements.\n"
       "   Fixed elements should be specified as in case (1) of the reference\n"
       "   given here. Intertemporal elements should be specified as in case (5)\n"
       "   of the reference given here.\n"},
      {"xset (intertemporal) S (p[0] - p[1234567890]) ;", " Set sizes are restricted to 9 characters."},
      {"xset (intertemporal) S (p[NP] - p[3]) ;",
       " This coefficient \"NP\" is a Postsim one, so is\n   only allowed in Postsim statements."},
      {"xset (intertemporal) S (p[NU] - p[NU + 3]) ;", " Set size coefficients must be parameters."},
      {"xset (intertemporal) S MAXIMUM SIZE 9 (p[0] - p[NO]) ;",
       " Coefficient 'NO' cannot be used in the definition of\n   an \"extra\" set since it is not in memory."},
  };
  for (const auto& [text, message] : cases) {
    DefinitionRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(message)) << run.terminal();
    EXPECT_EQ(dqinc5::numst, kSetsBefore) << text;
    EXPECT_FALSE(run.written);
  }
}

TEST(ExtraSetDefinitions, SizeCoefficientsAreIntegerParametersWithoutArguments) {
  const struct {
    std::string text;
    std::string message;  // empty: the set is entered
    int size = 0;
  } cases[] = {
      {"xset S SIZE NT ;", ""},
      {"xset S MAXIMUM SIZE 10 SIZE nt ;", "", 10},
      {"xpostsim (begin) ;\nxset S SIZE NU ;\nxpostsim (end) ;", ""},
      {"xset S SIZE RK ;", " This is not an integer coefficient."},
      {"xset S SIZE NA ;", " Set size coefficients must have no arguments."},
      {"xset S SIZE NU ;", " Set size coefficients must be parameters."},
      {"xset S MAXIMUM SIZE 4 SIZE NO ;",
       " Coefficient 'NO' cannot be used in the definition of\n   an \"extra\" set since it is not in memory."},
      {"xset S SIZE pv ;", " Unknown coefficient."},
  };
  for (const auto& [text, message, size] : cases) {
    DefinitionRun run(text);
    if (!message.empty()) {
      EXPECT_EQ(run.status.text(), kStopped) << text;
      EXPECT_THAT(run.terminal(), HasSubstr(message)) << run.terminal();
      EXPECT_EQ(dqinc5::numst, kSetsBefore) << text;
      EXPECT_FALSE(run.written);
      continue;
    }
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    ASSERT_EQ(dqinc5::numst, kSetsBefore + 1) << text;
    EXPECT_EQ(dqinc5::szub(dqinc5::numst), size) << text;
    EXPECT_EQ(dqinc5::stelst(dqinc5::numst), 'u') << text;
    EXPECT_EQ(run.source_and_status(), "cu") << text;
  }
}

TEST(ExtraSetDefinitions, ExpressionsOfKnownSetsAreWorkedOutAtOnce) {
  using Relations = std::vector<std::pair<int, int>>;
  constexpr int S = kSetsBefore + 1;
  const struct {
    std::string text;
    std::vector<std::string> names;
    Relations relations;  // (small, big)
    std::vector<int> terms;
  } cases[] = {
      {"xset S = A UNION B ;", {"a", "b", "c", "d"}, {{1, S}, {2, S}}, {1, -3, 2}},
      {"xset S = A UNION B UNION C ;", {"a", "b", "c", "d"}, {{1, S}, {2, S}, {3, S}}, {1, -3, 2, -3, 3}},
      {"xset S = A + \"x\" ;", {"a", "b", "c", "x"}, {{1, S}}, {1, -5, -21}},
      {"xset S = A intersect B ;", {"c"}, {{S, 1}, {S, 2}}, {1, -4, 2}},
      {"xset S = A - C ;", {"b", "c"}, {{S, 1}}, {1, -6, 3}},
      {"xset S = A \\ B ;", {"a", "b"}, {{S, 1}}, {1, -7, 2}},
      {"xset S = B UNION A - C ;", {"c", "d", "b"}, {}, {2, -3, 1, -6, 3}},
      {"xset S = (A UNION B) INTERSECT B ;", {"c", "d"}, {{S, 2}}, {-1, 1, -3, 2, -2, -4, 2}},
      {"xset S = A - C - \"b\" ;", {"c"}, {{S, 1}}, {1, -6, 3, -6, -21}},
      {"xset S = \"x\" + \"y\" ;", {"x", "y"}, {}, {-21, -5, -22}},
      // A set first and only "\\" or "-" outside the brackets: a subset of that set.
      {"xset S = A \\ (B UNION C) ;", {"b"}, {{S, 1}}, {1, -7, -1, 2, -3, 3, -2}},
      {"xset S = (A UNION B) - C ;", {"b", "c", "d"}, {}, {-1, 1, -3, 2, -2, -6, 3}},
  };
  for (const auto& [text, names, relations, terms] : cases) {
    DefinitionRun run(text);
    ASSERT_EQ(run.status.text(), "") << text << run.terminal();
    ASSERT_EQ(dqinc5::numst, S) << text;
    EXPECT_EQ(dqinc5::stelst(S), 'f');
    EXPECT_EQ(dqinc5::stiscn(S), -150);
    EXPECT_EQ(DefinitionRun::elements(S), names) << text;
    EXPECT_EQ(zgtpei.tpstel, dqinc5::elad(S) + std::ssize(names) - 1);
    EXPECT_EQ(DefinitionRun::new_relations(), relations) << text;
    ASSERT_EQ(zgbas1::ntermssetexp(S), std::ssize(terms));
    const int before = static_cast<int>(inttot(S - 1, zgbas1::ntermssetexp, run.status));
    EXPECT_EQ(std::vector<int>(zgbas1::setexparray.slice(before + 1, std::ssize(terms)).begin(),
                               zgbas1::setexparray.slice(before + 1, std::ssize(terms)).end()),
              terms)
        << text;
    EXPECT_EQ(run.source_and_status(), "ff");
  }
}

// The store of the terms, and that of the quoted elements, hold one place each before the first expression: each
// grows to twice the places needed, or with debug switch 211 to just the places needed.
TEST(ExtraSetDefinitions, TheStoreOfAnExpressionGrowsToTwiceWhatItNeedsUnlessAskedForJustEnough) {
  const struct {
    std::string text;
    bool just_enough;
    int terms, singletons;  // the capacities afterwards
  } cases[] = {
      {"xset S = A UNION B ;", false, 6, 1},
      {"xset S = A UNION B ;", true, 3, 1},
      {"xset S = \"x\" + \"y\" ;", false, 6, 4},
      {"xset S = \"x\" + \"y\" ;", true, 3, 2},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::tuple(each.text, each.just_enough)));
    DefinitionRun run(each.text, 'a', each.just_enough);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    ASSERT_EQ(dqinc5::numst, kSetsBefore + 1);
    EXPECT_EQ(zgbas1::dimsetexparray, each.terms);
    EXPECT_EQ(zgbas1::dimsetsingletonarray, each.singletons);
  }
}

TEST(ExtraSetDefinitions, AComplementByASetOfUnknownElementsWaitsForTheRun) {
  DefinitionRun run("xset S = A - L ;");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  constexpr int S = kSetsBefore + 1;
  ASSERT_EQ(dqinc5::numst, S);
  EXPECT_EQ(dqinc5::stelst(S), 'u');
  EXPECT_EQ(dqinc5::stiscn(S), -100);
  EXPECT_EQ(dqinc5::stiecn(S), -100);
  EXPECT_EQ(dqinc5::stisin(S), 1);
  EXPECT_EQ(dqinc5::stiein(S), 4);
  EXPECT_EQ(DefinitionRun::new_relations(), (std::vector<std::pair<int, int>>{{S, 1}}));
  EXPECT_EQ(run.source_and_status(), "eu");
  // Its relation is the complement's record: the big set, the complemented set and the chain between them.
  InputRecord key(zgun1.exsun);
  EXPECT_EQ(key.text(6), "    ss");
  InputRecord relation(zgun1.exsun);
  relation.skip(4 + 4 + 1 + 4);
  EXPECT_EQ(relation.text(1), "C");
  // L is a declared subset of A (relation 2), so the chain is that one relation.
  InputRecord complement(zgun1.exsun);
  ASSERT_EQ(complement.remaining(), 41 + 4);
  EXPECT_EQ(complement.text(4), "    ");
  EXPECT_EQ(complement.integer(), 1);
  EXPECT_EQ(complement.integer(), 4);
  EXPECT_EQ(complement.integer(), 1);
  EXPECT_EQ(complement.integer(), kRelationsBefore);
  EXPECT_EQ(complement.text(12), "S           ");
  EXPECT_EQ(complement.text(12), "A           ");
  EXPECT_EQ(complement.text(1), "n");
  EXPECT_TRUE(complement.ok());
}

TEST(ExtraSetDefinitions, RankedSetsRecordWhatRanksThem) {
  const struct {
    std::string text;
    int ranking;
    std::string direction;
  } cases[] = {
      {"xset S = A RANKED DOWN BY RK ;", 2, "d"},
      {"xpostsim (begin) ;\nxset S = a ranked up by pv ;\nxpostsim (end) ;", -1, "u"},
  };
  constexpr int S = kSetsBefore + 1;
  for (const auto& [text, ranking, direction] : cases) {
    DefinitionRun run(text);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    ASSERT_EQ(dqinc5::numst, S);
    EXPECT_EQ(dqinc5::stelst(S), 'R');
    EXPECT_EQ(dqinc5::szub(S), 3);
    EXPECT_EQ(dqinc5::stiscn(S), -210);
    EXPECT_EQ(dqinc5::stisin(S), 1);
    EXPECT_EQ(dqinc5::stiein(S), ranking);
    EXPECT_EQ(trimmed(dqinc5::stistm(S).view()), direction);
    EXPECT_EQ(DefinitionRun::new_relations(), (std::vector<std::pair<int, int>>{{1, S}, {S, 1}}));
    EXPECT_EQ(run.source_and_status(), "?R");
  }
}

// The instructions on the EXS file, from its start to its end record: "st <set> <definition letter>" and
// "ss <relation> <small set> <big set>".
std::vector<std::string> instructions(Status& status) {
  std::vector<std::string> found;
  qvrew(zgun1.exsun, status);
  for (int k = 0; k < 100; ++k) {
    InputRecord key(zgun1.exsun);
    const std::string code = key.text(6);
    if (!key.ok() || code == "    dn") {
      found.push_back(key.ok() ? "dn" : "no end record");
      break;
    }
    if (code == "    st") {
      InputRecord set(zgun1.exsun);
      set.skip(4);
      const int setno = set.integer();
      set.skip(12 + 4 + 1 + 1 + 1 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 6);
      found.push_back(concat("st ", std::to_string(setno), " ", std::string(1, set.character())));
    } else if (code == "    ss") {
      InputRecord information(zgun1.exsun);
      information.skip(4);
      const int ssno = information.integer();
      InputRecord data(zgun1.exsun);
      data.skip(8);
      const int small = data.integer();
      const int big = data.integer();
      found.push_back(concat("ss ", std::to_string(ssno), " ", std::to_string(small), " ", std::to_string(big)));
    } else {
      found.push_back(concat("unexpected ", code));
      break;
    }
  }
  return found;
}

// A set equal to another of its own type, or ranked, is followed on the EXS file by its two relations: the old set
// in the new one, then the new set in the old one. Equal to a set of the other type, it has no relation.
TEST(ExtraSetDefinitions, AnEqualOrRankedSetIsFollowedByItsTwoRelationsOnTheInstructionFile) {
  constexpr int S = kSetsBefore + 1;
  const std::string set = concat("st ", std::to_string(S), " ");
  const std::string first = concat("ss ", std::to_string(kRelationsBefore + 1), " 1 ", std::to_string(S));
  const std::string second = concat("ss ", std::to_string(kRelationsBefore + 2), " ", std::to_string(S), " 1");
  const struct {
    std::string text;
    std::vector<std::string> tail;  // from the new set's instruction on
  } cases[] = {
      {"xset S = A ;", {set + "=", first, second, "dn"}},
      {"xset S = A RANKED DOWN BY RK ;", {set + "r", first, second, "dn"}},
      {"xset (non_intertemporal) S = T ;", {set + "=", "dn"}},
  };
  for (const auto& [text, tail] : cases) {
    SCOPED_TRACE(text);
    DefinitionRun run(text);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    ASSERT_EQ(dqinc5::numst, S);
    const std::vector<std::string> found = instructions(run.status);
    const auto start = std::find(found.begin(), found.end(), tail.front());
    ASSERT_NE(start, found.end()) << testing::PrintToString(found);
    EXPECT_EQ(std::vector<std::string>(start, found.end()), tail) << testing::PrintToString(found);
    EXPECT_EQ(run.status.text(), "");
  }
}

TEST(ExtraSetDefinitions, ASetThatCannotBeFormedEndsTheRun) {
  const struct {
    std::string text;
    std::string message;
    std::string status;
  } cases[] = {
      {"xset S = A - B ;", " Problem forming complement of set \"B\" in \"A\"", "E-Error forming set complement"},
      {"xset S = A + C ;", " Problem forming disjoint union of sets \"A\" and \"C\"", "E-Sets not disjoint"},
      {"xset S = A - \"x\" ;", " Problem forming complement of expression <\"x\"> in <A>",
       "E-Error forming set complement"},
  };
  for (const auto& [text, message, status] : cases) {
    // The statement after it is not looked at.
    DefinitionRun run(text + "\nxset S2 = NOSUCH ;");
    EXPECT_EQ(run.status.text(), status) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(message)) << text << run.terminal();
    EXPECT_THAT(run.terminal(), Not(HasSubstr(" Unknown set."))) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ZGSTEXP)\n   (", status,
                                                 ")\n   (ERROR RETURN FROM ROUTINE: ZBSST)\n")))
        << run.terminal();
    EXPECT_EQ(dqinc5::numst, kSetsBefore) << text;
    EXPECT_FALSE(run.written);
  }
}

TEST(ExtraSetDefinitions, FaultyDefinitionsAreReportedAndNotEntered) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"xset D (b) ;\nxset S = A - D ;", " Set 'D' is not a subset of set 'A'."},
      {"xset K SIZE 2 ;\nxset S = A - K ;", " Set 'K' is not a subset of set 'A'."},
      // The type of the new set is checked before its expression is recorded or worked out.
      {"xset (intertemporal) S = A UNION B ;",
       " Intertemporal sets must have fixed elements or intertemporal elements."},
      {"xset S = (A + \"x\" ;", " Bracket mismatch problem in set expression."},
      {"xset S = A + \"x\") ;", "Is no earlier matching \"(\""},
      {"xset S = A + L ;", " Sets in set expression statements must have element names."},
      {"xset S = L - A ;", " Sets in set expression statements must have element names."},
      {"xset S = A - L - C ;", " Sets in set expression statements must have element names."},
      {"xset S = A + T ;", " Intertemporal sets are not allowed in SET statements"},
      {"xset S = A * B ;", R"(Expecting "x", "ranked" or ";"  in set product/ranked/equality.)"},
      {"xset S = A + ;", "Expecting set name or element or ( as part of set expression."},
      {"xset S = A + B C ;", "Expecting set operator or ) as part of set expression."},
      {"xset S = \"x\" ;", "Expecting set operator or ) as part of set expression."},
      {"xset S = A RANKED UP BY pv ;", " This variable \"pv\" is only allowed in Postsim statements."},
      {"xset S = A RANKED UP BY NT ;",
       " This Coefficient \"NT\" is not a REAL Coefficient so is not allowed here."},
      {"xset S = A RANKED UP BY R2 ;", " Only Coefficients with one argument are allowed here, but"},
      {"xset S = A RANKED UP BY RB ;",
       " The argument of this Coefficient does not range over the set \"A\"."},
      {"xset S = L RANKED UP BY RK ;",
       " Sets in set union/intersect/prod/complement/ranked\n     statements must have element names."},
      {"xset S = T RANKED UP BY RK ;", " Intertemporal sets are not allowed in SET"},
      {"xset S = A RANKED SIDEWAYS BY RK ;", R"(Expecting "UP" or "DOWN" as part of Set Ranked statement.)"},
      {"xset S = A RANKED UP WITH RK ;", " Expecting 'BY'."},
      {"xset S = A RANKED UP BY nosuch ;", " Unknown coefficient or variable."},
      {"xset S = A RANKED UP BY 3 ;",
       "Expecting Coefficient or Variable name as part of Set Ranked statement."},
      {"xset S = A RANKED UP BY RK x ;", R"(Expecting ";" to end a SET statement.)"},
      {"xset (intertemporal) S = A x B ;", R"m( The set qualifier "(INTERTEMPORAL)" is not allowed in SET)m"},
      {"xset (intertemporal) S = nosuch RANKED UP BY RK ;",
       R"m( The set qualifier "(INTERTEMPORAL)" is not allowed in SET)m"},
  };
  for (const auto& [text, message] : cases) {
    DefinitionRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(message)) << text << run.terminal();
    EXPECT_EQ(dqinc5::numst, kSetsBefore + std::ranges::count(text, '\n')) << text;
    EXPECT_EQ(dqinc5::numss, kRelationsBefore) << text;
    EXPECT_FALSE(run.written);
  }
}

// A set defined by a condition is refused at once: what follows the condition is not read.
TEST(ExtraSetDefinitions, AConditionalSetIsRefusedBeforeTheRestIsRead) {
  DefinitionRun run("xset S = (ALL, c, A: RK(c) > 0) ) junk ;\nxset S2 = NOSUCH ;");
  EXPECT_EQ(run.status.text(), kStopped);
  const std::string terminal = run.terminal();
  EXPECT_THAT(terminal, HasSubstr(" At present, sets defined by a condition are not")) << terminal;
  EXPECT_THAT(terminal, Not(HasSubstr("Expecting"))) << terminal;
  // The next statement is checked as usual.
  EXPECT_THAT(terminal, HasSubstr(" Unknown set.")) << terminal;
  EXPECT_EQ(dqinc5::numst, kSetsBefore);
}

// A model's own intertemporal set of unknown elements breaks two rules of set expressions, and each is
// reported, whether it comes first or later in the expression.
TEST(ExtraSetDefinitions, AnIntertemporalSetOfUnknownElementsIsReportedForBothReasons) {
  for (const std::string text : {"xset S = M + A ;", "xset S = A + M ;"}) {
    CommandRun run(concat("xset A (a, b) ;\n", text));
    dqinc5::allig(10, run.status);
    dqinc5::allrig(10, run.status);
    dqinc5::allst("p", 6, run.status);
    zgbas1::zgantermnsing(6, run.status);
    zgbas1::zgasetexpstack(true, run.status);
    dqinc5::allss("p", 6, run.status);
    dqinc5::allfl(4, run.status);
    ASSERT_EQ(run.status.text(), "");
    dqinc5::numst = 1;
    dqinc5::stnm(1) = "M";
    dqinc5::sttp(1) = 'i';
    dqinc5::stelst(1) = 'u';
    dqinc5::szub(1) = 3;
    dqinc5::stpostsim(1) = 'n';
    int displays = 0;
    EXPECT_FALSE(zgpeac(true, displays, open_element_file(run.status), run.status));
    EXPECT_EQ(run.status.text(), kStopped) << text;
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr(" Sets in set expression statements must have element names.\n"
                                    "    But this set 'M' has unknown elements.\n"))
        << text << terminal;
    EXPECT_THAT(terminal, HasSubstr(" Intertemporal sets are not allowed in SET statements\n"
                                    "   of the form \"set1 = set2 <etc> ;\".\n"))
        << text << terminal;
    EXPECT_EQ(dqinc5::numst, 2) << text;
    EXPECT_EQ(dqinc5::numss, 0) << text;
  }
}

// A coefficient that gives a set's size or one end of its elements must have values: with none the set is
// refused, with only some it is entered after a warning.
TEST(ExtraSetDefinitions, ACoefficientWithoutAllItsValuesIsRefusedOrWarnedAbout) {
  const std::string used = " Coefficient 'NT' used in \"extra\" statement to define set 'S'.";
  for (const std::string_view text :
       {"xset S SIZE NT ;", "xset (intertemporal) S MAXIMUM SIZE 20 (p[0] - p[NT]) ;"}) {
    {
      DefinitionRun run(text, 'n');
      EXPECT_EQ(run.status.text(), kStopped) << text;
      EXPECT_THAT(run.terminal(), HasSubstr(used + "\n %% Semantic problem. No values have been assigned to "
                                                   "this coefficient."))
          << run.terminal();
      EXPECT_EQ(dqinc5::stiecn(kSetsBefore + 1), 0) << text;  // nothing entered
    }
    {
      DefinitionRun run(text, 's');
      EXPECT_EQ(run.status.text(), R"(W-Only some values assigned to coefficient in "extra" set statement)")
          << run.terminal();
      EXPECT_THAT(run.terminal(),
                  HasSubstr(used + "\n %%WARNING Only some values have been assigned to this coefficient."))
          << run.terminal();
      ASSERT_EQ(dqinc5::numst, kSetsBefore + 1) << text;
      EXPECT_TRUE(run.written) << text;
    }
  }
}

// The messages about a coefficient without all its values are made on the heap: each refusal of their memory,
// as of any other memory of the statement, is the processor's own allocation failure, traced once under its
// name, and no std::bad_alloc leaves it.
TEST(ExtraSetDefinitions, EveryAllocationOfTheMessagesAboutACoefficientsValuesIsTheProcessorsOwnFailure) {
  for (const char assigned : {'n', 's'}) {
    SCOPED_TRACE(assigned);
    DefinitionRun run("xset S SIZE NT ;", assigned);
    units1.infun = 0;  // the INF work file is closed: the reports go to the terminal alone
    const auto process = [&] {
      run.status.clear();
      zbsdec::qvok = true;
      dqinc5::numst = kSetsBefore;
      start_reading(9, static_cast<int>(std::string_view("xset").size()) + 1);
      int displays = 0;
      ExtraRun extra{.exsun = zgun1.exsun, .numds = displays};
      zgpest(extra, run.status);
    };
    int refused = 0;
    int in_messages = 0;  // refusals after the parse, while the messages were made
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      run.take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, process);
      const std::string said = run.terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(run.status.failed()) << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGPEST)"), 1) << said;
      in_messages += occurrences(said, "ROUTINE: ZBSST)") + occurrences(said, "ROUTINE: ZBCDST)") == 0;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(in_messages, 0);
    // With the memory, the coefficient is reported.
    run.take_terminal();
    process();
    EXPECT_THAT(run.terminal(),
                HasSubstr(" Coefficient 'NT' used in \"extra\" statement to define set 'S'."));
    EXPECT_EQ(
        run.status.text(),
        assigned == 'n' ? "" : R"(W-Only some values assigned to coefficient in "extra" set statement)");
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// A set expression holds at most 500 terms; the term that does not fit ends the statement as an internal
// error that says where it was met.
TEST(ExtraSetDefinitions, ATermBeyondTheLastThatFitsIsAnInternalError) {
  // 249 sets joined by 248 "+" are 497 terms, on lines of ten sets.
  std::string sum = "A";
  for (int k = 2; k <= 249; ++k) sum += k % 10 == 0 ? "\n + A" : " + A";
  const struct {
    std::string tail;
    std::string reason;
  } cases[] = {
      {" + A + A + A ;", "E-MaxTermsExpression is too small [4]"},
      {" + (A) + A ;", "E-MaxTermsExpression is too small [5]"},
      {" + A + (A) ;", "E-MaxTermsExpression is too small [2]"},
      {" + A + \"x\" ;", "E-MaxTermsExpression is too small [3]"},
  };
  for (const auto& [tail, reason] : cases) {
    DefinitionRun run(concat("xset S = ", sum, tail));
    EXPECT_EQ(run.status.text(), reason) << tail;
    EXPECT_THAT(run.terminal(), HasSubstr("NTermsExpression=501, MaxTermsExpression=500")) << tail;
    EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSST)")) << tail;
  }
}

TEST(ExtraSetDefinitions, WithoutMemoryForTheChainOfAComplementItsWriterFailsInOrder) {
  DefinitionRun run("xset S = A - L ;");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  // The relation is written again with the first node of the search through the relations refused.
  nssbfi = dqinc5::numss;
  const std::size_t before = run.terminal().size();
  const allocations::Refusal refusal = allocations::refuse_allocation(40, [&] {
    zbcdss(zgun1.exsun, {.ssno = dqinc5::numss, .postsim = 'n', .kind = 'C'}, run.status);
  });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string said = run.terminal().substr(before);
  EXPECT_THAT(said, ::testing::HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(traced_routines(said), std::vector<std::string>{"ZBCDSS"}) << said;
}

}  // namespace
}  // namespace yarv::test

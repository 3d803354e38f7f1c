// ALL quantifiers and argument lists of extra WRITE and DISPLAY statements.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

constexpr std::string_view kStopped = R"(E-Errors found in "extra" statements on Command file)";
// Sets 1 REG (a, b), 2 SUB (b), a subset of REG, 3 OTHER (x, y), 4 LATER (size only), 5 READ (read in the run).
constexpr std::string_view kFiles =
    "xfile (new) out1 ;\nxfile (new, gams) g ;\nxfile sets ;\nxset REG (a, b) ;\nxset SUB (b) ;\n"
    "xset OTHER (x, y) ;\nxsubset SUB is subset of REG ;\nxset LATER SIZE 3 ;\n"
    "xset READ READ ELEMENTS FROM FILE sets HEADER \"SETS\" ;\n";

// Intertemporal sets that some tests add: 6 T (p[0] - p[3]) and 7 U (q[0] - q[3]) with element stems, 8 F (f1, f2)
// and 9 G (g1, g2) with fixed elements.
constexpr std::string_view kIntertemporalSets =
    "xset (intertemporal) T (p[0] - p[3]) ;\nxset (intertemporal) U (q[0] - q[3]) ;\n"
    "xset (intertemporal) F (f1, f2) ;\nxset (intertemporal) G (g1, g2) ;\n";

// Coefficients: 1 V2(REG,REG), 2 V1(REG), 3 I3(REG,REG,REG) integer, 4 VS(SUB), 5 VL(LATER), 6 VR(READ, REG),
// over the intertemporal sets 7 VT(T), 8 VF(F), and 9 I3N(REG,REG,REG) integer without values, 10 V8 over REG 8 times,
// 11 VRR(READ, READ).
// Variables: 1 p without arguments, 2 pv(REG), 120 pw(REG).
// The model's own index names, when given, are in the table of index names before the extra statements.
struct ArgumentRun : CommandRun {
  explicit ArgumentRun(std::string_view statements, std::string_view extra_sets = {},
                       const std::vector<std::string_view>& model_indices = {})
      : CommandRun(concat(kFiles, extra_sets, statements)) {
    using namespace dqinc1;
    if (!model_indices.empty()) {
      dqinc5::allin(static_cast<int>(model_indices.size()), status);
      for (const std::string_view name : model_indices) dqinc5::innam(++dqinc5::numin) = name;
    }
    dqinc5::allig(20, status);
    dqinc5::allrig(20, status);
    dqinc5::allfl(4, status);
    dqinc5::allwr(4, status);
    dqinc5::alltr(2, status);
    dqinc5::allst("p", 14, status);
    zgbas1::zgantermnsing(14, status);  // the set expressions, as the run allocates them
    dqinc5::allss("p", 14, status);
    allcs(11, status);
    numcs = 11;
    const char* names[] = {"V2", "V1", "I3", "VS", "VL", "VR", "VT", "VF", "I3N", "V8", "VRR"};
    const int counts[] = {2, 1, 3, 1, 1, 2, 1, 1, 3, 8, 2};
    csstn = Array<int>(25);
    const int sets[] = {1, 1, 1, 1, 1, 1, 2, 4, 5, 1, 6, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5};
    for (int k = 1; k <= 25; ++k) csstn(k) = sets[k - 1];
    int first = 1;
    for (int cs = 1; cs <= 11; ++cs) {
      csnam(cs) = names[cs - 1];
      csas(cs) = cs == 9 ? 'n' : 'a';
      cspostsim(cs) = 'n';
      cstp(cs) = cs == 3 || cs == 9 ? 'i' : 'r';
      csnind(cs) = counts[cs - 1];
      csstnp(cs) = first;
      first += counts[cs - 1];
    }
    allvc(120, status);
    numvc = 120;
    vcnam(1) = "p";
    vcstat(1) = 'c';
    vcstn = Array<int>(1);
    vcstn(1) = 1;
    for (const int vc : {2, 120}) {
      vcnam(vc) = vc == 2 ? "pv" : "pw";
      vcstat(vc) = 'c';
      vcnind(vc) = 1;
      vcstnp(vc) = 1;
    }
    int displays = 0;
    zgpeac(true, displays, open_element_file(status), status);
  }

  // The records of the first read, write or display instruction: its statement record and its arguments.
  std::vector<InputRecord> instruction(bool writing) {
    std::vector<InputRecord> found;
    for (int record = 0; record < 40; ++record) {
      InputRecord key(zgun1.exsun);
      if (key.text(6) == "    3t") break;
    }
    InputRecord kind(zgun1.exsun);
    found.emplace_back(zgun1.exsun);
    if (writing) InputRecord long_name(zgun1.exsun);
    found.emplace_back(zgun1.exsun);
    return found;
  }
};

TEST(ExtraArguments, SoundOnesGiveTheirFormAndArguments) {
  const struct {
    std::string text;
    char form;
    std::vector<int> values;  // of the arguments: 0 an index, else the element number
  } cases[] = {
      {"xdisplay (all,r,REG) V2(\"b\",r) ;", 'c', {2, 0}},
      {"xdisplay (ALL, r, REG) (ALL, s, REG) V2(s, r) #part# ;", 'c', {0, 0}},
      {"xwrite (all,r,REG) V1(r) to file out1 header \"V1R\" ;", 'c', {0}},
      {"xwrite V2(\"a\",\"B\") to terminal ;", 'c', {1, 2}},
      {"xdisplay (all,s,SUB) V2(s,\"a\") ;", 'S', {0, 1}},
      {"xdisplay (all,s,SUB) VS(s) ;", 'c', {0}},
      {"xdisplay VR(\"later\",\"a\") ;", 'S', {0, 1}},  // over a set of that one element
  };
  for (const auto& [text, form, values] : cases) {
    ArgumentRun run(text);
    ASSERT_EQ(run.status.text(), "") << text << run.terminal();
    std::vector<InputRecord> records = run.instruction(text.starts_with("xwrite"));
    EXPECT_EQ(records[0].text(4), "    ") << text;
    EXPECT_EQ(records[0].text(1), std::string(1, form)) << text;
    EXPECT_EQ(records[1].text(4), "    ") << text;
    for (std::size_t k = 0; k < values.size(); ++k) EXPECT_EQ(records[1].integer(), values[k]) << text;
  }
}

TEST(ExtraArguments, FaultyOnesAreReportedWithTheStatement) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"xdisplay (AL, r, REG) V1(r) ;", " Expecting the DISPLAY qualifier POSTSIM."},
      {"xdisplay (ALL, r REG) V1(r) ;", " Expecting ',' as part of a quantifier."},
      {"xdisplay (ALL, r, ) V1(r) ;", " Expecting 'set name' as part of a quantifier."},
      {"xdisplay (ALL, , REG) V1(r) ;", " Expecting 'index name' as part of a quantifier."},
      {"xdisplay (postsim) (ALL, r, REG) V1(r) (ALL, s, REG) ;", " Expected information or ';'."},
      {"xdisplay (ALL, r, REG V1(r) ;", " Expecting ')' as part of a quantifier."},
      {"xdisplay (ALL, r, REG: V1(r) ;", " Conditionals not allowed here."},
      {"xdisplay (ALL, 1r, REG) V1(1r) ;", " Index names must begin with a letter."},
      {"xdisplay (ALL, abcdefghijklm, REG) V1(abcdefghijklm) ;", " Indices are limited to 12 characters."},
      {"xdisplay (ALL, r, REG) (ALL, r, REG) V2(r,r) ;", " Index is already active."},
      {"xdisplay (ALL, r, NOSET) V1(r) ;", " Unknown set."},
      {"xdisplay (ALL, r, REG) V2(r) ;", " Expected 2 argument(s), but found 1."},
      {"xdisplay (ALL, r, REG) V2(r,r) ;", " Repeated indices not allowed here."},
      {"xdisplay (ALL, r, REG) V1 ;", " ALL index 'r           ' expected in one argument."},
      {"xdisplay (ALL, r, REG) V1(q) ;", " Index is not active (or unknown set mapping)."},
      {"xdisplay (ALL, r, REG) V1(V2) ;", " Set Mappings not allowed in Display statement."},
      {"xwrite (ALL, r, REG) V1(r+1) to terminal ;", " Index offsets not allowed in Write statement."},
      {"xdisplay V1(\"a\"+1) ;", " Integer offset not allowed after set element."},
      {"xdisplay V1() ;", " Expecting a set mapping, index or element name."},
      {"xdisplay V1(\"a\" ;", " Expecting ',' or ')' to end an argument."},
      {"xdisplay V1(\"c\") ;", " Expected an element of the set 'REG'."},
      // A name too long to be an element is refused for what it is, whether the set's elements are known now or
      // only in the run.
      {"xdisplay V1(\"abcdefghijklm\") ;", " Element names are restricted to 12 characters."},
      {"xdisplay VR(\"abcdefghijklm\",\"a\") ;", " Element names are restricted to 12 characters."},
      // A blank element is refused, and then looked for in the set all the same.
      {"xdisplay V1(\"\") ;", " Expected an element name between the quotes \"\"."},
      {"xdisplay V1(\"\") ;", " Expected an element of the set 'REG'."},
      {"xdisplay VR(\"\",\"a\") ;", " Expected an element name between the quotes \"\"."},
      {"xdisplay VL(\"c\") ;", " No elements of the set 'LATER' have been declared."},
      {"xdisplay (ALL, r, OTHER) V1(r) ;", " Expected index \"r\" to range over (a subset of) \"REG\"."},
      {"xdisplay V1(\"a\",\"a\",\"a\",\"a\",\"a\",\"a\",\"a\",\"a\") ;", " Number of arguments must not exceed 7."},
      {"xwrite (ALL, r, REG) V1(r) to file g ;", " No ALL quantifiers are allowed in WRITEs to a GAMS file."},
      {"xwrite (ALL, r, REG) I3(r,\"a\",\"a\") to terminal ;",
       " Only simple writes are allowed from integer\n     coefficients of dimension 3 or more."},
      {"xwrite (set) (ALL, r, REG) REG to terminal ;", " No quantifiers are allowed when writing a set."},
      {"xdisplay (ALL, r, REG) V1(r ;", " Expecting ',' or ')' to end an argument."},
  };
  for (const auto& [text, message] : cases) {
    ArgumentRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(message)) << text << "\n" << run.terminal();
    // The statement is shown.
    EXPECT_THAT(run.terminal(), HasSubstr(text.substr(0, 12))) << text;
  }
}

// A token looked at ahead and then read again is one token: a fault found in it is reported once, with one
// marked statement, wherever the look ahead stands.
TEST(ExtraArguments, AFaultyTokenThatIsLookedAtAheadIsReportedOnce) {
  constexpr std::string_view kTwoPoints = " Two decimal points.";
  constexpr std::string_view kNoDigit = " Not a real number. (No digit before or after dot.)";
  const struct {
    std::string text;
    std::string_view message;
  } cases[] = {
      {"xdisplay (ALL, r, REG) V1 1.2.3 ;", kTwoPoints},  // after the name: is it an argument list?
      {"xdisplay V1 . ;", kNoDigit},
      {"xdisplay (ALL, r, REG) V1(r 1.2.3) ;", kTwoPoints},  // after an index: an offset?
      {"xdisplay V1(\"a\" 1.2.3) ;", kTwoPoints},            // after an element: an offset?
      {"xdisplay . V1 ;", kNoDigit},                          // a quantifier next?
      {"xdisplay (ALL, r, REG) . V1(r) ;", kNoDigit},
      {"xset (intertemporal) S (1.2.3) ;", kTwoPoints},  // after "(": the stem of intertemporal elements?
      {"xset (intertemporal) S (.) ;", kNoDigit},
      {"xset S = REG 1.2.3 ;", kTwoPoints},  // after a set: an operator?
      {"xset S = (REG + \"a\" .) ;", kNoDigit},  // after an element: the end?
      {"xset S = (REG) 1.2.3 ;", kTwoPoints},  // after a ")": the end?
  };
  for (const auto& [text, message] : cases) {
    ArgumentRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    const std::string terminal = run.terminal();
    std::size_t count = 0;
    for (std::size_t at = terminal.find(message); at != std::string::npos; at = terminal.find(message, at + 1))
      ++count;
    EXPECT_EQ(count, 1u) << text << "\n" << terminal;
  }
}

TEST(ExtraArguments, IndexesOverIntertemporalSetsMatchTheDeclaration) {
  ArgumentRun sound("xdisplay (ALL, t, T) VT(t) ;\nxdisplay (ALL, f, F) VF(f) ;\n", kIntertemporalSets);
  EXPECT_EQ(sound.status.text(), "") << sound.terminal();
  // Stems are names: one that differs from the declared set's only in letter case makes the same elements.
  ArgumentRun other_case("xdisplay (ALL, c, C) VT(c) ;\n",
                         concat(kIntertemporalSets, "xset (intertemporal) C (P[1] - P[2]) ;\n",
                                "xsubset C is subset of T ;\n"));
  EXPECT_EQ(other_case.status.text(), "") << other_case.terminal();
  const std::string see = "[TopicID:qvd2.7.4]";  // the manual reference
  const struct {
    std::string text;
    std::vector<std::string> lines;  // in this order
  } cases[] = {
      {"xdisplay (ALL, t, T) V1(t) ;",
       {R"( Expected index "t" to range over non-intertemporal set)", R"(    (either "REG" or a subset of "REG"))",
        R"(    but it is ranging over intertemporal set "T".)"}},
      {"xdisplay (ALL, r, REG) VT(r) ;",
       {R"( Expected index "r" to range over intertemporal set)", R"(    (either "T" or a subset of "T"))",
        R"(    but it is ranging over non-intertemporal set "REG".)"}},
      {"xdisplay (ALL, u, U) VT(u) ;",
       {R"( Expected index "u" to range over a set with intertemporal element)",
        R"(  stem "p" (the intertemporal element stem for set "T"))",
        R"(   but it is ranging over the set "U" with intertemporal element stem "q".)", see}},
      {"xdisplay (ALL, t, T) VF(t) ;",
       {R"( Expected index "t")", R"(  to range over "F" or a subset of "F")",
        R"(   since set "F" has fixed elements.)", see}},
      {"xdisplay (ALL, g, G) VF(g) ;",
       {R"( Expected index "g")", R"(  to range over "F" or a subset of "F")",
        R"(   since set "F" has fixed elements.)", see}},
  };
  for (const auto& [text, lines] : cases) {
    ArgumentRun run(text, kIntertemporalSets);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    const std::string terminal = run.terminal();
    std::size_t at = 0;
    for (const std::string& line : lines) {
      at = terminal.find(line, at);
      ASSERT_NE(at, std::string::npos) << text << ": " << line << "\n" << terminal;
    }
  }
}

TEST(ExtraArguments, AMalformedTokenAfterTheNameStillLeavesTheIndexesChecked) {
  ArgumentRun run("xdisplay (ALL, r, REG) V1 % ;");
  EXPECT_EQ(run.status.text(), kStopped);
  EXPECT_THAT(run.terminal(), HasSubstr(" Unexpected character '%'."));
  EXPECT_THAT(run.terminal(), HasSubstr(" ALL index 'r           ' expected in one argument."));
  // A name beyond the seventh argument is not looked at further: what follows it must end the argument.
  ArgumentRun long_list("xdisplay (ALL, r, REG) V1(r,r,r,r,r,r,r,r+1) ;");
  EXPECT_THAT(long_list.terminal(), HasSubstr(" Expecting ',' or ')' to end an argument."));
  EXPECT_THAT(long_list.terminal(), Not(HasSubstr(" Index offsets not allowed")));
}

TEST(ExtraArguments, AnIndexNameIsCheckedByEachRule) {
  ArgumentRun run("xdisplay (ALL, 1abcdefghijklm, REG) V1(r) ;");
  EXPECT_EQ(run.status.text(), kStopped);
  EXPECT_THAT(run.terminal(), HasSubstr(" Index names must begin with a letter."));
  EXPECT_THAT(run.terminal(), HasSubstr(" Indices are limited to 12 characters."));
}

TEST(ExtraArguments, ChecksComeInTheirOrder) {
  // A GAMS file is checked even after an earlier faulty statement.
  ArgumentRun gams("xdisplay NOSUCH ;\nxwrite (ALL, r, REG) V1(r) to file g ;");
  EXPECT_THAT(gams.terminal(), HasSubstr(" Unknown coefficient."));
  EXPECT_THAT(gams.terminal(), HasSubstr(" No ALL quantifiers are allowed in WRITEs to a GAMS file."));
  // The kind of write comes before the values.
  ArgumentRun integer("xwrite (ALL, r, REG) I3N(r,\"a\",\"a\") to terminal ;");
  const std::string said = integer.terminal();
  const std::size_t simple = said.find(" Only simple writes are allowed from integer");
  ASSERT_NE(simple, std::string::npos) << said;
  EXPECT_NE(said.find(" Coefficient 'I3N' cannot be written or displayed in an \"extra\"", simple), std::string::npos)
      << said;
  // More than 7 arguments is looked at after the argument list, and only while the statement is sound.
  ArgumentRun whole("xdisplay V8 ;");
  EXPECT_THAT(whole.terminal(), HasSubstr(" Cannot  display coefficients with more than 7 arguments."));
  ArgumentRun listed("xdisplay V8(\"a\",\"a\",\"a\",\"a\",\"a\",\"a\",\"a\",\"a\") ;");
  EXPECT_THAT(listed.terminal(), HasSubstr(" Number of arguments must not exceed 7."));
  EXPECT_THAT(listed.terminal(), Not(HasSubstr("more than 7 arguments")));
}

// A GAMS file needs the elements of the argument sets of a coefficient written to it: a set declared by its
// size alone is named; a set whose elements are read in the run, or a set with its elements listed, is not.
TEST(ExtraArguments, AGamsWriteNamesAnArgumentSetWithoutElements) {
  ArgumentRun sized("xwrite VL to file g ;");
  EXPECT_EQ(sized.status.text(), kStopped);
  const std::string said = sized.terminal();
  const std::string first = " Elements have not been specified for the set 'LATER' over";
  const std::size_t at = said.find(first);
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_NE(said.find("  which one of the arguments of the coefficient 'VL' range.", at + first.size()),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find(first, at + 1), std::string::npos) << said;
  for (const std::string_view text : {"xwrite VR to file g ;", "xwrite V2 to file g ;"}) {
    ArgumentRun known(text);
    EXPECT_EQ(known.status.text(), "") << text << known.terminal();
    EXPECT_THAT(known.terminal(), Not(HasSubstr("Elements have not been specified"))) << text;
  }
  // A Header Array file takes the elements in the run.
  ArgumentRun header_array("xwrite VL to file out1 header \"VL\" ;");
  EXPECT_EQ(header_array.status.text(), "") << header_array.terminal();
}

TEST(ExtraArguments, AnElementOfASetReadInTheRunGetsASubsetOfItsOwn) {
  ArgumentRun run("xdisplay VR(\"later\",\"a\") ;");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  ASSERT_EQ(dqinc5::numst, 6);
  EXPECT_EQ(dqinc5::stnm(6).trimmed(), "S@later");
  EXPECT_EQ(dqinc5::szub(6), 1);
  EXPECT_EQ(set_element(6, 1, run.status), "later");
  EXPECT_EQ(dqinc5::ssltsn(dqinc5::numss), 6);
  EXPECT_EQ(dqinc5::ssbgsn(dqinc5::numss), 5);
  // Its groups follow the display's, and their instructions come before the display's.
  const int numig = dqinc5::numig;
  EXPECT_EQ(dqinc5::igtp(numig - 2).view(), "ds");
  EXPECT_EQ(dqinc5::igtp(numig - 1).view(), "st");
  EXPECT_EQ(dqinc5::igtp(numig).view(), "ss");
  EXPECT_EQ(dqinc5::ncsrig(numig), 0);
  std::vector<std::string> codes;
  for (int record = 0; record < 200 && (codes.empty() || codes.back() != "dn"); ++record) {
    InputRecord key(zgun1.exsun);
    const std::string text = key.text(6);
    if (text == "    st" || text == "    ss" || text == "    3t" || text == "    dn") codes.push_back(text.substr(4));
  }
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(codes.end() - 4, codes.end()),
            (std::vector<std::string>{"st", "ss", "3t", "dn"}));
}

// The stack holds the indexes of seven quantifiers; an eighth is a parameter problem of the index check, traced
// through it, through the quantifier that it reads and through the parser of the statement.
TEST(ExtraArguments, AnEighthQuantifierOverfillsTheIndexStack) {
  const std::string seven = "xdisplay (all,a,REG) (all,b,REG) (all,c,REG) (all,d,REG) (all,e,REG) (all,f,REG) (all,g,REG)";
  ArgumentRun full(seven + " V8(a,b,c,d,e,f,g) ;");
  EXPECT_EQ(full.status.text(), kStopped);  // for its count of arguments only
  EXPECT_THAT(full.terminal(), Not(HasSubstr("Parameter problem")));
  ArgumentRun over(seven + " (all,h,REG) V8(a,b,c,d,e,f,g,h) ;");
  EXPECT_EQ(over.status.text(), "E-Parameter value problem");
  EXPECT_THAT(over.terminal(), HasSubstr("(Parameter problem with 'MMINSK'.)"));
  EXPECT_EQ(traced_routines(over.terminal()),
            (std::vector<std::string>{"INCPAR", "ZBSMIX", "ZBSGQ", "ZBSRWD", "ZGPE3T", "ZGPEAC"}));
}

// An element of a set read in the run may declare an existing one-element set (SUB, of b) a subset of the
// set of its place. An index of the same statement over that set is checked against the relations declared
// before the statement, whichever of the two arguments comes first.
TEST(ExtraArguments, AnIndexIsNotMadeASubsetByAnElementOfItsStatement) {
  constexpr std::string_view kRange = R"( Expected index "s" to range over (a subset of) "READ".)";
  for (const std::string_view text :
       {"xdisplay (all,s,SUB) VRR(\"b\",s) ;", "xdisplay (all,s,SUB) VRR(s,\"b\") ;"}) {
    ArgumentRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(kRange)) << text << "\n" << run.terminal();
  }
  // In a later statement the relation counts.
  ArgumentRun later("xdisplay VRR(\"b\",\"b\") ;\nxdisplay (all,s,SUB) VRR(s,\"b\") ;");
  EXPECT_EQ(later.status.text(), "") << later.terminal();
}

TEST(ExtraArguments, AnIndexNameKeepsItsNumberAcrossStatements) {
  ArgumentRun run("xdisplay (all,r,REG) V1(r) ;\nxdisplay (all,s,REG) (all,r,REG) V2(r,s) ;\n");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(dqinc5::numin, 2);
  EXPECT_EQ(dqinc5::innam(1).trimmed(), "r");
  EXPECT_EQ(dqinc5::innam(2).trimmed(), "s");
}

// The model's index names stay at the head of the table, for the arithmetic error report to name the indices
// of a failing formula by; the extra statements' names follow them, and are looked for among themselves
// alone, so that one spelt like a model's index, letter case aside, is still named as the statement wrote it.
TEST(ExtraArguments, TheIndexNamesOfTheModelStayAheadOfThoseOfTheExtraStatements) {
  ArgumentRun run("xdisplay (all,R,REG) V1(R) ;\nxdisplay (all,s,REG) (all,R,REG) V2(R,s) ;\n", {}, {"r", "t"});
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(dqinc5::numin, 4);
  std::vector<std::string> names;
  for (int in = 1; in <= dqinc5::numin; ++in) names.emplace_back(dqinc5::innam(in).trimmed());
  EXPECT_EQ(names, (std::vector<std::string>{"r", "t", "R", "s"}));

  ArgumentRun unused("xdisplay (ALL, T, REG) V1(\"a\") ;", {}, {"r", "t"});
  EXPECT_EQ(unused.status.text(), kStopped);
  EXPECT_THAT(unused.terminal(), HasSubstr(" ALL index 'T           ' expected in one argument."));
}

// The records that the extra statements wrote to the EXS work file, each without its length words, up to and
// including the end record.
std::vector<std::string> exs_records() {
  std::vector<std::string> all;
  for (int record = 0; record < 400; ++record) {
    InputRecord each(zgun1.exsun);
    if (!each.ok()) break;
    all.push_back(each.text(each.remaining()));
    if (all.back().substr(4, 2) == "dn") break;
  }
  return all;
}

// The fields of a record, read in order as the instruction records lay them out: 4-byte little-endian
// integers and logicals, and text of a fixed length.
class Fields {
 public:
  explicit Fields(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string text(std::size_t length) {
    std::string value = bytes_.substr(std::min(at_, bytes_.size()), length);
    at_ += length;
    return value;
  }
  int integer() {
    const std::string four = text(4);
    std::uint32_t value = 0;
    for (std::size_t k = four.size(); k-- > 0;) value = value << 8 | static_cast<unsigned char>(four[k]);
    return static_cast<int>(value);
  }
  std::vector<int> integers(int count) {
    std::vector<int> values;
    for (int k = 0; k < count; ++k) values.push_back(integer());
    return values;
  }
  std::size_t size() const { return bytes_.size(); }
  bool at_end() const { return at_ == bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

std::string blank_padded(std::string_view text, std::size_t length) {
  std::string padded(text);
  padded.resize(length, ' ');
  return padded;
}

// What each WRITE or DISPLAY must leave in its instruction: the start record "3t", the action record, the
// statement record, the long-name record of a WRITE, then the arguments, by the layout of the records and the
// fixture's tables (files 1 out1, a Header Array file, and 2 g, a GAMS file, of 3 logical files; sets 1 REG,
// 2 SUB within REG by subset 1, 5 READ; coefficients 1 V2(REG,REG), 2 V1(REG), 3 I3(REG,REG,REG) integer, 4
// VS(SUB), 6 VR(READ,REG); variables 1 p without arguments, 2 pv(REG) and 120 pw(REG)). Two choices of this
// program differ from the records first written without tokens: a display with ALL quantifiers names file 0
// with a blank file kind, and a write of all sets has the number -1.
TEST(ExtraArguments, InstructionRecordsFollowTheirLayout) {
  constexpr int kNotSet = -2456;  // the file number of a display without ALL quantifiers
  struct SubsetMaps {
    std::vector<int> values, ranges, counts, maps;
  };
  const struct {
    std::string text;
    std::string action;
    char form;
    int array;  // the coefficient, minus the set, the variable (minus for a display)
    std::vector<int> sets;
    int file, second_file;
    char kind;
    std::string header, long_name;
    char value_type;
    std::string name;
    std::string label;
    bool post_simulation, variable_write;
    std::vector<int> arguments{};  // form "c"
    SubsetMaps subset_maps{};      // form "S"
  } cases[] = {
      {"xdisplay (all,r,REG) V2(\"b\",r) ;", "ds", 'c', 1, {1, 1}, 0, 0, ' ', "", "", 'r', "V2", "", false, false,
       {2, 0}},
      {"xdisplay (ALL, r, REG) (ALL, s, REG) V2(s, r) #part# ;", "ds", 'c', 1, {1, 1}, 0, 0, ' ', "", "", 'r',
       "V2", "part", false, false, {0, 0}},
      {"xwrite (all,r,REG) V1(r) to file out1 header \"V1R\" ;", "wr", 'c', 2, {1}, 1, 1, 'h', "V1R", "", 'r',
       "V1", "", false, false, {0}},
      {"xwrite V2(\"a\",\"B\") to terminal ;", "wr", 'c', 1, {1, 1}, -1, -1, 't', "", "", 'r', "V2", "", false,
       false, {1, 2}},
      {"xdisplay (all,s,SUB) V2(s,\"a\") ;", "ds", 'S', 1, {1, 1}, 0, 0, ' ', "", "", 'r', "V2", "", false, false,
       {}, {{0, 1}, {2, 1}, {1, 0}, {1}}},
      {"xdisplay (all,s,SUB) VS(s) ;", "ds", 'c', 4, {2}, 0, 0, ' ', "", "", 'r', "VS", "", false, false, {0}},
      // "later" is not yet an element of READ: it is an index over the implied set 6, subset 2 of READ.
      {"xdisplay VR(\"later\",\"a\") ;", "ds", 'S', 6, {5, 1}, 0, kNotSet, '?', "", "", 'r', "VR", "", false,
       false, {}, {{0, 1}, {6, 1}, {1, 0}, {2}}},
      {"xwrite V2 to file out1 header \"ABCD\" longname \"values\" #info# ;", "wr", 's', 1, {1, 1}, 1, 1, 'h',
       "ABCD", "values", 'r', "V2", "info", false, false},
      {"xwrite v1 to terminal ;", "wr", 's', 2, {1}, -1, -1, 't', "", "", 'r', "V1", "", false, false},
      {"xwrite (set) REG to file out1 header \"SREG\" ;", "wr", 's', -1, {}, 1, 1, 'h', "SREG", "", 's', "REG", "",
       false, false},
      {"xwrite (allsets) to file out1 ;", "wr", 's', -1, {}, 1, 1, 'h', "xXaS", "", 'S', "", "", false, false},
      {"xwrite V1 to file g ;", "wr", 's', 2, {1}, 2, 2, 'g', "", "", 'r', "V1", "", false, false},
      {"xwrite V1(\"b\") to file g ;", "wr", 'c', 2, {1}, 2, 2, 'g', "", "", 'r', "V1", "", false, false, {2}},
      {"xwrite (postsim) p to terminal ;", "wr", 's', 1, {}, -1, -1, 't', "", "", 'r', "p", "", true, true},
      {"xdisplay V2 #shown# ;", "ds", 's', 1, {1, 1}, 0, kNotSet, '?', "", "", 'r', "V2", "shown", false, false},
      {"xdisplay (POSTSIM) p ;", "ds", 's', -1, {}, 0, kNotSet, '?', "", "", 'r', "p", "", true, false},
      // A variable with arguments and no quantifiers stays a variable, displayed or written.
      {"xdisplay (postsim) pv(\"b\") ;", "ds", 'c', -2, {1}, 0, kNotSet, '?', "", "", 'r', "pv", "", true, false,
       {2}},
      // Minus a number of three digits takes a token record more than the number itself.
      {"xdisplay (postsim) pw(\"b\") ;", "ds", 'c', -120, {1}, 0, kNotSet, '?', "", "", 'r', "pw", "", true,
       false, {2}},
      {"xwrite (postsim) pv(\"a\") to terminal ;", "wr", 'c', 2, {1}, -1, -1, 't', "", "", 'r', "pv", "", true,
       true, {1}},
      {"xwrite (all,r,SUB) (all,s,REG) V2(r,s) to file out1 header \"V2S\" ;", "wr", 'S', 1, {1, 1}, 1, 1, 'h',
       "V2S", "", 'r', "V2", "", false, false, {}, {{0, 0}, {2, 1}, {1, 0}, {1}}},
      {"xwrite I3 to file out1 header \"I3\" ;", "wr", 's', 3, {1, 1, 1}, 1, 1, 'h', "I3", "", 'i', "I3", "", false,
       false},
  };
  const std::string tag(4, ' ');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ArgumentRun run(c.text);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const std::vector<std::string> records = exs_records();
    auto start = std::find(records.rbegin(), records.rend(), tag + "3t");
    ASSERT_NE(start, records.rend());
    std::vector<std::string> instruction(start.base() - 1, records.end());
    ASSERT_EQ(instruction.back(), tag + "dn");
    instruction.pop_back();
    const bool writing = c.action == "wr";
    const std::size_t expected_records = 3 + (writing ? 1 : 0) + (c.form == 's' ? 0 : 1);
    ASSERT_EQ(instruction.size(), expected_records);

    Fields action(instruction[1]);
    EXPECT_EQ(action.text(6), tag + c.action);
    EXPECT_EQ(action.integer(), 10);  // the tenth extra statement, after the files, sets and subset
    EXPECT_TRUE(action.at_end());

    const int n = static_cast<int>(c.sets.size());
    Fields statement(instruction[2]);
    EXPECT_EQ(statement.size(), static_cast<std::size_t>(154 + 4 * n));
    EXPECT_EQ(statement.text(4), tag);
    EXPECT_EQ(statement.text(1), std::string(1, c.form));
    EXPECT_EQ(statement.integer(), c.array);
    EXPECT_EQ(statement.integer(), n);
    EXPECT_EQ(statement.integers(n), c.sets);
    EXPECT_EQ(statement.integer(), c.file);
    EXPECT_EQ(statement.integer(), c.second_file);
    EXPECT_EQ(statement.text(1), std::string(1, c.kind));
    EXPECT_EQ(statement.text(4), blank_padded(c.header, 4));
    EXPECT_EQ(statement.text(4), blank_padded(c.header, 4));  // the second header: no READ here
    const int long_length = std::max<int>(1, static_cast<int>(c.long_name.size()));
    EXPECT_EQ(statement.integer(), long_length);
    EXPECT_EQ(statement.text(1), std::string(1, c.value_type));
    EXPECT_EQ(statement.integer(), 0);  // held outside memory: none here
    EXPECT_EQ(statement.text(15), blank_padded(c.name, 15));
    EXPECT_EQ(statement.integer(), 0);
    EXPECT_EQ(statement.text(1), "y");  // no READ here
    // The file's order and separator, for an array written to a file.
    const bool set = c.value_type == 's' || c.value_type == 'S';
    const bool on_file = c.file >= 1 && !set;
    EXPECT_EQ(statement.text(3), on_file ? std::string(dqinc5::fltoo(c.file).view()) : "???");
    EXPECT_EQ(statement.text(1), std::string(1, on_file ? dqinc5::flspsp(c.file) : ' '));
    EXPECT_EQ(statement.integer(), 0);  // the read number
    EXPECT_EQ(statement.text(1), set ? "n" : " ");
    EXPECT_EQ(statement.text(80), blank_padded(c.label, 80));
    EXPECT_EQ(statement.text(1), c.post_simulation ? "y" : " ");
    EXPECT_EQ(statement.integer(), c.variable_write ? 1 : 0);
    EXPECT_EQ(statement.text(1), "n");  // IfHeaderExists
    EXPECT_TRUE(statement.at_end());

    std::size_t next = 3;
    if (writing) {
      EXPECT_EQ(instruction[next++], tag + blank_padded(c.long_name, long_length));
    }
    if (c.form == 'c') {
      Fields arguments(instruction[next]);
      EXPECT_EQ(arguments.size(), static_cast<std::size_t>(8 + 4 * n));
      EXPECT_EQ(arguments.text(4), tag);
      EXPECT_EQ(arguments.integers(n), c.arguments);
      EXPECT_EQ(arguments.integer(), 0);  // the coefficient flag
    } else if (c.form == 'S') {
      const int m = static_cast<int>(c.subset_maps.maps.size());
      Fields maps(instruction[next]);
      EXPECT_EQ(maps.size(), static_cast<std::size_t>(12 + 12 * n + 4 * m));
      EXPECT_EQ(maps.text(4), tag);
      EXPECT_EQ(maps.integers(n), c.subset_maps.values);
      EXPECT_EQ(maps.integers(n), c.subset_maps.ranges);
      EXPECT_EQ(maps.integers(n), c.subset_maps.counts);
      EXPECT_EQ(maps.integer(), m);
      EXPECT_EQ(maps.integers(m), c.subset_maps.maps);
      EXPECT_EQ(maps.integer(), 0);
    }
  }
}

}  // namespace
}  // namespace yarv::test

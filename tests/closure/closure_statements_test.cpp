// The closure statements of the Command file against the pointer lists and statuses they leave.
#include <limits>

#include "tests/closure/closure_run.h"
#include "tests/support/statement_marker.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

// With these 10 components exogenous the small model is square.
constexpr std::string_view kSquare = "exogenous y t w q(SUB,REG) ; rest endogenous ;\n";

TEST(ClosureStatements, GiveTheListsOfASquareClosure) {
  const struct {
    std::string text;
    std::vector<int> exogenous, list;
    std::string characters;
  } cases[] = {
      {std::string(kSquare), {0, 4, 2, 3, 1}, {1, 3, 4, 6}, "nnnnnnxnxxnxxxxxxx"},
      {"exogenous y t w q 1 3-4, 6 ; rest endogenous ;", {0, 4, 2, 3, 1}, {1, 3, 4, 6}, "nnnnnnxnxxnxxxxxxx"},
      // An argument list may run over several words; a statement without items changes nothing.
      {"exogenous ; exogenous y t w q( SUB , REG ) ; rest endogenous ;",
       {0, 4, 2, 3, 1},
       {1, 3, 4, 6},
       "nnnnnnxnxxnxxxxxxx"},
      {"rest endogenous ; exogenous y t w q(\"c1\",REG) q(\"c3\",REG) ;",
       {0, 4, 2, 3, 1},
       {1, 3, 4, 6},
       "nnnnnnxnxxnxxxxxxx"},
      // A swap moves both variables' counts; swapped twice, it undoes itself.
      {std::string(kSquare) + "swap y = p 1-2 ;", {2, 4, 0, 3, 1}, {1, 2, 1, 3, 4, 6}, "xxnnnnxnxxnxnnxxxx"},
      {std::string(kSquare) + "swap y = p 1-2 ; swap y = p 1-2 ;",
       {0, 4, 2, 3, 1},
       {1, 3, 4, 6},
       "nnnnnnxnxxnxxxxxxx"},
      // An earlier status may be reversed by a later statement of the other kind.
      {"exogenous p y t w q(SUB,REG) ; endogenous p ; rest endogenous ;",
       {0, 4, 2, 3, 1},
       {1, 3, 4, 6},
       "nnnnnnxnxxnxxxxxxx"},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.text);
    ClosureRun run(expected.text);
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr("there are 10 exogenous and 8 endogenous."));
    EXPECT_EQ(ClosureRun::counts(excmp), expected.exogenous);
    EXPECT_EQ(ClosureRun::list(dqinc5::exlst, dqinc5::texlst), expected.list);
    EXPECT_EQ(run.closure_characters(), expected.characters);
    for (int v = 1; v <= numcvc; ++v) EXPECT_EQ(excmp(v) + endcmp(v), cvcncp(v));
    for (int s = 1; s <= qvcm::ncm; ++s) EXPECT_TRUE(statement_taken(s));
  }
}

TEST(ClosureStatements, RefuseFaultyStatementsWithTheStatementShown) {
  const Refusal cases[] = {
      {"exogenous y y ; rest endogenous ;", "E-NOTNEW > 0 after CHAI1V called.",
       "have been specified more than once."},
      {"exogenous q 1 3 1 ;", "E- can not find components.", " Number 1 is duplicated."},
      {"exogenous q 1-2, 2 ;", "E- can not find components.", " Number 2 is duplicated."},
      // A range names the first earlier number that it takes again, in the order of the list.
      {"exogenous q 4 2 1-4 ;", "E- can not find components.", " Number 4 is duplicated."},
      // Numbers beyond the variable's components are compared too, before their range is checked.
      {"exogenous q 9 9 ;", "E- can not find components.", " Number 9 is duplicated."},
      {"exogenous q 1 - 2147483647 ;", "E-Too many components specified",
       "You have specified at least 2147483647 components of"},
      // The numbers go into a list of room MMCOMP (6 here): only a list beyond that room is too many for a
      // variable, while numbers beyond the variable's own components within it are refused as out of range.
      {"exogenous t 3 1-3 ;", "E- can not find components.", " Number 3 is duplicated."},
      {"exogenous w 1-2 ;", no_recovery, "The number of components nominated (2) is out of range."},
      {"exogenous t 1-4,,5 ;", "E- can not find components.", "Expecting an integer."},
      {"exogenous t 1 - 7 ;", "E-Too many components specified",
       "You have specified at least 7 components of\n  variable 't' but this only has 3 components."},
      {"exogenous q 5-3 ;", "E- can not find components.", "Input of the form M - N is only accepted if M"},
      {"exogenous q 1-3,,4 ;", "E- can not find components.", "Expecting an integer."},
      // A word of numbers is read whole, however long: a mistake far into it is the user's, shown as any
      // other.
      {"exogenous q " + std::string(250, '0') + "1,,4 ;", "E- can not find components.",
       "?\n  Expecting an integer."},
      {"exogenous zz ;", "E-Unknown variable", "'zz' is not one of the variables (linear or levels)."},
      {"exogenous q 7 ;", no_recovery, "Component number 7 chosen is out of range."},
      {"exogenous (SUB) ;", "E-No variable name before '('",
       "Variable name expected immediately before '('."},
      // The reason and its hint are one message, without a blank line between them.
      {"exogenous (SUB) ;", "E-No variable name before '('",
       "\n  Variable name expected immediately before '('.\n   (Check that you have not unintentionally left "
       "a\n"
       "    space between a variable name and its arguments\n    in the Command file.)\n"},
      {"exogenous q(SUB,COM) ;", no_recovery, "This is not a subset of the required set 'REG'."},
      {"exogenous q(\"c4\",REG) ;", no_recovery, "This is not an element of the required set 'COM'."},
      // Each of these refusals is one message of two lines, without a blank line between them.
      {"exogenous q(SUB,COM) ;", no_recovery,
       "\n  Argument number 2 of variable 'q' is 'COM'.\n   This is not a subset of the required set "
       "'REG'.\n"},
      {"exogenous q(\"c4\",REG) ;", no_recovery,
       "\n  Argument number 1 of variable 'q' is '\"c4\"'.\n   This is not an element of the required set "
       "'COM'.\n"},
      {"exogenous q(SUB) ;", no_recovery, "Expected 2 arguments for variable 'q',"},
      // The list is read a word at a time; the word that does not continue it is shown with its mistake.
      {"exogenous q(SUB,REG ;", "E-Error reading set arguments", "\n ;\n ?\n Expected ',' or ')'.\n"},
      {"exogenous q(NOSET,REG) ;", "E-Error reading set arguments",
       "\n (NOSET,REG)\n  ?\n Unknown set name 'NOSET'.\n"},
      // After a mistake that leaves the word in the form of an argument list, the word is read on.
      {"exogenous q(NOSET,\"c1234567890123\") ;", "E-Error reading set arguments",
       "\n (NOSET,\"c1234567890123\")\n  ?\n Unknown set name 'NOSET'.\n"
       " (NOSET,\"c1234567890123\")\n        ?\n Element names are restricted to 12 characters.\n  \n"},
      {"exogenous q(SUB,REG,REG,REG,REG,REG,REG,REG,NOSET) ;", "E-Error reading set arguments",
       "?\n Too many arguments. At most 7 are allowed.\n (SUB,REG,REG,REG,REG,REG,REG,REG,NOSET)\n"
       "                                  ?\n Unknown set name 'NOSET'.\n  \n"},
      {"exogenous y ;", "E-not all variables specified exogenous or endogenous",
       R"(Maybe put "rest endogenous ;")"},
      {"exogenous y t ; rest endogenous ;", "E - Error in batch mode", "(You require 5 more exogenous.)"},
      {"exogenous y t w q p ; rest endogenous ;", "E - Error in batch mode",
       "(You require 8 more endogenous.)"},
      {std::string(kSquare) + "swap y = t 1-2 ;", "E-Swap failed",
       "swap statement is of the SAME exogenous/endogenous"},
      {std::string(kSquare) + "swap y = p 1-3 ;", "E-Swap failed",
       "not compatible.\n  This is because the number of swap components (2) of  on the left hand side\n"
       "  is not equal to the number (3) on the right hand side.\n"},
      {std::string(kSquare) + "swap y = p 1 7 ;", "E-Swap failed",
       "Swap of components of variables 'y' and 'p' failed because:\n  Component 7 is not in range"},
      {std::string(kSquare) + "swap q 1-2 = p 1-2 ;", "E-Swap failed",
       "are of different exogenous/endogenous types."},
      {std::string(kSquare) + "swap y = nothing ;", "E-Unknown variable",
       "'nothing' is not one of the variables (linear or levels)."},
      {"swap y = p 1-2 ; exogenous y ; rest endogenous ;", "E-Swap failed",
       "statement has not been specified as exogenous or endogenous."},
      {"swap y = p 1-2 ; exogenous y ; rest endogenous ;", "E-Swap failed",
       "   [Remember that the order of exog/endog/swap statements is important.]\n"},
      {"exogenous q = big value on file x.har header \"ABCD\" ;", "E-Expected zero/nonzero etc",
       "'negative' but found 'big'."},
      {"exogenous q = zero value on file x.har header \"ABCDE\" ;", "E-Header is too long",
       "Headers are restricted to 4 characters but found"},
      {"exogenous q = zero value on file x.har header \"ABCD\" more ;", "E-Error in Command file statement",
       "Expected ';' but found 'more'."},
      {"exogenous q = zero value on file x.har header ABCD ;", "E-Unexpected header",
       "Expected header to be specified between"},
      {"exogenous q = zero value on file x.har heading ;", R"(E-Expected "header" or ";")",
       R"(Expected "header" or ";" but found "heading".)"},
      {"exogenous qq = zero value on file x.har ;", "E-Unknown variable", "Unknown variable 'qq'."},
      {"exogenous q = BIG value on file x.har ;", "E-Expected zero/nonzero etc",
       "'negative' but found 'BIG'."},
      // The words after the selector are read up to the first that is not as expected.
      {"exogenous q = zero valu on file x.har ;", "E-Error in Command file statement",
       "Expected 'value' but found 'valu'."},
      {"exogenous q = zero value in file x.har ;", "E-Error in Command file statement",
       "Expected 'on' but found 'in'."},
      // A statement that ends after "file" names no file: the mistake is the user's.
      {"exogenous q = zero value on file ;", "E-Error in Command file statement",
       "Expected a file name but found ';'."},
      // A bracketed item is an item: the "=" after it is read as the next item.
      {"exogenous q(SUB,REG) = zero value on file x.har ;", "E-Unknown variable",
       "(The following components of 'q' have been chosen to be exogenous :\n  1, 3-4, 6\n"},
      {"exogenous q(SUB,REG) = zero value on file x.har ;", "E-Unknown variable",
       "'=' is not one of the variables (linear or levels)."},
      // The argument list is read before the variable is looked up.
      {"exogenous qq(SUB,NOSET) ;", "E-Error reading set arguments", "Unknown set name 'NOSET'."},
      {"exogenous qq(SUB,REG) ;", "E-Unexpected input in non-recovery mode",
       "\n  \n  Unknown variable 'qq'.\n"},
      {"exogenous q = zero value on file x.har header \"ABCD\" ;", "E-Closure values file not opened", ""},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    ClosureRun run(refusal.input);
    run.read_closure();
    EXPECT_EQ(run.status.text(), refusal.reason);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(refusal.message)));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << run.terminal();
    // Nothing is done after the statement has been refused: no trace of the file name's expansion, nor of a
    // word looked for after the one refused.
    EXPECT_THAT(run.terminal(), Not(HasSubstr("ROUTINE: ZGECMF)"))) << run.terminal();
    EXPECT_LE(occurrences(run.terminal(), "(ERROR RETURN FROM ROUTINE: CMEXWD)"), 1) << run.terminal();
    // A refusal while the statements are applied is traced through the closure reader, once; the closure's
    // checks after them are not its own.
    const int traced = refusal.reason == "E - Error in batch mode" ? 0 : 1;
    EXPECT_EQ(occurrences(run.terminal(), "(ERROR RETURN FROM ROUTINE: ENINCF)"), traced) << run.terminal();
  }
}

// A list of sets that selects no component, here through a subset that is empty in the data, changes nothing.
// The closure then lacks components, which is the user's to mend, not a fault of the program.
TEST(ClosureStatements, TakeABracketedItemWithoutComponentsAsNoChange) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"exogenous y t w q(SUB,REG) ; rest endogenous ;", "Zero components of 'q' have been chosen to be"},
      {"exogenous y t w q ; rest endogenous ; swap q(SUB,REG) = p(SUB,REG) ;",
       "(Swapped 0 component(s) of 'q' and 'p'.)"},
  };
  for (const auto& [text, said] : cases) {
    SCOPED_TRACE(text);
    ClosureRun run(text);
    dqinc5::ssz(3) = 0;
    run.read_closure();
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(said)));
    EXPECT_THAT(run.terminal(), HasSubstr("[ Closure is not yet valid."));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
}

// Without closure statements every variable with components is listed, in columns from column 17; a variable
// without components never is.
TEST(ClosureStatements, ListTheVariablesWhoseComponentsHaveNoStatus) {
  const std::string heading =
      "  %% Some components of the following variables have\n"
      "   not been specified exogenous or endogenous:\n"
      "    Variable              Exog        Endog       Unspecified  Total\n";
  const auto no_change = [] {};
  const auto w_without_components = [] {
    cvcncp(5) = 0;
    ncp(5) = 0;
    totcol -= 1;
  };
  const struct {
    std::string text;
    void (*change)();
    std::string table;
  } cases[] = {
      {"", no_change,
       heading +
           "     p                      0           0           6           6\n"
           "     q                      0           0           6           6\n"
           "     y                      0           0           2           2\n"
           "     t                      0           0           3           3\n"
           "     w                      0           0           1           1\n"},
      {"exogenous y q 1 ; endogenous t ;", w_without_components,
       heading +
           "     p                      0           0           6           6\n"
           "     q                      1           0           5           6\n"},
      // A name longer than 12 characters shows its first 12 only.
      {"exogenous y t w q ;", [] { cvcnam(1) = "pricesofgoods"; },
       heading + "     pricesofgood           0           0           6           6\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ClosureRun run(c.text);
    c.change();
    run.read_closure();
    EXPECT_EQ(run.status.text(), "E-not all variables specified exogenous or endogenous");
    EXPECT_THAT(run.terminal(), HasSubstr(c.table + "  \n  ? Maybe put \"rest endogenous ;\" in Command file?\n"));
    EXPECT_THAT(run.terminal(), Not(HasSubstr("(Finished specifying closure.)")));
  }
}

// A variable without components has all its components chosen, none of them.
TEST(ClosureStatements, ChooseAllOfAVariableWithoutComponents) {
  ClosureRun run("exogenous y t w q(SUB,REG) ; rest endogenous ;");
  cvcncp(5) = 0;  // w, the last variable
  ncp(5) = 0;
  totcol -= 1;
  run.read_closure();
  EXPECT_THAT(run.terminal(), HasSubstr("(All components of 'w' chosen to be exogenous.)"));
  EXPECT_THAT(run.terminal(), Not(HasSubstr("Zero components of 'w'")));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << run.terminal();
}

// A subset mapping that points outside the mappings is a fault of the tables, reported by the routine that
// follows the chain of subsets; the routine that turns the argument list into components passes it up to the
// closure reader.
TEST(ClosureStatements, ReportAMappingOutsideTheSubsetMappingsAsAnInternalError) {
  ClosureRun run("exogenous q(SUB,REG) ; rest endogenous ;");
  zgtpsi.nssmp = 1;
  run.read_closure();
  EXPECT_EQ(run.status.text(), "E-Bad SSMP POS");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(run.terminal(), HasSubstr("ROUTINE: CLCMA1)\n   (E-Bad SSMP POS)\n"
                                        "   (ERROR RETURN FROM ROUTINE: CLCMPA)\n"
                                        "   (ERROR RETURN FROM ROUTINE: ENINCF)"));
}

// The counts of condensed and backsolved variables come from the Auxiliary files, like the tables they count:
// tables that disagree with them are the files' damage, not the program's fault.
TEST(ClosureStatements, RefuseVariableTablesThatDisagreeWithTheirCountsAsDamagedFiles) {
  const struct {
    int* count;
    const char* reason;
  } cases[] = {{&numcvc, "E - NUMCVC incorrect"}, {&numbvc, "E - NUMBVC incorrect"}};
  for (const auto& c : cases) {
    ClosureRun run(kSquare);
    ++*c.count;
    run.read_closure();
    EXPECT_EQ(run.status.text(), c.reason);
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << c.reason;
    EXPECT_THAT(run.terminal(), HasSubstr("The Auxiliary files are damaged."));
    EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGEN  )\n   (E - NUM"));
  }
}

// A subset declared only for the part of the Command file after the simulation is no link of a chain here.
TEST(ClosureStatements, RefuseASubsetOfThePostSimulationPartInAnArgumentList) {
  ClosureRun run("exogenous q(SUB,REG) ; rest endogenous ;");
  dqinc5::sspostsim(1) = 'y';
  run.read_closure();
  EXPECT_EQ(run.status.text(), "E-Unexpected input in non-recovery mode");
  EXPECT_THAT(run.terminal(), HasSubstr("Argument number 1 of variable 'q' is 'SUB'.\n"
                                        "   This is not a subset of the required set 'COM'.\n  \n"
                                        "   (ERROR RETURN FROM ROUTINE: CLCMPA)\n"
                                        "   (E-Unexpected input in non-recovery mode)\n"
                                        "   (ERROR RETURN FROM ROUTINE: ENINCF)"));
}

// The chains of subsets from the sets of an argument list up to the variable's sets share one work list of
// 200 relations: a set 200 subsets below COM fits (the list is then refused for its missing mappings), one
// 201 below it does not.
TEST(ClosureStatements, KeepTheSubsetChainsOfAnArgumentListInAListOfTwoHundred) {
  for (const auto& [depth, said] :
       {std::pair<int, std::string_view>{200, "Bad SSMP POS"},
        std::pair<int, std::string_view>{201,
                                         "(Parameter problem with 'DSMAP declared in subroutine CLCMPA'.)\n "
                                         " (Current value is 200 but should be at least 201.)"}}) {
    SCOPED_TRACE(depth);
    ClosureRun run("exogenous q(L1,REG) ; rest endogenous ;");
    // Sets L1 (4) to L<depth>, each of one element and each a subset of the next; the last is a subset of
    // COM. The tables are made larger for them (without their contents, which are put back).
    struct Set {
      FixedText<12> name;
      int size, elements;
    };
    std::vector<Set> sets;
    for (int set = 1; set <= 3; ++set)
      sets.push_back({dqinc5::stnm(set), dqinc5::ssz(set), dqinc5::elad(set)});
    dqinc5::allst("d", 3 + depth, run.status);
    dqinc5::allss("d", 1 + depth, run.status);
    ASSERT_EQ(run.status.text(), "");
    const auto put = [](int set, std::string_view name, int size, int elements) {
      dqinc5::stnm(set) = name;
      dqinc5::ssz(set) = dqinc5::szub(set) = size;
      dqinc5::stelst(set) = 'k';
      dqinc5::sttp(set) = 'n';
      dqinc5::stpostsim(set) = 'n';
      dqinc5::elad(set) = elements;
    };
    for (int set = 1; set <= 3; ++set) {
      const Set& kept = sets[static_cast<std::size_t>(set - 1)];
      put(set, kept.name.view(), kept.size, kept.elements);
    }
    dqinc5::ssltsn(1) = 3, dqinc5::ssbgsn(1) = 2, dqinc5::ssmpst(1) = 1, dqinc5::ssios(1) = 0;
    dqinc5::sspostsim(1) = 'n';
    for (int k = 1; k <= depth; ++k) {
      const int set = 3 + k;
      put(set, concat("L", std::to_string(k)), 1, 3);  // "c1"
      dqinc5::ssltsn(1 + k) = set;
      dqinc5::ssbgsn(1 + k) = k == depth ? 2 : set + 1;
      dqinc5::sspostsim(1 + k) = 'n';
    }
    dqinc5::numst = 3 + depth;
    dqinc5::numss = 1 + depth;
    run.read_closure();
    EXPECT_TRUE(run.status.failed());
    EXPECT_THAT(run.terminal(), HasSubstr(said));
  }
}

// A values file that cannot be opened is reported by the opener alone: the statement is not shown again.
TEST(ClosureStatements, LeaveAnUnopenedValuesFileToTheOpener) {
  for (const std::string_view text : {"exogenous q = zero value on file none.har header \"ABCD\" ;",
                                      "exogenous q = zero value on file none.txt ;"}) {
    SCOPED_TRACE(text);
    ClosureRun run(text);
    run.read_closure();
    EXPECT_EQ(run.status.text(), "E-Closure values file not opened");
    EXPECT_THAT(run.terminal(), HasSubstr("none."));
    EXPECT_THAT(run.terminal(), Not(HasSubstr("error in Command file statement")));
  }
}

TEST(ClosureStatements, ListAnInvalidClosureByArgumentType) {
  ClosureRun run("exogenous y t q 1 3 ; rest endogenous ;");
  run.read_closure();
  const std::string listing = run.terminal();
  EXPECT_THAT(listing, HasSubstr("! COM*REG  [Size: 3x2=6.]"));
  EXPECT_THAT(listing, HasSubstr("! SCALARS (ie MACROS)"));
  EXPECT_THAT(listing, HasSubstr(" ?? Possible closure problem here ??"));
  // q is partly endogenous: 4 of its 6 components.
  EXPECT_THAT(listing, HasSubstr("! 1 var with SOME endog components. (Total these endog comps is 4.)\n"
                                 " ! Total equations here is 6. Total endog comps here is 10.\n"));
  EXPECT_THAT(listing, HasSubstr("There may be a problem with the following"));
  EXPECT_THAT(listing, HasSubstr("End of Closure on Command file."));
}

// Each argument type, scalars first, compares its equation rows with its endogenous components: where they
// differ, or only their totals agree, the type is a possible problem, listed again at the end.
TEST(ClosureStatements, MarkEachArgumentTypeOfAnInvalidClosure) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> listing;  // in order, the last one ending the last type
    std::string_view after;
  } cases[] = {
      {"exogenous y t q 1 3 ; rest endogenous ;",
       {"\n  \n ! SCALARS (ie MACROS)\n ! 0 equations\n ! 1 variables with ALL components endogenous\n"
        "  ?? Possible closure problem here ??\n Endogenous\n w\n  ;\n",
        "\n ! REG  [Size: 2.]\n ! 1 equations\n ! 0 variables with ALL components endogenous\n"
        "  ?? Possible closure problem here ??\n Exogenous\n y\n  ;\n",
        "\n ! COM  [Size: 3.]\n ! 0 equations\n ! 0 variables with ALL components endogenous\n"
        " Exogenous\n t\n  ;\n",
        "\n ! COM*REG  [Size: 3x2=6.]\n ! 1 equations\n ! 1 variables with ALL components endogenous\n"
        " ! 1 var with SOME endog components. (Total these endog comps is 4.)\n"
        " ! Total equations here is 6. Total endog comps here is 10.\n"
        "  ?? Possible closure problem here ??\n Endogenous\n p\n q\n  2, 4 - 6\n  ;\n"
        " Exogenous\n q\n  1, 3\n  ;\n"},
       "  \n  There may be a problem with the following 3 argument types:\n   SCALARS (ie MACROS)\n   REG\n"
       "   COM*REG\n  Of course there may be problems with other argument types.\n"},
      // p and q share the rows of their type between them: it agrees in total only, and is no problem.
      {"exogenous y t w p 1-3 q 4-6 ; rest endogenous ;",
       {"\n ! SCALARS (ie MACROS)\n ! 0 equations\n ! 0 variables with ALL components endogenous\n"
        " Exogenous\n w\n  ;\n",
        "\n ! COM*REG  [Size: 3x2=6.]\n ! 1 equations\n ! 0 variables with ALL components endogenous\n"
        " ! 2 var with SOME endog components. (Total these endog comps is 6.)\n"
        " ! Total equations here is 6. Total endog comps here is 6.\n"
        " Endogenous\n p\n  4 - 6\n q\n  1 - 3\n  ;\n Exogenous\n p\n  1 - 3\n q\n  4 - 6\n  ;\n"},
       "  \n  There may be a problem with the following 1 argument types:\n   REG\n  Of course"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ClosureRun run(c.text);
    run.read_closure();
    const std::string shown = run.terminal();
    std::size_t at = 0;
    for (const std::string_view part : c.listing) {
      const std::size_t found = shown.find(part, at);
      ASSERT_NE(found, std::string::npos) << part << "\n" << shown;
      at = found + part.size();
    }
    EXPECT_EQ(shown.substr(at, c.after.size()), c.after) << shown;
  }
}

// The end of the listing of an invalid closure and the verdict on it are one message; with no fewer equations
// than components the required number of exogenous components is explained below the two counts.
TEST(ClosureStatements, AnInvalidClosureEndsItsListingWithOneVerdict) {
  for (const int rows : {8, 18, 20}) {
    SCOPED_TRACE(rows);
    ClosureRun run("exogenous y t q 1 3 ; rest endogenous ;");
    totrow = rows;
    run.read_closure();
    EXPECT_EQ(run.status.text(), "E - Error in batch mode");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("End of Closure on Command file.\n  \n  %% E-Environment not ok for using.\n"));
    const std::string explained = concat(" NEQUAT=", std::to_string(rows), ", NCOL=18\n",
                                         "  [That is why required number of exog is shown as ",
                                         std::to_string(18 - rows), ".]\n");
    EXPECT_EQ(shown.find(explained) != std::string::npos, rows >= 18) << shown;
  }
}

TEST(ClosureStatements, TakeClosureValuesFromAHeaderArrayFile) {
  ClosureRun run("exogenous y t w q = positive value on file v.har header \"QVAL\" ; rest endogenous ;");
  const WritingTestInputs writing;
  const int unit = new_unit("TEST", run.status);
  opflpn(unit, "v.har", "new", "header", run.status);
  const std::vector<float> values{1, 0, 2, -1, 5, 3};
  putrv(unit, "QVAL", values, 1, {3, 2}, "Values of q", run.status);
  close_and_free(unit, "keep", run.status);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(excmp(2), 4);
  EXPECT_EQ(ClosureRun::list(dqinc5::exlst, dqinc5::texlst), (std::vector<int>{1, 3, 5, 6}));
  EXPECT_THAT(run.terminal(), HasSubstr("Current closure is valid"));
}

// The selector compares each value with 0; a value that is not a number is only nonzero. A header of fewer than
// four characters is padded with blanks, and a selector that chooses nothing is told and is no error.
TEST(ClosureStatements, SelectClosureComponentsByTheirValuesOnTheFile) {
  const struct {
    std::string statement;
    std::string q;  // the characters of q's six components
    std::string said;
  } cases[] = {
      {"exogenous q = zero value on file v.har header \"QV\" ; rest endogenous ;", "nxnnxn", ""},
      {"exogenous q = nonzero value on file v.har header \"QV\" ; rest endogenous ;", "xnxxnx", ""},
      {"exogenous q = positive value on file v.har header \"QV\" ; rest endogenous ;", "xnnnnx", ""},
      {"exogenous q = NEGATIVE value on file v.har header \"QV\" ; rest endogenous ;", "nnnxnn", ""},
      {"exogenous q = negative value on file v.har header \"QP\" ; rest endogenous ;", "nnnnnn",
       "(No components of 'q' set exogenous.)"},
      {"endogenous q = zero value on file v.har header \"QP\" ; rest exogenous ;", "xxxxxx",
       "(No components of 'q' set endogenous.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    ClosureRun run(c.statement);
    {
      const WritingTestInputs writing;
      const int unit = new_unit("TEST", run.status);
      opflpn(unit, "v.har", "new", "header", run.status);
      const std::vector<float> values{1, 0, std::numeric_limits<float>::quiet_NaN(), -1, 0, 3};
      putrv(unit, "QV  ", values, 1, {3, 2}, "Values of q", run.status);
      putrv(unit, "QP", std::vector<float>{1, 2, 3, 4, 5, 6}, 1, {3, 2}, "Positive values", run.status);
      close_and_free(unit, "keep", run.status);
      ASSERT_EQ(run.status.text(), "");
    }
    run.read_closure();
    EXPECT_THAT(run.terminal(), HasSubstr("(Finished specifying closure.)"));
    EXPECT_EQ(run.closure_characters().substr(6, 6), c.q);
    if (!c.said.empty()) {
      EXPECT_THAT(run.terminal(), HasSubstr(c.said));
    }
    EXPECT_EQ(excmp(2) + endcmp(2), 6);
    EXPECT_EQ(excmp(2), std::ranges::count(c.q, 'x'));
  }
}

TEST(ClosureStatements, TakeClosureValuesFromATextFile) {
  ClosureRun run("exogenous y t w q = nonzero value on file v.txt ; rest endogenous ;");
  write_file("v.txt", "3 2 ;\n1 -1\n0 0\n2 3\n");  // rows: component 1 is (1,1), 4 is (1,2)
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(ClosureRun::list(dqinc5::exlst, dqinc5::texlst), (std::vector<int>{1, 3, 4, 6}));

  // The amount of data is checked before the values are read: those of a file of the wrong size are not looked at.
  for (const auto& [data, found] : {std::pair{"5 ;\n1 0 2 0 1\n", "5"}, std::pair{"5 ;\n1 0 x 0 1\n", "5"},
                                    std::pair{"7 ;\n1 0 2 0 1 x 3\n", "7"}}) {
    SCOPED_TRACE(data);
    ClosureRun wrong("exogenous q = zero value on file v.txt ;");
    write_file("v.txt", data);
    wrong.read_closure();
    EXPECT_EQ(wrong.status.text(), "E-Unexpected amount of data on closure values file");
    EXPECT_THAT(wrong.terminal(), HasSubstr(concat("Expected 6 values but found ", found, ".")));
    EXPECT_THAT(wrong.terminal(), Not(HasSubstr("Expecting one or more real numbers.")));
  }
}


// A list of chosen components stops at the first of its lines that cannot be written, heading included: the
// writer of the list is not called after the failure, so it is traced only where it failed itself.
TEST(ClosureStatements, StopTheListOfChosenComponentsAtItsFirstLineThatCannotBeWritten) {
  std::string odd_components;
  for (int c = 1; c <= 59; c += 2) odd_components += " " + std::to_string(c);
  const struct {
    std::string text;
    int wide;
    std::string_view failing;  // in the line that cannot be written
    int list_traces;
  } cases[] = {
      {"exogenous p 1 3 ; rest endogenous ;", 0, "(The following components of 'p'", 0},
      {"exogenous v" + odd_components + " ; rest endogenous ;", 60, "  1, 3, 5,", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const FailedReading reading = read_with_log_full_at<ClosureRun>(
        [&] { return std::make_unique<ClosureRun>(c.text, c.wide); }, &ClosureRun::read_closure, c.failing);
    const std::string& shown = reading.terminal;
    EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW");
    EXPECT_THAT(shown, HasSubstr(std::string(c.failing)));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: CAI1V2)"), 1) << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: QVLSPR)"), c.list_traces) << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: QVLSTC)"), c.list_traces) << shown;
  }
}

// A refused swap stops at the first of its lines that cannot be written: no component is named after the
// statement could not be shown, and no manual reference is looked up after the reason could not be given.
TEST(ClosureStatements, StopARefusedSwapAtItsFirstLineThatCannotBeWritten) {
  const std::string text = "swap y = p 1-2 ; exogenous y ; rest endogenous ;";
  for (const std::string_view failing : {"swap y = p 1-2 ;", "[this is component number 1]"}) {
    SCOPED_TRACE(failing);
    const FailedReading reading = read_with_log_full_at<ClosureRun>(
        [&] { return std::make_unique<ClosureRun>(text); }, &ClosureRun::read_closure, failing);
    const std::string& shown = reading.terminal;
    EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW");
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ENCKSW)"), 1) << shown;
    for (const std::string_view later : {"QVCTA2", "MANREFTT"}) {
      EXPECT_THAT(shown, Not(HasSubstr(concat("ROUTINE: ", later)))) << shown;
    }
    EXPECT_THAT(shown, Not(HasSubstr("Remember that the order"))) << shown;
  }
}

// A word that a closure statement refuses is marked under its first character, with the statement shown
// above it; the column is also given in the words under the statement.
TEST(ClosureStatements, MarkARefusedWordUnderItsFirstCharacter) {
  const struct {
    std::string_view statement;
    std::string_view reason;
    int character;  // of the statement, counted from 1
    std::string_view file = {};  // v.txt, when not empty
  } cases[] = {
      {"exogenous y zz ;", "E-Unknown variable", 13},
      {"exogenous y (SUB) ;", "E-No variable name before '('", 13},
      {"exogenous y qq(SUB,REG) ;", "E-Unexpected input in non-recovery mode", 13},
      {"exogenous y q(SUB,COM) ;", "E-Unexpected input in non-recovery mode", 13},
      {"swap y = nothing ;", "E-Unknown variable", 10},
      {"exogenous y y ;", "E-NOTNEW > 0 after CHAI1V called.", 13},
      {"exogenous y q(SUB,REG) q 1 ;", "E-NOTNEW > 0 after CHAI1V called.", 24},
      {"exogenous y qq = zero value on file x.har ;", "E-Unknown variable", 13},
      {"exogenous y q = big value on file x.har ;", "E-Expected zero/nonzero etc", 17},
      {"exogenous y q = zero value on file x.har heading ;", R"(E-Expected "header" or ";")", 42},
      {"exogenous y q = zero value on file x.har header ABCD ;", "E-Unexpected header", 49},
      {"exogenous y q = zero value on file x.har header \"ABCDE\" ;", "E-Header is too long", 49},
      {"exogenous y q = zero value on file v.txt ;", "E-Unexpected amount of data on closure values file", 36,
       "5 ;\n1 0 2 0 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    ASSERT_NE(c.statement[c.character - 1], ' ');
    ASSERT_EQ(c.statement[c.character - 2], ' ');
    ClosureRun run(std::string(c.statement));
    if (!c.file.empty()) write_file("v.txt", std::string(c.file));
    run.read_closure();
    EXPECT_EQ(run.status.text(), c.reason);
    const std::string shown = run.terminal();
    EXPECT_TRUE(marked_under(shown, c.statement, c.character));
    EXPECT_THAT(shown, HasSubstr(concat("near\n       character number ", qvaitc(c.character), ".")));
  }
}

}  // namespace
}  // namespace yarv::test

#include "frame/common/zgbas1.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {
namespace {

void give_parameter(int digit, const std::string& value) {
  zgbas1::cmfparamset[digit] = true;
  zgbas1::cmfparam[digit] = value;
  zgbas1::lencmfparam[digit] = static_cast<int>(value.size());
}

void ask_for_new_file(const std::string& name) {
  zgbas1::newcmfsetcommandline = true;
  zgbas1::newcmfnamecommandline = name;
}

TEST(CommandFileLoading, PutsInTheParameters) {
  const std::pair<std::string, std::string> cases[] = {
      {"file input = <p1>.har ;", "file input = base.har ;"},
      {"<p1><p0> <p1>", "base0.5 base"},
      {"a<p7>b", "ab"},
      {"<p2> <p1>", "<p2>+<p1> base"},
      {"<p1> ! see the <pdf> or <p0>", "<p1> ! see the <pdf> or 0.5"},
      {"<P1> <p", "<P1> <p"},
  };
  for (const auto& [line, translated] : cases) {
    CommandRun run;
    give_parameter(0, "0.5");
    give_parameter(1, "base");
    give_parameter(2, "<p2>+<p1>");
    run.load(line);
    EXPECT_THAT(qvcm::cmflines, ElementsAre(translated));
    EXPECT_EQ(run.lines_with("Translated line=\"" + translated + "\"").size(), line == translated ? 0u : 1u);
    EXPECT_FALSE(zgbas1::newcmffilewritten);
  }
}

// The length of a value is that of its command-line word less "-pN=": blanks typed before the "=" (in a quoted
// word) are put in after the value, and a value longer than a line is cut to one.
TEST(CommandFileLoading, PutsInAsManyCharactersAsTheValueHas) {
  struct Case {
    std::string value;
    int length;
    std::string translated;
  };
  const Case cases[] = {
      {"abc", 3, "x=abc;"},
      {"abc", 5, "x=abc  ;"},
      {"", 2, "x=  ;"},
      {"abc", 0, "x=;"},
      {"abcdef", 2, "x=ab;"},
  };
  for (const Case& c : cases) {
    CommandRun run;
    zgbas1::cmfparamset[4] = true;
    zgbas1::cmfparam[4] = c.value;
    zgbas1::lencmfparam[4] = c.length;
    run.load("x=<p4>;");
    EXPECT_THAT(qvcm::cmflines, ElementsAre(c.translated)) << c.length;
  }
  CommandRun run;
  zgbas1::cmfparamset[4] = true;
  zgbas1::cmfparam[4] = std::string(600, 'v');
  zgbas1::lencmfparam[4] = 600;
  run.load("! <p4>");
  EXPECT_EQ(run.status.text(), "");
  EXPECT_THAT(qvcm::cmflines, ElementsAre("! " + std::string(510, 'v')));
}

TEST(CommandFileLoading, SaysWhenParametersStandOnlyInCommentsOrNowhere) {
  for (const auto& [line, only_comments] :
       {std::pair{"a ! <p1>", true}, {"a !! <p1>", false}, {"a !!!<p1>", true}}) {
    CommandRun run;
    run.load(line);
    EXPECT_EQ(run.lines_with("No such parameters were found in non-comment").size(), only_comments) << line;
  }
  CommandRun run;
  ask_for_new_file("NEW.CMF");
  EXPECT_EQ(run.load("nir = yes ;"), "NEW.CMF");
  EXPECT_THAT(run.terminal(), HasSubstr("Did not find any parameters <px>"));
}

TEST(CommandFileLoading, WritesTheNewCommandFile) {
  CommandRun run;
  give_parameter(3, "2 4");
  ask_for_new_file("new");
  EXPECT_EQ(run.load("steps = <p3> ;   \n\n! kept\n"), "new.cmf");
  EXPECT_TRUE(zgbas1::newcmffilewritten);
  EXPECT_EQ(read_file("new.cmf"), "steps = 2 4 ;\n\n! kept\n");
  EXPECT_EQ(unit_of_file("sim.cmf"), 0);
}

TEST(CommandFileLoading, NeverReplacesTheOriginal) {
  CommandRun run;
  ask_for_new_file("./sim");
  run.load("steps = <p3> ;\n");
  EXPECT_EQ(run.status.text(), "E-Output file would replace an input file");
  EXPECT_EQ(read_file("sim.cmf"), "steps = <p3> ;\n");
}

TEST(CommandFileLoading, LimitsOnlyThePartOfALineBeforeItsComment) {
  const std::string longest(500, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {longest, ""},
      {longest + "!" + longest, ""},
      {longest + "x", "E-Line too long"},
      {"shock a = 1" + std::string(510, ' ') + "2 ;", "E-Line too long"},
      {"<p1> ;", "E-New Line too long after command-line parameter substitution"},
      {"; ! <p1>", ""},
  };
  for (const auto& [line, reason] : cases) {
    CommandRun run;
    give_parameter(1, longest);
    run.load(line);
    EXPECT_EQ(run.status.text(), reason) << line;
  }
}

TEST(CommandFileLoading, RefusesFilesThatCannotBeOpenedOrNamed) {
  CommandRun run;
  zgrwcmf("missing.cmf", run.status);
  EXPECT_EQ(run.status.text(), "E-Could not open original Command file");
  run.status.clear();
  ask_for_new_file(std::string(509, 'n'));
  run.load("");
  EXPECT_EQ(run.status.text(), "E-newcmf=filename too long");
}

}  // namespace
}  // namespace yarv::test

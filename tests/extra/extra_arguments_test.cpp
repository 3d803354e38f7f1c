// ALL quantifiers and argument lists of extra WRITE and DISPLAY statements.
#include <cstdlib>
#include <fstream>
#include <map>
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

// Coefficients: 1 V2(REG,REG), 2 V1(REG), 3 I3(REG,REG,REG) integer, 4 VS(SUB), 5 VL(LATER), 6 VR(READ, REG).
struct ArgumentRun : CommandRun {
  explicit ArgumentRun(std::string_view statements) : CommandRun(concat(kFiles, statements)) {
    using namespace dqinc1;
    dqinc5::allig(16, status);
    dqinc5::allrig(16, status);
    dqinc5::allfl(4, status);
    dqinc5::allwr(4, status);
    dqinc5::alltr(2, status);
    dqinc5::allst("p", 10, status);
    zgbas1::zgantermnsing(10, status);  // the set expressions, as the run allocates them
    dqinc5::allss("p", 10, status);
    allcs(6, status);
    allvc(1, status);
    numcs = 6;
    const char* names[] = {"V2", "V1", "I3", "VS", "VL", "VR"};
    const int counts[] = {2, 1, 3, 1, 1, 2};
    csstn = Array<int>(10);
    const int sets[] = {1, 1, 1, 1, 1, 1, 2, 4, 5, 1};
    for (int k = 1; k <= 10; ++k) csstn(k) = sets[k - 1];
    int first = 1;
    for (int cs = 1; cs <= 6; ++cs) {
      csnam(cs) = names[cs - 1];
      csas(cs) = 'a';
      cspostsim(cs) = 'n';
      cstp(cs) = cs == 3 ? 'i' : 'r';
      csnind(cs) = counts[cs - 1];
      csstnp(cs) = first;
      first += counts[cs - 1];
    }
    numvc = 1;
    vcnam(1) = "p";
    vcstat(1) = 'c';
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

TEST(ExtraArguments, AnIndexNameKeepsItsNumberAcrossStatements) {
  ArgumentRun run("xdisplay (all,r,REG) V1(r) ;\nxdisplay (all,s,REG) (all,r,REG) V2(r,s) ;\n");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(dqinc5::numin, 2);
  EXPECT_EQ(dqinc5::innam(1).trimmed(), "r");
  EXPECT_EQ(dqinc5::innam(2).trimmed(), "s");
}

// Every record that the extra statements wrote to the EXS work file, as hexadecimal text, one record after
// another, up to and including the end record.
std::string instruction_bytes() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string all;
  for (int record = 0; record < 400; ++record) {
    InputRecord each(zgun1.exsun);
    if (!each.ok()) break;
    const std::string bytes = each.text(each.remaining());
    for (const char byte : bytes) {
      all += kDigits[static_cast<unsigned char>(byte) >> 4];
      all += kDigits[static_cast<unsigned char>(byte) & 15];
    }
    all += '|';
    if (bytes.substr(4, 2) == "dn") break;
  }
  return all;
}

// The instruction records of writes and displays, walked from the statements' tokens, are compared byte for
// byte with those kept in a file, written when the records were still made without tokens. Two kinds of
// record were changed on purpose when the tokens came: a display with ALL quantifiers names file 0 with a blank
// file kind, and a write of all sets has the number -1 (with 0 the write was refused as a damaged record).
// YARV_WRITE_INSTRUCTION_RECORDS=1 writes the file afresh from what the program writes now.
TEST(ExtraArguments, InstructionRecordsAreThoseKept) {
  const std::string kept_file = source_path("tests/extra/instruction_records.txt");
  const std::vector<std::string> statements = {
      "xdisplay (all,r,REG) V2(\"b\",r) ;",
      "xdisplay (ALL, r, REG) (ALL, s, REG) V2(s, r) #part# ;",
      "xwrite (all,r,REG) V1(r) to file out1 header \"V1R\" ;",
      "xwrite V2(\"a\",\"B\") to terminal ;",
      "xdisplay (all,s,SUB) V2(s,\"a\") ;",
      "xdisplay (all,s,SUB) VS(s) ;",
      "xdisplay VR(\"later\",\"a\") ;",
      "xwrite V2 to file out1 header \"ABCD\" longname \"values\" #info# ;",
      "xwrite v1 to terminal ;",
      "xwrite (set) REG to file out1 header \"SREG\" ;",
      "xwrite (allsets) to file out1 ;",
      "xwrite V1 to file g ;",
      "xwrite V1(\"b\") to file g ;",
      "xwrite (postsim) p to terminal ;",
      "xdisplay V2 #shown# ;",
      "xdisplay (POSTSIM) p ;",
      "xwrite (all,r,SUB) (all,s,REG) V2(r,s) to file out1 header \"V2S\" ;",
      "xwrite I3 to file out1 header \"I3\" ;",
  };
  std::map<std::string, std::string> now;
  for (const std::string& text : statements) {
    ArgumentRun run(text);
    ASSERT_EQ(run.status.text(), "") << text << run.terminal();
    now[text] = instruction_bytes();
  }
  if (const char* write = std::getenv("YARV_WRITE_INSTRUCTION_RECORDS"); write && std::string(write) == "1") {
    std::ofstream out(kept_file);
    for (const std::string& text : statements) out << text << "\t" << now[text] << "\n";
  }
  std::ifstream in(kept_file);
  std::map<std::string, std::string> kept;
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) kept[line.substr(0, tab)] = line.substr(tab + 1);
  }
  ASSERT_EQ(kept.size(), statements.size()) << kept_file;
  for (const std::string& text : statements) EXPECT_EQ(now[text], kept[text]) << text;
}

}  // namespace
}  // namespace yarv::test

#include <cmath>
#include <cstddef>
#include <limits>

#include "frame/common/cplog1.h"
#include "frame/common/rdti.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"
#include "tests/statements/toy_model.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

constexpr int TERMINAL = -1, DATA = 1, TEXT = 2, UPDATED_TEXT = 3;

// The fields of a statement's records; by default a read of all of VAL from header "VAL" of file DATA.
struct Statement {
  std::string igtype = "rd";
  int ig = 1;
  std::string mapping_form = {};
  std::string actp = "s";
  std::string cstp = {};  // by default the type of the coefficient
  int csno = VAL;
  std::vector<int> sets = {COM, REG};
  int flno = DATA;
  int second_flno = 0;  // 0: the updated version NWFLNO+1 of a text file
  std::string file_kind = "h";
  std::string header = "VAL";
  std::string second_header = {};  // by default the header
  std::string long_name = {};
  bool updmod = false;
  std::string inread = "y";
  std::string csiufm = {};  // by default "y" for VAL, the updated coefficient, and "n" for the others
  std::string txoo = "row";
  int readno = 1;
  std::string header_check = "n";
  std::vector<int> selection = {};  // the integers of the element or subset-map record
};

const std::vector<int> kFarmInEu{0, 2, FARM, REG, 1, 0, 1, 1};

class DataStatements : public ToyModel {
 protected:
  DataStatements() {
    dqinc5::allfl(3, status);
    dqinc5::afn(DATA, 1) = "data.har";
    dqinc5::afn(DATA, 2) = "updated.har";
    dqinc5::afn(TEXT, 1) = "data.txt";
    dqinc5::afn(UPDATED_TEXT, 5) = "updated-text.har";
    dqinc5::flfm(DATA) = 'h';
    for (const char* name : {"data.har", "updated.har", "data.txt", "updated-text.har"}) write_file(name, "");
    context.files.rdun = new_unit("READ", status);
    context.files.wrun = new_unit("WRITE", status);
    context.nwflno = TEXT;
    context.frstcl = context.wtupd = context.txlab = true;
    context.kpass = context.npass = context.kattmp = zgpf1.ksint = 1;
  }

  // The records of the statement, in the order in which they stand on the statement file.
  std::vector<OutputRecord> records_of(const Statement& s) {
    const bool integer = s.csno == KIND || s.csno == CUBE;
    const std::string cstp = !s.cstp.empty() ? s.cstp : integer ? "i" : "r";
    if (s.igtype == "rd") dqinc5::csrig(1) = s.csno;
    std::vector<OutputRecord> records;
    records.push_back(OutputRecord::tagged().text(s.igtype).integer(s.ig));
    if (s.igtype == "wm") {
      records.push_back(OutputRecord::tagged()
                            .text(s.mapping_form)
                            .integer(s.csno)
                            .text("MAP", 12)
                            .integer(COM)
                            .integer(REG));
    }
    OutputRecord record = OutputRecord::tagged();
    record.text(s.actp).integer(s.csno).integer(static_cast<int>(s.sets.size())).integers(s.sets);
    record.integer(s.flno).integer(s.second_flno).text(s.file_kind).text(s.header, 4);
    record.text(s.second_header.empty() ? s.header : s.second_header, 4);
    record.integer(static_cast<int>(s.long_name.size())).text(cstp).logical(false);
    record.text(integer ? "KIND" : "VAL", 15).logical(s.updmod).text(s.inread);
    record.text(s.txoo + ",").integer(s.readno);
    record.text(!s.csiufm.empty() ? s.csiufm : s.csno == VAL ? "y" : "n").text("", 81).logical(false).text(s.header_check);
    records.push_back(record);
    if (s.igtype[0] == 'w') records.push_back(OutputRecord::tagged().text(s.long_name));
    if (s.actp != "s") records.push_back(OutputRecord::tagged().integers(s.selection).logical(false));
    return records;
  }

  void add_records(const Statement& s) {
    for (const OutputRecord& record : records_of(s)) add(record);
  }

  ExecutedStatement execute(const Statement& statement) {
    next_case();
    add_records(statement);
    rewind();
    return zgscrs(context, status);
  }

  void run(const Statement& statement) {
    execute(statement);
    EXPECT_EQ(status.text(), "") << terminal();
    EXPECT_TRUE(all_records_consumed());
  }

  // Writes the statement's values, forgets them and reads them back.
  void round_trip(Statement statement) {
    statement.igtype = "wr";
    run(statement);
    close_files();
    std::ranges::fill(coefficients[statement.csno].reals, 0.0f);
    std::ranges::fill(coefficients[statement.csno].integers, 0);
    statement.igtype = "rd";
    run(statement);
    close_files();
  }

  void close_files() {
    if (std::exchange(context.files.lfnord, 0) != 0) clseq(context.files.rdun, "keep", status);
    if (std::exchange(context.files.lfnowr, 0) != 0) clseq(context.files.wrun, "keep", status);
  }

  FoundReals written(std::string_view header) const { return read_reals(context.files.wrun, header); }
};

TEST_F(DataStatements, PartsOfArraysSurviveBothKindsOfFile) {
  const struct {
    const char* actp;
    std::vector<int> selection;
    std::vector<float> after;
  } cases[] = {{"s", {}, {1, 2, 3, 4, 5, 6}},
               {"c", {2, 0}, {0, 2, 0, 0, 5, 0}},
               {"S", kFarmInEu, {0, 0, 0, 4, 0, 6}},
               {"S", {0, 0, ONE, REG, 2, 0, 2, 2, 1}, {1, 0, 0, 4, 0, 0}}};
  for (const auto& [flno, file_kind] : {std::pair{DATA, "h"}, {TEXT, "t"}}) {
    for (const auto& c : cases) {
      write_file(dqinc5::afn(flno, 1).str(), "");
      val() = {1, 2, 3, 4, 5, 6};
      round_trip({.actp = c.actp, .flno = flno, .file_kind = file_kind, .selection = c.selection});
      EXPECT_EQ(val(), c.after) << file_kind << c.actp;
    }
  }
}

TEST_F(DataStatements, PartsOfIntegerArraysSurviveBothKindsOfFile) {
  const struct {
    const char* actp;
    std::vector<int> selection;
    std::vector<int> after;
  } cases[] = {{"s", {}, {7, 8, 9}}, {"c", {2}, {0, 8, 0}}, {"S", {0, FARM, 1, 1, 1}, {7, 0, 9}}};
  for (const auto& [flno, file_kind] : {std::pair{DATA, "h"}, {TEXT, "t"}}) {
    for (const auto& c : cases) {
      write_file(dqinc5::afn(flno, 1).str(), "");
      coefficients[KIND].integers = {7, 8, 9};
      round_trip({.actp = c.actp,
                  .csno = KIND,
                  .sets = {COM},
                  .flno = flno,
                  .file_kind = file_kind,
                  .selection = c.selection});
      EXPECT_EQ(coefficients[KIND].integers, c.after) << file_kind << c.actp;
    }
  }
}

TEST_F(DataStatements, TextFileWithARecordLengthIsAppendedToInLinesOfThatLength) {
  dqinc5::flrls(TEXT) = 17;  // room for one real
  for (const char* layout : {"sso", "row", "col"}) {
    write_file("data.txt", "! kept\n");
    round_trip({.flno = TEXT, .file_kind = "t", .txoo = layout});
    EXPECT_THAT(val(), ElementsAre(1, 2, 3, 4, 5, 6)) << layout;
    EXPECT_EQ(dqinc1::rdtxor(1), *layout);
    const std::string text = read_file("data.txt");
    EXPECT_THAT(text, ::testing::StartsWith("! kept\n"));
    EXPECT_EQ(text.find(";\n1.0000000\n4.0000000\n") != std::string::npos, *layout == 's') << text;
  }
}

TEST_F(DataStatements, TextReadRecordsTheLayoutOfTheFileAndKeepsTheArrayOnFailure) {
  write_file("data.txt", "3 2 col_order;\n10 20 30\n40 50 60\n3 2 row_order;\n1 2\n3 oops\n");
  run({.flno = TEXT, .file_kind = "t"});
  EXPECT_EQ(dqinc1::rdtxor(1), 'c');
  execute({.flno = TEXT, .file_kind = "t"});
  EXPECT_TRUE(status.failed());
  EXPECT_THAT(val(), ElementsAre(10, 20, 30, 40, 50, 60));
}

// A read notes first which values of the array are not numbers already, so that it refuses only those that it
// brings in. Without room for that note the read is not made: it is the read's lack of memory, reported and
// traced by the statement's routine, and the array keeps its values.
TEST_F(DataStatements, NoRoomToNoteTheValuesThatAreNotNumbersYetIsTheReadsLackOfMemory) {
  write_file("data.txt", "3 2 col_order;\n10 20 30\n40 50 60\n");
  val().assign(6, std::numeric_limits<float>::quiet_NaN());
  next_case();
  add_records({.flno = TEXT, .file_kind = "t"});
  rewind();
  // The note grows by doubling: its room for eight positions is the last it asks for.
  const allocations::Refusal refusal =
      allocations::refuse_allocation(8 * sizeof(std::size_t), [&] { zgscrs(context, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)")) << said;
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSCRS)")) << said;
  for (const float value : val()) EXPECT_TRUE(std::isnan(value));
}

// The long name of a header that a write makes is a string of its own, longer here than a string holds without
// memory of its own: the name under which VAL was read for an update-mode write, VAL's label for the default of
// another. It is made before the file is opened. Without room for it the statement fails as its routine's lack
// of memory, reported and traced under that routine's name, and no file is opened.
TEST_F(DataStatements, NoRoomForTheLongNameOfAWriteIsTheStatementsLackOfMemory) {
  context.files.wrfsno = 2;
  dqinc1::rdlnm(1) = "Value of sales as read from the data file";
  dqinc1::cslb(VAL) = "Value of sales of each commodity in each region, at market prices";
  const std::pair<Statement, std::string_view> cases[] = {{{.igtype = "wr", .updmod = true}, dqinc1::rdlnm(1)},
                                                          {{.igtype = "wr"}, dqinc1::cslb(VAL)}};
  for (const auto& [statement, long_name] : cases) {
    SCOPED_TRACE(trimmed(long_name));
    close_files();
    next_case();
    add_records(statement);
    rewind();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        trimmed(long_name).size() + 1, [&] { zgscrs(context, status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)")) << said;
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSCRS)")) << said;
    EXPECT_THAT(said, Not(HasSubstr("Opened"))) << said;
    EXPECT_EQ(context.files.lfnowr, 0);
  }
}

// The layout of a text file is the one its "how much data" line gives, whatever the statement's layout
// says; even a statement's "sse", which no file is read by, is then read and recorded as the file's layout.
TEST_F(DataStatements, TextReadTakesTheLayoutOfTheFileWhateverTheStatementSays) {
  const struct {
    int csno;
    std::vector<int> sets;
    const char* text;
    char layout;
  } cases[] = {{KIND, {COM}, "3 integer;\n7 8 9\n", 'r'},
               {VAL, {COM, REG}, "3 2 col_order;\n10 20 30\n40 50 60\n", 'c'}};
  for (const auto& [csno, sets, text, layout] : cases) {
    SCOPED_TRACE(text);
    write_file("data.txt", text);
    dqinc1::rdtxor(1) = ' ';
    run({.csno = csno, .sets = sets, .flno = TEXT, .file_kind = "t", .txoo = "sse"});
    close_files();
    EXPECT_EQ(dqinc1::rdtxor(1), layout);
  }
  EXPECT_THAT(coefficients[KIND].integers, ElementsAre(7, 8, 9));
  EXPECT_THAT(val(), ElementsAre(10, 20, 30, 40, 50, 60));
}

TEST_F(DataStatements, ElementsAreCheckedOnlyInTheFirstSubinterval) {
  run({.igtype = "wr"});
  close_files();
  dqinc3::stel(2) = "bikes";
  execute({});
  EXPECT_TRUE(status.failed());
  zgpf1.ksint = 2;
  run({});
}

TEST_F(DataStatements, MissingHeaderIsAnErrorUnlessTheReadIsConditional) {
  run({.igtype = "wr", .header = "ELSE"});
  close_files();
  dqinc1::echo1 = true;
  run({.header_check = "y"});
  EXPECT_THAT(terminal(), HasSubstr(R"([Header "VAL" does not exist so nothing read.])"));
  execute({});
  EXPECT_TRUE(status.failed());
}

TEST_F(DataStatements, LaterPassesTakeTheUpdatedValuesInsteadOfTheFile) {
  context.frstcl = false;
  context.kpass = 2;
  run({.csno = SCALE, .sets = {}});
  run({.actp = "S", .selection = kFarmInEu});
  EXPECT_THAT(val(), ElementsAre(1, 2, 3, 104, 5, 106));
  EXPECT_EQ(context.files.lfnord, 0);
}

TEST_F(DataStatements, FirstPassOfALaterCalculationOnlyEchoesTheReadOfAParameter) {
  context.frstcl = false;
  dqinc1::echo1 = true;
  run({.csno = SCALE, .sets = {}});
  EXPECT_THAT(terminal(), HasSubstr("Reading '"));
  EXPECT_EQ(context.files.lfnord, 0);
  run({.inread = "n"});
  EXPECT_EQ(terminal(), "");
  EXPECT_THAT(val(), ElementsAre(1, 2, 3, 4, 5, 6));
}

// A read's pass flag is 'y', 'f' or 'n'; in the first pass of the run only a 'y' read is carried out, and the
// others still have their records taken.
TEST_F(DataStatements, AReadFlaggedFIsTakenAsOneThatIsNotDoneInTheFirstPass) {
  dqinc1::echo1 = true;
  const std::vector<float> before = val();
  for (const char* flag : {"f", "n"}) {
    SCOPED_TRACE(flag);
    run({.inread = flag});
    EXPECT_EQ(terminal(), "");
    EXPECT_EQ(val(), before);
  }
  execute({.inread = "x"});
  EXPECT_EQ(status.text(), "E-Unexpected INREAD");
}

TEST_F(DataStatements, PromptsReachTheTerminalWhileOutputGoesToTheLogAlone) {
  qvscmf(true);
  qvslog(true, open_unit("run.log", "new"), 'l', status);
  dqinc1::echo1 = true;
  for (const char* answer : {"2.5\n", ""}) {
    type(answer);
    execute({.csno = SCALE, .sets = {}, .flno = TERMINAL, .file_kind = "t"});
    EXPECT_EQ(status.failed(), *answer == '\0');
    EXPECT_THAT(coefficients[SCALE].reals, ElementsAre(2.5f));
    EXPECT_THAT(terminal(), HasSubstr("Reading '"));
    EXPECT_EQ(qvlog().mode, 'l');
  }
  write_file("data.txt", "1 real;\n3.5\n");
  run({.csno = SCALE, .sets = {}, .flno = TEXT, .file_kind = "t"});
  EXPECT_EQ(terminal(), "");
}

TEST_F(DataStatements, ValuesTypedAreKeptAfterTheLogModeIsTheRunsAgain) {
  qvscmf(true);
  qvslog(true, open_unit("run.log", "new"), 'l', status);
  rdti.unit = open_header_file("typed.har", "new");
  dqinc1::echo1 = true;
  zgprei.prelim = true;
  context.kpass = 0;
  type("2.5\n");
  run({.csno = SCALE, .sets = {}, .flno = TERMINAL, .file_kind = "t"});
  EXPECT_THAT(terminal(), HasSubstr("Reading '"));
  EXPECT_THAT(terminal(), Not(HasSubstr(R"(header "0001")"))) << "the keeping goes to the LOG file alone";
  clseq(qvlog().unit, "keep", status);
  EXPECT_THAT(read_file("run.log"), HasSubstr(R"(header "0001")"));
  EXPECT_EQ(read_reals(rdti.unit, "0001").details.long_name, "Read number 0001 from terminal");
}

// The values typed in the preliminary pass are kept on their file before they are placed in the array: when they
// cannot be written there (the file is open for reading only), the read fails through the writer, and the array
// keeps the values that it had.
TEST_F(DataStatements, ValuesTypedThatCannotBeKeptLeaveTheArrayAsItWas) {
  write_file("typed.har", "");
  rdti.unit = open_header_file("typed.har", "old");
  zgprei.prelim = true;
  context.kpass = 0;
  type("2.5\n");
  execute({.csno = SCALE, .sets = {}, .flno = TERMINAL, .file_kind = "t"});
  EXPECT_EQ(status.text(), "E-WRITE ERROR");
  const std::vector<std::string> traced = traced_routines(terminal());
  ASSERT_GE(traced.size(), 2u);
  EXPECT_THAT(std::vector(traced.end() - 2, traced.end()), ElementsAre("PUT7R", "ZGSCRS"));
  EXPECT_THAT(coefficients[SCALE].reals, ElementsAre(0.5f));
}

TEST_F(DataStatements, DisplaysAndWritesOfSetsOrInGamsFormReachTheirWriters) {
  struct Case {
    Statement statement;
    const char* file;  // null: the terminal, where the Display file is in these tests
    const char* shows;
  };
  const Case cases[] = {
      {{.igtype = "ds", .actp = "S", .selection = kFarmInEu},
       nullptr,
       R"(Display of the VAL(FARM,"eu") part of)"},
      {{.igtype = "ds", .csno = -PRICE}, nullptr, "Display of (all of) 'VAL(COM,REG)'."},
      {{.igtype = "wr", .flno = TEXT, .file_kind = "g"}, "data.txt", R"("gas"."eu"    0.600000000000E+01)"},
      {{.igtype = "wr", .cstp = "s", .csno = -REG, .sets = {}}, nullptr, "2 character strings"},
      {{.igtype = "wr", .cstp = "S", .csno = -1, .sets = {}},
       nullptr,
       "(Writing all sets with known elements.)"}};
  for (const auto& [statement, file, shows] : cases) {
    zgprei.prelim = true;
    run(statement);
    zgprei.prelim = false;
    execute(statement);
    EXPECT_FALSE(status.failed()) << shows << ": " << status.text();
    EXPECT_THAT(file ? read_file(file) : terminal(), HasSubstr(shows));
  }
}

TEST_F(DataStatements, ValuesTypedInThePreliminaryPassAreNotAskedForAgain) {
  rdti.unit = open_header_file("typed.har", "new");
  const Statement read{.csno = SCALE, .sets = {}, .flno = TERMINAL, .file_kind = "t"};
  zgprei.prelim = true;
  context.kpass = 0;
  type("2.5\n");
  run(read);
  EXPECT_EQ(read_reals(rdti.unit, "0001").details.long_name, "Read number 0001 from terminal");

  zgprei = {.sized = true};
  context.kpass = 1;
  coefficients[SCALE].reals = {0.0f};
  run(read);
  EXPECT_THAT(coefficients[SCALE].reals, ElementsAre(2.5f));
}

TEST_F(DataStatements, LongNamesComeFromTheRecordTheReadOrTheLabel) {
  const auto long_name = [this](Statement statement) {
    statement.igtype = "wr";
    statement.ig = kToyStatements;
    close_files();
    write_file("data.har", "");
    run(statement);
    return written("VAL").details.long_name;
  };
  EXPECT_EQ(long_name({.long_name = "Given"}), "Given");
  EXPECT_EQ(long_name({.long_name = " % Blank long name %"}), "VAL");
  EXPECT_EQ(long_name({}), "value of sales");

  using namespace dqinc1;
  rdfln(1) = DATA;
  rdinit(1) = 'y';
  rdcsn(1) = VAL;
  rdarg(1, 1) = COM;
  rdarg(1, 2) = REG;
  rdlnm(1) = "As read";
  EXPECT_EQ(long_name({}), "As read");
  EXPECT_EQ(long_name({.actp = "S", .selection = kFarmInEu}), "VAL(FARM:\"eu\") value of sales");
}

TEST_F(DataStatements, MappingsAreWrittenAsNamesOfCheckedValues) {
  const Statement write{.igtype = "wm", .ig = 4, .mapping_form = "c", .csno = KIND, .sets = {COM}};
  const ExecutedStatement executed = execute(write);
  EXPECT_TRUE(executed.iswr);
  EXPECT_EQ(executed.wrig, 4);
  std::vector<ElementName> names(3);
  EXPECT_EQ(trimmed(getcvc(context.files.wrun, "VAL", names, 1, 3, 12, status)),
            "Mapping MAP from COM(3) to REG(2)");
  EXPECT_THAT(names, ElementsAre("eu", "usa", "eu"));

  coefficients[KIND].integers[1] = 3;
  execute(write);
  EXPECT_EQ(status.text(), "E-Value out of range in mapping MAP");
}

// A mapping written as names at a fixed element of its domain gives the image of that element, on a Header
// Array file as on a text file: KIND maps food, cars and gas to eu, usa and eu.
TEST_F(DataStatements, AMappingAtOneElementIsWrittenAsTheNameOfThatElementsImage) {
  const std::pair<int, const char*> cases[] = {{1, "eu"}, {2, "usa"}, {3, "eu"}};
  for (const auto& [element, image] : cases) {
    SCOPED_TRACE(element);
    close_files();
    write_file("data.har", "");
    run({.igtype = "wm", .mapping_form = "c", .actp = "c", .csno = KIND, .sets = {COM}, .selection = {element}});
    std::vector<ElementName> names(1);
    getcvc(context.files.wrun, "VAL", names, 1, 1, 12, status);
    EXPECT_EQ(status.text(), "");
    EXPECT_THAT(names, ElementsAre(image));
  }
}

TEST_F(DataStatements, IntegersOfThreeDimensionsAreWrittenAsRealsAndNeverRead) {
  run({.igtype = "wr", .csno = CUBE, .sets = {COM, REG, NUM}});
  EXPECT_EQ(written("VAL").values.back(), 12.0f);
  close_files();
  execute({.csno = CUBE, .sets = {COM, REG, NUM}});
  EXPECT_EQ(status.text(), "E-Int coeffs read must have dim at most 2 here");
}

TEST_F(DataStatements, PassDecidesWhichWritesAreDone) {
  const struct {
    const char* pass;
    std::vector<bool*> flags;
    bool first;
    bool to_file;
    bool to_terminal;
  } cases[] = {{"first", {}, true, true, true},
               {"later", {}, false, false, true},
               {"preliminary", {&zgprei.prelim}, true, false, true},
               {"post-simulation 1", {&zgpostsim1.postsimpass1}, true, false, false},
               {"post-simulation 3", {&zgpostsim1.postsimpass3}, false, true, true},
               {"approximate run", {&cplog1.approx_run, &context.wtalls}, true, false, true},
               {"accurate run", {&cplog1.accurate_run}, false, true, true}};
  for (const auto& c : cases) {
    for (bool* flag : c.flags) *flag = true;
    context.frstcl = c.first;
    run({.igtype = "wr"});
    EXPECT_EQ(context.files.lfnowr == DATA, c.to_file) << c.pass;
    run({.igtype = "wr", .flno = TERMINAL, .file_kind = "t"});
    EXPECT_EQ(!terminal().empty(), c.to_terminal) << c.pass;
    close_files();
    for (bool* flag : c.flags) *flag = false;
  }
}

TEST_F(DataStatements, UpdatedDataGoToTheUpdatedVersionOfTheirFile) {
  context.files.wrfsno = 2;
  dqinc1::rdlnm(1) = "As read";
  run({.igtype = "wr", .updmod = true});
  run({.igtype = "wr", .csno = SCALE, .sets = {}, .header = "PARM", .updmod = true});
  EXPECT_EQ(file_name_of(context.files.wrun), "updated.har");
  EXPECT_EQ(written("VAL").values, updates[VAL].reals);
  EXPECT_EQ(written("VAL").details.long_name, "As read");
  EXPECT_THAT(written("PARM").values, ElementsAre(0.5f));
  close_files();

  // The values of an initial formula are not needed after the last step, unless the user wants them.
  const Statement initial_formula{.igtype = "wr", .flno = 0, .file_kind = "t", .updmod = true, .inread = "n"};
  run(initial_formula);
  EXPECT_EQ(context.files.lfnowr, 0);
  // Skipped or not, its target is checked.
  Statement misplaced = initial_formula;
  misplaced.second_flno = UPDATED_TEXT + 1;
  execute(misplaced);
  EXPECT_EQ(status.text(), "E-Unexpected NWFLNO");
  EXPECT_TRUE(all_records_consumed());
  next_case();
  context.suiopt = true;
  run(initial_formula);
  close_files();

  zgpf1.ksint = 2;
  context.rdupd = true;
  context.files.rdfsno = 5;
  run({.flno = 0, .file_kind = "t", .inread = "n"});
  EXPECT_EQ(val(), updates[VAL].reals);
}

// From the second pass on, a read of text data takes the second header of the file that holds their updated
// copy; a read of a Header Array file keeps its own file and header.
TEST_F(DataStatements, UpdatedCopiesOfTextDataAreReadByTheSecondHeaderOfTheRecord) {
  context.files.wrfsno = 5;
  run({.igtype = "wr", .flno = UPDATED_TEXT, .header = "SECH"});
  close_files();
  const std::vector<float> kept = val();
  context.rdupd = true;
  context.files.rdfsno = 5;
  zgpf1.ksint = 2;
  const Statement cases[] = {
      {.flno = TEXT, .file_kind = "t", .header = "NONE", .second_header = "SECH"},
      {.flno = UPDATED_TEXT, .second_flno = DATA, .header = "SECH", .second_header = "NONE"}};
  for (const Statement& statement : cases) {
    std::ranges::fill(val(), 0.0f);
    run(statement);
    EXPECT_EQ(file_name_of(context.files.rdun), "updated-text.har") << statement.file_kind;
    EXPECT_EQ(val(), kept) << statement.file_kind;
    close_files();
  }
}

// In update mode a post-simulation coefficient is never written; an updated one gets its updated values under the
// label when its read stored no long name; an integer parameter goes out as an integer header of its own values.
TEST_F(DataStatements, UpdateModeWritesSkipPostSimulationArraysAndNameTheRestByTheirLabel) {
  context.files.wrfsno = 2;
  run({.igtype = "wr", .csno = LATE, .sets = {REG}, .header = "LATE", .updmod = true});
  EXPECT_EQ(context.files.lfnowr, 0);

  dqinc1::rdlnm(1) = "";
  run({.igtype = "wr", .updmod = true});
  run({.igtype = "wr", .csno = KIND, .sets = {COM}, .header = "KIND", .updmod = true});
  EXPECT_EQ(file_name_of(context.files.wrun), "updated.har");
  EXPECT_EQ(written("VAL").values, updates[VAL].reals);
  EXPECT_EQ(written("VAL").details.long_name, "value of sales");
  std::array<int, 3> kinds{};
  getimc(context.files.wrun, "KIND", kinds, {3, 1}, {3, 1}, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(kinds, ElementsAre(2, 1, 2));
}

// An update-mode write of a coefficient marked as updated takes its updated values; one that has none, because it
// is an integer coefficient, is refused, not written with its current values in their place.
TEST_F(DataStatements, UpdateModeWriteOfAnIntegerMarkedAsUpdatedIsRefused) {
  context.files.wrfsno = 2;
  dqinc1::csiufm(KIND) = 'y';
  execute({.igtype = "wr", .csno = KIND, .sets = {COM}, .header = "KIND", .updmod = true, .csiufm = "y"});
  EXPECT_EQ(status.text(), "E-Invalid call with WriteUpdatedValues true");
  EXPECT_TRUE(all_records_consumed());
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("ZGWCVVA"));
  EXPECT_THAT(output, HasSubstr("ZGSCRS"));
  status.clear();
  ASSERT_NE(context.files.lfnowr, 0);
  EXPECT_FALSE(ps4bfsbs(context.files.wrun, "KIND", status)) << "the current values were written";
  EXPECT_EQ(status.text(), "");
}

// A line about a statement that the LOG does not take fails the statement through the line's own writer.
TEST_F(DataStatements, AnEchoThatCannotBeWrittenIsTracedThroughItsWriter) {
  open_unit("run.log", "new");
  struct Case {
    Statement statement;
    bool echo;
    bool first_calculation;
  };
  const Case cases[] = {
      {{.csno = SCALE, .sets = {}}, true, false},  // Reading, in a later calculation
      {{.igtype = "wr"}, true, true},              // Writing
      {{.igtype = "ds"}, true, true},              // Displaying
      {{.igtype = "wr", .csno = CUBE, .sets = {COM, REG, NUM}}, false, true},  // written as real numbers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement.igtype);
    status.clear();
    close_files();
    dqinc1::echo1 = c.echo;
    context.frstcl = c.first_calculation;
    qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
    ASSERT_FALSE(status.failed()) << status.text();
    terminal();
    execute(c.statement);
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    const std::vector<std::string> traced = traced_routines(terminal());
    ASSERT_GE(traced.size(), 3u);
    EXPECT_THAT(std::vector(traced.begin(), traced.begin() + 3), ElementsAre("QVTOW", "QVTOG", "QVTO1"));
  }
}

// A mapping write whose mapping record cannot be read is not reported as a write.
TEST_F(DataStatements, MappingWriteWithoutItsMappingRecordIsNoWrite) {
  const OutputRecord mapping_records[] = {
      OutputRecord::tagged().text("c"),
      OutputRecord::tagged().text("c").integer(KIND).text("MAP", 12).integer(9).integer(REG)};
  const char* reasons[] = {"E-Read error", "E-Set number out of range"};
  for (std::size_t k = 0; k < std::size(reasons); ++k) {
    next_case();
    add(OutputRecord::tagged().text("wm").integer(4));
    add(mapping_records[k]);
    rewind();
    const ExecutedStatement executed = zgscrs(context, status);
    EXPECT_EQ(status.text(), reasons[k]);
    EXPECT_FALSE(executed.iswr) << reasons[k];
    EXPECT_EQ(executed.wrig, 0) << reasons[k];
  }
}

TEST_F(DataStatements, FaultyRecordsAreRefusedBeforeAnythingIsRead) {
  std::vector<int> sixty_one_maps{0, 0, FARM, REG, 61, 0, 61};
  sixty_one_maps.resize(68, 1);
  // Sixty maps are allowed; these do not lead from FARM to COM.
  std::vector<int> sixty_maps{0, 0, FARM, REG, 60, 0, 60};
  sixty_maps.resize(67, 1);
  const std::pair<Statement, const char*> cases[] = {
      {{.igtype = "xx"}, "E-Unexpected IGTYPE:xx"},
      {{.ig = 5}, "E-IG out of range"},
      {{.actp = "x"}, "E-Unexpected ACTP"},
      {{.igtype = "wr", .cstp = "x"}, "E-Unexpected CSTP"},
      {{.csno = 6}, "E - csno out of range"},
      {{.igtype = "ds", .csno = -3}, "E - vcno out of range"},
      {{.sets = std::vector<int>(8, COM)}, "E - MMIND problem"},
      {{.sets = {REG, COM}}, "E-Statement has other type or sets than VAL"},
      {{.flno = 9}, "E-FLNO out of range"},
      {{.updmod = true}, "E-Expect wr or wm in UPDMOD"},
      {{.readno = 2}, "E-READNO out of range"},
      {{.actp = "c", .selection = {4, 0}}, "E-IEINT out of range"},
      {{.actp = "c", .selection = {1}}, "E-Read error"},
      {{.actp = "S", .selection = sixty_one_maps}, "E-MXMPSK too small"},
      {{.actp = "S", .selection = sixty_maps}, "E-Not a subset"},
      {{.actp = "S", .selection = {3, 0, FARM, REG, 1, 0, 1, 1}}, "E-IEINT,NSSMAP error"},
      {{.actp = "S", .selection = {0, 0, FARM, REG, 1, 0, 2, 1, 1}}, "E--TYPE: 1  POSITION: 123"},
      // A negative count of maps names none, and the maps of the arguments cannot add up to it.
      {{.actp = "S", .selection = {0, 0, FARM, REG, 1, 0, -1}}, "E--TYPE: 1  POSITION: 123"},
      // The map of an argument at a (negative) element belongs to no argument, even in a read not done now.
      {{.actp = "S", .inread = "n", .selection = {-1, 0, FARM, REG, 1, 0, 1, 1}}, "E--TYPE: 1  POSITION: 154"},
      {{.actp = "S", .selection = {0, 0, 9, REG, 1, 0, 1, 1}}, "E-Set number out of range"},
      {{.actp = "S", .selection = {0, 0, ONE, REG, 1, 0, 1, 2}}, "E-Not a subset"},
      {{.actp = "S", .selection = {0, 0, FARM, REG, 1, 0, 1, 7}}, "E-Not a subset"}};
  for (const auto& [statement, reason] : cases) {
    execute(statement);
    EXPECT_EQ(status.text(), reason);
    EXPECT_EQ(context.files.lfnord, 0) << reason;
  }
  dqinc1::csiufm(VAL) = 'n';
  execute({});
  EXPECT_EQ(status.text(), "E-Statement has another CSIUFM than VAL");
}

// The update memory exists once the statement's file is chosen, before the sizes of its sets are looked at.
TEST_F(DataStatements, TheUpdateMemoryIsMadeBeforeTheSizesOfTheSetsAreChecked) {
  ASSERT_FALSE(dqinc7::ucmem.allocated());
  dqinc5::ssz(REG) = -1;
  execute({});
  EXPECT_EQ(status.text(), "E-Unexpected SSZ");
  EXPECT_TRUE(dqinc7::ucmem.allocated());
}

// Only a statement's first records (its key, and a mapping's record) may be missing at the end of the statement
// file; a record missing after them is a read error of that file.
TEST_F(DataStatements, ARecordMissingAfterTheFirstRecordsIsAReadError) {
  const Statement mapping_write{.igtype = "wm", .mapping_form = "c", .csno = KIND, .sets = {COM}};
  const std::pair<Statement, std::size_t> cases[] = {
      {{}, 1},                                                          // the statement record
      {mapping_write, 2},                                               // the same after a mapping record
      {{.igtype = "wr"}, 2},                                            // the long-name record
      {{.actp = "c", .selection = {0, 1}}, 2},                          // the element record
      {{.actp = "S", .selection = {0, 0, FARM, REG, 1, 0, 1, 1}}, 2}};  // the subset-map record
  for (const auto& [statement, present] : cases) {
    next_case();
    const std::vector<OutputRecord> records = records_of(statement);
    for (std::size_t k = 0; k < present; ++k) add(records[k]);
    rewind();
    zgscrs(context, status);
    EXPECT_EQ(status.text(), "E-Read error") << statement.igtype << " " << statement.actp << " " << present;
    EXPECT_THAT(terminal(), HasSubstr("**STOP since error during read from unit number")) << statement.igtype;
  }
  // Without the mapping record, and without any record, the statement file has ended.
  for (const std::size_t present : {1, 0}) {
    next_case();
    if (present == 1) add(records_of(mapping_write).front());
    qvwndf(context.axsun, status);
    rewind();
    zgscrs(context, status);
    EXPECT_EQ(status.text(), "E--END OF FILE DURING READ") << present;
  }
}

// The memory for a record of the statement file is asked for as the record is read: when it is refused, for any
// record of the statement, that is the lack of memory that it is, not a read error, under this routine's trace.
TEST_F(DataStatements, NoRoomForARecordOfTheStatementIsALackOfMemory) {
  const std::pair<Statement, std::size_t> cases[] = {
      {{}, 1},                                                  // the statement record
      {{.igtype = "wr", .long_name = std::string(70, 'n')}, 2},  // the long-name record
      {{.actp = "S", .selection = kFarmInEu}, 2}};              // the subset-map record
  for (const auto& [statement, refused] : cases) {
    next_case();
    const std::vector<OutputRecord> records = records_of(statement);
    for (const OutputRecord& record : records) add(record);
    rewind();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        records[refused].bytes().size() + 1, [&] { zgscrs(context, status); });
    EXPECT_TRUE(refusal.used) << refused;
    EXPECT_FALSE(refusal.thrown) << refused;
    EXPECT_EQ(status.text(), "E-Insufficient memory") << refused;
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)")) << said;
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSCRS)")) << said;
  }
}

// Of a long name only the 70 characters kept are copied out of its record: a longer one, which only a damaged
// file holds, is not copied whole first, so that copy cannot fail.
TEST_F(DataStatements, OnlyTheKeptCharactersOfALongNameAreCopiedOutOfItsRecord) {
  std::string given(1000, 'x');
  given.replace(0, 9, "Kept part");
  next_case();
  add_records({.igtype = "wr", .ig = kToyStatements, .long_name = given});
  rewind();
  const allocations::Refusal refusal =
      allocations::refuse_allocation(given.size() + 1, [&] { zgscrs(context, status); });
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "") << take_terminal();
  EXPECT_TRUE(all_records_consumed());
  EXPECT_EQ(written("VAL").details.long_name, given.substr(0, 70));
}

TEST_F(DataStatements, MappingsOnTextFilesAreWrittenWholeOrAsLinesOfNames) {
  Statement write{
      .igtype = "wm", .mapping_form = "c", .csno = KIND, .sets = {COM}, .flno = TEXT, .file_kind = "t"};
  run(write);
  write.actp = "c";
  write.selection = {2};
  run(write);
  close_files();
  EXPECT_THAT(read_file("data.txt"), HasSubstr("Mapping MAP from COM(3) to REG(2)"));
  EXPECT_THAT(read_file("data.txt"), ::testing::ContainsRegex("1 strings length 12 ;\n ?usa\n"));
}

// The whole mapping goes to the text writer in the form that its record names; a form it does not know is refused.
TEST_F(DataStatements, MappingsOnTextFilesTakeTheFormOfTheirRecord) {
  const std::pair<const char*, const char*> cases[] = {{"c", ""}, {"i", ""}, {"x", "E-Unexpected WRTP"}};
  for (const auto& [form, reason] : cases) {
    write_file("data.txt", "");
    execute({.igtype = "wm", .mapping_form = form, .csno = KIND, .sets = {COM}, .flno = TEXT, .file_kind = "t"});
    EXPECT_EQ(status.text(), reason) << form;
    close_files();
    EXPECT_EQ(read_file("data.txt").find("Mapping MAP from COM(3) to REG(2)") != std::string::npos, *reason == '\0')
        << form;
  }
}

// An integer coefficient goes to a Header Array file through the writer of a matrix declared by its counts, for
// a whole array and for a part gathered from it; the trace names that writer when its echo cannot be written.
TEST_F(DataStatements, IntegerHeadersAreWrittenAsDeclaredMatrices) {
  open_unit("run.log", "new");
  const struct {
    const char* actp;
    std::vector<int> selection;
  } cases[] = {{"s", {}}, {"S", {0, FARM, 1, 1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actp);
    status.clear();
    close_files();
    qvseha("on", status);
    qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
    ASSERT_FALSE(status.failed()) << status.text();
    terminal();
    execute({.igtype = "wr", .actp = c.actp, .csno = KIND, .sets = {COM}, .header = "KIND",
             .selection = c.selection});
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    const std::vector<std::string> traced = traced_routines(terminal());
    ASSERT_GE(traced.size(), 3u);
    EXPECT_THAT(std::vector(traced.end() - 3, traced.end()), ElementsAre("PUTIS", "PUTIM", "ZGSCRS"));
  }
}

// In the first pass of the approximate complementarity run a write to a Header Array file, which the accurate run
// makes, needs WTALLS to be skipped; a write to a text file is made.
TEST_F(DataStatements, TheApproximateRunLeavesHeaderArrayWritesOnlyWithWtalls) {
  cplog1.approx_run = true;
  execute({.igtype = "wr"});
  EXPECT_EQ(status.text(), "E-Expect WTALLS to be true");
  EXPECT_EQ(traced_routines(terminal()), std::vector<std::string>{"ZGSCRS"});
  EXPECT_EQ(context.files.lfnowr, 0);
  status.clear();
  run({.igtype = "wr", .flno = TEXT, .file_kind = "t"});
  close_files();
  EXPECT_THAT(read_file("data.txt"), HasSubstr("3 2  real row_order;"));
}

// An integer coefficient of three arguments is written whole as real numbers, after a line that says so; a part
// of it is refused; a display shows it as integers.
TEST_F(DataStatements, IntegersOfThreeDimensionsAreWrittenWholeAsRealsAndDisplayedAsIntegers) {
  const Statement cube{.csno = CUBE, .sets = {COM, REG, NUM}, .flno = TEXT, .file_kind = "t"};
  Statement write = cube;
  write.igtype = "wr";
  run(write);
  close_files();
  EXPECT_THAT(terminal(), HasSubstr(" !  [Writing values of this integer coefficient as real numbers.]"));
  EXPECT_THAT(read_file("data.txt"), HasSubstr("12.0"));

  write.actp = "c";
  write.selection = {0, 0, 1};
  execute(write);
  EXPECT_EQ(status.text(), "E-Only simple write of int coeff of dim 3 plus allowed");
  EXPECT_THAT(terminal(), Not(HasSubstr("[Writing values of this integer coefficient")));

  status.clear();
  Statement display = cube;
  display.igtype = "ds";
  run(display);
  const std::string shown = terminal();
  EXPECT_THAT(shown, Not(HasSubstr("real numbers")));
  EXPECT_THAT(shown, Not(HasSubstr("12.0")));
  EXPECT_THAT(shown, HasSubstr("12"));
}

// With the echo on, a write of one set names the set's statement; a write of all sets has no line of its own,
// only that of the writer of all sets.
// The array of a display, or of a write whose values do not go to the value writer, is looked up before anything
// is opened, echoed or written for it: one that is missing stops the statement with its file unopened, and no
// echo or heading shown.
TEST_F(DataStatements, TheArrayIsLookedUpBeforeTheFileIsOpenedOrTheStatementEchoed) {
  dqinc1::echo1 = true;
  coefficients.erase(VAL);
  coefficients.erase(KIND);
  const std::pair<Statement, const char*> cases[] = {
      {{.igtype = "wr", .flno = TEXT, .file_kind = "t"}, "VAL"},
      {{.igtype = "wr", .csno = KIND, .sets = {COM}}, "KIND"},
      {{.igtype = "wr", .csno = KIND, .sets = {COM}, .updmod = true}, "KIND"},
      {{.igtype = "ds"}, "VAL"}};
  for (const auto& [statement, name] : cases) {
    SCOPED_TRACE(statement.igtype + statement.file_kind + (statement.updmod ? " update" : ""));
    close_files();
    execute(statement);
    EXPECT_EQ(status.text(), concat("E-Array of ", name, " is not allocated"));
    const std::string shown = terminal();
    EXPECT_THAT(shown, Not(HasSubstr("Opened"))) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("Writing"))) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("Displaying"))) << shown;
    EXPECT_EQ(context.files.lfnowr, 0);
  }
  EXPECT_EQ(read_file("data.txt"), "");
}

// So is the array of a read: one that is missing stops the read before its file is opened, its header is looked
// for or the statement is echoed.
TEST_F(DataStatements, TheArrayOfAReadIsLookedUpBeforeItsFileIsOpenedOrTheStatementEchoed) {
  dqinc1::echo1 = true;
  coefficients.erase(VAL);
  coefficients.erase(SCALE);
  const std::pair<Statement, const char*> cases[] = {
      {{}, "VAL"},
      {{.header_check = "y"}, "VAL"},
      {{.flno = TEXT, .file_kind = "t"}, "VAL"},
      {{.csno = SCALE, .sets = {}, .flno = TERMINAL, .file_kind = "t"}, "SCALE"}};
  for (const auto& [statement, name] : cases) {
    SCOPED_TRACE(concat(name, " ", statement.file_kind, statement.header_check));
    close_files();
    execute(statement);
    EXPECT_EQ(status.text(), concat("E-Array of ", name, " is not allocated"));
    const std::string shown = terminal();
    EXPECT_THAT(shown, Not(HasSubstr("Opened"))) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("Reading"))) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("does not exist"))) << shown;
    EXPECT_EQ(context.files.lfnord, 0);
  }
}

// A display copies each table of the coefficient into a work array of the table's size, here the six reals of
// VAL(COM,REG). Without that room the display fails under the printing routine's name, and the trace goes on
// through the display writer to this statement's routine.
TEST_F(DataStatements, ADisplayWithoutRoomForItsTableFailsThroughItsTrace) {
  next_case();
  add_records({.igtype = "ds"});
  rewind();
  const allocations::Refusal refusal =
      allocations::refuse_allocation(6 * sizeof(float), [&] { zgscrs(context, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)")) << said;
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: WR7DMT)\n   (E-Insufficient memory)\n"
                              "   (ERROR RETURN FROM ROUTINE: ZGDSP)\n   (ERROR RETURN FROM ROUTINE: ZGSCRS)\n"))
      << said;
}

TEST_F(DataStatements, OnlyAWriteOfOneSetIsEchoed) {
  dqinc1::echo1 = true;
  run({.igtype = "wr", .cstp = "s", .csno = -REG, .sets = {}});
  EXPECT_THAT(terminal(), HasSubstr("Writing elements of set 'VAL'"));
  run({.igtype = "wr", .cstp = "S", .csno = -1, .sets = {}});
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("(Writing all sets with known elements.)"));
  EXPECT_THAT(said, Not(HasSubstr("Writing elements")));
  EXPECT_THAT(said, Not(HasSubstr("Writing 'VAL'")));
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// With the debug switch of update mode, each write of updated values is traced before it is carried out.
TEST_F(DataStatements, UpdateModeWritesAreTracedUnderTheirDebugSwitch) {
  context.files.wrfsno = 2;
  run({.igtype = "wr", .updmod = true});
  EXPECT_THAT(terminal(), Not(HasSubstr("ZGSCRS. UPDMOD.")));
  close_files();
  zgdebg::debg(204) = true;
  run({.igtype = "wr", .updmod = true});
  const std::string lines = terminal();
  const std::size_t actp = lines.find("ZGSCRS. UPDMOD. ACTP=");
  const std::size_t name = lines.find("ZGSCRS. UPDMOD. CVNAME=");
  const std::size_t opened = lines.find("(Opened, for writing");
  ASSERT_NE(actp, std::string::npos) << lines;
  ASSERT_NE(name, std::string::npos) << lines;
  ASSERT_NE(opened, std::string::npos) << lines;
  EXPECT_LT(actp, name) << lines;
  EXPECT_LT(name, opened) << lines;
  EXPECT_EQ(written("VAL").values, updates[VAL].reals);
}

}  // namespace
}  // namespace yarv::test

/*
 * Converts numbers, reals, dates, names and words to and from text, and compares each result
 * character by character, since blanks and asterisks in fixed-width texts are part of the result.
 * Most tests are tables of an input with its expected text, walked by one loop. Failures are read
 * from two places that the tests share through their fixture: `status` holds the reason, and the
 * terminal text holds the report and the routine trace. `take_terminal()` also empties that text
 * while `terminal()` leaves it, so a test that expects the same message twice has to clear both
 * the status and the terminal in between.
 */
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <limits>
#include <optional>
#include <tuple>

#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using Conversions = RunTest;

// The calls give the value, the width and the digits, and `edit_g` may take a scale. With eight
// digits `edit_g` stays in fixed form, followed by four blanks, from 0.1 up to below 1e8. Thus
// 12345678 is fixed and 1e8 gets an exponent, and 0.0999999999 is fixed because it rounds to
// 0.10000000. Scale 1 puts one digit before the point: 1e8 gives 1.00000000E+08, while 1e9 without
// it gives 0.10000000E+10. A number that does not fit fills its width with asterisks; -0.25 fits
// in four columns only by dropping its zero. The last column of `rtoch` is blank, or "*" for zero.
TEST_F(Conversions, NumberEdits) {
  const std::pair<std::string, const char*> cases[] = {{edit_g(0.5, 15, 8, 1), " 0.50000000    "},
                                                       {edit_g(0, 15, 8, 1), "  0.0000000    "},
                                                       {edit_g(-1234.5, 15, 8, 1), " -1234.5000    "},
                                                       {edit_g(12345678, 15, 8, 1), "  12345678.    "},
                                                       {edit_g(1e8, 15, 8, 1), " 1.00000000E+08"},
                                                       {edit_g(-0.001, 15, 8, 1), "-1.00000000E-03"},
                                                       {edit_g(0.0999999999, 15, 8), " 0.10000000    "},
                                                       {edit_g(1e9, 15, 8), " 0.10000000E+10"},
                                                       {edit_g(NAN, 5, 1), "  NaN"},
                                                       {edit_f(-INFINITY, 5, 1), " -Inf"},
                                                       {edit_f(-0.25, 4, 2), "-.25"},
                                                       {edit_f(123.456, 5, 2), "*****"},
                                                       {edit_e(0, 10, 3), " 0.000E+00"},
                                                       {edit_i(-12, 4), " -12"},
                                                       {edit_i(12345, 4), "****"},
                                                       {rtoch(1234.5f, 1, 9, status), "  1234.5 "},
                                                       {rtoch(-0.25f, 2, 8, status), "  -0.25 "},
                                                       {rtoch(0, 1, 9, status), "     0.0*"},
                                                       {rtoch(1e9f, 1, 9, status), " 1.0E+09 "},
                                                       {qvistc(0), "+0"},
                                                       {qvistc(-7), "-7"},
                                                       {qvaitc(-5), "-5"},
                                                       {qvaitc(-2147483648LL), "-2147483648"},
                                                       {qvpitc(0, status), "0"},
                                                       {qvpitc(2147483647, status), "2147483647"}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

// Too many decimals for the width is told first, then too few; the text is blank either way.
TEST_F(Conversions, RealTextOfABadWidth) {
  // The last row breaks both limits at once: -1 decimals is too small in width 9, but in width 1
  // the width is found wanting first, so the order of the two checks is fixed by this row.
  const struct {
    int decimals, width;
    const char* reason;
  } cases[] = {{7, 9, "E-NDEC too large"}, {-1, 9, "E-NDEC too small"}, {-1, 1, "E-NDEC too large"}};
  for (const auto& c : cases) {
    // Clearing here makes the reason compared below that of this call and not of the row before.
    status.clear();
    EXPECT_EQ(rtoch(1.5f, c.decimals, c.width, status), std::string(c.width, ' '));
    EXPECT_EQ(status.text(), c.reason) << c.decimals << " " << c.width;
  }
}

// Memory refused to a text that a conversion makes is that conversion's own failure, with its trace; the case
// translation works in place and needs none.
TEST_F(Conversions, MemoryRefusedToAConversionIsItsOwnFailure) {
  // The results are 40 and 19 characters long, more than the 15 that the GNU library's
  // `std::string` keeps inside itself. With short texts there might be no allocation to refuse,
  // and the count after the inner loop would stay at zero.
  const struct {
    const char* routine;
    std::function<std::string()> convert;
  } cases[] = {{"RTOCH", [&] { return rtoch(1234.5f, 2, 40, status); }},
               {"QVPITC", [&] { return qvpitc(1234567890123456789LL, status); }}};
  for (const auto& c : cases) {
    int refused = 0;
    // Which sizes a conversion asks for depends on the library, so sizes 1 to 100 are refused one
    // at a time, and a size that was not asked for is skipped.
    for (std::size_t size = 1; size <= 100; ++size) {
      SCOPED_TRACE(concat(c.routine, " ", std::to_string(size)));
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.convert(); });
      if (!refusal.used) continue;
      ++refused;
      // The failure has to come back in the status, with the routine's own name in the trace; an
      // exception that leaves the conversion is not accepted.
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_THAT(take_terminal(), HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")));
    }
    // Without this count the test would pass without having checked anything if no allocation had
    // been refused.
    EXPECT_GT(refused, 0) << c.routine;
  }
  for (std::size_t size = 1; size <= 100; ++size) {
    // The text gets its 60 characters before the refusal starts, so its own memory is not what is
    // refused and only the translation is measured.
    std::string text(60, 'a');
    status.clear();
    EXPECT_FALSE(allocations::throws_when_refused(size, [&] { zbtrcs(text, "upper", status); })) << size;
    EXPECT_EQ(text, std::string(60, 'A'));
    EXPECT_TRUE(status.blank()) << status.text();
  }
}

// A negative value for the unsigned writer, or a non-digit for the digit reader, is a fault of the caller.
TEST_F(Conversions, IntegerConversionsRefuseWhatTheirCallersMustNotPass) {
  // A negative value gives an empty text and also raises the internal error flag, which a wrong
  // case type given to `zbtrcs` does not.
  EXPECT_EQ(qvpitc(-1, status), "");
  EXPECT_EQ(status.text(), "E-Negative integer not allowed here");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVPITC)"));
  status.clear();
  // The digit reader does not report overflow: 4294967297 is 2^32 + 1 and comes back as 1.
  // `qvctai` refuses the same text, so a caller that needs the range checked cannot use `qvchti`
  // for it.
  EXPECT_EQ(qvchti("4294967297", status), 1);
  EXPECT_EQ(qvchti("", status), 0);
  EXPECT_TRUE(status.blank());
  // An empty text is 0 without an error, but a blank between digits counts as a character that is
  // not a digit.
  qvchti("1 2", status);
  EXPECT_EQ(status.text(), "E-Character is not a digit");
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVCHTI)"));
}

TEST_F(Conversions, ReadingIntegers) {
  // Trailing blanks and any number of leading zeros are accepted, so the length of the text says
  // nothing about its size: 70 zeros and "42" are 42, while 70 nines are reported as too large.
  EXPECT_EQ(qvctip("2147483647 "), 2147483647);
  EXPECT_EQ(qvctip("00000000000042"), 42);
  EXPECT_EQ(qvctip(std::string(70, '0') + "42"), 42);
  EXPECT_TRUE(qvctip2(std::string(70, '9')).too_large);
  EXPECT_EQ(qvctai("-42"), -42);
  // Only a minus is taken as a sign, and a leading blank is refused. 2147483648 is one above the
  // largest value, and 4294967297 would look like 1 if it were cut to 32 bits.
  for (const char* text : {"", " ", " 1", "12a", "2147483648", "4294967297", "+42", "-", "--1"}) {
    EXPECT_EQ(qvctai(text), std::nullopt) << text;
  }
  EXPECT_EQ(qvctip2("12a").message, "found a which is not a digit");
  EXPECT_EQ(qvctip2("2147483648").message, "largest integer allowed is 2147483647");
  // `valid` speaks of the digits alone. 2147483648 is valid and too large at once, with -1 as its
  // value, so a caller has to look at `too_large` before using the value.
  EXPECT_TRUE(qvctip2("2147483648").valid);
  EXPECT_TRUE(qvctip2("2147483648").too_large);
  EXPECT_EQ(qvctip2("2147483648").value, -1);
  EXPECT_FALSE(qvctip2("12a").valid);
  // An empty text is reported as if a blank had been found, which is why three blanks stand
  // between "found" and "which".
  EXPECT_EQ(qvctip2("").message, "found   which is not a digit");
  // One bad piece refuses the whole list: an empty piece, a comma at the end, or a blank after a
  // comma.
  EXPECT_EQ(qvpli("3,7,10"), (std::vector{3, 7, 10}));
  for (const char* text : {"3,,7", "3,7,", "3, 7"}) EXPECT_EQ(qvpli(text), std::nullopt) << text;
}

TEST_F(Conversions, ReadingReals) {
  // The exponent letter may be E or D in either case, and a digit is needed on only one side of
  // the point.
  const std::pair<const char*, float> good[] = {{"1", 1},        {"-1.5", -1.5f},  {".5", 0.5f},  {"5.", 5},
                                                {"1.5E3", 1500}, {"2d-3", 0.002f}, {"+7e+2", 700}};
  for (const auto& [text, value] : good) EXPECT_EQ(qvchtr(text), value) << text;
  // Several of these would pass a plain `strtof`: "nan", "0x1", and the number at the start of "1
  // 2" or "1e2.5". 1e39 is well formed but above the largest float, about 3.4e38, and gives no
  // value rather than infinity.
  for (const char* text :
       {"", "1.2.3", "1e2e3", "1e2.5", "1e", "-", "1 2", "1-2", ".", "e5", "nan", "0x1", "1e39"}) {
    EXPECT_EQ(qvchtr(text), std::nullopt) << text;
  }
  EXPECT_EQ(qvaprb(false), "");
}

TEST_F(Conversions, Texts) {
  // Quotes come off only as a pair around something: `""` and `"a"b` stay as they are. `qvadqn`
  // adds quotes unless they are there, `qvadqn1` only where a blank makes them necessary. `qvcfe`
  // cuts at the last dot wherever it stands, so "dir.d/run" becomes "dir.log". In the last row the
  // tab is in the first list and turns into a blank, \2 is in the second and stays, and \1 is in
  // neither and becomes "?".
  const std::pair<std::string, const char*> cases[] = {{qvomq(R"("a b"  )"), "a b"},
                                                       {qvomq(R"("")"), R"("")"},
                                                       {qvomq(R"("a"b)"), R"("a"b)"},
                                                       {qvadqn("a "), R"("a")"},
                                                       {qvadqn(R"("a")"), R"("a")"},
                                                       {qvadqn1("a "), "a"},
                                                       {qvadqn1("a b"), R"("a b")"},
                                                       {qvadqn("   "), R"(" ")"},
                                                       {qvadqn1("   "), R"(" ")"},
                                                       {qvadqn1(""), ""},
                                                       {chcs("aB1_["), "Ab1_["},
                                                       {qvcfe("a.b.sti", ".log"), "a.b.log"},
                                                       {qvcfe("run ", ".log"), "run.log"},
                                                       {qvcfe("dir.d/run", ".log"), "dir.log"},
                                                       {qvrmcc2("a\t\1\2", "\t", "\2", '?').text, "a ?\2"}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
  // The significant length leaves out trailing blanks but never falls below 1 for a text that has
  // characters, so a blank name does not turn into an empty one.
  EXPECT_EQ(zbsll("   "), 1);
  EXPECT_EQ(zbsll(""), 0);
  EXPECT_TRUE(icceq2("abc", "ABC  "));
  EXPECT_FALSE(iccheq("abc", "ABC "));
  // "[" and "{" differ by the same single bit as the two cases of a letter, so a comparison that
  // ignored that bit for all characters would wrongly call them equal.
  EXPECT_FALSE(icceq2("[", "{"));
  // A text longer than the fixed size is cut and a shorter one is filled with blanks, without an
  // error.
  EXPECT_EQ(FixedText<3>("abcd").view(), "abc");
  EXPECT_EQ(FixedText<3>("a").view(), "a  ");
}

TEST_F(Conversions, CaseTranslationAndCheckCodes) {
  // The type must be wholly in one case, though blanks may follow it; on a refusal the text stays
  // as it was. An empty text returns before the type is looked at, so even "sideways" gives no
  // error there.
  const struct {
    std::string text;
    std::string_view type;
    std::string_view translated;
    std::string_view reason;
  } translations[] = {{"aB1_c", "upper", "AB1_C", ""},
                      {"aB1_c", "UPPER  ", "AB1_C", ""},
                      {"aB1_c", "lower", "ab1_c", ""},
                      {"aB1_c", "LOWER", "ab1_c", ""},
                      {"aB1_c", "Upper", "aB1_c", "E - Invalid TYPE of case translation"},
                      {"aB1_c", "  ", "aB1_c", "E - Invalid TYPE of case translation"},
                      {"aB1_c", "", "aB1_c", "E - Empty TYPE"},
                      {"", "", "", ""},
                      {"", "sideways", "", ""}};
  // The row is copied, not referenced, because `zbtrcs` changes the text in place.
  for (auto [text, type, translated, reason] : translations) {
    SCOPED_TRACE(concat(text, "/", type));
    status.clear();
    zbtrcs(text, type, status);
    EXPECT_EQ(text, translated);
    EXPECT_EQ(status.text(), reason);
  }
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);

  // The code is read by columns: a letter, two characters of type, and the position from the fifth
  // on. "E 1 110" gives type " 1" and position 110. Once there is a fourth character the longer
  // form is used, even with nothing after it, as for "W 2 ".
  const std::pair<std::string_view, std::string_view> codes[] = {{"", ""},
                                                                 {"E", "E"},
                                                                 {"W1", "W- TYPE:1"},
                                                                 {"E 1", "E- TYPE: 1"},
                                                                 {"E 1 110", "E--TYPE: 1  POSITION: 110"},
                                                                 {"W 2 ", "W--TYPE: 2  POSITION: "}};
  for (const auto& [code, description] : codes) EXPECT_EQ(dcdev(code), description) << code;

  // Replacement stops at the significant length, so trailing blanks survive. An all-blank text has
  // length 1, and therefore only its first blank is replaced.
  const std::pair<std::string, std::string_view> replaced[] = {
      {"a b a  ", "a_b_a  "}, {"   ", "_  "}, {"", ""}};
  for (auto [text, expected] : replaced) {
    qvrcst(text, ' ', '_');
    EXPECT_EQ(text, expected);
  }
  std::string name = "a.b.c";
  qvrcst(name, '.', '/');
  EXPECT_EQ(name, "a/b/c");

  // Characters of the second argument become blanks without being counted. Here \1, the tab and
  // \177 are counted, the carriage return is not, and the first counted one stands at position 2.
  const CleanedText cleaned = qvrmcc("x\1y\tz\177\r", "\r", "");
  EXPECT_EQ(cleaned.text, "x y z  ");
  EXPECT_EQ(std::pair(cleaned.count, cleaned.first_position), std::pair(3, 2));
  // Characters of the third argument are kept, and a count of 0 goes with a first position of 0,
  // as positions start at 1.
  const CleanedText kept = qvrmcc("a\tb", "", "\t");
  EXPECT_EQ(std::tuple(kept.text, kept.count, kept.first_position), std::tuple(std::string("a\tb"), 0, 0));
  EXPECT_EQ(qvomq(R"("ab  )"), R"("ab  )");
  EXPECT_EQ(qvomq(R"(" a"   )"), " a");
}

TEST_F(Conversions, WordsAndComments) {
  std::vector<std::string> words;
  const std::string line = "a=\t\"b; c\" d\"e;";
  // Positions count from 1 and `end` is the last character of the word, so the next search starts
  // one further on. "=" and ";" are words of their own except between quotes, and a quote in the
  // middle of a word, as in d"e, opens nothing.
  for (auto word = qvgnw3(line, 1, "=;", true); word; word = qvgnw3(line, word->end + 1, "=;", true)) {
    words.emplace_back(word->text);
  }
  EXPECT_THAT(words, ElementsAre("a", "=", "\"b; c\"", "d\"e", ";"));
  // An unclosed quote gives no word, just like the end of the line; only the message tells the two
  // apart.
  EXPECT_FALSE(qvgnw3(" \"open", 1, "", true));
  EXPECT_THAT(terminal(), HasSubstr("No matching quote for quote in position 2."));

  // Pairs are taken from the left: in "a!!!b" the first two marks become one "!" and the third
  // starts the comment.
  const std::pair<std::string, const char*> cases[] = {
      {"!a", ""}, {"a !b", "a "}, {"!!a!!", "!a!"}, {"a!!!b", "a!"}};
  for (auto [text, expected] : cases) {
    qvisex(text);
    EXPECT_EQ(text, expected);
  }
}

// The length left counts the blanks before the comment; a doubled "!" at the end of the line is one "!".
TEST_F(Conversions, TheLengthLeftBeforeAComment) {
  const std::pair<std::string, int> cases[] = {{"!x", 0},   {"ab  ! c", 4}, {"!!!x", 1},
                                               {"ab!!", 3}, {"a!!b  ", 5},  {"no comment  ", 12}};
  for (const auto& [line, expected] : cases) {
    std::string text = line;
    // The returned length and the new size must agree, as the text is shortened in place: "a!!b  "
    // has six characters and becomes "a!b  " with five.
    EXPECT_EQ(qvisex(text), expected) << line;
    EXPECT_EQ(std::ssize(text), expected) << line;
  }
}

TEST_F(Conversions, ElementText) {
  const FixedText<12> sets[] = {"REG", "COMM"}, elements[] = {"EU", "USA"};
  const int sizes[] = {2, 5}, addresses[] = {1, 0};
  const char known[] = {'k', 'u'};
  // The address is the place of a set's first element in the joint list, so element 2 of set 1 is
  // entry 1 + 2 - 1 = 2, "USA". Element 0 gives the name of the set, and an element of the set
  // marked 'u' gives its number. Negative ones are numbered within the text, so -7 comes out as %2
  // and not %7.
  EXPECT_EQ(qvses2(std::vector{1, 2, 1, 2, 2}, std::vector{2, 0, -1, 3, -7},
                   {sets, sizes, known, addresses, elements}, ','),
            R"(("USA",COMM,%1,3,%2))");
  // A name that is all blank is shown as one blank.
  const FixedText<12> blank_set[] = {"REG", "COMM", ""}, blank_element[] = {"EU", "USA", ""};
  const int three_sizes[] = {3, 5, 1}, three_addresses[] = {1, 0, 0};
  const char three_known[] = {'k', 'u', 'u'};
  EXPECT_EQ(qvses2(std::vector{1, 3}, std::vector{3, 0},
                   {blank_set, three_sizes, three_known, three_addresses, blank_element}, ':'),
            R"((" ": ))");
}

TEST_F(Conversions, FullPathNames) {
  // A ".." that cannot be taken from the directory (none to cut, or one that ends in "." or "..") stays a
  // step.
  const char* cases[][3] = {{"/home/u/", "x/y", "/home/u/x/y"},
                            {"/home/u", "/tmp/x", "/tmp/x"},
                            {"/home/u", "./../x", "/home/x"},
                            {"/home/u", ".hidden", "/home/u/.hidden"},
                            {"/", "x", "/x"},
                            {"/a", "../../x", "/../x"},
                            {"/home/u", "a//b", "/home/u/a/b"},
                            {"work", "../x", "work/../x"},
                            {"/home/u/.", "../x", "/home/u/./../x"},
                            {"/home/u", "..", "/home/u/.."},
                            {"/home/u", "a/../../b", "/home/b"}};
  // Steps are resolved from left to right: with "a/../../b" the "a" is added and cut, then "u" is
  // cut, which leaves "/home/b". From "/a" the first ".." reaches the root and the second has
  // nothing to cut, so it stays. A final ".." with no slash after it is treated as the name and is
  // kept.
  for (const auto& c : cases) EXPECT_EQ(qvflpn(c[0], c[1], status), c[2]);
  // "/a", a slash and 510 characters make 513, one more than the limit.
  EXPECT_EQ(qvflpn("/a", std::string(510, 'x'), status), "");
  EXPECT_EQ(status.text(), "E-Output name too long");
  EXPECT_THAT(terminal(), HasSubstr("Length 513 of output name is larger than the allowed maximum of 512."));
  // A directory on the way that is too long makes the name too long, even when ".." would shorten it again.
  status.clear();
  // The same message is expected again below, so the earlier one must be gone from the terminal or
  // it would satisfy that check.
  take_terminal();
  const std::string long_step(510, 'x');
  // With 509 characters the directory on the way is exactly 512 long and still fits; one more
  // makes it 513.
  EXPECT_EQ(qvflpn("/a", long_step.substr(0, 509) + "/../y", status), "/a/y");
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(qvflpn("/a", long_step + "/../y", status), "");
  EXPECT_EQ(status.text(), "E-Output name too long");
  EXPECT_THAT(terminal(), HasSubstr("Length 513 of output name is larger than the allowed maximum of 512."));
}

TEST_F(Conversions, DefaultSuffixesOfFileKinds) {
  // Every kind of file, and a codeword with trailing blanks.
  const std::pair<const char*, const char*> known[] = {
      {"sln", ".sl4"}, {"eq", ".eq4"},    {"env", ".en4"}, {"lu", ".lu4"},  {"rhs", ".rh4"},
      {"lhs", ".lh4"}, {"sbt", ".sbt"},   {"stp", ".st4"}, {"smd", ".d4t"}, {"tolvane_print", ".pi5"},
      {"for", ".for"}, {"cdc", ".zbc"},   {"cds", ".zb7"}, {"csw", ".zb8"}, {"cmw", ".zbm"},
      {"axs", ".axs"}, {"axt", ".axt"},   {"dxs", ".dxs"}, {"dxt", ".dxt"}, {"exs", ".exs"},
      {"log", ".log"}, {"zuv", ".zuv"},   {"inf", ".inf"}, {"rec", ".zbr"}, {"inr", ".zb0"},
      {"tbl", ".zbt"}, {"elt", ".zbe"},   {"cve", ".zb5"}, {"cnw", ".zb3"}, {"bcv", ".bcv"},
      {"cwk", ".cwk"}, {"swk", ".swk"},   {"pwk", ".pwk"}, {"ewk", ".ewk"}, {"uwk", ".uwk"},
      {"dwk", ".dwk"}, {"iwk", ".iwk"},   {"xac", ".xac"}, {"ud3", ".ud3"}, {"ud4", ".ud4"},
      {"ud5", ".ud5"}, {"ud6", ".ud6"},   {"ud7", ".ud7"}, {"ud8", ".ud8"}, {"ud9", ".ud9"},
      {"inx", ".inx"}, {"sln   ", ".sl4"}};
  for (const auto& [codeword, suffix] : known) {
    EXPECT_EQ(qvsuf(codeword, status), suffix) << codeword;
    EXPECT_EQ(status.text(), "") << codeword;
  }
  // The comparison is exact: neither another case nor a number of versions outside 3 to 9 is a codeword.
  for (const char* unknown : {"SLN", "ud2", "ud10", " sln", "s"}) {
    // A status of its own for each word shows that each refusal is set by that call, and leaves
    // the shared status blank.
    Status refused;
    EXPECT_EQ(qvsuf(unknown, refused), "") << unknown;
    EXPECT_EQ(refused.text(), "E-Unknown codeword") << unknown;
  }
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVSUF)"));
}

TEST_F(Conversions, ElapsedTime) {
  // The start is moved back instead of waiting, so the elapsed time is as long as the test wants.
  // Taking the terminal text on return leaves nothing for the next report.
  const auto report = [&](int seconds, std::initializer_list<std::string_view> texts) {
    ClockReading start = qvielaps();
    start.monotonic_milliseconds -= seconds * 1000;
    qvrelaps(texts, start, status);
    return take_terminal();
  };
  EXPECT_EQ(report(0, {"Took:"}), " Took: less than one second.\n");
  // 3725 is 3600 + 2 * 60 + 5. Earlier texts get lines of their own, the time follows the last
  // text that is not blank, and parts that are zero are left out, as with the single day of 86400
  // seconds below.
  EXPECT_EQ(report(3725, {"First", "Took:", " "}), " First\n Took:  1 hours,  2 minutes,  5 seconds.\n");
  EXPECT_EQ(report(86400, {std::string(70, 'x')}), " " + std::string(70, 'x') + "\n      1 days,\n");
  // When the time would not fit after the text, it moves to an indented line of its own.
  EXPECT_EQ(report(3725, {std::string(60, 'x')}),
            " " + std::string(60, 'x') + "\n    1 hours,  2 minutes,  5 seconds.\n");
  // A start later than now is shown as less than one second and not as a negative time.
  EXPECT_EQ(report(-5, {"Took:"}), " Took: less than one second.\n");
  // The arguments are month, day and year: 31 + 29 + 1 = 61 in 2024, and 60 for the same date in
  // 2023.
  EXPECT_EQ(qvdno(3, 1, 2024), 61);
  EXPECT_EQ(qvdno(2, 29, 2024), 60);
  EXPECT_EQ(qvdno(3, 1, 2100), 61);
  EXPECT_EQ(qvdno(3, 1, 2023), 60);
  EXPECT_EQ(qvdno(12, 31, 2024), 366);
  EXPECT_THAT(qvtdc(),
              ::testing::MatchesRegex("at [0-9]{2}:[0-9]{2}:[0-9]{2} on [0-9]{2}-[A-Z]{3}-[0-9]{4}"));
}

// Only the run's total, with the other texts blank, also goes to the report file, as the seconds alone.
TEST_F(Conversions, TheTotalElapsedTimeGoesToTheReportFile) {
  const int report = open_unit("report", "new");
  qvsrpt(true, report);
  ClockReading start = qvielaps();
  start.monotonic_milliseconds -= 3725 * 1000;
  // The text is matched with its leading blank and must come first. The three calls that follow
  // each miss one condition: no leading blank, another text after it, or another text before it.
  qvrelaps({" Total elapsed time is:", " ", "", " "}, start, status);
  qvrelaps({"Total elapsed time is:"}, start, status);
  qvrelaps({" Total elapsed time is:", "Later"}, start, status);
  qvrelaps({"First", " Total elapsed time is:"}, start, status);
  // The unit is closed before the file is read, so that what was written to it has reached the
  // file.
  close_and_free(report, "keep", status);
  EXPECT_EQ(read_file("report"), "TotalElapsedSeconds = 3725\n");
  const std::string time = " 1 hours,  2 minutes,  5 seconds.\n";
  EXPECT_EQ(take_terminal(),
            concat("  Total elapsed time is: ", time, " Total elapsed time is: ", time,
                   "  Total elapsed time is:\n Later ", time, " First\n  Total elapsed time is: ", time));
  EXPECT_TRUE(status.blank()) << status.text();
}

// The date and time of a moment in their pictures, read in local time (here a zone without summer time that
// is UTC): two digits each and four for the year, the month by its upper-case name. A moment that the platform
// cannot turn into a date keeps the pictures that the texts start as.
TEST_F(Conversions, ClockTextsOfAMoment) {
  const char* zone = std::getenv("TZ");
  // The old value is copied because `setenv` may invalidate the pointer that `getenv` returned; an
  // empty optional records that the variable was not set at all.
  const std::optional<std::string> previous = zone ? std::optional<std::string>(zone) : std::nullopt;
  setenv("TZ", "UTC0", 1);
  tzset();
  const std::tuple<std::time_t, const char*, const char*> cases[] = {
      {1709212496, "29-FEB-2024", "13:14:56"},
      {1614928089, "05-MAR-2021", "07:08:09"},
      {4107542400, "01-MAR-2100", "00:00:00"},
      {-30636291111, "05-MAR-0999", "07:08:09"},
      {-62135596800, "01-JAN-0001", "00:00:00"},
      {std::numeric_limits<std::time_t>::max(), "\?\?-\?\?\?-\?\?\?\?", "??:??:??"}};
  for (const auto& [moment, date, time] : cases) {
    const ClockTexts texts = clock_texts(moment);
    EXPECT_EQ(texts.date, date) << moment;
    EXPECT_EQ(texts.time, time) << moment;
  }
  // The zone belongs to the whole process, so it is put back, or removed if there was none, and
  // `tzset` has to run again for the change to count.
  previous ? setenv("TZ", previous->c_str(), 1) : unsetenv("TZ");
  tzset();
}

TEST_F(Conversions, MonthNames) {
  EXPECT_EQ(qvmnth("01", status), "JAN");
  EXPECT_EQ(qvmnth("12", status), "DEC");
  EXPECT_EQ(qvcmn("SEP"), 9);
  // Only the upper-case name is known; an unknown one gives 0 and leaves the status blank.
  EXPECT_EQ(qvcmn("sep"), 0);
  EXPECT_TRUE(status.blank());
  EXPECT_EQ(qvmnth("13", status), "???");
  EXPECT_EQ(status.text(), "E-Unexpected MM");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(take_terminal(), ::testing::HasSubstr("(ERROR RETURN FROM ROUTINE: QVMNTH)"));
  // Once the status holds an error, only the name.
  EXPECT_EQ(qvmnth("1", status), "???");
  // The terminal was emptied just above, so a second report or trace would show here.
  EXPECT_EQ(take_terminal(), "");
}

// While the run stops, a month that has no name gets "???" and no error, so that the last reports still get
// their dates.
TEST_F(Conversions, AMonthWithoutANameIsNoErrorWhileTheRunStops) {
  // The same call with "13" sets an error and the internal error flag when the run is not
  // stopping. The switch is turned back before the checks, so it does not stay on when one of them
  // fails.
  qvsstp(true);
  EXPECT_EQ(qvmnth("13", status), "???");
  qvsstp(false);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_EQ(take_terminal(), "");
}

}  // namespace
}  // namespace yarv::test

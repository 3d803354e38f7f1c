// The routines of a file's own headers (its write type, its number of blanks, its history, its time stamp)
// and the choice of a converted copy make names, lines and messages in memory. Every allocation that one of
// them makes is refused in turn, on sound calls and on ones that are refused: each refusal is the routine's
// own allocation failure, traced once under its name, and no std::bad_alloc leaves it.
#include <filesystem>
#include <functional>

#include "tests/files/header_file_test.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::header_files {
namespace {

using SpecialHeadersMemory = HeaderFileTest;

TEST_F(SpecialHeadersMemory, EveryAllocationIsTheRoutinesOwnFailure) {
  const std::string long_name(60, 'L');
  const std::string text_header(30, 'H');
  const std::string long_path(300, 'n');
  const std::vector<FixedText<60>> lines(3, FixedText<60>("a history line of the file"));
  written_by([&](int unit) {
    put_number(unit, "AAAA", 1);
    FixedText<2> write_type = "ha";
    qvflwt("wr", unit, write_type, status);
    int blanks = 7;
    qvflnb("wr", unit, blanks, status);
    wrtmdt(unit, "unformatted", "at noon", "XXTD", long_name, status);
  });
  std::filesystem::rename("a.har", "source.har");
  // A write type that no reader knows.
  written_by([&](int unit) { putcv(unit, "XXWT", std::array{FixedText<2>("zz")}, 1, 1, 2, "How", status); });
  std::filesystem::rename("a.har", "unknown_write_type.har");
  const int stamped = open_binary("stamp.txt", "new", "formatted");
  wrtmdt(stamped, "formatted", "at noon", text_header, "when", status);
  close_and_free(stamped, "keep", status);
  // A text file that ends after the stamp's header.
  write_file("no_stamp.txt", text_header + "\n");
  ASSERT_TRUE(status.blank()) << status.text();

  struct Case {
    std::string_view routine;
    std::function<void(int unit)> call;
    std::string_view outcome;  // the status of the call when nothing is refused
    std::string_view file;     // the file that the call works on, open before it; none when empty
    std::string_view status_word = "old";
    std::string_view type = "header";
  };
  const Case cases[] = {
      {"QVFLWT",
       [&](int unit) {
         FixedText<2> type;
         qvflwt("rd", unit, type, status);
       },
       "", "source.har"},
      {"QVFLWT",
       [&](int unit) {
         FixedText<2> type;
         qvflwt("rd", unit, type, status);
       },
       "E-Unexpected WriteType:zz", "unknown_write_type.har"},
      {"QVFLWT",
       [&](int unit) {
         FixedText<2> type = "ha";
         qvflwt("wr", unit, type, status);
       },
       "", "new.har", "new"},
      {"QVFLWT",
       [&](int unit) {
         FixedText<2> type = "ha";
         qvflwt("xx", unit, type, status);
       },
       "E-Unexpected ACTION: xx", "new.har", "new"},
      {"QVFLNB",
       [&](int unit) {
         int blanks = 0;
         qvflnb("rd", unit, blanks, status);
       },
       "", "source.har"},
      {"QVFLNB",
       [&](int unit) {
         int blanks = 3;
         qvflnb("wr", unit, blanks, status);
       },
       "", "new.har", "new"},
      {"QVFLNB",
       [&](int unit) {
         int blanks = 3;
         qvflnb("xx", unit, blanks, status);
       },
       "E-Unexpected ACTION: xx", "new.har", "new"},
      {"WRHIST", [&](int unit) { wrhist(unit, lines, status); }, "", "new.har", "new"},
      {"WRTMDT", [&](int unit) { wrtmdt(unit, "unformatted", "at noon", "XXTD", long_name, status); }, "",
       "new.har", "new"},
      {"WRTMDT", [&](int unit) { wrtmdt(unit, "formatted", "at noon", text_header, "when", status); }, "",
       "new.txt", "new", "formatted"},
      {"RDTMDT", [&](int unit) { rdtmdt(unit, "unformatted", "XXTD", status); }, "", "source.har"},
      {"RDTMDT", [&](int unit) { rdtmdt(unit, "formatted", text_header, status); }, "", "stamp.txt", "old",
       "formatted"},
      {"RDTMDT", [&](int unit) { rdtmdt(unit, "formatted", text_header, status); },
       "E--END OF FILE DURING READ", "no_stamp.txt", "old", "formatted"},
      {"QVCVBF",
       [&](int) {
         bool converted = false;
         qvcvbf(long_path, converted, status);
       },
       "", ""},
      {"QVCVBF",
       [&](int) {
         bool converted = false;
         qvcvbf("source.har", converted, status);
       },
       "", ""},
  };
  qvsefo(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.routine, " ", c.file, " ", c.outcome));
    int refused = 0;
    for (std::size_t size = 1; size <= 1100; ++size) {
      status.clear();
      const int unit = c.file.empty() ? 0 : open_binary(c.file, c.status_word, c.type);
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(unit); });
      const std::string said = take_terminal();
      Status closing;
      if (!c.file.empty()) close_and_free(unit, "keep", closing);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0);
    status.clear();
    const int unit = c.file.empty() ? 0 : open_binary(c.file, c.status_word, c.type);
    c.call(unit);
    EXPECT_EQ(status.text(), c.outcome);
    Status closing;
    if (!c.file.empty()) close_and_free(unit, "keep", closing);
  }
  status.clear();
  qvbas1::qvinternalerroroccurred = false;
}

// The name that qvcvbf returns is made after the conversion is decided: a lack of memory for it, at any
// request of its size, is the routine's own allocation failure too.
TEST_F(SpecialHeadersMemory, TheNameOfTheFileToOpenIsTheConvertersOwnMemory) {
  const std::string long_path(300, 'n');
  for (const std::string_view name : {std::string_view(long_path), std::string_view("source.har")}) {
    SCOPED_TRACE(name);
    int refused = 0;
    for (std::size_t size = 1; size <= 1100; ++size) {
      for (std::size_t passed = 0; passed <= 3; ++passed) {
        status.clear();
        take_terminal();
        bool converted = true;
        std::string opened;
        const allocations::Refusal refusal = allocations::refuse_allocation(
            size, [&] { opened = qvcvbf(name, converted, status); }, passed);
        const std::string said = take_terminal();
        if (!refusal.used) break;
        ++refused;
        SCOPED_TRACE(concat(qvaitc(static_cast<int>(size)), " after ", qvaitc(static_cast<int>(passed))));
        EXPECT_FALSE(refusal.thrown);
        EXPECT_TRUE(status.failed());
        EXPECT_FALSE(converted);
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVCVBF)"), 1) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
  status.clear();
}

}  // namespace
}  // namespace yarv::test::header_files

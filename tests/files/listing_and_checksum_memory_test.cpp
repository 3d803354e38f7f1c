// The routines that list a file's headers, find an array's description, write and check the checksums of a
// file's headers, test whether an output may be written and write the creation information of a file make
// texts and lists in memory. Every allocation that one of them makes is refused in turn: each refusal is the
// routine's own allocation failure, reported with its trace line once, and no std::bad_alloc leaves it.
// (This program's allocator can refuse one request: full_write_memory_test.cpp replaces it.)
#include <filesystem>
#include <functional>

#include "files/header_array/find_header.h"
#include "files/header_array/header_checksums.h"
#include "files/header_array/header_sizes.h"
#include "files/header_array/special_headers.h"
#include "files/units/file_services.h"
#include "tests/files/header_file_test.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::header_files {
namespace {

class ListingAndChecksumMemory : public HeaderFileTest {
 protected:
  struct Case {
    std::string_view routine;
    std::function<void()> prepare;  // opens what the call works on
    std::function<void()> call;
    std::function<void()> finish;   // closes it again
    std::string_view outcome = "";  // the status of the call when nothing is refused
    std::size_t passes = 0;         // the most requests of a size that are let through before the refused one
    std::string_view inner = "";    // a routine of the call's that reports the refusals within it as its own
  };

  // Each allocation size that the call asks for is refused in turn, at its first request and at each of the
  // next `passes` requests of that size; the call then runs once with nothing refused.
  void expect_every_refusal_reported(const Case& c) {
    SCOPED_TRACE(concat(c.routine, " ", c.outcome));
    int refused = 0;
    int inner_refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      for (std::size_t passed = 0; passed <= c.passes; ++passed) {
        status.clear();
        qvbas1::qvinternalerroroccurred = false;
        c.prepare();
        take_terminal();
        const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call, passed);
        const std::string said = take_terminal();
        c.finish();
        if (!refusal.used) break;
        ++refused;
        SCOPED_TRACE(concat(std::to_string(size), " bytes after ", std::to_string(passed)));
        EXPECT_FALSE(refusal.thrown);
        // A refusal that a callee bears without harm leaves the call's own outcome.
        if (status.text() != c.outcome || c.outcome.empty()) {
          EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
        }
        EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
        EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << said;
        if (c.inner.empty()) continue;
        const int inner_traced = occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.inner, ")"));
        EXPECT_LE(inner_traced, 1) << said;
        inner_refused += inner_traced;
      }
    }
    EXPECT_GT(refused, 0);
    if (!c.inner.empty()) {
      EXPECT_GT(inner_refused, 0);
    }
    status.clear();
    c.prepare();
    take_terminal();
    c.call();
    c.finish();
    EXPECT_EQ(status.text(), c.outcome) << terminal();
  }

  // a.har with nine headers (the ninth grows a list of names from eight to sixteen), one of them with a long
  // name that is held outside the text itself.
  void write_headers(int unit) {
    for (int number = 1; number <= 8; ++number) put_number(unit, concat("H", std::to_string(number)), number);
    putiv(unit, "LONG", std::array{9}, 1, {1, 1}, std::string(45, 'n'), status);
  }

  int unit = 0;
  std::function<void()> open(std::string_view name, std::string_view word, std::string_view type = "header") {
    return [this, name, word, type] { unit = open_binary(name, word, type); };
  }
  std::function<void()> close(std::string_view disposition = "keep") {
    return [this, disposition] {
      Status closing;
      close_and_free(unit, disposition, closing);
    };
  }
};

TEST_F(ListingAndChecksumMemory, TheChecksumsOfTheHeadersReportEveryRefusalAsTheirOwn) {
  with_file("new", [&](int unit) {
    write_headers(unit);
    write_header_checksums(unit, status);
  });
  ASSERT_EQ(status.text(), "") << terminal();
  std::filesystem::copy_file("a.har", "checked.har");
  with_file("new", [&](int unit) { write_headers(unit); });
  std::filesystem::copy_file("a.har", "unchecked.har");
  const std::function<void()> write_unchecked = [&] {
    std::filesystem::copy_file("unchecked.har", "written.har", std::filesystem::copy_options::overwrite_existing);
    open("written.har", "wro")();
  };
  // Both read the file's headers first, in a routine of their own.
  const Case cases[] = {
      {"WRHDCS", write_unchecked, [&] { write_header_checksums(unit, status); }, close(), "", 0, "HEADERS"},
      {"CHHDCS", open("checked.har", "old"), [&] { check_header_checksums(unit, "Equations", status); }, close(),
       "", 0, "HEADERS"},
      // A file without checksums is read through and only warned about.
      {"CHHDCS", open("unchecked.har", "old"), [&] { check_header_checksums(unit, "Equations", status); },
       close(), "", 0, "HEADERS"},
  };
  for (const Case& c : cases) expect_every_refusal_reported(c);
}

TEST_F(ListingAndChecksumMemory, TheListOfHeadersReportsEveryRefusalAsItsOwn) {
  with_file("new", [&](int unit) { write_headers(unit); });
  ASSERT_EQ(status.text(), "") << terminal();
  expect_every_refusal_reported({"LSTHD2", open("a.har", "old"), [&] { lsthd2(unit, status); }, close()});
}

// The description found, long name and all, is handed back without a copy that could be refused past the
// routine's guard.
TEST_F(ListingAndChecksumMemory, TheDescriptionFoundReportsEveryRefusalAsItsOwn) {
  with_file("new", [&](int unit) { write_headers(unit); });
  ASSERT_EQ(status.text(), "") << terminal();
  // The long name is copied from the description found as it is handed on: that request comes after seven
  // others of its size, made as the name is read and checked.
  expect_every_refusal_reported(
      {"FNDARR", open("a.har", "old"), [&] { fndarr(unit, "LONG", status); }, close(), "", 8});
}

TEST_F(ListingAndChecksumMemory, TheTestOfAnOutputReportsEveryRefusalAsItsOwn) {
  qvbas1::cmdfil = "the_command_file_of_this_run.cmf";
  write_file(qvbas1::cmdfil, "! nothing\n");
  write_file("an_existing_output_of_this_run.har", "an earlier result");
  const std::function<void()> new_unit_only = [&] { unit = new_unit("TEST", status); };
  const std::function<void()> free_unit_only = [&] {
    Status freeing;
    qvunit("end", unit, freeing);
    // Nothing made for the test is left under the name of the new output.
    EXPECT_FALSE(file_exists("a_new_output_of_this_run.har"));
  };
  const Case cases[] = {
      {"QVCWFL", new_unit_only, [&] { can_write_file(unit, "a_new_output_of_this_run.har", "header", status); },
       free_unit_only},
      {"QVCWFL", new_unit_only,
       [&] { can_write_file(unit, "an_existing_output_of_this_run.har", "header", status); }, free_unit_only},
      {"QVCWFL", new_unit_only, [&] { can_write_file(unit, "./the_command_file_of_this_run.cmf", "header", status); },
       free_unit_only, "E-Output file would replace an input file"},
  };
  for (const Case& c : cases) expect_every_refusal_reported(c);
  EXPECT_EQ(read_file("an_existing_output_of_this_run.har"), "an earlier result");
  EXPECT_FALSE(file_exists("a_new_output_of_this_run.har"));
}

TEST_F(ListingAndChecksumMemory, TheCreationInformationReportsEveryRefusalAsItsOwn) {
  std::vector<Case> cases;
  for (const std::string_view type : {"header", "unformatted", "formatted", "print"}) {
    cases.push_back({"WRCREF", open("made", "new", type == "print" ? "formatted" : type),
                     [&, type] { wrcref(unit, "A PROGRAM OF MORE THAN FIFTEEN CHARACTERS", type, status); },
                     close("delete")});
  }
  for (const Case& c : cases) expect_every_refusal_reported(c);
}

}  // namespace
}  // namespace yarv::test::header_files

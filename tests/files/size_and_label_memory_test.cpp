// The routines that size a header, compare sizes, check the labels of an array and open a direct-access file
// hold copies of names and texts, and make their messages, in memory. Every allocation that one of them makes
// is refused in turn, on a sound call and on one that is refused: each refusal is the routine's own
// allocation failure, traced under its name, and no std::bad_alloc leaves it. (This program's allocator can
// refuse one request: full_write_memory_test.cpp replaces it.)
#include <functional>

#include "files/header_array/header_sizes.h"
#include "files/records/labelling_records.h"
#include "tests/files/header_file_test.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::header_files {
namespace {

using SizeAndLabelMemory = HeaderFileTest;

TEST_F(SizeAndLabelMemory, EveryAllocationIsTheRoutinesOwnFailure) {
  // A long name and labels whose names are too long to be held inside a text itself.
  const std::vector<float> values(12, 1.0f);
  written_by([&](int unit) { putrv(unit, "SIZE", values, 1, {3, 4}, std::string(60, 'L'), status); });
  ASSERT_TRUE(status.blank()) << status.text();
  write_file("an_existing_direct_access_file.dwk", std::string(80, 'x'));
  // A run of vector records that claims a negative number of values.
  write_records("negative.4b", {tagged_words({1, -5, 1, 7})});
  const ArrayLabels labels{.coefficient = "THE_COEFFICIENT_OF_TRADE",
                           .arguments = {{"REGIONS_OF_THE_WORLD", 'k', 0, 1},
                                         {"COMMODITIES_OF_TRADE", 'k', 0, 4},
                                         {"regions_of_the_world", 'k', 0, 1}},
                           .stel = {"UNITED_STATES_OF_AMERICA", "EUROPEAN_UNION_OF_STATES",
                                    "REST_OF_THE_WORLD_XX", "FOOD_AND_AGRICULTURE",
                                    "MANUFACTURES_OF_ALL_KINDS"}};
  ArrayLabels other_elements = labels;
  other_elements.arguments[2].elad = 2;
  ArrayLabels unknown_code = labels;
  unknown_code.arguments[1].stelst = 'q';
  ArrayLabels outside_store = labels;
  outside_store.arguments[1].elad = 5;
  struct Case {
    std::string_view routine;
    std::function<void(int unit)> call;
    std::string_view outcome;  // the status of the call when nothing is refused
    std::string_view file = "a.har";  // the file that the call reads, open before it; none when empty
    std::string_view type = "header";
  };
  const Case cases[] = {
      {"HAHMD7", [&](int unit) { hahmd7(unit, "SIZE", {}, status); }, ""},
      {"HAHMD7", [&](int unit) { hahmd7(unit, "SIZE", {.expected_type = 'i'}, status); },
       "E-Unexpected data type"},
      {"HAHMD7", [&](int unit) { hahmd7(unit, "NONE_OF_THESE_HEADERS", {}, status); }, "E-HEADER NOT FOUND"},
      {"HAHMD1", [&](int unit) { hahmd1(unit, "SIZE", status); }, ""},
      {"FNDARR", [&](int unit) { fndarr(unit, "SIZE", status); }, ""},
      {"RHMDV2", [&](int unit) { rhmdv2(unit, "ha", "SIZE", true, status); }, ""},
      {"RHMDV2", [&](int unit) { rhmdv2(unit, "ha", "NONE", true, status); }, "E-Header not found"},
      {"RHMD1H", [&](int unit) { rhmd1h(unit, "NONE_OF_THESE_HEADERS", status); }, "E-Header not found"},
      {"RHMD1V2", [&](int unit) { rhmd1v2(unit, true, false, status); }, "E--TYPE: 1  POSITION: 210",
       "negative.4b", "unformatted"},
      {"QVCHMD2",
       [&](int) { qvchmd2(sizes({5, 1, 3}), 2, sizes({5, 4}), "the values of the coefficient", status); }, "",
       ""},
      {"WriteSetEltInfo", [&](int) { measure_labels("ABCD", sizes({3, 2, 2}), labels, status); },
       "E-Size mismatch for arguments over same set", ""},
      {"WriteSetEltInfo", [&](int) { measure_labels("ABCD", sizes({3, 2, 3}), other_elements, status); },
       "E-Set has different elements in 2 places", ""},
      {"WriteSetEltInfo", [&](int) { measure_labels("ABCD", sizes({3, 2, 3}), unknown_code, status); },
       "E-Unexpected STELST q", ""},
      {"WriteSetEltInfo", [&](int) { measure_labels("ABCD", sizes({3, 2, 3}), outside_store, status); },
       "E-Unexpected ELAD", ""},
      {"OPDPFN",
       [&](int) {
         int unit = new_unit("DIRECT", status);
         const bool opened =
             opdpfn(unit, "an_existing_direct_access_file.dwk", "old", "formatted", {80}, status);
         Status closing;
         opened ? close_and_free(unit, "keep", closing) : qvunit("end", unit, closing);
       },
       "", ""},
      // A new file, whose opening proves it writable with a record held in memory.
      {"OPDPFN",
       [&](int) {
         int unit = new_unit("DIRECT", status);
         const bool opened = opdpfn(unit, "a_new_direct_access_file.dwk", "new", "unformatted", {80}, status);
         Status closing;
         opened ? close_and_free(unit, "delete", closing) : qvunit("end", unit, closing);
       },
       "", ""},
      {"OPDPFN",
       [&](int) {
         int unit = new_unit("DIRECT", status);
         opdpfn(unit, "no_direct_access_file_of_this_name.dwk", "old", "formatted", {80}, status);
         Status closing;
         qvunit("end", unit, closing);
       },
       "", ""},
  };
  qvsefo(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.routine, " ", c.outcome));
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      const int unit = c.file.empty() ? 0 : open_binary(c.file, "old", c.type);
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
    const int unit = c.file.empty() ? 0 : open_binary(c.file, "old", c.type);
    c.call(unit);
    EXPECT_EQ(status.text(), c.outcome);
    Status closing;
    if (!c.file.empty()) close_and_free(unit, "keep", closing);
  }
  EXPECT_EQ(read_file("an_existing_direct_access_file.dwk"), std::string(80, 'x'));
}

// After a failure, the size routines and their entries write their trace lines, which ask for no memory. A
// refusal of any request of a failed call, a later request of a size that an earlier one shares included,
// lets no std::bad_alloc out, and each routine's trace line still comes, once.
TEST_F(SizeAndLabelMemory, TheTraceLinesOfAFailedCallAreWrittenWhateverRequestIsRefused) {
  write_records("missing.4b", {"LIST", "abc"});
  write_records("broken.4b", {"LIST", tagged_words({3, 2, 1, 7}), "HEAD" + words({2, 2, 1, 8}), "NEXT"});
  const Records long_header = version_2_header("LONGNAME");
  write_records("long.har", long_header);
  struct Case {
    std::vector<std::string_view> routines;  // traced, innermost first
    std::function<void(int unit)> call;
    std::string outcome;    // the status of the call when nothing is refused
    std::string_view file;  // the file that the call reads, open before it; none when empty
    std::string_view type = "unformatted";
  };
  const Case cases[] = {
      {{"HAHMD7", "HAHMD1"},
       [&](int unit) { hahmd1(unit, "NONE_OF_THESE_HEADERS", status); },
       "E-HEADER NOT FOUND",
       "long.har",
       "header"},
      // Just after the long header record, which a header of four characters cannot be.
      {{"HAHMD7", "HAHMD0"},
       [&](int unit) {
         (void)InputRecord(unit);
         hahmd0(unit, status);
       },
       "E-Header too long for this software version",
       "long.har",
       "header"},
      {{"RHMD1V2", "RHMD1"},
       [&](int unit) {
         (void)InputRecord(unit);
         rhmd1(unit, true, status);
       },
       "E-Read error",
       "missing.4b"},
      {{"SKARB", "RHMD1V2", "RHMD1", "RHMDV2"},
       [&](int unit) { rhmdv2(unit, "4b", "LIST", true, status); },
       dcdev("E 2 115"),
       "broken.4b"},
      {{"SKARB", "RHMD1V2", "RHMD1", "RHMDV2", "RHMD1H"},
       [&](int unit) { rhmd1h(unit, "LIST", status); },
       dcdev("E 2 115"),
       "broken.4b"},
      // More dimensions than an array has, which only a fault of the program can pass. (Memory refused for
      // the notice of that internal error is caught by the comparison's guard, as a lack of memory of its
      // own.)
      {{"QVCHMD2", "QVCHMD"},
       [&](int) {
         qvchmd(sizes({5, 1, 3}), 8, sizes({5, 4}), status);
       },
       "E-ACDIM is out of range",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routines.back());
    status.clear();
    const auto open = [&] { return c.file.empty() ? 0 : open_binary(c.file, "old", c.type); };
    const auto close = [&](int unit) {
      Status closing;
      if (!c.file.empty()) close_and_free(unit, "keep", closing);
    };
    int unit = open();
    c.call(unit);
    close(unit);
    ASSERT_EQ(status.text(), trimmed(c.outcome));
    int refused = 0;
    for (std::size_t passed = 0; passed < 4; ++passed) {
      for (std::size_t size = 1; size <= 1024; ++size) {
        status.clear();
        unit = open();
        take_terminal();
        const allocations::Refusal refusal = allocations::refuse_allocation(
            size, [&] { c.call(unit); }, passed);
        const std::string said = take_terminal();
        close(unit);
        if (!refusal.used) continue;
        ++refused;
        SCOPED_TRACE(concat(qvaitc(static_cast<int>(size)), " after ", qvaitc(static_cast<int>(passed))));
        EXPECT_FALSE(refusal.thrown) << said;
        EXPECT_TRUE(status.failed());
        for (const std::string_view routine : c.routines) {
          EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", routine, ")")), 1) << said;
        }
      }
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test::header_files

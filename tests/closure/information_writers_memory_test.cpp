// The set, variable and equation information writers build their headers in work arrays of their own (the
// latter two copy the selected variables and blocks into them): a refusal of that memory is the writer's own
// allocation failure, with its trace line, not an exception out of the routine.
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "closure/internal/header_writes.h"
#include "tests/closure/closure_run.h"
#include "tests/support/address_space_limit.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(InformationWritersMemory, WithoutRoomForItsArraysAWriterFailsWithItsOwnTrace) {
  using Write = std::function<void(int, Status&)>;
  const struct {
    const char* writer;
    Write write;
    std::size_t refused;  // the first allocation of this size in the writer is its first work array's
  } cases[] = {
      // A set label padded to 80 characters.
      {"WRSTS", [](int unit, Status& status) { wrsts(unit, "ha", true, false, status); }, 81},
      // The element statuses, and the set types: one text for the first set.
      {"WRSTEL", [](int unit, Status& status) { wrstel(unit, "ha", true, false, true, status); },
       sizeof(std::string)},
      {"WRSSMP", [](int unit, Status& status) { wrssmp(unit, "ha", true, false, status); }, sizeof(std::string)},
      // The first label, padded to 80 characters.
      {"ZGWCVA", [](int unit, Status& status) { zgwcva('b', unit, "ha", false, status); }, 81},
      {"ZGWCEI", [](int unit, Status& status) { zgwcei(unit, true, status); }, 81},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer);
    ClosureRun run("cpu = yes ;");
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "info.har", "new", "header", run.status);
    ASSERT_EQ(run.status.text(), "");
    run.take_terminal();
    const bool thrown = allocations::throws_when_refused(c.refused, [&] { c.write(unit, run.status); });
    EXPECT_FALSE(thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), std::vector<std::string>{c.writer}) << shown;

    // With the memory, the same writer succeeds.
    run.status.clear();
    c.write(unit, run.status);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
  }
}

// The long names of the variable headers are fixed texts of the writer for each kind, not strings joined at the
// call. Joined, the first of them would take a string for its first part of 43 characters (44 bytes), which then
// grows for the kind's text (87 bytes): a refusal of either would come out of the writer as an exception.
TEST(InformationWritersMemory, TheLongNamesOfTheVariableHeadersNeedNoMemory) {
  for (const char kind : {'c', 'b'}) {
    for (const std::size_t refused : {std::size_t{44}, std::size_t{87}}) {
      SCOPED_TRACE(concat(std::string(1, kind), " ", std::to_string(refused)));
      ClosureRun run("cpu = yes ;");
      const int unit = new_unit("TEST", run.status);
      opflpn(unit, "info.har", "new", "header", run.status);
      ASSERT_EQ(run.status.text(), "");
      const bool thrown =
          allocations::throws_when_refused(refused, [&] { zgwcva(kind, unit, "ha", true, run.status); });
      EXPECT_FALSE(thrown);
      EXPECT_EQ(run.status.text(), "") << run.terminal();
      Status closing;
      close_and_free(unit, "keep", closing);
    }
  }
}

// A header of texts is written from a copy of them at their fixed length, in either write type. Without room
// for that copy the header's writer fails with its own allocation failure and trace, and nothing of the header
// is written in "ha"; the run is not stopped from within.
TEST(InformationWritersMemory, WithoutRoomForTheFixedCopyOfItsTextsAHeaderFailsWithTheWritersTrace) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    ClosureRun run("cpu = yes ;");
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "info.har", "new", write_type == "ha" ? "header" : "unformatted", run.status);
    ASSERT_EQ(run.status.text(), "");
    run.take_terminal();
    const std::vector<std::string> labels{"Variable p"};
    {
      const Routine routine("WRVCAL", run.status);
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      // One text at a length of a GiB, more than the limit leaves.
      EXPECT_NO_THROW(closure_internal::write_strings(unit, write_type, "VCLB", "VCLB", labels, 1 << 30,
                                                      "VCLB - labelling information", routine));
    }
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"WRVCAL"}) << shown;
    Status closing;
    close_and_free(unit, "delete", closing);
  }
}

// The variable and equation information writers make their copies, the long names and the fixed texts of
// their headers as they go. Every allocation of 1 to 512 bytes that one of them makes is refused in turn, in
// both write types: each refusal is that writer's own allocation failure, traced once under its name, and no
// std::bad_alloc leaves it.
TEST(InformationWritersMemory, EveryAllocationOfTheVariableAndEquationWritersIsTheirOwnFailure) {
  using Write = std::function<void(int, std::string_view, Status&)>;
  const struct {
    const char* writer;
    Write write;
  } cases[] = {
      {"ZGWCVA",
       [](int unit, std::string_view type, Status& status) { zgwcva('c', unit, type, true, status); }},
      {"ZGWCVA",
       [](int unit, std::string_view type, Status& status) { zgwcva('b', unit, type, false, status); }},
      {"ZGWCEI",
       [](int unit, std::string_view type, Status& status) {
         qvbas1::programeqfilewritetype = type;
         zgwcei(unit, true, status);
       }},
  };
  for (const std::string_view write_type : {"ha", "4b"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(concat(c.writer, " ", write_type));
      int refused = 0;
      ClosureRun run("cpu = yes ;");
      for (std::size_t size = 1; size <= 512; ++size) {
        run.status.clear();
        const int unit = new_unit("TEST", run.status);
        opflpn(unit, "info.har", "new", write_type == "ha" ? "header" : "unformatted", run.status);
        ASSERT_EQ(run.status.text(), "");
        run.take_terminal();
        const allocations::Refusal refusal =
            allocations::refuse_allocation(size, [&] { c.write(unit, write_type, run.status); });
        const std::string shown = run.take_terminal();
        Status closing;
        close_and_free(unit, "delete", closing);
        if (!refusal.used) continue;
        ++refused;
        SCOPED_TRACE(size);
        ASSERT_FALSE(refusal.thrown);
        EXPECT_EQ(run.status.text(), "E-Insufficient memory");
        EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", c.writer, ")")), 1) << shown;
      }
      EXPECT_GT(refused, 0);
    }
  }
}

}  // namespace
}  // namespace yarv::test

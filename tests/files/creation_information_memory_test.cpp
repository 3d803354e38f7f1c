// The read of a file's creation information makes its texts and the lines that show them on the heap: memory
// refused for one of them is the reader's allocation failure, traced once, and not an exception out of it.
#include <functional>

#include "files/header_array/special_headers.h"
#include "tests/files/real_array_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using CreationInformationMemory = real_arrays::RealArrayTest;

TEST_F(CreationInformationMemory, EveryAllocationOfTheReadIsItsAllocationFailure) {
  for (const auto& [name, form] : {std::pair{"made.bin", "unformatted"}, {"made.txt", "formatted"}}) {
    const std::string_view type = form;  // a lambda below takes it, which a structured binding cannot be
    SCOPED_TRACE(type);
    status.clear();
    const int made = open_binary(name, "new", type);
    wrcref(made, "MAKER 1.0", type, status);
    clseq(made, "keep", status);
    ASSERT_FALSE(status.failed()) << status.text();
    int failed = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      // Connected afresh, and not read by an opener, so that the first read takes the memory of the file's
      // buffer.
      status.clear();
      const int unit = new_unit("TEST", status);
      int opened = iostat::ok;
      const auto form = type == "formatted" ? Connection::Form::formatted : Connection::Form::unformatted;
      connect(unit, Connection::open(name, Connection::Access::read, form, opened));
      ASSERT_EQ(opened, iostat::ok);
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { rcrepw(unit, type, true, status); });
      const std::string said = take_terminal();
      Status closing;
      close_and_free(unit, "keep", closing);
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used) continue;
      // A record or line that had no memory to be read into tells nothing of the file: neither its damage nor
      // that it has no creation information.
      EXPECT_THAT(said, Not(HasSubstr("There is no CREATION information"))) << said;
      if (!status.failed()) continue;
      ++failed;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: RCREPW)"), 1) << said;
    }
    EXPECT_GT(failed, 0);
    // With the memory, the information is shown.
    status.clear();
    const int unit = open_binary(name, "old", type);
    take_terminal();
    rcrepw(unit, type, true, status);
    EXPECT_EQ(status.text(), "");
    EXPECT_THAT(terminal(), HasSubstr("MAKER 1.0"));
    close_and_free(unit, "keep", status);
  }
}

// A file type that neither routine knows is the program's fault; the notice of that internal error is written
// through the formatter, and memory refused for it is the routine's own allocation failure, traced once.
TEST_F(CreationInformationMemory, EveryAllocationOfARefusedFileTypeIsTheRoutinesOwnFailure) {
  const struct {
    std::string_view routine;
    std::function<void(int unit)> call;
    std::string_view outcome;
  } cases[] = {
      {"WRCREF", [&](int unit) { wrcref(unit, "MAKER 1.0", "binary", status); }, "E-UNEXPECTED FILE TYPE"},
      {"RCREPW", [&](int unit) { rcrepw(unit, "print", true, status); }, "E-Print file creation read error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      const int unit = open_binary("made.txt", "new", "formatted");
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(unit); });
      const std::string said = take_terminal();
      Status closing;
      close_and_free(unit, "delete", closing);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0);
    status.clear();
    const int unit = open_binary("made.txt", "new", "formatted");
    c.call(unit);
    EXPECT_EQ(status.text(), c.outcome);
    status.clear();
    close_and_free(unit, "delete", status);
  }
  status.clear();
  qvbas1::qvinternalerroroccurred = false;
}

}  // namespace
}  // namespace yarv::test

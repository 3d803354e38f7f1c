// The unit pool's refusals, full names and the report file's line of a unit are texts made in memory. Every
// allocation that such a call makes is refused in turn: no std::bad_alloc leaves the routine, which fails
// under its own name. (This program's allocator can refuse one request: answers_memory_test.cpp replaces it.)
#include <functional>

#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using NamesMemory = RunTest;

TEST_F(NamesMemory, ARefusedAllocationIsTheRoutinesOwnFailure) {
  const int report = open_unit("report", "new");
  const int data = open_unit("a data file with a name longer than a string holds in place.har", "new");
  const int unconnected = new_unit("NOFILE", status);
  const int freed = new_unit("FREED", status);
  free_unit(freed, status);
  ASSERT_TRUE(status.blank()) << status.text();
  const std::string directory = "/a/directory/whose/name/is/longer/than/a/string/holds/in/place";
  const std::string long_relative(600, 'x');
  struct Case {
    std::string_view what;
    std::string_view routine;
    std::string own_error;  // the routine's own failure, when the call has one; else blank
    std::function<void()> call;
    bool asks_memory = true;  // false: the call's refusal is made in the status and asks for none
  };
  const Case cases[] = {
      {"tempc? on a freed unit", "QVUNI2", R"(E-Unexpected value "?" in IsTempCopyOpen array)",
       [&] {
         int unit = freed;
         std::string mark;
         qvuni2("tempc?", unit, mark, status);
       }},
      {"unexpected action", "QVUNI2", "E - Unexpected Action - an-action-word-that-no-pool-knows",
       [&] {
         int unit = data;
         std::string description;
         qvuni2("an-action-word-that-no-pool-knows", unit, description, status);
       },
       false},
      {"full name", "QVFLPN", "", [&] { (void)qvflpn(directory, "sub/directory/data.har", status); }},
      {"full name too long", "QVFLPN", "E-Output name too long",
       [&] { (void)qvflpn(directory, long_relative, status); }},
      {"report line", "QVFNRP", "", [&] { qvfnrp("Data file with a long label", data, status); }},
      {"failed inquiry", "QVFNRP", "E-INQUIRE ERROR", [&] { qvfnrp("Other file", unconnected, status); }},
  };
  qvsrpt(true, report);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      qvbas1::qvinternalerroroccurred = false;
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      // A lack of memory once the routine's own error is set ends the run as any lack of memory does: only
      // then may std::bad_alloc come out.
      EXPECT_TRUE(!refusal.thrown || (!c.own_error.empty() && status.text() == c.own_error)) << status.text();
      if (refusal.thrown) continue;
      // A refusal that leaves the routine's work done is no failure (a line of the report file that has been
      // written); every other is the routine's failure, with its trace line once.
      if (!status.failed()) continue;
      if (status.text() != c.own_error) {
        EXPECT_EQ(status.text(), "E-Insufficient memory");
        EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory")) << said;
      }
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
    }
    if (c.asks_memory) {
      EXPECT_GT(refused, 0);
    } else {
      EXPECT_EQ(refused, 0);
    }
  }
  qvsrpt(false, 0);
  status.clear();
  close_and_free(report, "keep", status);
  close_and_free(data, "delete", status);
  free_unit(unconnected, status);
  EXPECT_TRUE(status.blank()) << status.text();
}

}  // namespace
}  // namespace yarv::test

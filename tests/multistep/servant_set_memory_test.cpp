// A servant whose element-name store cannot be enlarged for its master's names: the Slave Set file's reader
// fails with the allocation failure, having taken the number of names from the file first.
#include <functional>
#include <string>
#include <vector>

#include "files/files.h"
#include "frame/common/mslave.h"
#include "frame/common/zgtpei.h"
#include "frame/common/zgtpsi.h"
#include "modeldesc/modeldesc.h"
#include "multistep/internal/servant_job_files.h"
#include "multistep/multistep.h"
#include "tests/support/run_test.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

using ServantSetMemory = RunTest;

TEST_F(ServantSetMemory, TheNumberOfNamesIsTakenBeforeTheStoreIsEnlargedForThem) {
  // The master: one set of 5 elements, no subsets, no reads.
  const std::vector<std::string> names{"food", "mnfcs", "svces", "usa", "row"};
  dqinc5::numst = 1;
  dqinc5::ssz.allocate(1, status);
  dqinc5::elad.allocate(1, status);
  dqinc5::ssz(1) = 5;
  dqinc5::elad(1) = 1;
  dqinc3::allel("p", 5, status);
  for (int k = 1; k <= 5; ++k) dqinc3::stel(k) = names[static_cast<std::size_t>(k - 1)];
  zgtpei.tpstel = 5;
  dqinc6::allssm("p", 1, status);
  zgtpsi.nssmp = 0;
  dqinc5::numss = 0;
  dqinc5::ssios.allocate(1, status);
  dqinc5::ssmpst.allocate(1, status);
  dqinc1::numrd = 0;
  dqinc1::rdtxor.allocate(1, status);
  dqinc1::rdlnm.allocate(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  multistep::write_slave_set_file("servant-set.ms0", Routine("ZGWFSL", status));
  ASSERT_FALSE(status.failed()) << status.text();

  // The servant: room for 4 names, which would grow to 6.
  dqinc3::allel("d", 4, status);
  zgtpei.tpstel = 0;
  mslave::isslave = true;
  mslave::thisslavesetinfofile = "servant-set.ms0";
  ASSERT_FALSE(status.failed()) << status.text();
  (void)take_terminal();
  EXPECT_FALSE(allocations::throws_when_refused(6 * sizeof(ElementName), [&] { zgrssl(status); }));
  EXPECT_TRUE(status.failed());
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)")) << said;
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRSSL)")) << said;
  EXPECT_EQ(zgtpei.tpstel, 5);
  // The file is closed all the same.
  EXPECT_EQ(unit_of_file("servant-set.ms0"), 0);
}


// The unit that the pool hands out next; taking it and giving it back leaves the pool as it was.
int next_unit(Status& status) {
  const int unit = new_unit("NEXT", status);
  free_unit(unit, status);
  return unit;
}

TEST_F(ServantSetMemory, ARefusedAllocationWhileTheFileIsWrittenOrReadEndsInTheRoutinesTraceWithTheFileClosed) {
  // The master: one set of 5 elements, one mapping of 3 entries, no subsets, no reads.
  dqinc5::numst = 1;
  dqinc5::ssz.allocate(1, status);
  dqinc5::elad.allocate(1, status);
  dqinc5::ssz(1) = 5;
  dqinc5::elad(1) = 1;
  dqinc3::allel("p", 5, status);
  for (int k = 1; k <= 5; ++k) dqinc3::stel(k) = "element" + std::to_string(k);
  zgtpei.tpstel = 5;
  dqinc6::allssm("p", 3, status);
  zgtpsi.nssmp = 3;
  dqinc5::numss = 0;
  dqinc5::ssios.allocate(1, status);
  dqinc5::ssmpst.allocate(1, status);
  dqinc1::numrd = 0;
  dqinc1::rdtxor.allocate(1, status);
  dqinc1::rdlnm.allocate(1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  const int first_free = next_unit(status);
  ASSERT_FALSE(status.failed()) << status.text();

  // Each side with what it starts from: the reader's turn starts with the servant's own store of 4 names.
  struct Side {
    const char* trace;
    std::function<void()> prepare;
    std::function<void()> call;
  };
  const std::vector<Side> sides{
      {"(ERROR RETURN FROM ROUTINE: ZGWFSL)", [] {},
       [&] { multistep::write_slave_set_file("servant-set.ms0", Routine("ZGWFSL", status)); }},
      {"(ERROR RETURN FROM ROUTINE: ZGRSSL)",
       [&] {
         mslave::isslave = true;
         mslave::thisslavesetinfofile = "servant-set.ms0";
         dqinc3::allel(dqinc3::stel.allocated() ? "d" : "p", 4, status);
       },
       [&] { zgrssl(status); }}};
  for (const Side& side : sides) {
    int refusals = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status = Status();
      side.prepare();
      ASSERT_FALSE(status.failed()) << status.text();
      (void)take_terminal();
      EXPECT_FALSE(allocations::throws_when_refused(size, side.call)) << side.trace << " size " << size;
      const std::string said = take_terminal();
      if (status.failed()) {
        ++refusals;
        EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)")) << side.trace << " size " << size;
        EXPECT_THAT(said, HasSubstr(side.trace)) << side.trace << " size " << size << said;
      }
      EXPECT_EQ(unit_of_file("servant-set.ms0"), 0) << side.trace << " size " << size;
      status = Status();
      EXPECT_EQ(next_unit(status), first_free) << side.trace << " size " << size;
    }
    EXPECT_GT(refusals, 0) << side.trace;
    // The sound file for the reader's turn.
    status = Status();
    multistep::write_slave_set_file("servant-set.ms0", Routine("ZGWFSL", status));
    ASSERT_FALSE(status.failed()) << status.text();
  }
}

}  // namespace
}  // namespace yarv::test

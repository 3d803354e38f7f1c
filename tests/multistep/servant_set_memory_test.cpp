// A servant whose element-name store cannot be enlarged for its master's names: the Slave Set file's reader
// fails with the allocation failure, having taken the number of names from the file first.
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

}  // namespace
}  // namespace yarv::test

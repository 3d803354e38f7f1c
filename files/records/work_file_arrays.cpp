#include "files/records/work_file_arrays.h"

#include "files/records/real_data_readers.h"

namespace yarv {

void r7rdc(int unit, int record, const Dimensions7& dims, std::span<float> array, const Dimensions7& starts,
           const Dimensions7& expected, Status& status) {
  const Routine routine("R7RDC", status);
  const Dimensions7 found = rd7rm(unit, record, array, dims, starts, status);
  if (routine.failed()) return;
  if (found != expected) routine.fail("E-Sizes not as expected");
}

}  // namespace yarv

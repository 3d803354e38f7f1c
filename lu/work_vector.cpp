#include "lu/work_vector.h"

#include "frame/frame.h"

namespace yarv::lu {

NoColumnPermutation::NoColumnPermutation(std::string_view routine_name, long long n) {
  if (n <= 1073741823) return;
  Status status;
  qvto1(R"( \%\% Problem allocating IQB in %t. Must stop)", routine_name, 0, status);
  // A run that cannot go on must not end as a success.
  note_orderly_stop();
  throw OrderlyStop{1};
}

}  // namespace yarv::lu

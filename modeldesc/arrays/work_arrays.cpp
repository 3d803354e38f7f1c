#include "modeldesc/work_arrays.h"

namespace yarv {

// Every routine here runs the helpers of the convention through with_work_arrays: the list of arrays that
// they take is a little memory of its own, and without it the routine fails as it would without the array,
// with its report and its trace, not by an exception out of it. An allocator records the request first, so
// that its length variable holds it also when the list cannot be had.

void qvrwk::qvarw(int length, Status& status) {
  const Routine routine("QVARW", status);
  drwork = length;
  with_work_arrays(routine, [&] { allocate_group(routine, {rwork}, length, drwork); });
}

void qvrwk::qvdrw(Status& status) {
  const Routine routine("QVDRW", status);
  with_work_arrays(routine, [&] { free_group(routine, {rwork}); });
}

void qviwk::qvaiw(int length, Status& status) {
  const Routine routine("QVAIW", status);
  diwork = length;
  with_work_arrays(routine, [&] { allocate_group(routine, {iwork}, length, diwork); });
}

void qviwk::qvdiw(Status& status) {
  const Routine routine("QVDIW", status);
  with_work_arrays(routine, [&] { free_group(routine, {iwork}); });
}

void qvcwk::qvacw(int length, Status& status) {
  const Routine routine("QVACW", status);
  dcwork = length;
  with_work_arrays(routine, [&] {
    // The texts are held to the limit of the program's lists of names, whose bytes stay within a 32-bit
    // count: more are memory that cannot be had, refused once the length has been taken.
    GroupMember texts(cwork);
    texts.allocate = [allocate = texts.allocate](std::int64_t texts_wanted) {
      return texts_wanted <= kMaxTexts && allocate(texts_wanted);
    };
    allocate_group(routine, {texts}, length, dcwork);
  });
}

void qvcwk::qvdcw(Status& status) {
  const Routine routine("QVDCW", status);
  with_work_arrays(routine, [&] { free_group(routine, {cwork}); });
}

void reset_work_arrays() {
  reset_items(qvrwk::drwork, qvrwk::rwork, qviwk::diwork, qviwk::iwork, qvcwk::dcwork, qvcwk::cwork);
}

}  // namespace yarv

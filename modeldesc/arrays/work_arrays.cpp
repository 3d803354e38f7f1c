#include "modeldesc/work_arrays.h"

namespace yarv {

void qvrwk::qvarw(int length, Status& status) {
  allocate_group(Routine("QVARW", status), {rwork}, length, drwork);
}

void qvrwk::qvdrw(Status& status) { free_group(Routine("QVDRW", status), {rwork}); }

void qviwk::qvaiw(int length, Status& status) {
  allocate_group(Routine("QVAIW", status), {iwork}, length, diwork);
}

void qviwk::qvdiw(Status& status) { free_group(Routine("QVDIW", status), {iwork}); }

void qvcwk::qvacw(int length, Status& status) {
  // More texts than the limit are memory that cannot be had: the length is taken first.
  GroupMember texts(cwork);
  texts.allocate = [allocate = texts.allocate](std::int64_t texts_wanted) {
    return texts_wanted <= kMaxTexts && allocate(texts_wanted);
  };
  allocate_group(Routine("QVACW", status), {texts}, length, dcwork);
}

void qvcwk::qvdcw(Status& status) { free_group(Routine("QVDCW", status), {cwork}); }

void reset_work_arrays() {
  reset_items(qvrwk::drwork, qvrwk::rwork, qviwk::diwork, qviwk::iwork, qvcwk::dcwork, qvcwk::cwork);
}

}  // namespace yarv

// Reaching the model's arrays by serial number.
#include "modelrun/storage/storage.h"

namespace yarv {
namespace {

constexpr std::string_view kUnexpectedCsno = "E-Unexpected CSNO";

ModelArray look_up(StorageCatalogue catalogue, int number, const Routine& routine,
                   std::string_view complaint) {
  if (const StoredArray* array = find_array(catalogue, number)) return array->view();
  routine.fail(complaint);
  return {};
}

class YarvStorage : public ModelStorage {
  ModelArray ssctp(int csno, Status& status) override { return yarv_c3::ssctp(csno, status); }
  ModelArray ssutp(int csno, Status& status) override { return yarv_u2::ssutp(csno, status); }
  ModelArray ssvtp(int vcno, Status& status) override { return yarv_v5::ssvtp(vcno, status); }
};

}  // namespace

ModelStorage& model_storage() {
  static YarvStorage storage;
  return storage;
}

ModelArray yarv_c3::ssctp(int csno, Status& status) {
  const Routine routine("SSCTP     ", status);
  const ModelArray array = look_up(coefficient_arrays, csno, routine, kUnexpectedCsno);
  // An error that the status holds once the array is found is passed up with this routine's trace line, as
  // after every call.
  routine.trace();
  return array;
}

// Two descriptions disagree on these trace names: one pads the names of all the store's routines to 10
// characters, the other gives the update lookup and its halves theirs unpadded. We follow the second, which
// names these routines one by one, so the trace shows "SSUTP1" or "SSUTP2" and then "SSUTP".
ModelArray yarv_u2::ssutp(int csno, Status& status) {
  const Routine routine("SSUTP", status);
  if (!find_array(coefficient_arrays, csno)) {
    routine.fail(kUnexpectedCsno);
    return {};
  }
  const Routine half(csno <= kLastOfFirstHalf ? "SSUTP1" : "SSUTP2", status);
  const ModelArray array = look_up(update_arrays, csno, half, kUnexpectedCsno);
  routine.trace();
  return array;
}

ModelArray yarv_v5::ssvtp(int vcno, Status& status) {
  return look_up(variable_arrays, vcno, Routine("SSVTP     ", status), "E-Unexpected VCNO");
}

}  // namespace yarv

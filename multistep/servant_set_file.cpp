// The Slave Set file, which gives a servant its master's sets: sizes, element names and subset mappings.
#include <algorithm>
#include <vector>

#include "files/files.h"
#include "frame/common/mslave.h"
#include "frame/common/zgtpei.h"
#include "frame/common/zgtpsi.h"
#include "modeldesc/modeldesc.h"
#include "multistep/internal/servant_job_files.h"
#include "multistep/servants.h"

namespace yarv {
namespace {

constexpr std::string_view kUnit = "SLSTUN";

template <class T>
std::span<const T> first_of(const Array<T>& values, std::int64_t count) {
  return values.slice(1, std::max<std::int64_t>(count, 1));
}

void write_headers(int unit, Status& status) {
  const int numst = dqinc5::numst;
  const int numss = dqinc5::numss;
  const int numrd = dqinc1::numrd;
  const int names = zgtpei.tpstel;
  const int mappings = zgtpsi.nssmp;
  putiv(unit, "SSZ ", first_of(dqinc5::ssz, numst), 1, {numst, 1}, "SSZ - set sizes", status);
  if (!status.failed()) putiv(unit, "ELAD", first_of(dqinc5::elad, numst), 1, {numst, 1}, "ELAD", status);
  if (!status.failed()) {
    putcv(unit, "STEL", ConstTexts(dqinc3::stel.slice(1, std::max(names, 1))), 1, names, 12, "STEL", status);
  }
  if (!status.failed()) putiv(unit, "SSMP", first_of(dqinc6::ssmp, mappings), 1, {mappings, 1}, "SSMAP", status);
  if (!status.failed()) putiv(unit, "SSIO", first_of(dqinc5::ssios, numss), 1, {numss, 1}, "SSIOS", status);
  if (!status.failed()) {
    putiv(unit, "SSMS", first_of(dqinc5::ssmpst, numss + 1), 1, {numss + 1, 1}, "SSMPST", status);
  }
  if (!status.failed()) {
    putcv(unit, "RDTX", ConstTexts(dqinc1::rdtxor.slice(1, std::max(numrd, 1))), 1, numrd, 1, "RDTXOR", status);
  }
  if (!status.failed()) {
    putcv(unit, "RDLN", ConstTexts(dqinc1::rdlnm.slice(1, std::max(numrd, 1))), 1, numrd, 70, "RDLNM", status);
  }
}

}  // namespace

namespace multistep {

void write_slave_set_file(std::string_view name, const Routine& routine) {
  Status& status = routine.status();
  const int unit = new_unit(kUnit, status);
  if (routine.failed()) return;
  // Opening the file and the echo of each header written make texts on the heap: without memory for them the
  // writing is the allocation failure of the job's preparation, with its report and trace, and the file is
  // still closed and the unit given back.
  bool opened = false;
  with_work_arrays(routine, [&] {
    opened = opflpn(unit, name, "new", "header", status);
    if (opened) write_headers(unit, status);
  });
  if (!opened) {
    Status freeing;
    free_unit(unit, status.failed() ? freeing : status);
    if (!routine.failed()) routine.fail("E-Unable to open Slave Set file");
    return;
  }
  if (status.failed()) {
    close_and_free(unit, "keep", status);
  } else {
    clnwhf(unit, "keep", status);
    free_unit(unit, status);
  }
  routine.trace();
}

}  // namespace multistep

namespace {

// The headers of the Slave Set file open on `unit`, into the servant's stores.
void read_sets(int unit, Status& status) {
  const int numst = dqinc5::numst;
  const int numss = dqinc5::numss;
  const int numrd = dqinc1::numrd;
  getimc(unit, "SSZ ", dqinc5::ssz.slice(1, dqinc5::ssz.size()), {static_cast<int>(dqinc5::ssz.size()), 1},
         {numst, 1}, status);
  if (!status.failed()) {
    getimc(unit, "ELAD", dqinc5::elad.slice(1, dqinc5::elad.size()), {static_cast<int>(dqinc5::elad.size()), 1},
           {numst, 1}, status);
  }
  if (status.failed()) return;

  // The element names and the mappings come in the master's numbers, which the stores are made to hold.
  const HeaderSizes names = hahmd7(unit, "STEL", {}, status);
  if (status.failed()) return;
  zgtpei.tpstel = names.sizes[0];
  // A header of another type, or names of another length than 12, are refused by the reader of the names.
  zgincp(names.sizes[0], dqinc3::mmel, "MMEL", status);
  if (status.failed()) return;
  getcvc(unit, "STEL", Texts(dqinc3::stel.slice(1, dqinc3::stel.size())), 1, names.sizes[0], 12, status);
  if (status.failed()) return;
  const int mappings = rhmdv2(unit, "ha", "SSMP", true, status);
  if (status.failed()) return;
  zgtpsi.nssmp = mappings;
  dqinc6::allssm("d", std::max(mappings, 1), status);
  if (!status.failed()) {
    getimc(unit, "SSMP", dqinc6::ssmp.slice(1, dqinc6::ssmp.size()), {static_cast<int>(dqinc6::ssmp.size()), 1},
           {mappings, 1}, status);
  }
  if (!status.failed()) {
    getimc(unit, "SSIO", dqinc5::ssios.slice(1, dqinc5::ssios.size()),
           {static_cast<int>(dqinc5::ssios.size()), 1}, {numss, 1}, status);
  }
  if (!status.failed()) {
    getimc(unit, "SSMS", dqinc5::ssmpst.slice(1, dqinc5::ssmpst.size()),
           {static_cast<int>(dqinc5::ssmpst.size()), 1}, {numss + 1, 1}, status);
  }
  if (!status.failed()) {
    getcvc(unit, "RDTX", Texts(dqinc1::rdtxor.slice(1, dqinc1::rdtxor.size())), 1, numrd, 1, status);
  }
}

}  // namespace

void zgrssl(Status& status) {
  const Routine routine("ZGRSSL", status);
  const int unit = new_unit(kUnit, status);
  if (routine.failed()) return;
  // Opening the file and the echo of each header read make texts on the heap: without memory for them the
  // read is this routine's allocation failure, with its report and trace, and the file is still closed and
  // the unit given back.
  bool opened = false;
  with_work_arrays(routine, [&] {
    opened = opflpn(unit, mslave::thisslavesetinfofile, "old", "header", status);
    if (opened) read_sets(unit, status);
  });
  if (!opened) {
    Status freeing;
    free_unit(unit, status.failed() ? freeing : status);
    if (!routine.failed()) routine.fail("E-Unable to open Slave Set file");
    return;
  }
  close_and_free(unit, "keep", status);
  routine.trace();
}

}  // namespace yarv

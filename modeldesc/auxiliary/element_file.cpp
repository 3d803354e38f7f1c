#include "modeldesc/element_file.h"

#include <algorithm>

#include "cmdfile/cmdfile.h"
#include "files/files.h"
#include "frame/common/zgtpei.h"
#include "modeldesc/internal/table_reader.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

constexpr int kNameLength = static_cast<int>(ElementName::size());
// The most names whose list of 12 characters each still fits in a 32-bit count of bytes.
constexpr std::int64_t kMostNames = 357913941;

int create_element_file(const Routine& routine) {
  Status& status = routine.status();
  const int unit = new_unit("EL2UN", status);
  if (routine.failed()) return 0;
  const CommandFileRoot command_file = zgcmrt();
  const std::string name = command_file.found ? concat(command_file.root, ".el2") : qvtmpn(".el2");
  // The opening is not echoed; the echo is switched on again right after it, whether the file opened or not.
  qvsefo(false);
  bool opened = false;
  {
    const WorkFileOpenings work;
    // A temporary name is taken only when it is free ("tmp"), so that no other file of that name is replaced.
    opened = opdpfn(unit, name, command_file.found ? "new" : "tmp", "unformatted", {.characters = kNameLength},
                    status);
  }
  qvsefo(true);
  if (!routine.failed() && !opened) routine.fail("E-EL2UN not open");
  return unit;
}

std::int64_t count_fixed_names() {
  std::int64_t total = 0;
  for (int set = 1; set <= numst; ++set) {
    if (stelst(set) == element_code::kFixed) total += szub(set);
  }
  return total;
}

// Reads the names of the sets with fixed elements, which must hold the block of every set that has one.
Array<ElementName> read_fixed_names(TableReader& table) {
  table.integers("ELAD", elad, numst);
  if (!table.ok()) return {};
  const std::int64_t total = count_fixed_names();
  if (total > kMostNames) {
    refuse_allocation(table.routine());
    return {};
  }
  // A file that cannot hold that many names is damaged, and is said to be so before room is made for them.
  if (!table.require("the number of element names", total, 0, table.most_entries() / kNameLength)) return {};
  Array<ElementName> names;
  if (!names.try_allocate({std::max<std::int64_t>(total, 1)})) {
    fail_allocation(table.routine());
    return names;
  }
  table.names("STEL", names, static_cast<int>(total), "set element");
  if (!table.ok()) return names;
  zgtpei.tpstel = static_cast<int>(total);
  for (int set = 1; set <= numst; ++set) {
    if (elad(set) > 0 || (stelst(set) == element_code::kFixed && szub(set) > 0)) {
      table.require(concat("the element address of set ", stnm(set)), elad(set), 1, total - szub(set) + 1);
    }
  }
  return names;
}

void copy_fixed_names(const Routine& routine, int axtun, int eltun) {
  TableReader table(axtun, routine);
  const Array<ElementName> names = read_fixed_names(table);
  if (!table.ok()) return;
  for (int set = 1; set <= numst; ++set) {
    for (int k = 0; elad(set) > 0 && k < szub(set); ++k) {
      zbptrc(eltun, elad(set) + k, names(elad(set) + k), routine.status());
      if (routine.failed()) return;
    }
  }
}

void delete_element_file(int eltun, Status& status) {
  clfile(eltun, "delete", status);
  if (!status.failed()) free_unit(eltun, status);
}

}  // namespace

int zgrfe(int axtun, Status& status) {
  const Routine routine("ZGRFE", status);
  int eltun = 0;
  // The name of the file, the list of names and what the opener and the Header Array reader make as they go
  // are memory of their own: a lack of it is this routine's allocation failure.
  with_work_arrays(routine, [&] { eltun = create_element_file(routine); });
  if (status.failed()) return 0;
  with_work_arrays(routine, [&] { copy_fixed_names(routine, axtun, eltun); });
  if (!status.failed()) return eltun;
  // The run stops on this failure, and no one after it knows the file.
  delete_element_file(eltun, status);
  return 0;
}

void zgtem(int eltun, Status& status) {
  const Routine routine("ZGTEM", status);
  dqinc3::allel("p", zgtpei.tpstel, status);
  for (int position = 1; position <= zgtpei.tpstel && !status.failed(); ++position) {
    zbgtrc(eltun, position, {dqinc3::stel(position).data(), ElementName::size()}, status);
  }
  // Deleted after a failed read too: the run stops on that failure, and no one after it knows the file.
  delete_element_file(eltun, status);
  routine.trace();
}

void zgrtb2(int unit, const std::function<bool(int unit, Status&)>& rdste2, Status& status) {
  const Routine routine("ZGRTB2", status);
  qvseha("off", status);
  const bool found = rdste2(unit, status);
  // After a failure the echo is left off: the run ends with that failure.
  if (routine.failed()) return;
  if (!found) return routine.fail("E-RDSTE2:Elements not on BCV file");
  qvseha(dqinc1::echo1 ? "on" : "off", status);
}

}  // namespace yarv

/*
 * Gives the set and subset statements their shared readers, guards and name access. Records are
 * read with their first four characters passed over, and a failure is reported through the
 * Routine, so callers stop on a false result. The guards must come before names_of, which slices
 * the element table by a set's address and size without a test of its own.
 */
#include "modeldesc/internal/set_support.h"

#include <algorithm>

#include "exprs/exprs.h"
#include "modeldesc/run_tables.h"
#include "textio/textio.h"

namespace yarv {

using namespace dqinc5;

InputRecord untagged_record(int unit) {
  InputRecord record(unit);
  record.skip(4);
  return record;
}

// The read failure is tested before the code is compared, so a broken record is not reported as a
// wrong key.
bool read_key_record(const Routine& routine, int unit, std::string_view code) {
  InputRecord record = untagged_record(unit);
  const std::string found = record.text(2);
  if (record.failed(routine)) return false;
  if (found != code) refuse_damaged_files(routine, concat("E-Expected ", upper_case(code)));
  return found == code;
}

// Returns true for a bad record even when its message could not be written; that earlier failure
// is then kept.
bool look_ahead_failed(const Routine& routine, int unit, const InputRecord& record) {
  if (record.ok()) return false;
  if (record.at_end()) {
    routine.say(R"(\n  **STOP since end of file reached during\n    a read statement from unit number %i.)", unit);
    if (!routine.failed()) routine.fail("E--END OF FILE DURING READ");
  } else {
    routine.say(R"(\n  **STOP since error during read from unit number %i.\n     (IOSTAT value is %i.))", unit,
                record.status_value());
    if (!routine.failed()) routine.fail("E--READ ERROR");
  }
  return true;
}

// The number is tested first because the second check already indexes the tables with it. An empty
// set passes, a negative size does not.
bool require_built_set(const Routine& routine, int set) {
  return auxiliary_value_ok(routine, "a set number", set, 1, numst) &&
         auxiliary_value_ok(routine, "the size of set ", stnm(set), ssz(set), 0, machine::max_int);
}

// The upper limit keeps the last name inside the table: with MMEL 100 and size 3, the highest
// address is 98. An empty set needs no address.
bool require_named_set(const Routine& routine, int set) {
  if (!require_built_set(routine, set)) return false;
  return ssz(set) == 0 || auxiliary_value_ok(routine, "the element address of set ", stnm(set), elad(set), 1,
                                             std::int64_t{dqinc3::mmel} - ssz(set) + 1);
}

std::span<ElementName> names_of(int set) { return dqinc3::stel.slice(elad(set), ssz(set)); }

// Positions count from 1, so 0 is free to mean not found; of duplicates, the first counts.
int position_among(std::span<const ElementName> names, const ElementName& name) {
  const auto found =
      std::ranges::find_if(names, [&](const ElementName& other) { return iccheq(name, other); });
  return found == names.end() ? 0 : static_cast<int>(found - names.begin()) + 1;
}

bool open_for_reading(const Routine& routine, DataFileUnits& files, int file) {
  // The number comes from a statement record and indexes the file table, so one outside that table is refused
  // before the file's name is looked up in it.
  if (!auxiliary_value_ok(routine, "a file number", file, 1, numfl)) return false;
  if (files.lfnord == file) return true;
  Status& status = routine.status();
  const std::string name = zgcfn(afn, file, files.rdfsno, status);
  if (routine.failed()) return false;
  zgcofl(files.rdun, files.lfnord, 'h', {name, 'r', 'h', file, files.rdfsno}, afs, status);
  return !routine.failed();
}

// Unit 0 selects the table in memory. On a failure, names already read stay in the span.
bool ElementStore::read(const Routine& routine, int first, std::span<ElementName> names) const {
  for (ElementName& name : names) {
    if (eltun == 0) {
      name = dqinc3::stel(first);
    } else {
      zbgtrc(eltun, first, {name.data(), name.size()}, routine.status());
      if (routine.failed()) return false;
    }
    ++first;
  }
  return true;
}

bool ElementStore::write(const Routine& routine, int first, std::span<const ElementName> names) const {
  for (const ElementName& name : names) {
    if (eltun == 0) {
      dqinc3::stel(first) = name;
    } else {
      zbptrc(eltun, first, name, routine.status());
      if (routine.failed()) return false;
    }
    ++first;
  }
  return true;
}

}  // namespace yarv

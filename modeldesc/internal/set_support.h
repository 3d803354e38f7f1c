// What the set, subset and transfer statements share. Each helper reports under the calling
// routine's name and returns false after a failure.
#pragma once

#include <span>
#include <string_view>

#include "files/files.h"
#include "frame/frame.h"
#include "modeldesc/data_file_units.h"
#include "modeldesc/model_memory.h"

namespace yarv {

// Reads a statement's key record; another code is refused as damaged Auxiliary files, "E-Expected <CODE>".
[[nodiscard]] bool read_key_record(const Routine& routine, int unit, std::string_view code);

// The next record, without its tag.
InputRecord untagged_record(int unit);

// InputRecord::failed for the routines that look ahead, whose read errors have messages and a status of their
// own.
[[nodiscard]] bool look_ahead_failed(const Routine& routine, int unit, const InputRecord& record);

// Checks that a number from a statement record is that of a set that has been built ...
[[nodiscard]] bool require_built_set(const Routine& routine, int set);
// ... and that has element names.
[[nodiscard]] bool require_named_set(const Routine& routine, int set);

// The names of a set that has passed require_named_set. They move when dqinc3::stel grows.
std::span<ElementName> names_of(int set);

// The position, from 1, of a name among others, case ignored; 0 when it is absent.
int position_among(std::span<const ElementName> names, const ElementName& name);

// Makes a Header Array data file the one open for reading.
[[nodiscard]] bool open_for_reading(const Routine& routine, DataFileUnits& files, int file);

// Element names by position: in dqinc3::stel for unit 0, else on the element file of that unit.
struct ElementStore {
  int eltun = 0;
  [[nodiscard]] bool read(const Routine& routine, int first, std::span<ElementName> names) const;
  [[nodiscard]] bool write(const Routine& routine, int first, std::span<const ElementName> names) const;
};

}  // namespace yarv

// The element names of all sets, from the SLC file of an earlier run. Each step is false after a failure and
// when the file lacks what the step looks for.
#include "datafiles/base_data.h"
#include "datafiles/internal/coefficient_information.h"
#include "datafiles/internal/named_elements.h"
#include "files/files.h"
#include "frame/common/zgtpei.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using dqinc5::elad;
using dqinc5::numst;
using dqinc5::ssz;
using dqinc5::stelst;

// The headers of a file of write type "4b" have no descriptions.
struct BaseFile {
  int unit;
  bool described;
  const Routine& routine;

  Status& status() const { return routine.status(); }
  bool has(std::string_view header) const {
    const bool found = psfils(unit, header, status());
    return !routine.failed() && found;
  }
};

bool read_element_statuses(const BaseFile& file) {
  const Checker check = Checker::of_file(file.routine);
  if (!file.described) {
    if (!file.has("ELST")) return false;
    const int count = r1c1bd(file.unit, "MMNST", stelst, 1, file.status());
    return !file.routine.failed() && check.equal(count, numst, "E 1 110");
  }
  // Read by name, so that a missing header is reported by the reader of strings.
  const TextArray statuses = get_strings(file.unit, "ELST", file.status());
  if (file.routine.failed()) return false;
  if (statuses.length() != 1) {
    refuse_damaged_file("E-NCRead problem", file.routine);
    return false;
  }
  // The header is read whole, so its count is checked here as on a file without descriptions: fewer statuses
  // than sets would leave those of the last sets as they were, and more would not fit the table.
  if (!check.equal(statuses.size(), numst, "E 1 110")) return false;
  for (int set = 1; set <= numst; ++set) stelst(set) = statuses[set - 1][0];
  return true;
}

bool compute_addresses(const Routine& routine) {
  std::int64_t next = 1;
  for (int set = 1; set <= numst; ++set) {
    const bool named = stelst(set) == element_code::kKnown;
    if (ssz(set) < 0) {
      refuse_damaged_file("E-Expect STSZ at least zero", routine);
    } else if (!named && stelst(set) != element_code::kNone) {
      refuse_damaged_file(concat("E-Unexpected STELST:", std::string(1, stelst(set))), routine);
    }
    // The addresses are 32-bit words: sizes whose running sum passes the largest of them would give wrapped
    // addresses, so the check stops such a file here.
    if (routine.status().failed() || !Checker::of_file(routine).at_most(next, machine::max_int, "E 1 120"))
      return false;
    elad(set) = named ? static_cast<int>(next) : 0;
    next += named ? ssz(set) : 0;
  }
  return true;
}

bool find_addresses(const BaseFile& file) {
  if (!file.has("ELAD")) return !file.status().failed() && compute_addresses(file.routine);
  const int count = file.described ? getivn(file.unit, "ELAD", elad, 1, file.status()).size.rows
                                   : r1i1bd(file.unit, "MMNST", elad, 1, file.status());
  // The file gives one address for each set, as it gives one status: fewer would leave the last sets with the
  // size upper bounds that the table held meanwhile, taken as the addresses from which their names are read.
  return !file.routine.failed() && Checker::of_file(file.routine).equal(count, numst, "E 1 130");
}

bool names_fit(int found, const Routine& routine) {
  const std::int64_t expected = named_element_count(numst);
  if (found < expected) {
    routine.say("NEltExpect=%i, NEltFound=%i", expected, found);
    refuse_damaged_file("E-NEltExpect too large", routine);
  } else if (found > dqinc3::mmel) {
    routine.say("MMEL=%i, NEltFound=%i", dqinc3::mmel, found);
    refuse_damaged_file("E-MMEL not large enough", routine);
  }
  // Addresses worked out from the sizes always end within the names counted above, so the test is made
  // whichever way the addresses came; only those of the file itself can fail it. It is made before the names
  // are read: a file that fails it ends the run, so no name of a refused file is stored.
  for (int set = 1; set <= numst && !routine.status().failed(); ++set) {
    if (!has_named_elements(set) || elad(set) <= 0 || std::int64_t{elad(set)} + ssz(set) - 1 <= found)
      continue;
    routine.say("Set number %i", set);
    refuse_damaged_file("E-Not room for elements of set in STEL", routine);
  }
  return !routine.status().failed();
}

// On a file without descriptions the header has just been found.
bool read_all_names(const BaseFile& file) {
  Status& status = file.status();
  const int found =
      file.described ? hahmd1(file.unit, "STEL", status) : rhmd1v2(file.unit, true, true, status);
  if (file.routine.failed() || !names_fit(found, file.routine)) return false;
  if (file.described) {
    getcvc(file.unit, "STEL", dqinc3::stel, 1, found, ElementName::size(), status);
  } else {
    r1c1bd(file.unit, "MMEL", dqinc3::stel, 1, status);
  }
  zgtpei.tpstel = found;
  return !file.routine.failed();
}

// The count is compared with the set's size before a name is stored, so that more names than the set has are
// never stored over those of the sets that follow it.
bool read_names_of_set(int set, const BaseFile& file) {
  Status& status = file.status();
  if (set > 999) {
    file.routine.say("Unable to write header Eddd for set %i", set);
    refuse_damaged_file("E - too many sets ", file.routine);
    return false;
  }
  if (!file.has("E" + numbered_header(set).substr(1))) return false;
  const Checker check = Checker::of_file(file.routine);
  // The file's own addresses are taken as they stand, and the names of a set go from its address on: one
  // below the first name would send them before the table, which the reader refuses as a program fault.
  if (ssz(set) > 0 && !check.at_most(1, elad(set), "E 1 220")) return false;
  const std::int64_t last = std::int64_t{elad(set)} + ssz(set) - 1;
  incpar(last, dqinc3::mmel, "MMEL", status);
  const int count = status.failed() ? 0 : rhmd1v2(file.unit, true, true, status);
  if (file.routine.failed() || !check.equal(count, ssz(set), "E 1 210")) return false;
  // An empty set reads no names: its first position may lie just past a table of names that holds no more than
  // the names in use, where the reader would refuse to start.
  if (count > 0) r1c1bd(file.unit, "MMEL", dqinc3::stel, elad(set), status);
  // The count reaches the last name read: with addresses worked out from the sizes that is the sum of the sizes;
  // the file's own addresses may leave room between blocks, and names added later must come after all of them.
  zgtpei.tpstel = std::max(zgtpei.tpstel, static_cast<int>(last));
  return !file.routine.failed();
}

bool read_names(const BaseFile& file) {
  if (file.described || file.has("STEL")) return read_all_names(file);
  for (int set = 1; set <= numst && !file.status().failed(); ++set) {
    if (has_named_elements(set) && !read_names_of_set(set, file)) return false;
  }
  return !file.status().failed();
}

bool read_elements(int unit, const Routine& routine) {
  Status& status = routine.status();
  // The file's names take the place of those the table held.
  zgtpei.tpstel = 0;
  FixedText<2> write_type;
  qvflwt("rd", unit, write_type, status);
  if (routine.failed()) return false;
  const BaseFile file{unit, write_type == "ha", routine};
  return read_element_statuses(file) && find_addresses(file) && read_names(file);
}

}  // namespace

bool rdste2(int unit, Status& status) {
  const Routine routine("RDSTE2", status);
  // The headers' descriptions, the texts read, the lines and the texts of the refusals are made on the heap: a
  // lack of memory for them is this routine's allocation failure.
  bool done = false;
  with_work_arrays(routine, [&] { done = read_elements(unit, routine); });
  return done && !status.failed();
}

}  // namespace yarv

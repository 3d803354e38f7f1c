#include "frame/unit_pool.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "frame/allocation.h"
#include "frame/connection.h"
#include "frame/conversions.h"
#include "frame/number_edits.h"
#include "frame/qvbas1.h"
#include "frame/routine.h"

namespace yarv {
namespace {

constexpr int default_width = 80;
constexpr int greatest_width = 999;

// One entry of the pool, in place of the tables unitalloc (allocated), unitwidth (width), undsc
// (description), istempcopyopen (temporary_copy) and qvishafile (header_array_file); the unit number
// (qvunitnumber) is the entry's place, see find_unit.
struct Unit {
  bool allocated = false;
  int width = default_width;
  FixedText<6> description;
  char temporary_copy = '?';  // 'y' or 'n' while allocated
  bool header_array_file = false;
  std::unique_ptr<Connection> file;
};

std::array<Unit, last_unit - first_unit + 1> units;

void free_all_units() { units = {}; }
const StateReset state_reset{free_all_units};

// An entry is found at its unit number's place and holds no number of its own, so the entry found cannot belong
// to another unit ("E-Unexpected QVUnitNumber(POS)").
Unit* find_unit(int unit) {
  return unit >= first_unit && unit <= last_unit ? &units[unit - first_unit] : nullptr;
}

void hand_out(const Routine& routine, int& unit, std::string_view description) {
  const auto free =
      std::find_if(units.begin(), units.end(), [](const Unit& entry) { return !entry.allocated; });
  if (free == units.end()) return routine.fail("E - No unit numbers left");
  *free = Unit{.allocated = true, .description = description, .temporary_copy = 'n'};
  unit = first_unit + static_cast<int>(free - units.begin());
}

// The pool holds the connection of its units, so a unit given back drops it: a file still connected is closed
// and kept, as it would be when the unit's next owner opens another file on the same number.
void give_back(Unit& entry) { entry = Unit{.width = entry.width, .description = entry.description}; }

// Every unit is free again; its width, description and Header-Array mark stay until it is handed out.
// Two accounts of the pool disagree here: the shorter has "begin" set every description to "????" and every
// Header-Array mark false. We keep them, as "end" keeps the description: the mark is read only for a unit
// handed out, which clears it, and a unit's description reads the same before and after a reset.
void free_every_unit() {
  for (Unit& entry : units) {
    const bool header_array_file = entry.header_array_file;
    give_back(entry);
    entry.header_array_file = header_array_file;
  }
}

void ask_temporary_copy(const Routine& routine, int unit, const Unit& entry, std::string& answer) {
  if (entry.temporary_copy != '?') {
    answer.assign(1, entry.temporary_copy);
    return;
  }
  answer = "z";
  terminal_line("");
  terminal_line(concat("QVUNI2. ACTION=tempc?. UNIT=", edit_i(unit, 6), ". UNDESC=", entry.description));
  routine.internal_error(R"(E-Unexpected value "?" in IsTempCopyOpen array)");
}

Unit* allocated_unit(const Routine& routine, int unit) {
  Unit* entry = find_unit(unit);
  if (entry && entry->allocated) return entry;
  routine.internal_error("E-Unit not allocated");
  return nullptr;
}

void carry_out(const Routine& routine, std::string_view action, int& unit, std::string& description) {
  Status& status = routine.status();
  action = trimmed(action);
  if (action == "w?") {
    terminal_line(" QVUNI2 called with invalid action = (w?)");
    return routine.internal_error("E - bad QVUNIT action (w?)");
  }
  if (action == "begin") return free_every_unit();
  if (action == "new") return hand_out(routine, unit, description);

  Unit* entry = find_unit(unit);
  if (!entry) return routine.fail("E - LUNIT does not exist");
  if (action == "end") {
    give_back(*entry);
  } else if (action == "width") {
    unit = entry->width;
  } else if (action.starts_with('w')) {
    const std::string_view digits = action.substr(1);
    const int width = qvchti(digits, status);
    // The digit reader wraps round past 2**32 - 1; more than three digits after leading zeros is above the
    // greatest width however the reader counts them, and a wrapped value would store a width of 0 or below.
    const std::size_t first_digit = std::min(digits.find_first_not_of('0'), digits.size());
    if (!routine.failed()) {
      entry->width = digits.size() - first_digit > 3 ? greatest_width : std::min(width, greatest_width);
    }
  } else if (action == "desc") {
    // A std::string carries no length of its own to pad or cut to: the caller gets all six characters and
    // takes as many as it needs. For the same reason "tempc?" always answers its letter below.
    description = entry->description.view();
  } else if (action == "tempcopy" || action == "nottempc") {
    entry->temporary_copy = action == "tempcopy" ? 'y' : 'n';
  } else if (action == "tempc?") {
    ask_temporary_copy(routine, unit, *entry, description);
  } else {
    // Two accounts of the pool disagree here: the shorter puts "QVUNI2" between the dash and the action. The
    // action follows the dash straight away, as in the pool's full account; the trace line names the routine.
    routine.fail({"E - Unexpected Action - ", action});
  }
}

}  // namespace

void qvuni2(std::string_view action, int& unit, std::string& description, Status& status) {
  const Routine routine("QVUNI2", status);
  // The lines of a refusal and the status of an unexpected action are texts made on the heap: memory refused
  // for one ends the call as this routine's allocation failure, with its trace, not by an exception out of
  // it. A refusal once the call has set its own error (its trace lines ask for no memory) ends the run as any
  // does; an error that the caller had set is left as it is.
  const bool failed_on_entry = status.failed();
  try {
    carry_out(routine, action, unit, description);
  } catch (const std::bad_alloc&) {
    if (!status.failed()) return fail_allocation(routine);
    if (!failed_on_entry) throw;
  }
}

void qvunit(std::string_view action, int& unit, Status& status) {
  const Routine routine("QVUNIT", status);
  for (const std::string_view refused : {"desc", "tempcopy", "nottempc", "tempc?"}) {
    if (same_text(action, refused)) return routine.internal_error({"E-Unexpected ACTION:", action});
  }
  // Units are also given back during clean-up, when the status holds an earlier error.
  Status own;
  std::string description;
  qvuni2(action, unit, description, own);
  if (own.failed()) {
    if (!status.failed()) status = own;
    routine.trace();
  }
}

int new_unit(std::string_view description, Status& status) {
  int unit = 0;
  hand_out(Routine("QVUNI2", status), unit, description);
  return unit;
}

void free_unit(int unit, Status& status) { qvunit("end", unit, status); }

void mark_temporary_copy(int unit, bool is_copy, Status& status) {
  std::string unused;
  qvuni2(is_copy ? "tempcopy" : "nottempc", unit, unused, status);
}

void qvbas1::setqvishafile(int unit, bool is_header_array_file, Status& status) {
  Unit* entry = allocated_unit(Routine("SetQVIsHAFile", status), unit);
  if (entry) entry->header_array_file = is_header_array_file;
}

bool qvbas1::getqvishafile(int unit, Status& status) {
  const Unit* entry = allocated_unit(Routine("GetQVISHAFile", status), unit);
  return entry && entry->header_array_file;
}

Connection* connection(int unit) {
  const Unit* entry = find_unit(unit);
  return entry ? entry->file.get() : nullptr;
}

void connect(int unit, std::unique_ptr<Connection> file) {
  if (Unit* entry = find_unit(unit)) entry->file = std::move(file);
}

int unit_of_file(std::string_view name) {
  for (int unit = first_unit; unit <= last_unit; ++unit) {
    if (connection(unit) && connection(unit)->is_file(name)) return unit;
  }
  return 0;
}

std::string file_name_of(int unit) { return connection(unit) ? connection(unit)->name() : ""; }
int read_line(int unit, std::string& line) {
  return connection(unit) ? connection(unit)->read_line(line) : EBADF;
}
int write_line(int unit, std::string_view line) {
  return connection(unit) ? connection(unit)->write_line(line) : EBADF;
}

}  // namespace yarv

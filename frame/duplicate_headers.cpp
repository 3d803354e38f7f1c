#include <new>

#include "frame/allocation.h"
#include "frame/checks.h"
#include "frame/connection.h"
#include "frame/end_of_run.h"
#include "frame/file_names.h"
#include "frame/fixed_text.h"
#include "frame/internal/settings_store.h"
#include "frame/routine.h"
#include "frame/state_reset.h"

namespace yarv {
namespace {

// The first file found with duplicate headers since the policy was last set; blank when none is known. A file
// is opened only under a name of at most max_file_name_length characters (a longer one is refused as
// "E-NAME too long"), so the text holds the whole name; and as it takes no memory, recording a file cannot
// fail.
FixedText<max_file_name_length> dupfil;
const StateReset state_reset{[] { dupfil = {}; }};

char& stored_policy() { return settings::letter(settings::duplicate_policy); }
char& stored_occurrence() { return settings::letter(settings::duplicate_occurred); }
bool duplicates_are_fatal() { return stored_policy() == 'd' || stored_policy() == 'k'; }

// True when the reason became the status. An error already in the status stays, and the caller then goes on
// with the rest of its action, so that the settings are stored all the same.
bool refuse(const Routine& routine, std::string_view reason) {
  if (routine.status().failed()) return false;
  routine.internal_error(reason);
  return true;
}

void set_policy(const Routine& routine, char policy, char occurrence) {
  const bool known = std::string_view("dkwi").find(policy) != std::string_view::npos;
  stored_policy() = known ? policy : 'd';
  if (!known && refuse(routine, "E-Unexpected DUPFAT value to set")) return;
  dupfil = {};
  if (occurrence == ' ') return;
  stored_occurrence() = occurrence == 'y' ? 'y' : 'n';
  if (occurrence != stored_occurrence()) refuse(routine, "E-Unexpected DUPOCC value to set");
}

void warn_at_end(Status& status) {
  if (stored_occurrence() != 'y' || duplicates_are_fatal()) return;
  terminal_line("");
  terminal_line("%%WARNING. There have been duplicate headers on at least one file.");
  if (!dupfil.blank()) {
    terminal_line("First such file is");
    terminal_line(dupfil.trimmed());
  }
  terminal_line("See the LOG file (if is one) for details.");
  terminal_line("");
  count_warning();
  if (status.blank()) status = "W-Have been duplicate headers";
}

}  // namespace

void qvdphs(std::string_view action, char& policy, char& occurrence, int unit, Status& status) {
  const Routine routine("QVDPHS", status);
  // The lines of the end-of-run warning and the reasons of the internal errors are made on the heap: a lack
  // of memory for one is this routine's allocation failure, with its trace line once. An error that the
  // status held on entry stays as it is, as it does for every error of this routine.
  const bool failed_on_entry = status.failed();
  try {
    if (action == "s") {
      set_policy(routine, policy, occurrence);
    } else if (action == "o") {
      stored_occurrence() = occurrence;
      const Connection* file = connection(unit);
      if (dupfil.blank() && file != nullptr) dupfil = file->name();
      policy = stored_policy();
      if (duplicates_are_fatal() && !status.failed()) routine.fail("E-Duplicate headers");
    } else if (action == "?") {
      policy = stored_policy();
      occurrence = stored_occurrence();
      if (std::string_view("dkwi").find(stored_policy()) == std::string_view::npos) {
        stored_policy() = 'd';
        if (refuse(routine, "E-Unexpected value in QVRCON(16:16)")) return;
      }
      if (stored_occurrence() != 'y' && stored_occurrence() != 'n') {
        stored_occurrence() = 'n';
        refuse(routine, "E-Unexpected value in QVRCON(18:18)");
      }
    } else if (action == "m") {
      warn_at_end(status);
    } else if (!status.failed()) {
      refuse(routine, concat("E-Unexpected ACTION=", action));
    }
  } catch (const std::bad_alloc&) {
    if (!failed_on_entry && !routine.failed()) fail_allocation(routine);
  }
}

}  // namespace yarv

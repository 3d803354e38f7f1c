#include <cerrno>

#include "files/units/open_file.h"

namespace yarv {
namespace {

bool words_are_valid(std::string_view status_word, std::string_view form) {
  return (iccheq(status_word, "old") || iccheq(status_word, "new") || iccheq(status_word, "tmp")) &&
         (iccheq(form, "formatted") || iccheq(form, "unformatted"));
}

// The I/O status of a failed opening. The sequential opener keeps one only for a failing OPEN; a file that is
// not there is what OPEN reports as ENOENT, and a file that could not be replaced or written to, EACCES. A name
// of length 0 is never opened, so it has no I/O status: 0.
int failure_value(std::string_view name) {
  if (name.empty()) return 0;
  if (oseq.ohaveios) return oseq.oiostat;
  return oseq.omess == Oseq::missing ? ENOENT : EACCES;
}

bool open_direct(int unit, std::string_view name, std::string_view status_word, std::string_view form,
                 const DirectRecordLayout& layout, const Routine& routine) {
  Status& status = routine.status();
  if (!words_are_valid(status_word, form)) {
    routine.fail("E-Unexpected STATUS or FORM");
    return false;
  }
  // The opening is that of the sequential opener: it tries again only after a failure that may pass by itself
  // (an interrupted call, a busy file), which would otherwise end the run; it refuses to replace an input or
  // another run's file; and "tmp" makes a file only under a name that is free, for work files with temporary
  // names. The advice on exhausted file handles belongs to a compiler family whose code this program never
  // carries, so a failure says only its I/O status.
  const bool opened = opseq2(unit, name, status_word, form, 0, status);
  if (opened) {
    const int number_bytes = machine::chpi * layout.integers + machine::chprl * layout.reals;
    connection(unit)->record_length = layout.characters + (iccheq(form, "unformatted") ? number_bytes : 0);
  } else {
    routine.say("     (IOSTAT value is %i.)", failure_value(name));
  }
  return !routine.failed() && opened;
}

bool open_and_report(int unit, std::string_view name, std::string_view status_word, std::string_view form,
                     const DirectRecordLayout& layout, const Routine& routine) {
  Status& status = routine.status();
  if (!words_are_valid(status_word, form)) {
    routine.fail("E-UNEXPECTED STATUS OR TYPE");
    return false;
  }
  const bool opened = opdir(unit, name, status_word, form, layout, status);
  if (!opened) {
    routine.say(R"(\n **UNABLE TO OPEN FILE \b'%t'. )", name);
    routine.say(
        R"(\n This may be because this file does not exist, or\x\n  because this is not a legal file name, or\n%s)",
        "   for one of several other reasons.");
  } else if (qvefo()) {
    qviefn(0, unit, iccheq(status_word, "old") ? "Opened existing file" : "Opened new file", status);
  }
  return !routine.failed() && opened;
}

}  // namespace

// The name that is opened, and the messages on the way, are held in memory: a lack of memory for any of them
// is this routine's own allocation failure, reported under its name, and not an end of the run past its
// trace.
bool opdir(int unit, std::string_view name, std::string_view status_word, std::string_view form,
           const DirectRecordLayout& layout, Status& status) {
  const Routine routine("OPDIR ", status);
  bool opened = false;
  with_work_arrays(routine, [&] { opened = open_direct(unit, name, status_word, form, layout, routine); });
  return !routine.failed() && opened;
}

// The same for the report of a failed opening and the echo of one that succeeded.
bool opdpfn(int unit, std::string_view name, std::string_view status_word, std::string_view form,
            const DirectRecordLayout& layout, Status& status) {
  const Routine routine("OPDPFN", status);
  bool opened = false;
  with_work_arrays(routine,
                   [&] { opened = open_and_report(unit, name, status_word, form, layout, routine); });
  return !routine.failed() && opened;
}

}  // namespace yarv

#include "frame/log_file.h"

#include <cerrno>

#include "frame/clock.h"
#include "frame/connection.h"
#include "frame/file_names.h"
#include "frame/io_reports.h"
#include "frame/open_close.h"
#include "frame/routine.h"
#include "frame/run_settings.h"
#include "frame/start_up.h"
#include "frame/unit_pool.h"

namespace yarv {
namespace {

// Only losing a name to another run is worth another try.
bool open_under_free_name(int unit, Status& status) {
  constexpr int most_tries = 200;
  const std::string suffix = qvsuf("log", status);
  std::string name;
  for (int tries = 0; tries < most_tries; ++tries) {
    name = qvtmn2(suffix, name);
    if (opseq2(unit, name, "tmp", "formatted", 0, status)) return true;
    if (oseq.oiostat != EEXIST) break;
  }
  return false;
}

}  // namespace

void write_log_heading(int unit, std::string_view program, Status& status) {
  qvtog('f', unit,
        {R"(\n This Morvane log file was created %t by the program)",
         R"(\n  %t\n which accesses some of the routines in)", R"( the Morvane software release\n  %t\n)"},
        {qvtdc(), program, relinf()}, status);
}

void qvtlog(std::string_view program, Status& status) {
  const Routine routine("QVTLOG", status);
  const int unit = new_unit("", status);
  if (routine.failed()) return;
  if (!open_under_free_name(unit, status)) return routine.fail("E-Unable to open temporary log file");
  qvslog(true, unit, 'b', status);
  write_log_heading(unit, program, status);
  routine.trace();
}

void qvplog(int unit, Status& status) {
  const Routine routine("QVPLOG", status);
  const ModeAndUnit temporary = qvlog();
  if (temporary.mode != (qvsil() ? 'l' : 'b')) return routine.internal_error("E-Unexpected TLOGCH");
  qvrew(temporary.unit, status);
  if (routine.failed()) return;

  std::string line;
  int read_result = iostat::ok;
  int write_result = iostat::ok;
  while (write_result == iostat::ok && (read_result = read_line(temporary.unit, line)) == iostat::ok) {
    write_result = write_line(unit, is_blank(line) ? " " : trimmed(line));
  }
  if (read_result == iostat::end_of_file) {
    close_and_free(temporary.unit, "delete", status);
    qvslog(true, unit, temporary.mode, status);
    return routine.trace();
  }

  // The report goes to the end of the temporary LOG, which stays.
  connection(temporary.unit)->seek(connection(temporary.unit)->size());
  write_result != iostat::ok ? qvwerr(unit, write_result, status)
                             : qvrerr(temporary.unit, read_result, status);
  routine.fail_as_reported();
}

}  // namespace yarv

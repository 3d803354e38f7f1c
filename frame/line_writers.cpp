#include <cerrno>

#include "frame/connection.h"
#include "frame/internal/line_writers.h"
#include "frame/io_reports.h"
#include "frame/messages.h"
#include "frame/number_edits.h"
#include "frame/routine.h"
#include "frame/run_settings.h"
#include "frame/stop_watchdog.h"
#include "frame/unit_pool.h"

namespace yarv {
namespace {

std::string laid_out(char layout, std::string_view line) {
  return concat(layout == 'x' ? " " : "", is_blank(line) ? " " : trimmed(line));
}

int write_to_terminal(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), terminal::output);
  const bool written = std::fputc('\n', terminal::output) != EOF && std::fflush(terminal::output) == 0;
  return written ? iostat::ok : errno;
}

// The LOG is flushed line by line, so that it is complete however the run ends.
int write_to_unit(int unit, std::string_view text) {
  const int result = write_line(unit, text);
  const bool is_log = qvlog().mode != 'n' && qvlog().unit == unit;
  return result == iostat::ok && is_log ? connection(unit)->flush() : result;
}

std::string status_value_line(int status_value) {
  return concat("     (IOSTAT value is ", edit_i(status_value, 12), ".)");
}

void write_checked_to_unit(const Routine& routine, int unit, std::string_view text) {
  const int width = qvwide(unit, routine.status());
  if (routine.failed()) return;
  if (width <= 1) return routine.internal_error("E - Output line length too short");
  if (std::ssize(text) > width) return routine.internal_error("E - Character string too long");
  const int result = write_to_unit(unit, text);
  if (result == iostat::ok) return;
  std::fprintf(stderr, "  ** ERROR during write to unit number %12d\n", unit);
  terminal_line("");
  terminal_line(" ?? Is the disk full?");
  std::fprintf(stderr, "%s\n", status_value_line(result).c_str());
  qvtun(unit);
  qvtios(result);
  routine.fail("E-WRITE ERROR in QVTOW");
}

void write_checked_terminal_output(const Routine& routine, char layout, std::string_view line) {
  constexpr int longest_terminal_line = 4096;
  if (const int length = zbsll(line); length > longest_terminal_line) {
    qvto1(" N1=%i", " ", length, routine.status());
    if (routine.failed()) return;
    return routine.internal_error("E-TempString is too short");
  }
  const CleanedText cleaned = qvrmcc2(line, "", "", '?');
  qvtoxx::replaced_count += cleaned.count;
  const std::string text = laid_out(layout, cleaned.text);
  // The watchdog of stop signals says the last words.
  if (run_ends_without_order()) return;
  const ModeAndUnit log = qvlog();
  if (const int result = log.mode == 'l' ? iostat::ok : write_to_terminal(text); result != iostat::ok) {
    terminal_line("  **ERROR during write to unit *");
    terminal_line(status_value_line(result));
    qvtios(result);
    return routine.fail("E-WRITE ERROR in QVTOW");
  }
  if (log.mode != 'n') write_checked_to_unit(routine, log.unit, text);
}

}  // namespace

void qvtow(char choice, int unit, char layout, std::string_view line, Status& status) {
  const Routine routine("QVTOW", status);
  if (choice == 'u') choice = unit == 0 ? 't' : 'f';
  if (choice != 't' && choice != 'f' && choice != 'b') return routine.internal_error("E-Unexpected ACT");
  if (layout != 'x' && layout != 'a') return routine.internal_error("E-Unexpected SPACE");
  if (choice != 't' && !qvflatun(unit, true, "internal", status)) return routine.trace();
  if (choice != 'f') write_checked_terminal_output(routine, layout, line);
  if (choice != 't' && !status.failed()) write_checked_to_unit(routine, unit, laid_out(layout, line));
}

void qvtowe(char choice, int unit, char layout, std::string_view line) {
  if (layout != 'x' && layout != 'a') return;
  if (choice == 'u') choice = unit == 0 ? 't' : 'f';
  const std::string text = laid_out(layout, line);
  if (choice == 'f') write_to_unit(unit, text);
  if (choice != 't') return;
  const ModeAndUnit log = qvlog();
  if (log.mode != 'l') write_to_terminal(text);
  if (log.mode != 'n') write_to_unit(log.unit, text);
}

void terminal_line(std::string_view line) { qvtowe('t', 0, 'x', line); }

int qvwide(int unit, Status& status) {
  Status own;
  qvunit("width", unit, own);
  if (!Routine("QVWIDE", own).failed()) return unit;
  status = own;
  return 0;
}

}  // namespace yarv

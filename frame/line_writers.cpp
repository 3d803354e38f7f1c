#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <new>
#include <string>

#include "frame/connection.h"
#include "frame/internal/line_writers.h"
#include "frame/io_reports.h"
#include "frame/messages.h"
#include "frame/number_edits.h"
#include "frame/routine.h"
#include "frame/run_settings.h"
#include "frame/state_reset.h"
#include "frame/stop_watchdog.h"
#include "frame/unit_pool.h"

namespace yarv {
namespace {

// The line as written is a string of its own. Should even that memory be refused, std::bad_alloc goes up to a
// caller that guards its work memory, or to the run driver, and the run ends as a lack of memory: a writer
// that cannot fail would need a buffer of a fixed size, which lines of every length do not fit.
std::string laid_out(char layout, std::string_view line) {
  return concat(layout == 'x' ? " " : "", is_blank(line) ? " " : trimmed(line));
}

int write_terminal_line(std::FILE* output, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), output);
  const bool written = std::fputc('\n', output) != EOF && std::fflush(output) == 0;
  return written ? iostat::ok : errno;
}

// A terminal that is a file under a file size limit (ulimit -f) would be cut off wherever the limit falls, and
// the run's last lines, which say how it ended, with it: the LOG, which holds what the terminal does, reaches
// the limit at about the same moment. Near the limit the terminal keeps room for them: one line says so, what
// follows is held back (the LOG has it), and the last of it is written when the process ends.
class TerminalRoom {
 public:
  // True when the line has been taken: held back, or written with the line that says so.
  bool holds(std::FILE* output, std::string_view text) {
    if (output != output_) look_at(output);
    if (limit_ < 0) return false;
    if (!holding_) {
      const std::int64_t room = limit_ - position();
      if (room - std::ssize(text) - 1 >= kReserve) return false;
      holding_ = true;
      write_terminal_line(output_, " (The terminal output is near the file size limit of this process: what");
      write_terminal_line(output_, "  follows is in the LOG file, and its last lines come at the end of the run.)");
      if (!registered_) std::atexit([] { TerminalRoom::room().write_held(); });
      registered_ = true;
    }
    held_.emplace_back(text);
    held_size_ += std::ssize(text) + 1;
    while (held_size_ > kKept && held_.size() > 1) {
      held_size_ -= std::ssize(held_.front()) + 1;
      held_.pop_front();
    }
    return true;
  }

  void write_held() {
    if (!holding_ || output_ == nullptr) return;
    write_terminal_line(output_, " (The last lines of the run:)");
    for (const std::string& line : held_) write_terminal_line(output_, line);
    held_.clear();
    held_size_ = 0;
  }

  static TerminalRoom& room() {
    static TerminalRoom the_room;
    return the_room;
  }

  // The next line looks at the terminal afresh.
  void forget() {
    output_ = nullptr;
    holding_ = false;
    held_.clear();
    held_size_ = 0;
  }

 private:
  static constexpr std::int64_t kReserve = 4096;  // for the notice, the last lines and the system's own reports
  static constexpr std::int64_t kKept = 3072;

  // A limit counts only for a terminal that is a regular file (not a pipe or a device).
  void look_at(std::FILE* output) {
    output_ = output;
    limit_ = -1;
    holding_ = false;
    held_.clear();
    held_size_ = 0;
    const int descriptor = output == nullptr ? -1 : fileno(output);
    struct stat facts {};
    struct rlimit limit {};
    if (descriptor < 0 || fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode)) return;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    limit_ = static_cast<std::int64_t>(limit.rlim_cur);
  }

  // Where the next line goes: the end of the file when it is written in append mode.
  std::int64_t position() const {
    const int descriptor = fileno(output_);
    const int flags = fcntl(descriptor, F_GETFL);
    struct stat facts {};
    if (flags >= 0 && (flags & O_APPEND) != 0 && fstat(descriptor, &facts) == 0) return facts.st_size;
    const off_t offset = lseek(descriptor, 0, SEEK_CUR);
    return offset < 0 ? 0 : offset;
  }

  std::FILE* output_ = nullptr;
  std::int64_t limit_ = -1;
  bool holding_ = false;
  bool registered_ = false;
  std::deque<std::string> held_;
  std::int64_t held_size_ = 0;
};

const StateReset terminal_room_reset{[] { TerminalRoom::room().forget(); }};

int write_to_terminal(std::string_view text) {
  if (TerminalRoom::room().holds(terminal::output, text)) return iostat::ok;
  return write_terminal_line(terminal::output, text);
}

// The LOG is flushed line by line, so that it is complete however the run ends.
int write_to_unit(int unit, std::string_view text) {
  const int result = write_line(unit, text);
  const bool is_log = qvlog().mode != 'n' && qvlog().unit == unit;
  return result == iostat::ok && is_log ? connection(unit)->flush() : result;
}

// These lines are built as strings, which cannot fail as a fixed-length internal write can: there is no case of
// "E - INTERNAL WRITE ERROR" in the reports of a failed write.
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
  // A line that the file had no memory to hold goes up as std::bad_alloc, as a refusal of the memory for the
  // line itself does (see qvtowe): it is a lack of memory, not a write error that asks whether the disk is
  // full.
  if (result == iostat::allocation_failed) throw std::bad_alloc();
  std::fprintf(stderr, "  ** ERROR during write to unit number %12d\n", unit);
  terminal_line("");
  terminal_line(" ?? Is the disk full?");
  std::fprintf(stderr, "%s\n", status_value_line(result).c_str());
  qvtun(unit);
  qvtios(result);
  routine.fail("E-WRITE ERROR in QVTOW");
}

// The copies of the line are strings: a refusal of their memory goes up as std::bad_alloc, not as this
// routine's failure, since the report of a lack of memory is itself written through here.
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
  // While the run is stopping, a unit without a file is reported but is no error, and the stop goes on past
  // it: the line is then not written to the unit, though its terminal copy (choice 'b') still is.
  const bool to_unit = choice != 't' && qvflatun(unit, true, "internal", status);
  if (routine.failed()) return;
  if (choice != 'f') write_checked_terminal_output(routine, layout, line);
  if (to_unit && !status.failed()) write_checked_to_unit(routine, unit, laid_out(layout, line));
}

void qvtowe(char choice, int unit, char layout, std::string_view line) {
  if (layout != 'x' && layout != 'a') return;
  if (choice == 'u') choice = unit == 0 ? 't' : 'f';
  const std::string text = laid_out(layout, line);
  // A failed write of a line to a file is not reported, with one exception: a line that the file of choice
  // 'f' had no memory to hold goes up as std::bad_alloc, as a refusal of the memory for the line itself does
  // above. A lack of memory is then the allocation failure of the caller that guards its work memory (the
  // writer of a report file's lines, say), and not a line lost without a word. A terminal line (choice 't')
  // is not such a line: its write to the LOG is passed over when it fails, for lack of memory or otherwise,
  // as its write to the standard output is.
  if (choice == 'f' && write_to_unit(unit, text) == iostat::allocation_failed) throw std::bad_alloc();
  if (choice == 't') terminal_line_laid_out(text);
}

void terminal_line(std::string_view line) { qvtowe('t', 0, 'x', line); }

void terminal_line_laid_out(std::string_view text) {
  const ModeAndUnit log = qvlog();
  if (log.mode != 'l') write_to_terminal(text);
  if (log.mode != 'n') write_to_unit(log.unit, text);
}

int qvwide(int unit, Status& status) {
  Status own;
  qvunit("width", unit, own);
  if (!Routine("QVWIDE", own).failed()) return unit;
  status = own;
  return 0;
}

}  // namespace yarv

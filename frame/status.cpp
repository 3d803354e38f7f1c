#include "frame/status.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <new>

#include "frame/array.h"
#include "frame/internal/memory_status_values.h"
#include "frame/memory_limits.h"
#include "frame/qvbas1.h"
#include "frame/routine.h"
#include "frame/run_settings.h"

namespace yarv {
namespace {

constexpr std::size_t trace_line_width = 79;

// A line of the trace laid out as the terminal shows it, with the blank before it, made in place: the trace
// lines take no memory, so that a routine that fails for want of memory still writes them. A line longer than
// the place is known only as too long, which no trace line may be.
class TraceLine {
 public:
  TraceLine(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) {
      if (piece.size() > sizeof text_ - size_) {
        too_long_ = true;
        return;
      }
      piece.copy(text_ + size_, piece.size());
      size_ += piece.size();
    }
  }

  // Within the width of a trace line, the blank before it not counted.
  bool fits() const { return !too_long_ && size_ - 1 <= trace_line_width; }
  std::string_view text() const { return {text_, size_}; }

 private:
  char text_[trace_line_width + 8];
  std::size_t size_ = 0;
  bool too_long_ = false;
};

// The line that names a routine in the trace.
//
// The name is written as the routine passed it. The trace convention has every routine name itself in upper
// case, while the descriptions of a few routines give them a name in mixed or lower case (SetQVIsHAFile,
// qvcpmt, QVWhichManRef, ZBALVcOccInfo). We follow those routines' own descriptions: theirs is the more
// particular rule, and a name that this routine changed would no longer be the name given there.
TraceLine trace_line(std::string_view routine_name) {
  return {" ", "  (ERROR RETURN FROM ROUTINE: ", routine_name, ")"};
}

// Writes a laid-out trace line, or else the line that says it did not fit.
bool write_if_it_fits(const TraceLine& line, std::string_view writer) {
  if (line.fits()) {
    terminal_line_laid_out(line.text());
  } else {
    const TraceLine refusal{"  **ERROR during internal write in ", writer, "."};
    terminal_line_laid_out(refusal.text());
  }
  return line.fits();
}

// The texts of the run-time library's own status values.
std::string_view library_text(int status_value) {
  switch (status_value) {
    case iostat::wrong_form: return "Tried formatted or unf read from opposite file type";
    case iostat::past_end_of_file: return "Tried to read past end-of-file record";
    case iostat::short_record: return "Attempted to read more data than exists in a record";
    // Two values of this program's own readers and allocators, which have no run-time library to explain them.
    case iostat::corrupt_record:
      return "The lengths that begin and end a record differ, or the record runs past the end of the file";
    case iostat::allocation_failed: return "Not enough memory for the array";
    case iostat::end_of_file: return "end-of-file condition occurred";
    case iostat::end_of_record: return "end-of-record condition occurred (?nonadvancing read?)";
    default: return {};
  }
}

std::string_view status_value_text(int status_value) {
  if (const std::string_view text = library_text(status_value); !text.empty()) return text;
  // The files are the operating system's, whose error numbers (36, a name too long, say) are the others.
  if (status_value <= 0 || status_value >= iostat::wrong_form) return {};
  const std::string_view text = std::strerror(status_value);
  return text.starts_with("Unknown error") ? std::string_view() : text;
}

// The value of a failed allocation or deallocation is the allocator's own (1: not allocated), not an error
// number of the operating system: only the run-time library's texts explain it.
void report_memory_failure(const Routine& routine, std::string_view message, int status_value) {
  qvto(message, routine.status());
  if (routine.status().failed()) return;
  qvto1(" (IOSTAT value is %i.)", " ", status_value, routine.status());
  if (routine.status().failed()) return;
  if (!library_text(status_value).empty()) qvtios(status_value);
}

// The lines of a memory report are made in memory too. Without the memory for one, the report stops there, as
// it does at an output call that fails: the status is then the lack of memory, with the report's trace line,
// and nothing leaves it. So a report of a lack of memory, made in a routine's guard or outside one, ends in
// the status and the trace lines of its routine and its callers, never in an exception past them.
template <class Lines>
void write_memory_report(const Routine& routine, Lines lines) {
  try {
    lines();
  } catch (const std::bad_alloc&) {
    note_caught_refusal(routine.name());
    if (!routine.status().failed()) routine.status() = insufficient_memory;
  }
}

}  // namespace

void peret(std::string_view routine_name) { write_if_it_fits(trace_line(routine_name), "PERET"); }

// Both lines are made, laid out, before either is written, in place: neither asks for memory, so a routine
// that has failed for want of it still writes its trace.
void peretm(std::string_view routine_name, const Status& status) {
  const TraceLine line = trace_line(routine_name);
  const TraceLine status_line{" ", "  (", status.blank() ? " " : status.text(), ")"};
  if (!line.fits()) return void(write_if_it_fits(line, "PERETM"));
  terminal_line("");
  terminal_line_laid_out(line.text());
  write_if_it_fits(status_line, "PERETM");
}

void qvpger(int unit) {
  qvbas1::qvinternalerroroccurred = true;
  const std::string rule = concat("  ", std::string(56, '%'));
  const std::string_view box[] = {"",
                                  rule,
                                  "  A fatal error has occurred while running this program.",
                                  " This is probably the result of an internal program error.",
                                  " Please notify the suppliers of the code (" YARV_FIRST_SUPPLIER,
                                  "  and " YARV_SECOND_SUPPLIER ") about this error.",
                                  " To do this, please send email to",
                                  "   " YARV_SUPPORT_EMAIL,
                                  " Please keep a copy of all relevant files EXACTLY as they",
                                  "  are now in case they are needed to reproduce the error.",
                                  "  (Ideally ZIP them into a single ZIP file now",
                                  "   and attach that ZIP file to your email.)",
                                  rule,
                                  ""};
  for (const std::string_view line : box) qvtowe('u', unit, 'x', line);
}

std::optional<int> already_allocated_value(std::string_view compiler_code) {
  if (compiler_code == "IF32" || compiler_code == "IF64") return 151;
  if (compiler_code == "LF95") return 1001;
  if (compiler_code == "LF90") return 165;
  return std::nullopt;
}

std::optional<int> not_allocated_value(std::string_view compiler_code) {
  if (compiler_code == "IF32" || compiler_code == "IF64") return 153;
  if (compiler_code == "LF95") return 1003;
  if (compiler_code == "LF90") return 166;
  if (compiler_code == "GF32" || compiler_code == "GF64") return 1;
  return std::nullopt;
}

// The compiler code is a constant of the build, so getting it cannot fail. With this build's code no value
// means "already allocated": every failure reported here is then one of memory.
void qvaerr(int status_value, Status& status) {
  const Routine routine("QVAERR", status);
  if (routine.failed()) return;
  const bool already_allocated = already_allocated_value(qvccmp()) == status_value;
  write_memory_report(routine, [&] {
    report_memory_failure(routine,
                          already_allocated ? R"(\n \%\% Trying to allocate something already allocated.)"
                                            : R"(\n \%\% Unable to allocate sufficient memory.)",
                          status_value);
    // With 64-bit addresses an allocation is refused by a limit of the process (ulimit -v or -d) rather than
    // by the end of the address space: the user is told which limit it was and how much it refused.
    if (!already_allocated && !routine.status().failed()) {
      if (const std::string limits = memory_refusal_line(last_refused_allocation); !limits.empty())
        routine.say(limits);
    }
  });
  if (routine.failed()) return;
  if (already_allocated) return routine.internal_error("E-Trying to allocate something already allocated");
  status = insufficient_memory;
}

void qvderr(int status_value, Status& status) {
  const Routine routine("QVDERR", status);
  if (routine.failed()) return;
  const bool not_allocated = not_allocated_value(qvccmp()) == status_value;
  write_memory_report(routine, [&] {
    report_memory_failure(routine,
                          not_allocated ? R"(\n \%\% Trying to deallocate something not allocated.)"
                                        : R"(\n \%\% Error deallocating memory.)",
                          status_value);
  });
  if (routine.failed()) return;
  if (not_allocated) return routine.internal_error("E-Trying to deallocate something not allocated");
  status = "E-Deallocation error";
}

void qvtios(int status_value) {
  const std::string_view text = status_value_text(status_value);
  if (text.empty()) return;
  terminal_line("");
  terminal_line("%% Run-time library error message is:");
  terminal_line(text);
  terminal_line("");
  // The run's own words for the failures that a user can mend without a change to the run.
  if (status_value == ENOSPC) {
    terminal_line("%% There is no space left on the device that holds the file.");
    terminal_line("");
  } else if (status_value == EDQUOT) {
    terminal_line("%% The disk quota for the file is used up.");
    terminal_line("");
  } else if (status_value == EFBIG) {
    terminal_line("%% The file has reached the file size limit of this process (see ulimit -f).");
    terminal_line("");
  }
}

}  // namespace yarv

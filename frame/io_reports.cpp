#include "frame/io_reports.h"

#include <cerrno>
#include <new>

#include "frame/allocation.h"
#include "frame/connection.h"
#include "frame/number_edits.h"
#include "frame/routine.h"
#include "frame/run_settings.h"
#include "frame/unit_pool.h"

namespace yarv {
namespace {


// The reports have a status of their own, so that they are written whatever the caller's status holds.
void report(std::string_view piece1, std::string_view piece2, std::int64_t integer1, std::int64_t integer2 = 0,
            std::string_view text = " ") {
  Status own;
  qvto2(piece1, piece2, text, " ", integer1, integer2, own);
}

void report_status_value(int status_value) {
  terminal_line(concat("      (IOSTAT value is ", edit_i(status_value, 6), ".)"));
  qvtios(status_value);
}

// A last line without its line end would run into the first line appended.
int complete_last_line(Connection& file) {
  if (file.form() != Connection::Form::formatted || !file.writable() || file.size() == 0) return iostat::ok;
  char last = 0;
  file.seek(file.size() - 1);
  const int result = file.read(&last, 1);
  return result != iostat::ok || last == '\n' ? result : file.write("\n", 1);
}

}  // namespace

void qvrerr(int unit, int status_value, Status& status) {
  write_as_memory_allows([&] {
    report(R"(\n  **STOP since error during read from unit number %i.)", R"(\n     (IOSTAT value is %i.))",
           unit, status_value);
    qvtun(unit);
    qvtios(status_value);
  });
  status = "E-Read error";
}

void qveofe(int unit, Status& status) {
  write_as_memory_allows([&] {
    report(R"(\n  **STOP since end of file reached during)", R"(\n    a read statement from unit number %i.)",
           unit);
    qvtun(unit);
  });
  status = "E--END OF FILE DURING READ";
}

// A read that had no memory for its record is reported as the lack of memory that it is.
void report_failed_read(int unit, int status_value, Status& status) {
  if (status_value == iostat::allocation_failed) return qvaerr(status_value, status);
  status_value == iostat::end_of_file ? qveofe(unit, status) : qvrerr(unit, status_value, status);
}

void qvwerr(int unit, int status_value, Status& status) {
  qvswer(true);
  write_as_memory_allows([&] {
    report(R"(\n  ** ERROR during write to unit number %i.)", R"(\n     (IOSTAT value is %i.) \n%s\n)", unit,
           status_value, " Is the disk full?");
    qvtun(unit);
    qvtios(status_value);
  });
  status = "E-WRITE ERROR";
}

void qviwer(int status_value, Status& status) {
  write_as_memory_allows([&] {
    report(R"(\n  ** ERROR during internal write.)", R"(\n     (IOSTAT value is %i.))", status_value);
    qvtios(status_value);
  });
  status = "E-Internal write error";
}

void qvefer(int unit, int status_value, Status& status) {
  write_as_memory_allows([&] {
    tell(R"(\n  **STOP since error putting ENDFILE record on unit number %i.\n     (IOSTAT value is %i.))",
         unit, status_value);
    qvtios(status_value);
  });
  if (!status.failed()) status = "E-ENDFILE error";
}

void qvrew(int unit, Status& status) {
  const int result = connection(unit) ? connection(unit)->rewind() : EBADF;
  if (result == iostat::ok || status.failed()) return;
  write_as_memory_allows([&] {
    terminal_line("");
    terminal_line(concat("   ** ERROR rewinding file attached to unit number ", edit_i(unit, 6), "."));
    qvtun(unit);
    report_status_value(result);
  });
  Routine("QVREW", status).fail("E-ERROR REWINDING FILE");
}

void qvbsp(int unit, int records, Status& status) {
  for (int done = 0; done < records; ++done) {
    const int result = connection(unit) ? connection(unit)->backspace() : EBADF;
    if (result == iostat::ok) continue;
    write_as_memory_allows([&] {
      report(R"(\n  ** ERROR backspacing file attached to unit number %i.)",
             R"(\n     (IOSTAT value is %i.))", unit, result);
      qvtun(unit);
      qvtios(result);
    });
    return Routine("QVBSP", status).fail("E-ERROR backspacing file");
  }
}

void qvwndf(int unit, Status& status) {
  const int result = connection(unit) ? connection(unit)->truncate() : EBADF;
  if (result == iostat::ok) return;
  qvefer(unit, result, status);
  peretm("QVWNDF", status);
}

void fail_after_endseq(const Routine& routine, std::string_view reason, bool internal) {
  Status& status = routine.status();
  if (lacks_memory(status)) return routine.trace();
  status.clear();
  if (internal) return routine.internal_error(reason);
  routine.fail(reason);
}

bool endseq(int unit, std::string_view kind, Status& status) {
  const Routine routine("ENDSEQ", status);
  if (!iccheq(kind, "header") && !iccheq(kind, "formatted") && !iccheq(kind, "unformatted")) {
    routine.fail("E-UNEXPECTED FILE TYPE");
    return false;
  }
  qvrew(unit, status);
  if (routine.failed()) return false;

  // Walking the records, rather than seeking, proves that the file ends with a whole one. One walk leaves the
  // file after its last record, ready for appending: a second walk from the start, counting the records of the
  // first, would only be needed where reading up to the end leaves a file past its end, and could only fail by
  // a premature end of file if the file shrank between the two walks, so there is no second pass to report on.
  Connection& file = *connection(unit);
  // The type says how the records are read: a text read of a binary file, or a binary read of a text file,
  // fails as a read of the wrong form.
  const auto form = iccheq(kind, "formatted") ? Connection::Form::formatted : Connection::Form::unformatted;
  int result = file.form() == form ? iostat::ok : iostat::wrong_form;
  while (result == iostat::ok) result = file.skip_record();
  // The line end is put into the buffer that the walk has just filled and that holds nothing unwritten, so
  // adding it takes no memory and writes nothing out: it cannot fail, and the one failure reported below is
  // that of a read.
  if (result == iostat::end_of_file) result = complete_last_line(file);
  if (result == iostat::ok) return true;
  // No memory for the buffer that the records are read into is this routine's lack of memory, as it is any
  // reader's, not a read error of the file.
  if (result == iostat::allocation_failed) {
    fail_allocation(routine);
    return false;
  }
  write_as_memory_allows([&] {
    report(R"(\n  **STOP since error during read from unit number %i.)", R"(\n     (IOSTAT value is %i.))", unit,
           result);
  });
  routine.fail("E-Read error");
  return false;
}

bool write_line(int unit, std::string_view line, const Routine& routine) {
  const int status_value = write_line(unit, line);
  if (status_value == iostat::ok) return true;
  // A line that the unit's buffer had no memory to hold is the writer's lack of memory, as a read that had no
  // memory for its record is, and not a write error that asks whether the disk is full.
  if (status_value == iostat::allocation_failed) {
    fail_allocation(routine);
    return false;
  }
  qvwerr(unit, status_value, routine.status());
  routine.fail_as_reported();
  return false;
}

void report_failed_inquiry(const Routine& routine, int unit) {
  write_as_memory_allows([&] {
    terminal_line("");
    terminal_line(concat("   ** INQUIRE ERROR on unit number ", edit_i(unit, 6), "."));
    report_status_value(0);
  });
  routine.fail("E-INQUIRE ERROR");
}

void qviefn(int output_unit, int unit, std::string_view prefix, Status& status) {
  // The name is the one the unit was opened with, kept with its connection: asking for it cannot fail, so the
  // one inquiry error is a unit without a named file, reported with the value 0. It is shown whole, however
  // long, rather than cut at the 522 characters of an inquiry buffer: a name cut short would name another file.
  // The name and its line are texts made here: a lack of memory for them is this routine's allocation
  // failure, reported under its name, and in clean-up the first error stays.
  const auto without_memory = [&] {
    if (!status.failed()) fail_allocation(Routine("QVIEFN", status));
  };
  std::string name;
  try {
    name = file_name_of(unit);
  } catch (const std::bad_alloc&) {
    return without_memory();
  }
  if (name.empty()) {
    if (!status.failed()) report_failed_inquiry(Routine("QVIEFN", status), unit);
    return;
  }

  try {
    write_file_name_line(output_unit, name, prefix, !status.failed());
  } catch (const std::bad_alloc&) {
    without_memory();
  }
}

void write_file_name_line(int output_unit, std::string_view name, std::string_view prefix, bool wrapped) {
  constexpr std::size_t one_line_limit = 71;
  const std::string_view comment = output_unit == 0 ? "" : "! ";
  if (comment.size() + prefix.size() + name.size() <= one_line_limit) {
    return qvtowe('u', output_unit, 'x', concat(comment, "(", prefix, " '", name, "'.)"));
  }
  qvtowe('u', output_unit, 'x', concat(comment, "(", prefix));
  const std::string rest = concat(output_unit == 0 ? " '" : "! '", name, "'.)");
  if (!wrapped) return qvtowe('u', output_unit, 'x', rest);
  Status own;
  if (output_unit == 0) return qvto1(" %t", rest, 0, own);
  qvtog('u', output_unit, {" %t"}, {rest}, own);
}

void qvtun(int unit) {
  // The lines are strings made here and written through the line writer. Without the memory for one, the
  // details stop there: this routine has no failure of its own, and the report that it completes goes on.
  try {
    // Only a unit number of the pool has a description. The pool refuses any other with a trace line of its
    // own, which would stand in this report of a unit's details, so such a unit is not asked about.
    if (unit >= first_unit && unit <= last_unit) {
      Status own;
      std::string description;
      qvuni2("desc", unit, description, own);
      if (!is_blank(description)) terminal_line(concat("  [Unit is ", description, "]"));
    }
    if (!connection(unit)) return;
    // Two accounts of this routine disagree here: that of the reports of failed reads and writes, which call
    // it, shows "  File is:  " with two blanks before the name, this routine's own "  File is: " with one. We
    // follow this routine's own, which writes the line for all of them, so the line reads the same under
    // every report.
    terminal_line(concat("  File is: ", file_name_of(unit)));
    terminal_line("");
  } catch (const std::bad_alloc&) {
  }
}

bool qvflatun(int unit, bool report, std::string_view kind, Status& status) {
  if (connection(unit)) return true;
  if (!report) return false;
  const Routine routine("QVFLATUN", status);
  const bool cleaning_up = status.failed() || qvistp();
  // The lines are strings made here: a lack of memory for them is this routine's own allocation failure,
  // reported under its name, and not an end of the run past its trace. In clean-up the first error stays.
  try {
    if (!cleaning_up) terminal_line("");
    terminal_line(concat(cleaning_up ? " [QVFLATUN. " : " [ ", "%% There is no file connected to unit ",
                         edit_i(unit, 6), "]"));
  } catch (const std::bad_alloc&) {
    if (!cleaning_up) fail_allocation(routine);
    return false;
  }
  qvtun(unit);
  if (cleaning_up) return false;
  // The internal-error notice is lines made in memory as well: a lack of memory for one of them is this
  // routine's allocation failure too. The notice has set the internal-error flag first.
  try {
    if (!same_text(kind, "fatal")) qvpger(0);
  } catch (const std::bad_alloc&) {
    fail_allocation(routine);
    return false;
  }
  routine.fail("E-No file connected to unit");
  return false;
}

}  // namespace yarv

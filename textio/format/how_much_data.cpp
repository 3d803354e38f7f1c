#include "textio/format/how_much_data.h"

#include "textio/internal/unwrapped_lines.h"

namespace yarv {
namespace {

RetainedDimensions retain(const Dimensions7& sizes) {
  RetainedDimensions retained{.count = 0};
  for (std::size_t d = 0; d < 7; ++d) {
    if (sizes[d] != 0 && sizes[d] <= 1) continue;
    retained.sizes[static_cast<std::size_t>(retained.count)] = sizes[d];
    retained.map[static_cast<std::size_t>(retained.count++)] = static_cast<int>(d) + 1;
  }
  if (retained.count == 0) retained.count = retained.map[0] = 1;
  return retained;
}

bool read_statement(const HowMuchDataRequest& request, std::string& dftopt, RetainedDimensions& retained,
                    const Routine& routine) {
  const HowMuchData found = txhmdf(request.unit, request.kind, {}, routine.status());
  // A line that was begun gives its layout, "xxx" when it could not be read, and so does a line refused
  // before its first word (one longer than 500 characters, or one that could not be read at all); only a file
  // that ends before any word leaves the layout as it was.
  if (!found.nothing_read || !found.success) dftopt = found.dftopt;
  // The failure is looked at before the missing line: a line refused before its first word leaves the
  // parser's flag that nothing was read still set, but it is a faulty line, already reported as one, and not
  // the end of the file before any word that the flag stands for, so it is not told as a file without the
  // information.
  if (routine.status().failed() || !found.success) return false;
  if (found.nothing_read) {
    routine.say(R"(\n There is no "how much data" information on the file.)");
    return false;
  }
  retained.count = found.count;
  retained.sizes = found.sizes;
  return !request.sizes || qvchmd(*request.sizes, found.count, found.sizes, routine.status()).same_up_to_ones;
}

std::string statement(const HowMuchDataRequest& request, std::string_view dftopt,
                      const RetainedDimensions& retained) {
  std::string line = " ";
  for (const int size : retained.shown()) line += qvaitc(size) + (dftopt == "sso" ? request.separator : ' ');
  line += request.kind == 'i' ? " integer " : " real ";
  // A spreadsheet is named whatever its number of dimensions, while a single list in row or column order has
  // no order word: a single list of integers in a spreadsheet stands on lines as long as the record length
  // allows, which may be thousands of characters, and the word has it read back free-form, which takes them;
  // a list without an order word is read back by lines of at most 500 characters.
  if (dftopt == "sso") {
    line += "spreadsheet";
  } else if (retained.count > 1) {
    line += concat(dftopt, "_order");
  }
  return line + ";";
}

void write_statement(const HowMuchDataRequest& request, std::string_view dftopt,
                     const RetainedDimensions& retained, const Routine& routine) {
  const auto write = [&](std::string_view line) { routine.say_to('u', request.unit, R"(\n%t)", line); };
  const bool spreadsheet = is_spreadsheet(dftopt);
  if (request.show_shape) write(" ! Showing this as an array of size " + retained.size_text());
  if (routine.failed()) return;
  if (!is_layout(dftopt)) return routine.internal_error("E-Unexpected DFTOPT");
  if (retained.count > 1 && !spreadsheet) {
    write(concat(" ! (Entries are written one \"", dftopt == "col" ? "column" : "row", "\" at a time - maximum of ",
                 request.element_names && request.kind == 'r' ? "4" : "5", " per line.)"));
  }
  if (retained.count > 2 && (dftopt == "sso" || (dftopt == "sse" && !request.element_names))) {
    write(concat(" ! (The next array is shown as ", retained.matrices_text(), ".)"));
  }
  if (dftopt != "sse") write(statement(request, dftopt, retained));
}

std::string_view fault_in(const HowMuchDataRequest& request) {
  const bool writing = request.action == 'w';
  if (!writing && request.action != 'r') return "E-Unexpected ACTTP";
  if (request.kind != 'r' && request.kind != 'i' && request.kind != 'c') return "E-Unexpected RQDTP";
  if (!request.sizes && (writing || request.unit == 0)) return "E-Unexpected KNOWSZ";
  return {};
}

}  // namespace

Dimensions7 RetainedDimensions::indices_of(std::int64_t matrix) const {
  Dimensions7 indices = kOnes7;
  for (std::size_t d = 2; d < 7; ++d) {
    indices[d] += static_cast<int>(matrix % sizes[d]);
    matrix /= sizes[d];
  }
  return indices;
}

std::string RetainedDimensions::size_text() const {
  int ndim = count;
  return qvcxsz2(ndim, sizes);
}

std::string RetainedDimensions::matrices_text() const {
  return concat(qvaitc(matrices()), " matrices - each of size ", qvaitc(sizes[0]), "x", qvaitc(sizes[1]));
}

std::optional<RetainedDimensions> txphmd(const HowMuchDataRequest& request, std::string& dftopt,
                                         Status& status) {
  const Routine routine("TXPHMD", status);
  if (const std::string_view fault = fault_in(request); !fault.empty()) {
    routine.internal_error(fault);
    return std::nullopt;
  }
  RetainedDimensions retained = retain(request.sizes.value_or(kOnes7));
  // The comments, the line and the size texts are strings: a lack of memory for one is this routine's own
  // allocation failure, reported under its name, and not an end of the run past its trace.
  bool go_on = false;
  with_work_arrays(routine, [&] {
    if (request.action == 'w') {
      write_statement(request, dftopt, retained, routine);
      go_on = true;
    } else if (request.unit == 0) {
      routine.say(R"(\n Expecting input of an array of size %t)", retained.size_text());
      go_on = true;
    } else {
      go_on = read_statement(request, dftopt, retained, routine);
    }
  });
  if (routine.failed() || !go_on) return std::nullopt;
  return retained;
}

std::string txortr(int dimensions, Status& status) {
  if (dimensions <= 1) return "col";
  const Routine routine("TXORTR", status);
  // The lines of the question are strings: a lack of memory for one is this routine's own allocation failure,
  // reported under its name, and not an end of the run past its trace.
  char answer = ' ';
  with_work_arrays(routine, [&] {
    routine.say(R"(\n Are you going to input the data in row order [R] %s)", "  (the default)");
    routine.say("                       or in column order     [c] ?");
    if (routine.failed()) return;
    answer = ansck("rc ", status);
  });
  routine.trace();
  return answer == 'c' ? "col" : "row";
}

void txtbgf(std::string_view action, int unit, Status& status) {
  const Routine routine("TXTBGF", status);
  if (action != "top") return routine.internal_error("E-Unexpected ACTION");
  for (const std::string_view line :
       {"*", "* In what follows, any part of a line beginning with !", "* is treated as a comment.",
        "* [This is the Morvane comment style.]", "*", " ", "$offeolcom", "$eolcom !", " "}) {
    if (!write_unwrapped(unit, line, routine)) return;
  }
}

}  // namespace yarv

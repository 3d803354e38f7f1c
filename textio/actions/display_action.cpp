// The DISPLAY action: headings that name what is shown, the page settings, and the tables.
#include <algorithm>

#include "files/files.h"
#include "frame/common/zgdspi.h"
#include "frame/common/zgdspl.h"
#include "textio/print/display.h"
#include "textio/print/printed_tables.h"

namespace yarv {
namespace {

constexpr std::size_t kLineLength = 200;
constexpr int kMinRows = 9;

bool shows_all_of(const NamedValues& values, const DisplayedPart& part) {
  for (std::size_t k = 0; k < 7; ++k) {
    if (part.starts[k] > 1 || part.counts[k] < part.full_sizes[k] || part.elements[k] != 0) return false;
    if (part.range_sets[k] != values.sets[k]) return false;
  }
  return true;
}

// The lines that name the display: N1, N2 and the extra ones that are not blank.
struct NamingLines {
  std::string naming;
  std::string size;
  std::vector<std::string> extra;
};

std::optional<NamingLines> naming_lines(const NamedValues& values, const DisplayedPart& part, bool new_page,
                                        const SetTablesView& tables, const Routine& routine) {
  const std::string_view name = trimmed(values.name);
  // A coefficient without arguments is always shown whole: a part that differs from it by sizes beyond its
  // arguments, which only a caller's fault gives, is not named as a part of a single value.
  const bool all_of = values.narg == 0 || shows_all_of(values, part);
  std::string full;
  std::string shown;
  if (values.narg >= 1) {
    full = qvsesz(values.narg, values.sets, {}, tables, routine.status());
    if (routine.failed()) return std::nullopt;
    if (!all_of) {
      shown = qvsesz(values.narg, part.range_sets, part.elements, tables, routine.status());
      if (routine.failed()) return std::nullopt;
    }
  }
  const std::string size = values.narg == 0 ? "1" : qvcxsz(values.narg, part.counts, routine.status());
  if (routine.failed()) return std::nullopt;
  NamingLines lines;
  const std::string_view page = new_page ? "Page %1 of " : "";
  if (all_of) {
    lines.naming = concat(page, "Display of (all of) '", name, full, "'.");
    lines.size = concat(" This coefficient is of size ", size, ".");
  } else {
    lines.naming = concat(page, "Display of the ", name, shown, " part of");
    lines.size = concat(" '", name, full, "'.");
    const std::string sentence = concat(" This part is of size ", size, ".");
    if (lines.size.size() + sentence.size() <= kLineLength) lines.size += sentence;
  }
  if (!is_blank(part.label)) lines.extra.emplace_back(part.label);
  for (std::string* line : {&lines.naming, &lines.size}) line->resize(std::min(line->size(), kLineLength));
  return lines;
}

// Heading lines beyond the block's capacity are left out.
void set_line(HeadingBlock& block, std::string_view text) {
  if (block.count >= std::ssize(block.lines)) return;
  block.lines[static_cast<std::size_t>(block.count++)] = std::string(text.substr(0, kLineLength));
}

// Fills the page header, footer and part heading for the display.
void fill_headings(Headings& headings, const NamingLines& lines, bool new_page, int width) {
  const std::string rule(static_cast<std::size_t>(width - 4), '-');
  if (new_page) {
    set_line(headings.top, lines.naming);
    set_line(headings.top, lines.size);
    for (const std::string& line : lines.extra) set_line(headings.top, line);
    set_line(headings.top, rule);
    set_line(headings.bottom, rule);
    set_line(headings.bottom, lines.naming);
    return;
  }
  // The page line of a display that continues the Display file is the one of the caller code "zg", which both
  // callers of the display give. The routine takes no caller code, so there is none other to refuse as
  // "E-Unexpected CALLER".
  set_line(headings.top, "Page %1 of this Display file");
  set_line(headings.top, rule);
  set_line(headings.part, std::string(kLineLength, '+'));
  set_line(headings.part, lines.naming);
  set_line(headings.part, lines.size);
  for (const std::string& line : lines.extra) set_line(headings.part, line);
  set_line(headings.part, "");
}

// The notice written in place of tables when one of the sets is empty.
void empty_set_notice(int unit, const TablePrinter& printer, bool new_page, const Routine& routine) {
  int page = zgdspi.page;
  int lines = zgdspi.lines_used;
  if (new_page) {
    routine.say_to('u', unit, R"(\f)");
    if (routine.failed()) return;
    page = 1;
    lines = 0;
  }
  const std::array<std::string, 1> texts{qvaitc(page)};
  const Headings& headings = printer.headings;
  if (new_page) {
    wrparl(unit, headings.top.lines, 1, headings.top.count, texts, printer.pages.width, routine.status());
    lines += headings.top.count;
  } else {
    routine.say_to('u', unit, R"(\n\n\n )");
    if (routine.failed()) return;
    wrparl(unit, headings.part.lines, 1, headings.part.count, texts, printer.pages.width, routine.status());
    lines += headings.part.count + 3;
  }
  if (routine.failed()) return;
  routine.say_to('u', unit, R"(\n\n  (There is no data to show since one of the %s.)\n\n)", "sets is empty");
  if (routine.failed()) return;
  lines += 5;
  if (new_page) {
    if (unit != 0) {
      for (int n = 0; n < zgdspi.length - lines - 3; ++n) routine.say_to('u', unit, R"(\x)");
    }
    if (routine.failed()) return;
    wrparl(unit, headings.bottom.lines, 1, headings.bottom.count, texts, printer.pages.width,
           routine.status());
    if (routine.failed()) return;
  }
  zgdspi.page = page;
  zgdspi.lines_used = lines;
}

void display(int unit, const NamedValues& values, const DisplayedPart& part, const SetTablesView& tables,
             const Routine& routine) {
  Status& status = routine.status();
  if (zgdspi.width < 70 || zgdspi.width > 200 || zgdspi.length < 20) {
    return routine.internal_error("E-DSPWID or DSPLPG not as expected");
  }
  // An array has at most seven arguments, as the tables of sets and sizes; more would index past them.
  if (values.narg < 0 || values.narg > 7) return routine.internal_error("E-Unexpected NARG");
  zgdspi.decimals = std::clamp(zgdspi.decimals, 0, 10);
  const bool new_page = zgdspl.new_page_each;

  TablePrinter printer{.unit = unit,
                       .pages = {.length = zgdspi.length,
                                 .width = zgdspi.width,
                                 .page = new_page ? 0 : zgdspi.page,
                                 .mode = new_page ? 3 : 0,
                                 .lines_used = new_page ? 0 : zgdspi.lines_used,
                                 .min_rows = kMinRows},
                       .form = {1, 1, 1, 1},
                       // Two routines disagree here: the display would have DOI clear the switch that shows
                       // every row, the options set it with DOI ("Identical" row messages will be suppressed).
                       // We follow the options, which set the switch and say what it does: with DOI every row
                       // is shown, without it runs of identical rows are collapsed.
                       .numbers = {9, zgdspi.decimals, 1, zgdspl.omit_identical ? 0 : 1, 1},
                       .pause_on = false,
                       .print_all = true,
                       .use_labels = true,
                       .tables = tables};
  const std::optional<NamingLines> lines = naming_lines(values, part, new_page, tables, routine);
  if (!lines) return;
  fill_headings(printer.headings, *lines, new_page, zgdspi.width);
  printer.print_once = printer.headings.part.count;

  // A negative size, which only a caller's fault gives, leaves no values to show either: it gets the notice
  // rather than a display that writes nothing.
  if (std::ranges::any_of(part.counts, [](int count) { return count <= 0; })) {
    return empty_set_notice(unit, printer, new_page, routine);
  }
  wr7dmt({.type = values.type,
          .reals = values.reals,
          .integers = values.integers,
          .dims = values.dims,
          .sizes = part.counts,
          .starts = part.starts,
          .ndims = values.narg,
          .name = values.name,
          .sets = part.range_sets,
          .elements = part.elements,
          .one_row = zgdspl.vectors_as_rows},
         printer, status);
  if (routine.failed()) return;
  if (!is_blank(printer.error_text)) {
    std::string reason = printer.error_text;
    reason[0] = 'E';
    return routine.fail(reason);
  }
  if (!new_page) {
    zgdspi.page = printer.pages.page;
    zgdspi.lines_used = printer.pages.lines_used;
  }
}

}  // namespace

void zgdsp(int unit, const NamedValues& values, const DisplayedPart& part, const SetTablesView& tables,
           Status& status) {
  const Routine routine("ZGDSP", status);
  // The heading lines, the page and rule texts and the heading blocks handed to the printer are strings: a
  // lack of memory for one is this routine's allocation failure, reported under its name, and not an
  // exception past its trace.
  with_work_arrays(routine, [&] { display(unit, values, part, tables, routine); });
}

}  // namespace yarv

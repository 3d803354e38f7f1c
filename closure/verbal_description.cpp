#include "closure/verbal_description.h"

#include <new>
#include <string>
#include <vector>

#include "cmdfile/cmdfile.h"

namespace yarv {

namespace verbal_description {
void reset() {
  mmdesc = 0;
  numdes = 0;
  desc = {};
}
}  // namespace verbal_description

namespace {

using namespace verbal_description;

// The lines are allocated once in a run: a second allocation is refused as the allocation of lines that are
// there already, and the lines of the first stay as they were.
bool already_allocated() { return desc.allocated(); }

bool allocate_lines(int count, const Routine& routine) {
  if (already_allocated()) {
    qvaerr(iostat::allocation_failed, routine.status());
  } else {
    desc.allocate(count, routine.status());
  }
  if (routine.status().failed()) {
    routine.fail_as_reported();
    return false;
  }
  mmdesc = count;
  numdes = 0;
  return true;
}

// Cuts or blank-pads the text into the line in place, so that storing a line takes no memory.
void store_line(int line, std::string_view text) { desc(line) = FixedText<kLineWidth>(text); }

// At the terminal a refused allocation, of a line of the list or of the lines of the module, has a report of
// its own.
void fail_for_lack_of_memory(const Routine& routine) {
  routine.say(R"(\n Unable to allocate sufficient memory.)");
  routine.say(" (STAT is %i.)", iostat::allocation_failed);
  if (!routine.failed()) routine.fail(insufficient_memory);
}

// Adds a typed line to the list; false when there is no memory for it.
bool keep_typed_line(std::vector<std::string>& lines, std::string&& line) {
  try {
    lines.push_back(std::move(line));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

void vbdsce(const MethodLine& method, Status& status) {
  const Routine routine("VBDSCE", status);
  // The lines are built in fixed fields and in the lines themselves, so that making them takes no memory.
  if (numdes < mmdesc) {
    FixedText<100> field;
    std::size_t used = 0;
    const auto put = [&](std::string_view piece) {
      for (const char c : piece) {
        if (used < field.size()) field[used++] = c;
      }
    };
    put("[Solution method is ");
    put(trimmed(method.method));
    put(". Steps = ");
    for (std::size_t k = 0; k < method.steps.size(); ++k) {
      if (k > 0) put(",");
      put(qvpitc(method.steps[k], status));
      if (routine.failed()) return;
    }
    if (method.automatic_accuracy) {
      put(". Automatic accuracy.]");
    } else if (method.subintervals != 1) {
      put(". ");
      put(qvaitc(method.subintervals));
      put(" subintervals.]");
    } else {
      put(".]");
    }
    store_line(++numdes, field.view());
  }
  if (!qvcmdf()) return;
  constexpr std::string_view prefix = "[CMF file: ";
  const std::string_view name = trimmed(qvbas1::cmdfil);
  const std::size_t length = name.size();
  const int lines = static_cast<int>((length + 11) / kLineWidth + 1);
  if (numdes + lines > mmdesc) return;
  for (int k = 1; k <= lines; ++k) store_line(numdes + k, "");
  const std::size_t width = static_cast<std::size_t>(kLineWidth);
  for (std::size_t at = 0; at < prefix.size() + length; ++at) {
    const char c = at < prefix.size() ? prefix[at] : name[at - prefix.size()];
    desc(numdes + 1 + static_cast<int>(at / width))[at % width] = c;
  }
  numdes += lines;
  FixedText<kLineWidth>& last = desc(numdes);
  last[last.trimmed().size()] = ']';
}

namespace {

void take_typed_description(const MethodLine& method, const Routine& routine) {
  Status& status = routine.status();
  routine.say(R"(\n VERBAL DESCRIPTION)");
  if (qvfprt()) {
    routine.say(R"( Type in the description, one line at a time, and\n%s)",
                "     press RETURN after each line.");
    routine.say("  Each line can have at most %i characters.", kLineWidth);
    routine.say(" After the last line is typed, press %s", "RETURN and then type");
    routine.say("%t               (followed by RETURN)", "**end");
    routine.say(" at the beginning of the next line.");
  } else {
    routine.say(" (Type '%t' to end it.)", "**end");
  }
  routine.say(" ");
  if (routine.failed()) return;
  std::vector<std::string> lines;
  while (true) {
    // A line is read as 79 characters, so what follows them does not count. It is cut where it stands, which
    // takes no memory: the only room that a kept line asks for is that of the list.
    std::string line = qvincs(status);
    if (routine.failed()) return;
    if (line.size() > static_cast<std::size_t>(kLineWidth)) line.resize(kLineWidth);
    if (icceq2(line, "**end")) break;
    if (!keep_typed_line(lines, std::move(line))) return fail_for_lack_of_memory(routine);
  }
  if (already_allocated() || !desc.try_allocate({static_cast<std::int64_t>(lines.size()) + 1})) {
    return fail_for_lack_of_memory(routine);
  }
  mmdesc = static_cast<int>(lines.size()) + 1;
  // The count is taken as the lines are copied, so it is the number of lines kept and cannot differ from it.
  numdes = 0;
  for (const std::string& line : lines) store_line(++numdes, line);
  std::vector<std::string>().swap(lines);
  vbdsce(method, status);
  routine.trace();
}

void take_description_from_command_file(const MethodLine& method, const Routine& routine) {
  Status& status = routine.status();
  const int statement = cmgnck("verbal");
  if (statement == 0) {
    routine.say(R"(\n Verbal description missing.)");
    if (routine.failed()) return;
    return routine.fail("E-no verbal description");
  }
  // "verbal description =" and the text up to the closing ";", as stored: words on the line of the "=" keep
  // the blank that the store puts before each word, and the next line keeps its leading blanks. The store marks
  // the end of each line after the one of the "=" only, so words on that line run on into the next line's text;
  // a description that starts on the line below the "=" keeps each of its lines.
  const std::string_view stored = statement_text(statement);
  int after_second = 0;
  cmgnwc(statement, 1, after_second, 1, status);
  if (routine.failed()) return;
  // The "=" is a word of the store too, so the blank put before it stands between it and the second word.
  std::size_t equals = static_cast<std::size_t>(after_second - 1);
  while (equals < stored.size() && stored[equals] == ' ') ++equals;
  if (equals >= stored.size() || stored[equals] != '=') return routine.internal_error("E-expected =");
  if (stored.back() != ';') return routine.internal_error("E-expected ;");
  const std::string_view text = stored.substr(equals + 1, stored.size() - equals - 2);

  const int line_count = 1 + static_cast<int>(std::count(text.begin(), text.end(), line_break_mark));
  if (!allocate_lines(text.empty() ? 4 : line_count + 3, routine)) return;
  // The characters go straight into the lines, which are blank as allocated.
  int line = 1;
  std::size_t column = 0;
  for (const char c : text) {
    if (c == line_break_mark) {
      ++line;
      column = 0;
      if (line > mmdesc) return routine.internal_error("E-CURNUM,MMDES error");
    } else if (column < static_cast<std::size_t>(kLineWidth)) {
      desc(line)[column++] = c;
    }
  }
  numdes = line;
  if (cmgnck("verbal") != 0) {
    routine.say(R"(\n Found at least two lots of verbal description.\n%s)", "  This is not allowed.");
    if (routine.failed()) return;
    return routine.fail("E-Repeated verbal description");
  }
  vbdsce(method, status);
  if (routine.failed()) return;
  routine.say(R"(\n VERBAL DESCRIPTION IS AS FOLLOWS:\n)");
  if (routine.failed()) return;
  // qvtoac writes texts of their own, not the fixed lines of the module, so the lines are echoed from a copy.
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(numdes));
  for (int k = 1; k <= numdes; ++k) lines.emplace_back(desc(k).trimmed());
  qvtoac('t', 0, lines, 1, numdes, status);
  routine.trace();
}

}  // namespace

void vbdsc(const MethodLine& method, Status& status) {
  const Routine routine("VBDSC", status);
  // The prompts and the lines read are texts made as they are written or read: a lack of memory for one of
  // them is a lack of memory at the terminal as well, with the same report as for the list of lines.
  try {
    take_typed_description(method, routine);
  } catch (const std::bad_alloc&) {
    if (!routine.failed()) fail_for_lack_of_memory(routine);
  }
}

void fqvdcf(const MethodLine& method, Status& status) {
  const Routine routine("FQVDCF", status);
  // The messages, the echo and its copy of the lines are made as they are written: a lack of memory for one of
  // them is this routine's own allocation failure, with the standard report, as for the lines themselves.
  with_work_arrays(routine, [&] { take_description_from_command_file(method, routine); });
}

}  // namespace yarv

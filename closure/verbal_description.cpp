#include "closure/verbal_description.h"

#include "cmdfile/cmdfile.h"

namespace yarv {
namespace {

using verbal_description::kLineLength;

void allocate_lines(int lines, const Routine& routine) {
  verbal_description::desc.allocate(lines, routine.status());
  if (routine.failed()) return;
  verbal_description::mmdesc = lines;
  verbal_description::numdes = 0;
}

}  // namespace

void vbdsce(const SimulationDescription& simulation, Status& status) {
  const Routine routine("VBDSCE", status);
  using namespace verbal_description;
  if (numdes < mmdesc) {
    std::string line = concat("[Solution method is ", trimmed(simulation.method), ". Steps = ");
    for (std::size_t k = 0; k < simulation.steps.size(); ++k) {
      if (k > 0) line += ",";
      line += qvaitc(simulation.steps[k]);
    }
    if (simulation.automatic_accuracy) {
      line += ". Automatic accuracy.]";
    } else if (simulation.subintervals != 1) {
      line += concat(". ", qvaitc(simulation.subintervals), " subintervals.]");
    } else {
      line += ".]";
    }
    desc(++numdes) = line;
  }
  if (!qvcmdf()) return;
  const std::string_view name = trimmed(qvbas1::cmdfil);
  const int needed = (static_cast<int>(name.size()) + 11) / kLineLength + 1;
  if (numdes + needed > mmdesc) return;
  std::string text = concat("[CMF file: ", name);
  for (int k = 0; k < needed; ++k) {
    const std::size_t first = static_cast<std::size_t>(k) * kLineLength;
    std::string piece = first < text.size() ? text.substr(first, kLineLength) : std::string();
    if (k == needed - 1) piece += "]";
    desc(++numdes) = piece;
  }
}

void fqvdcf(const SimulationDescription& simulation, Status& status) {
  const Routine routine("FQVDCF", status);
  const int statement = cmgnck("verbal");
  if (statement == 0) {
    routine.say(R"(\n Verbal description missing.)");
    return routine.fail("E-no verbal description");
  }
  int next = 1;
  cmgnwc(statement, 1, next, 1, status);
  if (routine.failed()) return;
  // The store keeps a blank on each side of the "=".
  const std::string_view whole = statement_text(statement);
  std::size_t equals = static_cast<std::size_t>(next - 1);
  while (equals < whole.size() && whole[equals] == ' ') ++equals;
  if (equals >= whole.size() || whole[equals] != '=') return routine.internal_error("E-expected =");
  if (whole.back() != ';') return routine.internal_error("E-expected ;");
  std::string_view text = whole.substr(equals + 1, whole.size() - equals - 2);
  if (text.starts_with(' ')) text.remove_prefix(1);
  const int lines = 1 + static_cast<int>(std::ranges::count(text, machine::npch));
  allocate_lines(lines + 3, routine);
  if (routine.failed()) return;
  using namespace verbal_description;
  numdes = 1;
  std::string line;
  const auto finish_line = [&] {
    desc(numdes) = line;
    line.clear();
  };
  for (const char character : text) {
    if (character == machine::npch) {
      finish_line();
      if (++numdes > mmdesc) return routine.internal_error("E-CURNUM,MMDES error");
    } else if (std::ssize(line) < kLineLength) {
      line += character;
    }
  }
  finish_line();
  if (cmgnck("verbal") != 0) {
    routine.say(R"(\n Found at least two lots of verbal description.\n%s)", "  This is not allowed.");
    return routine.fail("E-Repeated verbal description");
  }
  vbdsce(simulation, status);
  if (routine.failed()) return;
  routine.say(R"(\n VERBAL DESCRIPTION IS AS FOLLOWS:\n)");
  for (int k = 1; k <= numdes; ++k) routine.say("%t", desc(k).view());
  routine.trace();
}

void vbdsc(const SimulationDescription&, Status& status) { not_built("vbdsc", status); }

}  // namespace yarv

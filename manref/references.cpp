#include "manref/internal/topics.h"

namespace yarv::qvmanref {
namespace {

constexpr int message_width = 79;

struct Reference {
  ReferenceLines lines;
  std::vector<std::string> warning;
};

Reference long_reference(std::string_view id, int line_length, int indent1, int indent2, Status& status) {
  if (!qvrefinitialised) qvimanrefs(status);
  if (status.failed()) return {};
  qvrefinitialised = true;
  const ChosenTopic chosen = qvwhichmanref(id, status);
  if (status.failed()) return {};
  return {qvfmtmrtts(chosen.topic, qvmanref_writetopicid, line_length, indent1, indent2, status),
          chosen.warning};
}

// The work of manreftt, under its routine.
void print_reference(std::string_view topic, std::string_view old_text, const Routine& routine) {
  Status& status = routine.status();
  if (!use_qvmanref && zbsll(old_text) > message_width) {
    return routine.internal_error("E-Old manual reference string too long");
  }
  const Reference reference =
      use_qvmanref ? long_reference(topic, message_width, 2, 3, status) : Reference{{concat("  ", old_text)}};
  if (routine.failed()) return;
  // One line a call of qvto1, so that a line the output cannot take shows that writer in the trace; the lines
  // before it stay written.
  std::vector<std::string_view> lines{reference.lines.first};
  if (!reference.lines.second.empty()) lines.push_back(reference.lines.second);
  for (const std::string& line : reference.warning) {
    if (!is_blank(line)) lines.push_back(line);
  }
  for (const std::string_view line : lines) {
    qvto1("%t", line, 0, status);
    if (routine.failed()) return;
  }
}

// The work of manrefr2l, under its routine.
ReferenceLines reference_lines(std::string_view topic, std::string_view old_text, int line_length,
                               int indent1, int indent2, const Routine& routine) {
  if (use_qvmanref) {
    const Reference reference = long_reference(topic, line_length, indent1, indent2, routine.status());
    return routine.failed() ? ReferenceLines{} : reference.lines;
  }
  // The old text without its trailing blanks; an all-blank one keeps one blank, as its length counts it.
  const int length = zbsll(old_text);
  if (indent1 + length <= message_width) return {concat(padded("", indent1), padded(old_text, length))};
  routine.internal_error("E-Old manual ref string longer than defaultMaxLL");
  return {};
}

}  // namespace

void manreftt(std::string_view topic, std::string_view old_text, Status& status) {
  const Routine routine("MANREFTT", status);
  // The lines of the reference, the copy of its warning and the list of lines to print are texts of their
  // own: a lack of memory for them is this routine's allocation failure, with its trace.
  with_work_arrays(routine, [&] { print_reference(topic, old_text, routine); });
}

ReferenceLines manrefr2l(std::string_view topic, std::string_view old_text, int line_length, int indent1,
                         int indent2, Status& status) {
  const Routine routine("MANREFR2L", status);
  // The lines are texts of their own: a lack of memory for them is this routine's allocation failure, with
  // its trace, and no lines are given.
  ReferenceLines lines;
  with_work_arrays(routine,
                   [&] { lines = reference_lines(topic, old_text, line_length, indent1, indent2, routine); });
  return lines;
}

}  // namespace yarv::qvmanref

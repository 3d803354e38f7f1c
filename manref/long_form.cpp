#include "manref/internal/topics.h"

namespace yarv::qvmanref {
namespace {

constexpr std::string_view closing = "\".]";
constexpr std::size_t topic_part_width = 30;  // an id of 20 characters fills it

struct Layout {
  std::size_t width;
  std::string indent1;
  std::string indent2;

  bool fits(std::string_view line) const { return line.size() <= width; }

  // A second line keeps the topic part if there is room, and is cut if even the title is too long.
  std::string second_line(std::string_view title_rest, std::string_view topic_part) const {
    const std::string line = concat(indent2, title_rest, closing);
    if (fits(concat(line, topic_part))) return concat(line, topic_part);
    return fits(line) ? line : concat(line.substr(0, width - 7), "...", closing);
  }
};

ReferenceLines wrap(const Layout& layout, std::string_view lead_in, std::string_view title,
                    std::string_view topic_part) {
  const std::string whole = concat(lead_in, title, closing);
  if (layout.fits(concat(whole, topic_part))) return {concat(whole, topic_part), ""};
  if (layout.fits(whole)) return {whole, concat(layout.indent1, topic_part)};

  const std::string_view on_first_line =
      title.substr(0, layout.width - std::min(layout.width, lead_in.size()));
  const std::size_t blank = on_first_line.rfind(' ');
  if (blank == std::string_view::npos) {
    lead_in.remove_suffix(topic_part.empty() ? 3 : 2);
    return {std::string(lead_in), layout.second_line(concat("\"", title), topic_part)};
  }

  // Breaking in the middle of a word is better than losing the topic part. The room for the topic part is
  // measured on the second line as it would be written, also when the title ends before the line end and that
  // line holds only the indent, the closing and the topic part: a second line wider than the page would be an
  // internal error.
  const auto keeps_topic = [&](std::string_view rest) {
    return layout.fits(concat(layout.indent2, rest, closing, topic_part));
  };
  const std::string_view after_line_end = title.substr(on_first_line.size());
  if (!topic_part.empty() && !keeps_topic(title.substr(blank + 1)) && keeps_topic(after_line_end)) {
    return {concat(lead_in, trimmed(on_first_line)), layout.second_line(after_line_end, topic_part)};
  }
  return {concat(lead_in, trimmed(title.substr(0, blank))),
          layout.second_line(title.substr(blank + 1), topic_part)};
}

// The work of qvfmtmrtts, under its routine.
ReferenceLines long_form(const Topic& topic, bool write_topic_id, int line_length, int indent1, int indent2,
                         const Routine& routine) {
  Status& status = routine.status();
  if (line_length == 0) line_length = 79;
  if (line_length < 48 || line_length > 79) {
    // The status ends with the range fault even when the line about it cannot be written: that fault is the
    // program's own and the one to mend; a failed write has already shown in the trace above it.
    qvto1("QVFMTMRTTS: ReqMaxLL=%i", " ", line_length, status);
    routine.internal_error("E-ReqMaxLL out of allowed range");
    return {};
  }

  // The two lines are returned as texts of their own length, so there is no line of the caller's that could be
  // shorter than the line length: the refusal of such a line ("E-length of ManRefMess1/2 too small") has no case
  // to meet.
  const Layout layout{static_cast<std::size_t>(line_length), padded("", indent1), padded("", indent2)};
  const bool is_section = topic.section.find('.') != std::string::npos;
  // A blank section number (a row of a local manual) still takes one column, as a blank title would.
  const std::string lead_in = concat(layout.indent1, "[See ", is_section ? "Section " : "Chapter ",
                                     is_blank(topic.section) ? " " : trimmed(topic.section),
                                     " of the Morvane Manual, \"");
  const std::string title(is_blank(topic.title) ? " " : trimmed(topic.title));
  // A blank id, too, takes one column of its topic part. The topic part is measured without trailing blanks,
  // which it has when it is cut at a blank of the id.
  const std::string_view id = is_blank(topic.id) ? " " : trimmed(topic.id);
  const std::string topic_part =
      write_topic_id ? std::string(trimmed(concat("[TopicID:", id, "]").substr(0, topic_part_width))) : "";
  const ReferenceLines lines = wrap(layout, lead_in, title, topic_part);
  if (!layout.fits(lines.first) || !layout.fits(lines.second)) {
    // As with the range fault above, the status ends with the fault of the lines, even after a failed write.
    // The formatter refuses a call made once the status holds an error: when the first line's report could not
    // be written, the second is not tried.
    qvto1(R"(lenManRefMess1=%i\nManRefMess1=%t)", lines.first, std::ssize(lines.first), status);
    if (!status.failed())
      qvto1(R"(lenManRefMess2=%i\nManRefMess2=%t)", lines.second, std::ssize(lines.second), status);
    // As for the line length above: the fault of the program is the status to end with, even over a write
    // error that the trace has shown.
    routine.internal_error("E-lenManReffMess1/2 too big, something went wrong");
  }
  return lines;
}

}  // namespace

ReferenceLines qvfmtmrtts(const Topic& topic, bool write_topic_id, int line_length, int indent1, int indent2,
                          Status& status) {
  const Routine routine("QVFMTMRTTS", status);
  // The lead-in, the title, the topic part and the lines joined from them are texts of their own: a lack of
  // memory for them is this routine's allocation failure, with its trace, and no lines are given.
  ReferenceLines lines;
  with_work_arrays(routine,
                   [&] { lines = long_form(topic, write_topic_id, line_length, indent1, indent2, routine); });
  return lines;
}

}  // namespace yarv::qvmanref

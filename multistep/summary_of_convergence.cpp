// The table of convergence codes and the summary of convergence results, kept as an accuracy summary on
// request.
#include "modeldesc/modeldesc.h"
#include "multistep/extrapolation.h"

namespace yarv {
namespace {

constexpr std::size_t kSummaryWidth = 132;
constexpr std::size_t kSummaryText = 128;  // a kept line holds this much text and blanks after it

std::string pad(std::string_view text, std::size_t width) {
  std::string padded{text.substr(0, width)};
  padded.resize(width, ' ');
  return padded;
}

class SummaryWriter {
 public:
  SummaryWriter(const SummaryRequest& request, const Routine& routine) : request_(request), routine_(routine) {}

  void line(std::string_view text) {
    routine_.say_to(request_.destination, request_.unit, "%s", text);
    keep_only(text);
  }

  void keep_only(std::string_view text) {
    if (request_.keep) kept_.push_back(pad(text.substr(0, kSummaryText), kSummaryWidth));
  }

  const std::vector<std::string>& kept() const { return kept_; }

 private:
  const SummaryRequest& request_;
  const Routine& routine_;
  std::vector<std::string> kept_;
};

void figure_lines(SummaryWriter& writer, std::span<const int> histogram, int machf) {
  for (int j = 0; j <= machf; ++j) {
    const int count = histogram[static_cast<std::size_t>(j)];
    if (count > 0) writer.line(concat("  ", qvaitc(count), " results are judged accurate to ", qvaitc(j), " figures."));
  }
}

void store_summary(const std::vector<std::string>& lines, std::string_view type, const Routine& routine) {
  Status& status = routine.status();
  const int count = static_cast<int>(lines.size());
  const bool variables = type == "v" || type == "ov";
  const bool data = type == "d" || type == "od";
  if (!variables && !data) return routine.internal_error({"E-Unexpected FormAccSumType:", type});
  qvaccsum::zgacsall(variables ? "v" : "d", count, status);
  if (routine.failed()) return;
  auto& strings = variables ? qvaccsum::varaccsumstrings : qvaccsum::dataaccsumstrings;
  for (int k = 1; k <= count; ++k) strings(k) = lines[static_cast<std::size_t>(k - 1)];
  const char kind = type.size() == 2 ? 'o' : '1';
  if (variables) {
    qvaccsum::numvarsumstrings = count;
    qvaccsum::varaccsumtype = kind;
    // Only the overall summary of the variables, "ov", also empties that of the levels values: "ov" is the kind
    // that summary is kept under, and no caller passes the letters the other way round.
    if (type == "ov") {
      qvaccsum::zgacsall("d", 0, status);
      qvaccsum::numdatasumstrings = 0;
      qvaccsum::dataaccsumtype = ' ';
    }
  } else {
    qvaccsum::numdatasumstrings = count;
    qvaccsum::dataaccsumtype = kind;
  }
  routine.trace();
}

// The code table, written straight to the unit, not through the message routines.
bool write_table(int unit, const Routine& routine) {
  std::vector<std::string> table{"", "  CODE      MEANING", "  -----------------", "   "};
  for (int code = 3; code <= kConvergenceCodes; ++code) {
    table.push_back(concat("   ", convergence_label(code), "      ", pad(convergence_meaning(code), 47)));
  }
  for (const std::string& text : table) {
    if (!write_line(unit, text, routine)) return false;
  }
  return true;
}

// The summary and the levels part, each line to the destination and, when asked, into the kept summary.
void write_summary(const SummaryRequest& request, int machf, const ConvergenceTallies& tallies,
                   const Routine& routine) {
  SummaryWriter writer(request, routine);
  if (request.summary) {
    writer.line("");
    writer.line(concat(std::string(6, ' '), " SUMMARY OF CONVERGENCE RESULTS", std::string(17, ' '),
                       " Number   Min Figs Agree"));
    writer.line(concat(std::string(6, ' '), " ------------------------------", std::string(17, ' '),
                       " ------   --------------"));
    for (int code = 1; code <= kConvergenceCodes; ++code) {
      const int count = tallies.count[static_cast<std::size_t>(code)];
      if (count <= 0) continue;
      std::string text = concat("  ", convergence_label(code), "  ", pad(convergence_meaning(code), 47),
                                edit_i(count, 7));
      if (code != 5 && code != 6) {
        text += concat(std::string(7, ' '), edit_i(tallies.least_figures[static_cast<std::size_t>(code)], 3));
      }
      writer.line(text);
    }
    writer.line("");
    figure_lines(writer, tallies.by_figures, machf);
  }
  writer.line("");
  if (request.levels) {
    routine.say_to(request.destination, request.unit,
                   R"( Above is for linearised variables.\x\n Below are for levels values of percent-change %s.\x\n)",
                   "and change results");
    writer.keep_only(" Above is for linearised variables.");
    writer.keep_only(" Below are for levels values of percent-change and change results.");
    writer.keep_only("");
    figure_lines(writer, tallies.by_levels_figures, machf);
  }
  if (routine.failed()) return;
  if (request.keep) store_summary(writer.kept(), request.type, routine);
}

}  // namespace

void ConvergenceTallies::reset(int machf) {
  count.fill(0);
  least_figures.fill(machf);
  by_figures.fill(0);
  by_levels_figures.fill(0);
}

void zgwexs(const SummaryRequest& request, int machf, const ConvergenceTallies& tallies,
            std::array<std::string, kConvergenceCodes + 1>& labels, Status& status) {
  const Routine routine("ZGWEXS", status);
  // The report of a refusal, the lines of the table and the store of the kept lines are made on the heap.
  // With 6 figures the kept lines are at most 40: 3 heading lines, 18 code lines, a blank line, 7 figure
  // lines, a blank line, the 3 lines of the levels part and 7 figure lines. The store grows as they come
  // instead of having a fixed room of 40, so no count of lines can overrun it. A lack of memory for any of
  // them is the routine's allocation failure.
  with_work_arrays(routine, [&] {
    // The number of codes is that of the tallies' type (checked when the program is built); a negative number
    // of figures would index the counts below 0, so it is refused with a figure index beyond them.
    if (machf < 0 || machf > kLastFigureIndex) return routine.internal_error("E-Dim error");
    for (int code = 1; code <= kConvergenceCodes; ++code) {
      labels[static_cast<std::size_t>(code)] = convergence_label(code);
    }
    // The table is written straight to a file: without one (unit 0, the terminal only) it has nowhere to go.
    if (request.table && request.unit > 0 && !write_table(request.unit, routine)) return;
    write_summary(request, machf, tallies, routine);
  });
}

}  // namespace yarv

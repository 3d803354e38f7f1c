// The report of an extrapolated column on the Extrapolation Accuracy file: the multi-step solutions of each
// XAC-retained component, the extrapolated value, its convergence code and its figures of agreement.
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/extrapolation.h"
#include "multistep/internal/extrapolation_report.h"
#include "multistep/internal/xac_cut.h"
#include "statements/statements.h"

namespace yarv::multistep {
namespace {

constexpr int kNameField = 25;

std::string g15(float value) { return edit_g(value, 15, 6, 1); }

char figure_character(int number) { return static_cast<char>('0' + number); }
int figure_number(char character) { return character - '0'; }

// The combined convergence code of a component over the subintervals.
int combined_code(int c, int o) {
  int r = std::max(c, o);
  const auto in = [](int x, int low, int high) { return x >= low && x <= high; };
  const auto pair = [&](int a, int b) { return (c == a && o == b) || (c == b && o == a); };
  const bool near_zero_or_close = [&] {
    const auto special = [](int x) { return x == 9 || x == 14 || x == 15; };
    return (in(c, 1, 8) && special(o)) || (in(o, 1, 8) && special(c));
  }();
  if (in(c, 3, 6) && in(o, 3, 6)) {
    if ((in(c, 3, 4) && o == 5) || (c == 5 && in(o, 3, 4))) r = 7;
    if ((in(c, 3, 4) && o == 6) || (c == 6 && in(o, 3, 4))) r = 8;
  } else if (near_zero_or_close) {
    r = 8;
  } else if (pair(9, 10)) {
    r = 9;
  } else if (pair(10, 14) || pair(15, 9) || pair(15, 14)) {
    r = 14;
  }
  return r;
}

void update_record(int i, const ConvergenceJudgement& judged, bool retained, int machf) {
  const bool over_subintervals = zgpf1.nsubint > 1 || zgrcw1.automatic_accuracy;
  if (!over_subintervals) return;
  // Over several subintervals both arrays hold a record for every result (the records of a work file are
  // brought back whole before the column is extrapolated), so the sizes below always reach i; they are tested
  // only so that a shorter array is never written past.
  if (judged.code == 18 && judged.nf1 == 0 && dqinc5::mvxtpc.size() >= i) dqinc5::mvxtpc(i) = 'b';
  if (!retained || dqinc5::vnfga.size() < i) return;
  FixedText<6>& record = dqinc5::vnfga(i);
  if (zgpf1.ksint == 1) {
    record[0] = record[2] = figure_character(machf);
    record[1] = figure_character(judged.nf1 < 0 ? machf : judged.nf1);
    record[3] = figure_character(judged.nf2);
    record[4] = record[5] = figure_character(judged.code);
    return;
  }
  const FixedText<6> old = record;
  record[0] = old[1];
  record[2] = old[3];
  if (judged.nf1 >= 0) record[1] = figure_character(std::min(figure_number(old[1]), judged.nf1));
  record[3] = figure_character(std::min(figure_number(old[3]), judged.nf2));
  record[4] = old[5];
  record[5] = figure_character(combined_code(judged.code, figure_number(old[5])));
}

class Report {
 public:
  Report(int column, const Routine& routine) : routine_(routine) {
    report_ = column == 1 || zgdebg::debg(164);
    on_file_ = zglg1.xac_open && report_;
  }

  bool on_file() const { return on_file_; }
  bool reported() const { return report_; }
  char destination() const { return on_file_ ? 'b' : 't'; }
  int unit() const { return on_file_ ? zgun1.slxun : 0; }

  // The lines of the report go straight to the file as they are laid out, not through the message routines,
  // which would wrap a component's line of up to 99 characters at the file's line width; only the summary and
  // the messages, which the terminal shows too, go through them.
  bool line(std::string_view text) const { return !on_file_ || write_line(zgun1.slxun, text, routine_); }

 private:
  const Routine& routine_;
  bool report_ = false;
  bool on_file_ = false;
};

void report_column(int column, std::span<const float> work, const PointerList& xac, const Routine& routine) {
  Status& status = routine.status();
  const int nmstsl = zgpf1.nmstsl;
  const Report report(column, routine);
  if (nmstsl == 2 && !report.on_file()) return;
  const int machf = qvbnf1("machf", status);
  if (routine.failed()) return;
  dqinc1::reqf = std::clamp(dqinc1::reqf, 0, machf);
  const int reqf = dqinc1::reqf;
  const std::string_view method = dqinc1::method.trimmed();
  const std::span<const int> steps = dqinc5::mstsl.slice(1, 3);
  std::array<std::string, kConvergenceCodes + 1> labels;

  // A redone subinterval is cut back to the line that heads its report: the method line for the first, the
  // subinterval's heading for a later one.
  if (report.on_file() && zgpf1.ksint == 1) xac_cut::note(zgun1.slxun);
  if (zgpf1.ksint == 1) {
    std::string_view title;
    if (method == "gragg") title = " Gragg's Method.";
    if (method == "midpt") title = " Midpoint Method.";
    if (method == "euler") title = " Euler's Method.";
    if (title.empty()) return routine.internal_error("E-Unexpected method");
    if (!report.line(concat(" ", title))) return;
  }
  if (nmstsl == 3 && zglg1.xac_open) {
    const SummaryRequest table{.destination = report.destination(),
                               .unit = report.unit(),
                               .table = report.reported() && zgpf1.ksint == 1};
    zgwexs(table, machf, {}, labels, status);
    if (routine.failed()) return;
  }
  ConvergenceTallies tallies;
  tallies.reset(machf);
  tstlei(machf, kLastFigureIndex, "E 1 861", status);
  if (routine.failed()) return;

  if (report.on_file()) {
    std::string heading = " ---> EXTRAPOLATION RESULTS.";
    if (zgpf1.nsubint != 1) {
      const std::string number = qvpitc(zgpf1.ksint, status);
      if (routine.failed()) return;
      heading = concat(" ---> EXTRAPOLATION RESULTS for SUBINTERVAL number ", number, ".");
    }
    if (!report.line("")) return;
    if (zgpf1.ksint != 1) xac_cut::note(zgun1.slxun);
    if (!report.line(concat(" ", heading))) return;
    if (dqinc5::nsubto != 1) {
      const std::string title =
          column == 1 ? "       Cumulative results." : concat("       SUBTOTAL number ", qvaitc(column - 1), ".");
      if (!report.line("") || !report.line(concat(" ", title))) return;
    }
    if (!report.line("   ")) return;
  }
  if (dqinc1::scshm) return routine.internal_error("E-SCSHM should not be true");
  // The XAC counts are one per condensed or backsolved variable: fewer would be read past, and more would not
  // be those of this table.
  if (std::ssize(xac.counts) != dqinc1::numbvc) return routine.internal_error("E-NCSLX problem");

  int i = 0;
  int b = 0;
  std::size_t taken = 0;
  int label_search = 0;
  // Under debug flag 193 the shocked components of the condensed variables are listed too, uncounted.
  const bool list_shocked = zgdebg::debg(193);
  int condensed = 0;
  int shocked_before = 0;  // entries of SHLST that belong to the condensed variables before this one
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    if (dqinc1::vcstat(vcno) != 'c' && dqinc1::vcstat(vcno) != 'b') continue;
    ++b;
    // The counts of the components are one per condensed or backsolved variable: a variable beyond them would
    // read past the counts and past the results vector.
    if (b > dqinc1::numbvc) return routine.internal_error("E-NUMBVC problem");
    const int components = dqinc1::bvcncp(b);
    const int selected = xac.counts[static_cast<std::size_t>(b - 1)];
    int shocked = 0;
    int shocked_first = 0;
    if (list_shocked && dqinc1::vcstat(vcno) == 'c') {
      ++condensed;
      // One shocked count per condensed variable: more condensed variables than counts would read past them.
      if (condensed > dqinc1::shcomp.size()) return routine.internal_error("E-NUMCVC problem");
      shocked = dqinc1::shcomp(condensed);
      shocked_first = shocked_before;
      if (shocked < components) shocked_before += shocked;
    }
    if (selected <= 0 && shocked <= 0) {
      i += components;
      continue;
    }
    if (report.on_file()) {
      int found = 0;
      for (int k = label_search + 1; k <= dqinc1::numvc && found == 0; ++k) {
        if (dqinc1::vcnam(k) == dqinc1::bvcnam(b)) found = k;
      }
      if (found == 0) return routine.internal_error("E-Problem finding label");
      label_search = found;
      const std::string name = zgcvac(NameTable::backsolved_variable, b, 0, false, status);
      if (routine.failed()) return;
      if (!report.line("") ||
          !report.line(concat("  -->  Variable ", name, " ", dqinc1::vclb(found).trimmed()))) {
        return;
      }
    }
    int retained_here = 0;
    int shocked_here = 0;
    // Neither list is read past its end. The reader of the retained list refuses counts that ask for more
    // entries than the list holds, so the test only keeps another caller's shorter list from being read past:
    // the components it lacks go unretained. A shorter list of shocked components, only listed for debugging,
    // lists fewer.
    for (int j = 1; j <= components; ++j) {
      ++i;
      bool retained = selected == components;
      if (!retained && retained_here < selected && taken < xac.list.size() && xac.list[taken] == j) {
        retained = true;
        ++taken;
      }
      bool listed = shocked > 0 && shocked == components;
      if (!listed && shocked_here < shocked && shocked_first + shocked_here < dqinc5::shlst.size() &&
          dqinc5::shlst(shocked_first + shocked_here + 1) == j) {
        listed = true;
        ++shocked_here;
      }
      if (!retained && !listed) continue;
      if (retained) ++retained_here;
      const float v1 = dqinc5::mstsol(i, column, 1);
      const float v2 = dqinc5::mstsol(i, column, 2);
      const float extrapolated = work[static_cast<std::size_t>(i - 1)];
      if (nmstsl == 2) {
        if (!report.line(concat(" ", g15(v1), " ", g15(v2), " ", g15(extrapolated)))) return;
        continue;
      }
      const float v3 = dqinc5::mstsol(i, column, 3);
      const char type = dqinc1::bvctp(b);
      const ConvergenceJudgement judged = zgtds(3, steps, v1, v2, v3, method, machf, reqf, type, status);
      if (routine.failed()) return;
      if (retained) {
        const auto code = static_cast<std::size_t>(judged.code);
        ++tallies.count[code];
        tallies.least_figures[code] = std::min(tallies.least_figures[code], judged.nf1);
        if (judged.nf1 >= 0) ++tallies.by_figures[static_cast<std::size_t>(judged.nf1)];
        ++tallies.by_levels_figures[static_cast<std::size_t>(judged.nf2)];
      }
      if (column == 1) update_record(i, judged, retained, machf);
      if (!report.on_file()) continue;
      const std::string text = zgcvac(NameTable::backsolved_variable, b, j, false, status);
      if (routine.failed()) return;
      if (std::ssize(text) > kNameField && !report.line(concat(" ", text))) return;
      std::string line = concat(" ", std::ssize(text) > kNameField ? std::string(kNameField, ' ') : text);
      line.resize(1 + kNameField, ' ');
      line += concat(" ", g15(v1), " ", g15(v2), " ", g15(v3), " ", g15(extrapolated), " ",
                     convergence_label(judged.code));
      if (judged.code != 5 && judged.code != 6) line += edit_i(judged.nf1, 2);
      // A result judged to be zero has no figures, but its line is as wide as the others.
      line.resize(96, ' ');
      if (type == 'p') line += concat(" L", qvaitc(judged.nf2));
      if (!report.line(line)) return;
    }
  }
  tsteqi(static_cast<int>(taken), dqinc5::tsxlst, "E 1 250", status);
  if (routine.failed()) return;

  if (nmstsl == 3 && report.reported()) {
    const bool keep = column == 1 && zgpf1.ksint == 1 && zgpf1.nsubint == 1;
    const SummaryRequest summary{.destination = report.destination(),
                                 .unit = report.unit(),
                                 .summary = true,
                                 .levels = true,
                                 .keep = keep,
                                 .type = "v"};
    zgwexs(summary, machf, tallies, labels, status);
    if (routine.failed()) return;
    const bool all = !zglg1.xac_open && !zgrcw1.automatic_accuracy;
    routine.say_to(report.destination(), report.unit(), R"(\n (The summary above covers %s.))",
                   all ? "all endogenous variables" : "the XAC-retained variables");
    if (routine.failed()) return;
  }
  if (column == 1 && nmstsl == 3) {
    subinterval_accuracy::by_code = tallies.count;
    subinterval_accuracy::by_figures.fill(0);
    for (int j = 0; j <= machf; ++j) {
      subinterval_accuracy::by_figures[static_cast<std::size_t>(j)] = tallies.by_levels_figures[static_cast<std::size_t>(j)];
    }
  }
}

}  // namespace

int combine_convergence_codes(int code, int combined) { return combined_code(code, combined); }

// The solutions, the numbers of steps, the variable and set tables, the switches and the counts it leaves are
// reached in the modules and blocks where the main program keeps them; only the column, its extrapolated
// results and the XAC-retained list are passed.
void zgexsl(int column, std::span<const float> work, const PointerList& xac, Status& status) {
  const Routine routine("ZGEXSL", status);
  // The headings, the names of the components and the lines of the report are made on the heap: memory
  // refused for them ends the report as this routine's allocation failure, reported with its trace.
  with_work_arrays(routine, [&] { report_column(column, work, xac, routine); });
}

}  // namespace yarv::multistep

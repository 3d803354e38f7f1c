// One write record of the update after extrapolation: the coefficient's values from each calculation,
// extrapolated component by component, judged, tested against its range and written to the next version of
// its data file, as a header or as text, and to the files of the post-simulation job and of the updated
// formula-initial data. Integer coefficients and mappings are copied from calculation 1.
#include "datafiles/internal/extrapolation_walk.h"
#include "datafiles/internal/logical_files.h"
#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgrcw2.h"
#include "frame/frame.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"
#include "textio/textio.h"

namespace yarv::extrapolation_walk {
namespace {

constexpr int kMaxArguments = 7;
constexpr int kDebugArithmeticReports = 44;  // the values behind an arithmetic problem
constexpr int kDebugAccuracyReports = 84;    // the figures and code of every extrapolated component

struct WriteRecord {
  char form = 's';  // 's' whole, 'c' some arguments fixed at single elements, 'S' arguments over subsets
  int nind = 0;
  std::array<int, kMaxArguments> sets{};
  std::array<int, kMaxArguments> subsets{};
  std::array<int, kMaxArguments> single{};
  std::string header;
  char type = 'r';
  std::string name;
  char inread = 'y';
  bool extrapolate = false;
  std::string long_name;
  int flno = 0;            // the logical file it was read from; -1 the terminal
  int readno = 0;          // its read statement
  std::string layout;      // of a text output, unless the read statement gives one
};

// Where the values of one write record go.
struct Destination {
  int unit = 0;       // OUTU
  char form = 'h';    // OFORM: 'h' Header Array, 't' text
  bool psim = false;  // the record belongs to the data carried to the post-simulation job
  bool psout = false; // ... which are written to the post-simulation EX89 file
  bool pswr = false;  // ... and also to `unit`
  // Whether the Header Array output `unit` takes the values.
  bool to_unit() const { return !psim || (pswr && form == 'h'); }
};

// The record that follows "wm": a mapping is written whole, as strings.
void read_mapping_mark(const Walk& walk) {
  const Routine& routine = walk.routine;
  const int unit = walk.axsun;
  InputRecord mark(unit);
  mark.text(4);
  const char letter = mark.character();
  if (mark.failed(routine)) return;
  if (letter != 'c') {
    refuse_damaged_record(routine, unit, concat("E-Expect WRMAPC2=c but found ", printable(std::string(1, letter))));
  }
}

// The write record and its long name.
WriteRecord read_record(const Walk& walk) {
  const Routine& routine = walk.routine;
  const int unit = walk.axsun;
  WriteRecord write;
  InputRecord record(unit);
  record.text(4);
  write.form = record.character();
  record.integer();
  write.nind = record.integer();
  // The record's writer gives at most seven arguments, and their sets are read into seven places: any other
  // count would read past them, so the record is refused as damaged.
  if (record.ok() && (write.nind < 0 || write.nind > kMaxArguments)) {
    refuse_damaged_record(routine, unit, "E-Unexpected NIND");
    return {};
  }
  for (int j = 0; j < write.nind; ++j) write.sets[static_cast<std::size_t>(j)] = record.integer();
  write.flno = record.integer();
  record.integer();
  record.character();
  write.header = record.text(4);
  record.text(4);
  const int long_name_length = record.integer();
  write.type = record.character();
  record.logical();
  write.name = std::string(trimmed(record.text(15).substr(0, 12)));
  record.logical();
  write.inread = record.character();
  write.layout = record.text(3);
  record.character();
  write.readno = record.integer();
  write.extrapolate = record.character() == 'y';
  record.text(80);
  if (record.failed(routine)) return {};
  InputRecord names(unit);
  names.text(4);
  // The long name is kept in 70 characters: a length outside 0 to 70 reads no more than those (and none for a
  // negative one) rather than past them.
  write.long_name = names.text(std::clamp(long_name_length, 0, 70));
  if (names.failed(routine)) return {};
  return write;
}

// The record of the elements, subsets and mappings of a write of part of the coefficient.
void read_parts(const Walk& walk, WriteRecord& write) {
  const Routine& routine = walk.routine;
  const int unit = walk.axsun;
  write.subsets = write.sets;
  if (write.form == 'c' || write.form == 'S') {
    InputRecord fixed(unit);
    fixed.text(4);
    std::array<int, kMaxArguments> elements{};
    for (int j = 0; j < write.nind; ++j) elements[static_cast<std::size_t>(j)] = fixed.integer();
    std::array<int, kMaxArguments> mapped{};
    int mappings = 0;
    if (write.form == 'S') {
      for (int j = 0; j < write.nind; ++j) write.subsets[static_cast<std::size_t>(j)] = fixed.integer();
      for (int j = 0; j < write.nind; ++j) mapped[static_cast<std::size_t>(j)] = fixed.integer();
      mappings = fixed.integer();
      // The mapping's entries follow; at most 60 of them are read, and none is used here.
      for (int k = 0; k < std::min(mappings, 60); ++k) fixed.integer();
    }
    if (fixed.failed(routine)) return;
    std::int64_t mapped_total = 0;
    for (int j = 0; j < write.nind; ++j) {
      const auto k = static_cast<std::size_t>(j);
      if (write.form == 'S' && elements[k] >= 1 && mapped[k] != 0) {
        refuse_damaged_record(routine, unit, "E-IEINT,NSSMAP error");
        return;
      }
      mapped_total += std::abs(static_cast<std::int64_t>(mapped[k]));
      if (elements[k] >= 1) write.single[k] = elements[k];
    }
    if (write.form == 'S') file_tsteqi(mapped_total, mappings, "E 1 123", routine.status());
  } else if (write.form != 's') {
    refuse_damaged_record(routine, unit, "E-Unexpected ACTP");
  }
}

Dimensions7 extents_of(const WriteRecord& write, const Routine& routine) {
  Dimensions7 dims = kOnes7;
  for (int j = 0; j < write.nind; ++j) {
    const auto k = static_cast<std::size_t>(j);
    const int set = write.subsets[k];
    // The set numbers come from the file and index the set tables: one outside them is a damaged file, not
    // something to look up.
    if (set < 1 || set > dqinc5::numst) {
      refuse_damaged_files(routine, "E-Unexpected set number");
      return dims;
    }
    dims[k] = write.single[k] >= 1 ? 1 : dqinc5::ssz(set);
  }
  return dims;
}

ArrayLabels labels_of(const WriteRecord& write) {
  ArrayLabels labels{.coefficient = write.name};
  for (int j = 0; j < write.nind; ++j) {
    const auto k = static_cast<std::size_t>(j);
    const int set = write.subsets[k];
    const int element = write.single[k];
    labels.arguments.push_back({dqinc5::stnm(set).str(), element >= 1 ? 'e' : dqinc5::stelst(set), element,
                                dqinc5::elad(set) + std::max(element - 1, 0)});
  }
  labels.set_element_store(dqinc3::stel);
  return labels;
}

// The judgement gives codes 1 to 18 and figures of at most 20, the rooms of the tallies; the bounds keep a
// value outside them from being counted outside the tallies.
void tally(UpdateTallies& tallies, int code, int figures) {
  if (code < 1 || code > 18) return;
  const auto c = static_cast<std::size_t>(code);
  ++tallies.count[c];
  tallies.least_figures[c] = std::min(tallies.least_figures[c], figures);
  if (figures >= 0 && figures <= 20) ++tallies.by_figures[static_cast<std::size_t>(figures)];
}

// The long name of the read statement, or the one read with the values when that is blank.
std::string read_long_name(const WriteRecord& write, std::string_view read) {
  if (write.readno >= 1 && write.readno <= dqinc1::rdlnm.size()) {
    const std::string_view statement = dqinc1::rdlnm(write.readno).view();
    if (!trimmed(statement).empty()) return std::string(statement);
  }
  return std::string(read);
}

// The layout and the longest line of a text output: the read statement's layout, or the record's.
struct TextLayout {
  std::string layout;
  int record_length = 0;
};

// Whether the record's read statement is one of the model's; refuses the files when it is not.
bool read_statement_known(const WriteRecord& write, const Routine& routine) {
  if (write.readno >= 1 && write.readno <= dqinc1::rdtxor.size()) return true;
  refuse_damaged_files(routine, "E-READNO out of range");
  return false;
}

// The layout of a known read statement (read_statement_known).
TextLayout text_layout(const Walk& walk, const WriteRecord& write, const Routine& routine) {
  TextLayout text{std::string(trimmed(write.layout))};
  const char orientation = dqinc1::rdtxor(write.readno);
  if (orientation == 'c') text.layout = "col";
  if (orientation == 'r') text.layout = "row";
  if (orientation == 's') text.layout = "sso";
  if (text.layout != "sso") return text;
  // A spreadsheet's lines are as long as the data file allows.
  if (write.flno >= 1) {
    file_tsteqi(write.flno, walk.wrfn, "E 1 123", routine.status());
    if (routine.failed()) return {};
    text.record_length = dqinc5::flrls(write.flno);
  } else if (write.flno != -1) {
    refuse_damaged_files(routine, "E-Unexpected FLNO");
    return {};
  }
  return text;
}

SetTablesView set_tables() { return {dqinc5::stnm, dqinc5::ssz, dqinc5::stelst, dqinc5::elad, dqinc3::stel}; }

Dimensions7 as_dimensions(const std::array<int, kMaxArguments>& values) {
  Dimensions7 dims{};
  std::copy(values.begin(), values.end(), dims.begin());
  return dims;
}

// The comment lines that head an array on a text data file, written before its values are looked for.
void write_heading(const Walk& walk, const WriteRecord& write, const Dimensions7& dims, const Routine& routine) {
  const std::string label(trimmed(dqinc1::rdlnm(write.readno).view()));
  zghwct(walk.output_unit,
         {.name = write.name, .narg = write.nind, .counts = dims, .sets = as_dimensions(write.subsets),
          .elements = as_dimensions(write.single), .separator = ',', .label = label},
         set_tables(), routine.status());
}

// The request that writes the values of an array on a text data file.
TextArrayRequest text_request(const Walk& walk, const WriteRecord& write, const Dimensions7& dims,
                              const TextLayout& text) {
  return {.action = 'w',
          .unit = walk.output_unit,
          .ndim = write.nind,
          .block = ArrayBlock::whole(dims),
          .dftopt = text.layout,
          .separator = ',',
          .record_length = text.record_length,
          .plain = walk.options.no_element_labels,
          .element_names = true,
          .sets = as_dimensions(write.subsets),
          .elements = as_dimensions(write.single),
          .tables = set_tables()};
}

void write_text_reals(const Walk& walk, const WriteRecord& write, const Dimensions7& dims, const TextLayout& text,
                      std::span<float> values) {
  const Routine& routine = walk.routine;
  TextArrayRequest request = text_request(walk, write, dims, text);
  request.name = write.name;
  const bool written = rwr7tx(request, values, routine.status());
  if (routine.failed()) return;
  if (!written) routine.fail("E-Stop because of RWR7TX error");
}

void write_text_integers(const Walk& walk, const WriteRecord& write, const Dimensions7& dims, const TextLayout& text,
                         std::span<int> values) {
  const Routine& routine = walk.routine;
  TextArrayRequest request = text_request(walk, write, dims, text);
  request.name = write.name;
  const bool written = rwi2tx(request, values, routine.status());
  if (routine.failed()) return;
  if (!written) routine.fail("E-Stop because of RWI2TX error");
}

void write_text_strings(const Walk& walk, const TextArray& strings, int count) {
  const Routine& routine = walk.routine;
  routine.say_to('f', walk.output_unit, "%i strings length %i ;", count, 12);
  for (int k = 1; k <= count && !routine.failed(); ++k) {
    routine.say_to('f', walk.output_unit, "%t", strings[k - 1]);
  }
}

// Component i (from 0) of the array written: the coefficient's name and the elements of its arguments. A write
// of part of the coefficient names the element of the part, where its component number counts.
std::string component_name(const WriteRecord& write, const Dimensions7& dims, std::int64_t i, Status& status) {
  if (write.nind == 0) return write.name;
  std::vector<int> positions(static_cast<std::size_t>(write.nind)), sets(positions.size());
  std::int64_t rest = i;
  for (std::size_t j = 0; j < positions.size(); ++j) {
    const std::int64_t extent = std::max(dims[j], 1);
    const int along = static_cast<int>(rest % extent) + 1;
    rest /= extent;
    sets[j] = write.subsets[j];
    positions[j] = write.single[j] >= 1 ? write.single[j] : along;
  }
  const std::string elements = qvatc2(positions, sets, ",", false, status);
  return write.nind == 1 ? concat(write.name, "(", elements, ")") : concat(write.name, elements);
}

// The values behind an arithmetic problem in component i (from 0) of an extrapolated coefficient.
template <typename Values>
void report_arithmetic_problem(const Walk& walk, const WriteRecord& write, const Values& at, std::int64_t i, float r1,
                               float r2, float r3, std::pair<int, int> judged) {
  const Routine& routine = walk.routine;
  const float result = at(1, i);
  routine.say(R"(\n ** Arith prob with comp %i of Coefficient "%t")", i + 1, write.name);
  if (walk.nmstsl == 2) {
    routine.say("NMSTSL=2. Results are %r and %r.", r1, r2);
    routine.say("Extrapolated result is %r.", result);
    return;
  }
  routine.say("NMSTSL=3. First 2 results are %r and %r.", r1, r2);
  routine.say("Third result is %r, extrapolated result is %r.", r3, result);
  routine.say(" %i figures agree, code %t.", judged.second, walk.extrapolation.label(judged.first));
  if (i == 0) return;
  routine.say("Last 2 results for previous comp are %r and %r.", at(2, i - 1), at(3, i - 1));
  routine.say("Extrapolated result for previous comp is %r.", at(1, i - 1));
}

void write_reals(Walk& walk, const WriteRecord& write, const Destination& to, int csno, const Dimensions7& dims,
                 std::int64_t nval, const TextLayout& text) {
  const Routine& routine = walk.routine;
  Status& status = routine.status();
  const int nsol = write.extrapolate ? walk.nmstsl : 1;
  std::vector<float> values;
  if (!make_work_vector(routine, values, std::max<std::int64_t>((nsol + 1) * nval, 1))) return;
  std::string long_name;
  const auto at = [&](int k, std::int64_t i) -> float& { return values[static_cast<std::size_t>((k - 1) * nval + i)]; };
  for (int k = 1; k <= nsol; ++k) {
    qvseha(dqinc1::echo1 ? "on" : "off", status);
    const RealHeader read = gtrvad(walk.calculation_units[static_cast<std::size_t>(k - 1)], write.header, values,
                                   static_cast<int>((k - 1) * nval + 1), dqinc1::echo1, status);
    if (routine.failed()) return;
    for (std::size_t j = 0; j < kMaxArguments; ++j) {
      if (read.sizes[j] != dims[j]) return refuse_damaged_files(routine, "E-RDSZ() and N() differ");
    }
    long_name = read.long_name;
  }
  // The values written to the updated formula-initial data file are tallied apart.
  UpdateTallies& tallies = to.unit == walk.output_unit ? walk.file : walk.initial;
  if (walk.nmstsl > 1 && write.extrapolate) {
    const bool show_accuracy = zgdebg::debg(kDebugAccuracyReports) && walk.nmstsl == 3;
    if (show_accuracy) routine.say(R"( Coefficient "%t")", write.name);
    for (std::int64_t i = 0; i < nval; ++i) {
      const float r1 = at(1, i), r2 = at(2, i);
      const float r3 = walk.nmstsl == 3 ? at(3, i) : 0.0f;
      const double x = walk.extrapolation.extrapolate(r1, r2, double{r3}, status);
      if (routine.failed()) return;
      std::pair<int, int> judged{};
      if (walk.nmstsl == 3) {
        judged = walk.extrapolation.judge(r1, r2, r3, status);
        if (routine.failed()) return;
        if (show_accuracy) {
          routine.say(" Component number %i: %i figures agree, code %t.", i + 1, judged.second,
                      walk.extrapolation.label(judged.first));
        }
        tally(walk.all, judged.first, judged.second);
        tally(tallies, judged.first, judged.second);
      }
      at(1, i) = static_cast<float>(x);
      const auto name = [&](Status& s) { return component_name(write, dims, i, s); };
      if (qvapsc(false, name, "while extrapolating to find updated values", "  of", status)) {
        walk.arith = true;
        if (zgdebg::debg(kDebugArithmeticReports)) report_arithmetic_problem(walk, write, at, i, r1, r2, r3, judged);
      }
      if (routine.failed()) return;
    }
  }
  const std::span<const float> result(values.data(), static_cast<std::size_t>(nval));
  if (walk.prevcv && (zgrcw2.updated == 'e' || zgrcw2.updated == 'b' || zgrcw2.updated == 'w')) {
    // A write of part of the coefficient names its values by the sets and elements of the part.
    const std::size_t part = write.form == 's' ? 0 : static_cast<std::size_t>(write.nind);
    const RangeTest test{.relation = walk.range_relation,
                         .bound = walk.range_bound,
                         .name = write.name,
                         .csno = csno,
                         .kind = TestedValues::extrapolated,
                         .part_sets = std::span<const int>(write.subsets).first(part),
                         .part_elements = std::span<const int>(write.single).first(part)};
    std::array<int, kMaxArguments> extents{};
    std::copy(dims.begin(), dims.end(), extents.begin());
    // The test clears the range flag of the run on a failure. Whether the subinterval must be done again is
    // its own verdict on these values: only a verdict to redo it, under automatic accuracy, clears the run's
    // flag, so that a later coefficient whose values pass does not set it back.
    RangeFlags verdict{.in_range = walk.context.range.in_range, .contsi = true};
    zgcuv(test, extents, result, walk.context.subinterval, verdict, status);
    walk.context.range.in_range = verdict.in_range;
    if (routine.failed()) return;
    if (zgrcw1.automatic_accuracy && !verdict.contsi) walk.context.range.contsi = false;
  }
  const bool echo = dqinc1::echo1 || walk.ksint == 1 || walk.last_subinterval();
  qvseha(echo ? "on" : "off", status);
  // The writer's last switch is its echo, given as just set. The word of zgpf1 that the update would hand it
  // is the most reals in one record (machine::mmrlr), which the writer applies itself, so it is not passed; a
  // word that is never 0 as the echo would echo no more, since the writer echoes only while the echo above is
  // on.
  if (to.form == 'h' || to.psout) {
    const ArrayLabels labels = labels_of(write);
    const std::string name = read_long_name(write, long_name);
    if (to.form == 'h' && to.to_unit()) {
      put7re(to.unit, write.header, result, ArrayBlock::whole(dims), &labels, name, echo, status);
      if (routine.failed()) return;
    }
    if (to.psout) put7re(walk.postsim_unit, write.header, result, ArrayBlock::whole(dims), &labels, name, echo, status);
    if (routine.failed()) return;
  }
  if (to.form == 't' && walk.fwrite) {
    write_text_reals(walk, write, dims, text, std::span<float>(values.data(), static_cast<std::size_t>(nval)));
  }
  routine.trace();
}

void copy_integers(Walk& walk, const WriteRecord& write, const Destination& to, bool mapping, const Dimensions7& dims,
                   const TextLayout& text) {
  const Routine& routine = walk.routine;
  Status& status = routine.status();
  if (write.nind > 2) return refuse_damaged_files(routine, "E-Unexpected NIND for integer");
  if (write.extrapolate) return refuse_damaged_files(routine, "E-Cannot update integers");
  const int from = walk.calculation_units[0];
  qvseha(dqinc1::echo1 ? "on" : "off", status);
  const int rows = std::max(1, dims[0]);
  const int columns = std::max(1, dims[1]);
  if (mapping) {
    TextArray strings;
    if (!strings.try_allocate(std::int64_t{rows} * columns, 12)) return fail_allocation(routine);
    const StringsRead read = getcvn(from, write.header, strings, 1, status);
    if (routine.failed()) return;
    if (read.count != rows * columns) return refuse_damaged_files(routine, "E-Unexpected number of strings read");
    qvseha("on", status);
    if (to.form == 't') {
      if (walk.fwrite) write_text_strings(walk, strings, read.count);
      return routine.trace();
    }
    putcv(walk.output_unit, write.header, strings, 1, read.count, 12, read.long_name, status);
    return routine.trace();
  }
  std::vector<int> values;
  if (!make_work_vector(routine, values, std::int64_t{rows} * columns)) return;
  const std::string long_name = getisc(from, write.header, values, {{rows, columns}}, {rows, columns}, status);
  if (routine.failed()) return;
  qvseha("on", status);
  if (to.form == 'h' || to.psout) {
    const std::string name = read_long_name(write, long_name);
    if (to.form == 'h' && to.to_unit()) {
      putim(to.unit, write.header, values, {rows, columns}, {rows, columns}, name, status);
      if (routine.failed()) return;
    }
    if (to.psout) putim(walk.postsim_unit, write.header, values, {rows, columns}, {rows, columns}, name, status);
    if (routine.failed()) return;
  }
  if (to.form == 't' && walk.fwrite && !(to.psim && !to.pswr)) write_text_integers(walk, write, dims, text, values);
  routine.trace();
}

// The post-simulation flags of a record of the last subinterval before the post-simulation job.
bool set_postsim_flags(const Walk& walk, const WriteRecord& write, Destination& to) {
  const Routine& routine = walk.routine;
  if (!walk.postsim() || walk.rdfn != walk.extra_row()) return true;
  const int extra = walk.extra_row();
  to.psim = true;
  if (walk.wrfn <= dqinc5::numfl) {
    if (walk.wrfn != write.flno) return refuse_damaged_files(routine, "E-Expect WRFN=FLNO here"), false;
    if (write.inread == 'n')
      return refuse_damaged_files(routine, R"(E-Expect INREAD="y" or "f" here)"), false;
    to.psout = true;
    to.pswr = dqinc5::fludst(walk.wrfn) == 'y';
  } else if (walk.wrfn == extra && write.inread == 'y') {
    if (write.flno != -1) return refuse_damaged_files(routine, "E-expect FLNO=-1 here"), false;
    to.psout = true;
    to.pswr = walk.settings.termup;
  } else if (walk.wrfn == extra) {
    if (write.inread != 'n') return refuse_damaged_files(routine, R"(E-Expect INREAD="n" here)"), false;
    to.psout = true;
    to.pswr = walk.settings.ufidat;
  }
  return true;
}

void write_record(Walk& walk, bool mapping) {
  const Routine& routine = walk.routine;
  Status& status = routine.status();
  if (mapping) read_mapping_mark(walk);
  if (status.failed()) return;
  if (walk.wrfltp != 'h' && walk.wrfltp != 't') return refuse_damaged_files(routine, "E-Unexpected WRFLTP");
  WriteRecord write = read_record(walk);
  if (status.failed()) return;
  Destination to{.unit = walk.output_unit, .form = walk.wrfltp};
  if (!set_postsim_flags(walk, write, to)) return;
  if (walk.wrfltp == 'h' && trimmed(dqinc5::fludh1(walk.wrfn).view()).empty()) dqinc5::fludh1(walk.wrfn) = write.header;
  read_parts(walk, write);
  if (status.failed()) return;
  // Values set by initial formulas go, in the last subinterval, to the updated formula-initial data file
  // when it is asked for. Before it they go to the output of the data file, when one is open: a lone
  // calculation, whose last pass wrote the data already, has none. (Mends a failure: such a record would
  // otherwise be written, while the data file is passed over, to a unit that no file is open on.)
  const bool initial = write.inread == 'n' && walk.last_subinterval();
  if (initial ? !walk.settings.ufidat : walk.skipf) return;
  if (to.form == 't' && walk.vers != logical_files::kUpdated) to.form = 'h';
  if (walk.wrfn == walk.extra_row() && walk.vers == logical_files::kUpdated && write.inread == 'n') {
    to.form = 'h';
    to.unit = walk.initial_unit;
    // Guards the write: without the file open there is no unit to write the values to.
    if (to.unit == 0) return routine.internal_error("E-suiun file not opened");
  }
  if (write.inread == 'f') {
    // The long name or orientation is stored in the read statement's entry, so an entry outside the table is
    // refused before anything is stored (an unchecked number would write outside the table).
    if (!read_statement_known(write, routine)) return;
    if (to.form == 'h') dqinc1::rdlnm(write.readno) = padded(write.long_name, 70);
    if (to.form == 't') dqinc1::rdtxor(write.readno) = 'r';
  }
  const Dimensions7 dims = extents_of(write, routine);
  if (routine.failed()) return;
  const std::int64_t nval = value_count(dims);
  // The values written are those of an array that the run holds, whose size was checked when it was
  // allocated: a count below 0 or beyond that is a fault of the program.
  if (nval < 0 || nval >= kTooManyValues) return routine.internal_error("E-Too many values");
  // A text output gets the heading of the array first, whatever follows, even a layout that cannot be written.
  TextLayout text;
  if (to.form == 't' && walk.fwrite) {
    if (!read_statement_known(write, routine)) return;
    write_heading(walk, write, dims, routine);
    if (routine.failed()) return;
    text = text_layout(walk, write, routine);
    if (routine.failed()) return;
  }
  const int csno = gicfd(write.name, dqinc1::csnam, 1, dqinc1::numcs, status);
  if (routine.failed()) return;
  if (csno == 0)
    return refuse_damaged_files(
        routine, concat("E-Unknown coefficient ", printable(FixedText<12>(write.name).view())));
  if (write.type == 'r') {
    write_reals(walk, write, to, csno, dims, nval, text);
  } else if (write.type == 'i') {
    copy_integers(walk, write, to, mapping, dims, text);
  }
  if (routine.failed()) return;
  if (qvapw2(" The problem occurred while extrapolating",
             concat("\n  to find updated values of coefficient \"", write.name, "\"."), false, status)) {
    walk.arith = true;
  }
}

}  // namespace

// The texts of a record (its long name and header, the labels of its values, the names of its components and
// the messages about them) take memory besides its values: a lack of it is the update's allocation failure
// too.
void write_coefficient(Walk& walk, bool mapping) {
  with_work_arrays(walk.routine, [&] { write_record(walk, mapping); });
}

}  // namespace yarv::extrapolation_walk

// One write record of the update after extrapolation: the coefficient's values from each calculation,
// extrapolated component by component, judged, tested against its range and written to the next version of
// its data file. Integer coefficients and mappings are copied from calculation 1.
#include "datafiles/internal/extrapolation_walk.h"
#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw2.h"
#include "modeldesc/modeldesc.h"

namespace yarv::extrapolation_walk {
namespace {

constexpr int kMaxArguments = 7;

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
};

WriteRecord read_record(Walk& walk, bool mapping) {
  const Routine& routine = walk.routine;
  const int unit = walk.axsun;
  if (mapping) {
    InputRecord mark(unit);
    mark.text(4);
    const char letter = mark.character();
    if (mark.failed(routine)) return {};
    if (letter != 'c') {
      routine.internal_error(concat("E-Expect WRMAPC2=c but found ", std::string(1, letter)));
      return {};
    }
  }
  WriteRecord write;
  InputRecord record(unit);
  record.text(4);
  write.form = record.character();
  record.integer();
  write.nind = record.integer();
  if (record.ok() && (write.nind < 0 || write.nind > kMaxArguments)) {
    routine.internal_error("E-Unexpected NIND");
    return {};
  }
  for (int j = 0; j < write.nind; ++j) write.sets[static_cast<std::size_t>(j)] = record.integer();
  record.integer();  // the file the coefficient was read from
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
  record.text(3);
  record.character();
  record.integer();
  write.extrapolate = record.character() == 'y';
  record.text(80);
  if (record.failed(routine)) return {};
  InputRecord names(unit);
  names.text(4);
  write.long_name = names.text(std::clamp(long_name_length, 0, 70));
  if (names.failed(routine)) return {};
  write.subsets = write.sets;
  if (write.form == 'c' || write.form == 'S') {
    InputRecord fixed(unit);
    fixed.text(4);
    std::array<int, kMaxArguments> elements{};
    for (int j = 0; j < write.nind; ++j) elements[static_cast<std::size_t>(j)] = fixed.integer();
    if (write.form == 'S') {
      for (int j = 0; j < write.nind; ++j) write.subsets[static_cast<std::size_t>(j)] = fixed.integer();
    }
    if (fixed.failed(routine)) return {};
    for (int j = 0; j < write.nind; ++j) {
      if (elements[static_cast<std::size_t>(j)] >= 1) write.single[static_cast<std::size_t>(j)] = elements[static_cast<std::size_t>(j)];
    }
    if (write.form == 'S') not_built("zgudex (writes over subsets)", routine.status());
  } else if (write.form != 's') {
    routine.internal_error("E-Unexpected ACTP");
  }
  return write;
}

Dimensions7 extents_of(const WriteRecord& write, const Routine& routine) {
  Dimensions7 dims = kOnes7;
  for (int j = 0; j < write.nind; ++j) {
    const auto k = static_cast<std::size_t>(j);
    const int set = write.subsets[k];
    if (set < 1 || set > dqinc5::numst) {
      routine.internal_error("E-Unexpected set number");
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

void tally(UpdateTallies& tallies, int code, int figures) {
  if (code < 1 || code > 18) return;
  const auto c = static_cast<std::size_t>(code);
  ++tallies.count[c];
  tallies.least_figures[c] = std::min(tallies.least_figures[c], figures);
  if (figures >= 0 && figures <= 20) ++tallies.by_figures[static_cast<std::size_t>(figures)];
}

void write_reals(Walk& walk, const WriteRecord& write, int csno, const Dimensions7& dims, std::int64_t nval) {
  const Routine& routine = walk.routine;
  Status& status = routine.status();
  const int nsol = write.extrapolate ? walk.nmstsl : 1;
  std::vector<float> values(static_cast<std::size_t>(std::max<std::int64_t>((nsol + 1) * nval, 1)));
  std::string long_name;
  const auto at = [&](int k, std::int64_t i) -> float& { return values[static_cast<std::size_t>((k - 1) * nval + i)]; };
  for (int k = 1; k <= nsol; ++k) {
    const RealHeader read = gtrvad(walk.calculation_units[static_cast<std::size_t>(k - 1)], write.header, values,
                                   static_cast<int>((k - 1) * nval + 1), dqinc1::echo1, status);
    if (routine.failed()) return;
    for (std::size_t j = 0; j < kMaxArguments; ++j) {
      if (read.sizes[j] != dims[j]) return routine.internal_error("E-RDSZ() and N() differ");
    }
    long_name = read.long_name;
  }
  if (walk.nmstsl > 1 && write.extrapolate) {
    for (std::int64_t i = 0; i < nval; ++i) {
      const double x3 = walk.nmstsl == 3 ? double{at(3, i)} : 0.0;
      const double x = walk.extrapolation.extrapolate(at(1, i), at(2, i), x3, status);
      if (routine.failed()) return;
      if (walk.nmstsl == 3) {
        const auto [code, figures] = walk.extrapolation.judge(at(1, i), at(2, i), at(3, i), status);
        if (routine.failed()) return;
        tally(walk.all, code, figures);
        tally(walk.file, code, figures);
      }
      at(1, i) = static_cast<float>(x);
      const auto name = [&](Status&) { return concat(write.name, " component ", qvaitc(i + 1)); };
      if (qvapsc(false, name, "while extrapolating to find updated values", "  of", status)) walk.arith = true;
      if (routine.failed()) return;
    }
  }
  const std::span<const float> result(values.data(), static_cast<std::size_t>(nval));
  if (walk.prevcv && (zgrcw2.updated == 'e' || zgrcw2.updated == 'b' || zgrcw2.updated == 'w')) {
    const RangeTest test{.relation = walk.range_relation, .bound = walk.range_bound, .name = write.name,
                         .csno = csno, .kind = TestedValues::extrapolated};
    std::array<int, kMaxArguments> extents{};
    std::copy(dims.begin(), dims.end(), extents.begin());
    zgcuv(test, extents, result, walk.context.subinterval, walk.context.range, status);
    if (routine.failed()) return;
  }
  const bool echo = dqinc1::echo1 || walk.ksint == 1 || walk.last_subinterval();
  const ArrayLabels labels = labels_of(write);
  const std::string name = write.long_name.empty() || trimmed(write.long_name).empty() ? long_name : write.long_name;
  put7re(walk.output_unit, write.header, result, ArrayBlock::whole(dims), &labels, name, echo, status);
  routine.trace();
}

void copy_integers(Walk& walk, const WriteRecord& write, bool mapping, const Dimensions7& dims) {
  const Routine& routine = walk.routine;
  Status& status = routine.status();
  if (write.nind > 2) return routine.internal_error("E-Unexpected NIND for integer");
  if (write.extrapolate) return routine.internal_error("E-Cannot update integers");
  const int from = walk.calculation_units[0];
  qvseha(dqinc1::echo1 ? "on" : "off", status);
  const int rows = std::max(1, dims[0]);
  const int columns = std::max(1, dims[1]);
  if (mapping) {
    TextArray strings(std::int64_t{rows} * columns, 12);
    const StringsRead read = getcvn(from, write.header, strings, 1, status);
    if (routine.failed()) return;
    if (read.count != rows * columns) return routine.internal_error("E-Unexpected number of strings read");
    qvseha("on", status);
    putcv(walk.output_unit, write.header, strings, 1, read.count, 12, read.long_name, status);
    return routine.trace();
  }
  std::vector<int> values(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  const std::string long_name = getisc(from, write.header, values, {{rows, columns}}, {rows, columns}, status);
  if (routine.failed()) return;
  qvseha("on", status);
  putim(walk.output_unit, write.header, values, {rows, columns}, {rows, columns},
        trimmed(write.long_name).empty() ? long_name : write.long_name, status);
  routine.trace();
}

}  // namespace

void write_coefficient(Walk& walk, bool mapping) {
  const Routine& routine = walk.routine;
  Status& status = routine.status();
  if (walk.wrfltp != 'h' && walk.wrfltp != 't') return routine.internal_error("E-Unexpected WRFLTP");
  const WriteRecord write = read_record(walk, mapping);
  if (status.failed()) return;
  // Values set by initial formulas are carried between subintervals; in the last one they go to the updated
  // formula-initial data file, when it is asked for. Without an output open (a lone calculation, whose last
  // pass wrote the data already) nothing is to be done.
  if (write.inread == 'n' && walk.last_subinterval()) {
    if (walk.settings.ufidat) not_built("zgudex (updated formula-initial data)", status);
    return;
  }
  if (walk.skipf) return;
  const Dimensions7 dims = extents_of(write, routine);
  if (routine.failed()) return;
  const std::int64_t nval = value_count(dims);
  if (nval < 0 || nval >= kTooManyValues) return routine.internal_error("E-Too many values");
  const int csno = gicfd(write.name, dqinc1::csnam, 1, dqinc1::numcs, status);
  if (routine.failed()) return;
  if (csno == 0) return routine.internal_error(concat("E-Unknown coefficient ", FixedText<12>(write.name).view()));
  if (write.type == 'r') {
    write_reals(walk, write, csno, dims, nval);
  } else if (write.type == 'i') {
    copy_integers(walk, write, mapping, dims);
  }
  if (routine.failed()) return;
  if (qvapw2(" The problem occurred while extrapolating",
             concat("\n  to find updated values of coefficient \"", write.name, "\"."), false, status)) {
    walk.arith = true;
  }
}

}  // namespace yarv::extrapolation_walk

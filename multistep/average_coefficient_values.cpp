// The values of the AVC file: for every coefficient of the model the average of its values at the start of
// the simulation (SLC file) and at its end (UDC file).
#include <vector>

#include "files/files.h"
#include "frame/common/zgslc1.h"
#include "frame/frame.h"
#include "modeldesc/modeldesc.h"
#include "multistep/updated_values.h"
#include "statements/statements.h"

namespace yarv {
namespace {

// A file that this run is still writing on another unit gets its buffered records written out first, so that
// the averages are made of every value the run has written to it.
void flush_writer_of(std::string_view name, std::initializer_list<int> units, const Routine& routine) {
  for (const int unit : units) {
    Connection* writer = unit > 0 ? connection(unit) : nullptr;
    if (writer == nullptr || !writer->writable() || !writer->is_file(name)) continue;
    if (writer->flush() != 0) return routine.fail("E-Unable to write out the file before reading it");
  }
}

// Per argument the size of its set; the room of one copy of the values is the product of the sets' extents
// (their size bounds).
struct Shape {
  Dimensions7 sizes = kOnes7;
  std::int64_t count = 1;
  ArrayLabels labels;
};

Shape shape_of(int csno) {
  Shape shape{.labels = {.coefficient = dqinc1::csnam(csno).str()}};
  // The reader of the Table file holds a coefficient to seven arguments and sets' size bounds to at least 0,
  // and a set not built yet has no elements: the bounds below only keep the seven dimensions and the count
  // from being overrun or made negative by tables set some other way.
  const int arguments = std::min(dqinc1::csnind(csno), dqinc1::kMaxArguments);
  for (int k = 0; k < arguments; ++k) {
    const int set = dqinc1::csstn(dqinc1::csstnp(csno) + k);
    const int extent = std::max(dqinc5::szub(set), 0);
    shape.sizes[static_cast<std::size_t>(k)] = std::max(dqinc5::ssz(set), 0);
    shape.count *= extent;
    shape.labels.arguments.push_back({dqinc5::stnm(set).str(), dqinc5::stelst(set), 0, dqinc5::elad(set)});
  }
  shape.labels.set_element_store(dqinc3::stel);
  return shape;
}

bool same_sizes(const Dimensions7& found, const Dimensions7& wanted) { return found == wanted; }

void average_one(int csno, int slc, int udc, int avc, const Routine& routine) {
  Status& status = routine.status();
  // Each header is written with the run's own record limit for reals (machine::mmrlr), which the writer
  // applies itself, so none is asked for here.
  const std::string header = numbered_header(csno);
  const std::string long_name =
      padded(concat(dqinc1::csnam(csno).view(), "  (Average values)            "), 70);
  const Shape shape = shape_of(csno);
  const std::size_t n = static_cast<std::size_t>(shape.count);
  // The work vectors below are freed on the way out, which cannot fail: there is no failed release to report.
  if (dqinc1::cstp(csno) == 'r') {
    // The readers' own messages name the header and its sizes, not the array read into, so this work array
    // needs no description of its own. It has room for the two copies and no more: a coefficient over an
    // empty set has none, and a header that holds values for it does not fit.
    std::vector<float> values;
    if (!make_work_vector(routine, values, 2 * shape.count)) return;
    for (const auto& [unit, start] : {std::pair{slc, 1}, {udc, static_cast<int>(n) + 1}}) {
      const RealHeader read = gtrvad(unit, header, values, start, false, status);
      if (routine.failed()) return;
      if (!same_sizes(read.sizes, shape.sizes)) return routine.internal_error("E-RDSZ() and N() differ");
    }
    for (std::size_t i = 0; i < n; ++i) values[i] = (values[i] + values[n + i]) * 0.5f;
    // Each copy was read one value after the other in the layout of its sizes, which the writer therefore
    // takes as the extents too: the extents of the sets give only the room of a copy, and where a set is
    // smaller than its bound they would put the values of its later elements in the wrong places.
    put7re(avc, header, std::span<const float>(values).first(n), ArrayBlock::whole(shape.sizes),
           &shape.labels, long_name, false, status);
    routine.trace();
    return;
  }
  if (dqinc1::cstp(csno) == 'i') {
    // The average of an integer coefficient is its value at the start.
    const MatrixSize size{shape.sizes[0], shape.sizes[1]};
    std::vector<int> values;
    if (!make_work_vector(routine, values, shape.count)) return;
    getisc(slc, header, values, {.declared = size}, size, status);
    if (!status.failed())
      putim(avc, header, std::span<const int>(values).first(n), size, size, long_name, status);
    routine.trace();
    return;
  }
  routine.internal_error({"E-Unexpected CSTP: ", std::string(1, dqinc1::cstp(csno))});
}

// The two input files and their units, once taken. They are closed and given back once: at the good end, or
// on the way out after a failure, under a status of their own that keeps the failure's reason.
struct InputUnits {
  int slc = 0;
  int udc = 0;

  void close(Status& closing) {
    for (int* unit : {&slc, &udc}) {
      if (*unit == 0) continue;
      if (connection(*unit) != nullptr) clseq(*unit, "keep", closing);
      free_unit(*unit, closing);
      *unit = 0;
    }
  }
};

void write_averages(const SimulationSetup& setup, int nucs, InputUnits& inputs, const Routine& routine) {
  Status& status = routine.status();
  // Two descriptions of this routine disagree: one has it extrapolate the updated values when a subinterval
  // has two or three calculations, the other has it only average the values at the start and at the end. We
  // only average, so the number of calculations, the steps and the method are not taken: the UDC file holds
  // the values that the post-simulation job works out from the updated data, which with two or three
  // calculations are the extrapolated ones already. Values of each calculation are only on the temporary UDC
  // files, which are written only under a debug switch.
  const std::string echo(qveha());
  qvseha("off", status);
  if (routine.failed()) return;
  qvaprw(padded("before calling subroutine ZGWAVC", 63), " ", status);
  if (routine.failed()) return;

  inputs.slc = new_unit("TMPUN1", status);
  if (routine.failed()) return;
  inputs.udc = new_unit("TMPUN2", status);
  if (routine.failed()) return;
  const int slc = inputs.slc;
  const int udc = inputs.udc;
  bool problem = false;
  // The echo comes back only after the files are closed in the end: a failure, which ends the run, leaves it
  // off. On the way out after a failure the caller closes the inputs (InputUnits).

  qvto1(R"(\n (Writing Average values of all %t.)\n)", "Coefficients to AVC file", 0, status);
  if (routine.failed()) return;
  flush_writer_of(setup.slc.name, {zgslc1.unit, setup.slc.unit}, routine);
  if (!status.failed()) flush_writer_of(setup.udc.name, {setup.udc.unit}, routine);
  if (status.failed()) return;

  if (!opflpn(slc, setup.slc.name, "old", "unformatted", status)) {
    if (!status.failed()) routine.fail("E-Unable to reopen SLC file");
    return;
  }
  if (!opflpn(udc, setup.udc.name, "old", "unformatted", status)) {
    if (!status.failed()) routine.fail("E-Unable to reopen UDC file");
    return;
  }
  // The count is read from the Auxiliary Table file bounded by the model's coefficients; the bound is taken
  // again here because the coefficient tables end there, whatever count a caller passes.
  for (int csno = 1; csno <= std::min(nucs, dqinc1::numcs); ++csno) {
    if (dqinc1::csow(csno) || dqinc1::cspostsim(csno) == 'y') continue;
    // Besides its work vector, a coefficient's labels take a copy of the run's element names: a lack of
    // memory for that is this routine's allocation failure too, reported rather than thrown past it.
    with_work_arrays(routine, [&] { average_one(csno, slc, udc, setup.avc.unit, routine); });
    if (status.failed()) return;
    // qvapw2 answers whether the problem was fatal, not whether it reported one: a problem that the run takes
    // as a warning ("arithmetic problems = warn") has its warning counted and its "W-" status, and does not
    // fail this routine at the end, which would make it fatal after all.
    if (qvapw2(" The problem occurred while extrapolating",
               concat(R"(\n  to find updated values of coefficient ")", dqinc1::csnam(csno).trimmed(), "\"."),
               false, status)) {
      problem = true;
    }
    if (status.failed()) return;
  }
  qvfnrp("AVC file", setup.avc.unit, status);
  if (!status.failed()) clnwhf(setup.avc.unit, "keep", status);
  if (routine.failed()) return;
  inputs.close(status);
  if (routine.failed()) return;
  qvseha(echo, status);
  if (problem) return routine.fail("E-Arithmetic problem encountered during routine ZGWAVC");
  qvaprw(padded("while updating coefficients in subroutine ZGWAVC", 63), " ", status);
  routine.trace();
}

}  // namespace

void zgwavc(const SimulationSetup& setup, int nucs, Status& status) {
  const Routine routine("ZGWAVC", status);
  // The texts of its messages and of the contexts of its reports of arithmetic problems, and the names,
  // labels and records of the coefficients, are memory of this routine: a lack of it is this routine's
  // allocation failure, reported with its trace, not an exception out of it. The inputs are then closed as
  // after any other failure.
  InputUnits inputs;
  with_work_arrays(routine, [&] { write_averages(setup, nucs, inputs, routine); });
  routine.trace();
  if (status.failed()) {
    Status closing;
    write_as_memory_allows([&] { inputs.close(closing); });
  }
}

}  // namespace yarv

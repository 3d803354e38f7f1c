#include "frame/common/cplog2.h"
#include "frame/common/rdti.h"
#include "frame/common/zgchel.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgprei.h"
#include "statements/array_copies.h"
#include "statements/internal/finite_values.h"
#include "statements/internal/transfer.h"

#include <algorithm>
#include <new>
#include <utility>

namespace yarv {
namespace {

// While it lives, prompts reach the terminal even if the run's output goes to the LOG file alone. The LOG mode is
// set back on every way out, after a failed read too: the error reports that follow go where the run's output
// goes, not to a terminal that the run did not ask for.
class VisiblePrompts {
 public:
  explicit VisiblePrompts(bool wanted) {
    if (!wanted || qvlog().mode == 'n' || !qvcmdf() || qvsti().mode != 'n') return;
    previous_ = qvlog();
    set_mode('b');
  }
  ~VisiblePrompts() { end(); }
  // The LOG mode is the run's again.
  void end() {
    if (previous_.mode != 'n') set_mode(std::exchange(previous_.mode, 'n'));
  }
  VisiblePrompts(const VisiblePrompts&) = delete;
  VisiblePrompts& operator=(const VisiblePrompts&) = delete;

 private:
  void set_mode(char mode) const {
    Status cannot_fail;
    qvslog(true, previous_.unit, mode, cannot_fail);
  }

  ModeAndUnit previous_{'n', 0};
};

// After the first pass of a subinterval the data come from the update statements, not from the files. No array
// is looked up for them here: zgutca looks up and checks the model array that it fills itself, a read that takes
// no values needs none, and the coefficient's number was checked against its table when the record was read.
void take_updated_values(const Transfer& transfer) {
  const DataStatement& statement = transfer.statement;
  if (dqinc1::echo1 && !transfer.status().failed())
    qvto1("Reading '%t'", statement.short_name(), 0, transfer.status());
  if (transfer.routine.failed() || statement.csiufm != 'y') return;
  // A step of the approximate complementarity run that is redone starts again from the values with which it
  // started, which the model array still holds; the update arrays hold those of the step given up.
  if (cplog2.redo_step) return;
  // zgutca puts the values into the model array itself: no copy in the coefficient memory is copied back over
  // them afterwards.
  const Selection selection = transfer.selection();
  zgutca(statement.number, &selection, transfer.status());
  transfer.routine.trace();
}

bool header_is_missing(const Transfer& transfer) {
  const bool found = ps4bfsbs(transfer.unit, transfer.header, transfer.status());
  if (!found && dqinc1::echo1 && !transfer.status().failed()) {
    qvto1(R"(  [Header "%t" does not exist so nothing read.])", transfer.header, 0, transfer.status());
  }
  return transfer.routine.failed() || !found;
}

std::string read_header(const Transfer& transfer, std::span<float> values) {
  const DataStatement& statement = transfer.statement;
  const ExpectedLabels expected{
      .checks = zgpf1.ksint == 1 && transfer.context.frstcl ? zgchel : kNoCheckOnRead,
      .name = statement.short_name(),
      .narg = statement.narg(),
      .sets = statement.range_sets,
      .elements = statement.elements,
      .numst = dqinc5::numst,
      .tables = run_set_tables()};
  // zggr7c reads into the model array itself, as every read does: there is no position in the coefficient
  // memory to check, and no copy there to be copied back over the values. Nor is a buffer of element names made
  // for it here: it keeps the names found on the file in a store of its own that grows with them, so no buffer
  // is allocated or freed by this routine, and neither can fail here.
  std::string long_name = zggr7c(transfer.unit, transfer.header, values, transfer.block, transfer.maps(),
                                 expected, dqinc1::echo1, transfer.status());
  transfer.routine.trace();
  return long_name;
}

std::string read_integer_header(const Transfer& transfer, std::span<int> packed) {
  Status& status = transfer.status();
  const MatrixSize size = transfer.matrix_size();
  if (transfer.statement.actp != 'S') {
    const Dimensions7 declared = at_least_one(transfer.block.counts);
    std::string long_name =
        getisc(transfer.unit, transfer.header, packed, {{declared[0], declared[1]}}, size, status);
    transfer.routine.trace();
    return long_name;
  }
  const HeaderSizes found = hahmd7(transfer.unit, transfer.header, {.expected_type = 'i'}, status);
  if (transfer.routine.failed()) return {};
  const SizeMatch match = qvchmd(transfer.block.counts, 2, found.sizes, status);
  if (transfer.routine.failed()) return {};
  if (!match.same_up_to_ones) {
    transfer.routine.fail("E-Size mismatch");
    return {};
  }
  const MatrixRead read = getivn(transfer.unit, transfer.header, packed, 1, status);
  transfer.routine.trace();
  return read.long_name;
}

// Into the model array itself, like a real read: there is no position in the integer coefficient memory to
// check.
std::string read_header(const Transfer& transfer, std::span<int> values) {
  Array<int> packed;
  if (!transfer.make_room(packed)) return {};
  std::string long_name = read_integer_header(transfer, packed);
  if (transfer.status().failed() || !transfer.move_part('t', packed, values)) return {};
  return long_name;
}

// The real-array writer splits its records at the run's most reals in one record (machine::mmrlr), the value
// that the simulation set-up puts in zgpf1 word 9, and applies that limit itself: the word is not handed to it.
void put_values(const Transfer& transfer, std::string_view header, std::span<float> packed,
                std::string_view long_name) {
  const Dimensions7& counts = transfer.block.counts;
  put7r(rdti.unit, header, packed, {at_least_one(counts), kOnes7, counts}, long_name, dqinc1::echo1,
        transfer.status());
}

void put_values(const Transfer& transfer, std::string_view header, std::span<int> packed,
                std::string_view long_name) {
  const MatrixSize size = transfer.matrix_size();
  putim(rdti.unit, header, packed, {std::max(size.rows, 1), std::max(size.columns, 1)}, size, long_name,
        transfer.status());
}

// The values reach the array only when all of them have been read. Only the part read is replaced, so the other
// elements keep their values in every pass, those of a post-simulation coefficient in the first post-simulation
// pass too: no copy of the whole coefficient is made that a partial read would bring back stale.
template <class T>
void read_text(const Transfer& transfer, std::span<T> values, VisiblePrompts& prompts) {
  const DataStatement& statement = transfer.statement;
  Array<T> storage;
  if (!transfer.make_room(storage)) return;
  const std::span<T> packed = storage;
  TextArrayRequest request = transfer.text_request('r');
  if (!transfer.move_text(request, packed)) return;
  // The text reader gives back the layout that it read by: the one of the file's "how much data" line, or
  // the one chosen for the count at the terminal, never "sse". So a statement whose layout is "sse" is read
  // as its file says and does not stop here: this check guards only against a reader that gives back
  // something else.
  const std::string& layout = request.dftopt;
  if (layout != "row" && layout != "col" && layout != "sso") {
    return transfer.routine.internal_error("E-Unexpected TXOO");
  }
  // Two descriptions disagree on what a text read leaves in the read table: one has it set the read's
  // `rddrls` as well, the other only the layout here and, for Header Array reads, the long name. We follow the
  // second, since neither says what value `rddrls` would take: it keeps 0, so the table preparation, which
  // gives a file the larger of its own record figure and the `rddrls` of each read of it by spreadsheet layout,
  // keeps the file's own figure.
  dqinc1::rdtxor(statement.readno) = layout.front();
  prompts.end();

  if (zgprei.prelim && statement.flno == kTerminalFile) {
    // Kept so that the first pass need not ask for them again. They are kept before they are placed in the
    // array, the last step of the read: values that cannot be kept leave the array as it was.
    const std::string header = numbered_header(statement.readno);
    put_values(transfer, header, packed, concat("Read number ", header, " from terminal"));
    if (transfer.routine.failed()) return;
  }
  static_cast<void>(transfer.move_part('t', packed, values));
}

template <class T>
void read_values(const Transfer& transfer, std::span<T> values, VisiblePrompts& prompts) {
  if (transfer.medium != Medium::header_array) return read_text(transfer, values, prompts);
  const std::string long_name = read_header(transfer, values);
  if (!transfer.status().failed()) dqinc1::rdlnm(transfer.statement.readno) = long_name;
}

}  // namespace

void carry_out_read(const Transfer& transfer) {
  const DataStatement& statement = transfer.statement;
  const Routine& routine = transfer.routine;
  if (!zgprei.prelim && !transfer.context.frstcl && !in_postsim_pass()) return take_updated_values(transfer);
  // The array is looked up before the file is opened, its header looked for or the statement echoed. The values
  // are read into the model array itself, not into a copy in the coefficient memory, so nothing is copied back
  // from that memory when the statement ends, and its length is not checked for it.
  const ModelArray array = current_array(ArrayKind::coefficient, statement.number, false, routine);
  if (transfer.status().failed()) return;
  // A read keeps the long name or the layout of what it read in the read table, from a Header Array file too,
  // so a read number outside that table is refused before the file is opened or the user is asked for values.
  if (bad_read_number(transfer) || !transfer.open_file('r')) return;

  const bool from_header = transfer.medium == Medium::header_array;
  if (from_header && transfer.flno == kTerminalFile) qvrew(transfer.unit, transfer.status());
  VisiblePrompts prompts(transfer.medium == Medium::terminal);
  if (dqinc1::echo1 && !transfer.status().failed())
    qvto1("Reading '%t'", statement.cvname, 0, transfer.status());
  if (routine.failed()) return;
  if (from_header && statement.only_if_header_exists && header_is_missing(transfer)) return;

  if (!array.integer) {
    // The note grows with the values that are not numbers, whose count comes from the data: without room for
    // it the read is not made, and that is this routine's lack of memory.
    std::vector<std::size_t> not_numbers_before;
    try {
      not_numbers_before = non_finite_positions(array.reals);
    } catch (const std::bad_alloc&) {
      return fail_allocation(routine);
    }
    read_values(transfer, array.reals, prompts);
    if (!transfer.status().failed()) refuse_values_that_are_not_numbers(transfer, array.reals, not_numbers_before);
    return;
  }
  if (statement.narg() > 2) return routine.internal_error("E-Int coeffs read must have dim at most 2 here");
  read_values(transfer, array.integers, prompts);
}

}  // namespace yarv

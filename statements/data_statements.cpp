#include "statements/data_statements.h"

#include "exprs/exprs.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog1a.h"
#include "frame/common/cplog7.h"
#include "frame/common/rdti.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"
#include "statements/internal/transfer.h"

namespace yarv {
namespace {

// Updated data that were read from text go to this version of their file instead of version 2.
constexpr int kUpdatedTextVersion = 5;

bool flagged(const DataStatement& statement) {
  return statement.ig >= 1 && statement.ig <= dqinc5::numig && dqinc5::doig(statement.ig) == 'y';
}

bool first_pass_of_subinterval_1(const PassContext& context) {
  return context.kpass == 1 && zgpf1.ksint == 1;
}

bool pass_of_first_writes(const PassContext& context) {
  return (context.frstcl && context.kattmp == 1) || zgpostsim1.postsimpass3;
}

bool read_is_due(const DataStatement& statement, const PassContext& context) {
  if (dqinc5::doig(statement.ig) == 'n') return false;
  if (zgprei.prelim) return statement.inread == 'y';
  if (in_postsim_pass()) return flagged(statement);
  // In pass 1 of subinterval 1 the read's own flag decides, whatever FRSTCL and CSIUFM say: the rule "true
  // when FRSTCL or CSIUFM, but then, in pass 1 of subinterval 1, INREAD" can also be read as applying to a
  // read due by the first rule only, but the reader of the later passes counts as carried out "in pass 1 of
  // subinterval 1, one whose INREAD is 'y'" with FRSTCL false. The two readings differ only for a coefficient
  // without CSIUFM in pass 1 of a later calculation, which that reader then leaves as it is, touching no
  // file.
  if (first_pass_of_subinterval_1(context)) return statement.inread == 'y';
  return context.frstcl || statement.csiufm == 'y';
}

bool write_is_due(const DataStatement& statement, const PassContext& context) {
  if (zgprei.prelim || zgpostsim1.postsimpass2) {
    if (statement.flno != kTerminalFile || !flagged(statement)) return false;
  } else if (zgpostsim1.postsimpass1) {
    return false;
  }
  if (statement.updmod) return context.wtupd && dqinc1::cspostsim(statement.number) == 'n';
  return statement.cstp == 'S' ? context.wtupd && pass_of_first_writes(context) : flagged(statement);
}

bool is_due(const DataStatement& statement, const PassContext& context) {
  switch (statement.kind) {
    case StatementKind::read: return read_is_due(statement, context);
    case StatementKind::write: return write_is_due(statement, context);
    case StatementKind::display: break;
  }
  return flagged(statement) && !zgprei.prelim && !zgpostsim1.postsimpass1 && !zgpostsim1.postsimpass2;
}

// After the last step of the run only the updated values that are read again are needed, unless the user wants
// those of the initial formulas too. The target is chosen first, so that its records are checked all the same.
bool update_is_skipped(const Transfer& transfer) {
  const PassContext& context = transfer.context;
  const bool end_of_run = context.kpass == context.npass && zgpf1.ksint == zgpf1.nsubint;
  return end_of_run && transfer.statement.inread == 'n' && !context.suiopt;
}

// Files are written once in a run: in its first pass, or by the accurate run if there are complementarities.
bool write_is_skipped(const Transfer& transfer) {
  if (!pass_of_first_writes(transfer.context)) {
    return transfer.medium != Medium::terminal && !(cplog1.accurate_run && !cplog1a.past_first_writes);
  }
  if (!cplog1.approx_run || cplog7.no_accurate_run || transfer.medium != Medium::header_array) return false;
  if (!transfer.context.wtalls) transfer.routine.internal_error("E-Expect WTALLS to be true");
  return true;
}

void choose_text_medium(Transfer& transfer) {
  const DataStatement& statement = transfer.statement;
  const bool typed_earlier = statement.flno == kTerminalFile && statement.kind == StatementKind::read &&
                             first_pass_of_subinterval_1(transfer.context) && zgprei.sized;
  if (typed_earlier) {
    transfer.unit = rdti.unit;
    transfer.header = numbered_header(statement.readno);
  } else if (statement.flno == kTerminalFile || dqinc5::afn(statement.flno, 1).blank()) {
    transfer.medium = Medium::terminal;
    transfer.unit = transfer.flno = 0;
  } else {
    transfer.medium = Medium::text_file;
  }
}

void choose_medium(Transfer& transfer) {
  const DataStatement& statement = transfer.statement;
  const PassContext& context = transfer.context;
  const bool reading = statement.kind == StatementKind::read;
  transfer.medium = Medium::header_array;
  transfer.unit = reading ? context.files.rdun : context.files.wrun;
  transfer.version = reading ? context.files.rdfsno : context.files.wrfsno;
  transfer.flno = statement.flno;
  transfer.header = statement.header;

  bool text = statement.file_kind != 'h';
  if (text && (statement.updmod || (reading && context.rdupd))) {
    text = false;
    transfer.flno = statement.second_flno == 0 ? context.nwflno + 1 : statement.second_flno;
    if (reading) {
      transfer.header = statement.second_header;
    } else if (transfer.flno != context.nwflno + 1) {
      return transfer.routine.internal_error("E-Unexpected NWFLNO");
    } else if (transfer.version == 2) {
      transfer.version = kUpdatedTextVersion;
    }
  }
  // The file number indexes the tables of actual names: a number that the model has no file for is taken for
  // a damaged statement file, as every record that does not fit, and is refused before it is looked up.
  const bool known_file = transfer.flno >= 1 && transfer.flno <= dqinc5::afn.extent(1);
  if (!known_file && !(text && transfer.flno == kTerminalFile)) {
    return refuse_damaged_files(transfer.routine, "E-FLNO out of range");
  }
  if (text) choose_text_medium(transfer);
}

void choose_part(Transfer& transfer) {
  const DataStatement& statement = transfer.statement;
  const Dimensions7 sizes = sizes_of_sets(statement.sets);
  ArrayBlock& block = transfer.block;
  block.dims = at_least_one(sizes);
  for (std::size_t k = 0; k < statement.sets.size(); ++k) {
    const int element = statement.elements[k];
    block.starts[k] = element != 0 ? element : 1;
    block.counts[k] = element != 0 ? 1 : dqinc5::ssz(statement.range_sets[k]);
    // A range set that is not built yet (size -1) would hand the readers and writers a negative count: it is
    // refused as the argument's own set is.
    if (sizes[k] < 0 || block.counts[k] < 0) return transfer.routine.internal_error("E-Unexpected SSZ");
    // A fixed element becomes the start of the part moved: one outside its set would move values from beyond
    // the array, so the damaged record is refused instead.
    if (element < 0 || element > sizes[k])
      return refuse_damaged_files(transfer.routine, "E-IEINT out of range");
  }
}

// No size of the array is asked for here: it would serve only the length of a copy in the coefficient memory,
// which the statements do not make, and its checks were made when the array was allocated. The array's extents
// are compared with the sizes of its sets instead, when its values are taken (current_array).
// Each kind of statement looks its array up itself, after the update memory has been made and the sizes of
// the sets checked here: the lookup compares the array's extents with those sizes, so a size that is not known
// yet is refused as such first, and a lookup can fail otherwise only through a fault of the program or of the
// model's tables.
void carry_out(Transfer& transfer) {
  const DataStatement& statement = transfer.statement;
  const Status& status = transfer.status();
  if (statement.kind != StatementKind::display) choose_medium(transfer);
  if (status.failed()) return;
  if (!dqinc7::ucmem.allocated()) dqinc7::allucm("?", 1, transfer.status());
  if (transfer.routine.failed()) return;
  if (statement.has_values()) choose_part(transfer);
  if (status.failed()) return;

  if (statement.kind == StatementKind::read) return carry_out_read(transfer);
  if (statement.kind == StatementKind::display) return carry_out_display(transfer);
  // A write is skipped before its array is looked up: a skipped write moves no value, so it needs no array, and
  // the lookup could fail only through a fault of the program or of the model's tables.
  if (statement.updmod ? !update_is_skipped(transfer) : !write_is_skipped(transfer)) carry_out_write(transfer);
}

}  // namespace

ExecutedStatement zgscrs(PassContext& context, Status& status) {
  const Routine routine("ZGSCRS", status);
  if (context.ucshm) {
    routine.internal_error("E-Expect UCSHM to be false");
    return {};
  }
  // A statement's records, long names and messages are made on the heap: a lack of memory for one is this
  // routine's allocation failure, with its report and trace line, not an exception that ends the run past
  // them. The readers and writers that it calls report their own under their names first.
  ExecutedStatement executed;
  with_work_arrays(routine, [&] {
    const DataStatement statement = read_data_statement(context.axsun, routine);
    if (!status.failed() && is_due(statement, context)) {
      Transfer transfer{statement, context, routine};
      carry_out(transfer);
    }
    if (statement.kind == StatementKind::write) executed = {true, statement.ig};
  });
  return executed;
}

}  // namespace yarv

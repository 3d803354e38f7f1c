// Writing the Equations file and reading it back.
#include "closure/equations_file.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "closure/model_headers.h"
#include "closure/model_information.h"
#include "files/files.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

constexpr std::string_view kRowsName = "Number of rows in the condensed system of equations";
constexpr std::string_view kValuesName = "Nonzero entries in the condensed system of equations";
constexpr std::string_view kRowNumbersName =
    "Row numbers for the nonzero entries in the condensed system of equations";
constexpr std::string_view kPointersName =
    "Column pointers into arrays of nonzeros and rows atheaders NONZ and RPOS";

// The long names are the texts' own first 70 characters, taken without a copy.
constexpr std::string_view cut70(std::string_view text) { return text.substr(0, 70); }

bool header_record(int unit, std::string_view header, const Routine& routine) {
  OutputRecord record;
  record.text(header, 4);
  return record.write(unit, routine);
}

// The run writes the Equations file once.
bool equations_file_written = false;
const StateReset equations_file_reset{[] { equations_file_written = false; }};

std::string file_write_type(int unit, Status& status) {
  FixedText<2> type;
  qvflwt("rd", unit, type, status);
  return std::string(type.trimmed());
}

// The number of rows at NROW.
int read_rows(int unit, std::string_view write_type, const Routine& routine) {
  Status& status = routine.status();
  if (write_type == "4b") {
    posfil(unit, "NROW", status);
    if (routine.failed()) return 0;
    InputRecord record(unit);
    const std::string tag = record.text(4);
    const int rows = record.integer();
    if (record.failed(routine)) return 0;
    // The tag is checked as the array readers check theirs: a record of another tag is not the one that the
    // header announces, and its integer is no number of rows.
    if (tag != blank_tag) {
      file_tstlei(1, 0, "E 2 115", status);
      return 0;
    }
    return rows;
  }
  int rows = 0;
  getimc(unit, "NROW", std::span<int>(&rows, 1), {1, 1}, {1, 1}, status);
  return rows;
}

}  // namespace

void wreq4(int unit, std::string_view write_type, int rows, int columns, int nonzeros, Status& status) {
  const Routine routine("WREQ4", status);
  using namespace dqinc1;
  // A write type other than "ha" or "4b" is refused by the writer of MODL, so nothing further is written.
  // No record limits are fetched first: the writers of the arrays split them by the run's fixed limits
  // (machine::mmrli, mmrlr, mmrlch), which no lookup can fail to give.
  wmodel(unit, write_type, status);
  if (routine.failed()) return;
  wrvars(unit, write_type, 'c', cvcnam.slice(1, numcvc), cvcncp.slice(1, numcvc), status);
  if (routine.failed()) return;
  const std::span<const float> values = zgmnz::eqcoef.slice(1, nonzeros);
  const std::span<const int> row_numbers = zgmnz::eqrow.slice(1, nonzeros);
  const std::span<const int> pointers = dqinc5::colptr.slice(1, columns);
  if (write_type == "ha") {
    // The number of rows is written from where it stands, without a copy of it in memory of its own.
    putiv(unit, "NROW", std::span<const int>(&rows, 1), 1, {1, 1}, kRowsName, status);
    if (!status.failed()) putrv(unit, "NONZ", values, 1, {nonzeros, 1}, kValuesName, status);
    if (!status.failed()) putiv(unit, "RPOS", row_numbers, 1, {nonzeros, 1}, cut70(kRowNumbersName), status);
    if (!status.failed()) putiv(unit, "CPTR", pointers, 1, {columns, 1}, cut70(kPointersName), status);
    return routine.trace();
  }
  if (!header_record(unit, "NROW", routine)) return;
  if (!OutputRecord::tagged().integer(rows).write(unit, routine)) return;
  if (!header_record(unit, "NONZ", routine)) return;
  wr1r1b(unit, values, 1, nonzeros, status);
  if (!status.failed() && header_record(unit, "RPOS", routine))
    wr1i1b(unit, row_numbers, 1, nonzeros, status);
  if (!status.failed() && header_record(unit, "CPTR", routine)) wr1i1b(unit, pointers, 1, columns, status);
  routine.trace();
}

void zgoreq(Status& status) {
  const Routine routine("ZGOREQ", status);
  using namespace dqinc1;
  if (equations_file_written) return routine.internal_error("E-Equations file written twice");
  equations_file_written = true;
  const int unit = zgun1.eqsun;
  const int rows = totrow;
  const int columns = totcol;
  const int nonzeros = zgmnz::eqnz;
  const std::string_view write_type = qvbas1::programeqfilewritetype;
  // The model information first: sets, variables, equations and subsets, without post-simulation sets. It is
  // not yet this routine's own work: a failure there is traced by the caller, and the closing of the run's
  // files deletes the unfinished file.
  wrsts(unit, write_type, true, true, status);
  if (!status.failed()) wrstel(unit, write_type, true, true, true, status);
  // Two descriptions disagree on VCST here: the building of the step lists it among the variable information
  // of this file, the writer of that information and the file's own list of headers leave it out for kind 'c'.
  // The writer is followed: every variable of an Equations file is condensed, so statuses would tell nothing,
  // and no reader of the file looks for them.
  if (!status.failed()) zgwcva('c', unit, write_type, true, status);
  if (!status.failed()) zgwcei(unit, true, status);
  if (!status.failed()) wrssmp(unit, write_type, true, true, status);
  if (status.failed()) return;
  EquationsMatrixFindings found;
  // VCTP and the checksums are written with the matrix, under its rule that a failed write deletes the file,
  // and the file counts as complete only after them, so that none is kept without them; a file kept for a
  // row without entries has them too. Memory refused for the lines, texts and lists of that writing (the file's
  // records read back for the checksums, the texts of the headers) is this routine's allocation failure, under
  // the same rule: reported in the writing's status and traced once, and the unfinished file is deleted.
  {
    Status inner;
    const Routine writing("ZGOREQ", inner);
    with_work_arrays(writing, [&] {
      writing.say(" (Writing the Equations file.)");
      writing.say(R"(\nIn the coefficient matrix for all the equations\x\n total number of rows is %i,)", rows);
      writing.say(R"( total number of columns is %i, and\x\n total number of nonzero entries is %i.)", columns,
                  nonzeros);
      if (!inner.failed()) found = eqrcz2_equations(rows, columns, inner);
      if (!inner.failed()) wreq4(unit, write_type, rows, columns, nonzeros, inner);
      // The letters are written from the table itself, so that a lack of memory for a copy cannot end the
      // writer past its report and the deletion of the unfinished file.
      if (!inner.failed()) wrvctp(unit, write_type, 'c', cvctp.slice(1, numcvc), inner);
      // Last, so that a later run can tell a damaged file from a sound one.
      if (!inner.failed()) write_header_checksums(unit, inner);
      if (!inner.failed()) qviefn(0, unit, "Equations file is", inner);
    });
    if (inner.failed()) {
      status = inner;
      // Once: the lack of memory has named the writing already.
      writing.trace();
      Status closing;
      clseq(unit, "delete", closing);
      zglg1.equations_open = false;
      // Said only when the file has gone: a close that fails has said why instead.
      write_as_memory_allows([&] { qvtog('t', 0, {" (Equations file deleted.)"}, {}, closing); });
      return;
    }
  }
  zglg1.equations_complete = true;
  if (!found.row_without_entries) return;
  // The lines of the report are made on the heap: memory refused for one of them is this routine's allocation
  // failure; the file is complete and kept, as with the report.
  with_work_arrays(routine, [&] {
    routine.say(
        R"(\n \%\% Because all entries in one or more rows of %s\x   are zero (see the earlier message to check which rows),)",
        "the Equations file");
    routine.say(
        R"(   this file cannot be used for simulations.\n  However\x the Equations file will be kept to assist you in\n%s)",
        "   remedying this problem.");
  });
  if (!routine.failed()) routine.fail("E-One row is zero");
}

namespace {

// The reading of rdeq4, as one step of that routine.
void read_equations_system(int unit, const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  const std::string write_type = file_write_type(unit, status);
  if (routine.failed()) return;
  const ModelIdentity identity = read_model_header(unit, write_type, status);
  if (routine.failed()) return;
  const VariablesRead variables = rdvars(unit, write_type, numcvc, "NUMCVC", status);
  if (routine.failed()) return;
  // A file made for another model is the user's error, said before anything is read into the store. The names
  // and sizes of the condensed variables are the model's own already, so those on the file are compared with
  // them rather than taken: a file whose variables differ, even in number of components alone, puts its
  // entries in columns that the model's equations do not mean.
  if (static_cast<int>(variables.sizes.size()) != numcvc) {
    routine.say(R"(\n The Equations file has %i variables but the model has %i.)",
                static_cast<std::int64_t>(variables.sizes.size()), numcvc);
    if (routine.failed()) return;
    return routine.fail("E-Eq file not compatible with Auxiliary files");
  }
  std::int64_t columns = 0;
  for (int v = 1; v <= numcvc; ++v) {
    const std::size_t i = static_cast<std::size_t>(v - 1);
    if (!icceq2(variables.names[i].trimmed(), cvcnam(v).trimmed()) || variables.sizes[i] != cvcncp(v)) {
      routine.say(R"(\n Variable number %i is '%t' with %i components on the Equations file,)", v,
                  variables.names[i].trimmed(), variables.sizes[i]);
      routine.say(R"(  but '%t' with %i components in the model.)", cvcnam(v).trimmed(), cvcncp(v));
      if (routine.failed()) return;
      return routine.fail("E-Eq file not compatible with Auxiliary files");
    }
    columns += variables.sizes[i];
  }
  if (columns + 1 > dqinc5::colptr.size()) return routine.internal_error("E-MMTCOL too small");
  const int rows = read_rows(unit, write_type, routine);
  if (routine.failed()) return;
  // So is a number of rows other than the model's; a file that passes holds no more rows than the run has
  // room for, which is why its rows are not measured against that room as well.
  if (rows != totrow) {
    routine.say(R"(\n The Equations file has %i equations but the model has %i.)", rows, totrow);
    if (routine.failed()) return;
    return routine.fail("E-Eq file not compatible with Auxiliary files");
  }
  routine.say(R"( The model has %i variables and \x%i equations.)", columns, rows);
  if (routine.failed()) return;
  // Every entry read takes its place in all three arrays of the store (its column number is filled in below),
  // so the room for the entries is that of the smallest.
  const std::int64_t room = std::min({zgmnz::eqcoef.size(), zgmnz::eqrow.size(), zgmnz::eqcol.size()});
  std::int64_t nonzeros = 0;
  std::int64_t row_numbers = 0;
  std::int64_t pointers = 0;
  // The pointers are read into the room for the columns of the run, so that a file with more of them than the
  // model has columns is told by their count, as one with fewer is.
  const std::span<int> pointer_room = dqinc5::colptr.slice(1, dqinc5::colptr.size() - 1);
  // The row numbers are counted against the values before the column pointers are read.
  if (write_type == "4b") {
    posfil(unit, "NONZ", status);
    if (!status.failed()) nonzeros = r1r1bd(unit, "MMNZ1", zgmnz::eqcoef.slice(1, room), 1, status);
    if (!status.failed()) posfil(unit, "RPOS", status);
    if (!status.failed()) row_numbers = r1i1bd(unit, "MMNZ", zgmnz::eqrow.slice(1, room), 1, status);
  } else {
    MatrixRead read = getrvn(unit, "NONZ", zgmnz::eqcoef.slice(1, room), 1, status);
    nonzeros = std::int64_t{read.size.rows} * read.size.columns;
    if (!status.failed()) read = getivn(unit, "RPOS", zgmnz::eqrow.slice(1, room), 1, status);
    row_numbers = std::int64_t{read.size.rows} * read.size.columns;
  }
  if (routine.failed()) return;
  file_tstlei(row_numbers, nonzeros, "E 2 120", status);
  file_tstlei(nonzeros, row_numbers, "E 2 120", status);
  if (routine.failed()) return;
  if (write_type == "4b") {
    posfil(unit, "CPTR", status);
    if (!status.failed()) pointers = r1i1bd(unit, "MMNCOL", pointer_room, 1, status);
  } else {
    const MatrixRead read = getivn(unit, "CPTR", pointer_room, 1, status);
    pointers = std::int64_t{read.size.rows} * read.size.columns;
  }
  if (routine.failed()) return;
  file_tstlei(pointers, columns, "E 4 130", status);
  file_tstlei(columns, pointers, "E 4 130", status);
  if (routine.failed()) return;
  dqinc5::colptr(columns + 1) = static_cast<int>(nonzeros) + 1;
  for (std::int64_t k = 1; k <= nonzeros; ++k) {
    const int row = zgmnz::eqrow(k);
    if (row >= 1 && row <= rows) continue;
    routine.say(R"(\n **STOP because a row is out of range.)");
    routine.say(R"( When I = %i\x IRN(I) = %i)", k, row);
    routine.say(R"( but number of equations is %i.\n)", rows);
    if (routine.failed()) return;
    return routine.fail("E--TYPE: 2");
  }
  for (std::int64_t j = 1; j <= columns; ++j) {
    const int first = dqinc5::colptr(j);
    const int next = dqinc5::colptr(j + 1);
    if (first > 0 && first <= next) continue;
    routine.say(" **STOP because inconsistent column pointer (COLPTR) input.");
    routine.say(R"( When I = %i\x COLPTR(I) = %i)", j, first);
    routine.say(R"( but COLPTR(I+1) = %i.\n)", next);
    if (routine.failed()) return;
    return routine.fail("E--TYPE: 2");
  }
  // Pointers that are positive and rise may still begin past the first entry. The writer always begins them
  // at 1, and the entries before the first pointer would be in no column: counted among the entries of the
  // store but placed in none of its columns, which only a fault of the program could explain to the solver.
  // Such a file is refused with the report of an inconsistent pointer, at its first column.
  if (dqinc5::colptr(1) != 1) {
    routine.say(" **STOP because inconsistent column pointer (COLPTR) input.");
    routine.say(R"( When I = %i\x COLPTR(I) = %i)", 1, dqinc5::colptr(1));
    routine.say(R"( but the entries of the first column must begin at %i.\n)", 1);
    if (routine.failed()) return;
    return routine.fail("E--TYPE: 2");
  }
  // The store keeps the column of each entry beside its row, as the equations leave it there, while the file
  // gives the columns by their pointers only. Rising from 1 to the pointer past the last column, every
  // pointer lies within the entries read, and every entry read is in one column.
  for (std::int64_t j = 1; j <= columns; ++j) {
    for (int k = dqinc5::colptr(j); k < dqinc5::colptr(j + 1); ++k) zgmnz::eqcol(k) = static_cast<int>(j);
  }
  zgmnz::eqnz = static_cast<int>(nonzeros);
  model = identity.model;
  vers = identity.vers;
  modid = identity.modid;
  routine.trace();
}

}  // namespace

void rdeq4(int unit, Status& status) {
  const Routine routine("RDEQ4", status);
  // Its messages, the texts of its refusals and the variables read are made as it goes: a lack of memory for
  // any of them that no routine below took as its own is this routine's allocation failure, traced once.
  with_work_arrays(routine, [&] { read_equations_system(unit, routine); });
}

EquationsFileCounts rdneq(int unit, Status& status) {
  const Routine routine("RDNEQ", status);
  EquationsFileCounts counts;
  const std::string write_type = file_write_type(unit, status);
  if (routine.failed()) return counts;
  if (write_type != "ha" && write_type != "4b") {
    routine.internal_error({"E-Unexpected ThisReadType:", write_type});
    return counts;
  }
  counts.model = rdneqsl(unit, status);
  counts.variables = counts.model.variables;
  if (routine.failed()) return counts;
  counts.rows = read_rows(unit, write_type, routine);
  if (routine.failed()) return counts;
  counts.nonzeros = rhmdv2(unit, write_type, "NONZ", true, status);
  if (!status.failed()) counts.columns = rhmdv2(unit, write_type, "CPTR", true, status);
  if (routine.failed()) return counts;
  // A count below zero (a damaged NROW) would size the left-hand-side store from nonsense: the file's fault.
  if (counts.rows < 0 || counts.nonzeros < 0 || counts.columns < 0) {
    routine.say(R"(\n The Equations file gives %i rows, %i nonzeros and %i columns.)", counts.rows,
                counts.nonzeros, counts.columns);
    if (!routine.failed()) routine.fail("E-Damaged Equations file");
    return counts;
  }
  // The equation blocks must be there on a "ha" file only.
  const bool ha = write_type == "ha";
  counts.equation_names = rhmdv2(unit, write_type, "EQNM", ha, status);
  if (routine.failed() || counts.equation_names < 0) return counts;
  counts.equation_arguments = rhmdv2(unit, write_type, "EQAR", ha, status);
  if (routine.failed()) return counts;
  if (counts.equation_arguments < 0) return counts;
  counts.equation_labels = rhmdv2(unit, write_type, "EQLB", false, status) >= 0;
  routine.trace();
  return counts;
}

}  // namespace yarv

// Writing and reading the LU file of MA48 factors, in write type "ha" or "4b".
#include "lu/lu_file.h"

#include <string>

#include "files/files.h"
#include "lu/keep_layout.h"

namespace yarv {
namespace {

constexpr std::string_view kFactorsLongName = "A array - entries";

// The length of KEEP that describes the factors: 6N+2+3*NB.
std::int64_t keep_length(int n, std::span<const int> keep) {
  // With n = 4 KBLOCK is 26, so the number of blocks is entry 29 of KEEP; 2 blocks give a length
  // of 26 + 6 = 32.
  const lu::KeepLayout layout{n, n};
  return layout.kblock() + 3LL * keep[static_cast<std::size_t>(layout.kblock() + 3 - 1)];
}

// The write type of the file: "ha", or "4b" (bare header records and split arrays).
bool read_write_type(int unit, bool& ha, const Routine& routine) {
  // The write type is read from the current position, so both callers rewind the unit first.
  FixedText<2> write_type;
  qvflwt("rd", unit, write_type, routine.status());
  if (routine.failed()) return false;
  ha = write_type == "ha";
  if (ha || write_type == "4b") return true;
  routine.fail("E-Unexpected write type of LU file");
  return false;
}

// The record of four blanks and one integer that follows a bare header record.
bool read_blank_and_integer(int unit, int& value, const Routine& routine) {
  InputRecord record(unit);
  record.text(4);
  value = record.integer();
  return !record.failed(routine);
}

// Prints the reason before setting the error, so the user sees why the file was turned down. If
// the printing itself fails, that failure stands and no second one is set.
void refuse(const Routine& routine, std::string_view reason) {
  routine.say(
      R"(\n \%\% Cannot use this LU file since it does not fit\x\n  the current model and closure: %s.)",
      reason);
  if (routine.failed()) return;
  routine.fail("E-LU file does not fit");
}

}  // namespace

// Writes the U parameter, the factors, their row numbers, the used part of KEEP and, when scaling
// is on, the row and column scale factors. In the "4b" form the records carry no names of their
// own beyond a few bare headers, so fqrlu depends on this order.
void fqwlu(int unit, bool use48, float u, int n, std::span<const int> idisp, std::span<const float> a,
           std::span<const int> icn, std::span<const int> irn, std::span<const int> keep, bool scaleq,
           std::span<const float> rscal, std::span<const float> cscal, Status& status) {
  const Routine routine("FQWLU", status);
  (void)icn;
  if (!use48) return not_built("FQWLU for MA28 factors", status);
  // Any setting other than "4b" gives the "ha" form.
  const bool ha = qvbas1::programenvfilewritetype != "4b";
  // idisp[1] is the number of leading entries of a and irn that the factors take; fqrlu sets it
  // again after reading.
  const int lunz = idisp[1];
  if (lunz < 1 || static_cast<std::size_t>(lunz) > std::min(a.size(), irn.size())) {
    return routine.internal_error("E-LUNZ,DimA,DimIRN error");
  }
  const std::int64_t nk = keep_length(n, keep);
  // The length comes from the block count stored in KEEP itself, so a count that does not belong
  // to this matrix shows up here as a length that KEEP cannot have.
  if (nk < 1 || static_cast<std::size_t>(nk) > keep.size())
    return routine.internal_error("E-NumDiagBlocks problem");
  if (scaleq && (rscal.size() < static_cast<std::size_t>(n) || cscal.size() < static_cast<std::size_t>(n))) {
    return routine.internal_error("E-DSCAL too small");
  }
  if (!ha) {
    if (!OutputRecord().text("UVAL").write(unit, routine)) return;
    if (!OutputRecord().text("    ").real(u).write(unit, routine)) return;
    if (!OutputRecord().text("MA48").write(unit, routine)) return;
    if (!OutputRecord().text("    ").integer(lunz).write(unit, routine)) return;
    // The count stands in the record before these arrays, which lets fqrnlu learn it without
    // reading them and lets fqrlu compare it with both array lengths.
    wr1r1b(unit, a, 1, lunz, status);
    if (!routine.failed()) wr1i1b(unit, irn, 1, lunz, status);
    if (!routine.failed()) wr1i1b(unit, keep, 1, static_cast<int>(nk), status);
    if (routine.failed() || !scaleq) return;
    if (!OutputRecord().text("SCAL").write(unit, routine)) return;
    wr1r1b(unit, rscal, 1, n, status);
    if (!routine.failed()) wr1r1b(unit, cscal, 1, n, status);
    return routine.trace();
  }
  // The "ha" form stores matrices only, so the single value of u goes out as a 1 x 1 matrix.
  const std::array<float, 1> threshold{u};
  putrv(unit, "UVAL", threshold, 1, {1, 1}, "Value of Harwell U parameter", status);
  if (routine.failed()) return;
  putrv(unit, "MA48", a, 1, {lunz, 1}, kFactorsLongName, status);
  if (routine.failed()) return;
  putiv(unit, "IR48", irn, 1, {lunz, 1}, "IRN array - row positions", status);
  if (routine.failed()) return;
  putiv(unit, "IK48", keep, 1, {static_cast<int>(nk), 1}, "IKEEP1 array", status);
  if (routine.failed()) return;
  // Leaving the scaling out is what marks the factors as unscaled: fqrlu looks for the header and
  // takes its absence to mean no scaling.
  if (!scaleq) return;
  putrv(unit, "RSCL", rscal, 1, {n, 1}, "RSCAL array - row scaling values", status);
  if (routine.failed()) return;
  putrv(unit, "CSCL", cscal, 1, {n, 1}, "CSCAL array - column scaling values", status);
  routine.trace();
}

// Finds the number of factor entries without reading the factors: from the size of the MA48 matrix
// in an "ha" file, or from the integer record after the bare MA48 header in a "4b" file.
void fqrnlu(int unit, bool& luse48, int& lunz, Status& status) {
  const Routine routine("FQRNLU", status);
  qvrew(unit, status);
  if (routine.failed()) return;
  bool ha = true;
  if (!read_write_type(unit, ha, routine)) return;
  luse48 = psfils(unit, "MA48", status);
  if (routine.failed()) return;
  if (!luse48) return not_built("FQRNLU for MA28 factors", status);
  if (!ha) {
    read_blank_and_integer(unit, lunz, routine);
    return;
  }
  lunz = rhmdv2(unit, "ha", "MA48", true, status);
  routine.trace();
}

// Reads the factors straight into the caller's arrays and checks them afterwards, so after a
// refusal idisp, a, irn and keep may already hold data from the file and must not be used as
// factors.
void fqrlu(int unit, std::string_view action, int n, std::span<int> idisp, std::span<float> a,
           std::span<int> icn, std::span<int> keep, bool& luse48, std::span<int> irn, bool& lscleq,
           std::span<float> rscal, std::span<float> cscal, int nz, Status& status) {
  const Routine routine("FQRLU", status);
  (void)icn;
  if (action != "all") return routine.internal_error("E-Unexpected action");
  qvrew(unit, status);
  if (routine.failed()) return;
  bool ha = true;
  if (!read_write_type(unit, ha, routine)) return;
  luse48 = psfils(unit, "MA48", status);
  if (routine.failed()) return;
  if (!luse48) return not_built("FQRLU for MA28 factors", status);

  int lunz = 0;
  int nk = 0;
  if (ha) {
    const MatrixRead factors = getrvn(unit, "MA48", a, 1, status);
    if (routine.failed()) return;
    lunz = factors.size.rows;
    if (factors.size.columns != 1 || lunz < 1) return refuse(routine, "the factors are not one column");
    const MatrixRead rows = getivn(unit, "IR48", irn, 1, status);
    if (routine.failed()) return;
    // Each factor entry needs its row number, so both arrays must be single columns of the same
    // length.
    if (!(rows.size == MatrixSize{lunz, 1}))
      return refuse(routine, "the factors and their indices differ in number");
    const MatrixRead kept = getivn(unit, "IK48", keep, 1, status);
    if (routine.failed()) return;
    if (kept.size.columns != 1) return refuse(routine, "the KEEP array is not one column");
    nk = kept.size.rows;
  } else {
    // Here three numbers must agree: the count in the record after the header and the lengths of
    // the two arrays read after it.
    if (!read_blank_and_integer(unit, lunz, routine)) return;
    const int values = r1r1bd(unit, "MMNZ48", a, 1, status);
    if (routine.failed()) return;
    const int rows = r1i1bd(unit, "MMNZ48", irn, 1, status);
    if (routine.failed()) return;
    if (lunz < 1 || values != lunz || rows != lunz)
      return refuse(routine, "the factors and their indices differ in number");
    nk = r1i1bd(unit, "DKEEP1", keep, 1, status);
    if (routine.failed()) return;
  }
  // Set in the place where fqwlu looks for the count, so factors read here can be written out
  // again.
  idisp[1] = lunz;

  const lu::KeepLayout layout{n, n};
  // KBLOCK equals IPTRO+N+1, so the second test is the stricter one: with n = 4, KEEP must have at
  // least 29 entries. A shorter one skips this comparison and goes on to lu_factor_fault.
  if (nk >= layout.iptro() + n + 1 && nk > layout.kblock() + 2) {
    // Entry IPTRO+N+1 is one more than the number of LHS entries that were factorised: a value of
    // 101 means 100, which must equal nz.
    const int stored = keep[static_cast<std::size_t>(layout.iptro() + n)] - 1;
    if (stored != nz) {
      // This mismatch has its own message and error, and is tested before the general check so
      // that the user learns the specific cause.
      qvto2(R"(\n \%\% Cannot use this LU file since the number of %s)",
            R"(\n  LU decomp was calculated is different from the \n%s\n)", "LHS nonzeros when",
            "   current number of LHS nonzeros.", 0, 0, status);
      if (routine.failed()) return;
      return routine.fail("E-LHSNZ mismatch on LU file");
    }
  }
  // Checks the contents against n and nz after the sizes have been settled; any text returned is
  // the reason shown to the user.
  const std::string fault = lu_factor_fault(n, nz, lunz, irn, keep, nk);
  if (!fault.empty()) return refuse(routine, fault);

  if (!ha) {
    // The search for the scaling header in a "4b" file starts again from the beginning.
    qvrew(unit, status);
    if (routine.failed()) return;
  }
  // The file alone decides whether the factors are scaled, and the caller learns it through
  // lscleq.
  lscleq = psfils(unit, ha ? "RSCL" : "SCAL", status);
  if (routine.failed()) return;
  if (lscleq && !ha) {
    // One SCAL header covers both vectors, rows first as fqwlu writes them; in the "ha" form each
    // has its own header and only RSCL is looked for beforehand.
    const int rows = r1r1bd(unit, "DSCAL", rscal, 1, status);
    if (routine.failed()) return;
    const int columns = r1r1bd(unit, "DSCAL", cscal, 1, status);
    if (routine.failed()) return;
    if (rows != n || columns != n) return refuse(routine, "the scale factors do not fit the system");
  } else if (lscleq) {
    const MatrixRead row_factors = getrvn(unit, "RSCL", rscal, 1, status);
    if (routine.failed()) return;
    const MatrixRead column_factors = getrvn(unit, "CSCL", cscal, 1, status);
    if (routine.failed()) return;
    // Each vector must have exactly one factor per equation or column of the current system.
    if (!(row_factors.size == MatrixSize{n, 1}) || !(column_factors.size == MatrixSize{n, 1})) {
      return refuse(routine, "the scale factors do not fit the system");
    }
  }
  // Reported only once every check has passed.
  routine.say(R"(\n  (Old LU decomposition read.))");
  if (lscleq) routine.say("  (Equations are scaled.)");
  routine.trace();
}

}  // namespace yarv

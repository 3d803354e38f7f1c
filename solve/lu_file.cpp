// Writing and reading the LU file of MA48 factors, in write type "ha" or "4b".
#include "solve/internal/lu_file.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "files/files.h"
#include "lu/lu.h"

namespace yarv {
namespace {

constexpr std::string_view kFactorsLongName = "A array - entries";

// The length of KEEP that describes the factors: 6N+2+3*NB.
std::int64_t keep_length(int n, std::span<const int> keep) {
  const lu::KeepLayout layout{n, n};
  return layout.kblock() + 3LL * keep[static_cast<std::size_t>(layout.kblock() + 3 - 1)];
}

// The write type of the file: "ha", or "4b" (bare header records and split arrays).
bool read_write_type(int unit, bool& ha, const Routine& routine) {
  FixedText<2> write_type;
  qvflwt("rd", unit, write_type, routine.status());
  if (routine.failed()) return false;
  ha = write_type == "ha";
  if (ha || write_type == "4b") return true;
  // qvflwt has already refused any other write type as the file's damage, so no run comes here; the check
  // keeps the readers below from taking an unknown type for "4b".
  routine.fail("E-Unexpected write type of LU file");
  return false;
}

// The record of four blanks and one integer that follows a bare header record; a failed read gets the short
// report, without the unit's details.
bool read_blank_and_integer(int unit, int& value, const Routine& routine) {
  InputRecord record(unit);
  record.text(4);
  value = record.integer();
  return !failed_with_short_report(unit, record, routine);
}

// The pivot threshold "UVAL", the first of the headers after the opener's, also of a file whose factors then
// turn out not to fit their arrays.
bool write_threshold(int unit, bool ha, float u, const Routine& routine) {
  if (!ha) {
    return OutputRecord().text("UVAL").write(unit, routine) &&
           OutputRecord().text("    ").real(u).write(unit, routine);
  }
  const std::array<float, 1> threshold{u};
  putrv(unit, "UVAL", threshold, 1, {1, 1}, "Value of Harwell U parameter", routine.status());
  return !routine.status().failed();
}

// RSCL and CSCL ("ha"), or the bare header SCAL and the two split arrays ("4b"); nothing when not scaled.
void write_scale_factors(int unit, bool ha, bool scaled, int n, std::span<const float> rscal,
                         std::span<const float> cscal, const Routine& routine) {
  if (!scaled) return;
  // The scale vectors are allocated for the rows of the system (DSCAL at least N): shorter ones are a fault of
  // the program, and the N values written would be read past their ends.
  if (rscal.size() < static_cast<std::size_t>(n) || cscal.size() < static_cast<std::size_t>(n)) {
    return routine.internal_error("E-DSCAL too small");
  }
  if (!ha) {
    if (!OutputRecord().text("SCAL").write(unit, routine)) return;
    wr1r1b(unit, rscal, 1, n, routine.status());
    if (!routine.failed()) wr1r1b(unit, cscal, 1, n, routine.status());
    return;
  }
  putrv(unit, "RSCL", rscal, 1, {n, 1}, "RSCAL array - row scaling values", routine.status());
  if (routine.failed()) return;
  putrv(unit, "CSCL", cscal, 1, {n, 1}, "CSCAL array - column scaling values", routine.status());
}

// The room of a vector, as the declared size of a one-column array read into it.
template <class T>
MatrixSize room_of(std::span<T> values) {
  return {static_cast<int>(std::min<std::size_t>(values.size(), std::numeric_limits<int>::max())), 1};
}

bool refuse_file(const Routine& routine, std::string_view reason) {
  refuse_lu_file(routine, reason);
  return false;
}

// The headers of the factors in write type "ha", and the name the pivot array goes by in a refusal.
struct FactorHeaders {
  std::string_view values;
  std::string_view indices;
  std::string_view keep;
  std::string_view keep_name;
};

// The factors as one column (at least one of them when `need_factors`), their indices as many, and the pivot
// array as one column; `count` and `kept` receive their lengths. False when the file was refused or failed.
bool read_factor_arrays(int unit, const FactorHeaders& headers, bool need_factors, std::span<float> values,
                        std::span<int> indices, std::span<int> keep, int& count, int& kept,
                        const Routine& routine) {
  Status& status = routine.status();
  const MatrixRead factors = getrvn(unit, headers.values, values, 1, status);
  if (routine.failed()) return false;
  count = factors.size.rows;
  // The writer puts the factors, and KEEP below, each as one column, and their count is the first dimension:
  // a header of more columns is no file this system wrote (its later columns would be read but counted for
  // nothing), so it is refused as damaged rather than read by its first dimension alone.
  if (factors.size.columns != 1 || (need_factors && count < 1)) {
    return refuse_file(routine, "the factors are not one column");
  }
  // The indices must be exactly one for each factor: another size is refused by the reader itself.
  getimc(unit, headers.indices, indices, room_of(indices), {count, 1}, status);
  if (routine.failed()) return false;
  const MatrixRead pivots = getivn(unit, headers.keep, keep, 1, status);
  if (routine.failed()) return false;
  if (pivots.size.columns != 1) {
    return refuse_file(routine, concat("the ", headers.keep_name, " array is not one column"));
  }
  kept = pivots.size.rows;
  return true;
}

void write_ma28(int unit, bool ha, int n, std::span<const int> idisp, std::span<const float> a,
                std::span<const int> icn, std::span<const int> keep, const Routine& routine) {
  Status& status = routine.status();
  const int lunz = idisp[1];
  // No factorisation leaves fewer than one factor entry, and a file without any could only be refused when it is
  // read: a count below 1 is a fault of the program, refused here with the count that does not fit.
  if (lunz < 1 || static_cast<std::size_t>(lunz) > std::min(a.size(), icn.size())) {
    return routine.internal_error("E-LUNZ,DimA,DimICN error");
  }
  // The file takes the first 5N entries of IKEEP: a shorter array from the caller would be read past its end.
  if (keep.size() < 5 * static_cast<std::size_t>(n)) return routine.internal_error("E-DKEEP1 too small");
  if (!ha) {
    if (!OutputRecord().text("MA28").write(unit, routine)) return;
    if (!OutputRecord().text("    ").integer(idisp[0]).write(unit, routine)) return;
    wr1r1b(unit, a, 1, lunz, status);
    if (!routine.failed()) wr1i1b(unit, icn, 1, lunz, status);
    if (!routine.failed()) wr1i1b(unit, keep, 1, 5 * n, status);
    return;
  }
  putiv(unit, "MA28", idisp, 1, {2, 1}, "IDISP(1,2)", status);
  if (!routine.failed()) putrv(unit, "AE28", a, 1, {lunz, 1}, kFactorsLongName, status);
  if (!routine.failed()) putiv(unit, "IC28", icn, 1, {lunz, 1}, "ICN array - column positions", status);
  if (!routine.failed()) putiv(unit, "IK28", keep, 1, {5 * n, 1}, "IKEEP1 array", status);
}

void write_ma48(int unit, bool ha, int n, std::span<const int> idisp, std::span<const float> a,
                std::span<const int> jcn, std::span<const int> irn, std::span<const int> keep,
                const Routine& routine) {
  Status& status = routine.status();
  const int lunz = idisp[1];
  // As for MA28 factors: a count below 1 is a fault of the program, not a file to write.
  if (lunz < 1 || static_cast<std::size_t>(lunz) > std::min(a.size(), irn.size())) {
    return routine.internal_error("E-LUNZ,DimA,DimIRN error");
  }
  // The length of KEEP written comes from the number of blocks that KEEP itself holds: a KEEP too short to hold
  // it, or a number of blocks that makes the length run past KEEP, would be read or written outside the array,
  // so either is refused as a fault of the program before anything of the factors is written.
  const lu::KeepLayout blocks{n, n};
  if (blocks.kblock() + 3 > std::ssize(keep)) return routine.internal_error("E-NumDiagBlocks problem");
  const std::int64_t nk = keep_length(n, keep);
  if (nk < 1 || static_cast<std::size_t>(nk) > keep.size()) return routine.internal_error("E-NumDiagBlocks problem");
  // The map of the entries of the factorised left-hand side into the factors, for refactorising later steps.
  // Header JC48 mends a loss: without the map a run that used the file could not refactorise its later steps.
  const lu::KeepLayout layout{n, n};
  // Its length is the number of entries of the permuted matrix, which KEEP gives: a KEEP from this run's
  // analyse gives at least one and no more than the map array holds, so anything else is a fault of the
  // program, refused before the map would be read past its end.
  const int ne = keep[static_cast<std::size_t>(layout.iptro() + n)] - 1;
  if (ne < 1 || static_cast<std::size_t>(ne) > jcn.size()) return routine.internal_error("E-NE,DimJCN error");
  if (!ha) {
    if (!OutputRecord().text("MA48").write(unit, routine)) return;
    if (!OutputRecord().text("    ").integer(lunz).write(unit, routine)) return;
    wr1r1b(unit, a, 1, lunz, status);
    if (!routine.failed()) wr1i1b(unit, irn, 1, lunz, status);
    if (!routine.failed()) wr1i1b(unit, keep, 1, static_cast<int>(nk), status);
    if (routine.failed()) return;
    if (!OutputRecord().text("JC48").write(unit, routine)) return;
    wr1i1b(unit, jcn, 1, ne, status);
    return;
  }
  putrv(unit, "MA48", a, 1, {lunz, 1}, kFactorsLongName, status);
  if (!routine.failed()) putiv(unit, "IR48", irn, 1, {lunz, 1}, "IRN array - row positions", status);
  if (!routine.failed()) putiv(unit, "IK48", keep, 1, {static_cast<int>(nk), 1}, "IKEEP1 array", status);
  if (!routine.failed()) putiv(unit, "JC48", jcn, 1, {ne, 1}, "JCN array - map of the entries into the factors", status);
}

bool read_ma48_factors(int unit, bool ha, int n, int nz, std::span<int> idisp, std::span<float> a,
                       std::span<int> jcn, std::span<int> keep, std::span<int> irn, bool& with_map,
                       const Routine& routine) {
  Status& status = routine.status();
  int lunz = 0;
  int nk = 0;
  // The factors and their row indices go into the room that both arrays have, MMNZ48.
  const std::size_t room = std::min(a.size(), irn.size());
  const std::span<float> values_room = a.first(room);
  const std::span<int> rows_room = irn.first(room);
  if (ha) {
    const FactorHeaders headers{"MA48", "IR48", "IK48", "KEEP"};
    if (!read_factor_arrays(unit, headers, true, values_room, rows_room, keep, lunz, nk, routine)) return false;
  } else {
    if (!read_blank_and_integer(unit, lunz, routine)) return false;
    const int values = r1r1bd(unit, "MMNZ48", values_room, 1, status);
    if (routine.failed()) return false;
    file_tsteqi(values, lunz, "E 2 110", status);
    if (routine.failed()) return false;
    const int rows = r1i1bd(unit, "MMNZ48", rows_room, 1, status);
    if (routine.failed()) return false;
    file_tsteqi(rows, lunz, "E 2 120", status);
    if (routine.failed()) return false;
    // A count of no factors (each of the counts above then agrees with it) leaves KEEP pointing at factors that
    // were never read: the file is refused like one in "ha" whose header MA48 holds none.
    if (lunz < 1) return refuse_file(routine, "the factors and their indices differ in number");
    nk = r1i1bd(unit, "DKEEP1", keep, 1, status);
    if (routine.failed()) return false;
  }
  idisp[1] = lunz;

  // KEEP holds the number of blocks, and with it its own length, in KEEP(6N+5). A KEEP that does not fit
  // is the file's fault, not the program's: it fails as the other checks of what a file holds do, with the
  // same status, instead of as an internal error.
  const lu::KeepLayout layout{n, n};
  const std::int64_t nb_at = layout.kblock() + 3;
  if (nk < nb_at) {
    say_file_is_damaged(unit, status);
    routine.fail("E-NIKeep1Read error");
    return false;
  }
  file_tsteqi(nk, layout.kblock() + 3LL * keep[static_cast<std::size_t>(nb_at - 1)], "E 2 130", status);
  if (routine.failed()) return false;
  const std::int64_t stored = std::int64_t{keep[static_cast<std::size_t>(layout.iptro() + n)]} - 1;
  if (stored != nz) {
    qvto2(R"(\n \%\% Cannot use this LU file since the number of %s)",
          R"(\n  LU decomp was calculated is different from the \n%s\n)", "LHS nonzeros when",
          "   current number of LHS nonzeros.", 0, 0, status);
    if (routine.failed()) return false;
    routine.fail("E-LHSNZ mismatch on LU file");
    return false;
  }
  const std::string fault = lu_factor_fault(n, nz, lunz, irn, keep, nk);
  if (!fault.empty()) return refuse_file(routine, fault);

  // The map, which files written before it was kept do not have.
  with_map = false;
  if (!ha) {
    qvrew(unit, status);
    if (routine.failed()) return false;
  }
  if (!psfils(unit, "JC48", status) || routine.failed()) return !routine.failed();
  int count = 0;
  if (ha) {
    const MatrixRead map = getivn(unit, "JC48", jcn, 1, status);
    if (routine.failed()) return false;
    if (map.size.columns != 1) return refuse_file(routine, "the map of the entries is not one column");
    count = map.size.rows;
  } else {
    count = r1i1bd(unit, "MMNZ2", jcn, 1, status);
    if (routine.failed()) return false;
  }
  if (count != nz) return refuse_file(routine, "the map of the entries does not fit the left-hand side");
  for (int k = 1; k <= nz; ++k) {
    const std::int64_t position = k == 1 ? std::llabs(jcn[0]) : jcn[static_cast<std::size_t>(k - 1)];
    if (position < 1 || position > nz) return refuse_file(routine, "the map of the entries is out of range");
  }
  with_map = true;
  return true;
}

bool read_ma28_factors(int unit, bool ha, int n, int licn, std::span<int> idisp, std::span<float> a,
                       std::span<int> icn, std::span<int> keep, const Routine& routine) {
  Status& status = routine.status();
  const auto room = static_cast<std::size_t>(std::max(0, licn));
  const std::span<float> values = a.first(std::min(room, a.size()));
  const std::span<int> columns = icn.first(std::min(room, icn.size()));
  int count = 0;
  int kept = 0;
  if (ha) {
    getimc(unit, "MA28", idisp.first(2), {2, 1}, {2, 1}, status);
    if (routine.failed()) return false;
    const FactorHeaders headers{"AE28", "IC28", "IK28", "IKEEP"};
    if (!read_factor_arrays(unit, headers, false, values, columns, keep, count, kept, routine)) return false;
  } else {
    // The count of the factor records first, to see that LICN has room for them, then the factors themselves.
    qvrew(unit, status);
    if (routine.failed()) return false;
    posfil(unit, "MA28", status);
    if (routine.failed()) return false;
    if (!read_blank_and_integer(unit, idisp[0], routine)) return false;
    idisp[1] = rhmd1(unit, true, status);
    if (routine.failed()) return false;
    const auto mmnz1 = static_cast<std::int64_t>(a.size());
    incpar(std::int64_t{idisp[1]} + mmnz1 - licn, mmnz1, "MMNZ1", status);
    if (routine.failed()) return false;
    posfil(unit, "MA28", status);
    if (routine.failed()) return false;
    int again = 0;
    if (!read_blank_and_integer(unit, again, routine)) return false;
    file_tsteqi(again, idisp[0], "E 2 183", status);
    if (routine.failed()) return false;
    count = r1r1bd(unit, "?LLICN", values, 1, status);
    if (routine.failed()) return false;
    const int indices = r1i1bd(unit, "?LLICN", columns, 1, status);
    if (routine.failed()) return false;
    file_tsteqi(indices, idisp[1], "E 2 212", status);
    if (routine.failed()) return false;
    file_tsteqi(indices, count, "E 2 210", status);
    if (routine.failed()) return false;
    kept = r1i1bd(unit, "DKEEP1", keep, 1, status);
    if (routine.failed()) return false;
  }
  // The writer puts IDISP(2) factors under AE28, and IDISP(2) goes back to the caller as the count of factors
  // read: a file in which the two differ is damaged (as the check of the count of ICN against IDISP(2) finds in
  // bare records). The larger IDISP(2) would send the solves past what was read, and which of the two counts
  // the damage changed cannot be told, so the file is refused.
  if (ha && idisp[1] != count) return refuse_file(routine, "IDISP does not fit the factors");
  idisp[1] = count;
  file_tsteqi(kept, 5LL * n, ha ? "E 2 225" : "E 2 220", status);
  if (routine.failed()) return false;
  const std::string fault = ma28_factor_fault(n, idisp.data(), columns, keep);
  if (!fault.empty()) return refuse_file(routine, fault);
  return true;
}

// The count of factor entries that the file gives, before the factors themselves are read.
int factor_count(int unit, bool ha, bool use48, const Routine& routine) {
  Status& status = routine.status();
  if (use48) {
    if (ha) return rhmdv2(unit, "ha", "MA48", true, status);
    int count = 0;
    return read_blank_and_integer(unit, count, routine) ? count : 0;
  }
  // Not an MA48 file: it must hold MA28, whatever its write type.
  qvrew(unit, status);
  if (routine.failed()) return 0;
  posfil(unit, "MA28", status);
  if (routine.failed()) return 0;
  if (ha) return rhmdv2(unit, "ha", "AE28", true, status);
  int first = 0;
  if (!read_blank_and_integer(unit, first, routine)) return 0;
  return rhmd1(unit, true, status);
}

// From the start of the file: its write type, and whether it holds MA48 factors.
bool read_file_kind(int unit, bool& ha, bool& luse48, const Routine& routine) {
  Status& status = routine.status();
  qvrew(unit, status);
  if (routine.failed()) return false;
  if (!read_write_type(unit, ha, routine)) return false;
  luse48 = psfils(unit, "MA48", status);
  return !routine.failed();
}

}  // namespace

void refuse_lu_file(const Routine& routine, std::string_view reason) {
  routine.say(
      R"(\n \%\% Cannot use this LU file since it does not fit\x\n  the current model and closure: %s.)",
      reason);
  if (routine.failed()) return;
  routine.fail("E-LU file does not fit");
}

void fqwlu(int unit, bool use48, float u, int n, std::span<const int> idisp, std::span<const float> a,
           std::span<const int> icn, std::span<const int> irn, std::span<const int> keep, bool scaleq,
           std::span<const float> rscal, std::span<const float> cscal, Status& status) {
  const Routine routine("FQWLU", status);
  // No record limits are looked up here: the writers of the split arrays cut their records by the run's own
  // limits of reals and integers per record.
  const bool ha = qvbas1::programenvfilewritetype != "4b";
  if (write_threshold(unit, ha, u, routine)) {
    if (use48) {
      write_ma48(unit, ha, n, idisp, a, icn, irn, keep, routine);
    } else {
      write_ma28(unit, ha, n, idisp, a, icn, keep, routine);
    }
  }
  if (!routine.failed()) write_scale_factors(unit, ha, scaleq, n, rscal, cscal, routine);
  routine.trace();
}

void fqrnlu(int unit, bool& luse48, int& lunz, Status& status) {
  const Routine routine("FQRNLU", status);
  // The reports of a failed read and the refusal of a wrong count make their lines on the heap, and the
  // formatter leaves a refusal of that memory to its caller: it ends the probe as an allocation failure of
  // this routine, with its trace.
  with_work_arrays(routine, [&] {
    bool ha = true;
    if (!read_file_kind(unit, ha, luse48, routine)) return;
    lunz = factor_count(unit, ha, luse48, routine);
    if (routine.failed()) return;
    // The caller makes room for this many factors before it reads them: a file too short to hold them, each
    // in four bytes, is damaged.
    const Connection* const file = connection(unit);
    if (lunz < 1 || (file != nullptr && 4 * std::int64_t{lunz} > file->size())) {
      return refuse_lu_file(routine, "the number of factor entries is wrong");
    }
    routine.trace();
  });
}

namespace {

void read_lu_file(const Routine& routine, int unit, int n, std::span<int> idisp, std::span<float> a,
                  std::span<int> icn, std::span<int> keep, bool& luse48, std::span<int> irn, bool& lscleq,
                  std::span<float> rscal, std::span<float> cscal, int nz, int licn, bool* with_map) {
  Status& status = routine.status();
  bool ha = true;
  if (!read_file_kind(unit, ha, luse48, routine)) return;
  bool map = false;
  if (!luse48) {
    if (!read_ma28_factors(unit, ha, n, licn < 0 ? static_cast<int>(std::min(a.size(), icn.size())) : licn, idisp,
                           a, icn, keep, routine)) {
      return;
    }
  } else if (!read_ma48_factors(unit, ha, n, nz, idisp, a, icn, keep, irn, map, routine)) {
    return;
  }
  if (with_map != nullptr) *with_map = map;
  qvrew(unit, status);
  if (routine.failed()) return;
  lscleq = psfils(unit, ha ? "RSCL" : "SCAL", status);
  if (routine.failed()) return;
  if (lscleq && !ha) {
    const int rows = r1r1bd(unit, "DSCAL", rscal, 1, status);
    if (routine.failed()) return;
    const int columns = r1r1bd(unit, "DSCAL", cscal, 1, status);
    if (routine.failed()) return;
    file_tsteqi(rows, n, "E 2 370", status);
    if (routine.failed()) return;
    file_tsteqi(columns, n, "E 2 370", status);
    if (routine.failed()) return;
  } else if (lscleq) {
    getrmc(unit, "RSCL", rscal, room_of(rscal), {n, 1}, status);
    if (routine.failed()) return;
    getrmc(unit, "CSCL", cscal, room_of(cscal), {n, 1}, status);
    if (routine.failed()) return;
  }
  routine.say(R"(\n  (Old LU decomposition read.))");
  if (lscleq) routine.say("  (Equations are scaled.)");
  routine.trace();
}

}  // namespace

void fqrlu(int unit, std::string_view action, int n, std::span<int> idisp, std::span<float> a,
           std::span<int> icn, std::span<int> keep, bool& luse48, std::span<int> irn, bool& lscleq,
           std::span<float> rscal, std::span<float> cscal, int nz, Status& status, int licn, bool* with_map) {
  const Routine routine("FQRLU", status);
  if (action != "all") return routine.internal_error("E-Unexpected action");
  // The checks of the factors read mark the rows and columns of their permutations in vectors of N entries on
  // the heap: memory refused for them ends the read as an allocation failure of this routine, with its trace.
  with_work_arrays(routine, [&] {
    read_lu_file(routine, unit, n, idisp, a, icn, keep, luse48, irn, lscleq, rscal, cscal, nz, licn,
                 with_map);
  });
}

}  // namespace yarv

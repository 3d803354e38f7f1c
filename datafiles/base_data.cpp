#include "datafiles/base_data.h"

#include <algorithm>

#include "datafiles/internal/coefficient_information.h"
#include "datafiles/internal/named_elements.h"
#include "files/files.h"
#include "frame/common/zgtpsi.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

void say_incompatible(const Routine& routine) {
  routine.say(R"(\n The BCV file you are reading is not compatible %s.)", "the model Auxiliary files");
}

void fail_as_incompatible(const Routine& routine) {
  routine.say(R"(\n Rerun this, creating the Equations and BCV %s.\n)", "files from scratch");
  if (!routine.failed()) routine.fail("E-Incompatible BCV file");
}

// The model's statements know sets and coefficients by number, so the file must number them the same way.
// Enough sets and subsets alone would let the SLC file of another model through, whose values would then be
// taken silently for the wrong sets and coefficients; so the names are compared too, and a file that differs is
// refused as incompatible.
bool names_agree(int unit, std::string_view header, std::span<const FixedText<12>> names, std::string_view what,
                 const Routine& routine) {
  const TextArray on_file = get_strings(unit, header, routine.status());
  if (routine.failed()) return false;
  for (std::int64_t n = 0; n < std::ssize(names); ++n) {
    const std::string_view found = n < on_file.size() ? on_file[n] : "";
    if (icceq2(found, names[n])) continue;
    say_incompatible(routine);
    routine.say(" Its %t number %i is '%t' but that of the model is '%t'.", what, n + 1, found, names[n]);
    fail_as_incompatible(routine);
    return false;
  }
  return true;
}

void read_column(int unit, std::string_view header, std::span<int> column, int count, Status& status) {
  if (!status.failed()) getimc(unit, header, column, {static_cast<int>(column.size()), 1}, {count, 1}, status);
}

void read_column(int unit, std::string_view header, Texts column, int count, Status& status) {
  if (!status.failed()) getcvc(unit, header, column, 1, count, column.length(), status);
}

int total_of(int unit, std::string_view header, Status& status) {
  return status.failed() ? 0 : hahmd1(unit, header, status);
}

bool is_current_version(int unit, const Routine& routine) {
  int version = 0;
  if (psfils(unit, "VRNO", routine.status())) read_column(unit, "VRNO", std::span(&version, 1), 1, routine.status());
  if (routine.failed()) return false;
  if (version == kCoefficientFileVersion) return true;
  routine.say(R"(\n \%\% This BCV file cannot be used. It must have been\n%s)",
              "  written by a different release of Morvane.");
  routine.say(R"( Rerun this program and create new Equations/BCV files.\n)");
  if (!routine.failed()) routine.fail("E-Not current BCV file");
  return false;
}

// The file's upper bounds wait in elad until zgszub has checked them.
void read_set_tables(int unit, int nstf, Status& status) {
  using namespace dqinc5;
  if (nstf > 0) {
    read_column(unit, "SZUB", elad, nstf, status);
    read_column(unit, "SSZ ", ssz, nstf, status);
    read_column(unit, "SIST", stist, nstf, status);
    read_column(unit, "STNM", stnm, nstf, status);
    read_column(unit, "STTP", sttp, nstf, status);
  }
  read_column(unit, "SSMP", dqinc6::ssmp, zgtpsi.nssmp, status);
  read_column(unit, "SSIO", ssios, numss, status);
  read_column(unit, "SSLS", ssltsn, numss, status);
  read_column(unit, "SSBS", ssbgsn, numss, status);
  read_column(unit, "SSMS", ssmpst, numss + 1, status);
}

// The subset joins two of the sets and, once it has been built, leads only to elements of the big one.
bool subset_is_sound(int subset, int nstf) {
  using namespace dqinc5;
  const int small = ssltsn(subset);
  const int big = ssbgsn(subset);
  if (std::min(small, big) < 1 || std::max(small, big) > nstf) return false;
  const std::int64_t size = ssz(small);
  if (size <= 0 || sttp(small) == 'i' || ssmpst(subset) <= 0) return true;
  if (ssmpst(subset) + size - 1 > zgtpsi.nssmp) return false;
  const auto positions = dqinc6::ssmp.slice(ssmpst(subset), size);
  return std::all_of(positions.begin(), positions.end(), [&](int at) { return at >= 1 && at <= ssz(big); });
}

// The mappings index the element tables wherever a subset is used, so a subset that names no set of the file or
// maps outside its big set would send later reads and writes beyond those tables; such a file is refused as
// incompatible before any of its mappings is used.
bool subsets_are_sound(int nstf, const Routine& routine) {
  for (int subset = 1; subset <= dqinc5::numss; ++subset) {
    if (subset_is_sound(subset, nstf)) continue;
    say_incompatible(routine);
    routine.say(" Its subset number %i does not fit its sets.", subset);
    fail_as_incompatible(routine);
    return false;
  }
  return true;
}

BaseDataCounts take_counts(int unit, const Routine& routine) {
  Status& status = routine.status();
  BaseDataCounts counts;
  counts.nstf = total_of(unit, "SSZ ", status);
  counts.nssmpf = total_of(unit, "SSMP", status);
  counts.nssf = total_of(unit, "SSIO", status);
  if (routine.failed()) return {};
  if (counts.nstf < dqinc5::numst || counts.nssf < dqinc5::numss) {
    say_incompatible(routine);
    if (counts.nstf < dqinc5::numst) {
      routine.say(" The BCV file has %i sets but the model has %i.", counts.nstf, dqinc5::numst);
    }
    if (counts.nssf < dqinc5::numss) {
      routine.say(" The BCV file has %i subsets but the model has %i.", counts.nssf, dqinc5::numss);
    }
    fail_as_incompatible(routine);
    return {};
  }
  const QuietHeaders quiet;
  const bool agree = names_agree(unit, "STNM", dqinc5::stnm.slice(1, dqinc5::numst), "set", routine) &&
                     names_agree(unit, "CSNM", dqinc1::csnam.slice(1, dqinc1::numcs), "coefficient", routine);
  return agree ? counts : BaseDataCounts{};
}

int read_tables(int unit, int nstf, const Routine& routine) {
  Status& status = routine.status();
  qvseha("off", status);
  if (!is_current_version(unit, routine)) return 0;
  const int sets = total_of(unit, "SSZ ", status);
  const int subsets = total_of(unit, "SSIO", status);
  if (routine.failed()) return 0;
  if (sets != nstf || subsets != dqinc5::numss) {
    routine.internal_error("E-NMSTF/NUMSSF problem");
    return 0;
  }
  read_set_tables(unit, nstf, status);
  if (routine.failed() || !subsets_are_sound(nstf, routine)) return 0;
  const int statuses = total_of(unit, "ELST", status);
  if (routine.failed()) return 0;
  if (statuses != nstf) {
    refuse_damaged_file("E-N1/NUMSTF problem", routine);
    return 0;
  }
  read_column(unit, "ELST", dqinc5::stelst, nstf, status);
  if (routine.failed()) return 0;

  // The caller allocates that many names, so the file has to be long enough for them. A set of negative size
  // holds no names and adds nothing: its size would lower the count below the names of the other sets, which
  // rdste2 expects and reads, and the table made from the count would be too short for them. A table holds
  // at most kMaxNames names, the spare place among them: a larger count could not be taken in anyway, and is
  // refused here with the counts that the file is too short to hold.
  const std::int64_t names = named_element_count(nstf);
  const std::int64_t room = connection(unit)->size() / static_cast<std::int64_t>(ElementName::size());
  if (names > std::min<std::int64_t>(room, dqinc3::kMaxNames - 1)) {
    refuse_damaged_file("E-NEltExpect too large", routine);
    return 0;
  }
  qvseha(dqinc1::echo1 ? "on" : "off", status);
  return static_cast<int>(names);
}

void take_bounds(char action, int nstf, const Routine& routine) {
  if (action != 'e') return routine.internal_error({"E-Unexpected ACTION ", std::string(1, action)});
  if (nstf < dqinc5::numst) return routine.internal_error("E-NUMST,NUMSTF problem");
  for (int set = 1; set <= nstf; ++set) {
    if (dqinc5::elad(set) < dqinc5::ssz(set)) return refuse_damaged_file("E-SZUBF/SSZ problem", routine);
  }
  for (int set = 1; set <= nstf; ++set) dqinc5::szub(set) = dqinc5::ssz(set);
  dqinc5::numst = nstf;
}

}  // namespace

// In the routines below, which read the sets of an old SLC file, the headers' descriptions, the texts read, the
// lines and the texts of the refusals are made on the heap: a lack of memory for them is the routine's own
// allocation failure.

BaseDataCounts zgntb1(int unit, Status& status) {
  const Routine routine("ZGNTB1", status);
  BaseDataCounts counts;
  with_work_arrays(routine, [&] { counts = take_counts(unit, routine); });
  return status.failed() ? BaseDataCounts{} : counts;
}

int zgrtb1(int unit, int nstf, Status& status) {
  const Routine routine("ZGRTB1", status);
  int names = 0;
  with_work_arrays(routine, [&] { names = read_tables(unit, nstf, routine); });
  return status.failed() ? 0 : names;
}

void zgszub(char action, int nstf, Status& status) {
  const Routine routine("ZGSZUB", status);
  with_work_arrays(routine, [&] { take_bounds(action, nstf, routine); });
}

}  // namespace yarv

// The set, element and subset information headers of Equations and Solution files.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "closure/internal/header_writes.h"
#include "closure/model_information.h"
#include "files/files.h"
#include "frame/common/zgtpsi.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace closure_internal;

// Which sets the headers hold: every set, or the ordinary ones when post-simulation sets are left out.
// Empty optional-like result with status set on a bad flag. The list grows as the sets are walked, in one
// pass, and the headers are built from it, so they cannot hold another number of sets ("E-NumOrdSets
// problem").
std::vector<int> sets_written(bool postsim_valid, bool omit_postsim, const Routine& routine) {
  std::vector<int> sets;
  const bool omit = postsim_valid && omit_postsim;
  if (omit && dqinc5::stpostsim.size() < dqinc5::numst) {
    routine.internal_error("E-DimSTPostsim error");
    return {};
  }
  for (int s = 1; s <= dqinc5::numst; ++s) {
    if (omit) {
      const char flag = dqinc5::stpostsim(s);
      if (flag != 'y' && flag != 'n') {
        routine.internal_error({"E-Unexpected STPostsim value:", std::string(1, flag)});
        return {};
      }
      if (flag == 'y') continue;
    }
    sets.push_back(s);
  }
  return sets;
}

// On a "4b" file each set with known elements has a header of its own, E001 to E999, with its names.
void write_set_elements(int unit, const Routine& routine) {
  std::int64_t position = 1;
  for (int s = 1; s <= dqinc5::numst; ++s) {
    const int size = dqinc5::ssz(s);
    if (dqinc5::stelst(s) != 'k' || size < 0) continue;
    if (s > 999) {
      routine.say("Unable to write header Eddd for set %i", s);
      if (routine.failed()) return;
      return routine.internal_error("E - too many sets");
    }
    // The number, at most 999 here, always fits its three digits: the name cannot fail to be formed.
    std::string header = std::to_string(s);
    header = "E" + std::string(3 - header.size(), '0') + header;
    OutputRecord record;
    record.text(header, 4);
    if (!record.write(unit, routine)) return;
    // Split by the run's fixed limit of characters in one record (machine::mmrlch), which needs no lookup.
    wr1c1b(unit, dqinc3::stel, static_cast<int>(position), size, routine.status());
    if (routine.failed()) return;
    position += size;
  }
}

void write_sets(int unit, std::string_view write_type, bool postsim_valid, bool omit_postsim,
                const Routine& routine) {
  if (!known_write_type(write_type, routine)) return;
  const std::vector<int> sets = sets_written(postsim_valid, omit_postsim, routine);
  if (routine.failed()) return;
  std::vector<std::string> names;
  std::vector<int> sizes;
  std::vector<std::string> labels;
  for (const int s : sets) {
    names.push_back(padded(dqinc5::stnm(s).view(), 12));
    sizes.push_back(dqinc5::ssz(s));
    labels.push_back(padded(dqinc5::stlb(s).view(), 80));
  }
  write_strings(unit, write_type, "STNM", "STNM", names, 12, "STNAM(NUMST) - names of the sets", routine);
  if (routine.failed()) return;
  write_integers(unit, write_type, "SSZ ", "STSZ", sizes, "SSZ(NUMST) - sizes of the sets", routine);
  if (routine.failed()) return;
  write_strings(unit, write_type, "STLB", "STLB", labels, 80,
                "STLB(NUMST) - labelling information for the sets", routine);
  routine.trace();
}

void write_elements(int unit, std::string_view write_type, bool postsim_valid, bool omit_postsim, bool write_elad,
                    const Routine& routine) {
  Status& status = routine.status();
  if (!known_write_type(write_type, routine)) return;
  const bool omit = postsim_valid && omit_postsim;
  const std::vector<int> sets = sets_written(postsim_valid, omit_postsim, routine);
  if (routine.failed()) return;
  const bool any_omitted = static_cast<int>(sets.size()) != dqinc5::numst;
  std::vector<std::string> element_statuses;
  for (const int s : sets) element_statuses.emplace_back(1, dqinc5::stelst(s));
  write_strings(unit, write_type, "ELST", "ELST", element_statuses, 1,
                "STELST(NUMST) - whether sets have known elements (k means known)", routine);
  if (routine.failed()) return;
  if (write_type == "4b") write_set_elements(unit, routine);
  if (routine.failed()) return;

  // The names that STEL holds.
  std::int64_t to_write = 0;
  for (int s = 1; s <= dqinc5::numst; ++s) {
    const int size = dqinc5::ssz(s);
    const bool looked_at = size >= 0 || (write_elad && dqinc5::elad(s) > 0);
    if (!looked_at || dqinc5::stelst(s) != 'k') continue;
    if (size >= 0) {
      if (!omit || dqinc5::stpostsim(s) == 'n') to_write += size;
    } else if (write_elad && postsim_valid && !omit_postsim && dqinc5::elad(s) > 0) {
      to_write += dqinc5::szub(s);
    }
  }
  // The names come before their addresses: STEL, then ELAD. Other descriptions of this writer list ELAD before
  // STEL, and speak of an element header for each set. The order here is the writer's own, and changes nothing
  // for a reader, which finds each of these headers by its name; the per-set headers are those written above,
  // on a "4b" file only, for the sets with known elements.
  // The element names are ElementName, 12 characters each by their type ("E-Unexpected size of STEL(1)"
  // cannot arise), and one address is added for each set written, so the addresses are as many as those sets
  // ("E-NumOrdSets3 problem").
  std::vector<int> addresses;
  if (!any_omitted) {
    // The first names of the element table; a count beyond the table is refused by the writer.
    putcv(unit, "STEL", dqinc3::stel, 1, static_cast<int>(std::min<std::int64_t>(to_write, machine::max_int)), 12,
          "STEL array", status);
    for (int s = 1; s <= dqinc5::numst; ++s) addresses.push_back(dqinc5::elad(s));
  } else {
    std::vector<std::string> names;
    int next = 1;
    for (const int s : sets) {
      addresses.push_back(next);
      const int size = dqinc5::ssz(s);
      if (size >= 0) next += size;
      if (dqinc5::stelst(s) != 'k') continue;
      if (size < 0) return routine.internal_error("E-STSZ should not be negative here");
      for (int e = 0; e < size; ++e) names.push_back(padded(dqinc3::stel(dqinc5::elad(s) + e).view(), 12));
    }
    if (static_cast<std::int64_t>(names.size()) != to_write) {
      return routine.internal_error("E-NumEltToWrite2 problem");
    }
    put_strings(unit, "STEL", names, 12, "STEL array", status);
  }
  if (routine.failed()) return;
  if (write_elad) {
    putiv(unit, "ELAD", addresses, 1, {static_cast<int>(addresses.size()), 1}, "ELAD array", status);
  }
  routine.trace();
}

void write_subsets(int unit, std::string_view write_type, bool postsim_valid, bool omit_postsim,
                   const Routine& routine) {
  Status& status = routine.status();
  if (!known_write_type(write_type, routine)) return;
  const bool omit = postsim_valid && omit_postsim;
  const std::vector<int> sets = sets_written(postsim_valid, omit_postsim, routine);
  if (routine.failed()) return;
  std::vector<std::string> types;
  for (const int s : sets) types.emplace_back(1, dqinc5::sttp(s));

  std::vector<int> ordinals(std::max(dqinc5::numst, 1));
  for (int s = 1; s <= dqinc5::numst; ++s) ordinals[s - 1] = s;
  bool rebuild = false;
  if (omit) {
    rebuild = static_cast<int>(sets.size()) != dqinc5::numst;
    for (int k = 1; k <= dqinc5::numss; ++k) {
      const char flag = dqinc5::sspostsim(k);
      if (flag != 'y' && flag != 'n') {
        return routine.internal_error({"E-Unexpected SSPostsim value:", std::string(1, flag)});
      }
      rebuild = rebuild || flag == 'y';
    }
    if (rebuild) zgords(dqinc5::stpostsim.slice(1, dqinc5::numst), ordinals, status);
    if (routine.failed()) return;
  }
  // The subset arrays grow together in one pass over the subsets, so each holds the subsets written
  // ("E-NumOrdSubsets2 problem").
  std::vector<int> small;
  std::vector<int> big;
  std::vector<int> offsets;
  std::vector<int> starts;
  std::vector<int> mapping;
  for (int k = 1; k <= dqinc5::numss; ++k) {
    if (rebuild && dqinc5::sspostsim(k) == 'y') continue;
    small.push_back(ordinals[dqinc5::ssltsn(k) - 1]);
    big.push_back(ordinals[dqinc5::ssbgsn(k) - 1]);
    offsets.push_back(dqinc5::ssios(k));
    if (!rebuild) {
      starts.push_back(dqinc5::ssmpst(k));
      continue;
    }
    starts.push_back(static_cast<int>(mapping.size()) + 1);
    const int size = dqinc5::ssz(dqinc5::ssltsn(k));
    const int start = dqinc5::ssmpst(k);
    // An intertemporal subset has no mapping values of its own.
    if (start < 1) continue;
    for (int e = 0; e < size; ++e) mapping.push_back(dqinc6::ssmp(start + e));
  }
  write_strings(unit, write_type, "STTP", "STTP", types, 1,
                "STTP(NUMST) - set types (n=nonintertemporal, i=intertemporal)", routine);
  if (routine.failed()) return;
  // On a "4b" file the four subset arrays follow one header record SSI1.
  write_integers(unit, write_type, "SSLS", "SSI1", small, "SSLTSN(NUMSS) - Subsets. Small set numbers",
                 routine);
  if (routine.failed()) return;
  write_integers(unit, write_type, "SSBS", "", big, "SSBGSN(NUMSS) - Subsets. Big set numbers", routine);
  if (routine.failed()) return;
  write_integers(unit, write_type, "SSIO", "", offsets,
                 "SSIOS(NUMSS) - Subsets. Offsets when sets are intertemporal", routine);
  if (routine.failed()) return;
  write_integers(unit, write_type, "SSMS", "", starts,
                 "SSMPST(NUMSS) - Start position in SSMP of subset mappings", routine);
  if (routine.failed()) return;
  // Unless rebuilt, the values in use of the whole mapping array.
  const std::span<const int> values = rebuild ? std::span<const int>(mapping) : std::span<const int>(dqinc6::ssmp);
  const int count = rebuild ? static_cast<int>(mapping.size()) : zgtpsi.nssmp;
  write_first_integers(unit, write_type, "SSMP", "SSMP", values, count,
                       "SSMP(NSSMP) - Values of subset mappings - starts at header SSMS", routine);
  routine.trace();
}

}  // namespace

void wrsts(int unit, std::string_view write_type, bool postsim_valid, bool omit_postsim, Status& status) {
  const Routine routine("WRSTS", status);
  // The headers are built in work arrays of one entry per set, subset, name or mapping value.
  with_work_arrays(routine, [&] { write_sets(unit, write_type, postsim_valid, omit_postsim, routine); });
}

void wrstel(int unit, std::string_view write_type, bool postsim_valid, bool omit_postsim, bool write_elad,
            Status& status) {
  const Routine routine("WRSTEL", status);
  with_work_arrays(routine,
                   [&] { write_elements(unit, write_type, postsim_valid, omit_postsim, write_elad, routine); });
}

void wrssmp(int unit, std::string_view write_type, bool postsim_valid, bool omit_postsim, Status& status) {
  const Routine routine("WRSSMP", status);
  with_work_arrays(routine, [&] { write_subsets(unit, write_type, postsim_valid, omit_postsim, routine); });
}

}  // namespace yarv

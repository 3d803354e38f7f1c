// The headers that tell a reader of an Equations or Solution file what its columns, rows and sets stand
// for: the variable and equation information (VCNA, VCAR, VCLB, VCST; EQNM, EQSZ, EQNA, EQAR, EQLB) and the
// set, element and subset information (STNM, SSZ, STLB; ELST, STEL, ELAD; STTP, SSLS, SSBS, SSIO, SSMS,
// SSMP). They are written from the model's tables (dqinc1, dqinc5, dqinc3, dqinc6) at the file's current
// position, in write type "ha" (Header Array headers) or "4b" (header records followed by data records).
// The writers read those tables themselves, with their own lengths, instead of taking them by argument: every
// caller would hand over the run's own tables, the flags as long as the sets and subsets.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Kind 'c': the condensed variables; 'b': the condensed and backsolved ones (adds VCST). With
// `renumber_sets`, set numbers become positions among the sets that are not post-simulation sets.
void zgwcva(char kind, int unit, std::string_view write_type, bool renumber_sets, Status& status);

// The equation blocks of the condensed system, in the Equations file's write type.
void zgwcei(int unit, bool renumber_sets, Status& status);

// For flags 'y'/'n': 0 for 'y', the running count of 'n' flags for 'n'.
void zgords(std::span<const char> flags, std::span<int> ordinals, Status& status);

// The sets: names, sizes, labels. With `omit_postsim` (and `postsim_valid`), post-simulation sets are left
// out.
void wrsts(int unit, std::string_view write_type, bool postsim_valid, bool omit_postsim, Status& status);

// Which sets have known elements, the element names and (with `write_elad`) where each set's names begin.
void wrstel(int unit, std::string_view write_type, bool postsim_valid, bool omit_postsim, bool write_elad,
            Status& status);

// The set types, the subsets and the subset mappings.
void wrssmp(int unit, std::string_view write_type, bool postsim_valid, bool omit_postsim, Status& status);

}  // namespace yarv

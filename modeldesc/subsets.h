// Carrying out subset statements. With the caller "zg" a routine reads the statement's key record
// too; with "dq" that has been read. The records are consumed on every pass.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"
#include "modeldesc/sets.h"

namespace yarv {

// On the pass that builds subset `ssno`, gives it room in dqinc6::ssmp unless it has some already. Part of its
// caller, whose trace line it writes.
void reserve_subset_mapping(int ssno, int litsn, const Routine& routine);

// On that pass, checks that the subset's statement has filled the room with positions in the big set. Part of
// its caller, whose trace line it writes.
void check_subset_mapping(int ssno, const Routine& routine);

// A subset of a non-intertemporal set: fills its mapping.
void zgniss(std::string_view caller, const SetContext& context, int ssno, Status& status);

// A subset of an intertemporal set: works out its offset, dqinc5::ssios.
void zgiss(std::string_view caller, const SetContext& context, int ssno, Status& status);

// The complement `litsn` = A - B as a subset of A: fills its mapping.
void zgssc(std::string_view caller, const SetContext& context, int ssno, int litsn, Status& status);

// The positions in set `bigsn` of the elements of set `litsn`, matched by name.
void zgssel(int litsn, int bigsn, std::span<int> mapping, Status& status);

// Reads a mapping of distinct positions, 1 to `big_size`, from a header of a data file.
void zgssen(DataFileUnits& files, int fileno, std::string_view header, int big_size, std::span<int> mapping,
            Status& status);

}  // namespace yarv

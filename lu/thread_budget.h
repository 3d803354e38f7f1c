// Internal to lu/: how many threads the LU's team has, decided for the whole run, and what each of them needs
// before it calls BLAS.
//
// OpenBLAS takes a work buffer (128 MiB on this machine) for each thread that is inside one of its level-2 or
// level-3 routines at the same moment, maps it the first time that so many are, keeps it for the rest of the
// process, and when the system refuses the mapping it asks again, for ever. So no member of the team ever calls
// BLAS unless a buffer is there for it: the buffers are mapped here, one by one, before the members that need
// them run, and only after the system has shown that it grants the room (blas_ready, lu.h, for the caller's). A member that cannot have its
// buffer, its thread or its room is not made: its share goes to the others.
#pragma once

#include <cstdint>

namespace yarv::lu {

// The threads that the team may have: the OpenMP setting (OMP_NUM_THREADS, omp_set_num_threads), but never
// more than the processors that the process may run on (its affinity) and the CPU quota of its control group,
// both found on the first call, nor, once met, a refusal of the system to make a thread. A line says so, once,
// when that makes the number smaller than the OpenMP setting.
int team_size();

// Members 0 .. n - 1, for n at most wanted, each with its BLAS buffer and (but member 0, the caller) its
// thread, and room left beside them for each member's work vector of work_bytes and for the LU's store to grow
// by a fifth. Returns n; 0 when not even the caller's buffer can be had. Fewer than wanted because of the
// memory limits are asked for again at the next call; a line of the LOG gives each such smaller number.
int team_members(int wanted, std::int64_t work_bytes);

}  // namespace yarv::lu

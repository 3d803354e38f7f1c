// The start of a process that links the BLAS library: with OPENBLAS_NUM_THREADS=1.
#pragma once

namespace yarv {

// OpenBLAS starts a server thread for each processor, and maps a work buffer of 128 MiB for each, as soon as it
// is loaded, before main, unless OPENBLAS_NUM_THREADS says otherwise: the LU calls it single-threaded from its
// own team, so those threads would only take memory, fail the start under a memory limit, and take the room that
// a limit leaves. Called from an entry of the executable's .preinit_array (before any library is initialised,
// when getenv and setenv are not ready yet), it starts the process again, once, with OPENBLAS_NUM_THREADS=1
// added; where that cannot be done the process goes on as it is.
void start_with_single_threaded_blas(int argc, char** argv, char** environment);

}  // namespace yarv

// The main program.
#pragma once

namespace yarv {

// Carries out one run on the command line in qvbas1::arguments and leaves through the orderly stop.
[[noreturn]] void run_driver();

}  // namespace yarv

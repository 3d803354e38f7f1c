// The program's own command-line options.
#pragma once

#include <optional>

#include "cmdfile/cmdfile.h"
#include "multistep/multistep.h"

namespace yarv::driver {

struct SubintervalCalculation {
  int ksint = 0;
  int kmstsl = 0;
};

// The options that a later phase applies; the others go straight into zgbas1, zgdebg and mslave.
struct ProgramOptions {
  SetupOverrides overrides;
  std::optional<int> servants;  // -serv1, -serv2
  bool share_memory = false;    // -shm
  bool no_pivot_reuse = false;  // -nrp
  bool transpose = false;       // -tr
  bool use_ma28 = false;        // -m28
  bool no_simulation = false;   // -nosim
  bool no_postsim = false;      // -nps

  // Test hooks. Those that force a redo are cleared when they have fired.
  ForcedRejections forced_rejections;
  std::optional<int> csifludexsi;
  std::optional<SubintervalCalculation> csiflud;
  int like_servant = 0;
};

}  // namespace yarv::driver

#pragma once

#include "frame/state_reset.h"

// Whether a post-simulation job is run, and which of its passes.
namespace yarv::psimmod1 {

inline bool pgdopostsim = false;  // the model has post-simulation statements
inline bool dopostsim = false;    // they are carried out in this run
inline bool dopostsimpass1 = false;
inline bool dopostsimpass2 = false;
inline bool dopostsimpass3 = false;

inline void reset() {
  pgdopostsim = false;
  dopostsim = false;
  dopostsimpass1 = false;
  dopostsimpass2 = false;
  dopostsimpass3 = false;
}
inline const StateReset state_reset{reset};

}  // namespace yarv::psimmod1

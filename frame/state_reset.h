// Returning all run state to its start values, so that tests can share one process.
#pragma once

namespace yarv {

// Registers the reset function of a module or COMMON block. Declare one next to the state:
//   inline const StateReset state_reset{reset};
//   inline const StateReset zgprei_reset{[] { zgprei = {}; }};
struct StateReset {
  explicit StateReset(void (*reset)());
};

// Runs every registered reset function.
void reset_all_state();

// Gives each variable its type's default value.
template <class... T>
void reset_values(T&... variables) {
  ((variables = T{}), ...);
}

}  // namespace yarv

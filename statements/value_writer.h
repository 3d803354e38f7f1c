#pragma once

#include <array>
#include <span>
#include <string_view>

#include "frame/frame.h"
#include "statements/model_arrays.h"

namespace yarv {

enum class WriteTo {
  har,         // a header of a Header Array file
  ter,         // the terminal
  txt,         // a text file
  dsp,         // the Display file
  arr_gaps,    // `out_array`, each value at its place in the whole array
  arr_nogaps,  // `out_array`, one value after another
};

// A part of an array: per argument one element, or the argument's set or a subset of it.
struct Selection {
  std::array<int, kMaxArguments> arg_set_no{};
  std::array<int, kMaxArguments> elt_no{};  // position in the argument's own set; 0 for the set
  bool skip_postsim_subsets = false;
  int num_subsets_known = 0;  // only subset relations 1 to this number may be used
};

// Which values to write, and where.
struct ValueWrite {
  ArrayKind kind = ArrayKind::coefficient;
  int number = 0;
  WriteTo write_to = WriteTo::har;
  int unit = 0;
  std::string_view header = {};
  std::string_view long_name = {};  // blank: a default one; "%none%": a blank one
  bool comment_lines = false;
  bool integers_as_reals = false;
  bool updated_values = false;
  const Selection* selection = nullptr;  // none: the whole array
  // For the array destinations: its length is the room offered (DimOutArray), and the values go in from its
  // first place (OutArrayStartPos 1); a caller that wants them further in hands over the rest of its array.
  std::span<float> out_array = {};
  bool pooled = false;  // the values stand in the memory pools instead of the model's arrays
};

// Writes the values of one coefficient or variable.
void zgwcvva(const ValueWrite& request, Status& status);

// The same for the whole current values and the four file and screen destinations only.
void zgwcvv(const ValueWrite& request, Status& status);

}  // namespace yarv

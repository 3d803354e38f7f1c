// The instruction records of an extra READ, WRITE or DISPLAY statement on the EXS work file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace yarv {

inline constexpr int kMostArguments = 7;
inline constexpr int kMostSubsetMaps = 60;  // MXSSDN
inline constexpr int kFileNotSet = -2456;

// What the walk of a stored statement gathers for the record writer.
struct InstructionDescription {
  std::string type;       // "rd", "wr" or "ds"
  int statement = 0;      // its number in the statement table
  int array = 0;          // coefficient or variable number; for a set its negative; 0 or less for all sets
  bool variable = false;  // the array is a variable (a display of one, or a write of one)
  char form = 's';        // 's' without arguments, 'c' over the declared sets, 'S' with subsets
  int arguments = 0;
  std::array<int, kMostArguments> argument_values{};  // 0 for an index, else the element number
  std::array<int, kMostArguments> range_sets{};
  std::array<int, kMostArguments> subset_map_counts{};  // signed
  std::vector<int> subset_maps;
  int file = kFileNotSet;
  char file_kind = '?';
  FixedText<4> header;
  FixedText<70> long_name;
  bool write_type_seen = false;     // WRTYPEREC
  bool write_mapping_seen = false;  // WRMAPCREC
  char write_style = 'i';           // 'c' by elements
  int read_number = 0;
  char read_flag = 'n';
  char postsim = ' ';
  char if_header_exists = 'n';
  FixedText<80> write_label;
  FixedText<80> display_label;
  int logical_files = 0;  // known when the statement is processed
};

// Writes the instruction, from its start record "    3t" on, to the EXS work file on `unit`.
void write_read_write_instruction(const InstructionDescription& statement, int unit, Status& status);

}  // namespace yarv

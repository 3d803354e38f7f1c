// The rows and versions of the logical-file table (dqinc5::afn, dqinc5::afs).
#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv::logical_files {

// The versions of a data file.
inline constexpr int kOriginal = 1;     // the input data, or a new file
inline constexpr int kUpdated = 2;      // the final updated data
inline constexpr int kFirstStep = 3;    // 3 and 4: between steps
inline constexpr int kFirstResult = 5;  // 5 to 7: the results of the multi-step calculations
inline constexpr int kFirstStart = 8;   // 8 and 9: the data at the start of a subinterval
inline constexpr int kLast = 9;

constexpr bool is_step_version(int version) { return version >= kFirstStep && version < kFirstResult; }
constexpr bool is_result_version(int version) { return version >= kFirstResult && version < kFirstStart; }
constexpr bool is_start_version(int version) { return version >= kFirstStart; }

// The row of the extra file, which carries the data of text files, the terminal and initial formulas.
int extra_row();

// Checks that the table has that row; false after a failure, with the routine's trace line.
[[nodiscard]] bool has_extra_row(std::string_view check_code, const Routine& routine);

// A model row that takes part in the run and is not a new file; the same of form 'h'.
bool is_input(int row);
bool is_header_input(int row);

// Data of the row are updated, or it is only there for updated values.
bool is_updated(int row);

// The first text file among the inputs; 0 when there is none.
int first_text_input();

// The type with which the row's file is opened for its contents.
std::string_view file_type(int row);

}  // namespace yarv::logical_files

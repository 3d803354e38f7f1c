// Keeping the output and work files of a run off its input. Creating a file deletes the one of that name, and
// the input files are closed for most of the run, so their being open cannot be what protects them.
//
// The list is made as soon as the Command file has been read, before the LOG or any other file is created:
// the files that its statements name for reading, each with what it is to the run, the Auxiliary files once
// they are open, and the data files (all of those named, until it is known which of them are read).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/state_reset.h"

namespace yarv {

// The names of the data files that the run reads.
inline std::vector<std::string> input_data_files;
inline const StateReset input_data_files_reset{[] { input_data_files.clear(); }};

// Whether input_data_files holds all the data files that the Command file names.
inline bool input_files_noted = false;
inline const StateReset input_files_noted_reset{[] { input_files_noted = false; }};

// The names of the Auxiliary files, once they are open.
inline std::vector<std::string> auxiliary_files;
inline const StateReset auxiliary_files_reset{[] { auxiliary_files.clear(); }};

// Another file that the run reads, such as an Equations file or a shock file. The role completes "since it
// is ..." and outlives the list (a literal).
struct RunInput {
  std::string name;
  std::string_view role;
};
inline std::vector<RunInput> other_input_files;
inline const StateReset other_input_files_reset{[] { other_input_files.clear(); }};

void note_input_file(std::string_view name, std::string_view role);

// The outputs that the Command file names (a Solution file, updated data, a LOG and the like), as soon as it
// has been read.
inline std::vector<std::string> output_files_named;
inline const StateReset output_files_named_reset{[] { output_files_named.clear(); }};

// What the file is to the run, such as "the Command file", by whatever path or link the name leads to it
// (or would lead to it, were it created); empty when it is none of the run's input.
std::string_view role_as_input(std::string_view name);

}  // namespace yarv

// Default suffixes, full paths and temporary names.
#pragma once

#include <string>
#include <string_view>

#include "frame/status.h"

namespace yarv {

// The longest file name that the run accepts; a longer one is an error, never cut.
constexpr std::size_t max_file_name_length = 512;

// The default suffix of a kind of file, such as ".sl4" for "sln".
std::string qvsuf(std::string_view codeword, Status& status);

// The full name of a relative name within a directory.
std::string qvflpn(std::string_view directory, std::string_view relative_name, Status& status);
std::string qvflfn(std::string_view directory, std::string_view relative_name, Status& status);

// True when two names that are not blank lead to one file, or would once it was created: links are followed
// and "." and ".." resolved, and an existing file is known by its device and inode.
bool same_file(std::string_view a, std::string_view b);

// The name with its extension (from its last point) replaced.
std::string qvcfe(std::string_view file_name, std::string_view new_extension);

// An unused name qvxx1 to qvx99 with the suffix, in the current directory. Open it with opseq2's status word
// "tmp" where losing a race for the name must not cost another run its file. These two and getqvdir take no
// status: nothing in them can fail but the memory for the name they return, and that refusal goes up as
// std::bad_alloc to the routine that asked, or to the run driver's report of a lack of memory.
std::string qvtmn2(std::string_view suffix, std::string_view name_to_avoid);
std::string qvtmpn(std::string_view suffix);

// The directory of the software: QVDIR, read once; empty when it is not set.
std::string getqvdir();

}  // namespace yarv

// The one-line text files by which a master and its servants signal each other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv::multistep {

// Creates the file holding the one line; a unit of the pool with the description is used meanwhile. With the
// status word "tmp" the file must not exist yet; with "new" one that exists is replaced. False when the file
// cannot be created, which is no error; a failed write is reported into the status. A line that there was no
// memory to write throws std::bad_alloc, after the file is closed, for the caller's memory guard.
bool write_one_line_file(std::string_view name, std::string_view unit_description, std::string_view line,
                         Status& status, std::string_view status_word = "tmp");

// The same, but the line appears in the file all at once: it is written under a temporary name beside the
// file, which then takes the file's name. A reader never sees the file half written.
bool publish_one_line_file(std::string_view name, std::string_view unit_description, std::string_view line,
                           Status& status);

// The first line of the file, at most `width` characters; nothing when it cannot be opened. Read failures are
// reported into the status of the routine that reads, which writes the trace line.
std::optional<std::string> read_one_line_file(std::string_view name, std::string_view unit_description,
                                              std::size_t width, const Routine& routine);

}  // namespace yarv::multistep

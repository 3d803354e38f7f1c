// Taking file names apart, comparing them, and finding a name for a converted copy.
#pragma once

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// The length without trailing blanks; 1 for a blank name that is not empty.
int nlfnam(std::string_view name);

// The name without its directory. This and qvomsf take no status: nothing in them can fail but the memory for
// the name they return, and that refusal goes up as std::bad_alloc to the routine that asked, or to the run
// driver's report of a lack of memory.
std::string qvshfn(std::string_view name);

// The name with its suffix replaced; it is an error when it has another.
std::string qvchsf(std::string_view name, std::string_view old_suffix, std::string_view new_suffix,
                   Status& status);

// The name without enclosing double quotes and without the suffix (case ignored), if it has them.
std::string qvomsf(std::string_view name, std::string_view suffix);

// An unused name in the directory TEMP (the current one when TEMP is not set) under which a file can be made.
// Create the file exclusively (status word "tmp").
std::string qvlahtmn(std::string_view suffix, Status& status);

}  // namespace yarv

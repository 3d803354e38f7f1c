// The identity of each input file as the run first opened it, so that a file which another run has put in its
// place meanwhile (a result that it renames over the name at its end) or has rewritten is never read as the
// same input: the run would go on with data that are part the old file's and part the new one's.
#pragma once

#include <string_view>

namespace yarv {

// Called once a file that the run reads has been opened by its name: true when it is the first opening, or
// when the name still leads to the file, of the same size and time of change, that the first opening found.
bool input_is_unchanged(std::string_view name);

}  // namespace yarv

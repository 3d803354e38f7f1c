// The Command file in memory: its lines as loaded, then its statements in normalised form.
//
// The statements lie back to back in cmch, words joined by single blanks, keywords in the full form of their
// prototype.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv {

// Stands between the lines of the verbal description in the store.
inline constexpr char line_break_mark = machine::npch;

namespace qvcm {

// The lines of the file, comments included; released once they are stored. The number of lines
// (numcmflines) is the vector's own size, and it grows as the lines are loaded, so no store sized by a count
// of them is allocated first (qvalcmfl).
inline std::vector<std::string> cmflines;

inline int ncm = 0;     // number of statements
inline int mmcm = 0;    // capacity of cmst and cmen
inline int mmcmch = 0;  // capacity of cmch
inline Array<int, 1>
    cmst;  // position of each statement's first character; negated once cmgnck has handed it out
inline Array<int, 1> cmen;  // position of its last character, the ";"
inline Array<char, 1> cmch;

// Allocates the store: action "p" for the first time, "d" in place of the one that exists.
void qvalcm(std::string_view action, int statements, int characters, Status& status);

void reset();
inline const StateReset state_reset{reset};

}  // namespace qvcm

// Position in the store of a statement's first character, whether or not it has been handed out.
int statement_start(int statement);

bool statement_taken(int statement);

// The whole stored text of a statement.
std::string_view statement_text(int statement);

}  // namespace yarv

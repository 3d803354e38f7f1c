// The temporary element file: one element name per record. It holds the names of the sets while the
// extra statements, which may add sets, are parsed.
#pragma once

#include <functional>

#include "frame/frame.h"

namespace yarv {

// Creates the file, copies the Table file's element names onto it and returns its unit.
int zgrfe(int axtun, Status& status);

// Loads dqinc3::stel from the file and deletes it.
void zgtem(int eltun, Status& status);

// Reads the element names of all sets from the open base coefficient file. `rdste2` does the
// reading; it returns false when the file holds no elements.
void zgrtb2(int unit, const std::function<bool(int unit, Status&)>& rdste2, Status& status);

}  // namespace yarv

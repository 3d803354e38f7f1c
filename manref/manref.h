// References to the manual, printed in the long form of its current edition.
#pragma once

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv::qvmanref {

// Prints the reference to a topic (such as "qvd9.4.1.1") after a message. The old text is the wording of
// earlier editions. Pass the topic as a literal: a test checks that manref/topics.txt has it.
void manreftt(std::string_view topic, std::string_view old_text, Status& status);

// A reference on one or two lines.
struct ReferenceLines {
  std::string first;
  std::string second;  // empty when one line is enough
};

// The reference as text for help pages, with the indents of its first line and of a continuation line.
ReferenceLines manrefr2l(std::string_view topic, std::string_view old_text, int line_length, int indent1,
                         int indent2, Status& status);

}  // namespace yarv::qvmanref

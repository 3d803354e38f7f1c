// The reader of the characters of an extra statement, and its saved position (module zbsdec).
#pragma once

#include <span>

#include "frame/frame.h"

namespace yarv {

namespace zbsdec {
inline int rdcpos = 0;  // position of the last character delivered
inline FixedText<255> rdlin;
inline int rdlen = 0;
inline int rdlno = 0;
inline FixedText<255> stlin;  // the position saved by zbssrp
inline int stlen = 0, stcpos = 0, stlno = 0;
inline int stok = 0;  // 1 while a position is saved
inline char currentpostsim = 'n';
}  // namespace zbsdec

struct NextCharacter {
  char character = ' ';
  bool end_of_text = false;
  bool end_of_line = false;
};

// The next character of the statement: from `text` up to position `last` (text mode), or from the current line
// (line mode, whose next line only the model compiler can give).
NextCharacter zbsgnc(bool from_text, std::span<const char> text, int last, Status& status);

// Saves the reader's position (zbssrp) and puts it back once (zbsrrp).
void zbssrp();
void zbsrrp(Status& status);

}  // namespace yarv

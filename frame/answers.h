// Answers from the terminal, the Stored-input file or a text unit, as lines, numbers and choices.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace yarv {

// The next line that is not just a comment, without its comment and trailing blanks. Unit 0 is the terminal
// or Stored-input file. Nothing is returned after an error, or when a text unit fails in recovery mode.
std::optional<std::string> qvinc2(int unit, Status& status);
std::string qvincs(Status& status);

// What is remembered about an input source: its lines read so far, and a Control-Z that ended one.
struct InputPosition {
  char svech = ' ';
  int svelno = 0;
  int svecno = 0;
  int svecur = 0;
};

// The memory of the terminal (mode 'n') or of the Stored-input file (any other mode). Callers read and change
// its fields in place (start-up resets both entries), so there is no action letter that could be one of no
// known action and need refusing.
InputPosition& qvstil(char stored_input_mode);

// Read count values into positions first, first + step, ... (from 1); true when all were read. Style "qv"
// reads answer lines with repeat*value items, style "ft" makes one list-directed read of a text unit.
bool qvini2(int unit, std::string_view style, std::span<int> values, int first, int count, int step,
            Status& status);
bool qvinra(int unit, std::string_view style, std::span<float> values, int first, int count, int step,
            Status& status);
void qvinia(std::span<int> values, int first, int count, int step, Status& status);

// One integer: any, at least a minimum, or within bounds. One real.
int qvinnt(Status& status);
int qvinim(int minimum, Status& status);
int qvbet(int lower, int upper, Status& status);
float qvinrl(Status& status);

// One of the given characters, in either case; returned as it is listed.
char ansck(std::string_view choices, Status& status);

// A repeat*value item.
template <class T>
struct RepeatedValue {
  bool ok = false;
  int repeat = 1;
  T value{};
  std::string message;  // why the item was refused
  int position = 0;     // where in the item, from 1
};
RepeatedValue<float> qvctmr(std::string_view item);

}  // namespace yarv

// Columns of the model tables that are worked out during a run.
#pragma once

#include "frame/frame.h"

namespace yarv {

// Resets the positions of the coefficients and subset mappings before the preliminary pass.
void zgbpre();

// The components of each of `count` objects: the product of the sizes of its argument sets when its flag is
// 'y', 0 when it is 'n'. The argument sets of all objects follow one another in `sets`.
void zgobsz(int count, const Array<int>& arguments, const Array<int>& sets, const Array<char>& flags,
            Array<int>& components, Status& status);

// The first column of each variable and the first row of each equation in the condensed system, and the
// totals.
void zgrcbf(Status& status);

// Sizes the variables, the equations and the condensed system, and checks it against MMNROW and MMNCOL.
void zgpreq(Status& status);

// Lists the condensed variables (action 'c'), or those and the backsolved ones ('b').
void zgcvc(char action, Status& status);

// Marks the levels variables among the condensed and backsolved ones and counts their components.
void zglevc(Status& status);

// The record length of each text data file, from its reads.
void zgrlut(Status& status);

// A statement of a pass: its type and number.
struct StatementPosition {
  FixedText<2> code = "1";
  int number = 0;
};

struct LastWrite {
  StatementPosition position;
  bool none_added = true;  // no extra statement writes to a new file
};

// The last write to a new file; the first `model_statements` statements are the model's own. When no extra
// statement is one, `end_of_updates` gives a position after all statements instead.
LastWrite zglssw(int model_statements, bool end_of_updates);

}  // namespace yarv

// The expressions that define sets, in integer form, and the stacks on which they are evaluated.
#pragma once

#include <optional>

#include "frame/frame.h"

namespace yarv::zgbas1 {

// A term is a set number, an operator code (-1 to -7), or kSingletonBase - k for the k-th
// one-element set of its expression.
inline constexpr int kSingletonBase = -20;

// Per set, the number of its terms; and the terms, set after set.
inline int dimntermssetexp = 0;
inline Array<int> ntermssetexp;
inline int dimsetexparray = 0;
inline Array<int> setexparray;

// Per set, the number of its one-element sets; and their elements, set after set.
inline int dimnumsetsingleton = 0;
inline Array<int> numsetsingleton;
inline int dimsetsingletonarray = 0;
inline Array<FixedText<12>> setsingletonarray;

// Pending operands. A top is the position of the last entry pushed.
inline int topsetexpstack = 0;
inline int dimsetexpstack = 0;
inline Array<int> setexpstartstack;   // position of its first element on the element stack
inline Array<int> setexpsizestack;    // number of its elements
inline Array<int> setexpstposstack;   // its first term
inline Array<int> setexpendposstack;  // its last term

// Their elements, operand after operand.
inline int topsetexpeltstack = 0;
inline int dimsetexpeltstack = 0;
inline Array<FixedText<12>> setexpeltstack;

// Pending operators and brackets, with the positions of their terms.
inline int topsetexpopstack = 0;
inline int dimsetexpopstack = 0;
inline Array<char> setexpopstack;
inline Array<int> setexpopposstack;

// The operator characters are ( ) u i + - \ for the codes -1 to -7.
char zgsetopaschar(int code, Status& status);
int zgsetopasint(char character, Status& status);
// The character of an operator code; nothing for any other term. -8 to -19 are reserved: an error.
std::optional<char> zgintissetop(int code, Status& status);

// First allocation.
void zgasetexparray(int capacity, Status& status);
void zgantermssetexp(int capacity, Status& status);
void zganumsetsingleton(int capacity, Status& status);
void zgasetsingletonarray(int capacity, Status& status);
void zgantermnsing(int capacity, Status& status);  // both per-set arrays
void zgasetexpstack(bool small, Status& status);   // all stacks; small ones exercise their growth

// Growth, keeping the contents.
void zgrasetexparray(int capacity, Status& status);
void zgrantermssetexp(int capacity, Status& status);
void zgranumsetsingleton(int capacity, Status& status);
void zgrasetsingletonarray(int capacity, Status& status);
void zgrantermnsing(int capacity, Status& status);
void zgrasetexpopstack(int capacity, Status& status);
void zgrasetexpeltstack(int capacity, Status& status);
void zgrasetexpstack(int capacity, Status& status);

// Read and write the expressions of `numst` sets as headers of the Auxiliary Table file. A file
// without them has no expressions.
void zgrdsetexpinfo(int numst, int unit, Status& status);
void zgwrsetexpinfo(int numst, int unit, Status& status);

void reset_set_expressions();
inline const StateReset set_expressions_reset{reset_set_expressions};

}  // namespace yarv::zgbas1

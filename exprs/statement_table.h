// The statement table of the model language (module table): of its groups only the sets and the subset
// relations have users in this program, the intersection sets of extra statements.
#pragma once

#include <span>
#include <string_view>

#include "exprs/expression_stacks.h"

namespace yarv::table {

// Sets.
inline int numst = 0, mmnst = 0;
inline StackArray<FixedText<12>> stnam;
inline StackArray<int> stszub;
inline StackArray<char> stnamedby;  // 'u' the user, 's' the system
inline StackArray<char> stszst;
inline StackArray<int> stadd;
inline StackArray<char> stelst;  // 'E': its elements follow from its set expression
inline StackArray<int> stszcn;
inline StackArray<int> stelfn;
inline StackArray<FixedText<4>> stelhd;
inline StackArray<char> sttp;
inline StackArray<char> stpostsim;
inline StackArray<int> stiscn;
inline StackArray<int> stiecn;
inline StackArray<int> stisin;
inline StackArray<int> stiein;
inline StackArray<FixedText<6>> stistm;
inline StackArray<FixedText<80>> stlb;

// Subset relations: set ssltsn(k) is a subset of set ssbgsn(k).
inline int numss = 0, mmnss = 0;
inline StackArray<int> ssltsn;
inline StackArray<int> ssbgsn;
inline StackArray<int> ssenfn;
inline StackArray<char> sstp;
inline StackArray<FixedText<4>> ssenhd;
inline StackArray<char> sspostsim;

// "p" allocates, "d" regrows keeping the entries (retrying at the fallback), "dnc" regrows without; nothing
// happens but for "p" when the capacity is already new_size or more. New sets are named by the user ('u').
void zbalst(std::string_view action, int new_size, int fallback, Status& status);
// The same for the subset relations, without a retry.
void zbalss(std::string_view action, int new_size, int fallback, Status& status);

// "SYS" and the smallest number that gives a name not among the first `count` of `names`. The names are those
// of sets, twelve characters each: the one length of the lists that it is asked about.
FixedText<12> zbfindsyssetname(std::span<const FixedText<12>> names, int count, Status& status);

// The parser of extra statements would find and add intersection sets only while the switch that turns IN
// ranges into sums (`zbzgcom1::convertiinstosums`) is on. This program never turns it on, so the switch is
// not kept and these two routines have no caller in a run; the set and subset groups must be allocated with
// "p" before the first intersection is added.

// The set defined as the intersection of set1 and set2, in that order; 0 when there is none.
int zbfindsetint(int set1, int set2, Status& status);

// Adds set numst + 1, the intersection of set1 and set2, as a subset of each.
void zbaddsetint(int set1, int set2, Status& status);

}  // namespace yarv::table

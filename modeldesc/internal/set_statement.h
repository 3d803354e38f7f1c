// One set statement, and the stages in which zgst builds its set. Each stage reports under the
// routine's name and returns false after a failure.
#pragma once

#include "frame/frame.h"
#include "modeldesc/sets.h"

namespace yarv {

// The fields of a set statement's record.
struct SetRecord {
  int setno = 0;
  FixedText<12> name;
  int szub0 = 0;    // the maximum size that the model compiler recorded
  char type = ' ';  // 'n', or 'i' intertemporal
  char szst = ' ';  // the size is 'f' szub0, 'c' coefficient szcn, 'e' the number of names read
  char elst = ' ';  // see element_codes.h
  int elfn = 0;     // file and header of the names
  FixedText<4> elhd;
  int isin = 0;  // intertemporal: the start; ranked: the set that is ranked
  int iein = 0;  // intertemporal: the end; ranked: the coefficient, or minus the variable, to rank by
  int szcn = 0;
  int iscn = 0;         // coefficient added to the start
  int iecn = 0;         // coefficient added to the end
  FixedText<6> istem;   // intertemporal: stem of the names; ranked: "u" up or "d" down
  char setcnd = ' ';    // '=' equal, 'r' ranked, 'p' product, 'e' expression
  int setno1 = 0;       // the equal set, the first factor, or the set that a condition tests
  int setno2 = 0;       // the second factor, or the subset whose mapping holds the condition's results
  bool iscomp = false;  // defined by a condition
  char postsim = ' ';
};

struct SetBuild {
  const Routine& routine;
  const SetContext& context;
  SetRecord record;
  int first_number = 0;   // of a set with numbered elements
  int names_on_file = 0;  // of a set that is read

  bool is_read() const { return record.type == 'n' && record.elst == 'r'; }
  bool is_numbered() const { return record.type == 'i' && record.elst == 'i'; }
};

// The words of dqinc4::icmem that receive the values of szcn, iscn and iecn.
inline constexpr int kSizeWord = 1;
inline constexpr int kStartWord = 2;
inline constexpr int kEndWord = 3;

// Sets dqinc5::ssz of the set.
[[nodiscard]] bool work_out_size(SetBuild& set);

// Fills the set's block of dqinc3::stel.
[[nodiscard]] bool fill_names(const SetBuild& set);
[[nodiscard]] bool read_names(const SetBuild& set);

}  // namespace yarv

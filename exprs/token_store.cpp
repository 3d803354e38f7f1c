#include <algorithm>

#include "exprs/compiler_stubs.h"
#include "exprs/tokens.h"

namespace yarv {
namespace {

constexpr std::string_view kIntegerKinds = "rvarvvlnstineljnosi*j*exdfmpnp";
constexpr std::string_view kIntegerTags = "CAVFSIEJoijedmn";
constexpr std::string_view kCharacterKinds = "oprcfnhdlg$p";
constexpr std::string_view kCharacterTags = "ORfHLp";
constexpr std::size_t kLongestCharacters = 128;

// The place of a 2-character kind in one of the lists, or npos.
std::size_t kind_place(std::string_view kinds, std::string_view kind) {
  for (std::size_t at = 0; at + 2 <= kinds.size(); at += 2) {
    if (same_text(kinds.substr(at, 2), kind)) return at / 2;
  }
  return std::string_view::npos;
}

// An operator is stored under the tag X when it runs to 4 or more characters before its first blank.
bool is_long_operator(std::string_view word) {
  const std::size_t blank = word.find(' ');
  return blank == std::string_view::npos ? word.size() > 3 : blank > 3;
}

TokenWord record_of(char first, std::string_view rest) {
  TokenWord word;
  word[0] = first;
  std::copy_n(rest.begin(), std::min<std::size_t>(3, rest.size()), word.data() + 1);
  return word;
}

TokenWord& at(std::span<TokenWord> records, int position) { return records[static_cast<std::size_t>(position - 1)]; }

// The body of zbttk0, under its routine.
int write_token(const Routine& routine, std::span<TokenWord> records, std::string_view dimension, int start,
                std::string_view kind, int integer, std::string_view characters, bool count_only) {
  Status& status = routine.status();
  const int size = static_cast<int>(records.size());
  if (start < 1 || start > size + 1) {
    routine.internal_error("E-Impossible starting position");
    return 0;
  }
  const std::size_t integer_place = kind_place(kIntegerKinds, kind);
  const std::size_t character_place = kind_place(kCharacterKinds, kind);
  if (integer_place == std::string_view::npos && character_place == std::string_view::npos) {
    routine.internal_error("E-Unexpected TKTP");
    return 0;
  }
  // The characters are read where the caller holds them, as a working copy of fixed size would hold them,
  // so that writing a token asks for no memory; the text of an integer is short enough to need none.
  std::string digits;
  std::string_view text;
  int used = 1;
  char tag = ' ';
  if (integer_place != std::string_view::npos) {
    tag = kIntegerTags[integer_place];
    digits = integer >= 0 ? qvpitc(integer, status) : qvaitc(integer);
    if (routine.failed()) return 0;
    text = digits;
    used = (static_cast<int>(text.size()) - 1) / 3 + 1;
  } else {
    tag = kCharacterTags[character_place];
    if (same_text(kind, "$p")) {
      text = " ";
    } else {
      if (characters.size() > kLongestCharacters) {
        routine.internal_error("E-TKCHA2 too short");
        return 0;
      }
      text = characters;
    }
    if (same_text(kind, "op")) {
      if (is_long_operator(text)) tag = 'X';
      used = 1;
    } else {
      used = (static_cast<int>(text.size()) - 1) / 3 + 1;
    }
  }
  if (count_only) return used;
  incpar(static_cast<std::int64_t>(start) + used - 1, size, dimension, status);
  if (routine.failed()) return 0;

  if (integer_place != std::string_view::npos) {
    if (text.size() <= 3) {
      at(records, start) = record_of(tag, text);
      return 1;
    }
    at(records, start) = record_of(tag, concat(text.substr(0, 2), "*"));
    if (text.size() > 6) {
      routine.internal_error("E-TKINT too large");
      return 0;
    }
    at(records, start + 1) = TokenWord(text.substr(2));
    return 2;
  }
  if (same_text(kind, "$p")) {
    at(records, start) = record_of(tag, "");
    return 1;
  }
  at(records, start) = record_of(tag, text);
  for (int record = 1; record < used; ++record) {
    at(records, start + record) = record_of('*', text.substr(static_cast<std::size_t>(3 * record)));
  }
  return used;
}

}  // namespace

int zbttk0(std::span<TokenWord> records, std::string_view dimension, int start, std::string_view kind,
           int integer, std::string_view characters, bool count_only, Status& status) {
  const Routine routine("ZBTTK0", status);
  int used = 0;
  // A refused token is reported in an internal-error notice that is made on the heap: a lack of memory for it
  // is this routine's allocation failure, traced once.
  with_work_arrays(routine, [&] {
    used = write_token(routine, records, dimension, start, kind, integer, characters, count_only);
  });
  return routine.failed() ? 0 : used;
}

int zbttk1(std::span<TokenWord> records, std::string_view dimension, int start, std::string_view kind,
           int integer, std::string_view characters, Status& status) {
  const Routine routine("ZBTTK1", status);
  int used = 0;
  with_work_arrays(routine, [&] {
    used = zbttk0(records, dimension, start, kind, integer, characters, false, status);
    routine.trace();
  });
  return routine.failed() ? 0 : used;
}

namespace {

// The body of zbttk, under its routine.
int write_onto(const Routine& routine, std::string_view dimension, std::span<TokenWord> records, int start,
               std::string_view kind, int integer, std::string_view characters) {
  Status& status = routine.status();
  const bool on_values = same_text(dimension, "MMVESK");
  const bool on_operators = same_text(dimension, "MMOESK");
  if (!on_values && !on_operators && !same_text(dimension, "MMREC")) {
    // The other stacks belong to the model compiler, whose writer is not part of this program.
    zbttk9(status);
    routine.trace();
    return 0;
  }
  if (on_values || on_operators) {
    auto& stack = on_values ? zbstack::vesk : zbstack::oesk;
    const int& capacity = on_values ? zbstack::mmvesk : zbstack::mmoesk;
    records = stack.elements();
    const int needed_records = zbttk0(records, dimension, start, kind, integer, characters, true, status);
    if (routine.failed()) return 0;
    const int needed = start + needed_records - 1;
    if (needed > capacity) {
      (on_values ? zbstack::zbavek : zbstack::zbaoek)("d", 2 * needed, needed, status);
      if (routine.failed()) return 0;
    }
    const int used = zbttk0(stack.elements(), dimension, start, kind, integer, characters, false, status);
    if (routine.failed()) return 0;
    if (used != needed_records) routine.internal_error("E-NREC problem");
    return used;
  }
  const int needed_records = zbttk0(records, dimension, start, kind, integer, characters, true, status);
  if (routine.failed()) return 0;
  if (static_cast<std::int64_t>(start) + needed_records - 1 > std::ssize(records)) {
    routine.say(" %t. STPOS=%i, NREC0=%i, DNAME=MMREC", "ZBTTK", start, needed_records);
    routine.say(" But DIM=%i", records.size());
    // A line that cannot be written ends the routine with the writer's status, as any failed call does.
    if (routine.failed()) return 0;
    routine.internal_error("E-Not enough room in REC [declared in ZGPE3T?]");
    return 0;
  }
  const int used = zbttk0(records, dimension, start, kind, integer, characters, false, status);
  return routine.failed() ? 0 : used;
}

}  // namespace

int zbttk(std::string_view dimension, std::span<TokenWord> records, int start, std::string_view kind,
          int integer, std::string_view characters, Status& status) {
  const Routine routine("ZBTTK", status);
  int used = 0;
  // The lines about a token without room and an internal-error notice are made on the heap: a lack of memory
  // for them is this routine's allocation failure, or leaves the status already set, traced once.
  with_work_arrays(routine,
                   [&] { used = write_onto(routine, dimension, records, start, kind, integer, characters); });
  return routine.failed() ? 0 : used;
}

int zbtio(std::string_view dimension, std::span<TokenWord> records, int start, bool pointer, int index,
          int offset, Status& status) {
  const Routine routine("ZBTIO", status);
  int used = 0;
  with_work_arrays(routine, [&] {
    if (offset == 0) {
      used = zbttk(dimension, records, start, pointer ? "i*" : "in", index, " ", status);
      routine.trace();
      return;
    }
    const int first = zbttk(dimension, records, start, pointer ? "j*" : "jn", index, " ", status);
    if (routine.failed()) return;
    const int second = zbttk(dimension, records, start + first, "os", offset, " ", status);
    routine.trace();
    used = first + second;
  });
  return routine.failed() ? 0 : used;
}

}  // namespace yarv

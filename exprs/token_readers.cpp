#include <algorithm>

#include "exprs/tokens.h"

namespace yarv {
namespace {

constexpr std::string_view kIntegerTags = "IJijESVACFedmn";
constexpr std::string_view kIntegerKinds[] = {"in", "in", "i*", "i*", "el", "st", "vv",
                                              "ar", "rv", "ln", "ex", "df", "mp", "mp"};
constexpr std::string_view kCharacterTags = "OXRfHLp";
constexpr std::string_view kCharacterKinds[] = {"op", "op", "rc", "fn", "hd", "lg", "$p"};

constexpr std::string_view kLongOperatorStarts =
    "RSUVSUESUEALBREEREBWREWRBDIEDIBFAEFABCOECORPREPRMAXEMAMINEMIISUIPRIMAIMIBIC";
constexpr std::string_view kLongOperators =
    "RSUM VSUM ESUM EALL BREADEREADBWRITEWRITBDISPEDISPBFARGEFARGBCONDECONDRPRODEPRODMAXS EMAXSMINS EMINSISUM "
    "IPRODIMAXSIMINSBICE ";

const TokenWord& at(std::span<const TokenWord> records, int position) {
  return records[static_cast<std::size_t>(position - 1)];
}

std::optional<int> read_integer(std::span<const TokenWord> records, int start, int last,
                                const TokenWord& first, int& used, const Routine& routine) {
  // The second record of a long integer is not read beyond MAXPOS either: MAXPOS is the last position that
  // may be read, and the record array may end there.
  if (start > last || (first[3] == '*' && start + 1 > last)) {
    routine.say(R"(ZBNXTI. STPOS=%i, MAXPOS=%i, CURCON="%t")", start, last, first.view());
    if (!routine.failed()) routine.internal_error("E-MAXPOS too small");
    return std::nullopt;
  }
  std::string digits;
  if (first[3] == '*') {
    digits = concat(first.view().substr(1, 2), at(records, start + 1).view());
    used = 2;
  } else {
    digits = first.view().substr(1);
    used = 1;
  }
  std::erase(digits, ' ');
  // Blanks are ignored, so a blank field is 0; the sign may be "+" as well as "-", though the writer puts no
  // sign before a positive integer. Text that is no integer can only be a damaged record; it is refused as an
  // unexpected token, with the record, rather than read as some number.
  if (digits.size() > 1 && digits[0] == '+' && qvisdg(digits[1])) digits.erase(0, 1);
  const std::optional<int> value = digits.empty() ? std::optional<int>(0) : qvctai(digits);
  if (!value) routine.internal_error({"E-Unexpected next token: \"", first.view(), "\""});
  return value;
}

// The integer of the token whose first record is `first`, at `start`; sets the records it takes.
std::optional<int> zbnxti(std::span<const TokenWord> records, int start, int last, const TokenWord& first,
                          int& used, Status& status) {
  const Routine routine("ZBNXTI", status);
  // The digits and the texts of a refusal are strings made here: a lack of memory for one is this reader's
  // own allocation failure, reported under its name, and not an end of the run past its trace.
  std::optional<int> value;
  with_work_arrays(routine, [&] { value = read_integer(records, start, last, first, used, routine); });
  if (status.failed()) return std::nullopt;
  return value;
}

bool read_characters(std::span<const TokenWord> records, int start, int last, const TokenWord& first,
                     int buffer, std::string& characters, int& used, const Routine& routine) {
  if (start > last) {
    routine.internal_error("E-MAXPOS too small");
    return false;
  }
  characters = first.view().substr(1);
  used = 1;
  while (start + used <= last) {
    const TokenWord& record = at(records, start + used);
    if (record[0] != '*') break;
    if (std::ssize(characters) >= buffer) {
      routine.internal_error("E-No room for continuation");
      return false;
    }
    characters += record.view().substr(1);
    ++used;
  }
  if (std::ssize(characters) > buffer) {
    characters.resize(static_cast<std::size_t>(buffer));
    routine.internal_error("E-CHAR not long enough");
    return false;
  }
  return true;
}

// The characters of the token whose first record is `first`; the records they take.
bool zbnxtc(std::span<const TokenWord> records, int start, int last, const TokenWord& first, int buffer,
            std::string& characters, int& used, Status& status) {
  const Routine routine("ZBNXTC", status);
  // The characters are a string that grows as they are read: a lack of memory for it is this reader's own
  // allocation failure, reported under its name, and not an end of the run past its trace.
  bool read = false;
  with_work_arrays(routine, [&] {
    read = read_characters(records, start, last, first, buffer, characters, used, routine);
  });
  return read && !status.failed();
}

}  // namespace

OperatorCode real_form(const OperatorCode& word) {
  if (word == "ISUM") return "RSUM";
  if (word == "IPROD") return "RPROD";
  if (word == "IMAXS") return "MAXS";
  if (word == "IMINS") return "MINS";
  if (word == "BICE") return "BCE";
  return word;
}

namespace {

std::optional<StoredToken> read_token(std::span<const TokenWord> records, int start, int last, int buffer,
                                      const Routine& routine) {
  Status& status = routine.status();
  // A position beyond MAXPOS is refused by the reader of the token's integer or characters, which sees it
  // first. A start outside the store, or a MAXPOS beyond its end, would have the readers take records that do
  // not exist: such a call, which only a fault of the program can make, is refused here before any record is
  // read, with a line of the two positions and the status that the reader of an integer gives for a position
  // that it may not read.
  if (start < 1 || start > std::ssize(records) || last > std::ssize(records)) {
    routine.say(R"(ZBNXPT2. STPOS=%i, MAXPOS=%i)", start, last);
    if (!routine.failed()) routine.internal_error("E-MAXPOS too small");
    return std::nullopt;
  }
  const TokenWord& first = at(records, start);
  // A record beyond MAXPOS with a tag of no token has no reader to refuse it; it is refused for its position
  // as those readers do, not judged by a tag that may not be read.
  if (start > last && kIntegerTags.find(first[0]) == std::string_view::npos &&
      kCharacterTags.find(first[0]) == std::string_view::npos) {
    routine.internal_error("E-MAXPOS too small");
    return std::nullopt;
  }
  StoredToken token;
  int used = 0;
  if (const std::size_t place = kIntegerTags.find(first[0]); place != std::string_view::npos) {
    token.kind = kIntegerKinds[place];
    const std::optional<int> value = zbnxti(records, start, last, first, used, status);
    if (routine.failed()) return std::nullopt;
    token.integer = *value;
    if (first[0] == 'J' || first[0] == 'j' || first[0] == 'n') {
      // The record behind the token is looked at for its tag even beyond MAXPOS: an offset token there is
      // refused by the reader of its integer, as any token beyond MAXPOS is. Where the record array ends with
      // the token there is no record behind it, and so no offset token: that is refused as a record behind it
      // that is not an offset is, rather than read from beyond the array.
      if (start + used > std::ssize(records) || at(records, start + used)[0] != 'o') {
        routine.internal_error("E-Expected offset");
        return std::nullopt;
      }
      int offset_used = 0;
      const std::optional<int> offset =
          zbnxti(records, start + used, last, at(records, start + used), offset_used, status);
      if (routine.failed()) return std::nullopt;
      token.offset = *offset;
      used += offset_used;
    }
  } else if (const std::size_t place = kCharacterTags.find(first[0]); place != std::string_view::npos) {
    token.kind = kCharacterKinds[place];
    if (!zbnxtc(records, start, last, first, buffer, token.characters, used, status)) {
      routine.trace();
      return std::nullopt;
    }
    token.count = static_cast<int>(token.characters.size());
    if (token.kind == "op") {
      token.op = token.characters;
      if (first[0] == 'X') {
        const std::string_view starts = first.view().substr(1, 3);
        // Looked up by groups of three: a search for the three characters anywhere in the text would also
        // find them across two groups ("SUV" in "RSUVSU") and turn a damaged record into RSUM. The 25 starts
        // that the token writer stores are each found at their own group either way.
        std::size_t group = 0;
        while (group < 25 && kLongOperatorStarts.substr(3 * group, 3) != starts) ++group;
        if (group == 25) {
          routine.internal_error({"E-Unexpected operator:", token.op.view()});
          return std::nullopt;
        }
        token.op = kLongOperators.substr(5 * group, 5);
      }
    }
  } else {
    routine.internal_error({"E-Unexpected next token: \"", first.view(), "\""});
    return std::nullopt;
  }
  token.next = start + used;
  return token;
}

}  // namespace

std::optional<StoredToken> zbnxpt2(std::span<const TokenWord> records, int start, int last, int buffer,
                                   Status& status) {
  const Routine routine("ZBNXPT2", status);
  // The token read and the texts of a refusal are strings made here: a lack of memory for one is this
  // reader's own allocation failure, reported under its name, and not an end of the run past its trace.
  std::optional<StoredToken> token;
  with_work_arrays(routine, [&] { token = read_token(records, start, last, buffer, routine); });
  if (status.failed()) return std::nullopt;
  return token;
}

std::optional<StoredToken> zbnxpt(std::span<const TokenWord> records, int start, int last, int buffer, Status& status) {
  const Routine routine("ZBNXPT", status);
  std::optional<StoredToken> token = zbnxpt2(records, start, last, buffer, status);
  if (routine.failed()) return std::nullopt;
  if (token->kind == "op") token->op = real_form(token->op);
  return token;
}

}  // namespace yarv

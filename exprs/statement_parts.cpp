#include "exprs/statement_parts.h"

#include <algorithm>
#include <array>

namespace yarv {
namespace {

constexpr std::array<std::string_view, 10> kGroupedOperators = {"ALL",  "VSUM", "RSUM", "RPROD", "MAXS",
                                                                 "MINS", "ISUM", "IPROD", "IMAXS", "IMINS"};

bool is_grouped(const OperatorCode& word) {
  return std::any_of(kGroupedOperators.begin(), kGroupedOperators.end(),
                     [&](std::string_view grouped) { return word == grouped; });
}

template <class T>
std::optional<T> table_entry(std::span<const T> table, int number) {
  if (number < 1 || number > std::ssize(table)) return std::nullopt;
  return table[static_cast<std::size_t>(number - 1)];
}

void check_element(std::string_view caller, int argument, const PartArgument& element,
                   const ExpressionTables& tables, const Routine& routine) {
  const std::int64_t sets = tables.numst >= 0 ? std::min<std::int64_t>(tables.numst, std::ssize(tables.stnm))
                                              : std::ssize(tables.stnm);
  if (element.set < 1 || element.set > sets) {
    routine.say(R"(\n ELSTN(%i)=%i is out of range.)", argument, element.set);
    if (routine.failed()) return;  // the line could not be shown: that failure passes up, not the refusal
    return routine.internal_error("E-ELSTN out of range");
  }
  const auto set = static_cast<std::size_t>(element.set - 1);
  // The tables of element kinds and sizes are read only within their lengths: a set beyond either is taken
  // as one of no kind and no elements and refused below, rather than read past the table.
  const bool writer = caller == "zuvel";
  const char wanted = writer ? 'f' : 'k';
  const char kind = set < tables.stelst.size() ? tables.stelst[set] : ' ';
  if (kind != wanted) {
    routine.say("tkint1=%i, stelst(tkint1)=%t", element.set, std::string(1, kind));
    routine.say(writer ? R"(\n Set '%t' does not have fixed elements.)"
                       : R"(\n Set '%t' does not have known elements.)",
                tables.stnm[set].view());
    if (routine.failed()) return;
    return routine.internal_error(writer ? "E-STELST not fixed" : "E-STELST not known");
  }
  const int size = set < tables.ssz.size() ? tables.ssz[set] : 0;
  if (element.integer < 1 || element.integer > size) {
    routine.say(R"(\n Element number %i is out of range for set '%t'.)", element.integer, tables.stnm[set].view());
    if (routine.failed()) return;
    routine.internal_error("E-IEINT(INDREC) out of range");
  }
}

std::optional<StatementPart> scan(std::string_view caller, std::span<const TokenWord> records, int start,
                                  int last, int mapping_room, std::string_view mapping_room_name,
                                  const ExpressionTables& tables, int buffer, const Routine& routine) {
  Status& status = routine.status();
  if (caller != "zuvel" && caller != "zgdq") {
    routine.internal_error({"E-unexpected caller: ", caller});
    return std::nullopt;
  }
  auto read = [&](int at) {
    std::optional<StoredToken> token = zbnxpt2(records, at, last, buffer, status);
    routine.trace();
    return token;
  };
  StatementPart part;
  std::optional<StoredToken> first = read(start);
  if (!first) return std::nullopt;
  part.token = *first;
  part.next = first->next;
  int arguments = 0;
  const std::string& kind = part.token.kind;
  if (kind == "in" || kind == "el" || kind == "mp") {
    part.token.kind = "ie";
    part.next = start;
    arguments = 1;
  } else if (kind == "op") {
    const bool grouped = is_grouped(part.token.op);
    if (grouped) {
      const std::optional<StoredToken> index = read(part.next);
      if (!index) return std::nullopt;
      if (index->kind != "in" && index->kind != "i*") {
        routine.internal_error("E-Index expected");
        return std::nullopt;
      }
      part.index = index->kind == "i*" ? -index->integer : index->integer;
      const std::optional<StoredToken> set = read(index->next);
      if (!set) return std::nullopt;
      if (set->kind != "st") {
        routine.internal_error("E-Set expected");
        return std::nullopt;
      }
      part.set = set->integer;
      part.next = set->next;
    }
    if (grouped || part.token.op == "BCE" || part.token.op == "BICE") {
      // A grouped operation has its inside behind it, so one that ends the stretch is refused by the reader.
      const std::optional<StoredToken> following = read(part.next);
      if (!following) return std::nullopt;
      part.condition = following->kind == "op" && following->op == "BCOND";
    }
    // Each call gives a part of its own, so the condition of any other operator is false rather than the one
    // of an earlier part; no caller reads it for such an operator.
    return part;
  } else if (kind == "rv") {
    arguments = part.token.integer <= 0 ? -part.token.integer
                                        : table_entry(tables.csnind, part.token.integer).value_or(-1);
  } else if (kind == "vv") {
    arguments = table_entry(tables.vcnind, part.token.integer).value_or(-1);
  } else if (kind == "$p") {
    arguments = 1;
  } else if (kind == "i*" && caller == "zgdq") {
    routine.internal_error("E-Index pointers not expected here");
    return std::nullopt;
  } else {
    return part;
  }
  // A coefficient or variable number outside the model's tables has no count of arguments there: refused.
  // This includes the variable one above the variable capacity, which the display would name "Zero": no
  // stored statement of this program names it, as they name only the model's own variables.
  if (arguments < 0) {
    routine.internal_error({"E-TKINT out of range"});
    return std::nullopt;
  }

  for (int argument = 1; argument <= arguments; ++argument) {
    PartArgument entry;
    std::optional<StoredToken> token = read(part.next);
    if (!token) return std::nullopt;
    while (token->kind == "mp") {
      ++entry.mappings;
      incpar(std::ssize(part.mappings) + 1, mapping_room, mapping_room_name, status);
      if (routine.failed()) return std::nullopt;
      part.mappings.push_back({token->integer, token->offset});
      token = read(token->next);
      if (!token) return std::nullopt;
    }
    entry.integer = token->integer;
    entry.offset = token->offset;
    part.next = token->next;
    if (token->kind == "in") {
      entry.type = 'i';
    } else if (token->kind == "i*") {
      entry.type = '*';
    } else if (token->kind == "el") {
      entry.type = 'e';
      const std::optional<StoredToken> set = read(part.next);
      if (!set) return std::nullopt;
      if (set->kind != "st") {
        routine.internal_error("E-Expect set following element");
        return std::nullopt;
      }
      entry.set = set->integer;
      part.next = set->next;
      check_element(caller, argument, entry, tables, routine);
      if (status.failed()) return std::nullopt;
    } else {
      routine.internal_error({"E-Unexpected TKTP1: ", token->kind});
      return std::nullopt;
    }
    part.arguments.push_back(entry);
  }
  if (kind == "$p") {
    const std::optional<StoredToken> set = read(part.next);
    if (!set) return std::nullopt;
    if (set->kind != "st") {
      routine.internal_error("E-Expect set for $POS");
      return std::nullopt;
    }
    part.set = set->integer;
    part.next = set->next;
  }
  return part;
}

}  // namespace

std::optional<StatementPart> zbnxt4(std::string_view caller, std::span<const TokenWord> records, int start,
                                    int last, int mapping_room, std::string_view mapping_room_name,
                                    const ExpressionTables& tables, int buffer, Status& status) {
  const Routine routine("ZBNXT4", status);
  // The part, its lists of arguments and mappings and the texts of a refusal are made here: a lack of memory
  // for one is the scanner's own allocation failure, reported under its name, and not an end of the run past
  // its trace.
  std::optional<StatementPart> part;
  with_work_arrays(routine, [&] {
    part = scan(caller, records, start, last, mapping_room, mapping_room_name, tables, buffer, routine);
  });
  if (status.failed()) return std::nullopt;
  return part;
}

std::optional<StatementPart> zbnxt3(std::string_view caller, std::span<const TokenWord> records, int start,
                                    int last, int mapping_room, std::string_view mapping_room_name,
                                    const ExpressionTables& tables, int buffer, Status& status) {
  const Routine routine("ZBNXT3", status);
  std::optional<StatementPart> part =
      zbnxt4(caller, records, start, last, mapping_room, mapping_room_name, tables, buffer, status);
  if (routine.failed()) return std::nullopt;
  if (part->token.kind == "op") part->token.op = real_form(part->token.op);
  return part;
}

}  // namespace yarv

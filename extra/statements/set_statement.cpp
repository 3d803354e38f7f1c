// The SET statement among the extra statements: sets with listed elements, a size, elements read from a
// file or intertemporal elements. The forms after "=" are in set_definitions.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "exprs/exprs.h"
#include "extra/internal/location.h"
#include "extra/internal/set_parser.h"
#include "files/files.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgtpei.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

constexpr int kNameWidth = 12;
constexpr int kStemWidth = 6;

}  // namespace

Token SetParser::peek() {
  zbssrp();
  Token next = zbsnt2(status());
  zbsrrp(status());
  return next;
}

std::string_view SetParser::state_message() const {
  switch (state) {
    case 1: return qualifier ? "Expecting set name." : "Expecting set name or '('.";
    case 2:
      if (maximum) return "Expecting 'SIZE'.";
      return label ? "Expecting 'MAXIMUM', 'SIZE' or '('." : "Looking for information, 'MAXIMUM', 'SIZE' or '('.";
    case 3: return maximum ? "Expecting set maximum size." : "Expecting set size.";
    case 4:
      return count == 0 ? R"m(Expecting a set element name [or ")" if defining empty set].)m"
                        : "Expecting a set element name.";
    case 5: return "Expecting ',' or '-' or ')' as part of list of fixed set elements.";
    case 7:
      if (sttp(st) == 'n')
        return maximum ? "Expecting 'SIZE <coef>' or 'READ ELEMENTS FROM ...'."
                       : "Expecting ';' or 'READ ELEMENTS FROM ...'.";
      return maximum ? "Expecting '(', 'SIZE <coef>' or 'READ ELEMENTS FROM ...'."
                     : "Expecting '(', ';' or 'READ ELEMENTS FROM ...'.";
    case 8: return "Expecting integer coefficient name.";
    case 20: return R"(Expecting ";" to end a SET statement.)";
    case 22: return "Expecting a SET qualifier 'INTERTEMPORAL' or 'NON_INTERTEMPORAL'.";
    case 23: return R"m(Expecting ")" to end SET qualifier.)m";
    case 31: return "Expecting intertemporal element stem.";
    case 32: return "Expecting '[' as part of intertemporal element specification.";
    case 33:
      return sign_given || coefficient_given ? "Expecting integer as part of intertemporal element."
                                             : "Expecting coefficient or integer as part of intertemporal element.";
    case 34:
      return integer_given ? "Expecting ']' as part of intertemporal element specification."
                           : "Expecting '+', '-' or ']' as part of intertemporal element.";
    case 35:
      return on_last ? "Expecting ')' as part of intertemporal element specification."
                     : "Expecting '-' or ')' as part of intertemporal element specification.";
    case 41: return "Expecting first set name as part of set complement statement.";
    case 42: return R"(Expecting "x", "ranked" or ";"  in set product/ranked/equality.)";
    case 43: return "Expecting second set name as part of set product statement.";
    case 44: return R"(Expecting "UP" or "DOWN" as part of Set Ranked statement.)";
    case 46: return "Expecting Coefficient or Variable name as part of Set Ranked statement.";
    case 51: return "Expecting set name or element or ( as part of set expression.";
    case 52: return "Expecting set operator or ) as part of set expression.";
    default: return {};
  }
}

// An unexpected token ends the parse.
void SetParser::unexpected(const Token& token) {
  if (token.kind == 'f') ended = true;
  if (state == 12 || state == 13 || state == 45) return;
  const std::string_view message = state_message();
  if (message.empty()) return routine.internal_error("E-Unexpected message state");
  if (token.kind != 'e') zbsse2(token.position, status());
  if (ok()) say_both(routine, "%s", std::string(message));
}

void SetParser::set_name(const Token& token) {
  std::string message;
  // The name is a word of the tokeniser, which after its first character holds only letters, digits, "_" and
  // "@": the checker need not test those characters again (nor for the elements below).
  const bool legal = qvchname("set", token.text, false, message, status());
  if (!ok()) return;
  if (!legal) syntax(token.position, R"( %t)", message);
  for (int set = 1; set <= numst && ok(); ++set) {
    if (icceq2(stnm(set).trimmed(), token.text)) {
      semantic(token.position, R"( This has already been used as a set.)");
      break;
    }
  }
  stnm(st) = std::string_view(token.text).substr(0, kNameWidth);
}

void SetParser::size(const Token& token) {
  if (token.length >= 10) {
    syntax(token.position, R"( Set sizes are restricted to %i characters.)", 9);
    szub(st) = 0;
    return;
  }
  const int value = qvchti(token.text, status());
  if (!ok()) return;
  if (value == 0) semantic(token.position, R"( At present, size zero is not allowed.)");
  szub(st) = value;
}

// The tests of a coefficient that gives a size or an index: an integer parameter without arguments.
bool SetParser::integer_coefficient(const Token& token, int found) {
  if (dqinc1::cstp(found) != 'i')
    semantic(token.position, R"( This is not an integer coefficient.)");
  else if (dqinc1::csnind(found) != 0)
    semantic(token.position, R"( Set size coefficients must have no arguments.)");
  else if (dqinc1::csdif(found) != 0 && zbsdec::dfpostsim != 'y')
    semantic(token.position, R"( Set size coefficients must be parameters.)");
  return ok();
}

void SetParser::size_coefficient(const Token& token) {
  int found = 0;
  for (int cs = 1; cs <= dqinc1::numcs; ++cs) {
    if (icceq2(dqinc1::csnam(cs).trimmed(), token.text)) {
      found = cs;
      break;
    }
  }
  if (found == 0) return semantic(token.position, R"( Unknown coefficient.)");
  result.szcn = found;
  integer_coefficient(token, found);
}

void SetParser::store_element(std::string_view name) {
  ++count;
  std::string record(name.substr(0, kNameWidth));
  record.resize(kNameWidth, ' ');
  if (units1.eltun > 0) {
    zbptrc(units1.eltun, zgtpei.tpstel + count, record, status());
  } else {
    // Without the element file the names would go to the caller's table, which has room for one name and
    // which nothing reads afterwards: only that room is checked.
    incpar(count, 1, "MMEL", status());
  }
  previous = std::string(name.substr(0, kNameWidth));
}

// The names between the previous one and this one, which share a stem followed by numbers.
void SetParser::element_range(std::string_view last) {
  const std::string_view first = previous;
  std::size_t common = 0;
  while (common < first.size() && common < last.size() && first[common] == last[common]) ++common;
  if (common == 0)
    return semantic(range_position, R"( Element names before and after this have no common stem.)");
  while (common > 0 && qvisdg(first[common - 1])) --common;
  if (common >= first.size() || common >= last.size()) {
    return semantic(range_position,
                    R"( Expected at least one digit after common stem in names\x before and after this.)");
  }
  const std::string_view stem = first.substr(0, common);
  const std::string_view digits1 = first.substr(common);
  const std::string_view digits2 = last.substr(common);
  if (!std::ranges::all_of(digits1, qvisdg) || !std::ranges::all_of(digits2, qvisdg)) {
    return semantic(range_position,
                    R"( Expected digits only after common stem in names\x before and after this.)");
  }
  // Mends a wrong range: numbers of 10 or more digits would overflow, and the range would then be refused
  // for the wrong reason or made with a huge count of elements.
  if (digits1.size() > 9 || digits2.size() > 9) {
    return semantic(range_position, R"( Set sizes are restricted to %i characters.)", 9);
  }
  const int n1 = qvchti(digits1, status());
  const int n2 = qvchti(digits2, status());
  if (!ok()) return;
  if (n1 >= n2) {
    return semantic(range_position,
                    R"( After the common stem, expected first integer to be less\x than the second.)");
  }
  const std::size_t d1 = digits1.size();
  const std::size_t d2 = digits2.size();
  if (d2 < d1 || (d2 > d1 && ((digits1.front() == '0' && d1 >= 2) || digits2.front() == '0'))) {
    semantic(range_position, R"( Digits before and after the common stem do not match.)");
    std::string hint = concat("   Expected '", stem, std::to_string(n1), " - ", stem, std::to_string(n2), "'");
    const std::string plain = std::to_string(n1);
    if (plain.size() < std::to_string(n2).size()) {
      hint += concat(" or '", stem, std::string(std::to_string(n2).size() - plain.size(), '0'), plain, " - ",
                     stem, std::to_string(n2), "'");
    }
    if (ok()) say_both(routine, "%s", hint.substr(0, 75));
    return;
  }
  for (int n = n1 + 1; n <= n2 && ok(); ++n) {
    std::string number = std::to_string(n);
    if (d1 == d2 && number.size() < d1) number.insert(0, d1 - number.size(), '0');
    store_element(concat(stem, number));
  }
}

void SetParser::element(const Token& token) {
  std::string message;
  const bool legal = qvchname("set element", token.text, false, message, status());
  if (!ok()) return;
  if (!legal) syntax(token.position, R"( %t)", message);
  if (range) {
    range = false;
    element_range(token.text);
  } else {
    store_element(token.text);
  }
}

void SetParser::end_of_list() {
  szub(st) = count;
  if (!comma) return;
  // The list is as long as the statement's list of elements, which one range can make very long: a lack of
  // memory for it is this statement's allocation failure.
  std::vector<std::string> names;
  std::vector<std::string_view> views;
  if (!make_work_vector(routine, names, count, std::string(kNameWidth, ' '))) return;
  if (!make_work_vector(routine, views, count)) return;
  // Without the element file every name but the first has already been refused for want of room.
  for (int k = 1; k <= count && ok(); ++k) {
    if (units1.eltun <= 0) break;
    zbgtrc(units1.eltun, zgtpei.tpstel + k, names[k - 1], status());
    names[k - 1] = std::string(trimmed(names[k - 1]));
    views[k - 1] = names[k - 1];
  }
  if (!ok()) return;
  const auto duplicate = qvcda("first", views, true, status());
  if (!ok() || !duplicate) return;
  semantic(zbsdec::rdcpos,
           R"( The same name (ignoring case) "%t" has been used for\x\n  element numbers %i and %i in this set.)",
           names[duplicate->first_position - 1], duplicate->first_position, duplicate->duplicate_position);
}

// After "(" in state 2: the element list of an intertemporal set begins with a stem and "[".
bool SetParser::intertemporal_list_follows() {
  zbssrp();
  const Token stem = zbsnt2(status());
  const Token bracket = ok() ? zbsnt2(status()) : Token{};
  zbsrrp(status());
  return ok() && stem.kind == 'n' && bracket.kind == 'o' && bracket.text == "[";
}

void SetParser::stem(const Token& token) {
  std::string text = token.text;
  if (std::ssize(text) > kStemWidth) {
    syntax(token.position, R"( Intertemporal element stem names are \xrestricted to %i characters.)", kStemWidth);
    text.resize(kStemWidth);
  }
  if (!ok()) return;
  if (!on_last) {
    first_stem = text;
  } else if (!icceq2(text, first_stem)) {
    semantic(token.position, R"( Intertemporal elements stems are different.)");
  }
}

// A coefficient in the index of an intertemporal element: the start or end code.
void SetParser::index_coefficient(const Token& token) {
  coefficient_given = true;
  const ModelName found = zbsmcv(token.text, status());
  if (!ok()) return;
  if (found.kind == 'v') return semantic(token.position, R"( Variables are not expected here.)");
  if (found.kind != 'c') return semantic(token.position, R"( Unknown coefficient.)");
  if (zbsdec::currentpostsim != 'y' && found.postsim == 'y') {
    return semantic(token.position,
                    R"( This coefficient "%t" is a Postsim one, so is\x  only allowed in Postsim statements.)",
                    dqinc1::csnam(found.number));
  }
  (on_last ? result.iecn : result.iscn) = found.number;
  (on_last ? result.iein : result.isin) = 0;
  integer_coefficient(token, found.number);
}

void SetParser::index_integer(const Token& token) {
  integer_given = true;
  // Mends a wrong count of elements: an index of 10 or more digits would overflow, or give a set of billions
  // of elements; it is refused as a size of that length is.
  if (token.length >= 10) {
    syntax(token.position, R"( Set sizes are restricted to %i characters.)", 9);
    return;
  }
  const int value = qvchti(token.text, status());
  if (!ok()) return;
  (on_last ? result.iein : result.isin) = sign * value;
  if (!coefficient_given) (on_last ? result.iecn : result.iscn) = 0;
}

// At the ")" of stem[index] - stem[index]: a fixed number of elements, or one known only in the run.
void SetParser::end_of_intertemporal_list() {
  if (!zbsdec::qvok) return;
  if (!on_last) {
    result.iecn = result.iscn;
    result.iein = result.isin;
  }
  const std::int64_t elements = std::int64_t{result.iein} - result.isin + 1;
  if (result.source == 'f') {
    if (result.iecn != result.iscn) {
      semantic(zbsdec::rdcpos,
               R"( Set size fixed but not a fixed number of elements.\x\n  [ Use 'MAXIMUM SIZE', not 'SIZE'. ])");
    } else if (elements != szub(st)) {
      semantic(zbsdec::rdcpos, R"( Number of elements %i does not agree with set size %i \xspecified.)",
               static_cast<int>(std::clamp<std::int64_t>(elements, machine::min_int, machine::max_int)), szub(st));
    }
  } else if (result.iscn < 0 || result.iscn != result.iecn) {
    result.source = 'i';
  } else {
    result.source = 'f';
    // Indices have at most 9 digits, so the count fits; a negative one leaves the set empty.
    if (!maximum) {
      szub(st) = static_cast<int>(elements);
    } else if (elements != szub(st)) {
      semantic(zbsdec::rdcpos,
               R"( The fixed number %i of elements does not agree with the\x\n  MAXIMUM SIZE %i specified. \x)"
               R"([ Use just 'SIZE', not 'MAXIMUM SIZE'. ])",
               static_cast<int>(elements), szub(st));
    }
  }
  if (!zbsdec::qvok || !ok()) return;
  stelst(st) = 'i';
  result.stem = first_stem;
}

void SetParser::complete() {
  if (!zbsdec::qvok) return;
  if (sttp(st) == 'i') {
    const bool accepted = stelst(st) == '=' ||
                          (result.source == 'f' && (stelst(st) == 'f' || stelst(st) == 'i')) ||
                          (result.source == 'i' && stelst(st) == 'i');
    if (!accepted) {
      semantic(zbsdec::rdcpos,
               R"( Intertemporal sets must have fixed elements or intertemporal elements.\n\x)"
               R"(  Fixed elements should be specified as in case (1) of the reference\n  given here.\x)"
               R"( Intertemporal elements should be specified as in case (5)\n  of the reference given here.)");
      if (ok()) qvmanref::manreftt("qvd2.3.1", "[See Section 3.1 of QVD-2.]", status());
      return;
    }
  }
  for (const int csno : {result.szcn, result.iscn, result.iecn}) {
    if (csno >= 1 && dqinc1::csow(csno)) {
      semantic(zbsdec::rdcpos, R"( Coefficient '%t' cannot be used %s\x\n  an "extra" set since it is not in memory.)",
               dqinc1::csnam(csno), "in the definition of");
      if (!ok()) return;
    }
  }
  if (zbsdec::qvok && result.definition == 'e') record_expression();
  if (zbsdec::qvok && ok()) commit_relations();
  if (!zbsdec::qvok || !ok()) return;
  ++numst;
  if (szub(st) < 0) szub(st) = 0;
  if (stelst(st) == 'f' || (stelst(st) == 'i' && !zgprei.dopre)) {
    elad(st) = zgtpei.tpstel + 1;
    // The names of intertemporal elements are made in the run; until then their records are blank, so that
    // the element file has every record that it counts.
    for (int k = 1; stelst(st) == 'i' && units1.eltun > 0 && k <= szub(st) && ok(); ++k)
      zbptrc(units1.eltun, zgtpei.tpstel + k, std::string(kNameWidth, ' '), status());
    zgtpei.tpstel += szub(st);
  }
  if (complement) after_count_grown();
}

// Returns the next state; 0 ends the parse (after a message), -1 for an unexpected token.
int SetParser::step(const Token& token) {
  const bool punctuation = token.kind == 'o';
  const auto is = [&](std::string_view text) { return punctuation && token.text == text; };
  const auto is_word = [&](std::string_view word) { return token.kind == 'n' && icceq2(token.text, word); };
  switch (state) {
    case 1:
      if (is("(") && !qualifier) return 22;
      if (token.kind == 'n' || token.kind == 'd') {
        set_name(token);
        return 2;
      }
      if (punctuation) {
        syntax(token.position, R"( %t is reserved as an operator.\x It cannot be used as a SET name.)",
               token.text);
        if (ok()) qvmanref::manreftt("qvd2.4.2.1", "[See Section 4.2.1 of QVD-2.]", status());
        return 0;
      }
      return -1;
    case 2:
      // After MAXIMUM a name must follow, and it is taken as any name here is taken.
      if (maximum && token.kind != 'n') return -1;
      if (token.kind == 'i') {
        if (label) {
          syntax(token.position, R"( More than one lot of information given.\x  All but the first are ignored.)");
        } else {
          label = true;
          stlb(st) = std::string_view(token.text).substr(0, 80);
        }
        return 2;
      }
      if (is_word("SIZE")) {
        if (!maximum) result.source = 'f';
        return 3;
      }
      if (is_word("MAXIMUM")) {
        maximum = true;
        return 2;
      }
      if (token.kind == 'n') return hand_on(token, 7);
      if (is("(")) {
        if (sttp(st) == 'i' && intertemporal_list_follows()) return hand_on(token, 7);
        if (!ok()) return 0;
        result.source = 'f';
        stelst(st) = 'f';
        count = 0;
        return 4;
      }
      if (is("=")) return after_equals();
      return -1;
    case 3:
      if (token.kind == 'd') {
        size(token);
        return 7;
      }
      if (token.kind == 'r') {
        syntax(token.position, R"( Set sizes cannot contain a decimal point.)");
        return 0;
      }
      if (token.kind == 'n') {
        result.source = 'c';
        return hand_on(token, 8);
      }
      return -1;
    case 4:
      if (token.kind == 'n' || token.kind == 'd' ||
          (punctuation && std::ranges::all_of(token.text, [](char c) {
             return std::isalpha(static_cast<unsigned char>(c)) != 0;
           }))) {
        element(token);
        return 5;
      }
      if (is(")") && count == 0) {
        szub(st) = 0;
        return 20;
      }
      return -1;
    case 5:
      if (is(",")) {
        comma = true;
        return 4;
      }
      if (is("-")) {
        range = true;
        range_position = token.position;
        return 4;
      }
      if (is(")")) {
        end_of_list();
        return 20;
      }
      return -1;
    case 7:
      if (is(";") && sttp(st) == 'n' && !maximum) {
        complete();
        return 0;
      }
      if (is_word("READ")) {
        if (sttp(st) == 'i') {
          syntax(token.position, R"( "READ ELEMENTS" is not allowed for intertemporal sets.)");
          if (ok()) qvmanref::manreftt("qvd2.3.1", "[See Section 3.1 of QVD-2.]", status());
          return 0;
        }
        stelst(st) = 'r';
        if (result.source != 'f') result.source = 'e';
        return 12;
      }
      if (is_word("SIZE") && maximum) {
        result.source = 'c';
        return 8;
      }
      if (is("(") && sttp(st) == 'i') return 31;
      return -1;
    case 8:
      if (token.kind == 'n') {
        size_coefficient(token);
        return 20;
      }
      return -1;
    case 12:
      if (!zbsxw(token, "ELEMENTS", status())) return 0;
      return 13;
    case 20:
      if (is(";")) {
        if (depth != 0) syntax(token.position, R"( Bracket mismatch problem in set expression.)");
        if (ok()) complete();
        return 0;
      }
      return -1;
    case 22:
      if (token.kind != 'n') return -1;
      if (icceq2(token.text, "INTERTEMPORAL"))
        sttp(st) = 'i';
      else if (icceq2(token.text, "NON_INTERTEMPORAL"))
        sttp(st) = 'n';
      else {
        sttp(st) = 'u';
        semantic(token.position, R"( Unexpected SET qualifier. Expected 'INTERTEMPORAL' or\x 'NON_INTERTEMPORAL'.)");
      }
      qualifier = true;
      return 23;
    case 23: return is(")") ? 1 : -1;
    case 31:
      if (token.kind != 'n') return -1;
      stem(token);
      return 32;
    case 32:
      if (!is("[")) return -1;
      sign = 1;
      sign_given = integer_given = coefficient_given = false;
      return 33;
    case 33:
      if (token.kind == 'n' && !sign_given && !coefficient_given) {
        index_coefficient(token);
        return 34;
      }
      if (token.kind == 'd' && !integer_given) {
        index_integer(token);
        return 34;
      }
      if (is("-") && !sign_given) {
        sign = -1;
        sign_given = true;
        return 33;
      }
      return -1;
    case 34:
      if (is("]")) return 35;
      if ((is("+") || is("-")) && !integer_given) {
        sign = is("+") ? 1 : -1;
        sign_given = true;
        return 33;
      }
      return -1;
    case 35:
      if (is("-") && !on_last) {
        on_last = true;
        return 31;
      }
      if (is(")")) {
        end_of_intertemporal_list();
        return 20;
      }
      return -1;
    default:
      if (state >= 41 && state <= 52) return definition_step(token);
      // Only the states above are ever entered; another is a fault of this parser.
      routine.internal_error("E-Unexpected state");
      return 0;
  }
}

// The same token goes to another state.
int SetParser::hand_on(const Token& token, int next) {
  state = next;
  return step(token);
}

// The elements are read from a header, as a subset's element numbers are, so a text file is refused here. The
// reader of the statement would let a text file pass; the run would then stop at the read, after the extra
// statements had been accepted, so the statement is refused when it is checked instead.
void SetParser::file_clause(Token token) {
  Location location{.kind = 'r', .header_array = true};
  while (ok()) {
    // The end of the text goes to the clause too, which says what it expected there.
    if (token.kind == 'f') ended = true;
    const LocationStep taken = zbsloc(location, token, status());
    if (!ok() || taken.error) return;
    if (taken.complete) {
      result.elfn = location.file;
      result.elhd = location.header;
      state = 20;
      if (!taken.consumed) {
        run_from(token);
        return;
      }
      break;
    }
    token = zbsnt2(status());
  }
  if (ok()) run_from(zbsnt2(status()));
}

void SetParser::run_from(Token token) {
  while (ok()) {
    if (state == 13) return file_clause(token);
    // In every state, also where a word reader reports the fault (after READ).
    if (token.kind == 'f') ended = true;
    const int next = step(token);
    if (!ok() || next == 0) return;
    if (next < 0) return unexpected(token);
    state = next;
    token = zbsnt2(status());
  }
}

// Semantic checking is always on (word 4 of pflgl) and a size is never required (rqszub) while the extra
// statements are checked, and they are the only statements that this parser reads: so every look-up and
// recording below is made without testing the one, and the forms that the other would refuse are accepted.
bool zbsst(SetParse& parse, Status& status) {
  const Routine routine("ZBSST", status);
  parse = {};
  // The driver has made room in the set table for the new entry.
  const int st = numst + 1;
  stnm(st) = "";
  elad(st) = 0;
  szub(st) = 0;
  stelst(st) = 'u';
  stlb(st) = "";
  sttp(st) = 'n';
  zbsdec::currentpostsim = zbsdec::dfpostsim;
  if (numst >= zgbas1::dimntermssetexp) {
    // The two lines of counts are made on the heap: a lack of memory for them is this routine's allocation
    // failure, as it is in the parse below.
    with_work_arrays(routine, [&] {
      routine.say("NUMST=%i, DimNTermsSetExp=%i", numst, zgbas1::dimntermssetexp);
      // Before the first statement group there is no earlier type to show.
      routine.say(R"(NUMIG=%i, IGTP(NUMIG-1)="%t")", numig, numig >= 2 ? igtp(numig - 1).view() : "");
    });
    if (!routine.failed()) routine.internal_error("E-DimNTermsSetExp is too small");
    return true;
  }
  if (numst >= zgbas1::dimnumsetsingleton) {
    routine.internal_error("E-DimNumSetSingleton is too small");
    return true;
  }
  zgbas1::ntermssetexp(st) = 0;
  zgbas1::numsetsingleton(st) = 0;
  const int numss0 = numss;
  const int numig0 = numig;
  SetParser parser{routine, parse, st};
  // The parser keeps the terms of a set expression, its quoted elements and the relations implied in lists
  // that grow, and makes texts of names: a lack of memory for one is this statement's allocation failure,
  // reported under its name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] { parser.run_from(zbsnt2(status)); });
  if (routine.failed()) return true;
  if (!zbsdec::qvok && (numst != st - 1 || numss != numss0 || numig != numig0)) {
    routine.internal_error("E-Must not increase NUMST/SS/IG if GPOK is false");
  }
  return !parser.ended;
}

}  // namespace yarv

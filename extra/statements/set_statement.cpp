// The SET statement among the extra statements: sets with listed elements, a size, or elements read from a
// file.
#include <algorithm>
#include <string>
#include <vector>

#include "extra/internal/location.h"
#include "extra/internal/set_parse.h"
#include "files/files.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgtpei.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

constexpr int kNameWidth = 12;

struct SetParser {
  const Routine& routine;
  SetParse& result;
  int st;  // the new entry
  int state = 1;
  int count = 0;
  std::string previous;
  bool range = false;
  int range_position = 0;
  bool comma = false;
  bool maximum = false;
  bool label = false;
  bool qualifier = false;
  bool ended = false;  // the text ended inside the statement

  Status& status() const { return routine.status(); }
  bool ok() const { return !status().failed(); }

  template <class... Arguments>
  void semantic(int position, std::string_view format, const Arguments&... arguments) {
    zbsme2(position, status());
    if (ok()) say_both(routine, format, arguments...);
  }

  template <class... Arguments>
  void syntax(int position, std::string_view format, const Arguments&... arguments) {
    zbsse2(position, status());
    if (ok()) say_both(routine, format, arguments...);
  }

  std::string_view state_message() const {
    switch (state) {
      case 1: return qualifier ? "Expecting set name." : "Expecting set name or '('.";
      case 2:
        if (maximum) return "Expecting 'SIZE'.";
        return label ? "Expecting 'MAXIMUM', 'SIZE' or '('."
                     : "Looking for information, 'MAXIMUM', 'SIZE' or '('.";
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
      default: return {};
    }
  }

  // An unexpected token ends the parse.
  void unexpected(const Token& token) {
    if (token.kind == 'f') ended = true;
    if (state == 12 || state == 13) return;
    const std::string_view message = state_message();
    if (message.empty()) return routine.internal_error("E-Unexpected message state");
    if (token.kind != 'e') zbsse2(token.position, status());
    if (ok()) say_both(routine, "%s", std::string(message));
  }

  void set_name(const Token& token) {
    std::string message;
    const bool legal = qvchname("set", token.text, true, message, status());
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

  void size(const Token& token) {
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

  void size_coefficient(const Token& token) {
    int found = 0;
    for (int cs = 1; cs <= dqinc1::numcs; ++cs) {
      if (icceq2(dqinc1::csnam(cs).trimmed(), token.text)) {
        found = cs;
        break;
      }
    }
    if (found == 0) return semantic(token.position, R"( Unknown coefficient.)");
    result.szcn = found;
    if (dqinc1::cstp(found) != 'i')
      semantic(token.position, R"( This is not an integer coefficient.)");
    else if (dqinc1::csnind(found) != 0)
      semantic(token.position, R"( Set size coefficients must have no arguments.)");
    else if (dqinc1::csdif(found) != 0 && zbsdec::dfpostsim != 'y')
      semantic(token.position, R"( Set size coefficients must be parameters.)");
  }

  void store_element(std::string_view name) {
    ++count;
    std::string record(name.substr(0, kNameWidth));
    record.resize(kNameWidth, ' ');
    if (units1.eltun > 0) {
      zbptrc(units1.eltun, zgtpei.tpstel + count, record, status());
    } else {
      incpar(count, 1, "MMEL", status());
    }
    previous = std::string(name);
  }

  // The names between the previous one and this one, which share a stem followed by numbers.
  void element_range(std::string_view last) {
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
      std::string hint =
          concat("   Expected '", stem, std::to_string(n1), " - ", stem, std::to_string(n2), "'");
      const std::string plain = std::to_string(n1);
      if (plain.size() < std::to_string(n2).size()) {
        hint += concat(" or '", stem, std::string(std::to_string(n2).size() - plain.size(), '0'), plain,
                       " - ", stem, std::to_string(n2), "'");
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

  void element(const Token& token) {
    std::string message;
    const bool legal = qvchname("set element", token.text, true, message, status());
    if (!ok()) return;
    if (!legal) syntax(token.position, R"( %t)", message);
    if (range) {
      range = false;
      element_range(token.text);
    } else {
      store_element(token.text);
    }
  }

  void end_of_list() {
    szub(st) = count;
    if (!comma || count < 2) return;
    std::vector<std::string> names(count);
    for (int k = 1; k <= count && ok(); ++k) {
      if (units1.eltun <= 0) break;
      names[k - 1].resize(kNameWidth);
      zbgtrc(units1.eltun, zgtpei.tpstel + k, names[k - 1], status());
      names[k - 1] = std::string(trimmed(names[k - 1]));
    }
    if (!ok()) return;
    const std::vector<std::string_view> views = views_of(names);
    const auto duplicate = qvcda("first", views, true, status());
    if (!ok() || !duplicate) return;
    semantic(
        zbsdec::rdcpos,
        R"( The same name (ignoring case) "%t" has been used for\x\n  element numbers %i and %i in this set.)",
        names[duplicate->first_position - 1], duplicate->first_position, duplicate->duplicate_position);
  }

  // After "(" in state 2: the element list of an intertemporal set begins with a stem and "[".
  bool intertemporal_list_follows() {
    zbssrp();
    const Token stem = zbsnt2(status());
    const Token bracket = ok() ? zbsnt2(status()) : Token{};
    zbsrrp(status());
    return ok() && stem.kind == 'n' && bracket.kind == 'o' && bracket.text == "[";
  }

  void complete() {
    if (!zbsdec::qvok) return;
    if (sttp(st) == 'i' && !(result.source == 'f' && (stelst(st) == 'f' || stelst(st) == 'i'))) {
      semantic(zbsdec::rdcpos,
               R"( Intertemporal sets must have fixed elements or intertemporal elements.\n\x)"
               R"(  Fixed elements should be specified as in case (1) of the reference\n  given here.)");
      if (ok())
        say_both(
            routine,
            R"( Intertemporal elements should be specified as in case (5)\n  of the reference given here.)");
      if (ok()) qvmanref::manreftt("qvd2.3.1", "[See Section 3.1 of QVD-2.]", status());
      return;
    }
    if (result.szcn >= 1 && dqinc1::csow(result.szcn)) {
      semantic(zbsdec::rdcpos,
               R"( Coefficient '%t' cannot be used %s\x\n  an "extra" set since it is not in memory.)",
               dqinc1::csnam(result.szcn), "in the definition of");
    }
    if (!zbsdec::qvok || !ok()) return;
    ++numst;
    if (szub(st) < 0) szub(st) = 0;
    if (stelst(st) == 'f' || (stelst(st) == 'i' && !zgprei.prelim)) {
      elad(st) = zgtpei.tpstel + 1;
      zgtpei.tpstel += szub(st);
    }
  }

  // Returns the next state; 0 ends the parse (after a message), -1 for an unexpected token.
  int step(const Token& token) {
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
          syntax(token.position, R"( %t is reserved as an operator.\x\n It cannot be used as a SET name.)",
                 token.text);
          if (ok()) qvmanref::manreftt("qvd2.4.2.1", "[See Section 4.2.1 of QVD-2.]", status());
          return 0;
        }
        return -1;
      case 2:
        if (token.kind == 'i' && !maximum) {
          if (label) {
            syntax(token.position,
                   R"( More than one lot of information given.\x\n  All but the first are ignored.)");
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
        if (is_word("MAXIMUM") && !maximum) {
          maximum = true;
          return 2;
        }
        if (maximum) return -1;
        if (token.kind == 'n') return hand_on(token, 7);
        if (is("(")) {
          if (intertemporal_list_follows()) {
            not_built("zbsst (intertemporal elements)", status());
            return 0;
          }
          result.source = 'f';
          stelst(st) = 'f';
          count = 0;
          return 4;
        }
        if (is("=")) return defined_from_other_sets();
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
        if (is(")") && count == 0 && !range) {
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
        if (is("(") && sttp(st) == 'i') {
          not_built("zbsst (intertemporal elements)", status());
          return 0;
        }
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
          complete();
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
          semantic(token.position,
                   R"( Unexpected SET qualifier. Expected 'INTERTEMPORAL' or\x 'NON_INTERTEMPORAL'.)");
        }
        qualifier = true;
        return 23;
      case 23: return is(")") ? 1 : -1;
      default: routine.internal_error("E-Unexpected state"); return 0;
    }
  }

  // After "=": a copy of another set or the product of two. Ranked sets and set expressions are still to come.
  int defined_from_other_sets() {
    zbssrp();
    const Token open = zbsnt2(status());
    const Token all = ok() ? zbsnt2(status()) : Token{};
    const Token comma = ok() ? zbsnt2(status()) : Token{};
    zbsrrp(status());
    if (!ok()) return 0;
    if (open.kind == 'o' && open.text == "(" && all.kind == 'n' && icceq2(all.text, "ALL") &&
        comma.kind == 'o' && comma.text == ",") {
      semantic(open.position,
               R"( At present, sets defined by %s\x\n  allowed in "extra" statements (that is, those on %s).)",
               "a condition are not", "a Command file");
      return 0;
    }
    const Token first = zbsnt2(status());
    if (!ok()) return 0;
    if (first.kind == 'e') return 0;
    if (first.kind == 'n') {
      zbssrp();
      const Token next = zbsnt2(status());
      zbsrrp(status());
      if (!ok()) return 0;
      if (next.kind == 'o' && next.text == ";") {
        copy_of(first);
        state = 20;
        return ok() ? 20 : 0;
      }
      if (next.kind == 'n' && icceq2(next.text, "x")) return product_of(first);
    }
    if (first.kind == 'n' || first.kind == 'q' || (first.kind == 'o' && first.text == "(")) {
      not_built("zbsst (sets defined from other sets)", status());
      return 0;
    }
    if (first.kind == 'f') ended = true;
    syntax(first.position, R"(Expecting first set name as part of set complement statement.)");
    return 0;
  }

  // set1 x set2: the pairs of their elements.
  int product_of(const Token& token) {
    const int first = zbsmst(token, status());
    if (!ok()) return 0;
    zbsnt2(status());  // the "x"
    if (!ok()) return 0;
    result.definition = 'p';
    if (first > 0 && sttp(first) == 'i')
      semantic(token.position, R"( Intertemporal sets are not allowed in SET\x\n   union/interesct/prod/complement/ranked statements.)");
    if (ok() && qualifier && sttp(st) == 'i')
      semantic(token.position, R"m( The set qualifier "(INTERTEMPORAL)" is not allowed in SET\x\n   union/interesct/prod/complement/ranked statements.)m");
    if (!ok()) return 0;
    const Token other = zbsnt2(status());
    if (!ok() || other.kind == 'e') return 0;
    if (other.kind != 'n') {
      if (other.kind == 'f') ended = true;
      syntax(other.position, R"(Expecting second set name as part of set product statement.)");
      return 0;
    }
    const int second = zbsmst(other, status());
    if (!ok()) return 0;
    result.iscn = result.iecn = -140;
    result.isin = first;
    result.iein = second;
    if (!zbsdec::qvok || first <= 0 || second <= 0) return 20;
    result.source = 'p';
    szub(st) = std::max(0, szub(first) * szub(second));
    sttp(st) = 'n';
    if (stelst(first) == 'f' && stelst(second) == 'f') {
      stelst(st) = 'f';
      const std::string first_name(stnm(first).trimmed()), second_name(stnm(second).trimmed());
      const ProductOutcome outcome =
          zgelpr(units1.eltun, {first_name, elad(first), szub(first)}, {second_name, elad(second), szub(second)},
                 zgtpei.tpstel + 1, status());
      if (!ok()) return 0;
      if (!outcome.ok) {
        semantic(other.position,
                 R"( Unable to allocate names for elements of Set product.\x\n [Problem occurs with element "%t" (number %i) of first\x\n   set, and element "%t" (number %i) of second set.])",
                 outcome.first_element, outcome.first_number, outcome.second_element, outcome.second_number);
      }
    } else {
      stelst(st) = stelst(first) == 'u' || stelst(second) == 'u' ? 'u' : 'p';
    }
    return ok() ? 20 : 0;
  }

  void copy_of(const Token& token) {
    const int other = zbsmst(token, status());
    if (!ok()) return;
    result.definition = '=';
    result.elfn = 0;
    result.elhd = "    ";
    if (other <= 0) return;
    if (sttp(other) == 'i') {
      if (qualifier && sttp(st) == 'i') {
        semantic(token.position,
                 R"( Set statments of the form %t\x\n   where set2 is an intertemporal set are not allowed.)",
                 R"("SET (INTERTEMPORAL) set1 = set2 ;")");
      } else if (!qualifier) {
        semantic(token.position,
                 R"m( Intertemporal sets are only allowed in SET statements\x\n  of the form "set1 = set2 ;" when an explicit qualifier\x\n   "(INTERTEMPORAL)" or "(NON_INTETEMPORAL)" is included.)m");
      }
    }
    if (!ok()) return;
    if (stelst(other) == 'u') {
      semantic(token.position,
               R"( Sets in set equality statements must have %t\x\n   But this set '%t' has unknown elements.)",
               "element names.", stnm(other));
    }
    if (!ok() || !zbsdec::qvok) return;
    result.source = '?';
    szub(st) = szub(other);
    stelst(st) = '=';
    if (stelst(other) == 'f') {
      stelst(st) = 'f';
      for (int k = 1; k <= szub(other) && ok(); ++k) {
        std::string name = set_element(other, k, status());
        if (!ok()) return;
        name.resize(kNameWidth, ' ');
        if (units1.eltun > 0) zbptrc(units1.eltun, zgtpei.tpstel + k, name, status());
      }
      if (!ok()) return;
    }
    result.iscn = result.iecn = -130;
    result.isin = result.iein = other;
    if (sttp(st) != sttp(other)) return;
    for (const auto& [small, big] : {std::pair{other, st}, std::pair{st, other}}) {
      incpar(numss + 1, mmnss, "MMNSS", status());
      if (ok()) incpar(numig + 1, mmnig, "MMNIG", status());
      if (!ok()) return;
      const int ss = ++numss;
      ssltsn(ss) = small;
      ssbgsn(ss) = big;
      ssenfn(ss) = 0;
      ssenhd(ss) = "    ";
      igtp(++numig) = "ss";
    }
    result.subset_kind = 'e';
  }

  // The same token goes to another state.
  int hand_on(const Token& token, int next) {
    state = next;
    return step(token);
  }

  void file_clause(Token token) {
    Location location{.kind = 'r'};
    while (ok()) {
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
      if (token.kind == 'f') {
        ended = true;
        return;
      }
    }
    if (ok()) run_from(zbsnt2(status()));
  }

  void run_from(Token token) {
    while (ok()) {
      if (state == 13) return file_clause(token);
      const int next = step(token);
      if (!ok() || next == 0) return;
      if (next < 0) return unexpected(token);
      state = next;
      token = zbsnt2(status());
    }
  }
};

}  // namespace

bool zbsst(SetParse& parse, Status& status) {
  const Routine routine("ZBSST", status);
  parse = {};
  const int st = numst + 1;
  stnm(st) = "";
  elad(st) = 0;
  szub(st) = 0;
  stelst(st) = 'u';
  stlb(st) = "";
  sttp(st) = 'n';
  zbsdec::currentpostsim = zbsdec::dfpostsim;
  const int numss0 = numss;
  const int numig0 = numig;
  SetParser parser{routine, parse, st};
  parser.run_from(zbsnt2(status));
  if (routine.failed()) return true;
  if (!zbsdec::qvok && (numst != st - 1 || numss != numss0 || numig != numig0)) {
    routine.internal_error("E-Must not increase NUMST/SS/IG if GPOK is false");
  }
  return !parser.ended;
}

}  // namespace yarv

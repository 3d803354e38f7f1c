// Extra sets defined from other sets, after "=": a copy, a product, a ranked set and a set expression, with
// the subset relations that follow from the definition.
#include <algorithm>
#include <cstdint>
#include <string>

#include "exprs/exprs.h"
#include "extra/internal/location.h"
#include "extra/internal/set_parser.h"
#include "extra/subset_chains.h"
#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgtpei.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

constexpr int kNameWidth = 12;
constexpr std::size_t kMostTerms = 500;
constexpr std::size_t kMostSingletons = 500;
constexpr int kUnion = -3, kIntersect = -4, kPlus = -5, kMinus = -6, kBackslash = -7;

bool is_set_operator(int term) { return term <= kUnion && term >= kBackslash; }

// The operator of a token in a set expression, or 0.
int operator_of(const Token& token) {
  if (token.kind == 'o' && token.text == "+") return kPlus;
  if (token.kind == 'o' && token.text == "-") return kMinus;
  if (token.kind == 'o' && token.text == "\\") return kBackslash;
  if (token.kind == 'n' && icceq2(token.text, "UNION")) return kUnion;
  if (token.kind == 'n' && icceq2(token.text, "INTERSECT")) return kIntersect;
  return 0;
}

bool is_end(const Token& token) { return token.kind == 'o' && token.text == ";"; }

constexpr std::string_view kIntertemporalInExpression =
    R"( Intertemporal sets are not allowed in SET statements\x\n  of the form "set1 = set2 <etc> ;".)";
constexpr std::string_view kUnknownInExpression =
    R"( Sets in set expression statements must have %t\x\n   But this set '%t' has unknown elements.)";

// Makes room for `needed` entries, growing to twice that unless debug switch 211 asks for just enough.
template <class Regrow>
bool room(int needed, int capacity, Regrow regrow, Status& status) {
  if (capacity < needed) regrow(zgdebg::debg(211) ? needed : 2 * needed, status);
  return !status.failed();
}

}  // namespace

// After "=": a condition is refused; a "(" begins a set expression.
int SetParser::after_equals() {
  zbssrp();
  const QuantifierLook look = zbsiq(3, status());
  if (!ok() || look.ended) return 0;
  // The position is put back also before a condition is refused, so that the refusal points at its "(": the
  // parse then ends, and the next statement is read from its own start, so nothing reads on from here.
  zbsrrp(status());
  if (!ok()) return 0;
  const Token next = peek();
  if (!ok()) return 0;
  if (look.found) {
    result.conditional = 1;
    semantic(next.position,
             R"( At present, sets defined by %s\x\n  allowed in "extra" statements (that is, those on %s).)",
             "a condition are not", "a Command file");
    return 0;
  }
  if (next.kind != 'o' || next.text != "(") return 41;
  result.definition = 'e';
  return 51;
}

// States 41 to 52.
int SetParser::definition_step(const Token& token) {
  const auto is = [&](std::string_view text) { return token.kind == 'o' && token.text == text; };
  const auto is_word = [&](std::string_view word) { return token.kind == 'n' && icceq2(token.text, word); };
  switch (state) {
    case 41:
      if (token.kind == 'q') {
        result.definition = 'e';
        return add_singleton(token, 1) ? 52 : 0;
      }
      if (token.kind == 'n') {
        first_set_token = token;
        first_set = zbsmst(token, status());
        const Token next = ok() ? peek() : Token{};
        if (!ok()) return 0;
        if (operator_of(next) == 0) return 42;
        if (first_set > 0 && stelst(first_set) == 'u')
          semantic(token.position, kUnknownInExpression, "element names.", stnm(first_set));
        if (ok() && first_set > 0 && sttp(first_set) == 'i') semantic(token.position, kIntertemporalInExpression);
        if (!ok()) return 0;
        result.definition = 'e';
        return add_term(first_set, 1) ? 52 : 0;
      }
      return -1;
    case 42:
      if (is(";")) {
        copy_of(first_set_token);
        return ok() ? hand_on(token, 20) : 0;
      }
      if (is_word("x") || is_word("RANKED")) {
        const bool ranked = is_word("RANKED");
        if (first_set > 0) {
          if (ranked && stelst(first_set) == 'u') {
            semantic(
                first_set_token.position,
                R"( Sets in set %t \n    statements must %t\x\n   But the earlier set "%t" has unknown elements.)",
                "union/intersect/prod/complement/ranked ", "have element names.", stnm(first_set));
          }
          if (ok() && sttp(first_set) == 'i')
            semantic(
                first_set_token.position,
                R"( Intertemporal sets are not allowed in SET\x\n   union/interesct/prod/complement/ranked statements.)");
        }
        // The new set's own qualifier is refused whether or not the first set is known.
        if (ok() && qualifier && sttp(st) == 'i')
          semantic(
              first_set_token.position,
              R"m( The set qualifier "(INTERTEMPORAL)" is not allowed in SET\x\n   union/interesct/prod/complement/ranked statements.)m");
        if (!ok()) return 0;
        result.definition = ranked ? 'r' : 'p';
        return ranked ? 44 : 43;
      }
      return -1;
    case 43:
      if (token.kind != 'n') return -1;
      return product_of(token);
    case 44:
      if (!is_word("UP") && !is_word("DOWN")) return -1;
      ranked_down = is_word("DOWN");
      return 45;
    case 45: return zbsxw(token, "BY", status()) ? 46 : 0;
    case 46:
      if (token.kind != 'n') return -1;
      ranking(token);
      return ok() ? 20 : 0;
    case 51:
      if (is("(")) {
        ++depth;
        return add_term(-1, 2) ? 51 : 0;
      }
      if (token.kind == 'q') {
        if (!add_singleton(token, 3)) return 0;
        const Token next = peek();
        return !ok() ? 0 : is_end(next) ? 20 : 52;
      }
      if (token.kind == 'n') return expression_set(token);
      return -1;
    case 52:
      if (is(")")) {
        if (depth == 0)
          syntax(token.position, R"( %t)", R"(Is no earlier matching "(")");
        else
          --depth;
        if (!ok() || !add_term(-2, 5)) return 0;
        const Token next = peek();
        return !ok() ? 0 : is_end(next) ? 20 : 52;
      }
      if (const int code = operator_of(token); code != 0) return add_term(code, 5) ? 51 : 0;
      return -1;
    default: routine.internal_error("E-Unexpected state"); return 0;
  }
}

// set1 = set2: the same elements; each is a subset of the other when they have one type.
void SetParser::copy_of(const Token& token) {
  const int other = first_set;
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
      semantic(
          token.position,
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
      // The program always has the set-element file here: it is made before the extra statements are read,
      // and the run stops when it cannot be. A caller that only checks the statements may pass none; the
      // copied names are then not kept, as for the names that a statement lists.
      if (units1.eltun > 0) zbptrc(units1.eltun, zgtpei.tpstel + k, name, status());
    }
    if (!ok()) return;
  }
  result.iscn = result.iecn = -130;
  result.isin = result.iein = other;
  if (sttp(st) != sttp(other)) return;
  add_relation(other, st);
  add_relation(st, other);
}

// set1 x set2: the pairs of their elements, set1's varying fastest.
int SetParser::product_of(const Token& token) {
  const int first = first_set;
  const int second = zbsmst(token, status());
  if (!ok()) return 0;
  result.iscn = result.iecn = -140;
  result.isin = first;
  result.iein = second;
  // An unknown set has been reported, which has made the statement faulty already: the test of the numbers
  // only keeps the set table from being read at row 0.
  if (!zbsdec::qvok || first <= 0 || second <= 0) return 20;
  result.source = 'p';
  // The product of two sizes need not fit an integer; it is worked out in 64 bits, and a size beyond the
  // largest integer is taken as the largest rather than wrapped round to some other size.
  szub(st) = static_cast<int>(
      std::clamp<std::int64_t>(std::int64_t{szub(first)} * szub(second), 0, machine::max_int));
  sttp(st) = 'n';
  if (stelst(first) == 'f' && stelst(second) == 'f') {
    stelst(st) = 'f';
    const std::string first_name(stnm(first).trimmed()), second_name(stnm(second).trimmed());
    const ProductOutcome outcome =
        zgelpr(units1.eltun, {first_name, elad(first), szub(first)},
               {second_name, elad(second), szub(second)}, zgtpei.tpstel + 1, status());
    if (!ok()) return 0;
    if (!outcome.ok) {
      semantic(
          token.position,
          R"( Unable to allocate names for elements of Set product.\x\n [Problem occurs with element "%t" (number %i) of first\x\n   set, and element "%t" (number %i) of second set.])",
          outcome.first_element, outcome.first_number, outcome.second_element, outcome.second_number);
    }
  } else {
    stelst(st) = stelst(first) == 'u' || stelst(second) == 'u' ? 'u' : 'p';
  }
  return ok() ? 20 : 0;
}

// set1 RANKED UP|DOWN BY name: the elements of set1 in the order of the values of a coefficient or a
// (post-simulation) variable over set1.
void SetParser::ranking(const Token& token) {
  const ModelName found = zbsmcv(token.text, status());
  if (!ok()) return;
  const bool outside_postsim = zbsdec::currentpostsim != 'y';
  // The one argument of a coefficient or variable must range over the ranked set. An unknown ranked set has
  // been reported already, and there is no entry to name in a second message.
  const auto check_argument = [&](std::string_view what, int arguments, int argument_set) {
    if (arguments == 1) {
      if (argument_set != first_set && first_set > 0) {
        semantic(token.position, concat(" The argument of this ", what, R"( does not range %t "%t".)"),
                 "over the set", stnm(first_set));
      }
    } else {
      semantic(token.position,
               concat(" Only ", what, "s with one argument are allowed here, but\\x\\n  this ", what,
                      " has %i arguments."),
               arguments);
    }
  };
  int end_integer = 0;
  if (found.kind == 'c') {
    const int cs = found.number;
    end_integer = cs;
    if (outside_postsim && found.postsim == 'y') {
      semantic(token.position,
               R"( This coefficient "%t" is a Postsim one, so is\x  only allowed in Postsim statements.)",
               dqinc1::csnam(cs));
    } else {
      if (dqinc1::cstp(cs) != 'r')
        semantic(token.position,
                 R"( This Coefficient "%t" is not a REAL Coefficient\x so is not allowed here.)",
                 dqinc1::csnam(cs));
      if (ok())
        check_argument("Coefficient", dqinc1::csnind(cs),
                       dqinc1::csnind(cs) == 1 ? dqinc1::csstn(dqinc1::csstnp(cs)) : 0);
    }
  } else if (found.kind == 'v') {
    const int vc = found.number;
    end_integer = -vc;
    if (outside_postsim) {
      semantic(token.position, R"( This variable "%t" is\x only allowed in Postsim statements.)",
               dqinc1::vcnam(vc));
    } else {
      check_argument("variable", dqinc1::vcnind(vc),
                     dqinc1::vcnind(vc) == 1 ? dqinc1::vcstn(dqinc1::vcstnp(vc)) : 0);
    }
  } else {
    semantic(token.position, R"( Unknown coefficient or variable.)");
  }
  if (!ok()) return;
  result.iscn = result.iecn = -210;
  result.isin = first_set;
  result.iein = end_integer;
  result.stem = ranked_down ? "d" : "u";
  // As for a product: an unknown ranked set has made the statement faulty already.
  if (!zbsdec::qvok || first_set <= 0) return;
  result.source = '?';
  szub(st) = szub(first_set);
  stelst(st) = 'R';
  add_relation(first_set, st);
  add_relation(st, first_set);
}

bool SetParser::add_term(int term, int which) {
  if (terms.size() >= kMostTerms) {
    routine.say("NTermsExpression=%i, MaxTermsExpression=%i", static_cast<int>(terms.size()) + 1,
                static_cast<int>(kMostTerms));
    if (!routine.failed())
      routine.internal_error({"E-MaxTermsExpression is too small [", std::to_string(which), "]"});
    return false;
  }
  terms.push_back(term);
  return true;
}

// A quoted element: a set of that one element.
bool SetParser::add_singleton(const Token& token, int which) {
  if (singletons.size() >= kMostSingletons) {
    routine.say("NSingletonExpression=%i, MaxSingletonExpression=%i", static_cast<int>(singletons.size()) + 1,
                static_cast<int>(kMostSingletons));
    if (!routine.failed())
      routine.internal_error({"E-MaxSingletonExpression is too small [", std::to_string(which), "]"});
    return false;
  }
  singletons.push_back(token.text.substr(0, 16));
  return add_term(zgbas1::kSingletonBase - static_cast<int>(singletons.size()), which);
}

// A set named in state 51. A - B, where B's elements are known only in the run, is the one expression that
// may name such a set.
int SetParser::expression_set(const Token& token) {
  const int set = zbsmst(token, status());
  if (!ok()) return 0;
  const Token next = peek();
  if (!ok()) return 0;
  if (set > 0) {
    if (sttp(set) == 'i') semantic(token.position, kIntertemporalInExpression);
    if (!ok()) return 0;
    if (is_end(next) && terms.size() == 2 && terms[0] > 0 && terms[1] == kMinus && sttp(terms[0]) == 'n' &&
        sttp(set) == 'n' && stelst(terms[0]) != 'u' && stelst(set) == 'u') {
      complement = true;
    } else if (stelst(set) == 'u') {
      semantic(token.position, kUnknownInExpression, "element names.", stnm(set));
    }
  }
  if (!ok() || !add_term(set, 4)) return 0;
  return is_end(next) ? 20 : 52;
}

// The terms of the expression go to module zgbas1 after those of the sets before. An expression of sets
// whose elements are known now is worked out now.
void SetParser::record_expression() {
  using namespace zgbas1;
  const int n = static_cast<int>(terms.size());
  const int m = static_cast<int>(singletons.size());
  const std::int64_t before = inttot(numst, ntermssetexp, status());
  const std::int64_t singletons_before = inttot(numst, numsetsingleton, status());
  if (!ok()) return;
  // The positions of the store are integers: terms that would lie beyond the largest integer cannot be
  // placed, and are refused as a failed allocation of the store rather than written at wrapped positions.
  if (before + n > machine::max_int || singletons_before + m > machine::max_int)
    return refuse_allocation(routine);
  ntermssetexp(st) = n;
  numsetsingleton(st) = m;
  if (!room(static_cast<int>(before) + n, dimsetexparray, zgrasetexparray, status())) return;
  for (int k = 0; k < n; ++k)
    setexparray(static_cast<int>(before) + 1 + k) = terms[static_cast<std::size_t>(k)];
  if (m > 0) {
    if (!room(static_cast<int>(singletons_before) + m, dimsetsingletonarray, zgrasetsingletonarray, status()))
      return;
    for (int k = 0; k < m; ++k)
      setsingletonarray(static_cast<int>(singletons_before) + 1 + k) =
          std::string_view(singletons[static_cast<std::size_t>(k)]).substr(0, kNameWidth);
  }
  result.source = 'e';
  stelst(st) = 'E';
  result.iscn = result.iecn = -150;

  // Two descriptions disagree on when the expression is evaluated here: the evaluator's has this caller call
  // it for every such set, for the size only when the names are not known now; the statement's own calls it
  // only when every operand's names are known now, for the names. We follow the statement's: any other such
  // set is left to the sets pass of the run, which works out its size and its names as it does for the
  // model's own.
  const bool all_known =
      std::ranges::all_of(terms, [](int term) { return term <= 0 || stelst(term) == 'f'; });
  if (all_known) {
    result.source = 'f';
    stelst(st) = 'f';
    elad(st) = zgtpei.tpstel + 1;
    const SetExpressionResult evaluated =
        zgstexp({.caller = "zb",
                 .setno = st,
                 .do_elements = true,
                 .sizes = &szub,
                 .eltun = units1.eltun,
                 .message_unit = units1.infun,
                 .report_statement = [](Status& own) { zbsme2(zbsdec::rdcpos, own); }},
                status());
    if (!ok()) return;
    if (!evaluated.done_ok) {
      // zgstexp has shown the statement and why. Two descriptions of it disagree on whether it also sets its
      // error for an extra statement: we follow the one that gives its steps, which leaves the status clean
      // for this caller, and set here the error that it names, since a set that cannot be formed ends the
      // run; the callers trace it from here.
      zbsdec::qvok = false;
      pflgl.allok = false;
      Routine("ZGSTEXP", status())
          .fail(evaluated.error_type == "disj union" ? "E-Sets not disjoint" : "E-Error forming set complement");
      return;
    }
    szub(st) = evaluated.size;
  }
  expression_relations();
}

// The subset relations that follow from the operators of the expression.
void SetParser::expression_relations() {
  std::vector<int> operators, outside;  // outside: of brackets
  int level = 0;
  for (const int term : terms) {
    if (term == -1) ++level;
    if (term == -2) --level;
    if (!is_set_operator(term)) continue;
    operators.push_back(term);
    if (level == 0) outside.push_back(term);
  }
  const auto every = [](const std::vector<int>& codes, std::initializer_list<int> allowed) {
    return std::ranges::all_of(codes,
                               [&](int code) { return std::ranges::find(allowed, code) != allowed.end(); });
  };
  const std::size_t n = terms.size();
  if (every(operators, {kUnion, kPlus})) {
    for (const int term : terms)
      if (term > 0) add_relation(term, st);
  } else if (!operators.empty() && every(operators, {kIntersect})) {
    for (const int term : terms)
      if (term > 0) add_relation(st, term);
  } else if (n >= 2 && terms.back() > 0) {
    const int before_last = terms[n - 2];
    if (before_last == kIntersect) add_relation(st, terms.back());
    if (before_last == kPlus || before_last == kUnion) add_relation(terms.back(), st);
  }
  if (n == 3 && terms[0] > 0 && (terms[1] == kMinus || terms[1] == kBackslash)) {
    const int a = terms[0];
    const int b = terms[2];
    if (terms[1] == kMinus && b > 0 && b != a && !zbsmis(b, a, zbsdec::currentpostsim != 'y', numss)) {
      semantic(zbsdec::rdcpos, R"( Set '%t' is not a subset of set '%t'.)", stnm(b), stnm(a));
      if (!ok()) return;
    }
    if (zbsdec::qvok) add_relation(st, a);
  }
  if (n >= 4 &&
      (every(operators, {kMinus, kBackslash}) || (terms[0] > 0 && every(outside, {kMinus, kBackslash})))) {
    const auto first = std::ranges::find_if(terms, [](int term) { return term > 0; });
    if (first != terms.end()) add_relation(st, *first);
  }
}

// Enters the relations of a complete statement, each with its "ss" group. A relation that a definition
// implies, of whatever form, is read from no file: each gets no element file and a blank header.
void SetParser::commit_relations() {
  for (const auto& [small, big] : relations) {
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

// A - B with B's elements known only in the run: its size is worked out then.
void SetParser::after_count_grown() {
  result.subset_kind = 'C';
  result.iscn = result.iecn = -100;
  result.isin = terms[0];
  result.iein = terms[2];
  stelst(st) = 'u';
}

}  // namespace yarv

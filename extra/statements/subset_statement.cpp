// The SUBSET statement among the extra statements: one set declared a subset of another, by its elements or
// by element numbers read from a file.
#include <string>

#include "extra/internal/instructions.h"
#include "extra/internal/location.h"
#include "extra/internal/processors.h"
#include "extra/subset_chains.h"
#include "files/files.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

struct SubsetParse {
  char kind = 'e';
  int elfn = 0;
  std::string elhd = "    ";
};

struct SubsetParser {
  const Routine& routine;
  SubsetParse& result;
  int ss;  // the new relation
  int state = 1;
  bool qualifier = false;
  bool ended = false;
  Location location{.kind = 'r', .header_array = true};

  Status& status() const { return routine.status(); }
  bool ok() const { return !status().failed(); }

  template <class... Arguments>
  void semantic(int position, std::string_view format, const Arguments&... arguments) {
    say_semantic(routine, position, format, arguments...);
  }

  void unexpected(const Token& token) {
    if (token.kind == 'f') ended = true;
    if (token.kind != 'e') zbsse2(token.position, status());
    if (!ok()) return;
    switch (state) {
      case 1: return say_both(routine, R"( Expecting name of the small set.)");
      case 5: return say_both(routine, R"( Expecting name of the big set.)");
      case 6: return say_both(routine, R"( Expecting '%s'.)", ";");
      case 21: return say_both(routine, R"( Expecting a SUBSET qualifier (BY_ELEMENTS or BY_NUMBERS).)");
      case 22: return say_both(routine, R"( Expecting '%s'.)", ")");
      default: return routine.internal_error("E-Unexpected message state");
    }
  }

  void check_set(const Token& token, bool small) {
    const int set = zbsmst(token, status());
    // 0 only for an unknown set; a post-simulation set named outside the post-simulation part has been
    // reported and keeps its number, so the checks below still look at it.
    if (!ok() || set == 0) return;
    (small ? ssltsn(ss) : ssbgsn(ss)) = set;
    if (result.kind == 'e' && stelst(set) == 'u')
      semantic(token.position,
               R"( Cannot be a subset (BY_ELEMENTS) as no elements \xof it have been specified.)");
    if (result.kind == 'n' && sttp(set) == 'i')
      semantic(token.position, R"( Intertemporal sets are not allowed in SUBSET (BY_NUMBERS).)");
  }

  std::string element(int set, int k) { return set_element(set, k, status()); }

  void intertemporal_mismatch(int at, std::string_view format, int s, int b) {
    semantic(at, format, stnm(s), stnm(b));
    if (ok())
      say_both(
          routine,
          R"( When using intertemporal sets in a subset statement both sets must be declared as intertemporal sets and both sets must have fixed elements, or, both sets must have intertemporal elements.)");
    if (ok()) qvmanref::manreftt("qvd2.7.2.1", "[See section 7.2.1 of QVD-2.]", status());
  }

  void check_pair(int at) {
    const int s = ssltsn(ss);
    const int b = ssbgsn(ss);
    // With no error so far both sets are known (an unknown one is reported, which clears qvok); the test on
    // the numbers only keeps the set tables from being read at 0.
    if (!zbsdec::qvok || s <= 0 || b <= 0) return;
    // The first two checks stand apart: the elements are compared whatever they found.
    if ((sttp(s) == 'i') != (sttp(b) == 'i')) {
      semantic(at, R"( Sets '%t' and '%t' are of different types; one is\x\n  intertemporal, the other is not.)",
               stnm(s), stnm(b));
      if (!ok()) return;
    }
    if (result.kind == 'n' && stelst(s) != 'u' && stelst(b) != 'u') {
      semantic(at, R"( Cannot be 'BY_NUMBERS' as both sets have elements \xspecified.)");
      if (!ok()) return;
    }
    if (stelst(s) == 'f' && stelst(b) == 'f') {
      int previous = 0;
      for (int k = 1; k <= szub(s) && ok(); ++k) {
        const std::string name = element(s, k);
        int place = 0;
        for (int j = 1; j <= szub(b) && ok() && place == 0; ++j) {
          if (icceq2(element(b, j), name)) place = j;
        }
        if (!ok()) return;
        if (place == 0) {
          semantic(at, R"( Element '%t' of the first set is not in this set.)", name);
          continue;
        }
        // An element missing from the big set has no place there and has been reported: the next one is
        // compared with the last element found, so that one missing element is not also a gap.
        if (sttp(s) == 'i' && k > 1 && previous > 0 && place != previous + 1) {
          semantic(at, R"( This intertemporal set has a gap in its elements.)");
        }
        previous = place;
      }
      return;
    }
    if (stelst(s) == 'i') {
      if (stelst(b) != 'i') {
        return intertemporal_mismatch(
            at,
            R"( Set %t has intertemporal elements and set %t does not have intertemporal elements. This is not allowed in a subset statement.)",
            s, b);
      }
      if (!icceq2(stistm(s).trimmed(), stistm(b).trimmed()))
        semantic(at, R"( The sets have different intertemporal elements stems.)");
      if (stiscn(s) == stiscn(b) && stiscn(s) >= 0 && stisin(s) < stisin(b))
        semantic(at, R"( The first element of '%t' is not in '%t'.)", stnm(s), stnm(b));
      if (stiecn(s) == stiecn(b) && stiecn(s) >= 0 && stiein(s) > stiein(b))
        semantic(at, R"( The last element of '%t' is not in '%t'.)", stnm(s), stnm(b));
      return;
    }
    if (stelst(b) == 'i') {
      intertemporal_mismatch(
          at,
          R"( Set %t does not have intertemporal elements and set %t has intertemporal elements. This is not allowed in a subset statement.)",
          s, b);
    }
  }

  // True when the statement was complete and correct.
  bool finish() {
    if (!zbsdec::qvok) return false;
    const int s = ssltsn(ss);
    const int b = ssbgsn(ss);
    if (zbsmis(s, b, zbsdec::currentpostsim == 'n', numss)) {
      say_both(
          routine,
          R"(Declaration of '%t' as a SUBSET of '%t'.\x\n%s Information only. \n    This subset relation is a\x consequence of earlier subset declarations.)",
          stnm(s), stnm(b), "%%");
    }
    if (!ok()) return false;
    numss = ss;
    return true;
  }

  // Returns the next state: 0 when done, -1 for an unexpected token, -2 when the fault has been reported.
  int step(const Token& token) {
    const auto is = [&](std::string_view text) { return token.kind == 'o' && token.text == text; };
    const auto is_word = [&](std::string_view word) { return token.kind == 'n' && icceq2(token.text, word); };
    const auto keyword = [&](std::string_view word, int next) {
      if (token.kind == 'e') return -2;
      return zbsxw(token, word, status()) ? next : -2;
    };
    switch (state) {
      case 1:
        if (is("(") && !qualifier) return 21;
        if (token.kind != 'n') return -1;
        check_set(token, true);
        return 2;
      case 21:
        if (is_word("BY_ELEMENTS"))
          result.kind = 'e';
        else if (is_word("BY_NUMBERS"))
          result.kind = 'n';
        else
          return -1;
        qualifier = true;
        return 22;
      case 22: return is(")") ? 1 : -1;
      case 2: return keyword("IS", 3);
      case 3: return keyword("SUBSET", 4);
      case 4: return keyword("OF", 5);
      case 5:
        if (token.kind != 'n') return -1;
        check_set(token, false);
        if (ok()) check_pair(token.position);
        return result.kind == 'e' ? 6 : 11;
      case 11: return keyword("READ", 12);
      case 12: return keyword("ELEMENT", 13);
      case 13: return keyword("NUMBERS", 14);
      case 6:
        if (!is(";")) return -1;
        return 0;
      // The states are the parser's own; another one is a fault of the program.
      default: routine.internal_error("E-Unexpected state"); return -2;
    }
  }

  bool parse() {
    Token token = zbsnt2(status());
    while (ok()) {
      if (state == 14) {
        // A malformed token has been reported by the tokeniser; the clause has no message of its own to add.
        if (token.kind == 'e') return false;
        const LocationStep taken = zbsloc(location, token, status());
        if (!ok() || taken.error) {
          if (token.kind == 'f') ended = true;
          return false;
        }
        if (taken.complete) {
          result.elfn = location.file;
          result.elhd = location.header;
          state = 6;
          if (taken.consumed) token = zbsnt2(status());
          continue;
        }
        token = zbsnt2(status());
        continue;
      }
      const int next = step(token);
      if (!ok()) return false;
      if (next == -1) unexpected(token);
      if (next < 0) {
        if (token.kind == 'f') ended = true;
        return false;
      }
      if (next == 0) return finish();
      state = next;
      token = zbsnt2(status());
    }
    return false;
  }
};

}  // namespace

// Parses a SUBSET statement; a correct one becomes relation numss + 1. Returns false when the text ended
// inside the statement.
bool zbsss(SubsetParse& result, Status& status) {
  const Routine routine("ZBSSS", status);
  result = {};
  const int ss = numss + 1;
  ssltsn(ss) = 0;
  ssbgsn(ss) = 0;
  // The statement is a post-simulation one when it lies in the post-simulation part; no qualifier of a
  // SUBSET statement changes that.
  zbsdec::currentpostsim = zbsdec::dfpostsim;
  SubsetParser parser{routine, result, ss};
  // The reports of the statement's faults are texts made by the formatter, and the element names compared
  // are texts too: a lack of memory for one is this statement's allocation failure, reported under its
  // name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] { parser.parse(); });
  routine.trace();
  return !parser.ended;
}

void zgpess(ExtraRun& run, Status& status) {
  const Routine routine("ZGPESS", status);
  SubsetParse parse;
  if (!zbsss(parse, status)) {
    if (!routine.failed()) routine.internal_error("E-EOF error");
    return;
  }
  if (routine.failed() || !zbsdec::qvok) return;
  ssenfn(numss) = parse.elfn;
  ssenhd(numss) = parse.elhd;
  zbcdss(run.exsun,
         {.ssno = numss,
          .postsim = zbsdec::dfpostsim,
          .kind = parse.kind,
          .elfn = parse.elfn,
          .elhd = parse.elhd},
         status);
  if (routine.failed()) return;
  run.records_written = true;
}

}  // namespace yarv

// The WRITE and DISPLAY statements among the extra statements: their qualifiers, the name written or
// displayed with its ALL quantifiers and argument list, the location of a write and the labelling information.
#include <algorithm>
#include <string>
#include <vector>

#include "exprs/exprs.h"
#include "extra/argument_ranges.h"
#include "extra/read_write_walk.h"
#include "extra/subset_chains.h"
#include "files/files.h"
#include "manref/manref.h"
#include "frame/common/zgtpei.h"
#include "extra/element_arguments.h"
#include "extra/internal/instructions.h"
#include "extra/internal/location.h"
#include "extra/internal/processors.h"
#include "extra/internal/write_checks.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

struct WriteParse {
  int number = 0;  // written: coefficient or variable, minus a set; displayed: coefficient, minus a variable
  int file = 0;
  std::string header = "    ";
  std::string longname;
  std::string information;
  char type = 'c';  // 'c' coefficient, 'v' variable, 's' set, 'S' all sets
  char postsim = ' ';
  bool variable = false;
  char found_kind = ' ';  // 'c' or 'v' as the name was found
  int object = 0;         // its coefficient or variable number, 0 when unknown or refused
};

constexpr int kIndexStack = 7;  // MMINSK

// An index of the statement's ALL quantifiers.
struct ActiveIndex {
  std::string name;
  int index = 0;  // its number in dqinc5::innam
  int set = 0;    // -1 when the set is unknown
};

// The number of an index name in the table of index names of the extra statements, entered when new. The
// table was allocated for the model's own index names only, so a full table grows here instead of stopping the
// run with a parameter problem ("MMNIN declared locally in ZGPEAC") that no user could mend.
// The extra statements' names follow the model's (zbsdec::model_indices of them), which stay for the
// arithmetic error report; a name is looked for among the extra statements' own alone, so that it is named as
// an extra statement first wrote it.
int index_number(std::string_view name, const Routine& routine) {
  Status& status = routine.status();
  const int own = dqinc5::numin - zbsdec::model_indices;
  const int found = own > 0 ? gicfd(name, dqinc5::innam, zbsdec::model_indices + 1, own, status) : 0;
  if (found > 0 || status.failed()) return found;
  if (dqinc5::numin + 1 > dqinc5::mmnin) {
    std::vector<FixedText<12>> kept;
    for (int in = 1; in <= dqinc5::numin; ++in) kept.push_back(dqinc5::innam(in));
    // The table's own allocator is a plain one, which makes only a table that does not exist yet, and its
    // module has no routine that frees it: so the table is freed here, before its allocator makes it anew.
    if (!free_group_if_allocated(routine, {dqinc5::innam})) return 0;
    dqinc5::allin(std::max(16, 2 * dqinc5::mmnin), status);
    if (status.failed()) return 0;
    for (int in = 1; in <= std::ssize(kept); ++in) dqinc5::innam(in) = kept[in - 1];
  }
  dqinc5::innam(++dqinc5::numin) = name.substr(0, 12);
  return dqinc5::numin;
}

struct WriteParser {
  const Routine& routine;
  WriteParse& result;
  bool writing;
  int state = 1;  // 0 once the statement's ";" has been read
  bool qualifiers = false;
  bool type_given = false;
  bool postsim_given = false;
  char mapping = 'i';
  char flag = zbsdec::dfpostsim;  // the statement's post-simulation flag
  bool information_given = false;
  bool ended = false;
  Location location{.kind = 'w'};
  std::vector<ActiveIndex> stack;
  std::vector<WalkedArguments::Argument> arguments;
  // The argument-list kind: 'a' when the name addresses the whole object, 's' a part of it, '?' until the
  // argument list has been read.
  char coverage = '?';
  // The statement as tokens, from which its instruction is written; stored while every extra statement so far
  // is correct.
  std::vector<TokenWord> records;
  int quantifiers_read = 0;
  int array_token = 0;  // the record where the "ar" token of the name starts, and how many it takes
  int array_records = 0;

  // Stores one token after the last; returns the records it took. The records grow with the statement. A room
  // of 50 records, refused beyond as a parameter problem ("MMREC"), would stop sound statements that no user
  // could shorten: four ALL quantifiers and a long name of 70 characters take 52 records. The instruction
  // written from the records, and its reader in the run, take a statement of any length.
  int store(std::string_view kind, int integer = 0, std::string_view characters = {}) {
    if (!pflgl.allok || !ok()) return 0;
    const int start = static_cast<int>(records.size()) + 1;
    const int needed = zbttk0(records, "MMREC", start, kind, integer, characters, true, status());
    if (!ok()) return 0;
    records.resize(records.size() + static_cast<std::size_t>(needed));
    return zbttk1(records, "MMREC", start, kind, integer, characters, status());
  }

  Status& status() const { return routine.status(); }
  bool ok() const { return !status().failed(); }
  std::string_view verb() const { return writing ? " write" : " display"; }

  template <class... Arguments>
  void semantic(int position, std::string_view format, const Arguments&... arguments) {
    say_semantic(routine, position, format, arguments...);
  }

  void unexpected(const Token& token) {
    if (token.kind == 'f') ended = true;
    if (token.kind == 'e') return;
    zbsse2(token.position, status());
    if (!ok()) return;
    if (token.kind == 'f' && (state == 2 || state == 41 || state == 42))
      return say_both(routine, R"( End of file reached while still processing statement.)");
    switch (state) {
      case 1: return say_both(routine, R"( Looking for a quantifier or a coefficient name.)");
      case 30:
        return say_both(routine, R"( Expecting a WRITE qualifier %t.)", "SET/ALLSETS/BY_ELEMENTS/POSTSIM");
      case 31: return say_both(routine, R"( Expecting ')' to end WRITE qualifier SET.)");
      case 41: return say_both(routine, R"( Expecting the DISPLAY qualifier POSTSIM.)");
      case 42: return say_both(routine, R"( Expecting '%s' to end a DISPLAY qualifier.)", ")");
      case 7:
        if (!writing) return say_both(routine, R"( Expected information or '%s'.)", ";");
        if (result.type == 'S')
          return say_both(
              routine,
              R"( Expected labelling information or '%s'.\x\n (Neither header nor long name allowed here.))",
              ";");
        return say_both(routine, R"( Expected information, '%s' or 'LONGNAME'.)", ";");
      default: return routine.internal_error("E-Unexpected state");
    }
  }

  // Called only for the four words that `is_qualifier` accepts, and the write type is set from a letter of
  // this routine's own: there is no other type to refuse ("E-Unexpected WRTYPE in qualifier").
  void qualifier(const Token& token) {
    const auto type = [&](char value) {
      if (type_given) {
        return semantic(token.position, R"( WRITE type [SET or ALLSETS or BY_ELEMENTS] has %s.)",
                        "already been specified");
      }
      type_given = true;
      if (value == 'm')
        mapping = 'c';
      else
        result.type = value;
    };
    if (icceq2(token.text, "SET"))
      type('s');
    else if (icceq2(token.text, "ALLSETS"))
      type('S');
    else if (icceq2(token.text, "BY_ELEMENTS"))
      type('m');
    else if (icceq2(token.text, "POSTSIM")) {
      if (postsim_given)
        return semantic(token.position, R"(Qualifier "PostSim" has already been specified.)");
      postsim_given = true;
      zbsdec::currentpostsim = flag = 'y';
    }
  }

  bool is_qualifier(const Token& token) const {
    return token.kind == 'n' && (icceq2(token.text, "SET") || icceq2(token.text, "ALLSETS") ||
                                 icceq2(token.text, "BY_ELEMENTS") || icceq2(token.text, "POSTSIM"));
  }

  void set_name(const Token& token) {
    int found = 0;
    for (int st = 1; st <= numst; ++st) {
      if (icceq2(stnm(st).trimmed(), token.text)) found = st;
      if (found > 0) break;
    }
    if (found == 0) return semantic(token.position, R"( Unknown set.)");
    result.number = -found;
    if (stelst(found) == 'u')
      return semantic(token.position, R"( The elements of this set have not been specified.)");
    if (zbsdec::currentpostsim == 'n' && stpostsim(found) == 'y') {
      semantic(token.position,
               R"( This set "%t" is a Postsim one, so is\x  only allowed in Postsim statements.)",
               stnm(found));
      result.number = 0;
    }
  }

  void coefficient_checks(const Token& token, int cs) {
    using namespace dqinc1;
    mapping_checks(token, cs);
    if (!ok()) return;
    if (writing && !stack.empty() && cstp(cs) == 'i' && csnind(cs) >= 3) {
      semantic(token.position,
               R"( Only simple writes are allowed from integer\x\n    coefficients of dimension 3 or more.)");
      if (!ok()) return;
    }
    assignment_checks(token, cs);
  }

  void mapping_checks(const Token& token, int cs) {
    using namespace dqinc1;
    if (mapping == 'c') {
      if (csmpdm(cs) < 1 || csmpcd(cs) < 1) {
        semantic(token.position, R"( Only set mappings can be read/written BY_ELEMENTS.)");
      } else if (stelst(csmpcd(cs)) == 'u') {
        semantic(
            token.position,
            R"( Elements of codomain set "%t" are not known.\x\n  Hence cannot read/write values of mapping BY_ELEMENTS.)",
            stnm(csmpcd(cs)));
      }
    }
  }

  void assignment_checks(const Token& token, int cs) {
    using namespace dqinc1;
    if (csas(cs) == 'n') {
      return semantic(
          token.position,
          R"( Coefficient '%t' cannot be written %s in an "extra"\x\n  statement since no values have been assigned to it.)",
          csnam(cs), "or displayed");
    }
    if (csas(cs) == 's') {
      say_both(
          routine,
          R"(\n %sOnly some values have been assigned %s\x\n '%t' which is being written or displayed in \xan "extra" statement.\n)",
          "%%WARNING.  ", "to coefficient", csnam(cs));
      if (!ok()) return;
      count_warning();
      status() = R"(W-Only some values assigned to coefficient in "extra" write/display)";
    }
    if (csow(cs)) {
      semantic(
          token.position,
          R"( Coefficient '%t' cannot be written %s in an "extra"\x\n  statement since it is not in memory.)",
          csnam(cs), "or displayed");
    }
  }

  void name(const Token& token) {
    if (result.type == 's') return set_name(token);
    const ModelName found = zbsmcv(token.text, status());
    if (!ok()) return;
    if (found.kind == ' ') return semantic(token.position, R"( Unknown coefficient.)");
    int number = found.number;
    if (found.kind == 'v') {
      result.variable = true;
      if (zbsdec::dfpostsim != 'y' && flag != 'y') {
        semantic(token.position, R"( A variable must not occur here.)");
        number = 0;
      }
    } else if (zbsdec::currentpostsim == 'n' && found.postsim == 'y') {
      semantic(token.position,
               R"( This coefficient "%t" is a Postsim one, so is\x  only allowed in Postsim statements.)",
               dqinc1::csnam(number));
      number = 0;
    } else {
      coefficient_checks(token, number);
      if (!ok()) return;
    }
    result.found_kind = found.kind;
    result.object = number;
    result.number = writing || found.kind == 'c' ? number : -number;
  }

  // After the argument list, while the statement has no error: at most 7 arguments can be written or displayed.
  void check_argument_count() {
    const int number = result.object;
    if (!zbsdec::qvok || number <= 0) return;  // a set written has no number here (0)
    const int arguments = result.found_kind == 'v' ? dqinc1::vcnind(number) : dqinc1::csnind(number);
    if (arguments > 7) semantic(zbsdec::rdcpos, R"( Cannot %t coefficients with more than 7 arguments.)", verb());
  }

  std::string_view description() const { return writing ? "Write statement" : "Display statement"; }

  void syntax(const Token& token, std::string_view format, std::string_view argument = {}) {
    if (token.kind == 'f') ended = true;
    if (token.kind != 'e') zbsse2(token.position, status());
    if (ok()) say_both(routine, format, argument);
  }

  Token peek() {
    zbssrp();
    Token next = zbsnt2(status());
    zbsrrp(status());
    return next;
  }

  // One ALL quantifier, read from just after its "(". Returns false when a syntax error or a failure ended it.
  // The statement's parser calls it only after its look ahead has found "(ALL," and has read the "(" itself, so
  // the word ALL and the comma after it are there; text such as "(AL, i, REG)" or "(ALL i, REG)" is taken for
  // the statement's qualifier list instead, and reported there. Nothing reads the quantifier's condition flag:
  // a ":" is refused as a semantic error, and the statement's parse goes on as after a ")".
  // Its index and token records grow here: a lack of memory for them is this routine's own allocation failure.
  bool quantifier() {
    const Routine gq("ZBSGQ", status());
    bool read = false;
    with_work_arrays(gq, [&] { read = read_quantifier(); });
    gq.trace();
    return read && ok();
  }

  bool read_quantifier() {
    static constexpr std::string_view kExpected[] = {"", "(", "ALL", ",", "index name", ",", "set name", ")"};
    int set_number = 0;  // 0 when the set is unknown; its index's entry on the stack is then -1
    for (int part = 2; part <= 7; ++part) {
      const Token token = zbsnt2(status());
      if (!ok()) return false;
      const auto is = [&](std::string_view text) { return token.kind == 'o' && token.text == text; };
      bool expected = false;
      switch (part) {
        case 2: expected = token.kind == 'n' && icceq2(token.text, "ALL"); break;
        case 3:
        case 5: expected = is(","); break;
        case 4:
          expected = token.kind == 'n';
          if (expected) push_index(token);
          break;
        case 6:
          expected = token.kind == 'n';
          if (expected) {
            set_number = zbsmst(token, status());
            if (!ok()) return false;
            stack.back().set = set_number > 0 ? set_number : -1;
          }
          break;
        case 7:
          expected = is(")") || is(":");
          if (is(":")) semantic(token.position, R"( Conditionals not allowed here.)");
          break;
      }
      if (!ok()) return false;
      if (!expected) {
        syntax(token, R"( Expecting '%s' as part of a quantifier.)", kExpected[part]);
        return false;
      }
    }
    ++quantifiers_read;
    store("op", 0, "ALL");
    store("in", stack.back().index);
    store("st", set_number);
    return ok();
  }

  // The index of a quantifier: checked, pushed on the stack and entered in the table of index names. The stack
  // and the table grow here: a lack of memory for them is this routine's own allocation failure.
  void push_index(const Token& token) {
    const Routine mix("ZBSMIX", status());
    with_work_arrays(mix, [&] { check_and_push(token, mix); });
    mix.trace();
  }

  void check_and_push(const Token& token, const Routine& mix) {
    const std::string name = token.text.substr(0, 12);
    if (!qvislt(token.text.front())) {
      zbsse2(token.position, status());
      if (ok()) say_both(routine, R"( Index names must begin with a letter.)");
    }
    if (ok() && token.text.size() > 12) {
      zbsse2(token.position, status());
      if (ok()) say_both(routine, R"( Indices are limited to %i characters.)", 12);
    }
    if (mix.failed()) return;
    if (std::any_of(stack.begin(), stack.end(), [&](const ActiveIndex& each) { return icceq2(each.name, name); }))
      semantic(token.position, R"( Index is already active.)");
    if (mix.failed()) return;
    incpar(std::ssize(stack) + 1, kIndexStack, "MMINSK", status());
    if (mix.failed()) return;
    const int number = index_number(name, mix);
    if (mix.failed()) return;
    stack.push_back({name, number, 0});
  }

  // The expected set of argument `count` (from 1) of the object, 0 when there is none.
  int expected_set(int count) const {
    if (result.object <= 0) return 0;
    const bool variable = result.found_kind == 'v';
    const int declared = variable ? dqinc1::vcnind(result.object) : dqinc1::csnind(result.object);
    if (count > declared) return 0;
    return variable ? dqinc1::vcstn(dqinc1::vcstnp(result.object) + count - 1)
                    : dqinc1::csstn(dqinc1::csstnp(result.object) + count - 1);
  }

  // The number of a quoted element within the set that stands for it (`found_in`), 0 after reporting one
  // that is not in the expected set. An element of a set named only in the run stands for a set of that one
  // element, a subset of the expected one.
  int element_in(const Token& token, int set, int& found_in) {
    const std::string name(trimmed(token.text));
    found_in = 0;
    // An element name has at most 12 characters. A longer one is refused here, when the statement is checked,
    // whatever the set: cut to 12 characters, as the element check would compare it, it could name another
    // element, and for a set whose elements are known only in the run it would be taken into a one-element
    // set without a word.
    if (name.size() > 12) {
      semantic(token.position, R"( Element names are restricted to %i characters.)", 12);
      return 0;
    }
    const ElementArgument element = zbscen(name, set, token.position, status());
    found_in = element.setno;
    return element.pos;
  }

  // zbsitch: the index `name` ranges over set `actual` where the declaration expects set `expected`; their
  // intertemporal kinds and, for intertemporal sets, their kinds of elements must agree. The argument checked
  // is always an index, so the check takes no argument type and has no unknown type to refuse
  // ("E-Unexpected IndexExpType: ").
  // The search through the subset relations takes memory: a lack of it is this routine's allocation failure.
  void check_index_range(int position, std::string_view name, int actual, int expected) {
    const Routine itch("ZBSITCH", status());
    with_work_arrays(itch, [&] { compare_index_range(position, name, actual, expected); });
    itch.trace();
  }

  void compare_index_range(int position, std::string_view name, int actual, int expected) {
    if (actual <= 0 || expected <= 0) return;
    const bool actual_over_time = sttp(actual) == 'i';
    const bool expected_over_time = sttp(expected) == 'i';
    if (actual_over_time != expected_over_time) {
      semantic(position, R"( Expected index "%t" to range over %t)", name,
               expected_over_time ? "intertemporal set" : "non-intertemporal set");
      if (!ok()) return;
      say_both(routine, R"(    (either "%t" or a subset of "%t")\n)", stnm(expected), stnm(expected));
      if (!ok()) return;
      say_both(routine, R"(    but it is ranging over %t "%t".)",
               actual_over_time ? "intertemporal set" : "non-intertemporal set", stnm(actual));
      return;
    }
    if (!actual_over_time) return;
    const bool actual_stemmed = stelst(actual) == 'i';
    const bool expected_stemmed = stelst(expected) == 'i';
    const bool expected_fixed = stelst(expected) == 'f';
    if (actual_stemmed && expected_stemmed) {
      // Stems that differ only in letter case agree: element names are matched ignoring case throughout
      // (p1 and P1 are one element), and so are the stems of one set's first and last elements and the stems
      // of a subset and its set, so an index over elements P0 to P3 ranges over the elements p0 to p3.
      if (icceq2(stistm(actual).trimmed(), stistm(expected).trimmed())) return;
      semantic(position, R"( Expected index "%t" to range over a set with intertemporal element)", name);
      if (!ok()) return;
      say_both(routine, R"(  stem "%t" (the intertemporal element stem for set "%t"))", stistm(expected),
               stnm(expected));
      if (!ok()) return;
      say_both(routine, R"(   but it is ranging over the set "%t" with intertemporal element stem "%t".)",
               stnm(actual), stistm(actual));
    } else if ((actual_stemmed && expected_fixed) ||
               (stelst(actual) == 'f' && expected_fixed && actual != expected &&
                !zbsmis(actual, expected, zbsdec::currentpostsim == 'n', nssbfi))) {
      semantic(position, R"( Expected index "%t")", name);
      if (!ok()) return;
      say_both(routine, R"(  to range over "%t" or a subset of "%t")", stnm(expected), stnm(expected));
      if (!ok()) return;
      say_both(routine, R"(   since set "%t" has fixed elements.)", stnm(expected));
    } else {
      return;
    }
    if (ok()) qvmanref::manreftt("qvd2.7.4", "[See section 7.4 of QVD-2.]", status());
  }

  // zbsga: the optional argument list after the name. Returns false when a syntax error ended the statement.
  // The list of arguments and the token records grow here: a lack of memory for them is this routine's own
  // allocation failure.
  bool argument_list() {
    const Routine ga("ZBSGA", status());
    bool read = false;
    with_work_arrays(ga, [&] { read = read_argument_list(); });
    ga.trace();
    return read && ok();
  }

  bool read_argument_list() {
    // The object's kind needs no check against 'c' and 'v' here ("E-Unexpected value of WHICH"): `name`
    // sets a number above 0 only together with the kind that the name lookup found, which is one of the two.
    // Nor is the pair stack of the expression rewriters (`zbstack::ncsk`) searched, as one description of this
    // parser has it: nothing in this program pushes a pair, so that stack stays empty and a search of it could
    // find nothing. Nor does it use a direct-access work file of its own, which one description of the statement
    // reader gives it: the arguments are kept in memory.
    coverage = 's';
    bool whole = true;  // the arguments so far address the whole object
    const Token open = peek();
    if (!ok()) return false;
    bool listed = false;
    // A malformed token, already reported, ends the statement; the ALL indices are still checked.
    const bool malformed = open.kind == 'e';
    if (malformed) zbsnt2(status());
    if (!ok()) return false;
    if (open.kind == 'o' && open.text == "(") {
      zbsnt2(status());
      listed = true;
      int count = 0;
      while (ok()) {
        ++count;
        const int expected = expected_set(count);
        const Token token = zbsnt2(status());
        if (!ok()) return false;
        WalkedArguments::Argument argument{'i', 0, 0};
        // The sign of an offset after the argument, left unread; the fault is marked at it.
        Token sign;
        const auto offset = [&]() {
          sign = peek();
          return ok() && sign.kind == 'o' && (sign.text == "+" || sign.text == "-");
        };
        if (token.kind == 'n') {
          const auto on_stack = std::find_if(stack.begin(), stack.end(),
                                             [&](const ActiveIndex& each) { return icceq2(each.name, token.text); });
          if (on_stack == stack.end()) {
            const ModelName model = zbsmcv(token.text, status());
            if (!ok()) return false;
            if (model.kind != ' ') {
              syntax(token, R"( Set Mappings not allowed in %t.)", description());
              return false;
            }
            semantic(token.position, R"( Index is not active (or unknown set mapping).)");
          }
          if (count == kMostArguments + 1)
            semantic(token.position, R"( Number of arguments must not exceed %i.)", kMostArguments);
          int set = 0;
          if (count <= kMostArguments && on_stack != stack.end()) {
            set = on_stack->set;
            argument.integer = on_stack->index;
            if (std::any_of(arguments.begin(), arguments.end(), [&](const WalkedArguments::Argument& each) {
                  return each.kind == 'i' && each.integer == argument.integer;
                }))
              semantic(token.position, R"( Repeated indices not allowed here.)");
            if (zbsdec::qvok) check_index_range(token.position, on_stack->name, set, expected);
          }
          if (!ok()) return false;
          // A name beyond the last argument is not looked at further.
          if (count <= kMostArguments && offset()) {
            syntax(sign, R"( Index offsets not allowed in %t.)", description());
            return false;
          }
          if (!ok()) return false;
          // Only the relations declared before this statement count: an element argument may have declared its
          // one-element set a subset of the expected set of its place, and an index of the same statement is not
          // to be taken for a subset through that, or its check would depend on the order of the arguments.
          if (result.object > 0 && set > 0 && expected > 0) {
            if (set != expected && !zbsmis(set, expected, zbsdec::currentpostsim == 'n', nssbfi)) {
              semantic(token.position, R"( Expected index "%t" to range over (a subset of) "%t".)",
                       on_stack->name, dqinc5::stnm(expected));
            } else if (zbsdec::qvok && whole && set != expected &&
                       !zbsmis(expected, set, zbsdec::currentpostsim == 'n', nssbfi)) {
              whole = false;
            }
          }
        } else if (token.kind == 'q') {
          argument.kind = 'e';
          if (count == kMostArguments + 1)
            semantic(token.position, R"( Number of arguments must not exceed %i.)", kMostArguments);
          if (trimmed(token.text).empty())
            semantic(token.position, R"( Expected an element name between the quotes "".)");
          if (!ok()) return false;
          if (offset()) {
            syntax(sign, R"( Integer offset not allowed after set element.)");
            return false;
          }
          if (!ok()) return false;
          whole = false;
          if (result.object > 0 && expected > 0) {
            argument.integer = element_in(token, expected, argument.set);
          }
        } else {
          syntax(token, R"( Expecting a set mapping, index or element name.)");
          return false;
        }
        if (!ok()) return false;
        if (count <= kMostArguments) arguments.push_back(argument);
        const Token after = zbsnt2(status());
        if (!ok()) return false;
        const bool next = after.kind == 'o' && after.text == ",";
        if (!next && !(after.kind == 'o' && after.text == ")")) {
          syntax(after, R"( Expecting ',' or ')' to end an argument.)");
          return false;
        }
        // The argument's tokens, once the ',' or ')' after it has been read.
        if (argument.kind == 'i') {
          store("in", argument.integer);
        } else {
          store("el", argument.integer);
          if (expected > 0 && argument.set > 0) store("st", argument.set);
        }
        if (!ok()) return false;
        if (!next) break;
      }
      if (!ok()) return false;
      if (result.object > 0) {
        const int declared =
            result.found_kind == 'v' ? dqinc1::vcnind(result.object) : dqinc1::csnind(result.object);
        if (count != declared)
          semantic(zbsdec::rdcpos, R"( Expected %i argument(s), but found %i.)", declared, count);
      }
      if (count > kMostArguments) return ok();
    }
    if (!ok()) return false;
    coverage = zbsdec::qvok && whole ? 'a' : 's';
    for (const ActiveIndex& each : stack) {
      if (std::none_of(arguments.begin(), arguments.end(), [&](const WalkedArguments::Argument& argument) {
            return argument.kind == 'i' && argument.integer == each.index;
          })) {
        // The index by its name in the table of index names: as first written in any extra statement.
        semantic(zbsdec::rdcpos, R"( ALL index '%s' expected in one argument.)", dqinc5::innam(each.index).view());
        if (!ok()) return false;
      }
    }
    (void)listed;
    return !malformed;
  }

  // The tokens of the name: the kind of write and its mapping form, then the name's number.
  void store_name() {
    if (!pflgl.allok || !ok()) return;
    if (writing) {
      const std::string_view kind = result.type == 's' ? "st" : result.variable ? "vv" : "rv";
      if (result.type != 'c' && result.type != 's') return routine.internal_error("E-Unexpected WRTYPE");
      store("op", 0, kind);
      if (mapping != 'i' && mapping != 'c') {
        return routine.internal_error({"E-Unexpected WRMAPC:", std::string(1, mapping)});
      }
      store("op", 0, mapping == 'c' ? "el" : "in");
    }
    if (stack.empty()) {
      array_token = static_cast<int>(records.size()) + 1;
      array_records = store("ar", result.number);
    } else {
      // The number found: minus the set's number for a set, which the quantifiers then refuse.
      store(result.variable ? "vv" : "rv", result.type == 's' ? result.number : result.object);
    }
  }

  // After the argument list: a name with arguments but no quantifiers becomes a coefficient (or variable)
  // with arguments in its own records.
  void rewrite_name_token() {
    if (!pflgl.allok || !ok()) return;
    if (stack.empty() && !arguments.empty() && array_records > 0) {
      // A variable keeps its kind here: rewritten as "rv", the displayed variable with arguments would be
      // taken for the coefficient of the same number, since a DISPLAY has no token of its kind of write.
      const std::string_view kind = result.variable ? "vv" : "rv";
      const int needed = zbttk0(records, "MMREC", array_token, kind, result.object, {}, true, status());
      if (!ok()) return;
      // The "ar" token of a displayed variable holds minus its number, whose sign can take a record more than
      // the number itself (-120 against 120): the records it leaves over are taken out, so that a sound
      // display of a variable from the hundredth on is not stopped as a mismatch.
      if (!writing && result.variable && needed < array_records) {
        const auto spare = records.begin() + (array_token - 1);
        records.erase(spare + needed, spare + array_records);
        array_records = needed;
      }
      if (needed != array_records) {
        say_both(routine, "NREC=%i, NSAVE=%i", needed, array_records);
        return routine.internal_error("E-NREC mismatch");
      }
      zbttk1(records, "MMREC", array_token, kind, result.object, {}, status());
    }
  }

  // After the name and its arguments: each quantifier is closed.
  void close_quantifiers() {
    if (!pflgl.allok || !ok() || quantifiers_read == 0) return;
    if (quantifiers_read != std::ssize(stack)) return routine.internal_error("E-Unexpected value of TPINSK");
    for (int k = 0; k < quantifiers_read; ++k) store("op", 0, "EALL");
  }

  void location_complete() {
    if (!writing) return routine.internal_error("E-Expect write here");
    check_location();
    if (!pflgl.allok || !ok()) return;
    store("ln", result.file);
    if (result.file >= 1 && flfm(result.file) == 'h') store("hd", 0, trimmed(result.header));
  }

  void check_location() {
    if (result.type == 'S') location.header = "xXaS";
    result.file = location.file;
    result.header = location.header;
    result.longname = location.longname;
    const int fl = result.file;
    if (fl <= 0) return;
    // The checks of a Header Array file look at the earlier writes, which are entered only while every extra
    // statement is sound; those of a GAMS file are made whatever the earlier statements were.
    if (flfm(fl) == 'h' && pflgl.allok) {
      for (int wr = 1; wr <= numwr; ++wr) {
        if (wrfln(wr) != fl) continue;
        if (result.type == 'S') {
          semantic(
              zbsdec::rdcpos,
              R"( Cannot WRITE(ALLSETS) to this file since is\x\n  an earlier write to this same file.)");
        } else if (wrhd(wr).view() == "xXaS") {
          semantic(
              zbsdec::rdcpos,
              R"( Cannot write again to this file since is an.\x\n  an earlier WRITE(ALLSETS) to this file.)");
        }
      }
      if (!ok() || !pflgl.allok) return;
      zbswtr(fl, result.header, 'w', status());
      for (int wr = 1; wr <= numwr && ok(); ++wr) {
        if (wrfln(wr) == fl && icceq2(wrhd(wr).view(), result.header)) {
          semantic(zbsdec::rdcpos,
                   R"( Header '%s' has already been used on the WRITE \xfile with\x\n  logical name '%s'.)",
                   result.header, fllnam(fl).view());
          break;
        }
      }
    } else if (flfm(fl) == 'g') {
      if (!stack.empty())
        semantic(zbsdec::rdcpos, R"( No ALL quantifiers are allowed in WRITEs to a GAMS file.)");
      if (zbsdec::dfpostsim == 'y')
        semantic(zbsdec::rdcpos, R"( Writes to a GAMS file are not allowed in the Postsim %t.)",
                 "of a ZUV file");
      if (result.type == 'c' && !result.variable && result.number > 0) {
        const int cs = result.number;
        for (int k = 0; k < dqinc1::csnind(cs) && ok(); ++k) {
          const int set = dqinc1::csstn(dqinc1::csstnp(cs) + k);
          if (stelst(set) == 'u') {
            semantic(
                zbsdec::rdcpos,
                R"( Elements have not been specified for the set '%t' over\x\n  which one of the arguments of the coefficient '%t' %s.)",
                stnm(set), dqinc1::csnam(cs), "range");
          }
        }
      }
    }
  }

  // Returns false when the parse ends.
  bool step(const Token& token) {
    const auto is = [&](std::string_view text) { return token.kind == 'o' && token.text == text; };
    if (token.kind == 'e') return false;
    switch (state) {
      case 1:
        if (is("(")) {
          if (qualifiers) break;
          qualifiers = true;
          state = writing ? 30 : 41;
          return true;
        }
        if (token.kind != 'n') break;
        name(token);
        if (!ok()) return false;
        store_name();
        if (!ok()) return false;
        if (result.type == 's') {
          coverage = 'a';
          if (!stack.empty()) {
            syntax(token, R"( No quantifiers are allowed when writing a set.)");
            return false;
          }
        } else {
          if (!argument_list()) return false;
          if (stack.empty() && arguments.empty()) coverage = 'a';
        }
        rewrite_name_token();
        if (!ok()) return false;
        check_argument_count();
        if (!ok()) return false;
        close_quantifiers();
        if (!ok()) return false;
        state = writing ? 2 : 7;
        return true;
      case 30:
        if (!is_qualifier(token)) break;
        qualifier(token);
        state = 31;
        return ok();
      case 31:
        if (is(",")) {
          state = 30;
          return true;
        }
        if (!is(")")) break;
        // ALL quantifiers before the qualifier list of a write of all sets would have nothing to range over:
        // such a statement is refused here, where its instruction would otherwise stop the run as an internal
        // error.
        if (result.type == 'S' && quantifiers_read > 0) {
          syntax(token, R"( No quantifiers are allowed when writing all sets.)");
          return false;
        }
        // The write type is still the default 'c' or what a qualifier made it, 's' or 'S': the two ways on
        // cover them all.
        state = result.type == 'S' ? 2 : 1;
        if (result.type == 'S') {
          // All sets go to a Header Array file only: the terminal and other files are refused here, not left to
          // fail as an internal error when the instruction is written.
          location.kind = 'S';
          location.header_array = true;
          store("ar", -1);
        }
        return ok();
      case 41:
        if (token.kind != 'n' || !icceq2(token.text, "POSTSIM")) break;
        zbsdec::currentpostsim = flag = 'y';
        state = 42;
        return true;
      case 42:
        if (!is(")")) break;
        state = 1;
        return true;
      case 7:
        if (token.kind == 'i') {
          if (information_given) {
            zbsse2(token.position, status());
            say_both(routine,
                     R"( More than one lot of information given.\x  All but the first are ignored.)");
            return ok();
          }
          information_given = true;
          result.information = std::string(token.text).substr(0, 80);
          return true;
        }
        if (!is(";")) break;
        if (writing && result.file >= 1 && flfm(result.file) == 'h') store("lg", 0, trimmed(result.longname));
        store("op", 0, writing ? "EWRIT" : "EDISP");
        state = 0;
        return false;
      default: routine.internal_error("E-Unexpected state"); return false;
    }
    unexpected(token);
    return false;
  }

  // The ALL quantifiers that come next. Returns false when the parse ends.
  bool quantifiers() {
    while (ok()) {
      zbssrp();
      const QuantifierLook look = zbsiq(3, status());
      if (!ok()) return false;
      if (look.ended) {
        say_both(routine, R"( Looking for a quantifier or a coefficient name.)");
        return false;
      }
      zbsrrp(status());
      if (!ok() || !look.found) return ok();
      zbsnt2(status());  // its "("
      if (!ok() || !quantifier()) return false;
    }
    return false;
  }

  void parse() {
    store("op", 0, writing ? "BWRIT" : "BDISP");
    if (!quantifiers()) return;
    Token token = zbsnt2(status());
    while (ok()) {
      // A malformed token, already reported by the tokeniser, ends the statement here as in the other states.
      if (state == 2 && (token.kind == 'e' || token.kind == 'f')) return unexpected(token);
      if (state == 2) {
        const LocationStep taken = zbsloc(location, token, status());
        if (!ok()) return;
        if (taken.error) {
          if (token.kind == 'f') ended = true;
          return;
        }
        if (!taken.complete) {
          token = zbsnt2(status());
          continue;
        }
        location_complete();
        state = 7;
        if (taken.consumed) token = zbsnt2(status());
        continue;
      }
      if (!step(token)) return;
      if (state == 1 && !quantifiers()) return;
      token = zbsnt2(status());
    }
  }
};

}  // namespace

void zgpe3t(ExtraRun& run, std::string_view kind, Status& status) {
  const Routine routine("ZGPE3T", status);
  if (kind != "wr" && kind != "ds") return routine.internal_error("E-Unexpected IGTYPE");
  const bool writing = kind == "wr";
  if (writing) {
    incpar(numwr + 1, mmnwr, "MMNWR", status);
    if (routine.failed()) return;
  }
  zbsdec::currentpostsim = zbsdec::dfpostsim;
  // One-element sets for elements named as arguments come after these, with their groups.
  const int ig = numig;
  const int numst0 = numst;
  const int numss0 = numss;
  WriteParse parse;
  // zbsrwd: the statement is parsed and checked. The kind has been checked just above and reaches the parser
  // as the choice between a write and a display, so the parser has no other kind to refuse.
  const Routine rwd("ZBSRWD", status);
  WriteParser parser{rwd, parse, writing};
  // The statement's token records grow with the statement: a lack of memory for them, or for any other work
  // of the parse, is the parser's own allocation failure, reported with its trace, not an exception that
  // leaves past the reports of the extra statements.
  with_work_arrays(rwd, [&parser] { parser.parse(); });
  rwd.trace();
  if (routine.failed()) return;
  if (parser.ended) return routine.internal_error("E-EOF encountered");
  // A statement read to its ";" is counted, also when it is faulty; one whose parse a syntax error ended is
  // not. After either the run stops once all extra statements are checked.
  if (parser.state == 0) {
    if (writing)
      ++numwr;
    else
      ++run.numds;
  }
  // The statement's own entry gets its count and flag before the test for a faulty statement, so that no entry
  // is left unset: after a faulty statement the run stops once all extra statements are checked, and nothing
  // reads these two then.
  ncsrig(ig) = 0;
  igpostsim(ig) = parser.flag == 'y' ? 'y' : zbsdec::dfpostsim;
  if (!pflgl.allok) return;
  if (writing) {
    wrfln(numwr) = parse.file;
    wrhd(numwr) = parse.header;
    // The parser's write type: 'v' a variable, else 'c', 's' or 'S'. The passes read the letter only for a
    // write of a coefficient or a variable; a write of sets has no coefficient to mark.
    wrvltp(numwr) = parse.variable ? 'v' : parse.type;
  }
  incpar(run.csrig_fill + 1, dcsrig, "DCSRIG", status);
  if (routine.failed()) return;
  ncsrig(ig) = 1;
  ++run.csrig_fill;
  // The one-element sets and relations that the parser added, in the order of their groups.
  const char flag = igpostsim(ig);
  int st = numst0, ss = numss0;
  for (int added = ig + 1; added <= numig; ++added) {
    ncsrig(added) = 0;
    igpostsim(added) = flag;
    if (igtp(added).view() == "st") {
      stpostsim(++st) = flag;
      zbcdst(run.exsun, {.setno = st, .postsim = flag, .source = 'f'}, status);
    } else if (igtp(added).view() == "ss") {
      sspostsim(++ss) = flag;
      zbcdss(run.exsun,
             {.ssno = ss,
              .postsim = flag,
              .kind = 'e',
              .elfn = ssenfn(ss),
              .elhd = std::string(ssenhd(ss).view())},
             status);
    } else {
      return routine.internal_error("E - Unexpected IGTP");
    }
    if (routine.failed()) return;
  }
  csrig(run.csrig_fill) = parse.number;
  nssbfi = numss;
  if (numig > ig && ss != numss) return routine.internal_error("E-expect NUMSS=KSS here");
  // The instruction is written from the statement's tokens. Two descriptions disagree on what the code writer
  // is given: this processor's also hands it the statement's numbers among the WRITE and among the DISPLAY
  // statements. The code writer's own is followed, as no record of the instruction holds them. Nor is the
  // token unit of `units1` passed: the tokens are always read from the parser's records (a unit of 0).
  StoredReadWrite stored{
      .statement = ig,
      .type = std::string(kind),
      .records = parser.records,
      .first = 1,
      .last = static_cast<int>(parser.records.size()),
      // The instruction's record holds 'y' or a blank, not the 'n' of the statement table: its
      // layout gives the flag so, and the argument ranges therefore search the post-simulation
      // subset relations too for an extra statement, as that layout has them do.
      .postsim = igpostsim(ig) == 'y' ? 'y' : ' ',
      .logical_files = numfl};
  (writing ? stored.write_label : stored.display_label) = parse.information;
  zbcd3t(stored, run.exsun, status);
  if (routine.failed()) return;
  run.records_written = true;
}

}  // namespace yarv

// The failing-operation locator: the failing statement is rebuilt on the expression stacks, in the order in
// which its generated routine applies its operations, until the operation that failed is reached.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "exprs/internal/stack_values.h"
#include "exprs/rewriters.h"
#include "exprs/statement_parts.h"
#include "exprs/stored_statement.h"

namespace yarv {
namespace {

using stack_values::one_of;

constexpr int kFirstSize = 10000;
constexpr int kMappingRoom = 50;
constexpr int kCharacterBuffer = 24;

struct StatementKind {
  std::string_view type;
  std::string_view begin;
  std::string_view end;
  std::string_view left_side;
};

constexpr std::array<StatementKind, 3> kKinds = {{
    {"ud", "BUD", "EUD", "rv"},
    {"fm", "BFM", "EFM", "rv"},
    {"bs", "BEQ", "EEQ", "vv"},
}};

constexpr std::array<std::string_view, 7> kFailingKinds = {"divz", "power", "sqrt", "loge", "log10", "logn", "clogn"};

// The function whose call each failing kind counts; none for the binary operators.
std::string_view function_of(std::string_view kind) {
  if (kind == "sqrt") return "SQRT";
  if (kind == "loge") return "LOGE";
  if (kind == "log10") return "LOG10";
  if (kind == "logn") return "LOGNORMAL";
  if (kind == "clogn") return "CUMLOGNORMAL";
  return {};
}

class Walk {
 public:
  Walk(TokenRecords store, const StatementKind* kind, std::string_view failing, int ordinal,
       const ExpressionTables& tables, const Routine& routine)
      : store_(store), kind_(kind), failing_(failing), ordinal_(ordinal), tables_(tables), routine_(routine) {}

  // Runs to the end of the statement, or until the failing operation is found.
  std::optional<Operands> run();

 private:
  bool part_in_state_minus_1();
  bool part_in_state_0();
  bool part_in_state_1();
  bool part_in_state_2();
  bool part_in_state_16();
  bool part_in_state_26();
  bool part_in_state_27();
  bool close_group(const OperatorCode& top_op);
  bool apply(const OperatorCode& top_op);
  void found(int left_length, int right_length);

  bool push_operator();
  bool push_words();
  bool push_value(char type, char ec, int words);
  bool push_mode(char mode);
  bool fail(std::string_view reason, bool program_error = true) {
    program_error ? routine_.internal_error(reason) : routine_.fail(reason);
    return false;
  }
  Status& status() const { return routine_.status(); }

  TokenRecords store_;
  const StatementKind* kind_;
  std::string_view failing_;
  int ordinal_;
  const ExpressionTables& tables_;
  const Routine& routine_;

  StatementPart part_;
  int state_ = -1, previous_state_ = -1, pos_ = 1, next_ = 1;
  int quantifiers_ = 0, ends_of_all_ = 0, open_vsums_ = 0, inpos_ = 1, value_start_ = 0;
  int value_first_ = 0, value_length_ = 0;
  bool left_side_ = false, assignment_ = false, end_seen_ = false, done_ = false;
  int count_ = 0;
  std::optional<Operands> operands_;
  static constexpr int kSkip = 1;  // entries of the index stack below the walk's own
  static constexpr int kValuesBase = 1;  // top of the value elements when the walk starts
};

std::optional<Operands> Walk::run() {
  using namespace zbstack;
  // No pairs are kept, so there is no `zbstack::tpncsk` to clear.
  tpopsk = tpvtsk = tpoesk = tpmosk = 0;
  // The statement's words lie in their own array, but the values are built above the first place, as behind
  // the statement's first word on a stack that holds it, so that a rewriter's report names those places.
  tpvesk = kValuesBase;
  const int last = static_cast<int>(store_.size());
  while (!done_) {
    pos_ = next_;
    std::optional<StatementPart> part =
        zbnxt3("zgdq", store_, pos_, last, kMappingRoom, "DSTMAP local to ZBRWOV", tables_, kCharacterBuffer, status());
    if (!part) {
      routine_.trace();
      return std::nullopt;
    }
    part_ = std::move(*part);
    next_ = part_.next;
    if (part_.token.kind == "rc") part_.token.kind = "rv";
    const int state = state_;
    bool ok = false;
    switch (state_) {
      case -1: ok = part_in_state_minus_1(); break;
      case 0: ok = part_in_state_0(); break;
      case 1: ok = part_in_state_1(); break;
      case 2: ok = part_in_state_2(); break;
      case 6:
      case 7:
      case 8:
        if (state_ == 8 && part_.token.kind == "op" && part_.token.op == ")") {
          if (zbdqim::tpfsk < 1) return fail("E-Expect TPFSK>=1"), std::nullopt;
          const FixedText<12> name = zbdqim::fnsk.at(zbdqim::tpfsk--);
          const std::string_view counted = function_of(failing_);
          if (!counted.empty() && name == counted && ++count_ == ordinal_) {
            found(0, velsk.at(tpvtsk));
            return operands_;
          }
        }
        zbrwof(state_, part_.token.kind, part_.token.op, part_.token.characters, part_.token.count, status());
        ok = !routine_.failed();
        break;
      case 16: ok = part_in_state_16(); break;
      case 26: ok = part_in_state_26(); break;
      case 27: ok = part_in_state_27(); break;
      default: ok = fail("E-Unexpected state");
    }
    if (!ok) return std::nullopt;
    previous_state_ = state;
  }
  return operands_;
}

void Walk::found(int left_length, int right_length) {
  const int end = zbstack::tpvesk;
  operands_ = Operands{stack_values::words(end - left_length - right_length + 1, end - right_length),
                       stack_values::words(end - right_length + 1, end)};
  done_ = true;
}

bool Walk::push_operator() {
  if (!stack_values::room_for_operator(routine_)) return false;
  zbstack::opsk.at(++zbstack::tpopsk) = part_.token.op;
  zbpsop(store_, pos_, next_, status());
  return !routine_.failed();
}

// The words of the part just read, onto the value elements.
bool Walk::push_words() {
  const int count = next_ - pos_;
  const int needed = zbstack::tpvesk + count;
  if (needed > zbstack::mmvesk) {
    zbstack::zbavek("d", 2 * needed, needed, status());
    if (routine_.failed()) return false;
  }
  for (int word = pos_; word < next_; ++word) {
    zbstack::vesk.at(++zbstack::tpvesk) = store_[static_cast<std::size_t>(word - 1)];
  }
  return true;
}

bool Walk::push_value(char type, char ec, int words) {
  if (!stack_values::room_for_value(routine_)) return false;
  ++zbstack::tpvtsk;
  zbstack::vtsk.at(zbstack::tpvtsk) = type;
  zbstack::ecsk.at(zbstack::tpvtsk) = ec;
  zbstack::velsk.at(zbstack::tpvtsk) = words;
  return true;
}

bool Walk::push_mode(char mode) {
  if (zbstack::tpmosk >= zbstack::mmmosk) {
    // Twice the top, and at least one place, as for the values and operators.
    zbstack::zbamok("d", std::max(2 * zbstack::tpmosk, 1), zbstack::tpmosk + 1, status());
    if (routine_.failed()) return false;
  }
  zbstack::mosk.at(++zbstack::tpmosk) = mode;
  return true;
}

bool Walk::part_in_state_minus_1() {
  if (part_.token.kind != "op") return fail("E-BEQ operator expected", false);
  if (kind_ == nullptr || part_.token.op != kind_->begin) {
    return fail(concat("E-Begin operator expected. TKOP=", part_.token.op.view()));
  }
  if (!push_operator()) return false;
  state_ = 0;
  quantifiers_ = ends_of_all_ = open_vsums_ = 0;
  end_seen_ = false;
  value_first_ = kValuesBase + 1;
  return true;
}

bool Walk::part_in_state_0() {
  if (part_.token.kind != "op" || part_.token.op != "ALL") {
    next_ = pos_;
    state_ = 1;
    left_side_ = true;
    return true;
  }
  if (!push_operator()) return false;
  ++quantifiers_;
  inpos_ = kSkip + quantifiers_;
  if (zbstack::mminsk <= kSkip + quantifiers_ - 1) {
    zbstack::zbaink("d", 2 * inpos_, inpos_, status());
    if (routine_.failed()) return false;
  }
  zbstack::innisk.at(inpos_) = part_.index;
  zbstack::stnisk.at(inpos_) = part_.set;
  if (part_.condition) {
    if (kind_->type == "bs") return fail("E-ALL condition not allowed in eq/bs");
    if (!push_mode('a')) return false;
    state_ = 16;
  }
  return true;
}

bool Walk::part_in_state_1() {
  const std::string& kind = part_.token.kind;
  if (left_side_ && kind != kind_->left_side) {
    return fail(kind_->type == "bs" ? "E-Expected LHS of backsolve" : "E-Expected LHS of update/formula");
  }
  if (kind == "op") {
    const OperatorCode& op = part_.token.op;
    if (!one_of(op, {"(", "RN", "RP", "VN", "VP", "NOT", "RSUM", "BCE", "RPROD", "MAXS", "MINS", "VSUM"})) {
      return fail(concat("E-Invalid operator for state 1: ", op.view()), false);
    }
    if (!push_operator()) return false;
    const char mode = one_of(op, {"RSUM", "VSUM"}) ? 's'
                      : op == "BCE"                ? 'e'
                      : op == "RPROD"              ? 'p'
                      : op == "MAXS"               ? 'x'
                      : op == "MINS"               ? 'n'
                                                   : ' ';
    if (mode == ' ') return true;
    if (!push_mode(mode)) return false;
    if (part_.condition) state_ = 16;
    if (op == "VSUM") {
      ++open_vsums_;
      // The indexes searched are those that the walk has stored, all within the index stack, so the search
      // cannot run past its end.
      const int last = kSkip + quantifiers_ + open_vsums_ - 1;
      for (int at = kSkip + 1; at <= last; ++at) {
        if (zbstack::innisk.at(at) != part_.index) continue;
        Status& status = routine_.status();
        qvto2i(R"(\n INSKIP=%i, TKINDN=%i)", R"(\x)", kSkip, part_.index, status);
        if (!status.failed()) qvto2i("TKSETN=%i, NVSUM=%i", R"(\x)", part_.set, open_vsums_, status);
        if (!status.failed()) qvto2i("NQUANT=%i, POS=%i", R"(\x)", quantifiers_, at, status);
        if (!status.failed()) qvto1("INPOS=%i", " ", last + 1, status);
        for (int entry = 1; entry <= last && !status.failed(); ++entry) {
          const int set = zbstack::stnisk.at(entry);
          // The entries below the walk's own hold no set (0 here); a number outside the set table shows no name
          // rather than reading past the table.
          const std::string_view name =
              set >= 1 && set <= std::ssize(tables_.stnm) ? tables_.stnm[set - 1].view() : std::string_view();
          qvto2i("INNISK(%i)=%i", R"(\x)", entry, zbstack::innisk.at(entry), status);
          if (!status.failed()) qvto2(R"(STNISK(%i)=%i "%t")", R"(\x)", name, " ", entry, set, status);
        }
        if (routine_.failed()) return false;
        return fail("E-VSUM Index TKINDN is already on index stack");
      }
      ++inpos_;
      if (zbstack::mminsk < inpos_) {
        zbstack::zbaink("d", 2 * inpos_, inpos_, status());
        if (routine_.failed()) return false;
      }
      zbstack::innisk.at(inpos_) = part_.index;
      zbstack::stnisk.at(inpos_) = part_.set;
    }
    return true;
  }
  if (kind == "ie") {
    // A BCOND read in state 16 always stands on the mode of the construct it conditions; the count of modes
    // only keeps the look below the top within the stack.
    if (previous_state_ != 16 || zbstack::tpmosk < 2 || zbstack::mosk.at(zbstack::tpmosk - 1) != 'e') {
      return fail("E-IE not allowed here");
    }
    if (!push_words()) return false;
    if (part_.arguments.empty() || part_.arguments[0].type != 'i') return fail("E-Expect index here");
    value_start_ = pos_;
    state_ = 26;
    return true;
  }
  if (kind == "fn") {
    const FixedText<12> name = part_.token.characters;
    if (zbdqim::tpfsk >= zbdqim::mmfsk) {
      zbdqim::zbafsk("d", 2 * zbdqim::tpfsk + 2, zbdqim::tpfsk + 1, status());
      if (routine_.failed()) return false;
    }
    zbdqim::fnsk.at(++zbdqim::tpfsk) = name;
    if (name == "RAS_MATRIX") {
      done_ = true;
      return true;
    }
    zbrwof(state_, kind, part_.token.op, part_.token.characters, part_.token.count, status());
    return !routine_.failed();
  }
  if (kind != "rv" && kind != "vv" && kind != "$p") return fail("E-Invalid token type", false);
  // The report keeps every variable, so a variable is typed real like a coefficient, a constant or $POS.
  if (!push_value('r', 't', next_ - pos_) || !push_words()) return false;
  if (left_side_) {
    left_side_ = false;
    assignment_ = true;
  }
  state_ = 2;
  return true;
}

bool Walk::apply(const OperatorCode& top_op) {
  if (one_of(top_op, {"RP", "RN", "NOT", "VP", "VN"})) {
    zbrwou(top_op, status());
    return !routine_.failed();
  }
  if (one_of(top_op, {"*", "/", "R+", "R-", "V+", "V-", "LT", "LE", "GT", "GE", "EQ", "NE", "AND", "OR", "^", ":=",
                      "SM"})) {
    if ((failing_ == "divz" && top_op == "/") || (failing_ == "power" && top_op == "^")) {
      if (++count_ == ordinal_) {
        found(zbstack::velsk.at(zbstack::tpvtsk - 1), zbstack::velsk.at(zbstack::tpvtsk));
        return true;
      }
    }
    int division_stop = 0;
    zbrwob(top_op, division_stop, status());
    if (routine_.failed()) return false;
    if (division_stop != 0) done_ = true;
    return true;
  }
  qvto1(R"(\n [TOPOP="%t"])", top_op.view(), 0, routine_.status());
  if (routine_.failed()) return false;
  return fail("E-Invalid use of an operation", false);
}

bool Walk::part_in_state_2() {
  if (part_.token.kind != "op") return fail("E-Expected OP in state 2");
  const OperatorCode& word = part_.token.op;
  if (previous_state_ == 27 && word != "ECOND") return fail("E-Expect ECOND");
  if (assignment_) {
    if (word != ":=") return fail("E-Expected :=");
    assignment_ = false;
  }
  while (true) {
    if (zbstack::tpopsk == 0) return fail("E- No operators in stack", false);
    const OperatorCode top_op = zbstack::opsk.at(zbstack::tpopsk);
    const int incoming = zbprec(word, status());
    if (routine_.failed()) return false;
    const int top = zbprec(top_op, status());
    if (routine_.failed()) return false;
    if (incoming < top) break;
    if (!apply(top_op)) return false;
    if (done_) return true;
  }
  const OperatorCode top_op = zbstack::opsk.at(zbstack::tpopsk);
  const bool end = kind_ != nullptr && word == kind_->end;
  if (word == "EALL" || end || one_of(word, {"EEQ", "EUD", "EFM"})) {
    if (!end_seen_) {
      end_seen_ = true;
      value_length_ = zbstack::tpvesk - kValuesBase;
    }
    if (word == "EALL") ++ends_of_all_;
    return close_group(top_op);
  }
  if (one_of(word, {")", "ESUM", "ECE", "EPROD", "EMAXS", "EMINS", "ECOND", "EFARG"})) return close_group(top_op);
  if (!push_operator()) return false;
  state_ = 1;
  return true;
}

bool Walk::close_group(const OperatorCode& top_op) {
  const OperatorCode& word = part_.token.op;
  if (word == "ESUM" && top_op == "VSUM") --open_vsums_;
  zbrwoe(top_op, word, store_, pos_, next_, value_first_, status());
  if (routine_.failed()) return false;
  if (one_of(word, {"EEQ", "EUD", "EFM"})) {
    if (zbstack::tpopsk != 0 || quantifiers_ != ends_of_all_ || next_ != std::ssize(store_) + 1 ||
        zbstack::tpvtsk != 1) {
      Status& status = routine_.status();
      qvto2i("TPOPSK=%i, TPVTSK=%i", R"(\x)", zbstack::tpopsk, zbstack::tpvtsk, status);
      if (!status.failed()) qvto2i("NEALL=%i, NQUANT=%i", R"(\x)", ends_of_all_, quantifiers_, status);
      if (!status.failed()) qvto2i("NXTPOS=%i, RDEND=%i", R"(\x)", next_, std::ssize(store_), status);
      if (routine_.failed()) return false;
      return fail("E-problem at EEQ");
    }
    // The statement's value text would end at value_first_ + value_length_ - 1. That end is not returned: the
    // arithmetic error report, the only caller, reads only the operands found.
    done_ = true;
    return true;
  }
  if (one_of(word, {"ESUM", "ECE", "EPROD", "EMAXS", "EMINS"})) {
    const char mode = zbstack::tpmosk > 0 ? zbstack::mosk.at(zbstack::tpmosk) : ' ';
    const bool matches = (word == "ESUM" && mode == 's') || (word == "ECE" && (mode == 'e' || mode == 'E')) ||
                         (word == "EPROD" && mode == 'p') || (word == "EMAXS" && mode == 'x') ||
                         (word == "EMINS" && mode == 'n');
    if (!matches) return fail("E-Expect s/e/p/x/n on MOSK");
    --zbstack::tpmosk;
    if (word == "ESUM" && top_op == "VSUM") --inpos_;
    return true;
  }
  if (word == "ECOND") {
    if (zbstack::tpmosk < 2) return fail("E-TPMOSK too small at ECOND");
    const char below = zbstack::mosk.at(zbstack::tpmosk - 1);
    if (zbstack::mosk.at(zbstack::tpmosk) != 'c' || std::string_view("aseEpxn").find(below) == std::string_view::npos) {
      return fail("E-Expect 'c' and 's/a/e' on MOSK");
    }
    if (below == 'a') {
      zbstack::tpmosk -= 2;
      state_ = 0;
    } else {
      zbstack::tpmosk -= 1;
      state_ = 1;
    }
    return true;
  }
  if (word == "EFARG") state_ = 8;
  return true;
}

bool Walk::part_in_state_16() {
  if (part_.token.kind != "op" || part_.token.op != "BCOND") return fail("E-Expected BCOND");
  if (!push_operator() || !push_mode('c')) return false;
  state_ = 1;
  return true;
}

bool Walk::part_in_state_26() {
  if (part_.token.kind != "op" || part_.token.op != "IN") return fail("E-Expected IN");
  if (!push_words()) return false;
  if (zbstack::tpmosk < 2) return fail("E-Unexpected TPMOSK");
  char& mode = zbstack::mosk.at(zbstack::tpmosk - 1);
  if (mode != 'e') return fail("E-Expect e on MOSK");
  mode = 'E';
  state_ = 27;
  return true;
}

bool Walk::part_in_state_27() {
  if (part_.token.kind != "st") return fail("E-Expected set");
  // Two descriptions disagree on this value's class: the table of classes has the walk push only values of
  // one token, as tight, while the walk's own steps push the index, IN and the set as one condition at product
  // level. We follow the walk's steps. AND takes the condition at either class, and the only places where the
  // two classes differ (the right operand of "/", a negation, and NOT, which takes a tight value only) never
  // meet an index-in-set condition in the model's statements.
  if (!push_words() || !push_value('l', 's', next_ - value_start_)) return false;
  state_ = 2;
  return true;
}

}  // namespace

std::optional<Operands> zbrwov2(TokenRecords statement, std::string_view statement_type,
                                std::string_view operation, int ordinal, const ExpressionTables& tables,
                                Status& status) {
  const Routine routine("ZBRWOV2", status);
  // The arithmetic error report is the only caller, and the locator takes no caller word: there is none to
  // refuse ("E-unexpected caller: ").
  // Two routines disagree here: the table of mappings has this routine mark each mapping it meets as needed
  // in this run (mfneededhere), while the arithmetic error report, its only caller, asks it only where the
  // failing operation stands. We follow the report and mark nothing: the report ends the run, and no later
  // step reads the marks.
  zbrw.arefixing = 0;  // the report only checks a statement, never fixes one
  // Nor does it check arguments against their sets as the model compiler would: that has no switch here, so
  // it cannot be asked for by the wrong caller.
  if (std::find(kFailingKinds.begin(), kFailingKinds.end(), trimmed(operation)) == kFailingKinds.end()) {
    // The refusal's text is made here: a lack of memory for it is the locator's own allocation failure.
    with_work_arrays(routine, [&] { routine.internal_error({"E-Unexpected ArithErrorType: ", operation}); });
    return std::nullopt;
  }
  // The statement's words are read from their own array, not from the value elements, so the report has
  // nothing to store there and the value elements are allocated here, after the other stacks, for the values
  // the walk builds. A failure to allocate them is then the locator's, reported as a warning like the others.
  // The value elements start at ten places for each word of the statement, as if they held its words too.
  // A size past the largest integer asks for the largest, which is refused as memory running short.
  const int first_values = static_cast<int>(
      std::min<std::int64_t>(10 * static_cast<std::int64_t>(statement.size()), std::numeric_limits<int>::max()));
  zbstack::zbaopk("p", kFirstSize, kFirstSize, status);
  if (!status.failed()) zbstack::zbavtk("p", kFirstSize, kFirstSize, status);
  if (!status.failed()) zbstack::zbamok("p", kFirstSize, kFirstSize, status);
  if (!status.failed()) zbstack::zbaink("p", kFirstSize, kFirstSize, status);
  if (!status.failed()) zbstack::zbaoek("p", kFirstSize, kFirstSize, status);
  if (!status.failed()) zbdqim::zbafsk("p", kFirstSize, kFirstSize, status);
  if (!status.failed()) zbstack::zbavek("p", first_values, first_values, status);
  if (routine.failed()) return std::nullopt;
  zbdqim::tpfsk = 0;
  zbdqim::tpfskzbrwof = 0;
  if (!zbdqim::allocated_fnskzbrwof()) {
    zbdqim::zbafskzbrwof("p", 100, 100, status);
    if (routine.failed()) return std::nullopt;
  }
  const StatementKind* kind = nullptr;
  for (const StatementKind& each : kKinds) {
    if (same_text(statement_type, each.type)) kind = &each;
  }
  // Every failure of the walk has written the routine's trace line where it was found. The walk and the
  // copies of the operands found hold their words in vectors, and a rewriter's refusal may make its texts as
  // strings: no memory for one of them is the locator's own failure too, which the report turns into a
  // warning, not the end of the run.
  Walk walk(statement, kind, trimmed(operation), ordinal, tables, routine);
  std::optional<Operands> operands;
  with_work_arrays(routine, [&] { operands = walk.run(); });
  return operands;
}

}  // namespace yarv

#include "extra/read_write_walk.h"

#include <vector>

#include "exprs/exprs.h"
#include "extra/argument_ranges.h"
#include "extra/mapping_reads.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

constexpr int kLongNameBuffer = 80;

ExpressionTables extra_statement_tables() {
  return {dqinc1::csnam, dqinc1::csnind, dqinc1::vcnam, dqinc1::vcnind, dqinc1::mmnvc, dqinc5::stnm,
          dqinc5::stelst, dqinc5::szub, dqinc5::elad, dqinc3::stel, dqinc5::innam, dqinc5::numst};
}

// The next part of a stored READ, WRITE or DISPLAY statement; an error of the part reader is traced through here.
std::optional<StatementPart> zbnxt2(std::span<const TokenWord> records, int position, int last,
                                    const ExpressionTables& tables, Status& status) {
  const Routine routine("ZBNXT2", status);
  // The part's lists of arguments and mappings are this routine's results: a lack of memory for them is its
  // allocation failure, reported with its trace line, not an exception that leaves past it.
  std::optional<StatementPart> part;
  with_work_arrays(routine, [&] {
    part = zbnxt3("zuvel", records, position, last, 1, "DSTMAP declared locally in ZBCD3T", tables, kLongNameBuffer,
                  status);
  });
  routine.trace();
  return part;
}

class Walk {
 public:
  Walk(const StoredReadWrite& stored, const Routine& routine) : stored_(stored), routine_(routine) {
    s_.type = stored.type;
    s_.statement = stored.statement;
    s_.read_number = stored.read_number;
    s_.read_flag = stored.read_flag;
    s_.postsim = stored.postsim;
    s_.if_header_exists = stored.if_header_exists;
    s_.write_label = stored.write_label;
    s_.display_label = stored.display_label;
    s_.logical_files = stored.logical_files;
  }

  bool run();
  InstructionDescription& description() { return s_; }
  WalkedArguments& arguments() { return walked_; }
  const FixedText<12>& element_name() const { return element_; }

 private:
  bool state_1();
  bool state_2();
  bool state_3();
  bool write_token();
  void after_file(int file);
  bool fail(std::string_view reason, bool program_error = true) {
    program_error ? routine_.internal_error(reason) : routine_.fail(reason);
    return false;
  }
  bool reading() const { return s_.type == "rd"; }
  bool writing() const { return s_.type == "wr"; }
  bool displaying() const { return s_.type == "ds"; }

  const StoredReadWrite& stored_;
  const Routine& routine_;
  InstructionDescription s_;
  WalkedArguments walked_;
  StatementPart part_;
  // The ALL quantifiers read are the entries of the index stack (walked_.active), so only the open ones are
  // counted here.
  int state_ = 0, pos_ = 0, next_ = 0, open_alls_ = 0;
  bool element_named_ = false;
  FixedText<12> element_;
};

bool Walk::run() {
  const ExpressionTables tables = extra_statement_tables();
  next_ = stored_.first;
  while (true) {
    pos_ = next_;
    std::optional<StatementPart> part = zbnxt2(stored_.records, pos_, stored_.last, tables, routine_.status());
    if (!part) {
      routine_.trace();
      return false;
    }
    part_ = std::move(*part);
    next_ = part_.next;
    const std::string& kind = part_.token.kind;
    const OperatorCode& op = part_.token.op;
    switch (state_) {
      case 0: {
        const std::string_view begin = reading() ? "BREAD" : writing() ? "BWRIT" : "BDISP";
        if (kind != "op" || op != begin) return fail("E-Expected begin operator");
        state_ = 1;
        break;
      }
      case 1:
        if (!state_1()) return false;
        break;
      case 2:
        if (!state_2()) return false;
        break;
      case 3:
        if (!state_3()) return false;
        break;
      case 4:
        if (open_alls_ == 0) return fail("E-No operators on the stack", false);
        if (--open_alls_ == 0) {
          if (displaying()) {
            s_.long_name = "", s_.file = 0, s_.header = "", s_.file_kind = ' ';
            state_ = 8;
          } else {
            state_ = 5;
          }
        }
        break;
      case 5:
        if (kind != "ln") return fail("E-Expecting a logical file name");
        after_file(part_.token.integer);
        break;
      case 6:
        if (kind != "hd") return fail("E-Expecting a header");
        s_.header = part_.token.characters;
        state_ = reading() ? 8 : 7;
        break;
      case 7:
        if (kind != "lg") return fail("E-Expecting long name");
        if (element_named_) {
          element_ = part_.token.characters;
          state_ = 5;
        } else {
          // The long name's length, without trailing blanks and at least 1, is taken from the name as kept
          // when the records are written: the parser gives no long name of more than its 70 characters, and a
          // longer length would reach past it.
          s_.long_name = part_.token.characters;
          state_ = 8;
        }
        break;
      case 8: {
        const std::string_view end = reading() ? "EREAD" : writing() ? "EWRIT" : "EDISP";
        if (kind != "op" || op != end) return fail("E-Expected end operator");
        return true;
      }
      default:  // no state beyond 8 is ever set
        return fail("E-Unexpected state");
    }
  }
}

bool Walk::state_1() {
  const std::string& kind = part_.token.kind;
  if (kind == "ar") {
    s_.form = 's';
    state_ = 2;
    next_ = pos_;
  } else if ((kind == "op" && part_.token.op == "ALL") || kind == "rv") {
    s_.form = 'c';
    state_ = 3;
    next_ = pos_;
  } else if (kind == "vv") {
    // A displayed variable with arguments and no ALL quantifiers comes first here too, without a kind of
    // write before it; refusing it stopped a sound DISPLAY as an internal error.
    if (writing() ? !s_.write_type_seen : !displaying()) return fail("E-Unexpected XIGTP/WRTYPEREC");
    s_.form = 'c';
    state_ = 3;
    next_ = pos_;
  } else if (kind == "op" && writing() && !(s_.write_type_seen && s_.write_mapping_seen)) {
    return write_token();
  } else {
    qvto1(R"(TKTP="%t")", kind, 0, routine_.status());
    return fail("E-Expected AR, CS or ALL", false);
  }
  return true;
}

bool Walk::write_token() {
  const OperatorCode& op = part_.token.op;
  if (!s_.write_type_seen) {
    if (op == "vv") {
      s_.variable = true;
    } else if (op != "rv" && op != "st" && op != "as") {
      return fail(concat("E-Unexpected TKOP for type of write: ", op.view()));
    }
    s_.write_type_seen = true;
  } else if (!s_.write_mapping_seen) {
    if (op == "el") {
      s_.write_style = 'c';
    } else if (op != "in") {
      return fail(concat("E-Unexpected TKOP for WRMAPC: ", op.view()));
    }
    s_.write_mapping_seen = true;
  }
  return true;
}

bool Walk::state_2() {
  if (part_.token.kind != "ar") return fail("E-Expecting an array name", false);
  s_.array = part_.token.integer;
  if (s_.array < 0 && reading()) return fail("E-Unexpected CSNO");
  if (s_.array < 0 && displaying()) {
    s_.variable = true;
    s_.array = -s_.array;
  }
  state_ = displaying() ? 8 : 5;
  return true;
}

bool Walk::state_3() {
  const std::string& kind = part_.token.kind;
  if (kind == "op" && part_.token.op == "ALL") {
    ++open_alls_;
    std::vector<int> indexes;  // INSK, the first TPINSK entries
    for (const WalkedArguments::Index& each : walked_.active) indexes.push_back(each.index);
    const int active = iarfd(part_.index, indexes, 1, static_cast<int>(indexes.size()), routine_.status());
    if (routine_.failed()) return false;
    if (active != 0) return fail("E-Index is already active", false);
    if (walked_.active.size() + 1 > kMostArguments) return fail("E-TPINSK too large");
    walked_.active.push_back({part_.index, part_.set});
    return true;
  }
  if (kind == "op" && writing()) return write_token();
  if (kind == "rv" || (kind == "vv" && (displaying() || s_.variable))) {
    s_.array = part_.token.integer;
    if (kind == "vv") s_.variable = true;
    if (writing() && !(s_.write_type_seen && s_.write_mapping_seen)) {
      return fail("E-Expect WRTYPEREC and WRMPACREC true for complicated write");
    }
    if (part_.token.integer < 1) return fail("E-Expect CSNO > 0");
    walked_.arguments.clear();
    for (const PartArgument& argument : part_.arguments) {
      walked_.arguments.push_back({argument.type, argument.integer, argument.set});
    }
    if (open_alls_ > 0) {
      state_ = 4;
    } else if (reading() && stored_.by_elements == 'e' && walked_.arguments.size() == 1 &&
               walked_.arguments[0].kind == 'e') {
      element_named_ = true;
      state_ = 7;
    } else {
      state_ = displaying() ? 8 : 5;
    }
  }
  return true;  // any other part is passed over
}

void Walk::after_file(int file) {
  s_.file = file;
  // The file number comes from the statement's own tokens, which the parser checked against the file table; a
  // faulty one beyond the table reads as no format here, rather than past the table.
  const char format = file >= 1 && file <= dqinc5::flfm.size() ? dqinc5::flfm(file) : ' ';
  if (file >= 1 && format == 'h') {
    s_.file_kind = 'h';
    state_ = 6;
    return;
  }
  s_.long_name = "";
  s_.header = "";
  s_.file_kind = file >= 1 ? format : 't';
  state_ = 8;
}

}  // namespace

void zbcd3t(const StoredReadWrite& stored, int unit, Status& status) {
  const Routine routine("ZBCD3T", status);
  if (stored.type != "rd" && stored.type != "wr" && stored.type != "ds") {
    return routine.internal_error("E-Unexpected type");
  }
  Walk walk(stored, routine);
  // The walk's index stack and argument list grow as the parts are read, and the texts of its refusals are
  // put together on the heap: a lack of memory for any of them is this routine's own allocation failure, not an
  // exception that leaves past its trace line and the reports of the extra statements.
  bool walked = false;
  with_work_arrays(routine, [&] { walked = walk.run(); });
  if (!walked) return;
  // The steps below belong to this routine too and write its trace line themselves.
  set_argument_ranges(walk.description(), walk.arguments(), status);
  if (status.failed()) return;
  if (stored.type == "rd" && stored.by_elements == 'e') {
    // The mapping read's record holds the file number and header of the read as the caller gives them, not the
    // file and header that the walk took from the statement's own parts.
    const MappingRead read{stored.mapping, stored.read_file, stored.read_header, walk.element_name()};
    // The same holds for the texts of the mapping read's refusals.
    with_work_arrays(routine, [&] { write_mapping_read(read, walk.description(), walk.arguments(), unit, status); });
  } else {
    // The record writer's refusal of a variable substituted out of the model is written through the
    // formatter, whose texts are made on the heap: a lack of memory for them is this routine's own allocation
    // failure too.
    with_work_arrays(routine, [&] { write_read_write_instruction(walk.description(), unit, status); });
  }
}

}  // namespace yarv

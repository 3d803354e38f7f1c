// The WRITE and DISPLAY statements among the extra statements: their qualifiers, the name written or
// displayed, the location of a write and the labelling information. ALL quantifiers and argument lists are
// still to come; without them the instruction is written from what the parser found.
#include <string>

#include "extra/argument_ranges.h"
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
};

struct WriteParser {
  const Routine& routine;
  WriteParse& result;
  bool writing;
  int state = 1;
  bool qualifiers = false;
  bool type_given = false;
  bool postsim_given = false;
  char mapping = 'i';
  char flag = zbsdec::dfpostsim;  // the statement's post-simulation flag
  bool information_given = false;
  bool ended = false;
  Location location{.kind = 'w'};

  Status& status() const { return routine.status(); }
  bool ok() const { return !status().failed(); }
  std::string_view verb() const { return writing ? " write" : " display"; }

  template <class... Arguments>
  void semantic(int position, std::string_view format, const Arguments&... arguments) {
    zbsme2(position, status());
    if (ok()) say_both(routine, format, arguments...);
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
               R"( This set "%t" is a Postsim one, so is\x\n  only allowed in Postsim statements.)",
               stnm(found));
      result.number = 0;
    }
  }

  void coefficient_checks(const Token& token, int cs) {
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
    if (!ok()) return;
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
               R"( This coefficient "%t" is a Postsim one, so is\x\n  only allowed in Postsim statements.)",
               dqinc1::csnam(number));
      number = 0;
    } else {
      coefficient_checks(token, number);
      if (!ok()) return;
    }
    result.number = writing || found.kind == 'c' ? number : -number;
    const int arguments = found.kind == 'v' ? dqinc1::vcnind(found.number) : dqinc1::csnind(found.number);
    if (zbsdec::qvok && number > 0 && arguments > 7)
      semantic(zbsdec::rdcpos, R"( Cannot %t coefficients with more than 7 arguments.)", verb());
  }

  void location_complete() {
    if (result.type == 'S') location.header = "xXaS";
    result.file = location.file;
    result.header = location.header;
    result.longname = location.longname;
    const int fl = result.file;
    if (fl <= 0 || !pflgl.allok) return;
    if (flfm(fl) == 'h') {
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
                   result.header, std::string(fllnam(fl).trimmed()));
          break;
        }
      }
    } else if (flfm(fl) == 'g') {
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
        if (is("(") && !qualifiers) {
          zbssrp();
          const Token next = zbsnt2(status());
          const Token comma = ok() ? zbsnt2(status()) : Token{};
          zbsrrp(status());
          if (!ok()) return false;
          if (next.kind == 'n' && icceq2(next.text, "ALL") && comma.kind == 'o' && comma.text == ",") {
            not_built("zbsgq", status());
            return false;
          }
          qualifiers = true;
          state = writing ? 30 : 41;
          return true;
        }
        if (token.kind != 'n') break;
        name(token);
        if (!ok()) return false;
        {
          zbssrp();
          const Token next = zbsnt2(status());
          zbsrrp(status());
          if (!ok()) return false;
          if (next.kind == 'o' && next.text == "(") {
            not_built("zbsga", status());
            return false;
          }
        }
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
        state = result.type == 'S' ? 2 : 1;
        if (result.type == 'S') location.kind = 'S';
        return true;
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
                     R"( More than one lot of information given.\x\n  All but the first are ignored.)");
            return ok();
          }
          information_given = true;
          result.information = std::string(token.text).substr(0, 80);
          return true;
        }
        if (!is(";")) break;
        state = 0;
        return false;
      default: routine.internal_error("E-Unexpected state"); return false;
    }
    unexpected(token);
    return false;
  }

  void parse() {
    Token token = zbsnt2(status());
    while (ok()) {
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
  WriteParse parse;
  WriteParser parser{routine, parse, writing};
  parser.parse();
  if (routine.failed()) return;
  if (parser.ended) return routine.internal_error("E-EOF encountered");
  // The statement is counted even when it is faulty; the run stops after all extra statements then.
  if (writing)
    ++numwr;
  else
    ++run.numds;
  const int ig = numig;
  ncsrig(ig) = 0;
  igpostsim(ig) = parser.flag == 'y' ? 'y' : zbsdec::dfpostsim;
  if (!pflgl.allok) return;
  if (writing) {
    wrfln(numwr) = parse.file;
    wrhd(numwr) = parse.header;
    wrvltp(numwr) = parse.variable ? 'v' : 'c';
  }
  incpar(run.csrig_fill + 1, dcsrig, "DCSRIG", status);
  if (routine.failed()) return;
  ncsrig(ig) = 1;
  csrig(++run.csrig_fill) = parse.number;
  nssbfi = numss;
  // A statement without quantifiers or arguments names a whole array, or a set.
  InstructionDescription instruction{.type = std::string(kind),
                                     .statement = ig,
                                     .array = parse.variable && !writing ? -parse.number : parse.number,
                                     .variable = parse.variable};
  WalkedArguments walked;
  set_argument_ranges(instruction, walked, status);
  if (routine.failed()) return;
  if (writing) {
    instruction.file = parse.file;
    instruction.file_kind = parse.file >= 1 ? flfm(parse.file) : 't';
    instruction.header = parse.header;
    instruction.long_name = parse.longname;
    instruction.write_type_seen = instruction.write_mapping_seen = true;
    instruction.write_style = parser.mapping;
    instruction.write_label = parse.information;
  } else {
    instruction.display_label = parse.information;
  }
  instruction.postsim = igpostsim(ig) == 'y' ? 'y' : ' ';
  instruction.logical_files = numfl;
  write_read_write_instruction(instruction, run.exsun, status);
  if (routine.failed()) return;
  run.records_written = true;
}

}  // namespace yarv

// The TRANSFER statement among the extra statements: headers copied unchanged from one Header Array file to
// another, or to the updated version of the file.
#include <string>

#include "extra/internal/location.h"
#include "extra/internal/processors.h"
#include "extra/internal/write_checks.h"
#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

struct TransferParser {
  const Routine& routine;
  int tr;
  int state = 1;
  bool qualifier = false;
  bool to_updated = false;
  bool ended = false;

  Status& status() const { return routine.status(); }
  bool ok() const { return !status().failed(); }

  template <class... Arguments>
  void semantic(const Token& token, std::string_view format, const Arguments&... arguments) {
    say_semantic(routine, token.position, format, arguments...);
  }

  void detail() {
    switch (state) {
      case 1:
        if (qualifier) return say_both(routine, R"( Expecting header.)");
        return say_both(routine, R"( Expecting header or "UNREAD" or "UNWRITTEN" or %t.)",
                        R"m("(IFHEADEREXISTS)")m");
      case 8: return say_both(routine, R"( Expecting qualifier "IFHEADEREXISTS".)");
      case 9: return say_both(routine, R"( Expecting ')'.)");
      case 4: return say_both(routine, R"( Expecting logical name of file original data is on.)");
      case 7:
        return say_both(routine, R"( Expecting logical name of file data is to be %s.)", "transferred to");
      case 20: return say_both(routine, R"( Expecting '%s'.)", ";");
      default: return;
    }
  }

  void unexpected(const Token& token) {
    if (token.kind == 'f') ended = true;
    if (token.kind != 'e') zbsse2(token.position, status());
    if (ok()) detail();
  }

  int logical_file(const Token& token, bool from) {
    int found = 0;
    for (int fl = 1; fl <= numfl; ++fl) {
      if (icceq2(fllnam(fl).trimmed(), token.text)) {
        found = fl;
        break;
      }
    }
    if (found == 0) {
      semantic(token, R"( Unknown logical file.)");
      return 0;
    }
    if (flfm(found) != 'h') {
      semantic(
          token,
          R"( Transfer statements only apply to Header Array files.\x\n  Logical file "%t" is not a Header Array file.)",
          fllnam(found));
    }
    // A report that failed ends the checks: another one, made with the status failed, would only repeat the
    // trace lines of the reporting routines.
    if (!ok()) return found;
    if (from && fltyp(found).view() != "old") semantic(token, R"( %s file required here.)", "Old");
    if (!from && fltyp(found).view() != "new") semantic(token, R"( %s file required here.)", "New");
    return found;
  }

  // Returns the next state: 0 when the statement is done, -1 for an unexpected token, -2 when a keyword
  // check has reported the fault.
  int step(const Token& token) {
    const auto is = [&](std::string_view text) { return token.kind == 'o' && token.text == text; };
    const auto is_word = [&](std::string_view word) { return token.kind == 'n' && icceq2(token.text, word); };
    const auto keyword = [&](std::string_view word, int next) {
      if (token.kind == 'e') return -3;
      return zbsxw(token, word, status()) ? next : -2;
    };
    switch (state) {
      case 1:
        // A malformed token has been reported by the tokeniser and ends the statement: like a malformed token
        // in any state it gets only the state's detail line, not a second report of the same token as well.
        if (qualifier && token.kind != 'q' && token.kind != 'e')
          semantic(token, R"( Expecting header after qualifier (IFHEADEREXISTS).)");
        if (token.kind == 'q') {
          const std::string_view header = token.text;
          if (header.size() > 4) semantic(token, R"( Headers are limited to %i characters.)", 4);
          trhd(tr) = header.substr(0, 4);
          return 2;
        }
        if (is_word("UNREAD")) {
          trhd(tr) = " % r";
          return 2;
        }
        if (is_word("UNWRITTEN")) {
          trhd(tr) = " % w";
          return 2;
        }
        if (is("(") && !qualifier) return 8;
        return -1;
      case 8:
        if (token.kind != 'n') return -1;
        if (!zbsxw(token, "IFHEADEREXISTS", status())) return -2;
        trifheaderexists(tr) = 'y';
        qualifier = true;
        return 9;
      case 9: return is(")") ? 1 : -1;
      case 2: return keyword("FROM", 3);
      case 3: return keyword("FILE", 4);
      case 4:
        if (token.kind != 'n') return -1;
        trfln1(tr) = logical_file(token, true);
        return 5;
      case 5: return keyword("TO", 6);
      case 6:
        if (is_word("FILE")) return 7;
        if (is_word("UPDATED")) {
          to_updated = true;
          trfln2(tr) = -trfln1(tr);
          // Only the word UNWRITTEN: a quoted header such as " % W" is a header of its own (see zbswtr).
          if (trhd(tr).view() == " % w") {
            semantic(
                token,
                R"m( "Transfer Unwritten from File xx to Updated File" %s.\x\n  Use "Transfer Unread (etc)" instead.)m",
                "is not allowed");
          }
          return 11;
        }
        if (token.kind != 'e') zbsse2(token.position, status());
        return -3;
      case 7:
        if (token.kind != 'n') return -1;
        trfln2(tr) = logical_file(token, false);
        return 20;
      case 11: return keyword("FILE", 20);
      case 20:
        if (!is(";")) return -1;
        return 0;
      default: routine.internal_error("E-Unexpected state"); return -3;
    }
  }
};

// Reads the statement into entry numtr + 1 and, when it is correct, checks it against the writes and
// transfers before it. Returns the number of the new transfer, 0 when it was not recorded.
int parse_transfer(TransferParser& parser, bool& ended, Status& status) {
  const Routine& routine = parser.routine;
  const int tr = parser.tr;
  while (!status.failed()) {
    const Token token = zbsnt2(status);
    if (routine.failed()) return 0;
    const int next = parser.step(token);
    if (routine.failed()) return 0;
    if (next == -1) parser.unexpected(token);
    if (token.kind == 'f') ended = true;
    if (next < 0) break;
    if (next > 0) {
      parser.state = next;
      continue;
    }
    if (!zbsdec::qvok) break;
    if (trhd(tr).trimmed().empty()) {
      // A blank header would reach the checks of writes as an inconsistency.
      zbsme2(token.position, status);
      say_both(routine, R"( Headers must contain an nonblank character.)");
      break;
    }
    if (parser.to_updated) {
      zbswtr(trfln1(tr), trhd(tr).view(), 'u', status);
    } else {
      zbswtr(trfln2(tr), trhd(tr).view(), 'w', status);
    }
    if (routine.failed() || !zbsdec::qvok) break;
    numtr = tr;
    return tr;
  }
  return 0;
}

}  // namespace

// Parses a TRANSFER statement into entry numtr + 1. Returns the number of the new transfer, 0 when it was
// not recorded; `ended` tells that the text ended inside the statement.
int zbstr(bool& ended, Status& status) {
  const Routine routine("ZBSTR", status);
  const int tr = numtr + 1;
  trhd(tr) = "";
  trfln1(tr) = 0;
  trfln2(tr) = 0;
  trifheaderexists(tr) = 'n';
  TransferParser parser{routine, tr};
  ended = false;
  // The reports of the statement's faults are texts made by the formatter: a lack of memory for one is this
  // statement's allocation failure, reported under its name, and not an end of the run past its trace.
  int recorded = 0;
  with_work_arrays(routine, [&] { recorded = parse_transfer(parser, ended, status); });
  routine.trace();
  return status.failed() ? 0 : recorded;
}

void zbcdtr(int unit, int tr, Status& status) {
  const Routine routine("ZBCDTR", status);
  if (!OutputRecord::tagged().text("tr").write(unit, routine)) return;
  if (!OutputRecord::tagged()
           .text(trhd(tr).view(), 4)
           .integer(trfln1(tr))
           .integer(trfln2(tr))
           .text(std::string(1, trifheaderexists(tr)))
           .write(unit, routine))
    return;
}

void zgpetr(ExtraRun& run, Status& status) {
  const Routine routine("ZGPETR", status);
  // The parser fills entry numtr + 1 of the transfer table and relies on its caller for the room.
  incpar(numtr + 1, mmntr, "MMNTR", status);
  if (routine.failed()) return;
  bool ended = false;
  const int tr = zbstr(ended, status);
  if (routine.failed()) return;
  if (ended) return routine.internal_error("E-EOF error");
  // The parser returns 0 only for a statement it refused; the test keeps the table from being read at row 0.
  if (!zbsdec::qvok || tr == 0) return;
  const int from = trfln1(tr);
  if (trfln2(tr) == -from && fludst(from) != 'y') {
    // The message is made on the heap: a lack of memory for it is this routine's allocation failure, reported
    // under its name, not an exception that leaves past its trace.
    with_work_arrays(routine, [&] {
      say_both(
          routine,
          R"(\%\% Semantic problem. Nothing on file '%t' is being\x\n   updated, so updated version of this file is %s.\x\n  Hence transferring to updated version is not allowed.)",
          fllnam(from), " ");
    });
    if (routine.failed()) return;
    // The transfer stays recorded, as a faulty one: later transfers are still checked against it.
    zbsdec::qvok = false;
    pflgl.allok = false;
    return;
  }
  zbcdtr(run.exsun, tr, status);
  if (routine.failed()) return;
  run.records_written = true;
}

}  // namespace yarv

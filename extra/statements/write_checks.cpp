// Writes and transfers that would put the same header on one file twice.
#include "extra/internal/write_checks.h"

#include "extra/internal/reader.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

constexpr std::string_view kUnread = " % r";
constexpr std::string_view kUnwritten = " % w";

// The two values that stand for the words UNREAD and UNWRITTEN are compared exactly, as the transfers compare
// them when they are carried out: a quoted header that differs from one of them only in case, such as " % W",
// is a header of its own, which its transfer copies as it stands. Taken for the word, it would be reported as
// all unread or unwritten headers, which it is not.
bool all_headers(std::string_view header) { return header == kUnread || header == kUnwritten; }

template <class... Arguments>
bool conflict(const Routine& routine, std::string_view format, const Arguments&... arguments) {
  zbsme2(zbsdec::rdcpos, routine.status());
  say_both(routine, format, arguments...);
  return true;
}

// The first conflict of the write or transfer with those recorded before, reported; false when there is none.
bool report_conflict(const Routine& routine, int file, std::string_view header, char kind) {
  const std::string_view name = fllnam(file).trimmed();
  const auto same = [](std::string_view a, std::string_view b) { return icceq2(a, b); };
  bool found = false;
  if (kind == 'w' && all_headers(header)) {
    const int from = trfln1(numtr + 1);
    for (int j = 1; j <= numtr && !found; ++j) {
      const std::string_view other = trhd(j).view();
      if (!all_headers(other) || trfln1(j) != from || trfln2(j) != file) continue;
      if (other == header) {  // exactly, as above
        found = conflict(routine, R"( A previous TRANSFER statement already does this.)");
      } else {
        const bool unread = header == kUnread;
        // Every transfer recorded before has a known from-file, so the one matched here names a file: the
        // test of the number only keeps the file table from being read at row 0.
        found = conflict(
            routine,
            unread
                ? R"( This transfers all unread from file "%t" to file "%t".\x\n A previous TRANSFER statement transfers all unwritten\x\n  between the same files. \n Together these will %s.)"
                : R"( This transfers all unwritten from file "%t" to file "%t".\x\n A previous TRANSFER statement transfers all unread\x\n  between the same files. \n Together these will %s.)",
            from > 0 ? fllnam(from).trimmed() : std::string_view(), name,
            "produce duplicate headers on the new file");
      }
    }
  } else if (kind == 'w') {
    for (int i = 1; i <= numwr && !found; ++i) {
      if (wrfln(i) == file && same(wrhd(i).view(), header))
        found = conflict(
            routine, R"( A previous WRITE statement writes to the\x\n  same header "%s" on this file '%t'.)",
            header, name);
    }
    // The transfers are looked through also after a conflict with a write, unless its report failed: another
    // report, made with the status failed, would only repeat the trace lines of the reporting routines.
    if (routine.status().failed()) return found;
    for (int j = 1; j <= numtr; ++j) {
      if (trfln2(j) != file || !same(trhd(j).view(), header)) continue;
      found = conflict(routine,
                       R"( A previous TRANSFER statement writes to the\x\n  same header "%s" on this file '%t'.)",
                       header, name);
      break;
    }
  } else if (header == kUnread) {
    for (int j = 1; j <= numtr && !found; ++j) {
      if (trhd(j).view() == kUnread && trfln1(j) == file && trfln2(j) == -file)
        found = conflict(routine, R"( A previous TRANSFER statement already does this.)");
    }
  } else if (header != kUnwritten) {
    for (int k = 1; k <= dqinc1::numrd && !found; ++k) {
      if (dqinc1::rdfln(k) == file && same(dqinc1::rdhd(k).view(), header))
        found = conflict(
            routine,
            R"( A previous READ statement means is a write to the\x\n  same header "%s" on updated file '%t'.)",
            header, name);
    }
    // The transfers are looked through also after a conflict with a read, unless its report failed (as
    // above).
    if (routine.status().failed()) return found;
    for (int j = 1; j <= numtr; ++j) {
      if (trfln2(j) != -file || !same(trhd(j).view(), header)) continue;
      found = conflict(
          routine, R"( A previous TRANSFER statement writes to the\x\n  same header "%s" on updated file '%t'.)",
          header, name);
      break;
    }
  }
  return found;
}

}  // namespace

bool zbswtr(int file, std::string_view header, char kind, Status& status) {
  const Routine routine("ZBSWTR", status);
  if (file < 1 || trimmed(header).empty()) {
    routine.internal_error("E-Unexpected WRFLNO/WRHEAD");
    return false;
  }
  if (kind != 'w' && kind != 'u') {
    routine.internal_error("E-Unexpected WRFLTP");
    return false;
  }
  // The reports of the conflicts are texts made by the formatter: a lack of memory for one is this check's
  // own allocation failure, reported under its name, and not an end of the run past its trace.
  bool found = false;
  with_work_arrays(routine, [&] { found = report_conflict(routine, file, header, kind); });
  routine.trace();
  return found;
}

}  // namespace yarv

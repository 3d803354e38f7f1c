// Transfer statements: copying headers that the model does not touch to a new or updated file.
#include "exprs/exprs.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog7.h"
#include "modeldesc/dqinc1.h"
#include "modeldesc/extra_instructions.h"
#include "modeldesc/internal/set_support.h"
#include "modeldesc/run_tables.h"
#include "textio/textio.h"

namespace yarv {
namespace {

using namespace dqinc5;

constexpr int kUpdatedVersion = 2;

struct Transfer {
  FixedText<4> header;
  int from = 0;
  int to = 0;  // minus `from` for its updated version
  bool only_if_present = false;

  bool to_updated() const { return to < 0; }
  bool unread() const { return header == " % r"; }
  bool unwritten() const { return header == " % w" && !to_updated(); }
};

// Numbers past the file table are refused too, so that they never index beyond it.
std::string_view number_problem(const Transfer& transfer) {
  if (transfer.from < 1 || transfer.from > numfl) return "E-FLN1 problem";
  if (transfer.to != -transfer.from && (transfer.to < 1 || transfer.to > numfl)) return "E-FLN2 problem";
  return {};
}

std::string_view file_kind_problem(const Transfer& transfer) {
  if (flfm(transfer.from) != 'h') return "E-FLFM(FLN1) problem";
  if (!transfer.to_updated() && flfm(transfer.to) != 'h') return "E-FLFM(FLN2) problem";
  if (!transfer.to_updated() && fltyp(transfer.to) != "new") return "E-FLTYP(FLN2) problem";
  if (fltyp(transfer.from) != "old") return "E-FLTYP(FLN1) problem";
  return {};
}

// A record that does not fit together. The model's own statements come from the Auxiliary Statement file, so
// there it is the file's fault: refused as a damaged file rather than reported as a fault of the program.
// The instructions of the extra statements are this program's own, so there it stays an internal error.
void refuse(const Routine& routine, std::string_view caller, std::string_view reason) {
  if (caller == "zg") return refuse_damaged_files(routine, reason);
  routine.internal_error(reason);
}

bool carried_out_now(const Transfer& transfer, bool fstpas, const TransferSwitches& switches) {
  return fstpas && (transfer.to_updated() ? switches.doud : switches.dowr) &&
         (!cplog1.approx_run || cplog7.no_accurate_run);
}

void announce(const Routine& routine, std::string_view caller, const Transfer& transfer) {
  if (transfer.header.blank() && !transfer.to_updated()) return refuse(routine, caller, "E-TRHEAD is blank");
  std::string what = concat("\"", transfer.header.trimmed(), "\"");
  if (transfer.unread()) what = "unread";
  if (transfer.unwritten()) what = "unwritten";
  if (transfer.to_updated()) {
    routine.say("Transferring %t from file '%t' to updated file", what, fllnam(transfer.from));
  } else {
    routine.say("Transferring %t from file '%t' to file '%t'", what, fllnam(transfer.from),
                fllnam(transfer.to));
  }
  routine.trace();
}

// True when one of the first `rows` rows of a table names this header of this file. With `named_only`, a row
// whose header is blank names none: a set or subset whose elements are not read from a file.
bool listed(const Array<int>& files, const Array<FixedText<4>>& headers, int rows, int file,
            std::string_view header, bool named_only = false) {
  for (int row = 1; row <= rows; ++row) {
    if (named_only && headers(row).blank()) continue;
    if (files(row) == file && icceq2(headers(row), header)) return true;
  }
  return false;
}

// A header that the file format itself, or another statement, takes care of.
bool left_out(const Transfer& transfer, std::string_view header) {
  const bool read = listed(dqinc1::rdfln, dqinc1::rdhd, dqinc1::numrd, transfer.from, header) ||
                    // No Header Array file lists a header whose name is blank (a record that begins with
                    // four blanks is never taken for a header), so no run can tell this test from its
                    // absence; it is made so that a blank element header never counts as naming one.
                    listed(stelfn, stelhd, numst, transfer.from, header, true) ||
                    listed(ssenfn, ssenhd, numss, transfer.from, header, true);
  return upper_case(header).starts_with("XX") || (transfer.unread() && read) ||
         (!transfer.to_updated() && listed(wrfln, wrhd, numwr, transfer.to, header)) ||
         listed(trfln2, trhd, numtr, transfer.to, header);
}

std::vector<std::string> headers_to_copy(const Routine& routine, const Transfer& transfer, int source,
                                         bool echo) {
  if (transfer.unread() || transfer.unwritten()) {
    std::vector<std::string> headers = lsthd2(source, routine.status());
    std::erase_if(headers, [&](const std::string& header) { return left_out(transfer, header); });
    return headers;
  }
  if (!transfer.only_if_present || ps4bfsbs(source, transfer.header, routine.status()))
    return {transfer.header.str()};
  if (echo && !routine.status().failed()) {
    qvto1(R"([Header "%t" does not exist. Nothing to transfer.])", transfer.header, 0, routine.status());
  }
  return {};
}

bool copy_headers(const Routine& routine, const Transfer& transfer, int source, int destination, bool echo) {
  Status& status = routine.status();
  // The list is memory of the transfer's own, a single named header's too, as are the upper-case copies of
  // the listed names: without it the transfer fails with its report and its trace, not by an exception out
  // of it.
  std::vector<std::string> headers;
  with_work_arrays(routine, [&] { headers = headers_to_copy(routine, transfer, source, echo); });
  if (routine.failed()) return false;
  for (const std::string& header : headers) {
    qvtrhd(source, header, destination, status);
    if (routine.failed()) return false;
    if (transfer.to_updated()) ++flntru(transfer.from);
  }
  // Closing the file checks it for duplicate headers.
  clnwhf(destination, "keep", status);
  return !routine.failed();
}

void transfer_to_updated_file(const Routine& routine, const Transfer& transfer, int source, bool echo) {
  Status& status = routine.status();
  int unit = 0;
  qvunit("new", unit, status);
  if (routine.failed()) return;
  // A file that cannot be opened is not read to its end, as there is nothing on the unit to read: the opener
  // has said why, and the transfer fails as one whose file could not be brought to its end.
  const bool at_end = opflpn(unit, afn(transfer.from, kUpdatedVersion).trimmed(), "wro", "header", status) &&
                      endseq(unit, "header", status);
  // A failure of endseq always carries its own error (a read error after its report, a lack of memory), which
  // goes up unchanged, as the errors of the positioning do: "E-ENDSEQ failed" would only hide what endseq
  // found. It is left for the file that is not at its end without an error of its own, the one that was not
  // opened.
  if (routine.failed()) return;
  if (!at_end) {
    status = "E-ENDSEQ failed";
    return routine.trace();
  }
  if (!copy_headers(routine, transfer, source, unit, echo)) return;
  free_unit(unit, status);
  routine.trace();
}

bool open_for_appending(const Routine& routine, DataFileUnits& files, int file) {
  if (files.lfnowr == file) return true;
  const std::string name = zgcfn(afn, file, files.wrfsno, routine.status());
  if (routine.failed()) return false;
  zgcofl(files.wrun, files.lfnowr, files.lffowr, {name, 'w', 'h', file, files.wrfsno}, afs, routine.status());
  if (routine.failed()) return false;
  files.lffowr = 'h';
  return true;
}

void transfer_to_new_file(const Routine& routine, const Transfer& transfer, DataFileUnits& files, bool echo) {
  if (!open_for_appending(routine, files, transfer.to) ||
      !copy_headers(routine, transfer, files.rdun, files.wrun, echo))
    return;
  files.lfnowr = 0;
  open_for_appending(routine, files, transfer.to);
}

void transfer_headers(const Routine& routine, std::string_view caller, const SetContext& context,
                      const TransferSwitches& transfers) {
  Status& status = routine.status();
  if (caller == "zg" && !read_key_record(routine, context.axsun, "tr")) return;
  InputRecord record = untagged_record(context.axsun);
  const Transfer transfer{record.text(4), record.integer(), record.integer(), record.character() == 'y'};
  if (record.failed(routine)) return;

  if (const auto problem = number_problem(transfer); !problem.empty()) return refuse(routine, caller, problem);
  if (!carried_out_now(transfer, context.fstpas, transfers)) return;
  if (const auto problem = file_kind_problem(transfer); !problem.empty())
    return refuse(routine, caller, problem);
  if (transfers.echo) announce(routine, caller, transfer);
  if (status.failed() || !open_for_reading(routine, context.files, transfer.from)) return;
  if (transfer.to_updated()) {
    transfer_to_updated_file(routine, transfer, context.files.rdun, transfers.echo);
  } else {
    transfer_to_new_file(routine, transfer, context.files, transfers.echo);
  }
}

}  // namespace

// The texts of the transfer's records, echo and reports are made on the heap: a lack of memory for them is
// this routine's allocation failure.
void zgtrhd(std::string_view caller, const SetContext& context, const TransferSwitches& transfers,
            Status& status) {
  const Routine routine("ZGTRHD", status);
  with_work_arrays(routine, [&] { transfer_headers(routine, caller, context, transfers); });
  routine.trace();
}

}  // namespace yarv

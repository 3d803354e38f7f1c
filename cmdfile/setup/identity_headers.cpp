// The headers with which the result files of a run begin.
#include "cmdfile/setup/setup_phases.h"

namespace yarv::setup_phases {

void write_format_headers(int unit, std::string_view write_type, Setup& setup) {
  FixedText<2> type = write_type;
  int tag_length = 4;
  setup.call(qvflwt, "wr", unit, type);
  setup.call(qvflnb, "wr", unit, tag_length);
}

void write_identity_headers(int unit, const ResultFileIdentity& identity, Setup& setup) {
  const std::string& program = setup.request.program_identification;
  const bool header_array = identity.write_type == "ha";
  // The creation information (and, on a Header Array file, the history) comes first, before the time stamp and
  // the other identity headers: the reader of creation information looks at the first record of the file, and
  // takes a file that begins with XXCR for a Header Array file.
  setup.call(wrcref, unit, program, header_array ? "header" : "unformatted");
  if (header_array) setup.call(zgwhs, unit, identity.kind, program, setup.result.mstsl, setup.result.method);
  if (!identity.time_stamp.empty()) {
    setup.call(wrtmdt, unit, "unformatted", identity.time_stamp, "XXTD", "when SL4 and SLC files created");
  }
  write_format_headers(unit, identity.write_type, setup);
  setup.call(put_string, unit, "XXPG", qvprn(), 6,
             concat("Program which created this ", identity.description, " file"));
  // Two descriptions of these headers disagree on the release header XXPR: the Solution file's layout leaves it
  // out, the set-up that writes them puts it between XXPG and XXVN. The writer's own is followed, so that the
  // Solution file carries the release of the program as the Equations file does.
  setup.call(qvwpri, unit);
  const std::vector<int> version{1};
  setup.call(putiv, unit, "XXVN", version, 1, MatrixSize{1, 1},
             concat(identity.description, " file Version number"));
}

}  // namespace yarv::setup_phases

// The Slave Job file: the subinterval of a servant, the master's settings and the first step's results.
#include <cstring>

#include "files/files.h"
#include "frame/common/cplog1.h"
#include "frame/common/mslave.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zgpiv2lh2.h"
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/internal/pointer_lists.h"
#include "multistep/internal/servant_job_files.h"
#include "multistep/servants.h"

namespace yarv {
namespace {

using namespace multistep;

constexpr std::string_view kUnit = "SLJIUN";

void put_integer(int unit, std::string_view header, int value, std::string_view long_name, Status& status) {
  if (status.failed()) return;
  const std::array<int, 1> values{value};
  putiv(unit, header, values, 1, {1, 1}, long_name, status);
}

// A flag written as 1 or 0, which the reader accepts as nothing else.
bool get_flag(int unit, std::string_view header, std::string_view failure, const Routine& routine) {
  std::array<int, 1> value{};
  getimc(unit, header, value, {1, 1}, {1, 1}, routine.status());
  if (routine.failed()) return false;
  if (value[0] != 0 && value[0] != 1) routine.fail(failure);
  return value[0] == 1;
}

void write_fractions(int unit, const SubintervalFractions& fractions, const Routine& routine) {
  OutputRecord marker;
  marker.text("SIDN");
  if (!marker.write(unit, routine)) return;
  const std::array<double, 3> values{fractions.done, fractions.length, fractions.end};
  std::string bytes(kFractionsBytes, '\0');
  std::memcpy(bytes.data(), values.data(), kFractionsBytes);
  OutputRecord record = OutputRecord::tagged();
  record.text(bytes);
  (void)record.write(unit, routine);
}

void read_subinterval(int unit, ServantJob& job, const Routine& routine) {
  Status& status = routine.status();
  std::array<int, 2> ksnt{};
  getimc(unit, "KSNT", ksnt, {2, 1}, {2, 1}, status);
  if (routine.failed()) return;
  mslave::thisslaveksint = ksnt[0];
  mslave::thisslaveksinta = ksnt[1];
  posfil(unit, "SIDN", status);
  if (routine.failed()) return;
  InputRecord record(unit);
  const std::string tag = record.text(4);
  const std::string bytes = record.text(static_cast<std::int64_t>(kFractionsBytes));
  if (record.failed(routine)) return;
  std::array<double, 3> values{};
  std::memcpy(values.data(), bytes.data(), kFractionsBytes);
  job.fractions = {.done = values[0], .length = values[1], .end = values[2]};
}

void read_rest(int unit, int rows, ServantJob& job, const Routine& routine) {
  Status& status = routine.status();
  // The token that the servant's output carries back to the master, which takes results with no other.
  mslave::thisslavejobtoken = get_job_token(unit, status);
  if (routine.failed()) return;
  if (mslave::thisslavejobtoken.size() != kTokenLength) {
    return routine.fail("E-Slave Job file without its token");
  }
  read_subinterval(unit, job, routine);
  if (status.failed()) return;
  const bool accurate = get_flag(unit, "CPDA", "E-Unexpected integer value for MasterCPDOAC", routine);
  if (status.failed()) return;
  cplog1.accurate_run = accurate;
  std::array<int, 1> lnz1{};
  getimc(unit, "LNZ1", lnz1, {1, 1}, {1, 1}, status);
  if (routine.failed()) return;
  job.lhsnz1 = lnz1[0];
  take_first_step_pivot_entries(lnz1[0]);
  getimc(unit, "NZBG", job.lhs_sizes, {3, 1}, {3, 1}, status);
  if (routine.failed()) return;
  job.use48 = get_flag(unit, "US48", "E-Unexpected value for USE48", routine);
  if (status.failed()) return;
  Array<float, 2>& cumcol = dqinc5::cumcol;
  const MatrixSize declared{static_cast<int>(cumcol.extent(1)), static_cast<int>(cumcol.extent(2))};
  getrmc(unit, "MSTS", cumcol.slice(1, cumcol.size()), declared, {rows, dqinc5::nsubto + 1}, status);
  if (routine.failed()) return;
  const bool valid = get_flag(unit, "P2L2", "E-Unexpected value for PIV2LH2Valid", routine);
  if (status.failed()) return;
  zgpiv2lh2.piv2lh2valid = valid;
}

}  // namespace

namespace multistep {

void put_job_token(int unit, std::string_view token, Status& status) {
  if (status.failed()) return;
  // The master draws every job's token and the servant refuses a Job file without one, so a token of another
  // length is a fault of the program: written, it would be cut or padded, and no output would match its job.
  if (token.size() != kTokenLength) return Routine("PUTTOKEN", status).internal_error("E-Job token missing");
  put_string(unit, "TOKN", token, kTokenLength, "Token of the job, which the servant's output carries",
             status);
}

std::string get_job_token(int unit, Status& status) {
  const Routine routine("GETTOKEN", status);
  if (!ps4bfs(unit, "TOKN", status) || routine.failed()) return {};
  FixedText<kTokenLength> token;
  getcvc(unit, "TOKN", Texts::one(token), 1, 1, kTokenLength, status);
  if (routine.failed()) return {};
  return std::string(token.view());
}

void write_slave_job_file(std::string_view name, int kmstsl, const JobSettings& settings,
                          const Routine& routine) {
  Status& status = routine.status();
  const int unit = new_unit(kUnit, status);
  if (routine.failed()) return;
  if (!opflpn(unit, name, "new", "unformatted", status)) {
    free_unit(unit, status);
    if (!routine.failed()) routine.fail("E-Unable to open Slave Job Info file");
    return;
  }
  // The records written are memory of the routine that prepares the jobs: a lack of it is that routine's
  // allocation failure, reported with its trace, and the file is still closed.
  with_work_arrays(routine, [&] {
    put_string(unit, "MCMF", qvbas1::cmdfil, 512, "Master Command file name", status);
    // The job's token travels back in the servant's output, so that the master takes results only from the
    // servant it gave this job.
    put_job_token(unit, mslave::slavejobtoken.at(static_cast<std::size_t>(kmstsl)), status);
    put_integer(unit, "LNZ1", settings.lhsnz1, "LHSNZ1", status);
    if (!status.failed()) {
      putiv(unit, "NZBG", settings.lhs_sizes, 1, {3, 1}, "LHSNZ1", status);
    }
    put_integer(unit, "US48", settings.use48 ? 1 : 0, "USE48 - true if value is 1, false if value is 0",
                status);
    if (!status.failed()) {
      const std::array<int, 2> ksnt{settings.ksint, settings.attempt};
      putiv(unit, "KSNT", ksnt, 1, {2, 1}, "KSINT", status);
    }
    if (!status.failed()) write_fractions(unit, settings.fractions, routine);
    put_integer(unit, "CPDA", cplog1.accurate_run ? 1 : 0, "CPDOAC - true if value is 1, false if value is 0",
                status);
    put_integer(unit, "PSP1", psimmod1::dopostsimpass1 ? 1 : 0,
                "DoPostsimPass1 - true if value is 1, false if value is 0", status);
    if (!status.failed()) {
      const MatrixSize size{dqinc1::totrow, dqinc5::nsubto + 1};
      const std::string_view long_name = "Endogenous results from first step (inc subtotals)";
      if (kmstsl == 1) {
        const Array<float, 2>& cumcol = dqinc5::cumcol;
        putrm(unit, "MSTS", cumcol.slice(1, cumcol.size()),
              {static_cast<int>(cumcol.extent(1)), static_cast<int>(cumcol.extent(2))}, size, long_name,
              status);
      } else {
        const Array<float, 3>& mstsol = dqinc5::mstsol;
        const std::int64_t plane = mstsol.extent(1) * mstsol.extent(2);
        putrm(unit, "MSTS", mstsol.slice((kmstsl - 1) * plane + 1, plane),
              {static_cast<int>(mstsol.extent(1)), static_cast<int>(mstsol.extent(2))}, size, long_name,
              status);
      }
    }
    put_integer(unit, "P2L2", zgpiv2lh2.piv2lh2valid ? 1 : 0,
                "PIV2LH2Valid - true if value is 1, false if value is 0", status);
  });
  if (status.failed()) {
    close_and_free(unit, "keep", status);
  } else {
    clnwhf(unit, "keep", status);
    free_unit(unit, status);
  }
  routine.trace();
}

}  // namespace multistep

void zgrjsl(std::string_view part, ServantJob& job, Status& status) {
  const Routine routine("ZGRJSL", status);
  // Neither the opening nor the reads are echoed; both echoes come back at the end, and a failure, which ends
  // the run, leaves them off.
  const HeaderEchoOff echo_off(status);
  const bool echo_openings = qvefo();
  qvsefo(false);
  if (part != "cmffile" && part != "ksint" && part != "rest" && part != "psp1") {
    // The status that names the action is made on the heap: without the memory for it, the refusal is this
    // routine's allocation failure, with its report and trace.
    return with_work_arrays(routine, [&] { routine.internal_error({"E-Unexpected ACTION: ", part}); });
  }
  const int unit = new_unit(kUnit, status);
  if (routine.failed()) return;
  if (!opflpn(unit, mslave::thisslavejobfile, "old", "unformatted", status)) {
    free_unit(unit, status);
    if (!routine.failed()) routine.fail("E-Unable to open Slave Job file");
    return;
  }
  // The records read and the texts taken from them are memory of this routine: a lack of it is this routine's
  // allocation failure, reported with its trace, and the file is still closed.
  with_work_arrays(routine, [&] {
    if (part == "psp1") {
      job.dopostsimpass1 =
          get_flag(unit, "PSP1", "E-Unexpected integer value for MasterDoPostsimPass1", routine);
    } else if (part == "cmffile") {
      FixedText<512> name;
      getcvc(unit, "MCMF", Texts::one(name), 1, 1, 512, status);
      if (!status.failed()) mslave::mastercmffile = trimmed(name.view());
    } else if (part == "ksint") {
      read_subinterval(unit, job, routine);
    } else {
      read_rest(unit, dqinc1::totrow, job, routine);
    }
  });
  close_and_free(unit, "keep", status);
  if (!status.failed()) qvsefo(echo_openings);
  routine.trace();
}

}  // namespace yarv

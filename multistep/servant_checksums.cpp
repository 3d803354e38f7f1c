// The Checksums file of a servant: the length and checksum of each file that holds its results (its Slave
// Output file and its Solution file), as they were when it finished. The token shows which job a file comes
// from, the checksums that it still holds what the servant wrote: a file damaged after that is refused before
// the master reads a value from it.
//
// A text file, one line each:
//   TOKN <the job's token>
//   <file name, without its directory> <length in bytes> <checksum>
//   XXCS <checksum of the lines above, each with its line end>
// so that damage to the Checksums file itself is told from damage to the files it describes.
//
// The Inputs file, in the same form, does the same the other way: the master lists the files that it has
// written for a servant's job (the Slave Set and Job files, the Slave Top-Solution file, and its copies of its
// Command file, SLC file, Auxiliary files and work files), and the servant refuses a job whose files are not as
// the master wrote them.
#include <algorithm>
#include <array>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "files/files.h"
#include "frame/frame.h"
#include "frame/common/mslave.h"
#include "multistep/internal/servant_job_files.h"
#include "multistep/servants.h"

namespace yarv {
namespace {

constexpr std::string_view kUnit = "SLCSUN";
constexpr std::string_view kTokenTag = "TOKN ";
constexpr std::string_view kSelfTag = "XXCS ";

std::string_view without_directory(std::string_view name) {
  name = trimmed(name);
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Runs `work` on a unit just taken: a lack of memory goes up from it to the guard of the routine's work memory
// with the unit given back to the pool, and its file closed when one was opened.
template <class Work>
void with_unit_given_back_on_refusal(int unit, Work work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    Status own;
    connection(unit) != nullptr ? close_and_free(unit, "keep", own) : free_unit(unit, own);
    throw;
  }
}

// The file as it is now; nothing when it cannot be opened or read, which the status then says.
std::optional<FileChecksum> checksum_of(std::string_view name, std::string_view failure,
                                        const Routine& routine) {
  Status& status = routine.status();
  const int unit = new_unit(kUnit, status);
  if (routine.failed()) return std::nullopt;
  bool opened = false;
  with_unit_given_back_on_refusal(unit, [&] { opened = opseq2(unit, name, "old", "unformatted", 0, status); });
  if (!opened) {
    free_unit(unit, status);
    if (routine.failed()) return std::nullopt;
    routine.say(R"(\n \%\% Unable to open the servant's file "%t".)", name);
    if (!routine.failed()) routine.fail(failure);
    return std::nullopt;
  }
  std::optional<FileChecksum> found;
  with_unit_given_back_on_refusal(unit, [&] { found = file_checksum(unit, status); });
  close_and_free(unit, "keep", status);
  if (routine.failed()) return std::nullopt;
  return found;
}

std::string entry(std::string_view name, const FileChecksum& checksum) {
  return concat(without_directory(name), " ", std::to_string(checksum.bytes), " ",
                hexadecimal(checksum.checksum));
}

std::uint64_t checksum_of_lines(std::span<const std::string> lines) {
  std::uint64_t checksum = fnv1a_start;
  for (const std::string& line : lines) checksum = fnv1a("\n", fnv1a(line, checksum));
  return checksum;
}

// The lines of the file; nothing when it cannot be opened. A failed read is reported into the status.
std::optional<std::vector<std::string>> read_lines(std::string_view name, const Routine& routine) {
  Status& status = routine.status();
  const int unit = new_unit(kUnit, status);
  if (routine.failed()) return std::nullopt;
  bool opened = false;
  with_unit_given_back_on_refusal(unit, [&] { opened = opseq2(unit, name, "old", "formatted", 0, status); });
  if (!opened) {
    free_unit(unit, status);
    return std::nullopt;
  }
  // Far more lines than a sound file has are its damage as well; they are not all read.
  constexpr std::size_t most_lines = 16;
  std::vector<std::string> lines;
  with_unit_given_back_on_refusal(unit, [&] {
    std::string line;
    int result = iostat::ok;
    while (lines.size() <= most_lines && (result = read_line(unit, line)) == iostat::ok) lines.push_back(line);
    if (result != iostat::ok && result != iostat::end_of_file) report_failed_read(unit, result, status);
  });
  close_and_free(unit, "keep", status);
  if (routine.failed()) return std::nullopt;
  return lines;
}

struct Described {
  std::string_view what;     // in a message
  std::string_view name;     // full name
  std::string_view damaged;  // the status when it does not fit its checksum
};

void refuse(const Routine& routine, int kmstsl, std::string_view what, std::string_view name,
            std::string_view why, std::string_view failure) {
  routine.say(
      R"(\n \%\% The %t of the servant of multi-step calculation %i,\x\n   "%t",\x\n   %t, so its results are not used.)",
      what, kmstsl, name, why);
  if (!routine.failed()) routine.fail(failure);
}

// Writes the lines, closed by the checksum of them all, to the file.
void write_checksums_file(std::string_view name, std::vector<std::string> lines, std::string_view failure,
                          const Routine& routine) {
  Status& status = routine.status();
  lines.push_back(concat(kSelfTag, hexadecimal(checksum_of_lines(lines))));
  const int unit = new_unit(kUnit, status);
  if (routine.failed()) return;
  bool opened = false;
  with_unit_given_back_on_refusal(unit, [&] { opened = opseq(unit, name, "tmp", "formatted", 0, status); });
  if (!opened) {
    free_unit(unit, status);
    if (!routine.failed()) routine.fail(failure);
    return;
  }
  with_unit_given_back_on_refusal(unit, [&] {
    for (const std::string& line : lines) {
      if (!write_line(unit, line, routine)) break;
    }
  });
  close_and_free(unit, "keep", status);
}

// The lines above the last when that is their checksum; nothing otherwise.
std::optional<std::vector<std::string>> checked_lines(std::vector<std::string> lines) {
  if (lines.empty() || !lines.back().starts_with(kSelfTag)) return std::nullopt;
  const std::string self = lines.back();
  lines.pop_back();
  if (self.substr(kSelfTag.size()) != hexadecimal(checksum_of_lines(lines))) return std::nullopt;
  return lines;
}

// A file of a servant's job: its full name, what it is, and whether the servant only reads it (it also writes
// its closure and shock work file, its work files and its SLC file).
struct InputFile {
  std::string name;
  std::string_view what;
  bool read_only = true;
};

std::vector<InputFile> input_files(const mslave::ServantFiles& files, const Routine& routine) {
  Status& status = routine.status();
  const std::string axs = qvsuf("axs", status);
  const std::string axt = qvsuf("axt", status);
  return {{files.set, "Slave Set file"},
          {files.job, "Slave Job file"},
          {files.cmf, "Command file"},
          {files.swk, "Slave Top-Solution file", false},
          {concat(files.xs, axs), "Auxiliary Statement file"},
          {concat(files.xt, axt), "Auxiliary Table file"},
          {files.sbt, "SBT work file"},
          {files.slc, "SLC file", false},
          {files.pwk, "PWK work file", false},
          {files.iwk, "IWK work file", false},
          {files.en0, "ENS work file", false},
          {files.pns, "PNS work file", false}};
}

mslave::ServantFiles this_servants_files() {
  using namespace mslave;
  mslave::ServantFiles files;
  files.set = thisslavesetinfofile;
  files.job = thisslavejobfile;
  files.cmf = thisslavecmffile;
  files.swk = thisslaveswkfile;
  files.xs = thisslavexsfile;
  files.xt = thisslavextfile;
  files.sbt = thisslavesbtfile;
  files.slc = thisslaveslcinfofile;
  files.pwk = thisslavepwkfile;
  files.iwk = thisslaveiwkfile;
  files.en0 = thisslaveensfile;
  files.pns = thisslavepnsfile;
  files.inputs = thisslaveinputsfile;
  return files;
}

// Whether the files of the job are as their Inputs file lists them: all of them, or only those that the servant
// only reads. `refuse` is told what is missing or not as the master wrote it, and the file's full name. Without
// `list_needed`, a missing Inputs file is no refusal: there is then nothing to check.
void check_inputs(const mslave::ServantFiles& files, bool all, bool list_needed, std::string_view token,
                  const std::function<void(std::string_view what, std::string_view name, bool missing)>& refuse,
                  const Routine& routine) {
  const std::optional<std::vector<std::string>> lines = read_lines(files.inputs, routine);
  if (routine.failed()) return;
  if (!lines && !list_needed && !qvflexst(files.inputs)) return;
  if (!lines) return refuse("Inputs file", files.inputs, !qvflexst(files.inputs));
  const std::optional<std::vector<std::string>> listed = checked_lines(*lines);
  if (!listed || listed->empty() || !(*listed)[0].starts_with(kTokenTag) ||
      (!token.empty() && (*listed)[0] != concat(kTokenTag, token))) {
    return refuse("Inputs file", files.inputs, false);
  }
  const std::vector<InputFile> candidates = input_files(files, routine);
  if (routine.failed()) return;
  for (std::size_t i = 1; i < listed->size(); ++i) {
    const std::string& line = (*listed)[i];
    const std::string_view name = std::string_view(line).substr(0, line.find(' '));
    const auto file = std::ranges::find_if(candidates, [&](const InputFile& candidate) {
      return !trimmed(candidate.name).empty() && without_directory(candidate.name) == name;
    });
    // A name that the master does not write for a job: the Inputs file's own damage.
    if (file == candidates.end()) return refuse("Inputs file", files.inputs, false);
    if (!all && !file->read_only) continue;
    if (!qvflexst(file->name)) return refuse(file->what, file->name, true);
    const std::optional<FileChecksum> checksum =
        checksum_of(file->name, "E-Unable to open servant input file", routine);
    if (!checksum) return;
    if (line != entry(file->name, *checksum)) return refuse(file->what, file->name, false);
  }
}

}  // namespace

void mslave::writeslaveinputchecksums(int kmstsl, Status& status) {
  const Routine routine("WRITESLAVEINPUTCHECKSUMS", status);
  // The names of the files and the lines of the Inputs file are texts made on the heap: a lack of memory for
  // any of them is this routine's allocation failure, with the units it took given back.
  with_work_arrays(routine, [&] {
    const ServantFiles& files = slavefiles.at(static_cast<std::size_t>(kmstsl));
    std::vector<std::string> lines{concat(kTokenTag, slavejobtoken.at(static_cast<std::size_t>(kmstsl)))};
    const std::vector<InputFile> candidates = input_files(files, routine);
    if (routine.failed()) return;
    for (const InputFile& file : candidates) {
      if (trimmed(file.name).empty() || !qvflexst(file.name)) continue;
      const std::optional<FileChecksum> checksum =
          checksum_of(file.name, "E-Unable to open servant input file", routine);
      if (!checksum) return;
      lines.push_back(entry(file.name, *checksum));
    }
    write_checksums_file(files.inputs, std::move(lines), "E-Unable to open servant Inputs file", routine);
  });
  routine.trace();
}

// The lines read, the names of the files and the messages are texts made on the heap: a lack of memory for any of
// them is the check's allocation failure, with the units it took given back.
void mslave::checkslaveinputs(bool all, Status& status) {
  const Routine routine("CHECKSLAVEINPUTS", status);
  with_work_arrays(routine, [&] {
    check_inputs(
        this_servants_files(), all, true, "",
        [&](std::string_view what, std::string_view name, bool missing) {
          routine.say(R"(\n \%\% The %t of this servant's job,\x\n   "%t",\x\n   %t.)", what, name,
                      missing ? "is missing" : "is not as its master wrote it");
          if (!routine.failed()) {
            routine.fail(missing ? "E-Servant input file missing" : "E-Damaged servant input file");
          }
        },
        routine);
  });
}

void mslave::checkslaveinputs(int kmstsl, Status& status) {
  const Routine routine("CHECKSLAVEINPUTS", status);
  with_work_arrays(routine, [&] {
    check_inputs(
        slavefiles.at(static_cast<std::size_t>(kmstsl)), false, false,
        slavejobtoken.at(static_cast<std::size_t>(kmstsl)),
        [&](std::string_view what, std::string_view name, bool missing) {
          refuse(routine, kmstsl, what, name, missing ? "is missing" : "is not as the master wrote it",
                 missing ? "E-Servant input file missing" : "E-Damaged servant input file");
        },
        routine);
  });
}

void mslave::writeslavechecksums(std::string_view solution_file, Status& status) {
  const Routine routine("WRITESLAVECHECKSUMS", status);
  // As for the Inputs file: a lack of memory for its lines is this routine's allocation failure.
  with_work_arrays(routine, [&] {
    std::vector<std::string> lines{concat(kTokenTag, thisslavejobtoken)};
    // A servant that has stopped out of range has written no Slave Output file; its master reads none.
    for (const std::string_view file : {std::string_view(thisslaveoutputfile), solution_file}) {
      if (!qvflexst(file)) continue;
      const std::optional<FileChecksum> checksum =
          checksum_of(file, "E-Unable to open servant result file", routine);
      if (!checksum) return;
      lines.push_back(entry(file, *checksum));
    }
    write_checksums_file(thisslavechecksumsfile, std::move(lines), "E-Unable to open servant Checksums file",
                         routine);
  });
  routine.trace();
}

void mslave::checkslavechecksums(int kmstsl, Status& status) {
  const Routine routine("CHECKSLAVECHECKSUMS", status);
  const ServantFiles& files = slavefiles.at(static_cast<std::size_t>(kmstsl));
  const std::optional<std::vector<std::string>> lines = read_lines(files.checksums, routine);
  if (routine.failed()) return;
  const auto refuse_checksums = [&](std::string_view why, std::string_view failure) {
    refuse(routine, kmstsl, "Checksums file", files.checksums, why, failure);
  };
  if (!lines) return refuse_checksums("cannot be opened", "E-Servant Checksums file missing");
  const std::array<Described, 2> described{
      Described{"Slave Output file", files.output, "E-Damaged Slave Output file"},
      Described{"Solution file", files.solution, "E-Damaged servant Solution file"}};
  const std::optional<std::vector<std::string>> checked = checked_lines(*lines);
  if (!checked || checked->size() != described.size() + 1) {
    return refuse_checksums("is not as its servant wrote it", "E-Damaged servant Checksums file");
  }
  const std::vector<std::string>& listed = *checked;
  if (listed[0] != concat(kTokenTag, slavejobtoken.at(static_cast<std::size_t>(kmstsl)))) {
    return refuse_checksums("carries the token of another job",
                            "E-Servant Checksums file is not from this job");
  }
  for (std::size_t i = 0; i < described.size(); ++i) {
    const Described& file = described[i];
    const std::optional<FileChecksum> checksum =
        checksum_of(file.name, "E-Unable to open servant result file", routine);
    if (!checksum) return;
    if (listed[i + 1] != entry(file.name, *checksum)) {
      return refuse(routine, kmstsl, file.what, file.name, "is not as its servant wrote it", file.damaged);
    }
  }
  routine.trace();
}

}  // namespace yarv

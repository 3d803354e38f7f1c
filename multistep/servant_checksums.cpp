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
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "files/files.h"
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

// The file as it is now; nothing when it cannot be opened or read, which the status then says.
std::optional<FileChecksum> checksum_of(std::string_view name, std::string_view failure,
                                        const Routine& routine) {
  Status& status = routine.status();
  const int unit = new_unit(kUnit, status);
  if (routine.failed()) return std::nullopt;
  if (!opseq2(unit, name, "old", "unformatted", 0, status)) {
    free_unit(unit, status);
    if (routine.failed()) return std::nullopt;
    routine.say(R"(\n \%\% Unable to open the servant's file "%t".)", name);
    if (!routine.failed()) routine.fail(failure);
    return std::nullopt;
  }
  const std::optional<FileChecksum> found = file_checksum(unit, status);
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
  if (!opseq2(unit, name, "old", "formatted", 0, status)) {
    free_unit(unit, status);
    return std::nullopt;
  }
  // Far more lines than a sound file has are its damage as well; they are not all read.
  constexpr std::size_t most_lines = 16;
  std::vector<std::string> lines;
  std::string line;
  int result = iostat::ok;
  while (lines.size() <= most_lines && (result = read_line(unit, line)) == iostat::ok) lines.push_back(line);
  if (result != iostat::ok && result != iostat::end_of_file) report_failed_read(unit, result, status);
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

}  // namespace

void mslave::writeslavechecksums(std::string_view solution_file, Status& status) {
  const Routine routine("WRITESLAVECHECKSUMS", status);
  std::vector<std::string> lines{concat(kTokenTag, thisslavejobtoken)};
  // A servant that has stopped out of range has written no Slave Output file; its master reads none.
  for (const std::string_view file : {std::string_view(thisslaveoutputfile), solution_file}) {
    if (!qvflexst(file)) continue;
    const std::optional<FileChecksum> checksum =
        checksum_of(file, "E-Unable to open servant result file", routine);
    if (!checksum) return;
    lines.push_back(entry(file, *checksum));
  }
  lines.push_back(concat(kSelfTag, hexadecimal(checksum_of_lines(lines))));
  const int unit = new_unit(kUnit, status);
  if (routine.failed()) return;
  if (!opseq(unit, thisslavechecksumsfile, "tmp", "formatted", 0, status)) {
    free_unit(unit, status);
    if (!routine.failed()) routine.fail("E-Unable to open servant Checksums file");
    return;
  }
  for (const std::string& line : lines) {
    if (!write_line(unit, line, routine)) break;
  }
  close_and_free(unit, "keep", status);
  routine.trace();
}

void mslave::checkslavechecksums(int kmstsl, Status& status) {
  const Routine routine("CHECKSLAVECHECKSUMS", status);
  const ServantFiles& files = slavefiles.at(static_cast<std::size_t>(kmstsl));
  const std::optional<std::vector<std::string>> lines = read_lines(files.checksums, routine);
  if (status.failed()) return;
  const auto refuse_checksums = [&](std::string_view why, std::string_view failure) {
    refuse(routine, kmstsl, "Checksums file", files.checksums, why, failure);
  };
  if (!lines) return refuse_checksums("cannot be opened", "E-Servant Checksums file missing");
  const std::array<Described, 2> described{
      Described{"Slave Output file", files.output, "E-Damaged Slave Output file"},
      Described{"Solution file", files.solution, "E-Damaged servant Solution file"}};
  const std::span<const std::string> listed = std::span(*lines).first(lines->empty() ? 0 : lines->size() - 1);
  if (lines->size() != described.size() + 2 || !lines->back().starts_with(kSelfTag) ||
      lines->back().substr(kSelfTag.size()) != hexadecimal(checksum_of_lines(listed))) {
    return refuse_checksums("is not as its servant wrote it", "E-Damaged servant Checksums file");
  }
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

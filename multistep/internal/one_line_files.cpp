#include "multistep/internal/one_line_files.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "files/files.h"

namespace yarv::multistep {

bool write_one_line_file(std::string_view name, std::string_view unit_description, std::string_view line,
                         Status& status, std::string_view status_word) {
  Status own;
  const int unit = new_unit(unit_description, own);
  if (own.failed()) return false;
  if (!opseq(unit, name, status_word, "formatted", 0, own) || own.failed()) {
    free_unit(unit, own);
    return false;
  }
  // A line that the file's buffer had no memory to hold is a lack of memory, not a write error that asks
  // whether the disk is full: once the file is closed it goes up to the memory guard of the routine that makes
  // the file.
  const int written = write_line(unit, line);
  const bool refused = written == iostat::allocation_failed;
  if (written != iostat::ok && !refused && !status.failed()) qvwerr(unit, written, status);
  close_and_free(unit, "keep", own);
  if (refused) throw std::bad_alloc();
  return true;
}

bool publish_one_line_file(std::string_view name, std::string_view unit_description, std::string_view line,
                           Status& status) {
  const std::string file(trimmed(name));
  const std::string draft = file + ".part";
  std::error_code error;
  std::filesystem::remove(draft, error);
  bool created = false;
  try {
    created = write_one_line_file(draft, unit_description, line, status);
  } catch (const std::bad_alloc&) {
    std::filesystem::remove(draft, error);
    throw;
  }
  if (!created) return false;
  if (std::filesystem::exists(file, error)) {
    std::filesystem::remove(draft, error);
    return false;
  }
  std::filesystem::rename(draft, file, error);
  if (error) std::filesystem::remove(draft, error);
  return !error;
}

std::optional<std::string> read_one_line_file(std::string_view name, std::string_view unit_description,
                                              std::size_t width, const Routine& routine) {
  Status& status = routine.status();
  const int unit = new_unit(unit_description, status);
  if (routine.failed()) return {};
  if (!opseq(unit, name, "old", "formatted", 0, status)) {
    free_unit(unit, status);
    return {};
  }
  std::string line;
  const int read = read_line(unit, line);
  if (read == iostat::end_of_file) {
    qveofe(unit, status);
  } else if (read != iostat::ok) {
    qvrerr(unit, read, status);
  }
  close_and_free(unit, "keep", status);
  if (routine.failed()) return {};
  if (line.size() > width) line.resize(width);
  return line;
}

}  // namespace yarv::multistep

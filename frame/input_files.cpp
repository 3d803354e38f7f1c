/*
 * Answers two questions about the files a run reads: whether a name still leads to the file first
 * found under it, and what part a file plays in the run. The first rests on a map private to this
 * code, filled as names are checked. The second searches lists that must be filled beforehand,
 * partly through note_input_file.
 */
#include "frame/input_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "frame/internal/input_identity.h"

#include "frame/common/zgbas1.h"
#include "frame/file_names.h"
#include "frame/qvbas1.h"
#include "frame/text.h"

namespace yarv {
namespace {

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
};

std::map<std::string, Identity, std::less<>> first_opened;
const StateReset first_opened_reset{[] { first_opened.clear(); }};

}  // namespace

bool input_is_unchanged(std::string_view name) {
  struct stat facts {};
  if (stat(std::string(name).c_str(), &facts) != 0) return true;  // the opening itself reports a file that is gone
  const Identity now{facts.st_dev, facts.st_ino, facts.st_size, facts.st_mtim};
  // An existing entry is left as it was, so sizes 100, 120, 120 give true, false, false: a changed
  // file never becomes the new standard.
  const auto [entry, first] = first_opened.try_emplace(std::string(name), now);
  if (first) return true;
  const Identity& was = entry->second;
  return was.device == now.device && was.inode == now.inode && was.size == now.size &&
         was.modified.tv_sec == now.modified.tv_sec && was.modified.tv_nsec == now.modified.tv_nsec;
}

void note_input_file(std::string_view name, std::string_view role) {
  if (!is_blank(name)) other_input_files.push_back({std::string(trimmed(name)), role});
}

// The first match decides, so a file in several lists gets the role tested earliest.
std::string_view role_as_input(std::string_view name) {
  const auto is = [&](std::string_view input) { return same_file(name, input); };
  // The link names the file that the kernel runs, wherever it was started from.
  std::error_code missing;
  // With an error code, a name that does not exist yet gives false instead of an exception, and
  // the search goes on.
  if (std::filesystem::equivalent(trimmed(name), "/proc/self/exe", missing)) return "the running program";
  if (std::ranges::any_of(auxiliary_files, is)) return "an Auxiliary file of the model";
  if (is(qvbas1::cmdfil) || is(zgbas1::origcmfname)) return "the Command file";
  if (qvbas1::sticml && is(qvbas1::stifil)) return "the Stored-input file";
  if (std::ranges::any_of(input_data_files, is)) return "a data file of this run";
  // Of two entries for one file, the one noted first gives the role.
  const auto other =
      std::ranges::find_if(other_input_files, [&](const RunInput& input) { return is(input.name); });
  return other != other_input_files.end() ? other->role : "";
}

}  // namespace yarv

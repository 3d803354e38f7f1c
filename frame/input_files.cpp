#include "frame/input_files.h"

#include <algorithm>
#include <filesystem>

#include "frame/common/zgbas1.h"
#include "frame/file_names.h"
#include "frame/qvbas1.h"
#include "frame/text.h"

namespace yarv {

void note_input_file(std::string_view name, std::string_view role) {
  if (!is_blank(name)) other_input_files.push_back({std::string(trimmed(name)), role});
}

std::string_view role_as_input(std::string_view name) {
  const auto is = [&](std::string_view input) { return same_file(name, input); };
  // The link names the file that the kernel runs, wherever it was started from.
  std::error_code missing;
  if (std::filesystem::equivalent(trimmed(name), "/proc/self/exe", missing)) return "the running program";
  if (std::ranges::any_of(auxiliary_files, is)) return "an Auxiliary file of the model";
  if (is(qvbas1::cmdfil) || is(zgbas1::origcmfname)) return "the Command file";
  if (qvbas1::sticml && is(qvbas1::stifil)) return "the Stored-input file";
  if (std::ranges::any_of(input_data_files, is)) return "a data file of this run";
  const auto other =
      std::ranges::find_if(other_input_files, [&](const RunInput& input) { return is(input.name); });
  return other != other_input_files.end() ? other->role : "";
}

}  // namespace yarv

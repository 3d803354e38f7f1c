#include "frame/input_files.h"

#include <algorithm>
#include <filesystem>

#include "frame/common/zgbas1.h"
#include "frame/qvbas1.h"
#include "frame/text.h"

namespace yarv {

std::string_view role_as_input(std::string_view name) {
  const auto is = [&](std::string_view input) {
    std::error_code missing;
    return std::filesystem::equivalent(trimmed(name), trimmed(input), missing);
  };
  // The link names the file that the kernel runs, wherever it was started from.
  if (is("/proc/self/exe")) return "the running program";
  if (std::ranges::any_of(auxiliary_files, is)) return "an Auxiliary file of the model";
  if (is(qvbas1::cmdfil) || is(zgbas1::origcmfname)) return "the Command file";
  if (qvbas1::sticml && is(qvbas1::stifil)) return "the Stored-input file";
  return std::ranges::any_of(input_data_files, is) ? "a data file of this run" : "";
}

}  // namespace yarv

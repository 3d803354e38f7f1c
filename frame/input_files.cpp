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
  if (is(qvbas1::cmdfil) || is(zgbas1::origcmfname)) return "the Command file";
  if (qvbas1::sticml && is(qvbas1::stifil)) return "the Stored-input file";
  return std::ranges::any_of(input_data_files, is) ? "a data file of this run" : "";
}

}  // namespace yarv

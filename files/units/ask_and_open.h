// Opening a file whose name is asked for, or has a default suffix.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

struct OpenRequest {
  std::string_view status_word;
  std::string_view type;
  std::optional<std::string_view> name = {};          // asked for when there is none
  std::optional<std::string_view> suffix = {};        // appended unless the name ends with it
  std::optional<std::string_view> default_name = {};  // taken for an empty answer
  int record_length = 0;
  bool essential = false;  // a failure to open is an error
};

struct OpenResult {
  bool opened = false;
  std::string name;  // the full name opened or tried
};

// Outside recovery mode a failure to open is an error; in it, a name that was asked for may be given again.
OpenResult opsfl(int unit, const OpenRequest& request, Status& status);

// A given name with a suffix (opflps); a name asked for, without a suffix (opfile) or with one (opapps).
OpenResult opflps(int unit, std::string_view status_word, std::string_view type, std::string_view name,
                  std::string_view suffix, Status& status);
OpenResult opfile(int unit, std::string_view status_word, std::string_view type, Status& status);
OpenResult opapps(int unit, std::string_view status_word, std::string_view type, std::string_view suffix,
                  Status& status);

// Only asks for a full name, for callers that check it before they open it. Nothing when it is refused.
std::optional<std::string> ask_for_file_name(Status& status);

// Asks whether to try another name.
bool qvdfnm(Status& status);

// After a failed opening of a name from ask_for_file_name: asks whether to try another one, in recovery mode;
// outside it, fails as opsfl does, with the trace line of the wrapper that the caller stands for (as "OPFILE";
// none when it stands for opsfl itself).
bool ask_again_after_failed_opening(std::string_view wrapper, Status& status);

}  // namespace yarv

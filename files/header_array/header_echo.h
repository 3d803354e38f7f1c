// The echo of headers read and written.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// True for the headers that describe the file itself: those that begin with "XX".
bool is_special_header(std::string_view header);

// True when the run's echo is not off and the header is not a special one.
bool header_is_echoed(std::string_view header);

// The line width that the readers and writers of real arrays give to rprwhs.
inline constexpr int kEchoWidth = 78;

// Echoes an array read or written (action 'r' or 'w') of type 'r' or 'i', unless the run's echo is off. An
// empty header is not named.
void rprwhs(char action, char type, std::span<const int> sizes, std::string_view header, int line_width,
            Status& status);

// Switches the echo of Header Array activity off while it lives. Given the status of the routine it serves, it
// brings the echo back only when that status holds no error: a failure, which ends the run, leaves it off.
class QuietHeaders {
 public:
  QuietHeaders();
  explicit QuietHeaders(const Status& status);
  ~QuietHeaders();
  QuietHeaders(const QuietHeaders&) = delete;
  QuietHeaders& operator=(const QuietHeaders&) = delete;

 private:
  std::string previous_;
  const Status* status_ = nullptr;
};

}  // namespace yarv

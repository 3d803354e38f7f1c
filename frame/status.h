// The status that every routine that can fail takes last, and the error-return trace.
#pragma once

#include <string_view>

#include "frame/fixed_text.h"

namespace yarv {

// The width of a status's text.
constexpr std::size_t status_width = 70;

// A text of 70 characters: "E-..." is a fatal error, "W-..." a warning, anything else no failure.
class Status {
 public:
  Status& operator=(std::string_view text) {
    text_ = text;
    return *this;
  }

  bool failed() const { return text_[0] == 'E'; }
  bool warned() const { return text_[0] == 'W'; }
  bool blank() const { return text_.blank(); }
  void clear() { text_ = {}; }

  // Without trailing blanks.
  std::string_view text() const { return text_.trimmed(); }

 private:
  FixedText<status_width> text_;
};

// The trace line of a routine that passes an error on (peret), or that found it itself (peretm).
void peret(std::string_view routine_name);
void peretm(std::string_view routine_name, const Status& status);

// Writes the internal-error box (unit 0: terminal output) and makes the run end with exit code 4.
void qvpger(int unit);

// Status values of failed input, output and allocation. Other positive values are the system's error numbers.
namespace iostat {
constexpr int ok = 0;
constexpr int end_of_file = -1;
constexpr int end_of_record = -2;
constexpr int wrong_form = 5001;
constexpr int past_end_of_file = 5008;
constexpr int allocation_failed = 5014;
constexpr int short_record = 5016;
constexpr int corrupt_record = 5017;
}  // namespace iostat

// Report a failed allocation or deallocation and set the status; the caller then calls peretm.
void qvaerr(int status_value, Status& status);
void qvderr(int status_value, Status& status);

// The status that qvaerr leaves: the run, or the routine, had no memory for what it asked.
inline constexpr std::string_view insufficient_memory = "E-Insufficient memory";
inline bool lacks_memory(const Status& status) { return status.text() == insufficient_memory; }

// Explains a status value, if it is one of those with a known text.
void qvtios(int status_value);

}  // namespace yarv

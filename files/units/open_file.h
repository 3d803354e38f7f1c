// Opening files by name on a unit taken from the pool. Status words: "old" (read only), "wro" (read and
// write), "new" and "nwk" (replace an existing file), "tmp" (create only if the name is free). Types:
// "header", "unformatted", "formatted", "print". A file that cannot be opened is explained to the user and
// gives false, but is no error.
#pragma once

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// What the last opsfpn really opened.
struct Qvcvnm {
  char cvflag = 'n';    // 'y': a converted temporary copy
  std::string cvname;   // the name opened
  std::string cvgiven;  // the name asked for
};
inline Qvcvnm qvcvnm;
inline const StateReset qvcvnm_reset{[] { qvcvnm = {}; }};

// The record length matters only for text files; record_length_used() tells what becomes of it.
bool opsfpn(int unit, std::string_view name, std::string_view status_word, std::string_view type,
            int requested_record_length, Status& status);
bool opflpn(int unit, std::string_view name, std::string_view status_word, std::string_view type,
            Status& status);

// For a file of the run's own that opflpn or opsfpn could not open again by its name (`created` false) or could
// not create (`created` true), after the opener has said why. A file or folder removed from outside while the
// run goes on is no fault of the program: the message names the file and says what of it is gone, and the
// routine fails with `reason` (exit code 1).
void refuse_lost_run_file(const Routine& routine, std::string_view name, bool created, std::string_view reason);

// opseq2, silent, after the test for binary files of the other record format.
bool opseq(int unit, std::string_view name, std::string_view status_word, std::string_view form,
           int requested_record_length, Status& status);

// The failure kind of oseq for a binary file of the other record format; Oseq::none for any other file.
int qvlahtbf(std::string_view name, Status& status);

// The name to open for an existing binary file: that of a converted temporary copy, when the file needs one
// and the run converts files.
std::string qvcvbf(std::string_view name, bool& converted, Status& status);

// What one record of a direct-access file holds.
struct DirectRecordLayout {
  int characters = 0;
  int integers = 0;
  int reals = 0;
};

// Open a direct-access file, "old", "new" or "tmp", "formatted" or "unformatted"; opdpfn also reports.
bool opdpfn(int unit, std::string_view name, std::string_view status_word, std::string_view form,
            const DirectRecordLayout& layout, Status& status);
bool opdir(int unit, std::string_view name, std::string_view status_word, std::string_view form,
           const DirectRecordLayout& layout, Status& status);

// Switches the echo of file openings off while it lives.
class QuietOpenings {
 public:
  QuietOpenings() { qvsefo(false); }
  ~QuietOpenings() { qvsefo(previous_); }
  QuietOpenings(const QuietOpenings&) = delete;
  QuietOpenings& operator=(const QuietOpenings&) = delete;

 private:
  bool previous_ = qvefo();
};

}  // namespace yarv

// The help pages of the option menus and the routines that show them.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv {

struct HelpReference {
  std::string_view topic;
  std::string_view text;  // the reference in its old form
};

struct HelpPage {
  std::string_view options;  // the option codes that ask for this page, in lower case, separated by blanks
  std::string_view heading_code;
  std::string_view title;
  std::string_view text;  // every line preceded by a line end
  std::vector<HelpReference> references{};
};

// Each list is in the order in which "??" shows it.
std::span<const HelpPage> basic_option_pages();
std::span<const HelpPage> program_option_pages();
std::span<const HelpPage> display_option_pages();

// What the user typed after the "?".
struct HelpRequest {
  std::string code;
  bool basic = false;  // the code is that of a basic run option
  bool all = false;    // "??"
};

// Takes the option code from the text, asking for one as long as there is none.
HelpRequest qvibop(std::string_view line, Status& status);

// The three heading lines of a page.
std::array<std::string, 3> qvbhm(std::string_view code, std::string_view title, int width);

// The pause between two pages; true when the user wants to stop.
bool qvbbm(Status& status);

// Help on the basic run options, on the program's options, and on those of the extra options screen. The
// help on the program's options and that of the extra screen return the code found (blank for "??").
void qvbhop(std::string_view code, bool all, Status& status);
std::string zghop(std::string_view line, Status& status);
std::string zghxo1(std::string_view line, Status& status);

}  // namespace yarv

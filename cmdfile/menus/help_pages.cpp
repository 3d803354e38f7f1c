#include "cmdfile/menus/help_pages.h"

#include <algorithm>

#include "cmdfile/basic_options.h"
#include "cmdfile/reader/option_values.h"
#include "cmdfile/stepwise_routine.h"
#include "manref/manref.h"

namespace yarv {

namespace {

constexpr int page_width = 79;
constexpr int text_indent = 10;
// A manual reference takes at most 67 columns of the page, from one column beyond the text.
constexpr int reference_width = 67;
constexpr int reference_indent = 11;
constexpr std::size_t code_length = 3;
constexpr std::string_view no_help = " Either '%t' is not an option or help is not available yet.";

// The pages of the basic and the display options end with a blank line; those of the program's options end
// with their last line of text or reference. A page is built as long as it is, in a list that grows, and is
// printed whole, so there is no fixed room of 24 lines to overflow and no range for qvtoac to refuse
// ("E 1 110", "E 1 120", "E 1 130"); the fixed pages stay within 24 lines of 79 characters, as a test checks.
void show_page(const HelpPage& page, bool closing_blank, Status& status) {
  const std::array<std::string, 3> heading = qvbhm(page.heading_code, page.title, page_width);
  std::vector<std::string> lines(heading.begin(), heading.end());
  for (const char character : page.text) {
    if (character == '\n') {
      lines.emplace_back(text_indent, ' ');
    } else {
      lines.back() += character;
    }
  }
  for (const HelpReference& reference : page.references) {
    const qvmanref::ReferenceLines long_form = qvmanref::manrefr2l(
        reference.topic, reference.text, reference_width, reference_indent, reference_indent + 1, status);
    if (status.failed()) return;
    // A reference takes two lines of the page. A page that ends with a closing blank line is printed in full,
    // so a reference that fits on one line leaves its second line blank there; a page of the program's
    // options ends with its last filled line, which then is the reference's first.
    lines.push_back(long_form.first);
    if (closing_blank || !long_form.second.empty()) lines.push_back(long_form.second);
  }
  if (closing_blank) lines.emplace_back();
  qvtoac('t', 0, lines, 1, static_cast<int>(lines.size()), status);
}

// Shows the page of an option; false when it has none.
bool show_page_of(std::string_view code, std::span<const HelpPage> pages, Status& status,
                  bool closing_blank = true) {
  for (const HelpPage& page : pages) {
    const std::vector<std::string_view> codes = words_of(page.options);
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) continue;
    show_page(page, closing_blank, status);
    return true;
  }
  return false;
}

// Shows all pages with a pause after each; false when the user stopped, or after an error.
bool show_all_pages(std::span<const HelpPage> pages, Status& status, bool closing_blank = true) {
  for (const HelpPage& page : pages) {
    show_page(page, closing_blank, status);
    if (status.failed() || qvbbm(status) || status.failed()) return false;
  }
  return true;
}

}  // namespace

HelpRequest qvibop(std::string_view line, Status& status) {
  StepwiseRoutine routine("QVIBOP", status);
  HelpRequest request;
  // The line, the answers read and the code are texts of their own: a lack of memory for one is this
  // routine's allocation failure, and no code is found.
  routine.with_work_arrays([&] {
    std::string text(line);
    while (routine.ok() && !qvgnwl(text, 1)) {
      routine.say("Please enter help option");
      // Lowered as the menus lower their answers: a code typed in capitals here is not told it is no option.
      text = lower_case(routine.call(qvincs));
    }
    if (!routine.ok()) return;
    const std::string_view word = qvgnwl(text, 1)->text;
    const bool all = word == "?";
    const std::string code(all ? std::string_view() : word.substr(0, code_length));
    request = {code, qvbop(code), all};
  });
  return routine.ok() ? request : HelpRequest{};
}

// The rule fills columns 2 to `width` - 1. The label stands over it from column 16 while the rule can still hold
// it, else from column 6 with only blanks after it. The lines go out without their trailing blanks.
std::array<std::string, 3> qvbhm(std::string_view code, std::string_view title, int width) {
  const std::string label = concat(" ", code, "  ", title, " ");
  std::string rule(static_cast<std::size_t>(std::max(width, 0)), ' ');
  if (width > 2) std::fill(rule.begin() + 1, rule.end() - 1, '=');
  if (static_cast<int>(label.size()) + 15 < width) {
    rule.replace(15, label.size(), label);
  } else {
    rule.resize(5, ' ');
    rule += label;
  }
  return {"", std::string(trimmed(rule)), ""};
}

bool qvbbm(Status& status) {
  StepwiseRoutine routine("QVBBM", status);
  bool stop = false;
  // The rule and the answer are texts of their own: a lack of memory for one is this routine's allocation
  // failure.
  routine.with_work_arrays([&] {
    routine.say(" ");
    routine.say(" %s", std::string(77, '='));
    routine.say(" ");
    routine.say(" Enter <Carriage Return> to continue HELP information, or");
    routine.say(" any other key to stop HELP information.");
    // Only the first character of the answer counts.
    stop = padded(routine.call(qvincs), 1).front() != ' ';
  });
  return stop;
}

void qvbhop(std::string_view code, bool all, Status& status) {
  StepwiseRoutine routine("QVBHOP", status);
  // Each page is a list of lines that grows as the page is built: a lack of memory for it, or for a line, is
  // this routine's allocation failure.
  routine.with_work_arrays([&] {
    if (all) {
      show_all_pages(basic_option_pages(), status);
    } else {
      show_page_of(code, basic_option_pages(), status);
    }
    routine.say(R"(\n End of help - Returned to main menu\n)");
  });
}

std::string qvhop(std::string_view line, Status& status) {
  StepwiseRoutine routine("QVHOP", status);
  HelpRequest request;
  // The message that there is no help is a text of its own: a lack of memory for it is this routine's
  // allocation failure.
  routine.with_work_arrays([&] {
    request = qvibop(line, status);
    if (request.all || request.basic) {
      qvbhop(request.code, request.all, status);
    } else {
      routine.say(" Either '%t' is not an option or no help is available yet.", request.code);
    }
  });
  return request.code;
}

std::string zghop(std::string_view line, Status& status) {
  StepwiseRoutine routine("ZGHOP", status);
  HelpRequest request;
  // Each page is a list of lines that grows as the page is built: a lack of memory for it, or for a line, is
  // this routine's allocation failure.
  routine.with_work_arrays([&] {
    request = qvibop(line, status);
    if (request.all) {
      if (show_all_pages(program_option_pages(), status, false)) qvbhop("", true, status);
    } else if (request.basic) {
      qvbhop(request.code, false, status);
    } else if (request.code == "nsc" || request.code == "nse") {
      routine.say(R"(\n \%\% The options NSC and NSE are no longer available.)");
      if (routine.ok()) qvmanref::manreftt("qvd3.14.4", " [See section 14.4 of QVD-3.]", status);
      routine.fail("E-Options NSC/NSE no longer available");
    } else if (!show_page_of(request.code, program_option_pages(), status, false)) {
      routine.say(no_help, request.code);
    }
  });
  return request.code;
}

std::string zghxo1(std::string_view line, Status& status) {
  StepwiseRoutine routine("ZGHXO1", status);
  HelpRequest request;
  // Each page is a list of lines that grows as the page is built: a lack of memory for it, or for a line, is
  // this routine's allocation failure.
  routine.with_work_arrays([&] {
    request = qvibop(line, status);
    if (request.all) {
      show_all_pages(display_option_pages(), status);
    } else if (!show_page_of(request.code, display_option_pages(), status)) {
      routine.say(no_help, request.code);
    }
  });
  return request.code;
}

}  // namespace yarv

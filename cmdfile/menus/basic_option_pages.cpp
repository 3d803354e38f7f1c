#include "cmdfile/menus/help_pages.h"

namespace yarv {

std::span<const HelpPage> basic_option_pages() {
  static const std::vector<HelpPage> pages = {
      {"bat",
       "BAT",
       "Run in batch",
       R"(
Choose BAT whenever the program runs in a way that leaves
you no chance to correct invalid input.

After invalid input the program then gives an error message
and stops, instead of asking again.

Choosing any one of the options STI, SIF and ASI selects
BAT as well.
)",
       {{"qvd1.5.3", "[See Section 5.3 of QVD-1]"}}},
      {"bpr",
       "BPR",
       "Brief Prompts",
       R"(
Brief prompts reduce the output to the screen in some
places, for example in the prompts where sets of variables
are chosen.

BPR is meant for users who are familiar with the program.
)",
       {{"qvd1.5.4", "[See Section 5.4 in QVD-1]"}}},
      {"log",
       "LOG",
       "Output to a log file",
       R"(
When you choose LOG you are asked for the name of the LOG
file to be created.

The LOG file records all output to the screen.

In an interactive run the output goes both to the LOG file
and to the screen.

In a run that takes its inputs from a Stored-input file you
may choose whether the screen gets the output as well or
only the LOG file does.
)",
       {{"qvd1.5.3.3", "[See section 5.3.3 of QVD-1.]"}}},
      {"sti",
       "STI",
       "Take inputs from a Stored-input file",
       R"(
With STI all inputs come from a Stored-input file. This is
a text file that holds the answers in the order and in the
form in which you would type them.

If the data on the file are right, the run goes on to
completion. Control returns to you only at the end of the
run.
)",
       {{"qvd1.5.3", "[See section 5.3 of QVD-1.]"}}},
      {"sif",
       "SIF",
       "Store inputs on a file",
       R"(
With SIF all inputs from the terminal are stored on a newly
created Stored-input file, whose name you are asked for.

To run the program again with the same inputs, choose STI
and name that file.

You may edit the file first. Comments that start with "!"
after the answers make it easier to read.
)",
       {{"qvd1.5.3", " [See section 5.3 of QVD-1.]"}}},
      {"asi",
       "ASI",
       "Add to a Stored-Input file",
       R"(
With ASI the inputs are taken from an incomplete
Stored-input file: one that holds the answers to only the
first questions of a run.

When the end of the file is reached, control passes to you,
and you type the remaining answers at the terminal.

The answers that you type are added at the end of the file,
so that it is a complete Stored-input file when the run
ends.
)",
       {{"qvd1.5.3", "[See section 5.3 of QVD-1.]"}}},
      {"whs", "WHS", "Write Header arrays in Sparse format", R"(
With WHS, which is the default, the program may write the
arrays of a Header Array file in sparse format. Only their
nonzero values are then stored.

Older programs that read Header Array files do not
understand the sparse format.

Deselect WHS (enter "-WHS") to make sure that no array is
written in sparse format, so that such programs can read
the files of this run.)"},
      {"sh2", "SH2", "Set when to write Version 2 header arrays", R"(
With SH2 you choose when the program writes version 2
headers on Header Array files:
    N   never,
    A   always, or
    Y   only if they are needed.

Older programs cannot read version 2 headers, so write them
with care.)"},
      {"rh2", "RH2", "Report when this program writes Version 2 header arrays", R"(
RH2 tells you when the program will write version 2 headers
on Header Array files: never, always, or only if they are
needed.

Use option SH2 to change this.

Older programs cannot read version 2 headers, so write them
with care.)"},
  };
  return pages;
}

}  // namespace yarv

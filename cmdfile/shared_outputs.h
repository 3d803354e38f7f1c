// Keeping two outputs of one run out of one file.
#pragma once

#include <string>
#include <vector>

#include "frame/frame.h"

namespace yarv {

// What the command line adds to the outputs that the Command file names.
struct OutputContext {
  bool no_simulation = false;  // -nosim
  bool udc_file = false;       // -udc
};

// One file that the run will write, under the name that its opener will use.
struct NamedOutput {
  std::string name;
  std::string what;       // such as "the Solution file"
  std::string named_by;   // completes "named by ...": a statement in double quotes, or how the name is made
  int statement = 0;      // the statement that names it, from 1; 0 for the command line or the Command file's name
};

// Every output that the stored statements of the Command file (and the LOG of the command line) name, with
// the default suffixes and the names made from the Solution file's as the openers apply them, in the order of
// the statements that name them.
std::vector<NamedOutput> outputs_of_command_file(const OutputContext& context);

// Stops the run, before it writes anything, when two of its outputs would be one file under whatever
// spelling (a path through a link or "..", a relative or an absolute name); the message names both.
void refuse_outputs_named_alike(const OutputContext& context, Status& status);

}  // namespace yarv

// The subtotal definitions of a simulation, written to the SBT file.
#include <vector>

#include "closure/closure_and_shocks.h"
#include "closure/internal/condensed_variables.h"
#include "closure/pointer_lists.h"
#include "closure/variable_lists.h"
#include "cmdfile/cmdfile.h"
#include "files/files.h"
#include "frame/common/cpch2.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace closure_internal;

constexpr std::size_t kDescriptionLength = 77;

bool is_subtotal(int statement) {
  const std::string_view text = statement_text(statement);
  return icceq2(text.substr(0, text.find(' ')), "subtotal");
}

bool unread_subtotal() {
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    if (!statement_taken(statement) && is_subtotal(statement)) return true;
  }
  return false;
}

// The Solution file's name with its last characters, as many as the Solution file's suffix has, replaced by
// the suffix of the SBT file; a name shorter than that suffix leaves the bare suffix.
std::string sbt_name(std::string_view solution_file, Status& status) {
  const std::string solution_suffix = qvsuf("sln", status);
  const std::string suffix = qvsuf("sbt", status);
  std::string name(trimmed(solution_file));
  name.resize(name.size() >= solution_suffix.size() ? name.size() - solution_suffix.size() : 0);
  return name + suffix;
}

void write_subtotal(int number, std::string_view description, std::span<const int> counts, int entries,
                    std::span<const int> list, const Routine& routine) {
  const int unit = zgun1.sbtun;
  if (!OutputRecord::tagged().integer(number).write(unit, routine)) return;
  if (!OutputRecord::tagged().text(description, kDescriptionLength).write(unit, routine)) return;
  if (!OutputRecord::tagged().integer(entries).write(unit, routine)) return;
  wr1i1b(unit, counts, 1, dqinc1::numcvc, routine.status());
  if (routine.status().failed()) return;
  wr1i1b(unit, list, 1, entries, routine.status());
}

void write_approximate_run(int& counter, const Routine& routine) {
  ++counter;
  write_subtotal(counter, "Cumulative solution from approximate run", dqinc1::shcomp.slice(1, dqinc1::numcvc),
                 dqinc5::tshlst, dqinc5::shlst.slice(1, dqinc5::shlst.size()), routine);
  routine.say(R"(\n SUBTOTAL NUMBER %i will be the cumulative\n%t.\n)", counter,
              "    solution from the approximate run");
}

// The definitions of the subtotals, one after another; the counter is the number written so far.
void write_definitions(std::string_view solution_file, bool reread, int& counter, const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  if (reread) {
    for (int statement = 1; statement <= qvcm::ncm; ++statement) {
      if (statement_taken(statement) && is_subtotal(statement))
        qvcm::cmst(statement) = -qvcm::cmst(statement);
    }
  }
  bool more = qvcmdf() && unread_subtotal();
  if (!more && cpch2.approx_subtotal == ' ') return;
  // Statements read again, for a later subinterval, define the subtotals anew: the file that the earlier call
  // wrote is replaced, so that what the simulation reads back is what this call found.
  if (reread && zglg1.sbt_open) {
    clseq(zgun1.sbtun, "keep", status);
    zglg1.sbt_open = false;
    if (routine.failed()) return;
  }
  // A file open at the first call is a servant's: its master's SBT file, which the servant's set-up opened to
  // be read; opening it as a new file would delete what the master wrote.
  if (!zglg1.sbt_open) {
    const std::string name = sbt_name(solution_file, status);
    if (routine.failed()) return;
    if (!opflpn(zgun1.sbtun, name, "new", "unformatted", status)) {
      if (routine.failed()) return;
      return routine.fail({"E--could not open ", qvsuf("sbt", status), " file."});
    }
    zglg1.sbt_open = true;
  }
  if (cpch2.approx_subtotal == 'f') write_approximate_run(counter, routine);
  if (routine.failed()) return;
  const std::int64_t total = total_components();
  const std::span<const int> sizes = cvcncp.slice(1, numcvc);
  while (more) {
    ++counter;
    routine.say(R"(\n SHOCKED VARIABLES DEFINING SUBTOTAL NUMBER %i \n)", counter);
    if (routine.failed()) return;
    const ListRequest request{.required_text = "exogenous",
                              .keyword = "subtotal",
                              .default_code = 'n',
                              .allowed_counts = excmp.slice(1, numcvc),
                              .allowed_list = dqinc5::exlst.slice(1, dqinc5::exlst.size()),
                              .description_capacity = kDescriptionLength,
                              // Two routines' descriptions disagree on the name that a full list
                              // reports here: the conversion to a pointer list names "MMLIST" at every
                              // call, the subtotal reader names the capacity of its own list "MMAXLI".
                              // We follow the subtotal reader, the particular case, so that a subtotal
                              // too long for its list is reported under the name of that list's capacity.
                              .list_name = "MMAXLI"};
    std::span<char> chosen = dqinc5::sbset1.slice(1, dqinc5::sbset1.size());
    const ListResult read = cmchss(request, sbcomp.slice(1, numcvc), dqinc5::tsubli,
                                   dqinc5::sblist.slice(1, dqinc5::sblist.size()), chosen, status);
    if (routine.failed()) return;
    if (read.chosen == 0) {
      routine.say(" No exogenous components chosen to be summed over.");
      if (!routine.failed()) routine.fail("E-Nothing summed over");
      return;
    }
    // Only the shocked components of the subtotal are summed over.
    std::span<char> shocked = dqinc5::bgset1.slice(1, dqinc5::bgset1.size());
    ssltc('y', 'n', shcomp.slice(1, numcvc), dqinc5::shlst.slice(1, dqinc5::shlst.size()), sizes, total,
          numcvc, shocked, 1, status);
    if (!status.failed())
      ssltc('y', 'n', sbcomp.slice(1, numcvc), dqinc5::sblist.slice(1, dqinc5::sblist.size()), sizes, total,
            numcvc, chosen, 1, status);
    if (routine.failed()) return;
    std::int64_t position = 0;
    for (int v = 1; v <= numcvc; ++v) {
      for (int c = 1; c <= cvcncp(v); ++c, ++position) {
        if (chosen[position] == 'y' && shocked[position] != 'y') {
          chosen[position] = 'n';
          --sbcomp(v);
        }
      }
    }
    if (position != total) return routine.internal_error("E-KPOS,NCOL problem");
    ssctl('y', chosen, 1, numcvc, sizes, sbcomp.slice(1, numcvc),
          dqinc5::sblist.slice(1, dqinc5::sblist.size()), "MMLIST", dqinc5::tsubli, status);
    if (routine.failed()) return;
    write_subtotal(counter, read.description, sbcomp.slice(1, numcvc), dqinc5::tsubli,
                   dqinc5::sblist.slice(1, dqinc5::sblist.size()), routine);
    if (routine.failed()) return;
    more = unread_subtotal();
  }
  if (cpch2.approx_subtotal == 'l') write_approximate_run(counter, routine);
}

}  // namespace

// No caller code is taken, so "E-Unexpected CALLER" cannot arise: the main program is the only caller. Nor is
// a work store of component numbers allocated here for the list reader: the reader makes its own as it reads,
// and a lack of memory for it is the reader's allocation failure, which this routine's trace line follows.
// The SBT file's name is made here, and so is the status that says the file could not be opened: a lack of
// memory for them is this routine's own allocation failure.
int fquist(std::string_view solution_file, bool reread, Status& status) {
  const Routine routine("FQUIST", status);
  int counter = 0;
  with_work_arrays(routine, [&] { write_definitions(solution_file, reread, counter, routine); });
  routine.trace();
  return counter;
}

}  // namespace yarv

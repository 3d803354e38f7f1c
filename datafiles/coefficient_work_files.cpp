// Moving the values of all coefficients between model storage and a work file or an SLC file.
#include <algorithm>

#include "datafiles/coefficient_files.h"
#include "datafiles/internal/coefficient_information.h"
#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv {
namespace {

Dimensions7 sizes_of(int csno) {
  Dimensions7 sizes = kOnes7;
  for (int argument = 0; argument < dqinc1::csnind(csno); ++argument) {
    sizes[argument] = dqinc5::ssz(dqinc1::csstn(dqinc1::csstnp(csno) + argument));
  }
  return sizes;
}

// An integer coefficient is a matrix whose columns run over all its arguments but the first: one with more than
// two arguments keeps all its values, where a matrix of its first two arguments alone would drop the rest.
// Two routines' descriptions disagree on such a coefficient in an SLC file: the writer puts it there as
// reals, which this reader of integers would refuse. That cannot arise: the model's integer coefficients
// have one argument at most.
void move_integers(bool writing, int csno, int unit, Status& status) {
  const Dimensions7 sizes = sizes_of(csno);
  const MatrixSize size{sizes[0], static_cast<int>(value_count(std::span(sizes).subspan(1)))};
  if (writing) {
    putim(unit, numbered_header(csno), dqinc4::icmem, size, size, " ", status);
  } else {
    getimc(unit, numbered_header(csno), dqinc4::icmem, size, size, status);
  }
}

void move_reals(bool writing, int csno, int unit, Status& status) {
  const ArrayBlock block = ArrayBlock::whole(sizes_of(csno));
  if (writing) {
    // The writer's switch is its echo of the header written, which the echo of Header Array activity, off
    // while the values move, would silence anyway.
    put7r(unit, numbered_header(csno), dqinc4::rcmem, block, dqinc1::csnam(csno), false, status);
  } else {
    fgtr7c(unit, numbered_header(csno), dqinc4::rcmem, block, false, status);
  }
}

void move_coefficient(bool writing, int csno, int unit, Status& status) {
  const bool real = dqinc1::cstp(csno) == 'r';
  if (!real && dqinc1::cstp(csno) != 'i') return;
  // The product of the sizes of its argument sets, which was checked against the largest integer when the
  // coefficient's array was allocated: sized again here, it cannot fail. The memory of its type is given room
  // for one value at least, also for a coefficient over an empty set, which has none.
  const int size = std::max(zgcvsiz(ArrayKind::coefficient, csno, status), 1);
  if (!status.failed()) dqinc4::allrcm("?", real ? size : 1, status);
  if (!status.failed()) dqinc4::allicm("?", real ? 1 : size, status);
  if (!status.failed() && writing) ssctri(csno, dqinc4::rcmem, dqinc4::icmem, status);
  if (!status.failed()) (real ? move_reals : move_integers)(writing, csno, unit, status);
  if (!status.failed() && !writing) ssritc(csno, dqinc4::rcmem, dqinc4::icmem, status);
}

// An SLC file holds only the coefficients that were calculated.
enum class Move { write, read, read_calculated };

void move_coefficients(Move move, int unit, const Routine& routine) {
  Status& status = routine.status();
  // Every file is rewound first; for a new Update Work file, still empty, that changes nothing.
  if (!status.failed()) qvrew(unit, status);
  for (int csno = 1; csno <= dqinc1::numcs && !status.failed(); ++csno) {
    if (dqinc1::csow(csno) || dqinc1::cspostsim(csno) == 'y') continue;
    if (move == Move::read_calculated && dqinc1::cscalc(csno) == 'n') continue;
    move_coefficient(move == Move::write, csno, unit, status);
  }
  routine.trace();
}

void echo(std::string_view line, const Routine& routine) {
  if (dqinc1::echo1) routine.say(line);
}

void use_update_work_file(Move move, int unit, std::string_view name, const Routine& routine) {
  Status& status = routine.status();
  echo(
      move == Move::write ? R"(\n (Writing the Update Work file.))" : R"(\n (Reading the Update Work file.))",
      routine);
  if (move == Move::write) {
    // The opening is not echoed; a failure, which ends the run, leaves the echo off.
    const bool echo_openings = qvefo();
    qvsefo(false);
    {
      const WorkFileOpenings work;
      zglg1.uwk_open = opflpn(unit, name, "new", "unformatted", status);
    }
    if (routine.failed()) return;
    if (!zglg1.uwk_open) return routine.fail("E-Unable to open UW file");
    qvsefo(echo_openings);
  }
  move_coefficients(move, unit, routine);
  if (move == Move::write || status.failed()) return;
  clseq(unit, zgdebg::debg(zgdebg::keep_work_files) ? "keep" : "delete", status);
  zglg1.uwk_open = false;
  routine.trace();
}

void read_calculated_marks(int unit, Status& status) {
  if (!status.failed()) getcvc(unit, "CSCL", dqinc1::cscalc, 1, dqinc1::numcs, 1, status);
}

void read_old_slc_file(int unit, const Routine& routine) {
  Status& status = routine.status();
  routine.say(R"(\n (Reading pre-sim values from the old SLC file.))");
  // The reading of the file's sets has left it anywhere.
  if (!status.failed()) qvrew(unit, status);
  if (!status.failed()) getcvc(unit, "RDTX", dqinc1::rdtxor, 1, dqinc1::numrd, 1, status);
  if (!status.failed()) getcvc(unit, "RDLN", dqinc1::rdlnm, 1, dqinc1::numrd, 70, status);
  read_calculated_marks(unit, status);
  move_coefficients(Move::read_calculated, unit, routine);
}

bool reopen(int unit, std::string_view name, std::string_view status_word, std::string_view reason,
            const Routine& routine) {
  const bool opened =
      !routine.status().failed() && opflpn(unit, name, status_word, "unformatted", routine.status());
  if (routine.failed() || opened) return opened;
  // This run wrote the file and had it open a moment ago: that it cannot be opened again means that it, or
  // its folder, was removed or changed from outside. That is no fault of the program, so it is the user's
  // error that names the file, not an internal error. The file is no longer on its unit: the end of the run
  // must neither finish nor close it.
  if (unit == zgslc1.unit) zgslc1.open = false;
  refuse_lost_run_file(routine, name, false, reason);
  return false;
}

// Completes the newly written file and opens it again to read its marks of calculated coefficients. This comes
// before the echo of Header Array activity is switched off, so that the marks read are echoed.
bool open_current_slc_file(int unit, std::string_view name, const Routine& routine) {
  Status& status = routine.status();
  clnwhf(unit, "keep", status);
  if (!reopen(unit, name, "old", "E-Unable to re-open current SLC file", routine)) return false;
  routine.say(R"(\n (Reading pre-sim values from the current SLC file.))");
  read_calculated_marks(unit, status);
  return !routine.failed();
}

// The file is left open at its end, for the headers that are still to come.
void read_current_slc_file(int unit, std::string_view name, const Routine& routine) {
  Status& status = routine.status();
  move_coefficients(Move::read_calculated, unit, routine);
  if (status.failed()) return;
  clseq(unit, "keep", status);
  if (!reopen(unit, name, "wro", "E-Unable to open current SLC file for repositioning", routine)) return;
  if (!endseq(unit, "unformatted", status))
    fail_after_endseq(routine, "E-Could not go to end of SLC file", true);
}

// The work of zgrwcv, whose trace line is the routine's.
void move_values(char action, char kind, int unit, std::string_view file_name, const Routine& routine) {
  Status& status = routine.status();
  if (kind != 'b' && kind != 'u') return routine.internal_error("E-Unexpected CFHTP");
  if (action != 'w' && action != 'r') return routine.internal_error("E-Unexpected ACT");
  const Move move = action == 'w' ? Move::write : Move::read;
  const bool current_slc_file = kind == 'b' && zgpf1.ksint == 1 && move == Move::read && unit == zgslc1.unit;
  if (kind == 'b' && zgpf1.ksint == 1 && move == Move::write) {
    return routine.internal_error("E-Should not be called here");
  }
  if (current_slc_file && !open_current_slc_file(unit, file_name, routine)) return;
  // The values move without the echo of Header Array activity; a failure, which ends the run, leaves it off.
  const std::string header_echo(qveha());
  qvseha("off", status);
  if (kind == 'u') {
    use_update_work_file(move, unit, file_name, routine);
  } else if (zgpf1.ksint > 1) {
    echo(move == Move::write ? R"(\n (Writing the Interval Work file.))"
                             : R"(\n (Reading the Interval Work file.))",
         routine);
    move_coefficients(move, zgun1.iwkun, routine);
  } else {
    current_slc_file ? read_current_slc_file(unit, file_name, routine) : read_old_slc_file(unit, routine);
  }
  if (!status.failed()) qvseha(header_echo, status);
}

}  // namespace

// No caller code is taken, so "zg" needs no check: the main program of this system is the only caller.
void zgrwcv(char action, char kind, int unit, std::string_view file_name, Status& status) {
  const Routine routine("ZGRWCV", status);
  // The lines of the moves, the names of the files opened again and the texts of the readers are made on the
  // heap: a lack of memory for them is this routine's allocation failure.
  with_work_arrays(routine, [&] { move_values(action, kind, unit, file_name, routine); });
}

}  // namespace yarv

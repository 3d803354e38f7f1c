// The update after extrapolation: the walk over the "BUDX" section of the Auxiliary Statement file, which
// names for each data file the updated coefficients whose values the calculations of a subinterval give.
#include "datafiles/extrapolated_data.h"

#include "datafiles/internal/extrapolation_walk.h"
#include "datafiles/internal/logical_files.h"
#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/psimmod1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "textio/textio.h"

namespace yarv {
namespace {

using namespace extrapolation_walk;
using logical_files::kFirstResult;

int start_version(int ksint) { return 8 + (ksint % 2 == 0 ? 1 : 0); }

void open_calculation_versions(Walk& walk) {
  Status& status = walk.routine.status();
  for (int k = 1; k <= walk.nmstsl; ++k) {
    qvsefo(dqinc1::echo1);
    const std::string name = zgcfn(dqinc5::afn, walk.rdfn, k + kFirstResult - 1, status);
    if (walk.routine.failed()) return;
    const int unit = walk.calculation_units[static_cast<std::size_t>(k - 1)];
    if (!opflpn(unit, name, "wro", "header", status)) {
      // A file of the run that cannot be opened was taken away from outside it: no fault of the program.
      if (!walk.routine.failed()) refuse_lost_run_file(walk.routine, name, false, "E-Old file not opened");
      return;
    }
    dqinc5::afs(walk.rdfn, k + kFirstResult - 1) = 'r';
  }
}

void open_output(Walk& walk) {
  Status& status = walk.routine.status();
  const std::string name = zgcfn(dqinc5::afn, walk.wrfn, walk.vers, status);
  if (walk.routine.failed()) return;
  const int unit = walk.output_unit;
  if (walk.wrfn <= dqinc5::numfl && walk.vers == logical_files::kUpdated) {
    if (!opflpn(unit, name, "wro", "header", status)) {
      // A file of the run that cannot be opened was taken away from outside it: no fault of the program.
      if (!walk.routine.failed()) refuse_lost_run_file(walk.routine, name, false, "E-WRO header file not opened");
      return;
    }
    if (!endseq(unit, "header", status)) return fail_after_endseq(walk.routine, "E-ENDSEQ failed");
  } else if (!opflpn(unit, name, "new", "header", status)) {
    // A new file of the run that cannot be made has lost its folder, or cannot be written: no fault of the program.
    if (!walk.routine.failed()) refuse_lost_run_file(walk.routine, name, true, "E-New header file not opened");
    return;
  }
  dqinc5::afs(walk.wrfn, walk.vers) = 'w';
  if (walk.vers == logical_files::kUpdated) {
    wrcref(unit, walk.settings.identification, "header", status);
    if (!status.failed()) {
      zgwhs(unit, "header", walk.settings.identification, dqinc5::mstsl.slice(1, walk.nmstsl), dqinc1::method,
            status);
    }
  }
  walk.skipf = false;
  walk.fdone = true;
}

// A text data file in the last subinterval: a new formatted file with its creation information and history.
void open_text_output(Walk& walk) {
  Status& status = walk.routine.status();
  const std::string name = zgcfn(dqinc5::afn, walk.wrfn, logical_files::kUpdated, status);
  if (walk.routine.failed()) return;
  const int unit = walk.output_unit;
  // A new file that is a result of the run ("res"): it is written under a temporary name and takes its own at
  // the good end of the run, so that a failed run leaves no partial file under that name. One that cannot be
  // made has lost its folder, or cannot be written: no fault of the program.
  if (!opsfpn(unit, name, "res", "formatted", dqinc5::flrls(walk.wrfn), status)) {
    if (!walk.routine.failed()) refuse_lost_run_file(walk.routine, name, true, "E-New text file not opened");
    return;
  }
  dqinc5::afs(walk.wrfn, walk.vers) = 'w';
  const int used = record_length_used(dqinc5::flrls(walk.wrfn));
  if (used > dqinc5::flrls(walk.wrfn)) dqinc5::flrls(walk.wrfn) = used;
  wrcref(unit, walk.settings.identification, "print", status);
  if (!status.failed()) {
    zgwhs(unit, "text", walk.settings.identification, dqinc5::mstsl.slice(1, walk.nmstsl), dqinc1::method, status);
  }
  if (walk.routine.failed()) return;
  walk.skipf = false;
  walk.fdone = true;
}

// Between subintervals a text data file's values go to the EX89 file that "st" created.
void reopen_extra_file(Walk& walk) {
  Status& status = walk.routine.status();
  const int extra = walk.extra_row();
  const std::string name = zgcfn(dqinc5::afn, extra, walk.vers, status);
  if (walk.routine.failed()) return;
  if (!opflpn(walk.output_unit, name, "wro", "header", status)) {
    // A file of the run that cannot be opened was taken away from outside it: no fault of the program.
    if (!walk.routine.failed()) refuse_lost_run_file(walk.routine, name, false, "E-EX89 file not reopened");
    return;
  }
  dqinc5::afs(extra, walk.vers) = 'w';
  if (!endseq(walk.output_unit, "header", status)) return fail_after_endseq(walk.routine, "E-ENDSEQ problem");
  walk.skipf = false;
  walk.fdone = true;
}

// In the last subinterval a data file whose updated version is not wanted is passed over, unless the
// post-simulation job needs its values; then its records are acted on without a text output. Returns
// whether the file is passed over.
bool passed_over_as_not_wanted(Walk& walk) {
  if (!walk.postsim()) {
    walk.skipf = walk.fdone = true;
    return true;
  }
  walk.fwrite = false;
  return false;
}

// What a lone calculation leaves to do: nothing for a Header Array data file, which its last pass wrote
// whole; the extra file only when updated terminal or formula-initial data or the post-simulation job need
// it. Returns whether the file is passed over.
bool lone_calculation_passes_over(Walk& walk) {
  walk.fwrite = true;
  const auto pass_over = [&] {
    walk.skipf = true;
    walk.fdone = false;
    return true;
  };
  if (walk.wrfltp != 't') return pass_over();
  // Between subintervals the last pass of the one calculation has left the data for the next. A text data
  // file is passed over here too: acting on its records would add its values to the EX89 file a second time.
  if (!walk.last_subinterval()) return pass_over();
  if (walk.wrfn != walk.extra_row()) return false;
  const DataFileSettings& settings = walk.settings;
  if (!settings.termup && !settings.ufidat) {
    if (!walk.postsim()) return pass_over();
    walk.fwrite = false;
  }
  if (dqinc5::fludst(walk.extra_row()) != 'y' && !settings.ufidat) {
    if (!walk.postsim()) return pass_over();
    walk.fwrite = false;
  }
  return false;
}

void start_file(Walk& walk, InputRecord& record) {
  walk.rdfn = record.integer();
  walk.wrfn = record.integer();
  walk.wrfltp = record.character();
  if (record.failed(walk.routine)) return;
  if (zgdebg::debg(203)) {
    walk.routine.say(R"(ZGUDEX. ACTP=sf. RDFN=%i, WRFN=%i, WRFLTP="%t")", walk.rdfn, walk.wrfn,
                     std::string(1, walk.wrfltp));
  }
  const int extra = walk.extra_row();
  if (walk.rdfn == 0) walk.rdfn = extra;
  if (walk.wrfn == 0) walk.wrfn = extra;
  // Rows outside the file table are refused before anything is indexed by them: a damaged Auxiliary file
  // would otherwise reach names and marks of rows that hold no file, or stop the run at the table's index check
  // as a fault of the program.
  if (walk.rdfn < 1 || walk.rdfn > extra || walk.wrfn < 1 || walk.wrfn > extra) {
    return refuse_damaged_record(walk.routine, walk.axsun, "E-Unexpected RDFN or WRFN");
  }
  dqinc5::fludh1(walk.wrfn) = "";
  walk.file.reset(walk.machf);
  // The names of the accuracy codes that debug option 84 shows for each component are taken where each
  // component is reported, so nothing is filled for them here.
  // A form other than 'h' or 't' is refused here, before the rules below, whichever way they would take the file:
  // a lone calculation would pass over a damaged form unseen. It is a damaged Auxiliary Statement file, not a
  // fault of the program, and the message names the file.
  if (walk.wrfltp != 'h' && walk.wrfltp != 't')
    return refuse_damaged_record(walk.routine, walk.axsun, "E-Unexpected WRFLTP");
  const bool extra_file = walk.wrfn == extra;
  if (walk.nmstsl == 1) {
    if (lone_calculation_passes_over(walk)) return;
  } else {
    walk.fwrite = true;
  }
  open_calculation_versions(walk);
  if (walk.routine.failed()) return;
  walk.vers = walk.nmstsl == 1 || walk.last_subinterval() ? logical_files::kUpdated : start_version(walk.ksint);
  // The openings of the final versions are echoed; those of the versions between subintervals follow the echo
  // of the calculations' versions.
  if (walk.last_subinterval()) {
    const DataFileSettings& settings = walk.settings;
    const bool passed_over =
        extra_file ? (!settings.termup && passed_over_as_not_wanted(walk)) ||
                         (dqinc5::fludst(extra) != 'y' && passed_over_as_not_wanted(walk))
                   : dqinc5::fludst(walk.wrfn) != 'y' && passed_over_as_not_wanted(walk);
    if (passed_over) return;
    qvsefo(true);
  }
  if (walk.wrfltp == 'h') return open_output(walk);
  if (!walk.last_subinterval()) return reopen_extra_file(walk);
  if (!walk.fwrite) {
    walk.skipf = false;
    walk.fdone = true;
    return;
  }
  open_text_output(walk);
}

// The EX89 file: between subintervals it is created empty for the text data files' records; in the last
// subinterval before the post-simulation job it takes the values that job reads.
void prepare_extra_file(Walk& walk) {
  Status& status = walk.routine.status();
  const bool between_subintervals = walk.nmstsl > 1 && !walk.last_subinterval();
  // The extra file carries data when they are read from the terminal, and also when a data file is a text
  // file: between subintervals that file's values go into it, and the naming gave it its versions then.
  const bool extra_file_used = walk.settings.termrd || logical_files::first_text_input() != 0;
  if (!extra_file_used || !(between_subintervals || psimmod1::dopostsimpass1)) return;
  const int extra = walk.extra_row();
  const int version = start_version(walk.ksint);
  const char done = zgdebg::debg(6) ? 'k' : 'd';
  const std::string name = zgcfn(dqinc5::afn, extra, version, status);
  if (walk.routine.failed()) return;
  if (!between_subintervals && !walk.last_subinterval()) {
    dqinc5::afs(extra, version) = done;
    return;
  }
  if (!between_subintervals) {
    const int unit = new_unit("UNPSIM", status);
    if (walk.routine.failed()) return;
    if (!opflpn(unit, name, "new", "header", status)) {
      // A new file of the run that cannot be made has lost its folder, or cannot be written: no fault of the
      // program.
      if (!walk.routine.failed()) {
        refuse_lost_run_file(walk.routine, name, true, "E-EX89 file on UnitForPostsim not opened");
      }
      return;
    }
    walk.postsim_unit = unit;
    dqinc5::afs(extra, version) = 'r';
    dqinc5::afs(extra, version) = done;
    return;
  }
  if (!opflpn(walk.output_unit, name, "new", "header", status)) {
    // A new file of the run that cannot be made has lost its folder, or cannot be written: no fault of the program.
    if (!walk.routine.failed()) refuse_lost_run_file(walk.routine, name, true, "E-EX89 file not opened");
    return;
  }
  dqinc5::afs(extra, version) = 'r';
  clseq(walk.output_unit, "keep", status);
  dqinc5::afs(extra, version) = done;
  walk.routine.trace();
}

void summarise_file(Walk& walk) {
  Status& status = walk.routine.status();
  if (walk.nmstsl != 3 || !walk.file.any()) return;
  if (walk.wrfn >= 1 && walk.wrfn <= dqinc5::numfl) {
    walk.routine.say(R"(\n NEXT SUMMARY IS FOR UPDATED DATA FROM LOGICAL FILE %t\n)", dqinc5::fllnam(walk.wrfn).view());
  } else {
    walk.routine.say(R"(\n NEXT SUMMARY IS FOR UPDATED DATA READ FROM TERMINAL %s\x\n  INITIALISED VIA FORMULA(INITIAL)s (not %s))",
                     "and/or", "written elsewhere");
  }
  if (walk.routine.failed()) return;
  const bool keep = walk.nsumm == 0 && walk.nsubint == 1 && walk.ksint == 1;
  walk.extrapolation.summarise(walk.file, "d", keep, status);
  if (walk.routine.failed()) return;
  ++walk.nsumm;
}

void end_file(Walk& walk, InputRecord& record) {
  Status& status = walk.routine.status();
  const char efact = record.character();
  if (record.failed(walk.routine)) return;
  const int extra = walk.extra_row();
  const bool extra_file = walk.wrfn == extra;
  // A file passed over as not wanted in the last subinterval had its calculations' versions opened: they are
  // closed here, whatever the file (only the extra file's would otherwise be closed, and the others' left open
  // to the end of the run).
  const bool acted_on = (extra_file && walk.settings.ufidat) || (walk.skipf && walk.fdone) || !walk.skipf;
  if (!acted_on) return;
  // A damaged Auxiliary Statement file, not a fault of the program: the message names the file.
  if (efact != 'k' && efact != 'd') return refuse_damaged_record(walk.routine, walk.axsun, "E-Unexpected EFACT");
  // The calculations' versions were opened unless a lone calculation passed the file over; closing units that
  // hold no file would fail the run with "no file connected" for the updated formula-initial data.
  if (walk.fdone || !walk.skipf) {
    const char sup = walk.options.sup;
    for (int k = 1; k <= walk.nmstsl; ++k) {
      const bool keep = sup == 'a' || efact == 'k' || zgdebg::debg(173) || (k == walk.nmstsl && sup == 'l');
      clseq(walk.calculation_units[static_cast<std::size_t>(k - 1)], keep ? "keep" : "delete", status);
      dqinc5::afs(walk.rdfn, k + kFirstResult - 1) = keep ? 'k' : 'd';
    }
  }
  if (walk.routine.failed()) return;
  // The extra file's updated version is not written in the last subinterval unless it is wanted.
  if (walk.last_subinterval() && extra_file && (!walk.settings.termup || dqinc5::fludst(extra) != 'y')) return;
  // A file passed over has no output open, and closing the unit would fail the run.
  if (walk.skipf) return;
  if (walk.wrfltp == 't' && walk.last_subinterval()) {
    if (walk.fwrite) clseq(walk.output_unit, "keep", status);
  } else {
    clnwhf(walk.output_unit, "keep", status);
  }
  if (walk.routine.failed()) return;
  dqinc5::afs(walk.wrfn, walk.vers) = 'k';
  summarise_file(walk);
  if (walk.routine.failed()) return;
  walk.wrfltp = ' ';
  walk.wrfn = 0;
}

void copy_set_information(Walk& walk, InputRecord& record, bool elements) {
  Status& status = walk.routine.status();
  const int set = record.integer();
  const std::string header = record.text(4);
  if (record.failed(walk.routine)) return;
  // A file that is passed over has no output version open: its set records are skipped too, where copying
  // them would write to a unit that holds no file.
  if (walk.nmstsl == 1 || walk.skipf) return;
  if (set < 1 || set > dqinc5::numst) return refuse_damaged_record(walk.routine, walk.axsun, "E-Unexpected set number");
  const int size = dqinc5::ssz(set);
  if (size < 0) return;
  const int from = walk.calculation_units[0];
  qvseha(dqinc1::echo1 ? "on" : "off", status);
  if (elements) {
    const std::string long_name = getcvc(from, header, dqinc3::stel, dqinc5::elad(set), size, 12, status);
    if (walk.routine.failed()) return;
    qvseha("on", status);
    putcv(walk.output_unit, header, dqinc3::stel, dqinc5::elad(set), size, 12, long_name, status);
    return walk.routine.trace();
  }
  // Work memory of the set's size: a lack of it is this routine's own allocation failure.
  std::vector<int> values;
  if (!make_work_vector(walk.routine, values, std::max(size, 1))) return;
  const MatrixRead read = getivn(from, header, values, 1, status);
  if (walk.routine.failed()) return;
  if (!(read.size == MatrixSize{size, 1}) && !(read.size == MatrixSize{1, size})) {
    return walk.routine.internal_error("E-Sizes not as expected");
  }
  qvseha("on", status);
  putiv(walk.output_unit, header, values, 1, {size, 1}, read.long_name, status);
  walk.routine.trace();
}

void close_formula_initial_file(Walk& walk) {
  Status& status = walk.routine.status();
  clnwhf(walk.initial_unit, "keep", status);
  if (walk.routine.failed()) return;
  // Its unit goes back to the pool, as the post-simulation file's does: a last subinterval redone under
  // automatic accuracy takes one afresh, and would otherwise keep one more unit at every attempt.
  free_unit(walk.initial_unit, status);
  walk.initial_unit = 0;
  if (walk.routine.failed()) return;
  if (walk.nmstsl != 3 || !walk.initial.any()) return;
  walk.routine.say(R"(\n NEXT SUMMARY IS FOR %s\n)", "UPDATED FORMULA INITIAL DATA FILE");
  if (walk.routine.failed()) return;
  walk.extrapolation.summarise(walk.initial, "d", walk.nsumm == 0 && walk.nsubint == 1 && walk.ksint == 1, status);
  if (walk.routine.failed()) return;
  ++walk.nsumm;
}

void finish(Walk& walk) {
  Status& status = walk.routine.status();
  if (walk.initial_unit != 0) close_formula_initial_file(walk);
  if (walk.routine.failed()) return;
  if (walk.nmstsl == 3 && walk.nsumm > 1) {
    walk.routine.say(R"(\n NEXT SUMMARY IS FOR ALL UPDATED DATA\n)");
    if (walk.routine.failed()) return;
    walk.extrapolation.summarise(walk.all, "od", walk.nsubint == 1 && walk.ksint == 1, status);
    if (walk.routine.failed()) return;
  }
  if (walk.postsim_unit != 0) {
    clnwhf(walk.postsim_unit, "keep", status);
    if (walk.routine.failed()) return;
    free_unit(walk.postsim_unit, status);
    walk.postsim_unit = 0;
    if (walk.routine.failed()) return;
  }
  updated_data_accuracy::all = walk.all;
  if (!zgrcw1.automatic_accuracy && !walk.context.range.in_range) {
    walk.routine.say(R"(\n Extrapolated values of at least one coefficient are \n%s.\x\n (See the earlier message(s) referring to %s.))",
                     "  not in the required range", "\"test that extrapolated value\"");
    if (walk.routine.failed()) return;
    return walk.routine.fail("E-Extrap value out of range");
  }
  if (walk.arith) return walk.routine.fail("E-Arithmetic problem encountered during routine ZGUDEX");
  qvaprw("while updating coefficients in subroutine ZGUDEX", " ", status);
  walk.routine.trace();
}

// In the last subinterval the values of the coefficients that initial formulas set go to a file of their own.
void open_formula_initial_file(Walk& walk) {
  Status& status = walk.routine.status();
  const int unit = new_unit("SUIUN", status);
  if (walk.routine.failed()) return;
  if (!opflpn(unit, walk.settings.ufinam, "new", "header", status)) {
    // A new file of the run that cannot be made has lost its folder, or cannot be written: no fault of the program.
    if (!walk.routine.failed()) {
      refuse_lost_run_file(walk.routine, walk.settings.ufinam, true, "E-suiun file not opened");
    }
    return;
  }
  walk.initial_unit = unit;
  formula_initial_data::created = true;
  wrcref(unit, walk.settings.identification, "header", status);
  if (!status.failed()) {
    zgwhs(unit, "header", walk.settings.identification, dqinc5::mstsl.slice(1, walk.nmstsl), dqinc1::method,
          status);
  }
  walk.initial.reset(walk.machf);
}

}  // namespace

namespace extrapolation_walk {

bool Walk::postsim() const { return last_subinterval() && psimmod1::dopostsimpass1; }

int Walk::extra_row() const { return dqinc5::numfl + 1; }

}  // namespace extrapolation_walk

namespace {

void update_after_extrapolation(Walk& walk) {
  const Routine& routine = walk.routine;
  Status& status = routine.status();
  const DataFileSettings& settings = walk.settings;
  PassContext& context = walk.context;
  context.range.contsi = true;
  qvaprw("before calling subroutine ZGUDEX", " ", status);
  if (routine.failed()) return;
  walk.machf = qvbnf1("machf", status);
  if (routine.failed()) return;
  dqinc1::reqf = std::clamp(dqinc1::reqf, 0, walk.machf);
  // The tallies have room for the 18 accuracy codes and for 0 to 20 figures by their types, so their lengths
  // need no check. The figures are counted on a histogram of 0 to 20 figures. The number of figures is built in
  // below that, so no run reaches this check; it guards a change to either.
  tstlei(walk.machf, static_cast<int>(walk.all.by_figures.size()) - 1, "E 1 861", status);
  if (routine.failed()) return;
  walk.axsun = zgun1.axsun;
  walk.nmstsl = zgpf1.nmstsl;
  walk.ksint = zgpf1.ksint;
  walk.nsubint = zgpf1.nsubint;
  for (int k = 0; k < 3; ++k) walk.calculation_units[static_cast<std::size_t>(k)] = zgun1.uxun[static_cast<std::size_t>(k)];
  walk.output_unit = zgun1.uxun[3];
  walk.all.reset(walk.machf);
  if (settings.ufidat && walk.last_subinterval()) open_formula_initial_file(walk);
  if (routine.failed()) return;
  if (walk.nmstsl >= 2) routine.say(R"(\n (Beginning the update after the extrapolation.))");
  if (routine.failed()) return;
  posfil(walk.axsun, "BUDX", status);
  if (routine.failed()) return;

  while (true) {
    InputRecord record(walk.axsun);
    record.text(4);
    std::string kind = record.text(2);
    if (record.failed(routine)) return;
    const bool mapping = kind == "wm";
    if (mapping) kind = "wr";
    // The records come from the Auxiliary Statement file, which nothing in the run writes: one that breaks the
    // rules of the section (here and below) is a damaged file, refused with a message that names it.
    if (walk.prevcv && kind != "wr")
      return refuse_damaged_record(routine, walk.axsun, "E-Expect write after cv");
    if (kind == "dn") return finish(walk);
    if (kind == "st") {
      prepare_extra_file(walk);
    } else if (kind == "sf") {
      start_file(walk, record);
    } else if (kind == "ef") {
      end_file(walk, record);
    } else if (kind == "cv") {
      walk.range_relation = record.text(2);
      walk.range_bound = record.text(20);
      if (record.failed(routine)) return;
    } else if (kind == "wr") {
      write_coefficient(walk, mapping);
    } else if (kind == "sn" || kind == "el") {
      copy_set_information(walk, record, kind == "el");
    } else {
      // The kind is shown as far as it is printable: the bytes of a damaged record may not be.
      return refuse_damaged_record(routine, walk.axsun, concat("E-Unexpected ACTP:", printable(kind)));
    }
    if (status.failed()) return routine.trace();
    walk.prevcv = kind == "cv";
  }
}

}  // namespace

void zgudex(const DataFileSettings& settings, const RunOptions& options, PassContext& context,
            const UpdateExtrapolation& extrapolation, Status& status) {
  const Routine routine("ZGUDEX", status);
  Walk walk{settings, options, context, extrapolation, routine};
  // The names of the files the update opens, its messages and summaries are made in memory: a lack of memory
  // for one is the update's own allocation failure, with its trace line, not an exception out of it.
  with_work_arrays(routine, [&] { update_after_extrapolation(walk); });
}

}  // namespace yarv

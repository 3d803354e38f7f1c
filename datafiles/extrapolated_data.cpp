// The update after extrapolation: the walk over the "BUDX" section of the Auxiliary Statement file, which
// names for each data file the updated coefficients whose values the calculations of a subinterval give.
#include "datafiles/extrapolated_data.h"

#include "datafiles/internal/extrapolation_walk.h"
#include "datafiles/internal/logical_files.h"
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
      if (!walk.routine.failed()) walk.routine.internal_error("E-Old file not opened");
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
      if (!walk.routine.failed()) walk.routine.internal_error("E-WRO header file not opened");
      return;
    }
    if (!endseq(unit, "header", status)) {
      if (!walk.routine.failed()) walk.routine.fail("E-ENDSEQ failed");
      return;
    }
  } else if (!opflpn(unit, name, "new", "header", status)) {
    if (!walk.routine.failed()) walk.routine.internal_error("E-New header file not opened");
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

void start_file(Walk& walk, InputRecord& record) {
  walk.rdfn = record.integer();
  walk.wrfn = record.integer();
  walk.wrfltp = record.character();
  if (record.failed(walk.routine)) return;
  if (zgdebg::debg(203)) {
    walk.routine.say(R"(ZGUDEX. ACTP=sf. RDFN=%i, WRFN=%i, WRFLTP="%t")", walk.rdfn, walk.wrfn,
                     std::string(1, walk.wrfltp));
  }
  const int extra = dqinc5::numfl + 1;
  if (walk.rdfn == 0) walk.rdfn = extra;
  if (walk.wrfn == 0) walk.wrfn = extra;
  if (walk.rdfn < 1 || walk.rdfn > extra || walk.wrfn < 1 || walk.wrfn > extra) {
    return walk.routine.internal_error("E-Unexpected RDFN or WRFN");
  }
  dqinc5::fludh1(walk.wrfn) = "";
  walk.file.reset(walk.machf);
  if (walk.wrfltp != 'h' && walk.wrfltp != 't') return walk.routine.internal_error("E-Unexpected WRFLTP");
  const bool extra_file = walk.wrfn == extra;
  // Text data files of the model are not built; the extra file, which carries the values of initial formulas
  // and of text data, is.
  if (walk.wrfltp == 't' && !extra_file) return not_built("zgudex (text data files)", walk.routine.status());
  const bool postsim = walk.last_subinterval() && psimmod1::dopostsimpass1;
  if (walk.nmstsl == 1) {
    walk.fwrite = true;
    if (walk.wrfltp != 't') {
      // The last pass of the one calculation wrote the whole of a Header Array data file.
      walk.skipf = true;
      walk.fdone = false;
      return;
    }
    const bool wanted = (walk.settings.termup || walk.settings.ufidat) &&
                        (dqinc5::fludst(extra) == 'y' || walk.settings.ufidat);
    if (!wanted && !postsim) {
      walk.skipf = true;
      walk.fdone = false;
      return;
    }
  } else {
    walk.fwrite = true;
  }
  if (postsim) return not_built("zgudex (post-simulation data)", walk.routine.status());
  open_calculation_versions(walk);
  if (walk.routine.failed()) return;
  walk.vers = walk.nmstsl == 1 || walk.last_subinterval() ? logical_files::kUpdated : start_version(walk.ksint);
  if (walk.last_subinterval()) {
    const bool wanted = extra_file ? walk.settings.termup && dqinc5::fludst(extra) == 'y'
                                   : dqinc5::fludst(walk.wrfn) == 'y';
    if (!wanted) {
      walk.skipf = walk.fdone = true;
      qvsefo(true);
      return;
    }
  }
  qvsefo(true);
  if (walk.wrfltp == 'h') return open_output(walk);
  if (walk.last_subinterval()) return not_built("zgudex (updated terminal data)", walk.routine.status());
  // Between subintervals the extra file's values go to the EX89 file that "st" created.
  Status& status = walk.routine.status();
  const std::string name = zgcfn(dqinc5::afn, extra, walk.vers, status);
  if (walk.routine.failed()) return;
  if (!opflpn(walk.output_unit, name, "wro", "header", status)) {
    if (!walk.routine.failed()) walk.routine.internal_error("E-EX89 file not reopened");
    return;
  }
  dqinc5::afs(extra, walk.vers) = 'w';
  if (!endseq(walk.output_unit, "header", status)) {
    if (!walk.routine.failed()) walk.routine.fail("E-ENDSEQ problem");
    return;
  }
  walk.skipf = false;
  walk.fdone = true;
}

// The extra file of the next subinterval starts empty.
void prepare_extra_file(Walk& walk) {
  Status& status = walk.routine.status();
  const bool between_subintervals = walk.nmstsl > 1 && !walk.last_subinterval();
  if (!walk.settings.termrd || !(between_subintervals || psimmod1::dopostsimpass1)) return;
  if (!between_subintervals && walk.last_subinterval()) return not_built("zgudex (post-simulation data)", status);
  const int extra = dqinc5::numfl + 1;
  const int version = start_version(walk.ksint);
  const char done = zgdebg::debg(6) ? 'k' : 'd';
  if (!between_subintervals) {
    dqinc5::afs(extra, version) = done;
    return;
  }
  const std::string name = zgcfn(dqinc5::afn, extra, version, status);
  if (walk.routine.failed()) return;
  if (!opflpn(walk.output_unit, name, "new", "header", status)) {
    if (!walk.routine.failed()) walk.routine.internal_error("E-EX89 file not opened");
    return;
  }
  dqinc5::afs(extra, version) = 'r';
  clseq(walk.output_unit, "keep", status);
  dqinc5::afs(extra, version) = done;
  walk.routine.trace();
}

void end_file(Walk& walk, InputRecord& record) {
  Status& status = walk.routine.status();
  const char efact = record.character();
  if (record.failed(walk.routine)) return;
  // The extra file's calculation versions are closed even when its output is not wanted.
  const int extra = dqinc5::numfl + 1;
  const bool skipped_extra = walk.wrfn == extra && walk.rdfn == extra && walk.skipf && walk.fdone;
  if (walk.skipf && !skipped_extra) return;
  if (efact != 'k' && efact != 'd') return walk.routine.internal_error("E-Unexpected EFACT");
  const char sup = walk.options.sup;
  for (int k = 1; k <= walk.nmstsl; ++k) {
    const bool keep = sup == 'a' || efact == 'k' || zgdebg::debg(173) || (k == walk.nmstsl && sup == 'l');
    clseq(walk.calculation_units[static_cast<std::size_t>(k - 1)], keep ? "keep" : "delete", status);
    dqinc5::afs(walk.rdfn, k + kFirstResult - 1) = keep ? 'k' : 'd';
  }
  if (walk.routine.failed()) return;
  if (walk.skipf) return;
  clnwhf(walk.output_unit, "keep", status);
  if (walk.routine.failed()) return;
  dqinc5::afs(walk.wrfn, walk.vers) = 'k';
  if (walk.nmstsl == 3 && walk.file.any()) {
    if (walk.wrfn <= dqinc5::numfl) {
      walk.routine.say(R"(\n NEXT SUMMARY IS FOR UPDATED DATA FROM LOGICAL FILE %t\n)", dqinc5::fllnam(walk.wrfn).view());
    } else {
      walk.routine.say(R"(\n NEXT SUMMARY IS FOR UPDATED DATA READ FROM TERMINAL %s\x\n  INITIALISED VIA FORMULA(INITIAL)s (not %s))",
                       "and/or", "written elsewhere");
    }
    const bool keep = walk.nsumm == 0 && walk.nsubint == 1 && walk.ksint == 1;
    walk.extrapolation.summarise(walk.file, "d", keep, status);
    if (walk.routine.failed()) return;
    ++walk.nsumm;
  }
  walk.wrfltp = ' ';
  walk.wrfn = 0;
}

void copy_set_information(Walk& walk, InputRecord& record, bool elements) {
  Status& status = walk.routine.status();
  const int set = record.integer();
  const std::string header = record.text(4);
  if (record.failed(walk.routine)) return;
  if (walk.nmstsl == 1 || walk.skipf) return;
  if (set < 1 || set > dqinc5::numst) return walk.routine.internal_error("E-Unexpected set number");
  const int size = dqinc5::ssz(set);
  if (size < 0) return;
  const int from = walk.calculation_units[0];
  qvseha(dqinc1::echo1 ? "on" : "off", status);
  if (elements) {
    const std::string long_name = getcvc(from, header, dqinc3::stel, dqinc5::elad(set), size, 12, status);
    qvseha("on", status);
    putcv(walk.output_unit, header, dqinc3::stel, dqinc5::elad(set), size, 12, long_name, status);
    return walk.routine.trace();
  }
  std::vector<int> values(static_cast<std::size_t>(std::max(size, 1)));
  const MatrixRead read = getivn(from, header, values, 1, status);
  if (walk.routine.failed()) return;
  if (!(read.size == MatrixSize{size, 1}) && !(read.size == MatrixSize{1, size})) {
    return walk.routine.internal_error("E-Sizes not as expected");
  }
  qvseha("on", status);
  putiv(walk.output_unit, header, values, 1, {size, 1}, read.long_name, status);
  walk.routine.trace();
}

void finish(Walk& walk) {
  Status& status = walk.routine.status();
  if (walk.nmstsl == 3 && walk.nsumm > 1) {
    walk.routine.say(R"(\n NEXT SUMMARY IS FOR ALL UPDATED DATA\n)");
    walk.extrapolation.summarise(walk.all, "od", walk.nsubint == 1 && walk.ksint == 1, status);
    if (walk.routine.failed()) return;
  }
  updated_data_accuracy::all = walk.all;
  if (!zgrcw1.automatic_accuracy && !walk.context.range.in_range) {
    walk.routine.say(R"(\n Extrapolated values of at least one coefficient are \n%s.\x\n (See the earlier message(s) referring to %s.))",
                     "  not in the required range", "\"test that extrapolated value\"");
    return walk.routine.fail("E-Extrap value out of range");
  }
  if (walk.arith) return walk.routine.fail("E-Arithmetic problem encountered during routine ZGUDEX");
  qvaprw("while updating coefficients in subroutine ZGUDEX", " ", status);
  walk.routine.trace();
}

}  // namespace

void zgudex(const DataFileSettings& settings, const RunOptions& options, PassContext& context,
            const UpdateExtrapolation& extrapolation, Status& status) {
  const Routine routine("ZGUDEX", status);
  Walk walk{settings, options, context, extrapolation, routine};
  context.range.contsi = true;
  qvaprw("before calling subroutine ZGUDEX", " ", status);
  if (routine.failed()) return;
  walk.machf = qvbnf1("machf", status);
  if (routine.failed()) return;
  dqinc1::reqf = std::clamp(dqinc1::reqf, 0, walk.machf);
  walk.axsun = zgun1.axsun;
  walk.nmstsl = zgpf1.nmstsl;
  walk.ksint = zgpf1.ksint;
  walk.nsubint = zgpf1.nsubint;
  for (int k = 0; k < 3; ++k) walk.calculation_units[static_cast<std::size_t>(k)] = zgun1.uxun[static_cast<std::size_t>(k)];
  walk.output_unit = zgun1.uxun[3];
  walk.all.reset(walk.machf);
  if (settings.ufidat && walk.last_subinterval()) return not_built("zgudex (updated formula-initial data)", status);
  if (walk.nmstsl >= 2) routine.say(R"(\n (Beginning the update after the extrapolation.))");
  posfil(walk.axsun, "BUDX", status);
  if (routine.failed()) return;

  while (true) {
    InputRecord record(walk.axsun);
    record.text(4);
    std::string kind = record.text(2);
    if (record.failed(routine)) return;
    const bool mapping = kind == "wm";
    if (mapping) kind = "wr";
    if (walk.prevcv && kind != "wr") return routine.internal_error("E-Expect write after cv");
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
      return routine.internal_error(concat("E-Unexpected ACTP:", kind));
    }
    if (status.failed()) return routine.trace();
    walk.prevcv = kind == "cv";
  }
}

}  // namespace yarv

// The shocks of a simulation: taken from the statements, checked, and kept with the closure on the SWK file.
#include <vector>

#include "closure/closure_and_shocks.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/shock_statements.h"
#include "closure/internal/terminal_shocks.h"
#include "closure/pointer_list_headers.h"
#include "closure/pointer_lists.h"
#include "files/files.h"
#include "frame/common/cplog4.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace closure_internal;

// A shocked variable must have a type when the simulation takes more than one step.
bool types_known(const Routine& routine) {
  for (int v = 1; v <= dqinc1::numcvc; ++v) {
    const char type = dqinc1::cvctp(v);
    if (dqinc1::shcomp(v) == 0 || type == 'c' || type == 'p' || type == 'n') continue;
    routine.say(" Variable '%t' is of unspecified type, and so", condensed_variable_name(v));
    routine.say("  cannot be shocked in a multi-step simulation.");
    return false;
  }
  return true;
}

// Zero shocks are dropped, unless every shock is zero.
void drop_zero_shocks(const Routine& routine) {
  using namespace dqinc1;
  const std::int64_t total = total_components();
  // A mark for every component of the model: without the memory for them it is the allocation failure of the
  // shocks' routine.
  std::vector<char> marks;
  if (!make_work_vector(routine, marks, std::max<std::int64_t>(total, 1), 'n')) return;
  ssltc('y', 'n', shcomp.slice(1, numcvc), dqinc5::shlst.slice(1, dqinc5::shlst.size()),
        cvcncp.slice(1, numcvc), total, numcvc, marks, 1, routine.status());
  if (routine.failed()) return;
  int shocked = 0;
  int kept = 0;
  // A value kept moves down to its place among those kept, never past one not yet read.
  for (std::int64_t p = 0; p < total; ++p) {
    if (marks[p] != 'y') continue;
    const float value = dqinc5::shock(++shocked);
    if (value == 0.0f) {
      marks[p] = 'n';
    } else {
      dqinc5::shock(++kept) = value;
    }
  }
  // The walk is bounded by the number of components, so it always ends at the last of them: only the count of
  // the shocks met on the way can differ.
  if (shocked != dqinc5::tshock) return routine.internal_error("E-OSHPOS or CSOFAR problem");
  if (kept == 0) return;
  std::int64_t position = 0;
  std::int64_t counted = 0;
  for (int v = 1; v <= numcvc; ++v) {
    int count = 0;
    for (int c = 0; c < cvcncp(v); ++c) count += marks[position + c] == 'y' ? 1 : 0;
    shcomp(v) = count;
    counted += count;
    position += cvcncp(v);
  }
  dqinc5::tshock = kept;
  ssctl('y', marks, 1, numcvc, cvcncp.slice(1, numcvc), shcomp.slice(1, numcvc),
        dqinc5::shlst.slice(1, dqinc5::shlst.size()), "MMLIST", dqinc5::tshlst, routine.status());
  if (routine.failed()) return;
  if (counted != dqinc5::tshock) return routine.internal_error("E-SHCOMP,TSHOCK problem");
  routine.say("(Total number of nonzero shocks is %i.)", dqinc5::tshock);
}

// With Newton's method, $del_Newton joins the shocked list with a shock of 0.
void add_newton_variable(const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  const int v = find_condensed_variable("$del_Newton", false);
  if (v == 0) {
    routine.say(
        R"(\n \%\% The Newton variable "$del_Newton" is not %s.\x\n   Did you use option NWT when you ran Zuvel?)",
        "in the model");
    if (!status.failed()) qvmanref::manreftt("qvd3.7.6", "[See section 7.6 of QVD-3.]", status);
    if (status.failed()) return routine.trace();
    return routine.fail("E-Newton variable not found");
  }
  if (shcomp(v) > 0) return routine.internal_error("E-Newton variable should not be shocked");
  // Its count is raised with its value, once the room for the value is known, so that a lack of room leaves the
  // shocked list and the values agreeing.
  incpar(std::int64_t{dqinc5::tshock} + 1, dqinc5::mmshk, "MMSHK", status);
  if (routine.failed()) return;
  int before = 0;
  for (int u = 1; u < v; ++u) before += shcomp(u);
  for (int k = dqinc5::tshock; k > before; --k) dqinc5::shock(k + 1) = dqinc5::shock(k);
  dqinc5::shock(before + 1) = 0.0f;
  ++dqinc5::tshock;
  shcomp(v) = 1;
  if (cvcncp(v) > 1) {
    // Its one shocked component is component 1, placed among the list entries of the variables before it, so
    // that the shocked list stays a sound pointer list; the list must have room for the entry.
    incpar(std::int64_t{dqinc5::tshlst} + 1, dqinc5::mmlist, "MMLIST", status);
    if (routine.failed()) return;
    const int offset = pointer_list_offset(v, cvcncp.slice(1, numcvc), shcomp.slice(1, numcvc));
    for (int k = dqinc5::tshlst; k > offset; --k) dqinc5::shlst(k + 1) = dqinc5::shlst(k);
    dqinc5::shlst(offset + 1) = 1;
    ++dqinc5::tshlst;
  }
}

void write_values(int unit, std::string_view marker, const Routine& routine) {
  OutputRecord record;
  record.text(marker);
  if (!record.write(unit, routine)) return;
  // No limit to fetch first: wr1r1b splits the values by the run's fixed limit of reals in one record
  // (machine::mmrlr), which no lookup can fail to give.
  wr1r1b(unit, dqinc5::shock.slice(1, dqinc5::shock.size()), 1, dqinc5::tshock, routine.status());
  routine.trace();
}

}  // namespace

void write_shock_work_file(int unit, Status& status) {
  const Routine routine("ZGSHK", status);
  // The echo setting and the lines of the records are texts made here: a lack of memory for them is this
  // routine's allocation failure; as for any failure, which ends the run, the echo may be left off.
  with_work_arrays(routine, [&] {
    using namespace dqinc1;
    write_values(unit, "SHOC", routine);
    if (status.failed()) return;
    const std::string echo(qveha());
    qvseha("off", status);
    wrptr(unit, "OREX", "ha", "", numcvc, excmp.slice(1, numcvc), dqinc5::texlst,
          dqinc5::exlst.slice(1, dqinc5::exlst.size()), status);
    if (!status.failed()) {
      wrptr(unit, "ORND", "ha", "", numcvc, endcmp.slice(1, numcvc), dqinc5::tndlst,
            dqinc5::endlst.slice(1, dqinc5::endlst.size()), status);
    }
    if (!status.failed()) {
      wrptr(unit, "SHCK", "ha", "", numcvc, shcomp.slice(1, numcvc), dqinc5::tshlst,
            dqinc5::shlst.slice(1, dqinc5::shlst.size()), status);
    }
    // A failure, which ends the run, leaves the echo off.
    if (routine.failed()) return;
    qvseha(echo, status);
    write_values(unit, "SHCI", routine);
  });
}

int read_shock_values(int unit, std::string_view marker, std::span<float> values, const Routine& routine) {
  Status& status = routine.status();
  qvrew(unit, status);
  if (routine.failed()) return 0;
  posfil(unit, marker, status);
  if (routine.failed()) return 0;
  const int count = r1r1bd(unit, "MMSHK", values, 1, status);
  routine.trace();
  return count;
}

void zgshk(bool szendn, int own_coefficients, PassContext& context, const RunOptions& options,
           Status& status) {
  const Routine routine("ZGSHK", status);
  // The statements, messages and lists of the shocks are made as they go: a lack of memory for any of them that
  // no routine below took as its own is this routine's allocation failure, traced once.
  with_work_arrays(routine, [&] {
    using namespace dqinc1;
    if (!szendn) return routine.internal_error("E-Expect SZENDN true");
    // A data file that the reads left open is closed, since a shock file may be the same file.
    DataFileUnits& files = context.files;
    if (files.lfnord != 0) {
      // The file is one the reads opened for reading, whatever its form: clseq serves a Header Array file as well,
      // since the check of duplicate headers that clnwhf would make was made when it was first opened (an input
      // file) or when it was written and closed (a version the run wrote), and the reads left it as it was.
      clseq(files.rdun, "keep", status);
      if (routine.failed()) return;
      // Versions 3 to 7 are those of the steps and results, which are deleted at the end.
      dqinc5::afs(files.lfnord, files.rdfsno) = files.rdfsno >= 3 && files.rdfsno <= 7 ? 'd' : 'k';
      files.lfnord = 0;
    }
    const bool several_steps = zgpf1.nmstsl > 1 || context.npass > 1;
    // No work lists are made here for all the steps below: the choice at the terminal, the shock statements and
    // the dropping of zero shocks each make the lists over all components that they use, as their own
    // allocation failure, and no step takes lists from another.
    while (true) {
      if (!qvcmdf()) {
        choose_terminal_shocks(routine);
        if (status.failed()) return;
      } else {
        routine.say(R"(\n SHOCKS\n%s\n)", " ------");
        if (routine.failed()) return;
        cmchsh(options.auto_shocks, own_coefficients, status);
        if (routine.failed()) return;
      }
      if (!several_steps || types_known(routine)) break;
      // Shocks typed at the terminal may be typed again; those of the Command file would only be read again.
      if (!qvrec() || qvcmdf()) {
        if (!routine.failed()) routine.fail("E-Unexpected input in non-recovery mode");
        return;
      }
      routine.say(R"(\n Please re-specify the shocks.)");
      if (routine.failed()) return;
    }
    if (!zgdebg::debg(97)) drop_zero_shocks(routine);
    if (status.failed()) return;
    if (options.newton) add_newton_variable(routine);
    if (status.failed()) return;
    // The writer of the SWK file passes its errors up under this routine's name.
    if (pgdsim) write_shock_work_file(zgun1.swkun, status);
    if (status.failed()) return;
    // The code lists are made whenever the model has complementarities, whether or not the run asks for their
    // approximate runs: only the start of an approximate run reads them (zgcpep), and with them made here the lists
    // are there for it however the run's complementarity settings stand.
    if (dqcomp::numcp > 0 && (zgpf1.nsubint > 1 || cplog4.automatic_accuracy)) {
      const std::int64_t total = total_components();
      if (dqinc5::mmncol < total) {
        routine.say("DimCPAP=%i is too small. Needs to be at least TCOL=%i", dqinc5::mmncol, total);
        if (routine.failed()) return;
        return routine.internal_error("E-DimCPAP too small");
      }
      const std::span<const int> sizes = cvcncp.slice(1, numcvc);
      ssltc('x', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, dqinc5::exlst.size()), sizes, total,
            numcvc, dqinc5::cpxnap.slice(1, dqinc5::cpxnap.size()), 1, status);
      if (!status.failed()) {
        ssltc('y', 'n', shcomp.slice(1, numcvc), dqinc5::shlst.slice(1, dqinc5::shlst.size()), sizes, total,
              numcvc, dqinc5::cpshap.slice(1, dqinc5::cpshap.size()), 1, status);
      }
    }
    routine.trace();
  });
}

}  // namespace yarv

namespace yarv {

void zgresl(Status& status) {
  const Routine routine("ZGRESL", status);
  // Its messages, the texts of a refusal and the lists read are made as it goes: a lack of memory for any of
  // them that no routine below took as its own is this routine's allocation failure, traced once. As for any
  // failure, which ends the run, the echo of headers may be left off.
  with_work_arrays(routine, [&] {
    using namespace dqinc1;
    const int unit = zgun1.swkun;
    routine.say(" [Reading closure and shock information.]");
    if (routine.failed()) return;
    const std::string echo(qveha());
    qvseha("off", status);
    const std::span<const int> sizes = cvcncp.slice(1, numcvc);
    rptrd(unit, "OREX", "ha", numcvc, sizes, excmp.slice(1, numcvc), dqinc5::texlst,
          dqinc5::exlst.slice(1, dqinc5::exlst.size()), "MMLIST", status);
    if (!status.failed()) {
      rptrd(unit, "ORND", "ha", numcvc, sizes, endcmp.slice(1, numcvc), dqinc5::tndlst,
            dqinc5::endlst.slice(1, dqinc5::endlst.size()), "MMLIST", status);
    }
    if (!status.failed()) {
      rptrd(unit, "SHCK", "ha", numcvc, sizes, shcomp.slice(1, numcvc), dqinc5::tshlst,
            dqinc5::shlst.slice(1, dqinc5::shlst.size()), "MMLIST", status);
    }
    if (routine.failed()) return;
    std::int64_t shocked = 0;
    for (int v = 1; v <= numcvc; ++v) shocked += shcomp(v);
    // Counts from a file are checked against the room before they are used as the number of shocks.
    incpar(shocked, dqinc5::mmshk, "MMSHK", status);
    if (routine.failed()) return;
    dqinc5::tshock = static_cast<int>(shocked);
    const int values = read_shock_values(unit, "SHOC", dqinc5::shock.slice(1, dqinc5::shock.size()), routine);
    if (status.failed()) return;
    // The work file comes from outside the run, from the master's directory, and may have been damaged there:
    // values that do not match its shocked list are the file's fault (exit code 1), not the program's, so
    // they are refused as a damaged file rather than as an internal error.
    if (values != dqinc5::tshock) {
      return refuse_damaged_file(
          routine, unit, "",
          {at_header(unit, "SHOC"),
           "It holds another number of shock values than its shocked list has components."},
          "E-N1/TSHOCK problem");
    }
    std::array<float, 1> harwell{};
    getrmc(unit, "UVAL", harwell, {1, 1}, {1, 1}, status);
    if (routine.failed()) return;
    zgpf1.harwell_u = harwell[0];
    qvseha(echo, status);
    routine.trace();
  });
}

}  // namespace yarv

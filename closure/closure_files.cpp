// The closure from an existing Environment, Solution or LU file, and the saving of a closure on an
// Environment file.
#include "closure/internal/closure_files.h"

#include <vector>

#include "closure/environment_file.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/statement_scan.h"
#include "closure/pointer_lists.h"
#include "cmdfile/cmdfile.h"
#include "files/files.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {
namespace {

std::string_view suffix_codeword(char kind) { return kind == 'e' ? "env" : kind == 'l' ? "lu" : "sln"; }

// Refuses closure statements beside a statement that takes the whole closure from a file.
bool cmusck(std::string_view phrase, const Routine& caller) {
  const Routine routine("CMUSCK", caller.status());
  bool found = false;
  // The first words of the statements and the lines of the reasons are texts of their own: a lack of memory
  // for one is this routine's allocation failure.
  with_work_arrays(routine, [&] {
    for (int statement = 1; statement <= qvcm::ncm && !found; ++statement) {
      if (statement_taken(statement)) continue;
      int next = 0;
      const std::string word = first_word(statement, next);
      found = icceq2(word, "exogenous") || icceq2(word, "endogenous") || icceq2(word, "swap");
    }
    if (!found) return;
    routine.say(R"( \%\% Error in command file syntax )");
    routine.say(R"( '%t' cannot be used with statements: \x\n  'exogenous...' 'endogenous...' 'swap...')",
                phrase);
    routine.say(R"( To modify a existing closure, the statement is :\n \x 'modify closure from .....')");
  });
  if (routine.failed()) return false;
  return found;
}

// "take closure from <kind> file <name> ;" or "modify closure from ...": the kind and the name.
bool take_or_modify(std::string_view phrase, ClosureSource& source, const Routine& routine) {
  Status& status = routine.status();
  const int statement = cmgnck(phrase);
  if (statement == 0) return false;
  if (cmgnck(phrase) != 0) {
    routine.say(R"(\%\% Found more than one command beginning with \n '%t')"
                R"(\x\n This should not happen.)",
                phrase);
    if (!routine.failed()) routine.fail("E-Repeated command not allowed here");
    return true;
  }
  int next = 1;
  const std::string kind = lower_case(cmgnwc(statement, 1, next, 3, status));
  int after = next;
  std::string name = status.failed() ? "" : cmgnwc(statement, next, after, 1, status);
  if (routine.failed()) return true;
  if (kind == "environment") {
    source.kind = 'e';
  } else if (kind == "solution") {
    source.kind = 's';
  } else if (kind == "lu") {
    source.kind = 'l';
  } else {
    routine.internal_error("E-Unexpected CLFLTP");
    return true;
  }
  // The name may be written with "<cmf>" for the Command file's root, as the file names of the Command file's
  // other statements may: a file of that literal name is not what such a statement means.
  zgecmf(name, status);
  if (routine.failed()) return true;
  const std::string suffix = qvsuf(suffix_codeword(source.kind), status);
  if (routine.failed()) return true;
  source.name = qvomsf(name, suffix);
  return true;
}

// "use <kind> file <name> ;".
bool use_file(char kind, std::string_view phrase, ClosureSource& source, const Routine& routine) {
  Status& status = routine.status();
  CommandValue value = cmpsc(phrase, 'c', 4, status);
  if (routine.failed() || !value.found) return value.found;
  // "<cmf>" in the name is the Command file's root, as in "take closure from".
  zgecmf(value.text, status);
  const std::string suffix = status.failed() ? "" : qvsuf(suffix_codeword(kind), status);
  if (routine.failed()) return true;
  source.kind = kind;
  source.name = qvomsf(value.text, suffix);
  source.apply = false;
  return true;
}

// Puts the closure read into the run's lists.
void take_lists(const FileClosure& closure, const Routine& routine) {
  using namespace dqinc1;
  const auto copy = [](const FilePointerList& from, Array<int>& counts, Array<int>& list, int& entries) {
    for (int v = 1; v <= numcvc; ++v) counts(v) = from.counts[static_cast<std::size_t>(v - 1)];
    for (int k = 1; k <= from.entries; ++k) list(k) = from.list[static_cast<std::size_t>(k - 1)];
    entries = from.entries;
  };
  // The readers were given MMLIST as the room of each list, so a longer list is a fault of the program;
  // it would be copied past the end of the run's lists.
  if (closure.exogenous.entries > dqinc5::mmlist || closure.endogenous.entries > dqinc5::mmlist) {
    routine.internal_error("E-MMLIST too small");
    return;
  }
  copy(closure.exogenous, excmp, dqinc5::exlst, dqinc5::texlst);
  copy(closure.endogenous, endcmp, dqinc5::endlst, dqinc5::tndlst);
  // The two lists of a file must be each other's opposites: every component is exogenous or endogenous. Both are
  // read from the file, so a damaged file can give a component both statuses or none; the status list made from
  // them would then not be a closure, and the run would go on with too many or too few exogenous columns.
  for (int v = 1; v <= numcvc; ++v) {
    if (excmp(v) + endcmp(v) == cvcncp(v)) continue;
    routine.say(R"(\n Variable '%t' has %i exogenous and %i endogenous components on the file, not %i.)",
                cvcnam(v).trimmed(), excmp(v), endcmp(v), cvcncp(v));
    if (!routine.failed()) routine.fail("E-Exogenous and endogenous lists on file disagree");
    return;
  }
  // The closure status list follows the lists, as after closure statements.
  ssltc('x', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, dqinc5::exlst.size()),
        cvcncp.slice(1, numcvc), total_components(), numcvc, dqinc5::sbset1.slice(1, dqinc5::sbset1.size()),
        1, routine.status());
  routine.trace();
}

void say_banner(char kind, const Routine& routine) {
  if (kind == 'e') routine.say(R"(\nENVIRONMENT FILE TO BE USED\n%s)", "---------------------------");
  if (kind == 's') routine.say(R"(\nSOLUTION FILE TO BE USED\n%s)", "------------------------");
  if (kind == 'l') routine.say(R"(\nLU FILE TO BE USED\n%s)", "------------------");
}

// `condensed`: the count is that of the condensed variables of a Solution file; otherwise of all variables of
// the file, `solution` telling whether it is a Solution file.
void refuse_count(int on_file, bool condensed, bool solution, const Routine& routine) {
  if (condensed) {
    routine.say(R"(\n Sorry, the closure specified to use or modify is not\n%s)",
                "  suitable since it relates to a model with");
    routine.say(R"(  %i variables in the condensed system but the current model\x\n  has %i variables in the)"
                R"( condensed system.)",
                on_file, dqinc1::numcvc);
    if (!routine.failed()) routine.fail("E-Inappropriate closure from Solution file");
    return;
  }
  routine.say(R"(\n The closure specified to use or modify is not\n%s)",
              " suitable since it relates to a model with");
  routine.say(R"( %i variables but the current model only has %i variables\x\n  in the condensed system.)",
              on_file, dqinc1::numcvc);
  if (solution) {
    routine.say(
        R"( [Note that a pre-Release 9 Solution file containing %s\x\n  variables which are backsolved for)"
        R"( cannot be used\n%s)",
        "solutions for", "   to specify a closure for the associated condensed model.]");
  }
  if (!routine.failed()) routine.fail("E-Inappropriate closure");
}

}  // namespace

namespace {

// Closure statements beside a statement that takes the whole closure are refused, with cmusck's reasons.
void refuse_beside(std::string_view phrase, const Routine& routine) {
  const bool found = cmusck(phrase, routine);
  if (!routine.failed() && found) routine.fail("E-Error in command file input");
}

void find_closure_source(bool lu_allowed, ClosureSource& source, const Routine& routine) {
  Status& status = routine.status();
  if (use_file('l', "use lu file", source, routine)) {
    if (status.failed()) return;
    if (!lu_allowed) {
      routine.say(R"(\n Cannot use LU file here. Can only %s)", "take closure from it.");
      if (!routine.failed()) routine.fail("E-Cannot use LU file");
      return;
    }
    source.lu_wanted = true;
    return refuse_beside("use lu file", routine);
  }
  if (use_file('e', "use environment file", source, routine)) {
    if (!status.failed()) refuse_beside("use environment file", routine);
    return;
  }
  if (take_or_modify("take closure from", source, routine)) {
    source.apply = false;
    if (!status.failed()) refuse_beside("take closure from...", routine);
    return;
  }
  if (take_or_modify("modify closure from", source, routine)) source.modify_environment = source.kind == 'e';
}

bool read_closure_from(ClosureSource& source, bool lu_allowed, const Routine& routine);

}  // namespace

ClosureSource closure_source(bool lu_allowed, Status& status) {
  const Routine routine("ENINI ", status);
  ClosureSource source;
  // The words of the statements and the file's name without its suffix are texts of their own: a lack of
  // memory for one is this routine's allocation failure.
  with_work_arrays(routine, [&] { find_closure_source(lu_allowed, source, routine); });
  return source;
}

bool read_closure_file(ClosureSource& source, bool lu_allowed, Status& status) {
  const Routine routine("ENINI ", status);
  // The reading of the file takes memory for what it reads (its records for the checksums, its variables
  // and lists) and for the texts it makes: a lack of memory for any of them is this routine's allocation
  // failure, and the file is closed as after any other failure of the reading.
  bool read = false;
  with_work_arrays(routine, [&] { read = read_closure_from(source, lu_allowed, routine); });
  if (!status.failed()) return read;
  if (zgun1.envun != 0 && connection(zgun1.envun) != nullptr) clseq(zgun1.envun, "keep", status);
  zglg1.uselu = false;
  return false;
}

namespace {

bool read_closure_from(ClosureSource& source, bool lu_allowed, const Routine& routine) {
  Status& status = routine.status();
  // At the terminal in recovery mode a file that cannot serve sends the user back to the start menu.
  const bool start_again_allowed = !qvcmdf() && qvrec();
  using namespace dqinc1;
  say_banner(source.kind, routine);
  if (routine.failed()) return false;
  // The run's set-up takes this unit; one not yet taken (the closure read on its own) is taken here rather
  // than opening the file on unit 0.
  if (zgun1.envun == 0) zgun1.envun = new_unit("ENVUN", status);
  if (routine.failed()) return false;
  const int unit = zgun1.envun;
  const std::string suffix = qvsuf(suffix_codeword(source.kind), status);
  if (routine.failed()) return false;
  // At the terminal the opener asks for the name.
  const OpenResult opened = source.name.empty()
                                ? opapps(unit, "old", "unformatted", suffix, status)
                                : opflps(unit, "old", "unformatted", source.name, suffix, status);
  if (routine.failed()) return false;
  if (!opened.opened) {
    if (start_again_allowed) return false;
    routine.fail("E - Error in batch mode");
    return false;
  }
  const char file_kind = source.kind;
  if (source.kind == 'l' && !qvcmdf()) {
    routine.say(R"(\n Do you want to use\x\n    both the closure AND LU decomposition on this file%s)"
                R"(\x\n               or just take the closure from this file%s)",
                "?  [B]", "?  [c]");
    const char both = routine.failed() ? 'c' : ansck(" bc", status);
    if (routine.failed()) {
      Status closing;
      clseq(unit, "keep", closing);
      return false;
    }
    source.lu_wanted = both != 'c';
    if (!source.lu_wanted) source.kind = 'e';
  }
  // Environment and LU files are the program's own; a Solution file is also made and read by others. Their
  // XXCS header, which this program adds to them, lets a copy damaged since it was written be refused as such
  // before its closure or factors are taken, where the headers alone would pass it whenever they still read.
  if (file_kind != 's') {
    check_header_checksums(unit, file_kind == 'e' ? "Environment" : "LU", status);
    if (status.failed()) {
      Status closing;
      clseq(unit, "keep", closing);
      routine.trace();
      return false;
    }
  }
  FixedText<2> write_type;
  qvflwt("rd", unit, write_type, status);
  const int on_file = status.failed() ? 0 : rhmdv2(unit, write_type.trimmed(), "VARS", true, status);
  FileClosure closure;
  if (!status.failed()) {
    if (on_file <= numcvc) {
      closure = rden4(unit, numcvc, dqinc5::mmlist, true, status);
    } else if (source.kind == 's' && write_type.trimmed() == "ha") {
      const int condensed = rdensl(unit, true, dqinc5::mmlist, false, closure, status);
      if (!status.failed() && condensed != numcvc) {
        refuse_count(condensed, true, true, routine);
      } else if (!status.failed()) {
        rdensl(unit, false, dqinc5::mmlist, true, closure, status);
      }
    } else {
      refuse_count(on_file, false, source.kind == 's', routine);
    }
  }
  if (status.failed()) {
    clseq(unit, "keep", status);
    routine.trace();
    return false;
  }
  const std::span<const FixedText<15>> names = cvcnam.slice(1, numcvc);
  const std::span<const int> sizes = cvcncp.slice(1, numcvc);
  if (!compat(names, sizes, closure.variables.names, closure.variables.sizes, opened.name, status)) {
    routine.say(R"(\n (The environment on file '%t' %s)", opened.name, "is not compatible with your model.)");
    routine.say(" (Giving up attempt to specify a closure.)");
    clseq(unit, "keep", status);
    if (routine.failed() || start_again_allowed) return false;
    routine.fail("E - Error in batch mode");
    return false;
  }
  if (closure.variables.largest > dqinc5::mmcomp) {
    routine.say(" Incompatible environment not handled by call to COMPAT");
    clseq(unit, "keep", status);
    if (!routine.failed()) routine.internal_error("E-MMCOMP too small");
    return false;
  }
  take_lists(closure, routine);  // a failure is traced there
  if (status.failed()) {
    clseq(unit, "keep", status);
    return false;
  }
  zglg1.uselu = source.kind == 'l' && source.lu_wanted && lu_allowed;
  if (source.kind == 'l' && !lu_allowed) {
    routine.say(R"(\n (Will calculate LU decomposition of LHS matrix %s)", "from scratch - not reading");
    routine.say("  it from the old LU file accessed.)");
  }
  if (!zglg1.uselu) clseq(unit, "keep", status);
  routine.trace();
  return !status.failed();
}

}  // namespace

void write_environment_file(int unit, std::string_view creation, std::string_view description,
                            const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  const std::string_view write_type = qvbas1::programenvfilewritetype;
  wrcref(unit, creation, write_type == "4b" ? "unformatted" : "header", status);
  FixedText<2> type = write_type;
  if (!status.failed()) qvflwt("wr", unit, type, status);
  const std::vector<int> version{1};
  if (!status.failed())
    putiv(unit, "XXVN", version, 1, {1, 1}, concat(description, " file Version number"), status);
  if (routine.failed()) return;
  const ModelIdentity identity{std::string(model.trimmed()), vers, std::string(modid.trimmed())};
  // The lists are written from the run's own, not from copies, so that no memory is needed halfway through the
  // file.
  const std::span<const int> exogenous_list(dqinc5::exlst.begin(), static_cast<std::size_t>(dqinc5::texlst));
  const std::span<const int> endogenous_list(dqinc5::endlst.begin(), static_cast<std::size_t>(dqinc5::tndlst));
  wren4(unit, identity, cvcnam.slice(1, numcvc), cvcncp.slice(1, numcvc), excmp.slice(1, numcvc),
        dqinc5::texlst, exogenous_list, endcmp.slice(1, numcvc), dqinc5::tndlst, endogenous_list, status);
  // The checksums (XXCS) let a later run refuse a damaged copy. An LU file is finished, and its checksums
  // written, once the factors follow the closure.
  if (!status.failed() && description != "LU") write_header_checksums(unit, status);
  routine.trace();
}

namespace {

// Opens a new file on the save unit and writes the file-level headers and the closure; the unit is left
// open. False when nothing could be opened or written (a written part is deleted).
bool open_and_write(std::string_view name, std::string_view suffix, std::string_view creation,
                    std::string_view description, const Routine& routine) {
  Status& status = routine.status();
  // The choice of economic environment takes the save unit before it calls fqesv, so in a run the unit is
  // there already; a unit not yet taken (fqesv called on its own) is taken here rather than opening the file
  // on unit 0.
  if (zgun1.saveun == 0) zgun1.saveun = new_unit("SAVEUN", status);
  if (routine.failed()) return false;
  OpenResult opened;
  if (name.empty()) {
    // At the terminal the opener asks for the name.
    const bool environment = description == "Environment";
    routine.say(environment ? R"(\n  NAME OF ENVIRONMENT FILE TO BE SAVED)"
                            : R"(\n  NAME OF LU FILE TO BE SAVED)");
    routine.say(environment ? "  ------------------------------------" : "  ---------------------------");
    if (!routine.failed()) opened = opapps(zgun1.saveun, "res", "unformatted", suffix, status);
  } else {
    routine.say(" ");
    if (!routine.failed()) opened = opflps(zgun1.saveun, "res", "unformatted", name, suffix, status);
  }
  if (routine.failed() || !opened.opened) {
    // An opener that fails after it has made and connected the new file (memory refused for its echo of the
    // opening) leaves it on the unit: it is deleted, as after a failure of its writing.
    if (routine.failed() && connection(zgun1.saveun) != nullptr) clseq(zgun1.saveun, "delete", status);
    return false;
  }
  // Memory refused for a header's text leaves a file cut short: it is deleted as after any other failure.
  with_work_arrays(routine, [&] { write_environment_file(zgun1.saveun, creation, description, routine); });
  if (!status.failed()) return true;
  clseq(zgun1.saveun, "delete", status);
  routine.trace();
  return false;
}

// Reports the saved Environment file and closes it, keeping it. A failure while the file is open on the save
// unit deletes it: a report that cannot be made (for want of memory for its line) fails the save, which leaves
// no file behind; and a file that cannot be written out whole as it is closed is still open on the save unit,
// and is deleted so that no file cut short is left under its name.
void close_saved_environment_file(const Routine& routine) {
  Status& status = routine.status();
  with_work_arrays(routine, [&] { qviefn(0, zgun1.saveun, " Saved Environment file", status); });
  clseq(zgun1.saveun, status.failed() ? "delete" : "keep", status);
  if (status.failed() && connection(zgun1.saveun) != nullptr) clseq(zgun1.saveun, "delete", status);
}

// "<cmf>" in the LU file's name stands for the Command file's name without ".cmf".
void replace_command_file_root(std::string& name, const Routine& routine) {
  const std::string& command_file = qvbas1::cmdfil;
  if (command_file.size() <= 4 || !icceq2(command_file.substr(command_file.size() - 4), ".cmf")) return;
  if (command_file.size() > 516) return routine.internal_error("E-CMROOT not long enough");
  qvreps("cmf", true, command_file.substr(0, command_file.size() - 4), name, routine.status());
}

// Without a Command file the user says what to save; the opener asks for the names.
void save_at_terminal(std::string_view env_suffix, std::string_view lu_suffix, bool transpose,
                      std::string_view creation, const Routine& routine) {
  Status& status = routine.status();
  char choice = ' ';
  if (zglg1.uselu || !dqinc1::pgdsim || transpose) {
    routine.say(R"(\n  Do you wish to save an Environment file  [e] or not [N]?)");
    if (!routine.failed()) choice = ansck(" en", status);
  } else {
    if (qvfprt()) {
      routine.say(R"(\n  Do you wish to save an)");
      routine.say(R"(  LU file                     [l]\x\n  or an Environment file      [e])");
      routine.say(R"(  or both of these            [b]\x\n  or neither of these?        [N] (the default))");
    } else {
      routine.say(R"(\n  Save E(nvironment file) L(U file) B(oth) N(one:default) ?)");
    }
    if (!routine.failed()) choice = ansck(" lebn", status);
  }
  if (routine.failed() || choice == ' ' || choice == 'n') return;
  if ((choice == 'e' || choice == 'b') && open_and_write("", env_suffix, creation, "Environment", routine)) {
    close_saved_environment_file(routine);
  }
  if (routine.failed()) return;
  if (choice == 'l' || choice == 'b') zglg1.savelu = open_and_write("", lu_suffix, creation, "LU", routine);
  routine.trace();
}

}  // namespace

namespace {

// The work of fqesv under its routine.
void save_closure(const ClosureSource& source, bool transpose, std::string_view creation,
                  const Routine& routine) {
  Status& status = routine.status();
  const std::string env_suffix = qvsuf("env", status);
  const std::string lu_suffix = status.failed() ? "" : qvsuf("lu", status);
  if (routine.failed()) return;
  if (!qvcmdf()) return save_at_terminal(env_suffix, lu_suffix, transpose, creation, routine);
  CommandValue environment = cmpsc("save environment file", 'c', 4, status);
  if (routine.failed()) return;
  if (environment.found) {
    // The Environment file's name is taken as it stands: "<cmf>" is replaced in the LU file's name only.
    environment.text = qvomsf(environment.text, env_suffix);
    if (source.modify_environment &&
        icceq2(trimmed(environment.text), trimmed(qvomsf(source.name, env_suffix)))) {
      routine.say(R"(\n \%\% Cannot save a new Environment file with same name%t)",
                  " as the old Environment file being modified.");
      if (routine.failed()) return;
      return routine.fail("E-Modify/Save Environment file must not have same name");
    }
  }
  CommandValue lu = cmpsc("save lu file", 'c', 4, status);
  if (routine.failed()) return;
  if (lu.found) {
    if (zglg1.uselu) {
      routine.say(R"(\n Cannot save an LU file when are using one.)");
      if (routine.failed()) return;
      return routine.fail("E-Cannot save LU file if using one");
    }
    if (!dqinc1::pgdsim) {
      routine.say(R"(\n Cannot save an LU file when are not doing a simulation.)");
      if (routine.failed()) return;
      return routine.fail("E-Cannot save LU file when no sim");
    }
    if (transpose) {
      routine.say(R"(\n Cannot save an LU file when are LU decomposing %t.)", "transpose of LHS Matrix");
      if (routine.failed()) return;
      return routine.fail("E-Cannot save LU file when LU decompose transpose");
    }
    lu.text = qvomsf(lu.text, lu_suffix);
    replace_command_file_root(lu.text, routine);
    if (routine.failed()) return;
  }
  if (environment.found && open_and_write(environment.text, env_suffix, creation, "Environment", routine)) {
    close_saved_environment_file(routine);
  }
  if (routine.failed()) return;
  // The LU decomposition of the first step is written into the LU file, which stays open until then.
  if (lu.found) zglg1.savelu = open_and_write(lu.text, lu_suffix, creation, "LU", routine);
}

}  // namespace

void fqesv(const ClosureSource& source, bool transpose, std::string_view creation, Status& status) {
  const Routine routine("FQESV", status);
  zglg1.savelu = false;
  // The names, the suffixes, the statements' values and the messages are made on the heap: memory refused for
  // any of them is this routine's allocation failure, with its report and trace. A file being written or
  // reported is guarded on its own, so that it is deleted as after any other failure of it.
  with_work_arrays(routine, [&] { save_closure(source, transpose, creation, routine); });
  routine.trace();
}

}  // namespace yarv::closure_internal

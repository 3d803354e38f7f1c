// The Equations file, the identity of the model, and the SLC file that goes with an existing Equations file.
#include "cmdfile/setup/setup_phases.h"
#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"
#include "frame/common/mslave.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"

namespace yarv::setup_phases {

namespace {

constexpr std::size_t model_name_length = 8;
constexpr std::size_t identifier_length = 60;

// The word of a statement "use <kind> file <name> ;", which has no "=".
std::optional<std::string> file_to_use(std::string_view kind, Status& status) {
  if (status.failed()) return std::nullopt;
  CommandValue value = cmpsc(concat("use ", kind, " file"), 'c', 4, status);
  return value.found && !status.failed() ? std::optional(value.text) : std::nullopt;
}

// The same word as a file name: quotes removed and "<cmf>" replaced by the root of the Command file.
std::optional<std::string> file_name_to_use(std::string_view kind, Status& status) {
  std::optional<std::string> name = file_to_use(kind, status);
  if (!name) return std::nullopt;
  const CommandFileRoot root = zgcmrt();
  qvreps("cmf", root.found, root.root, *name, status);
  return status.failed() ? std::nullopt : name;
}

// The identifier is the statement's own text, not a word of it. The statement is stored with its words joined
// by single blanks and its keyword in full, so it always begins "identifier = " and the text after the "=" and
// its blank is the text from the statement's 14th character; the ";" at its end is left out.
std::string read_identifier() {
  const int statement = cmgnck("identifier =");
  if (statement == 0) return {};
  std::string_view text = statement_text(statement);
  text.remove_prefix(text.find('=') + 1);
  text.remove_suffix(1);
  return std::string(trimmed(stripped(text).substr(0, identifier_length)));
}

void read_identity(ModelIdentity& identity, Setup& setup) {
  identity.model = word_value("model =", setup.status).value_or("").substr(0, model_name_length);
  identity.vers = integer_value("version =", setup.status).value_or(1);
  identity.modid = read_identifier();
  setup.say(" (Model is '%t'.   Version number is %i.)", padded(identity.model, model_name_length),
            identity.vers);
  if (!identity.modid.empty()) setup.say(R"( (Model identifier is\b '%t'.))", identity.modid);
}

void open_on_equations_unit(std::string_view name, std::string_view status_word, Setup& setup) {
  setup.result.names.equations = setup.open_with_suffix(zgun1.eqsun, name, setup.suffix("eq"), status_word,
                                                        "E-Could not open Equations file");
  zglg1.equations_open = setup.ok();
}

void create_equations_file(Setup& setup) {
  SimulationSetup& result = setup.result;
  // A servant writes no Equations file, so it does not read the statement: its name is neither replaced nor
  // checked there, as the master has done that already.
  const std::optional<std::string> name =
      mslave::isslave ? std::nullopt : file_name_value("equations file =", setup.status);
  result.new_equations_file = name.has_value();
  if (result.new_equations_file) {
    // Created as a result file: it takes its name, replacing a file that has it, at the end of the run and only
    // when it is complete, so that a run that fails before then leaves the earlier file as it was, and no
    // partial one.
    open_on_equations_unit(*name, "res", setup);
    setup.call(qviefn, 0, zgun1.eqsun, "New Equations file is");
    setup.call(qvfnrp, "equations file", zgun1.eqsun);
  } else {
    result.equations_needed = setup.request.simulating || result.newton || newtrptlog.at_start;
  }
  read_identity(result.identity, setup);
  if (!result.new_equations_file) return;
  // The EWK file is named from the Equations file's name less its suffix, which may not be all of it.
  const std::string& full_name = result.names.equations;
  const std::size_t suffix_length = setup.suffix("eq").size();
  if (setup.ok() && full_name.size() <= suffix_length) return setup.internal_error("E-EWK length error");
  result.names.ewk = full_name.substr(0, full_name.size() - suffix_length) + setup.suffix("ewk");
  write_identity_headers(zgun1.eqsun, {"eq4", "Equations", qvbas1::programeqfilewritetype, ""}, setup);
}

void use_existing_files(std::string_view name, Setup& setup) {
  SimulationSetup& result = setup.result;
  if (!setup.request.can_simulate) {
    return setup.refuse("E-Cannot do sim so cannot use Eq file",
                        R"(\n \%\% This program is not capable of doing simulations\n%s,)"
                        R"(\x   so cannot use Equations file. \n%s)",
                        " (perhaps because there are no UPDATE statements in the model)",
                        "  You must use Fenik for simulations.");
  }
  open_on_equations_unit(name, "old", setup);
  // From here on the file is the user's: the end of the run must not take it for an incomplete new one.
  zglg1.equations_complete = zgpf1.useeqf = zglg1.equations_open;
  // A file that an earlier run wrote for this one to read carries checksums of its headers; a damaged or
  // altered copy is refused here, by name, before anything is read from it.
  setup.call(check_header_checksums, zgun1.eqsun, "Equations");
  result.identity = setup.call(setup.request.read_model_identity, zgun1.eqsun);
  setup.call(qviefn, 0, zgun1.eqsun, "Using existing Equations file");

  if (file_to_use("bcv", setup.status)) {
    setup.refuse("E-Use BCV file no longer supported",
                 R"(\%\% Sorry, "use bcv file" no longer supported.)"
                 R"(\n   It was replaced in Release 10 by "use slc file".)");
  }
  const std::string slc_name = file_name_to_use("slc", setup.status).value_or(qvomsf(name, setup.suffix("eq")));
  result.names.old_slc =
      setup.open_with_suffix(zgun1.bcvun, slc_name, ".slc", "old", "E-Could not open existing SLC file");
  zglg1.bcv_open = result.existing_slc_file = setup.ok();
  // Checked like the Equations file that it goes with.
  setup.call(check_header_checksums, zgun1.bcvun, "SLC");
  setup.call(qviefn, 0, zgun1.bcvun, "Using existing SLC file");
}

}  // namespace

void refuse_bcv_file(Setup& setup) {
  if (!word_value("BCV file =", setup.status)) return;
  setup.refuse("E-BCV files no longer produced",
               R"(\%\% BCV files are no longer produced so "BCV file =")"
               R"(\n    statements are no lonber allowed on a Command file.\n%t)",
               "     Please delete that statement.");
}

void open_equations_file(Setup& setup) {
  if (const std::optional<std::string> name = file_name_to_use("equations", setup.status)) {
    use_existing_files(*name, setup);
  } else if (setup.ok()) {
    create_equations_file(setup);
  }
}

}  // namespace yarv::setup_phases

// The outputs that the Command file names, and the refusal of a run that would write two of them to one file.
//
// The openers come much later and one after the other: the Solution file, then its SLC, UDC and AVC files,
// then the data files, the extra statements' new files and the information files. Each replaces what has
// its name, so two outputs of one name left the run with exit code 0 and one of them lost. Here every output
// is named as its opener will name it, from the stored statements alone, before anything is written.
#include "cmdfile/shared_outputs.h"

#include <algorithm>
#include <optional>

#include "cmdfile/reader/option_values.h"
#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"
#include "files/files.h"
#include "frame/common/mslave.h"

namespace yarv {
namespace {

using Words = std::vector<std::string_view>;

bool is(std::string_view word, std::string_view keyword) { return icceq2(word, keyword); }

// Whether the statement opens with the keywords ("*" for any word) followed by "=" and one value.
bool opens_with(const Words& words, std::initializer_list<std::string_view> keywords) {
  const std::size_t count = keywords.size();
  if (words.size() != count + 3 || words[count] != "=") return false;
  std::size_t word = 0;
  for (const std::string_view keyword : keywords) {
    if (keyword != "*" && !is(words[word], keyword)) return false;
    ++word;
  }
  return true;
}

std::string_view value_of(const Words& words) { return words[words.size() - 2]; }  // before the ";"

bool is_yes(std::string_view value) { return !value.empty() && (value[0] == 'y' || value[0] == 'Y'); }

bool mentions_root(std::string_view word) { return lower_case(word).find("<cmf>") != std::string::npos; }

// A word as the file name that the openers make of it: quotes removed and "<cmf>" replaced. Nothing when it
// can be no name (the statement's own reader says why).
std::optional<std::string> file_name(std::string_view word) {
  if (mentions_root(word) && !zgcmrt().found) return std::nullopt;
  std::string name(word);
  Status own;
  zgecmf(name, own);
  if (own.failed() || is_blank(name)) return std::nullopt;
  return std::string(trimmed(name));
}

// The name with its default suffix, which it gets unless it has it already (in any letter case).
std::string with_suffix(std::string_view name, std::string_view codeword) {
  Status own;
  const std::string suffix = qvsuf(codeword, own);
  return qvomsf(name, suffix) + suffix;
}

std::string quoted(std::string_view statement) { return concat("\"", statement, "\""); }

// The "xfile" statement of a logical file that the extra statements write: its logical name and the actual
// name that it gives, if any.
struct NewExtraFile {
  std::string logical_name;
  std::optional<std::string> actual_name;
};

std::optional<NewExtraFile> new_extra_file(std::string_view statement) {
  std::string_view rest = stripped(statement.substr(std::string_view("xfile").size()));
  bool written = false;
  if (rest.starts_with('(')) {
    const std::size_t close = rest.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view qualifiers = rest.substr(1, close - 1);
    while (!qualifiers.empty()) {
      const std::size_t comma = qualifiers.find(',');
      written = written || is(stripped(qualifiers.substr(0, comma)), "new");
      qualifiers.remove_prefix(comma == std::string_view::npos ? qualifiers.size() : comma + 1);
    }
    rest = stripped(rest.substr(close + 1));
  }
  if (!written) return std::nullopt;
  const Words words = words_of(rest);
  if (words.size() < 2 || words[0] == ";") return std::nullopt;
  NewExtraFile file{std::string(words[0]), std::nullopt};
  if (words[1] != ";" && !words[1].starts_with('#')) file.actual_name = qvomq(words[1]);
  return file;
}

// The text files whose statements name them as they stand.
struct TextFile {
  std::initializer_list<std::string_view> keywords;
  std::string_view kind, what;
};
const TextFile text_files[] = {
    {{"display", "file"}, "display", "the Display file"},
    {{"closure", "information", "file"}, "closure information", "the Closure Information file"},
    {{"SVI", "file"}, "svi", "the SVI file"},
    {{"condensation", "information", "file"}, "condensation information", "the Condensation Information file"},
};

// The statements that decide which outputs there are, read without taking them.
struct Choices {
  bool simulating = true;
  bool final_updates = true;
  bool formula_initial_data = false;   // SUI
  bool existing_equations = false;     // "use equations file"
  bool log_on_command_line = false;
};

Choices choices_of(const std::vector<Words>& statements, const OutputContext& context) {
  Choices choices;
  choices.simulating = !context.no_simulation;
  choices.log_on_command_line = qvbas1::logcml || qvbas1::loncml;
  for (const Words& words : statements) {
    if (opens_with(words, {"simulation"}) && is(value_of(words), "no")) choices.simulating = false;
    if (opens_with(words, {"NEQ"}) && is_yes(value_of(words))) choices.simulating = false;
    if (opens_with(words, {"NUD"}) && is_yes(value_of(words))) choices.final_updates = false;
    if (opens_with(words, {"SUI"}) && is_yes(value_of(words))) choices.formula_initial_data = true;
    if (words.size() >= 5 && is(words[0], "use") && is(words[1], "equations") && is(words[2], "file"))
      choices.existing_equations = true;
  }
  return choices;
}

class OutputList {
 public:
  explicit OutputList(const OutputContext& context) {
    for (int statement = 1; statement <= qvcm::ncm; ++statement) {
      texts_.emplace_back(statement_text(statement));
      statements_.push_back(words_of(texts_.back()));
    }
    choices_ = choices_of(statements_, context);
    udc_on_command_line_ = context.udc_file;
  }

  std::vector<NamedOutput> collect() {
    if (choices_.log_on_command_line) add(qvbas1::logfil, "the LOG file", "the command line");
    for (std::size_t statement = 0; statement < statements_.size(); ++statement) {
      statement_ = statement;
      take(statement);
    }
    statement_.reset();
    add_result_files();
    std::ranges::stable_sort(outputs_, {}, &NamedOutput::statement);
    return std::move(outputs_);
  }

 private:
  // The output of the statement being taken (`statement_`), or of one named by its index.
  void add(std::string_view name, std::string what, std::string named_by) {
    add_of(statement_, name, std::move(what), std::move(named_by));
  }
  void add_of(std::optional<std::size_t> statement, std::string_view name, std::string what,
              std::string named_by) {
    if (is_blank(name)) return;
    const int number = statement ? static_cast<int>(*statement) + 1 : 0;
    outputs_.push_back({std::string(trimmed(name)), std::move(what), std::move(named_by), number});
  }

  // The first statement of a kind counts: a repeated one is refused by the statement's own reader.
  bool first(std::string kind) {
    if (std::ranges::find(kinds_seen_, kind) != kinds_seen_.end()) return false;
    kinds_seen_.push_back(std::move(kind));
    return true;
  }

  // The output whose name is the value of the statement; false when it counts for none.
  bool add_named(std::size_t statement, std::string kind, std::string what) {
    const std::optional<std::string> name = file_name(value_of(statements_[statement]));
    if (!name || !first(std::move(kind))) return false;
    add(*name, std::move(what), quoted(texts_[statement]));
    return true;
  }

  void take(std::size_t statement) {
    const Words& words = statements_[statement];
    if (words.empty()) return;
    const bool simulating = choices_.simulating;
    if (opens_with(words, {"log", "file"}) || opens_with(words, {"log", "only"})) {
      if (choices_.log_on_command_line || !first("log")) return;
      const std::string_view value = value_of(words);
      if (is(value, "yes")) {
        const CommandFileRoot root = zgcmrt();
        if (root.found) add(concat(root.root, ".log"), "the LOG file", quoted(texts_[statement]));
        return;
      }
      if (const std::optional<std::string> name = file_name(value))
        add(*name, "the LOG file", quoted(texts_[statement]));
      return;
    }
    if (opens_with(words, {"solution", "file"})) {
      if (simulating && first("solution")) solution_statement_ = statement;
      return;
    }
    if (opens_with(words, {"equations", "file"})) {
      if (choices_.existing_equations) return;
      const std::optional<std::string> name = file_name(value_of(words));
      if (!name || !first("equations")) return;
      equations_ = with_suffix(*name, "eq");
      equations_statement_ = statement;
      return add(equations_, "the new Equations file", quoted(texts_[statement]));
    }
    if (opens_with(words, {"updated", "file", "*"})) {
      if (!simulating || !choices_.final_updates) return;
      const std::string logical_name = upper_case(words[2]);
      if (add_named(statement, "updated " + logical_name,
                    concat("the updated version of logical file '", logical_name, "'"))) {
        updated_.push_back({logical_name, outputs_.back().name, statement});
      }
      return;
    }
    if (opens_with(words, {"updated", "terminal", "data"})) {
      if (simulating && choices_.final_updates)
        add_named(statement, "updated terminal", "the updated version of the data read from the terminal");
      return;
    }
    if (opens_with(words, {"updated", "formula", "initial", "data"})) {
      if (simulating && choices_.final_updates && choices_.formula_initial_data)
        add_named(statement, "updated formula", "the updated version of the data set by FORMULA(INITIAL)s");
      return;
    }
    if (opens_with(words, {"intermediate", "file", "*"})) {
      if (!simulating) return;
      const std::string logical_name = upper_case(words[2]);
      if (!first("intermediate " + logical_name)) return;
      intermediate_named_.push_back(logical_name);
      if (const std::optional<std::string> stem = file_name(value_of(words)))
        add_intermediate(*stem, concat("logical file '", logical_name, "'"), quoted(texts_[statement]));
      return;
    }
    if (opens_with(words, {"intermediate", "extra", "data"})) {
      if (!simulating || !first("intermediate extra")) return;
      if (const std::optional<std::string> stem = file_name(value_of(words)))
        add_intermediate(*stem, "the extra data", quoted(texts_[statement]));
      return;
    }
    for (const TextFile& file : text_files) {
      if (!opens_with(words, file.keywords)) continue;
      add_named(statement, std::string(file.kind), std::string(file.what));
      return;
    }
    if (opens_with(words, {"CVL", "*"})) {
      // A simulating run ignores the statement, and says so.
      if (simulating || !first("cvl")) return;
      cvl_named_ = true;
      const std::string_view value = value_of(words);
      const std::optional<std::string> name = file_name(is(value, "yes") ? "<cmf>" : value);
      if (name) add(qvomsf(*name, ".cvl") + ".cvl", "the CVL file", quoted(texts_[statement]));
      return;
    }
    if (opens_with(words, {"UDC", "file"})) {
      udc_ = udc_ || is_yes(value_of(words));
      return;
    }
    if (opens_with(words, {"AVC", "file"})) {
      avc_ = avc_ || is_yes(value_of(words));
      return;
    }
    if (opens_with(words, {"extrapolation", "accuracy", "file"})) {
      xac_ = xac_ || is_yes(value_of(words));
      return;
    }
    if (words.size() == 5 && is(words[0], "save") && is(words[2], "file")) return take_saved_file(statement);
    if (is(words[0], "xfile")) return take_extra_file(statement);
  }

  void take_saved_file(std::size_t statement) {
    const Words& words = statements_[statement];
    if (is(words[1], "environment") && first("environment")) {
      // The Environment file's name is taken as it stands, "<cmf>" and all.
      add(with_suffix(qvomq(words[3]), "env"), "the Environment file", quoted(texts_[statement]));
    } else if (is(words[1], "lu") && choices_.simulating && first("lu")) {
      if (const std::optional<std::string> name = file_name(words[3]))
        add(with_suffix(*name, "lu"), "the LU file", quoted(texts_[statement]));
    }
  }

  // A new file of the extra statements is named in its "xfile" statement, or else by a "file" statement.
  void take_extra_file(std::size_t statement) {
    const std::optional<NewExtraFile> file = new_extra_file(texts_[statement]);
    if (!file) return;
    const std::string what = concat("the new file '", upper_case(file->logical_name), "' of the extra statements");
    if (file->actual_name) return add(*file->actual_name, what, quoted(texts_[statement]));
    for (std::size_t other = 0; other < statements_.size(); ++other) {
      const Words& words = statements_[other];
      if (opens_with(words, {"file", "*"}) && is(words[1], file->logical_name)) {
        if (const std::optional<std::string> name = file_name(value_of(words)))
          add_of(other, *name, what, quoted(texts_[other]));
        return;
      }
    }
  }

  // The seven versions that carry a logical file's data between steps, calculations and subintervals; those
  // of the last calculations are kept beside the updated file with "SUP".
  void add_intermediate(std::string_view stem, std::string_view of, const std::string& named_by) {
    for (int version = 3; version <= 9; ++version) {
      add(with_suffix(stem, concat("ud", qvaitc(version))), concat("an intermediate version of ", of), named_by);
    }
  }

  // The files named after the Solution file, and the base data that a new Equations file leaves in a run
  // that does not simulate.
  void add_result_files() {
    if (choices_.simulating && !mslave::isslave) {
      std::string solution;
      std::string named_by;
      if (solution_statement_) {
        const std::optional<std::string> name = file_name(value_of(statements_[*solution_statement_]));
        if (!name) return;
        solution = with_suffix(*name, "sln");
        named_by = quoted(texts_[*solution_statement_]);
      } else {
        const CommandFileRoot root = zgcmrt();
        if (!root.found) return;  // the set-up asks for the statement
        solution = with_suffix(root.root, "sln");
        named_by = "the name of the Command file";
      }
      statement_ = solution_statement_;
      add(solution, "the Solution file", named_by);
      Status own;
      const std::string stem = solution.substr(0, solution.size() - qvsuf("sln", own).size());
      const std::string after = concat("the Solution file's name (", named_by, ")");
      add(stem + ".slc", "the SLC file", after);
      const bool udc = udc_ || udc_on_command_line_;
      if (udc) add(stem + ".udc", "the UDC file", after);
      if (udc && avc_) add(stem + ".avc", "the AVC file", after);
      if (xac_) add(with_suffix(stem, "xac"), "the Extrapolation Accuracy file", after);
    } else if (!choices_.simulating && !equations_.empty() && !cvl_named_) {
      add_of(equations_statement_, qvomsf(equations_, ".eq4") + ".slc", "the SLC file",
             concat("the Equations file's name (", quoted(texts_[equations_statement_]), ")"));
    }
    if (!choices_.simulating || !choices_.final_updates) return;
    // Without an "intermediate file" statement, the versions are named after the updated file.
    for (const auto& [logical_name, name, statement] : updated_) {
      if (std::ranges::find(intermediate_named_, logical_name) != intermediate_named_.end()) continue;
      const std::size_t cut = std::string_view(".ud3").size();
      if (name.size() <= cut) continue;
      statement_ = statement;
      add_intermediate(name.substr(0, name.size() - cut), concat("logical file '", logical_name, "'"),
                       "the name of its updated version");
    }
  }

  std::vector<std::string_view> texts_;  // in the statement store, which outlives the list
  std::vector<Words> statements_;
  Choices choices_;
  bool udc_on_command_line_ = false;
  std::vector<NamedOutput> outputs_;
  std::optional<std::size_t> statement_;  // being taken
  std::vector<std::string> kinds_seen_;

  std::optional<std::size_t> solution_statement_;
  std::string equations_;
  std::size_t equations_statement_ = 0;
  bool cvl_named_ = false;
  bool udc_ = false, avc_ = false, xac_ = false;
  struct Updated {
    std::string logical_name, name;
    std::size_t statement;
  };
  std::vector<Updated> updated_;
  std::vector<std::string> intermediate_named_;
};

}  // namespace

std::vector<NamedOutput> outputs_of_command_file(const OutputContext& context) {
  return OutputList(context).collect();
}

// The list of the outputs, the paths compared and the message of a refusal are made in memory: no memory for
// them is this routine's own allocation failure.
void refuse_outputs_named_alike(const OutputContext& context, Status& status) {
  const Routine routine("CHECKOUTPUTNAMES", status);
  // A servant writes only the files that its master named for it, and the master has made this check.
  if (mslave::isslave) return;
  with_work_arrays(routine, [&] {
    const std::vector<NamedOutput> outputs = outputs_of_command_file(context);
    for (std::size_t later = 1; later < outputs.size(); ++later) {
      for (std::size_t earlier = 0; earlier < later; ++earlier) {
        const NamedOutput& a = outputs[earlier];
        const NamedOutput& b = outputs[later];
        if (!same_file(a.name, b.name)) continue;
        routine.say(
            R"(\n \%\% Will not create the file \b'%t'\n   since two outputs of this run would be that file:)",
            a.name);
        routine.say(R"(   %t,\n     named by %t,)", a.what, a.named_by);
        routine.say(R"(   and %t,\n     named by %t%t.)", b.what, b.named_by,
                    a.name == b.name ? "" : concat(", as '", b.name, "'"));
        routine.say(" You must change one of these names and rerun this.");
        if (routine.failed()) return;
        return routine.fail("E-Two outputs of the run would be one file");
      }
    }
  });
}

}  // namespace yarv

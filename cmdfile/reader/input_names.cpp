#include "cmdfile/reader/input_names.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "cmdfile/reader/option_values.h"
#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"
#include "files/files.h"

namespace yarv {
namespace {

// The statements that may read values from a file named after the word "file": the shocks in all their forms
// and the closure's values on a file.
constexpr std::string_view values_from_file[] = {
    "shock",   "ashock",  "tshock",          "final_level",     "change",    "percent_change", "tfinal_level",
    "achange", "tchange", "apercent_change", "tpercent_change", "exogenous", "endogenous"};

// The kinds of "use <kind> file", "take closure from <kind> file" and "modify closure from <kind> file".
struct FileKind {
  std::string_view kind;
  std::string_view suffix_codeword;
  std::string_view role;
};
constexpr FileKind file_kinds[] = {
    {"equations", "eq", "the Equations file of this run"},
    {"environment", "env", "the Environment file of this run"},
    {"lu", "lu", "the LU file of this run"},
    {"solution", "sln", "the Solution file that the closure of this run is taken from"},
    {"slc", "", "the base SLC file of this run"},
};

constexpr std::string_view base_slc_role = "the base SLC file of this run";

// A word as the file name that its reader opens; nothing when it cannot be one (the reader says why, so "<cmf>"
// in the name of a Command file that does not end in ".cmf" is passed over here without a word).
std::optional<std::string> file_name(std::string_view word, std::string_view suffix = "") {
  std::string name(word);
  if (!zgcmrt().found && lower_case(name).find("<cmf>") != std::string::npos) return std::nullopt;
  Status own;
  zgecmf(name, own);
  if (own.failed() || is_blank(name)) return std::nullopt;
  return suffix.empty() ? name : qvomsf(name, suffix) + std::string(suffix);
}

std::string suffix_of(const FileKind& kind) {
  Status own;
  return kind.suffix_codeword.empty() ? ".slc" : qvsuf(kind.suffix_codeword, own);
}

const FileKind* kind_named(std::string_view word) {
  const auto found =
      std::ranges::find_if(file_kinds, [&](const FileKind& kind) { return icceq2(kind.kind, word); });
  return found != std::end(file_kinds) ? &*found : nullptr;
}

void note_file_of_kind(std::string_view kind_word, std::string_view name_word, bool base_slc_named) {
  const FileKind* kind = kind_named(kind_word);
  if (kind == nullptr) return;
  const std::string suffix = suffix_of(*kind);
  const std::optional<std::string> name = file_name(name_word, suffix);
  if (!name) return;
  note_input_file(*name, kind->role);
  // Without "use slc file", an existing Equations file brings the SLC file of its name.
  if (kind->kind == "equations" && !base_slc_named)
    note_input_file(qvomsf(*name, suffix) + ".slc", base_slc_role);
}

bool is(std::string_view word, std::string_view keyword) { return icceq2(word, keyword); }

void note_statement(const std::vector<std::string_view>& words, bool base_slc_named) {
  const std::size_t count = words.size();
  if (count >= 5 && is(words[0], "use") && is(words[2], "file"))
    return note_file_of_kind(words[1], words[3], base_slc_named);
  if (count >= 7 && (is(words[0], "take") || is(words[0], "modify")) && is(words[1], "closure") &&
      is(words[2], "from") && is(words[4], "file")) {
    return note_file_of_kind(words[3], words[5], base_slc_named);
  }
  if (count >= 5 && is(words[0], "base") && is(words[1], "analyse-closure") && is(words[2], "file")) {
    Status own;
    if (const auto name = file_name(words[4], qvsuf("sln", own))) {
      note_input_file(*name, "the base analyse-closure file of this run");
    }
    return;
  }
  if (std::ranges::none_of(values_from_file, [&](std::string_view keyword) { return is(words[0], keyword); }))
    return;
  for (std::size_t word = 1; word + 1 < count; ++word) {
    if (!is(words[word], "file") || words[word + 1] == "=" || words[word + 1] == ";") continue;
    if (const auto name = file_name(words[word + 1]))
      note_input_file(*name, "a shock or closure file of this run");
  }
}

// The LOG, result and work files are created before it is known which of the files in the statements
// "file <logical name> = <name> ;" are read, so until then all count as input. The statements stay untaken.
void note_data_file(int statement, Status& status) {
  const std::vector<std::string_view> values = values_of(statement);
  if (values.empty()) return;
  qvreps("cmf", true, zgcmrt().root, input_data_files.emplace_back(values.back()), status);
}

// The statements that name an output, by the words before their "=", and whether "yes" or "no" may stand
// for the name (the Command file's then, whose stem the run has locked already).
struct OutputStatement {
  std::initializer_list<std::string_view> words;  // "*" for any word
  bool may_be_yes_or_no = false;
  std::string_view suffix_codeword = "";  // of a name that may come without its suffix
};
const OutputStatement output_statements[] = {
    {{"solution", "file"}, false, "sln"},
    {{"updated", "file", "*"}},
    {{"updated", "terminal", "data"}},
    {{"updated", "formula", "initial", "data"}},
    {{"intermediate", "file", "*"}},
    {{"intermediate", "extra", "data"}},
    {{"log", "file"}, true},
    {{"log", "only"}, true},
    {{"equations", "file"}, false, "eq"},
    {{"display", "file"}},
    {{"cvl", "file"}, true},
    {{"udc", "file"}, true},
    {{"avc", "file"}, true},
    {{"closure", "information", "file"}},
    {{"svi", "file"}},
    {{"condensation", "information", "file"}},
};

bool opens_with(const std::vector<std::string_view>& words, const OutputStatement& statement) {
  const std::size_t count = statement.words.size();
  if (words.size() < count + 2 || words[count] != "=") return false;
  std::size_t word = 0;
  for (const std::string_view expected : statement.words) {
    if (expected != "*" && !is(words[word], expected)) return false;
    ++word;
  }
  return true;
}

// The name of the output that a statement names; nothing when it names none.
std::optional<std::string> output_named(const std::vector<std::string_view>& words) {
  Status own;
  if (words.size() >= 5 && is(words[0], "save") && is(words[2], "file") &&
      (is(words[1], "environment") || is(words[1], "lu"))) {
    return file_name(words[3], qvsuf(is(words[1], "lu") ? "lu" : "env", own));
  }
  for (const OutputStatement& statement : output_statements) {
    if (!opens_with(words, statement)) continue;
    const std::string_view value = words[words.size() - 2];  // before the ";"
    if (statement.may_be_yes_or_no && (is(value, "yes") || is(value, "no"))) return std::nullopt;
    return file_name(value, statement.suffix_codeword.empty() ? "" : qvsuf(statement.suffix_codeword, own));
  }
  return std::nullopt;
}

}  // namespace

void note_output_files() {
  output_files_named.clear();
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    const std::vector<std::string_view> words = words_of(statement_text(statement));
    if (const std::optional<std::string> name = output_named(words)) output_files_named.push_back(*name);
  }
}

void note_input_files(Status& status) {
  bool base_slc_named = false;
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    const std::vector<std::string_view> words = words_of(statement_text(statement));
    base_slc_named = base_slc_named || (words.size() >= 4 && is(words[0], "use") && is(words[1], "slc"));
  }
  for (int statement = 1; statement <= qvcm::ncm && !status.failed(); ++statement) {
    if (statement_text(statement).starts_with("file ")) {
      note_data_file(statement, status);
      continue;
    }
    const std::vector<std::string_view> words = words_of(statement_text(statement));
    if (!words.empty()) note_statement(words, base_slc_named);
  }
  input_files_noted = !status.failed();
}

}  // namespace yarv

/*
 * Gives a test a fresh directory and a terminal made of two temporary files, and runs programs
 * with their standard streams sent to such files. The Sandbox constructor resets the run state and
 * then swaps in the directory and the streams, and the destructor takes this back. Each terminal
 * stream is known both to the Sandbox and to the terminal namespace, so whatever replaces one
 * closes the old stream and sets both pointers. The captured text is taken apart by lines_of, on
 * which traced_routines and told_twice build; run_yarv applies told_twice to failed runs.
 */
#include "tests/support/sandbox.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "frame/frame.h"

namespace yarv::test {
namespace {

namespace fs = std::filesystem;

// The flush brings buffered text into the file before its end is measured. pread leaves the file
// position at that end, so later output is appended.
std::string contents_of(std::FILE* file) {
  std::fflush(file);
  std::string text(static_cast<std::size_t>(lseek(fileno(file), 0, SEEK_END)), '\0');
  if (pread(fileno(file), text.data(), text.size(), 0) < 0) throw std::runtime_error("cannot read output");
  return text;
}

// The rewind also flushes, so a child process that is given the descriptor reads the text from its
// first byte. Empty text gives end of file at once.
std::FILE* stream_holding(std::string_view text) {
  std::FILE* file = std::tmpfile();
  if (!file) throw std::runtime_error("cannot make a temporary file");
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  return file;
}

}  // namespace

Sandbox::Sandbox()
    : directory_(fs::temp_directory_path() / "yarv-XXXXXX"),
      previous_directory_(fs::current_path()),
      output_(stream_holding({})),
      input_(stream_holding({})) {
  // mkdtemp replaces the X's in place, so from here on directory_ holds the real name.
  if (!mkdtemp(directory_.data())) throw std::runtime_error("cannot make a test directory");
  reset_all_state();
  // Floating-point exception flags stay set until cleared, so those of an earlier test would show
  // up in this one.
  std::feclearexcept(FE_ALL_EXCEPT);
  fs::current_path(directory_);
  terminal::output = output_;
  terminal::input = input_;
}

// The terminal goes back to the standard streams before the files close, so it never points to a
// closed one. The directory is left before it is removed, and the error_code forms keep the
// destructor from throwing.
Sandbox::~Sandbox() {
  reset_all_state();
  terminal::output = stdout;
  terminal::input = stdin;
  std::fclose(output_);
  std::fclose(input_);
  std::error_code ignored;
  fs::current_path(previous_directory_, ignored);
  fs::remove_all(directory_, ignored);
}

std::string Sandbox::terminal() const { return contents_of(output_); }

std::string Sandbox::take_terminal() {
  std::string text = terminal();
  std::fclose(output_);
  terminal::output = output_ = stream_holding({});
  return text;
}

// Replaces the whole input: text typed earlier and not yet read is lost.
void Sandbox::type(std::string_view text) {
  std::fclose(input_);
  terminal::input = input_ = stream_holding(text);
}

void write_file(const std::string& name, std::string_view contents) {
  if (!(std::ofstream(name, std::ios::binary) << contents)) throw std::runtime_error("cannot write " + name);
}

std::string read_file(const std::string& name) {
  // A file that the program still has open may have text in its buffer, which a second stream
  // would not see.
  if (Connection* open_file = connection(unit_of_file(name))) open_file->flush();
  std::ifstream file(name, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + name);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

bool file_exists(const std::string& name) { return fs::exists(name); }

std::vector<std::string> list_directory(const std::string& name) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(name)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b", and empty text gives
// nothing.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream stream{std::string(text)};
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> traced_routines(std::string_view text) {
  constexpr std::string_view opening = "(ERROR RETURN FROM ROUTINE: ";
  std::vector<std::string> names;
  for (const std::string& line : lines_of(text)) {
    const std::size_t found = line.find(opening);
    if (found == std::string::npos) continue;
    const std::size_t start = found + opening.size();
    // Without a closing bracket the count is still huge, and substr takes the rest of the line.
    names.push_back(line.substr(start, line.find(')', start) - start));
  }
  return names;
}

bool traced_last_and_once(std::string_view text, std::string_view routine) {
  const std::vector<std::string> names = traced_routines(text);
  return !names.empty() && names.back() == routine && std::ranges::count(names, routine) == 1;
}

std::string build_path(std::string_view relative) { return concat(YARV_BUILD_DIR "/", relative); }
std::string source_path(std::string_view relative) { return concat(YARV_SOURCE_DIR "/", relative); }

// Both output descriptors are copies of one, so they share a position and neither overwrites the
// other's text. The output is read only after waitpid, when the child has ended. An end by signal
// 11 gives exit code -11.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       std::string_view input) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  std::FILE* in = stream_holding(input);
  std::FILE* out = stream_holding({});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(in), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), STDERR_FILENO);
  pid_t child = 0;
  const int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int result = 0;
  if (error != 0 || waitpid(child, &result, 0) < 0) throw std::runtime_error("cannot run " + program);

  ProgramRun run{WIFEXITED(result) ? WEXITSTATUS(result) : -WTERMSIG(result), contents_of(out)};
  std::fclose(in);
  std::fclose(out);
  return run;
}

namespace {

bool is_trace_line(std::string_view line) {
  const std::string_view text = stripped(line);
  return text.starts_with("(ERROR RETURN FROM ROUTINE: ") && text.ends_with(")");
}

}  // namespace

// Trace lines are compared with the last trace line, whatever other text stands between: A, text,
// A is told, but A, B, A is not.
std::vector<std::string> told_twice(std::string_view output) {
  const std::vector<std::string> lines = lines_of(output);
  std::vector<std::string> twice;
  std::string_view last_trace;
  std::map<std::string, std::size_t> messages;
  for (std::size_t number = 0; number < lines.size(); ++number) {
    const std::string& line = lines[number];
    if (is_trace_line(line)) {
      if (stripped(line) == last_trace) {
        twice.push_back(concat("line ", std::to_string(number + 1), ": ", stripped(line),
                               " follows an equal trace line"));
      }
      last_trace = stripped(line);
      continue;
    }
    if (line.find("%%") == std::string::npos) continue;
    std::string message = line;
    // The outer loop still visits the lines gathered here, but passes over them, as they hold no
    // "%%".
    for (std::size_t next = number + 1; next < lines.size() && !is_blank(lines[next]) &&
                                        !is_trace_line(lines[next]) && lines[next].find("%%") == std::string::npos;
         ++next) {
      message += concat("\n", lines[next]);
    }
    // emplace keeps the first line number, so a third copy is also reported against the first.
    const auto [earlier, first] = messages.emplace(message, number + 1);
    if (!first) {
      twice.push_back(concat("line ", std::to_string(number + 1), ": the message of line ",
                             std::to_string(earlier->second), " again:\n", message));
    }
  }
  return twice;
}

ProgramRun run_yarv(const std::vector<std::string>& arguments, std::string_view input) {
  ProgramRun run = run_program(build_path("yarv"), arguments, input);
  if (run.exit_code != 0) {
    for (const std::string& repeat : told_twice(run.output)) ADD_FAILURE() << "a failed run told this twice: " << repeat;
  }
  return run;
}

}  // namespace yarv::test

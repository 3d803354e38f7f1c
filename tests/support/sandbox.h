// A clean place for a test to run in, and helpers for files and for running the finished program.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frame/input_files.h"

namespace yarv::test {

// While it lives, the test writes the files that its run will read with the program's own writers, after the
// Command file has named them: the run's list of its inputs, which refuses them to every output of the run,
// is put aside.
class WritingTestInputs {
 public:
  WritingTestInputs() : data_(std::move(input_data_files)), others_(std::move(other_input_files)) {
    input_data_files.clear();
    other_input_files.clear();
  }
  ~WritingTestInputs() {
    input_data_files = std::move(data_);
    other_input_files = std::move(others_);
  }
  WritingTestInputs(const WritingTestInputs&) = delete;
  WritingTestInputs& operator=(const WritingTestInputs&) = delete;

 private:
  std::vector<std::string> data_;
  std::vector<RunInput> others_;
};

// While it lives: all state reset, an empty current directory, and the terminal captured.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The terminal output so far; take_terminal also forgets it.
  std::string terminal() const;
  std::string take_terminal();

  // What the next answers read from the terminal will be.
  void type(std::string_view text);

  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::string previous_directory_;
  std::FILE* output_;
  std::FILE* input_;
};

void write_file(const std::string& name, std::string_view contents);
std::string read_file(const std::string& name);
bool file_exists(const std::string& name);

// The names in a directory, sorted.
std::vector<std::string> list_directory(const std::string& name = ".");
std::vector<std::string> lines_of(std::string_view text);

// The names of the routines of the trace lines ("(ERROR RETURN FROM ROUTINE: NAME)") in the text, in order.
std::vector<std::string> traced_routines(std::string_view text);
// Whether `routine` ends the trace in the text and is traced there once: a failure that the routine reported
// as its own, with its trace line written once.
bool traced_last_and_once(std::string_view text, std::string_view routine);

// Paths below the build folder and the repository.
std::string build_path(std::string_view relative);
std::string source_path(std::string_view relative);

struct ProgramRun {
  int exit_code;       // minus the signal's number when one ended the program
  std::string output;  // standard output and standard error
};

// Run a program, or yarv, in the current directory.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       std::string_view input = {});
// A failed run of yarv fails the test when it tells one thing twice (told_twice).
ProgramRun run_yarv(const std::vector<std::string>& arguments, std::string_view input = {});

// What an output tells twice: a trace line that follows an equal one, or a "%%" message (from its line to the
// next empty line, trace line or "%%" line) printed again. The same check as tests/support/told_once.py.
std::vector<std::string> told_twice(std::string_view output);

}  // namespace yarv::test

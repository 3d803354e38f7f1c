// A clean place for a test to run in, and helpers for files and for running the finished program.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace yarv::test {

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
ProgramRun run_yarv(const std::vector<std::string>& arguments, std::string_view input = {});

}  // namespace yarv::test

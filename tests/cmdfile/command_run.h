// A run that has got as far as reading its Command file. Tables of cases make a fresh one for each case.
#pragma once

#include <string>
#include <vector>

#include "cmdfile/cmdfile.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {

class CommandRun : public Sandbox {
 public:
  CommandRun() = default;

  // Reads a Command file that must be free of errors, and forgets its echo.
  explicit CommandRun(std::string_view text, const std::string& name = "sim.cmf") {
    read(text, name);
    EXPECT_EQ(status.text(), "") << terminal();
    take_terminal();
  }

  // Returns the name of the new Command file, if one is written.
  std::string load(std::string_view text, const std::string& name = "sim.cmf") {
    write_file(name, text);
    qvbas1::cmdfil = name;
    qvscmf(true);
    qvsrec(false);
    return zgrwcmf(name, status);
  }

  void read(std::string_view text, const std::string& name = "sim.cmf") {
    load(text, name);
    if (!status.failed()) qvcm::qvalcm("p", 1, 1, status);
    if (!status.failed()) read_command_statements(status);
  }

  static std::vector<std::string> statements() {
    std::vector<std::string> texts;
    for (int i = 1; i <= qvcm::ncm; ++i) texts.emplace_back(statement_text(i));
    return texts;
  }

  // The lines of the terminal output that hold a text, without their leading blanks.
  std::vector<std::string> lines_with(std::string_view text) const {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(terminal())) {
      if (line.find(text) != line.npos) found.emplace_back(stripped(line));
    }
    return found;
  }

  // The run has failed as the user's fault, with this status and message, and the routine is traced once.
  void expect_refusal(std::string_view reason, std::string_view message, std::string_view routine) const {
    EXPECT_EQ(status.text(), reason);
    EXPECT_THAT(terminal(), HasSubstr(std::string(message)));
    EXPECT_EQ(lines_with(concat("ROUTINE: ", routine, ")")).size(), 1u) << terminal();
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }

  // Runs `call` with each request size from 1 to 512 refused in turn; for each size that the call asks for,
  // expects that no std::bad_alloc left it and hands `check` what the terminal took meanwhile. Returns the
  // number of sizes asked for.
  template <class Call, class Check>
  int each_refused_size(Call call, Check check) {
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, call);
      const std::string said = terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      check(said);
    }
    return refused;
  }

  Status status;
};

struct Refusal {
  std::string input;
  std::string_view reason;
  std::string_view message;
};

inline constexpr std::string_view no_recovery = "E-Unexpected input in non-recovery mode";

}  // namespace yarv::test

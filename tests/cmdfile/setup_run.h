// A run that is about to set up its simulation.
#pragma once

#include "files/files.h"
#include "frame/common/zgun1.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {

class SetupRun : public CommandRun {
 public:
  explicit SetupRun(std::string_view text, const std::string& name = "sim.cmf") : CommandRun(text, name) {
    request.simulating = request.equations_needed = request.can_simulate = true;
    request.program_identification = "program";
    write_table_file();
    take_terminal();
  }

  // The general statements come first, as in a real run.
  void set_up() {
    RunOptions options;
    options.temporary_log = false;
    zgopcf(options, {}, status);
    ASSERT_EQ(status.text(), "");
    result = zgondf(request, status);
  }

  // The files that the set-up has made, separated by blanks.
  static std::string files() {
    std::string names;
    for (const std::string& name : list_directory()) {
      if (name != "model.axt" && name != qvbas1::cmdfil) names += " " + name;
    }
    return std::string(stripped(names));
  }

  SetupRequest request;
  SimulationSetup result;

 private:
  void write_table_file() {
    const int unit = zgun1.axtun = new_unit("AXTUN", status);
    opflpn(unit, "model.axt", "new", "header", status);
    wrtmdt(unit, "unformatted", "when compiled", "DTXT", "stamp", status);
    put_string(unit, "ZBFL", "model text", 20, "source", status);
    put_string(unit, "STFL", "answers", 20, "stored input", status);
    put_strings(unit, "TSFN", std::vector<std::string>{"model.zuv", "model.sti"}, 256, "names", status);
    qvrew(unit, status);
  }
};

}  // namespace yarv::test

#include "cmdfile/menus/log_start.h"
#include "cmdfile/options/statement_groups.h"
#include "cmdfile/statement_access.h"
#include "files/files.h"
#include "frame/common/mslave.h"

namespace yarv::option_statements {

namespace {

// "yes" stands for the name of the Command file with ".log".
std::string log_file_name(std::string name, char mode, StepwiseRoutine& routine) {
  const CommandFileRoot command_file = zgcmrt();
  routine.call(qvreps, "cmf", command_file.found, command_file.root, name);
  if (!routine.ok() || !icceq2(name, "yes") || mslave::isslave) return name;
  if (!command_file.found) {
    routine.refuse(R"(E-"Log=yes" problem)", R"(\n \%\% "log %t = yes ;" statement not allowed\n%s)",
                   mode == 'b' ? "file" : "only",
                   R"(    because Command file name does not end with ".CMF".)");
    return name;
  }
  // The root is the Command file's name less ".cmf", and that name has at most 512 characters: the LOG file's
  // name fits in 512 characters without a cut.
  return concat(command_file.root, ".log");
}

}  // namespace

void read_log_file(RunOptions& options, const OptionContext& context, StepwiseRoutine& routine) {
  // The name of "log file" is the LOG file's name at once; that of "log only" once it is chosen.
  const std::optional<std::string> with_terminal = word_value("log file", routine.status);
  // Two descriptions of the lookup disagree on what it leaves in the name when there is no statement: blanks,
  // or the name as it was. We keep the name as it was, as for every absent statement, since it may be the
  // command line's LOG. A refused statement (a repetition) leaves it as well: the run then stops, and nothing
  // reads the name after these statements, since the command line's LOG, if any, was opened before them.
  if (with_terminal) qvbas1::logfil = *with_terminal;
  const std::optional<std::string> log_only = word_value("log only", routine.status);
  // A refused statement ends the group, in a servant too, whose own LOG file is then not taken up.
  if (!routine.ok()) return;
  if (with_terminal && log_only) {
    return routine.refuse(unexpected_input, R"(\n "LOG FILE =" and "LOG ONLY =" cannot both occur.)");
  }
  char mode = 'b';
  if (mslave::isslave) {
    qvbas1::logfil = mslave::thisslavelogfile;
  } else if (!with_terminal) {
    if (!log_only) return;
    mode = 'l';
    qvbas1::logfil = *log_only;
  }
  if (!options.temporary_log && qvlog().mode != 'n') {
    return routine.refuse("E-Log command invalid", R"(\n \%\% LOG file command invalid since a %s.)",
                          "log file is already open.");
  }

  const int unit = routine.call(new_unit, "LOGUN");
  routine.say(mode == 'b' ? R"(\n (Writing output to log file, and also to the terminal.))"
                          : R"(\n (Writing output to log file only.))");
  qvbas1::logfil = log_file_name(qvbas1::logfil, mode, routine);
  if (!routine.call(opflpn, unit, qvbas1::logfil, "nwk", "formatted")) {
    return routine.fail("E-Unable to open log file");
  }
  start_log(unit, mode, options.temporary_log, context.program_identification, routine);
}

}  // namespace yarv::option_statements

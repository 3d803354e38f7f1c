// The checks that the program, its library and the two Auxiliary files belong together.
#include "exprs/exprs.h"
#include "modeldesc/auxiliary_files.h"
#include "modeldesc/internal/table_reader.h"

namespace yarv {
namespace {

constexpr std::string_view kGeneratedProgram = "program's source file";

void check_code_generation(TableReader& table) {
  const Routine& routine = table.routine();
  const std::string generation = table.text("90CD", 1);
  if (!table.ok() || generation == "y") return;
  // Any other letter is the mark of a damaged Table file, reported as such rather than as an internal error
  // of the program.
  if (generation != "n") return refuse_damaged_files(routine, "E-Unexpected CH90CD");
  routine.say(
      R"(\n \%\% Zuvel wrote code of the earlier generation for this program,\n    but it was linked with the libraries of the current one.)");
  if (!routine.failed()) routine.fail("E-Earlier-generation code linked with current libraries");
}

void refuse_release(const Routine& routine, int release) {
  routine.say(
      R"(\n \%\% The Zuvel which wrote this Zuvel-generated %t\n  was from a different Morvane release than)",
      kGeneratedProgram);
  routine.say(
      R"(   the Morvane libraries used to make this executable\n    version (.EXE file) of the ZG-program.)");
  routine.say("  [Zuvel Release number=%i, %t Library Release number=%i.]", release, "ZG-program",
              library_release);
  routine.say(
      R"(\n Please run Zuvel and then Compile and Link (LZG) again,\n  ensuring that you use the same release of %t.\n)",
      "Morvane for each of these steps");
  if (!routine.failed()) routine.fail("E-Zuvel and libraries from different Morvane releases");
}

void refuse_compiler(const Routine& routine, std::string_view compiler) {
  routine.say(R"(\n \%\% The Zuvel which wrote this Zuvel-generated %t\n  was built with compiler %t)",
              kGeneratedProgram, compiler);
  routine.say(R"(  but this Zuvel-generated program EXE was built with\n  compiler %t.)", qvccmp());
  routine.say(
      R"(\n Please run Zuvel and then Compile and Link (LZG) again,\n  ensuring that you use the same compiler %t.\n)",
      "for each of these steps");
  if (!routine.failed()) routine.fail("E-Zuvel and EXE built with different compilers");
}

void check_creation_times(std::string_view axs_created, int axtun, std::string_view program_created,
                          const Routine& routine) {
  Status& status = routine.status();
  routine.say("[This ZG-program was created by Zuvel %t.]", program_created);
  if (routine.failed()) return;
  // The time is read with the run's echo of headers; only the code generation is read without it.
  TextArray time;
  if (!time.try_allocate(1, 40)) return fail_allocation(routine);
  getcvc(axtun, "DTXT", time, 1, 1, 40, status);
  if (routine.failed()) return;
  const std::string axt_created(trimmed(time[0]));
  if (!same_text(axs_created, axt_created)) {
    routine.say(
        R"(\n \%\% Auxiliary files were created at different times.\n AXS file was created %t while\n AXT was created %t.)",
        axs_created, axt_created);
    if (routine.failed()) return;
    return routine.fail("E-AX date problem");
  }
  if (!same_text(program_created, axs_created)) {
    routine.say(
        R"(\n \%\% Program and Auxiliary files were created at different times.\n Program was created %t )"
        R"(while\n AXS,AXT files were created %t.)",
        program_created, axs_created);
    if (routine.failed()) return;
    return routine.fail("E-PG date problem");
  }
  TableReader table(axtun, routine);
  check_code_generation(table);
}

void check_release_and_compiler(int axtun, const Routine& routine) {
  // Headers whose names begin with "XX" are never echoed, so reading them without the echo changes nothing.
  TableReader table(axtun, routine);
  Array<int> writer;
  if (!writer.try_allocate({2})) return fail_allocation(routine);
  table.integers("XXPR", writer, 2);
  if (!table.ok()) return;
  if (writer(2) != library_release) return refuse_release(routine, writer(2));
  const std::string compiler = table.text("XXCP", 6);
  if (table.ok() && !same_text(compiler, qvccmp())) refuse_compiler(routine, compiler);
}

}  // namespace

void zgcaxd(std::string_view axs_created, int axtun, std::string_view program_created, Status& status) {
  const Routine routine("ZGCAXD", status);
  // The texts read and the messages are strings: a lack of memory for one is this routine's allocation
  // failure, with its report and its trace.
  with_work_arrays(routine, [&] { check_creation_times(axs_created, axtun, program_created, routine); });
}

void zgcgrn(int axtun, Status& status) {
  const Routine routine("ZGCGRN", status);
  // The same holds for the release, the compiler and the messages.
  with_work_arrays(routine, [&] { check_release_and_compiler(axtun, routine); });
}

}  // namespace yarv

// Damages the files that a later run reads its closure or its equation system from, and reads them back as
// that run does: Environment, LU and Solution files through the choice of economic environment, Equations
// files through rdneq and, when their counts fit the model, rdeq4. Half the samples lack their checksums, as
// files of an older program do, so that the damage reaches the readers behind the checksum test.
#include "frame/common/zgmnz.h"
#include "solve/solve.h"
#include "tests/closure/closure_run.h"
#include "tests/fuzz/damaged_files.h"

namespace yarv::test::fuzz {
namespace {

using namespace dqinc1;

enum class Kind { closure, equations };

struct Sample {
  Kind kind;
  std::string file;       // its name in the run's folder
  std::string statement;  // what takes the closure from it
  Records records;
};

constexpr std::string_view kSwapped = "exogenous y t w q(SUB,REG) ; rest endogenous ; swap y(\"r2\") = p 1 ;\n";
constexpr int kStoreRoom = 100;

// The Solution file of a closure: the condensed variables among all of the model's, a backsolved one between.
std::string solution_file() {
  Status status;
  const int unit = new_unit("TEST", status);
  opflpn(unit, "old.sl4", "new", "unformatted", status);
  FixedText<2> type = "ha";
  qvflwt("wr", unit, type, status);
  put_strings(unit, "VCNM", std::vector<std::string>{"p", "q", "b", "y", "o", "t", "w"}, 15, "All variables",
              status);
  put_strings(unit, "VCS0", std::vector<std::string>{"c", "c", "b", "c", "o", "c", "c"}, 1, "Statuses", status);
  const std::vector<FixedText<15>> names{"p", "q", "b", "y", "t", "w"};
  wrvars(unit, "ha", 'b', names, std::vector<int>{6, 6, 2, 2, 3, 1}, status);
  wmodel(unit, "ha", {"MOD", 3, "an identifier"}, status);
  wrptr(unit, "OREX", "ha", "Exogenous components", 6, std::vector<int>{0, 4, 0, 2, 3, 1}, 4,
        std::vector<int>{1, 3, 4, 6}, status);
  close_and_free(unit, "keep", status);
  require(!status.failed(), "a sound Solution file can be written");
  return read_file("old.sl4");
}

// Every column and row of the small model has an entry.
void fill_store() {
  Status status;
  zgmnz::allmnz2("p", kStoreRoom, kStoreRoom, kStoreRoom, status);
  int k = 0;
  for (int column = totcol; column >= 1; --column) {
    const int row = (column * 5) % totrow + 1;
    ++k;
    zgmnz::eqrow(k) = row;
    zgmnz::eqcol(k) = column;
    zgmnz::eqcoef(k) = -1.0f / static_cast<float>(column);
  }
  zgmnz::eqnz = k;
  require(!status.failed(), "the store can be filled");
}

std::string equations_file(std::string_view write_type) {
  ClosureRun run("cpu = yes ;");
  qvbas1::programeqfilewritetype = write_type;
  fill_store();
  zgun1.eqsun = new_unit("EQSUN", run.status);
  opflpn(zgun1.eqsun, "eqs.eq4", "new", "unformatted", run.status);
  FixedText<2> type = write_type;
  qvflwt("wr", zgun1.eqsun, type, run.status);
  zgoreq(run.status);
  close_and_free(zgun1.eqsun, "keep", run.status);
  require(!run.status.failed(), "a sound Equations file can be written");
  return read_file("eqs.eq4");
}

std::vector<Sample> sound_files() {
  std::vector<Sample> samples;
  for (const std::string_view write_type : {"ha", "4b"}) {
    {
      ClosureRun run(concat(kSwapped, "save environment file old ;\n"));
      qvbas1::programenvfilewritetype = write_type;
      run.read_closure();
      require(!run.status.failed(), "a sound Environment file can be written");
      samples.push_back({Kind::closure, "old.en4", "take closure from environment file old ;",
                         split_into_records(read_file("old.en4"))});
    }
    {
      // The closure part of an LU file, sealed as it is once the factors follow.
      ClosureRun run(concat(kSwapped, "save lu file old ;\n"));
      qvbas1::programenvfilewritetype = write_type;
      pgdsim = true;
      run.read_closure();
      write_header_checksums(zgun1.saveun, run.status);
      clseq(zgun1.saveun, "keep", run.status);
      require(!run.status.failed(), "a sound LU file can be written");
      samples.push_back({Kind::closure, "old.lu4", "take closure from lu file old ;",
                         split_into_records(read_file("old.lu4"))});
    }
    samples.push_back({Kind::equations, "eqs.eq4", "cpu = yes ;", split_into_records(equations_file(write_type))});
  }
  {
    const Sandbox sandbox;
    samples.push_back(
        {Kind::closure, "old.sl4", "take closure from solution file old ;", split_into_records(solution_file())});
  }
  // The same without their checksums.
  const std::size_t sealed = samples.size();
  for (std::size_t i = 0; i < sealed; ++i) {
    Sample old = samples[i];
    const auto checksums = std::find(old.records.begin(), old.records.end(), std::string(checksum_header));
    if (checksums == old.records.end()) continue;
    old.records.erase(checksums, old.records.end());
    samples.push_back(std::move(old));
  }
  return samples;
}

// True when the run took the file.
bool read_back(const Sample& sample, const std::string& bytes) {
  ClosureRun run(sample.statement);
  write_file(sample.file, bytes);
  if (sample.kind == Kind::closure) {
    run.read_closure();
  } else {
    zgmnz::allmnz2("p", kStoreRoom, kStoreRoom, kStoreRoom, run.status);
    zgun1.eqsun = new_unit("EQSUN", run.status);
    if (opflpn(zgun1.eqsun, sample.file, "old", "unformatted", run.status)) {
      check_header_checksums(zgun1.eqsun, "Equations", run.status);
      // As the run does, the counts are compared with the model's before the system is read.
      const EquationsFileCounts counts = run.status.failed() ? EquationsFileCounts{} : rdneq(zgun1.eqsun, run.status);
      const bool fits = counts.variables == numcvc && counts.rows == totrow && counts.nonzeros <= kStoreRoom;
      if (!run.status.failed() && fits) rdeq4(zgun1.eqsun, run.status);
      if (!run.status.failed() && !fits) run.status = "E-Eq file not compatible with Auxiliary files";
    }
  }
  if (qvbas1::qvinternalerroroccurred && std::getenv("YARV_FUZZ_SHOW")) std::fputs(run.terminal().c_str(), stderr);
  require_no_internal_error();  // before the run resets the state
  return !run.status.failed();
}

}  // namespace
}  // namespace yarv::test::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarv::test::fuzz;
  static const std::vector<Sample> samples = sound_files();
  const Input input(data, size);
  const Sample& sample = samples[input.sample % samples.size()];
  const bool break_framing = input.treatment % 16 == 1;
  const std::string bytes = break_framing ? input.damaged(framed(sample.records)) : framed(input.damaged(sample.records));
  require(read_back(sample, bytes) || !input.edits.empty(), "a sound file is accepted");
  return 0;
}

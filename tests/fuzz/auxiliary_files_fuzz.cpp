// Damages the Auxiliary Statement or Table file of a sound toy model and takes the run through its start-up.
#include "tests/fuzz/damaged_files.h"
#include "tests/modeldesc/toy_start.h"
#include "tests/support/sandbox.h"

namespace yarv::test::fuzz {
namespace {

// Sets of each kind, a subset, coefficients, variables, equations, statements and files.
aux::ToyModel toy_model() {
  return {.sets = {{"REG", {"usa", "eu"}},
                   aux::read_set("COMM", 1, "H1"),
                   {"TIME", {"now"}},
                   aux::expression_set("ALL", {1, -3, -21}, {"row"})},
          .subsets = {{1, 4}},
          .coefficients = {{"A", {1, 2}}, {"B"}, {"C", {3}}},
          .variables = {{"x", {1}, {1, 3}}, {"y", {2, 1}, {2}}},
          .equations = {{"E_x", {1}}, {"E_y", {2, 1}}},
          .statements = {{"fm", {2, 1}}, {"rd", {3, -1}}, {"fm", {1}}, {"rd", {1}}, {"wr", {2}}},
          .files = {{"DATA"}, {"OUT", "new"}}};
}

struct AuxiliaryFiles {
  Records statements, tables;  // of toy.axs and toy.axt
};

AuxiliaryFiles sound_files() {
  const Sandbox sandbox;
  toy_model().write("toy");
  AuxiliaryFiles files{split_into_records(read_file("toy.axs")), split_into_records(read_file("toy.axt"))};
  require(framed(files.statements) == read_file("toy.axs") && framed(files.tables) == read_file("toy.axt"),
          "the Auxiliary files are made of records");
  return files;
}

// True when the run got through its start-up.
bool start_up(const std::string& statements, const std::string& tables) {
  const Sandbox sandbox;
  write_file("toy.axs", statements);
  write_file("toy.axt", tables);
  AxsStart axs;
  ExtraStatementCounts extras;
  int nucs = 0;
  Status status;
  const bool started = start_from_auxiliary_files("toy", axs, extras, nucs, status);
  require_no_internal_error();  // before the sandbox resets the state
  return started;
}

}  // namespace
}  // namespace yarv::test::fuzz

// The first byte chooses the file that is damaged; with a treatment of 1 the edits may break its framing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarv::test::fuzz;
  static const AuxiliaryFiles files = sound_files();
  const Input input(data, size);
  const bool break_framing = input.treatment % 16 == 1;
  const auto damaged = [&](const Records& records) {
    return break_framing ? input.damaged(framed(records)) : framed(input.damaged(records));
  };
  const bool statements_damaged = input.sample % 2 == 0;
  const bool started = statements_damaged ? start_up(damaged(files.statements), framed(files.tables))
                                          : start_up(framed(files.statements), damaged(files.tables));
  require(started || !input.edits.empty(), "sound Auxiliary files are accepted");
  return 0;
}

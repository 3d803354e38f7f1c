// The model headers are written from the texts where they stand, and read into the model information as the
// reader's own work: a refusal of memory the size of one of their texts, or of the list of the three strings
// of MODL, does not come out of the writer or the reader as an exception.
#include <new>
#include <string>
#include <vector>

#include "closure/model_headers.h"
#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// An identifier of the full 60 characters, far longer than a text held without memory of its own.
constexpr std::string_view kIdentifier = "Identifier of the model, as long as the header has room for.";
static_assert(kIdentifier.size() == 60);

int open_file(std::string_view status_word, std::string_view write_type, Status& status) {
  const int unit = new_unit("TEST", status);
  opflpn(unit, "model.x", status_word, "unformatted", status);
  if (status_word == "new") {
    FixedText<2> type = write_type;
    qvflwt("wr", unit, type, status);
  }
  return unit;
}

TEST(ModelHeadersMemory, TheWritersNeedNoCopiesOfTheTexts) {
  const std::vector<FixedText<15>> names{"p", "q"};
  const std::vector<int> sizes{2, 4};
  const struct {
    std::string_view write_type;
    std::size_t refused;
    bool variables;  // VARS with the long name of kind 'b', else MODL
  } cases[] = {{"ha", 3 * sizeof(std::string), false},
               {"ha", kIdentifier.size() + 1, false},
               {"4b", kIdentifier.size() + 1, false},
               {"ha", std::string_view("Names of the variables (condensed+backsolved)").size() + 16, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.write_type << " " << c.refused << " " << c.variables);
    ClosureRun run("cpu = yes ;");
    dqinc1::model = "MODNAME";
    dqinc1::vers = 12;
    dqinc1::modid = kIdentifier;
    const int unit = open_file("new", c.write_type, run.status);
    ASSERT_EQ(run.status.text(), "");
    const allocations::Refusal refusal = allocations::refuse_allocation(c.refused, [&] {
      if (c.variables) {
        wrvars(unit, c.write_type, 'b', names, sizes, run.status);
      } else {
        wmodel(unit, c.write_type, run.status);
      }
    });
    EXPECT_FALSE(refusal.thrown);
    Status closing;
    close_and_free(unit, "keep", closing);
    if (c.variables) {
      // The size is that of a text made for the long name; the writer of the header makes one of that size
      // for its own work later, and reports the refusal itself, with the trace of the writer of VARS.
      EXPECT_EQ(run.status.text(), "E-Insufficient memory");
      const std::vector<std::string> traced = traced_routines(run.terminal());
      ASSERT_FALSE(traced.empty());
      EXPECT_EQ(traced.back(), "WRVARS");
      continue;
    }
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    const int in = open_file("old", c.write_type, run.status);
    const ModelIdentity identity = rmodel(in, run.status);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(identity.model, "MODNAME");
    EXPECT_EQ(identity.vers, 12);
    EXPECT_EQ(identity.modid, kIdentifier);
    close_and_free(in, "keep", run.status);
  }
}

TEST(ModelHeadersMemory, WithoutRoomForTheIdentifierTheReaderFailsWithItsTrace) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    ClosureRun run("cpu = yes ;");
    const int unit = open_file("new", write_type, run.status);
    wmodel(unit, write_type, {"MODNAME", 12, std::string(kIdentifier)}, run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const int in = open_file("old", write_type, run.status);
    run.take_terminal();
    ModelIdentity identity;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(kIdentifier.size() + 1, [&] { identity = rmodel(in, run.status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"RMODEL"})) << shown;
    EXPECT_EQ(identity.modid, "");
    run.status.clear();
    close_and_free(in, "keep", run.status);
  }
}

// The lines of the model information are made on the heap as they are written: each refusal is the printer's
// own allocation failure, with its trace line once.
TEST(ModelHeadersMemory, EveryAllocationOfThePrintedModelInformationIsThePrintersOwnFailure) {
  const ModelIdentity identity{"MODNAME", 12, std::string(kIdentifier)};
  int refused = 0;
  for (std::size_t size = 1; size <= 400; ++size) {
    ClosureRun run("cpu = yes ;");
    run.take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { tmodel(identity, run.status); });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    const std::string shown = run.terminal();
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: TMODEL)"), 1) << shown;
  }
  EXPECT_GT(refused, 0);
}

// The readers and writers of MODL and VARS, run with each allocation of 1 to 512 bytes refused in turn, on
// sound headers of both write types and on headers that the readers refuse (a version that is no number,
// names of another width): each refusal is the allocation failure of the routine, traced once by it, and
// nothing comes out of them as std::bad_alloc.
TEST(ModelHeadersMemory, EveryAllocationOfTheReadersAndWritersIsTheirOwnFailure) {
  const std::vector<FixedText<15>> names{"p", "q"};
  const std::vector<int> sizes{2, 4};
  const struct {
    const char* name;
    std::string_view write_type;
    std::string_view routine;  // the routine run under refusals
    std::string_view reason;   // its status when nothing is refused
  } cases[] = {
      {"MODL written in ha", "ha", "WMODEL", ""},
      {"MODL written in 4b", "4b", "WMODEL", ""},
      {"VARS written in ha", "ha", "WRVARS", ""},
      {"VARS written in 4b", "4b", "WRVARS", ""},
      {"MODL read in ha", "ha", "RMODEL", ""},
      {"MODL read in 4b", "4b", "RMODEL", ""},
      {"VARS read in ha", "ha", "RDVARS", ""},
      {"VARS read in 4b", "4b", "RDVARS", ""},
      {"a version that is no number", "ha", "RMODEL", "E-Problem getting model version number"},
      {"names of another width", "ha", "RDVARS", "E-NCRead/LLVC problem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool reading = c.routine == "RMODEL" || c.routine == "RDVARS";
    int refused = 0;
    for (std::size_t size = 0; size <= 512; ++size) {
      ClosureRun run("cpu = yes ;");
      const int unit = open_file("new", c.write_type, run.status);
      if (reading) {
        if (c.reason == "E-Problem getting model version number") {
          std::vector<FixedText<60>> texts{"MODNAME", "twelve", "ID"};
          putcv(unit, "MODL", ConstTexts(texts), 1, 3, 60, "Model", run.status);
        } else if (c.reason == "E-NCRead/LLVC problem") {
          std::vector<FixedText<12>> texts{"p", "q"};
          putcv(unit, "VARS", ConstTexts(texts), 1, 2, 12, "Names", run.status);
          putiv(unit, "VNCP", sizes, 1, {2, 1}, "Sizes", run.status);
        } else {
          wmodel(unit, c.write_type, {"MODNAME", 12, std::string(kIdentifier)}, run.status);
          wrvars(unit, c.write_type, 'b', names, sizes, run.status);
        }
        close_and_free(unit, "keep", run.status);
        ASSERT_EQ(run.status.text(), "") << run.terminal();
      }
      const int in = reading ? open_file("old", c.write_type, run.status) : unit;
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      run.take_terminal();
      const ModelIdentity identity{"MODNAME", 12, std::string(kIdentifier)};
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        if (c.routine == "WMODEL") wmodel(in, c.write_type, identity, run.status);
        if (c.routine == "WRVARS") wrvars(in, c.write_type, 'b', names, sizes, run.status);
        if (c.routine == "RMODEL") rmodel(in, run.status);
        if (c.routine == "RDVARS") rdvars(in, "", 10, "NUMCVC", run.status);
      });
      SCOPED_TRACE(size);
      const std::string shown = run.terminal();
      EXPECT_FALSE(refusal.thrown) << shown;
      if (size == 0) {
        EXPECT_EQ(run.status.text(), c.reason) << shown;
      } else if (refusal.used && run.status.failed() && run.status.text() != c.reason) {
        ++refused;
        EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
        EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << shown;
      }
      Status closing;
      close_and_free(in, "keep", closing);
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test

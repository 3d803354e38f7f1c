// The Equations file: written from the store, checked, and read back bit for bit in both write types.
#include <algorithm>
#include <bit>
#include <functional>
#include <cmath>
#include <filesystem>
#include <tuple>

#include "closure/internal/header_writes.h"
#include "frame/common/zgmnz.h"
#include "solve/solve.h"
#include "tests/closure/closure_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

// Writes the variables of the model's tables, with their numbers of components, as a closure does.
void write_model_variables(int unit, std::string_view write_type, Status& status) {
  std::vector<FixedText<15>> names;
  std::vector<int> components;
  for (int v = 1; v <= numcvc; ++v) {
    names.push_back(cvcnam(v));
    components.push_back(cvcncp(v));
  }
  wrvars(unit, write_type, 'c', names, components, status);
}

struct Entry {
  int row, column;
  float value;
};

using Stored = std::vector<std::tuple<int, int, std::uint32_t>>;  // column, row, value bits

// Puts the entries into the store in the order given.
void fill_store(const std::vector<Entry>& entries, Status& status) {
  zgmnz::allmnz2("p", 100, 100, 100, status);
  int k = 0;
  for (const Entry& e : entries) {
    ++k;
    zgmnz::eqrow(k) = e.row;
    zgmnz::eqcol(k) = e.column;
    zgmnz::eqcoef(k) = e.value;
  }
  zgmnz::eqnz = k;
}

Stored store_contents() {
  Stored stored;
  for (int k = 1; k <= zgmnz::eqnz; ++k)
    stored.emplace_back(zgmnz::eqcol(k), zgmnz::eqrow(k), std::bit_cast<std::uint32_t>(zgmnz::eqcoef(k)));
  return stored;
}

std::vector<int> column_pointers() { return {dqinc5::colptr.begin(), dqinc5::colptr.begin() + totcol + 1}; }

// Every row and every column has an entry; the values are awkward ones, given in no particular order.
std::vector<Entry> full_matrix() {
  std::vector<Entry> entries;
  for (int column = totcol; column >= 1; --column) {
    const int row = (column * 5) % totrow + 1;
    entries.push_back({row, column, column % 3 == 0 ? 1e-40f : -1.0f / static_cast<float>(column)});
    if (column % 4 == 0) entries.push_back({(row + 3) % totrow + 1, column, std::nanf("7")});
    if (column % 5 == 0) entries.push_back({(row + 1) % totrow + 1, column, -0.0f});
  }
  return entries;
}

int open_equations_file(std::string_view name, std::string_view status_word, std::string_view write_type,
                        Status& status) {
  zgun1.eqsun = new_unit("EQSUN", status);
  opflpn(zgun1.eqsun, name, status_word, "unformatted", status);
  if (status_word == "new") {
    FixedText<2> type = write_type;
    qvflwt("wr", zgun1.eqsun, type, status);
  }
  return zgun1.eqsun;
}

TEST(EquationsFile, ComesBackBitForBitInBothWriteTypes) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    Stored written;
    std::vector<int> pointers;
    std::string bytes;
    {
      ClosureRun run("cpu = yes ;");
      qvbas1::programeqfilewritetype = write_type;
      fill_store(full_matrix(), run.status);
      const int unit = open_equations_file("eqs.eq4", "new", write_type, run.status);
      zgoreq(run.status);
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      EXPECT_THAT(run.terminal(), HasSubstr("total number of nonzero entries is 25."));
      EXPECT_THAT(run.terminal(), Not(HasSubstr("PROBLEM")));
      EXPECT_TRUE(zglg1.equations_complete);
      written = store_contents();
      pointers = column_pointers();
      EXPECT_TRUE(std::is_sorted(written.begin(), written.end(), [](const auto& a, const auto& b) {
        return std::get<0>(a) < std::get<0>(b);
      }));
      close_and_free(unit, "keep", run.status);
      bytes = read_file("eqs.eq4");
      // A second Equations file in one run is a fault of the program.
      zgoreq(run.status);
      EXPECT_EQ(run.status.text(), "E-Equations file written twice");
    }
    ClosureRun run("cpu = yes ;");
    write_file("eqs.eq4", bytes);
    zgmnz::allmnz2("p", 100, 100, 100, run.status);
    const int unit = open_equations_file("eqs.eq4", "old", write_type, run.status);
    const EquationsFileCounts counts = rdneq(unit, run.status);
    EXPECT_EQ(counts.variables, numcvc);
    EXPECT_EQ(counts.rows, 8);
    EXPECT_EQ(counts.columns, 18);
    EXPECT_EQ(counts.nonzeros, 25);
    rdeq4(unit, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr("The model has 18 variables and 8 equations."));
    EXPECT_EQ(store_contents(), written);
    EXPECT_EQ(column_pointers(), pointers);
    close_and_free(unit, "keep", run.status);
  }
}

// Once the writing of the system has begun, a lack of memory anywhere in it (its messages, the check of the
// matrix, its headers, the variable types and the checksums of the file) is the writer's allocation failure:
// the Equations file begun is deleted, as after a failed write, and the failure named once.
TEST(EquationsFile, EveryAllocationOfTheSystemsWritingDeletesTheFile) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    int refused = 0;
    for (std::size_t size = 1; size <= 600; ++size) {
      ClosureRun run("cpu = yes ;");
      qvbas1::programeqfilewritetype = write_type;
      fill_store(full_matrix(), run.status);
      const int unit = open_equations_file("eqs.eq4", "new", write_type, run.status);
      ASSERT_EQ(run.status.text(), "");
      run.take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgoreq(run.status); });
      const std::string shown = run.terminal();
      Status closing;
      if (connection(unit) != nullptr) close_and_free(unit, "keep", closing);
      // The model information before the system is written by routines of its own, whose failures their
      // caller takes.
      if (!refusal.used || shown.find("(Writing the Equations file.)") == std::string::npos) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << shown;
      EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGOREQ)"), 1) << shown;
      EXPECT_THAT(shown, HasSubstr(" (Equations file deleted.)")) << shown;
      EXPECT_FALSE(file_exists("eqs.eq4"));
      EXPECT_FALSE(zglg1.equations_complete);
    }
    EXPECT_GT(refused, 0);
  }
}

// Before the system, the model information at the head of the file (sets, variables, equations and subsets) is
// written by routines of its own, whose failures the caller of the writer traces. A lack of memory in one of
// them, whatever allocation it is (the header writers' descriptions and texts among them), is the allocation
// failure of the routine that made it, named once in a trace that ends with the writer of that information;
// nothing leaves the writer of the file by the exception.
TEST(EquationsFile, EveryAllocationOfTheModelInformationIsItsWritersOwnFailure) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    int refused = 0;
    for (std::size_t size = 1; size <= 600; ++size) {
      ClosureRun run("cpu = yes ;");
      qvbas1::programeqfilewritetype = write_type;
      fill_store(full_matrix(), run.status);
      const int unit = open_equations_file("eqs.eq4", "new", write_type, run.status);
      ASSERT_EQ(run.status.text(), "");
      run.take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgoreq(run.status); });
      const std::string shown = run.terminal();
      Status closing;
      if (connection(unit) != nullptr) close_and_free(unit, "keep", closing);
      if (!refusal.used || shown.find("(Writing the Equations file.)") != std::string::npos) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << shown;
      EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
      const std::vector<std::string> trace = traced_routines(shown);
      ASSERT_FALSE(trace.empty()) << shown;
      EXPECT_THAT(trace.back(), testing::AnyOf("WRSTS", "WRSTEL", "ZGWCVA", "ZGWCEI", "WRSSMP")) << shown;
      EXPECT_EQ(std::count(trace.begin(), trace.end(), trace.front()), 1) << shown;
      EXPECT_FALSE(zglg1.equations_complete);
    }
    EXPECT_GT(refused, 0);
  }
}

// The line on the model's size that cannot be written ends the reading there, with its trace line once: no
// entries are looked for on the file after it, in either write type.
TEST(EquationsFile, TheReadingEndsAtTheLineOnTheModelsSizeThatCannotBeWritten) {
  const std::string_view line = " The model has 18 variables and 8 equations.";
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    std::string bytes;
    {
      ClosureRun run("cpu = yes ;");
      qvbas1::programeqfilewritetype = write_type;
      fill_store(full_matrix(), run.status);
      const int unit = open_equations_file("eqs.eq4", "new", write_type, run.status);
      zgoreq(run.status);
      close_and_free(unit, "keep", run.status);
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      bytes = read_file("eqs.eq4");
    }
    const auto read = [&](ClosureRun& run, const std::function<void(int)>& within) {
      write_file("eqs.eq4", bytes);
      zgmnz::allmnz2("p", 100, 100, 100, run.status);
      const int unit = open_equations_file("eqs.eq4", "old", write_type, run.status);
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      within(unit);
      Status own;
      close_and_free(unit, "keep", own);
    };
    std::int64_t room = -1;
    {
      ClosureRun sound("cpu = yes ;");
      read(sound, [&](int unit) {
        room = room_halfway_into(line, [&] { rdeq4(unit, sound.status); }, sound.status);
      });
    }
    ASSERT_GE(room, 0);
    ClosureRun run("cpu = yes ;");
    read(run, [&](int unit) {
      const NearlyFullLog full(room, run.status);
      ASSERT_FALSE(run.status.failed()) << run.status.text();
      rdeq4(unit, run.status);
    });
    const std::string shown = run.terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, run.status, line);
    expect_traced_last_and_once(routines, "RDEQ4", shown);
    EXPECT_THAT(routines, ElementsAre("QVTOW", "QVTOG", "RDEQ4")) << shown;
  }
}

// What rdneq finds of the model on a whole Equations file: 5 variables (the largest of 6 components), 3 sets
// with 7 element names, a subset with its 2 mapped positions, 2 equation blocks over 3 argument sets.
TEST(EquationsFile, TellsWhatModelItWasWrittenFor) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    ClosureRun run("cpu = yes ;");
    qvbas1::programeqfilewritetype = write_type;
    fill_store(full_matrix(), run.status);
    int unit = open_equations_file("eqs.eq4", "new", write_type, run.status);
    zgoreq(run.status);
    close_and_free(unit, "keep", run.status);
    unit = open_equations_file("eqs.eq4", "old", write_type, run.status);
    const EquationsFileCounts counts = rdneq(unit, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const ModelInformationCounts& model = counts.model;
    EXPECT_EQ(model.variables, 5);
    EXPECT_EQ(model.largest_variable, 6);
    EXPECT_EQ(model.argument_sets, 6);
    EXPECT_TRUE(model.sets_found);
    EXPECT_EQ(model.sets, 3);
    EXPECT_TRUE(model.element_list);
    EXPECT_EQ(model.element_names, 7);
    EXPECT_TRUE(model.variable_labels);
    EXPECT_TRUE(model.subsets_found);
    EXPECT_EQ(model.subset_amount, 1);
    EXPECT_EQ(model.subset_mappings, 2);
    EXPECT_EQ(counts.equation_names, 2);
    EXPECT_EQ(counts.equation_arguments, 3);
    EXPECT_TRUE(counts.equation_labels);
    close_and_free(unit, "keep", run.status);
  }
}

// A file with the variables and sets only: the sets are counted but not read without their element list, and
// on a "4b" file the argument sets and equation blocks may be missing.
TEST(EquationsFile, ModelInformationThatIsMissingIsCountedAsAbsent) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    ClosureRun run("cpu = yes ;");
    int unit = open_equations_file("part.eq4", "new", write_type, run.status);
    write_model_variables(unit, write_type, run.status);
    wrsts(unit, write_type, true, false, run.status);
    if (write_type == "ha") zgwcva('c', unit, write_type, false, run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    unit = open_equations_file("part.eq4", "old", write_type, run.status);
    const ModelInformationCounts model = rdneqsl(unit, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(model.variables, 5);
    EXPECT_TRUE(model.sets_found);
    EXPECT_EQ(model.sets, 3);
    EXPECT_FALSE(model.element_list);
    EXPECT_EQ(model.element_names, 0);
    EXPECT_EQ(model.argument_sets, write_type == "ha" ? 6 : -1);
    EXPECT_EQ(model.variable_labels, write_type == "ha");
    EXPECT_FALSE(model.subsets_found);
    EXPECT_EQ(model.subset_amount, -1);
    close_and_free(unit, "keep", run.status);
  }
}

// A "4b" file whose set sizes or labels are not one per set name is refused with the check's report, as a
// damaged file and not as a fault of the program.
TEST(EquationsFile, SetSizesOrLabelsNotOnePerSetAreRefusedWithTheCheck) {
  struct Case {
    int sizes, labels;
    std::string_view code;
  };
  for (const Case& c : {Case{2, 3, "E 1 110"}, Case{3, 2, "E 1 120"}}) {
    SCOPED_TRACE(c.code);
    ClosureRun run("cpu = yes ;");
    int unit = open_equations_file("sets.eq4", "new", "4b", run.status);
    write_model_variables(unit, "4b", run.status);
    {
      const Routine writer("TEST", run.status);
      using closure_internal::write_integers;
      using closure_internal::write_strings;
      const std::vector<std::string> set_names{"REG", "COM", "SUB"};
      write_strings(unit, "4b", "STNM", "STNM", set_names, 12, "names", writer);
      write_integers(unit, "4b", "SSZ ", "STSZ", std::vector<int>(static_cast<std::size_t>(c.sizes), 2),
                     "sizes", writer);
      write_strings(unit, "4b", "STLB", "STLB", std::vector<std::string>(static_cast<std::size_t>(c.labels), "x"),
                    80, "labels", writer);
      write_strings(unit, "4b", "ELST", "ELST", std::vector<std::string>(3, "k"), 1, "statuses", writer);
    }
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    unit = open_equations_file("sets.eq4", "old", "4b", run.status);
    rdneqsl(unit, run.status);
    EXPECT_EQ(run.status.text(), dcdev(c.code));
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr("Two unequal integers should have been equal."));
    EXPECT_THAT(terminal, HasSubstr("may be damaged"));
    EXPECT_THAT(terminal, HasSubstr("(ERROR RETURN FROM ROUTINE: RDSTS)"));
    EXPECT_THAT(terminal, Not(HasSubstr("internal program error")));
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// What was read before the reader of the sets failed is kept: the number of variables, the sets found no longer
// (the reader of the sets starts by saying they are not read) and the number of set names it read. A "4b" file
// fails at sizes that are not one per name, a "ha" file at names that are not 12 characters long.
TEST(EquationsFile, WhatWasReadBeforeTheSetReaderFailedIsKept) {
  for (const std::string_view write_type : {"4b", "ha"}) {
    SCOPED_TRACE(write_type);
    ClosureRun run("cpu = yes ;");
    int unit = open_equations_file("kept.eq4", "new", write_type, run.status);
    write_model_variables(unit, write_type, run.status);
    {
      const Routine writer("TEST", run.status);
      using closure_internal::write_integers;
      using closure_internal::write_strings;
      const bool ha = write_type == "ha";
      write_strings(unit, write_type, "STNM", "STNM", std::vector<std::string>{"REG", "COM", "SUB"}, ha ? 10 : 12,
                    "names", writer);
      write_integers(unit, write_type, "SSZ ", "STSZ", std::vector<int>(ha ? 3 : 2, 2), "sizes", writer);
      write_strings(unit, write_type, "STLB", "STLB", std::vector<std::string>(3, "x"), 80, "labels", writer);
      write_strings(unit, write_type, "ELST", "ELST", std::vector<std::string>(3, "k"), 1, "statuses", writer);
    }
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    unit = open_equations_file("kept.eq4", "old", write_type, run.status);
    const EquationsFileCounts counts = rdneq(unit, run.status);
    EXPECT_EQ(run.status.text(), write_type == "ha" ? "E-NCRead/LLST problem" : dcdev("E 1 110"));
    EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: RDSTS)"));
    EXPECT_EQ(counts.variables, 5);
    EXPECT_EQ(counts.model.variables, 5);
    EXPECT_FALSE(counts.model.sets_found);
    EXPECT_EQ(counts.model.sets, 3);
    EXPECT_TRUE(counts.model.element_list);
    EXPECT_EQ(counts.model.element_names, 0);
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// On a "4b" file the sizes, labels and element statuses are read into room for one per set name: a header
// with more of them is refused by its reader as a size parameter too small, named, and as the file's fault.
TEST(EquationsFile, SetSizesLabelsOrStatusesBeyondTheSetNamesAreMoreThanTheRoomForThem) {
  struct Case {
    int sizes, labels, statuses;
    std::string_view size_name;
    std::vector<std::string> trace;
  };
  const std::vector<Case> cases{
      {4, 3, 3, "MMNST - local to this routine", {"INCPAR", "R1I1BD", "RDSTS", "RDNEQSL"}},
      {3, 4, 3, "MMNST - local to this routine", {"INCPAR", "R1C1BD", "RDSTS", "RDNEQSL"}},
      {3, 3, 4, "MMNST", {"INCPAR", "R1C1BD", "QVHMEL", "RDNEQSL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace[1] + " " + c.trace[2]);
    ClosureRun run("cpu = yes ;");
    int unit = open_equations_file("beyond.eq4", "new", "4b", run.status);
    write_model_variables(unit, "4b", run.status);
    {
      const Routine writer("TEST", run.status);
      using closure_internal::write_integers;
      using closure_internal::write_strings;
      const auto texts = [](int n, std::string_view text) {
        return std::vector<std::string>(static_cast<std::size_t>(n), std::string(text));
      };
      write_strings(unit, "4b", "STNM", "STNM", std::vector<std::string>{"REG", "COM", "SUB"}, 12, "names",
                    writer);
      write_integers(unit, "4b", "SSZ ", "STSZ", std::vector<int>(static_cast<std::size_t>(c.sizes), 2), "sizes",
                     writer);
      write_strings(unit, "4b", "STLB", "STLB", texts(c.labels, "x"), 80, "labels", writer);
      write_strings(unit, "4b", "ELST", "ELST", texts(c.statuses, "k"), 1, "statuses", writer);
    }
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    unit = open_equations_file("beyond.eq4", "old", "4b", run.status);
    rdneqsl(unit, run.status);
    EXPECT_EQ(run.status.text(), "E-Parameter value problem");
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr(concat("(Parameter problem with '", c.size_name, "'.)")));
    EXPECT_THAT(terminal, HasSubstr("(Current value is 3 but should be at least 4.)"));
    EXPECT_THAT(terminal, HasSubstr("may be damaged"));
    EXPECT_EQ(traced_routines(terminal), c.trace) << terminal;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// A header of the sets whose first data record gives a count below zero is refused by the reader of its amount,
// and the trace names the routine that asked for it: RDSTS for the sizes and labels, QVHMEL for the element
// names (STEL, whose description record is cut short here), then RDNEQSL.
TEST(EquationsFile, ADamagedSetHeaderIsTracedThroughTheRoutineThatReadsIt) {
  struct Case {
    std::string_view damaged;  // the header written damaged
    std::vector<std::string> trace;
  };
  const std::vector<Case> cases{
      {"STSZ", {"RHMD1V2", "RHMD1", "RHMDV2", "RDSTS", "RDNEQSL"}},
      {"STLB", {"RHMD1V2", "RHMD1", "RHMDV2", "RDSTS", "RDNEQSL"}},
      {"STEL", {"HAHMD7", "HAHMD1", "QVHMEL", "RDNEQSL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damaged);
    ClosureRun run("cpu = yes ;");
    int unit = open_equations_file("damaged.eq4", "new", "4b", run.status);
    write_model_variables(unit, "4b", run.status);
    {
      const Routine writer("TEST", run.status);
      using closure_internal::write_integers;
      using closure_internal::write_strings;
      // A header record, then a first data record of one record and -5 values.
      const auto damaged = [unit, &writer](std::string_view header) {
        OutputRecord name;
        name.text(header, 4);
        ASSERT_TRUE(name.write(unit, writer));
        OutputRecord count = OutputRecord::tagged();
        count.integer(1).integer(-5);
        ASSERT_TRUE(count.write(unit, writer));
      };
      write_strings(unit, "4b", "STNM", "STNM", std::vector<std::string>{"REG", "COM", "SUB"}, 12, "names", writer);
      if (c.damaged == "STSZ") {
        damaged("STSZ");
      } else {
        write_integers(unit, "4b", "SSZ ", "STSZ", std::vector<int>(3, 2), "sizes", writer);
      }
      if (c.damaged == "STLB") {
        damaged("STLB");
      } else {
        write_strings(unit, "4b", "STLB", "STLB", std::vector<std::string>(3, "x"), 80, "labels", writer);
      }
      write_strings(unit, "4b", "ELST", "ELST", std::vector<std::string>(3, "k"), 1, "statuses", writer);
      if (c.damaged == "STEL") {
        OutputRecord name;
        name.text("STEL", 4);
        ASSERT_TRUE(name.write(unit, writer));
        OutputRecord cut;
        cut.text("abcdefgh", 8);
        ASSERT_TRUE(cut.write(unit, writer));
      }
    }
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    unit = open_equations_file("damaged.eq4", "old", "4b", run.status);
    rdneqsl(unit, run.status);
    EXPECT_TRUE(run.status.failed());
    const std::string terminal = run.terminal();
    std::vector<std::string> trace = traced_routines(terminal);
    // Only the routines from the innermost one that this test names on.
    const auto first = std::find(trace.begin(), trace.end(), c.trace.front());
    EXPECT_EQ(std::vector<std::string>(first, trace.end()), c.trace) << terminal;
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// Element statuses that are not one per set are the file's fault: it is refused as damaged, not as a fault of
// the program.
TEST(EquationsFile, ElementStatusesNotOnePerSetAreRefusedAsDamaged) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    ClosureRun run("cpu = yes ;");
    int unit = open_equations_file("statuses.eq4", "new", write_type, run.status);
    write_model_variables(unit, write_type, run.status);
    {
      const Routine writer("TEST", run.status);
      using closure_internal::write_integers;
      using closure_internal::write_strings;
      write_strings(unit, write_type, "STNM", "STNM", std::vector<std::string>{"REG", "COM", "SUB"}, 12, "names",
                    writer);
      write_integers(unit, write_type, "SSZ ", "STSZ", std::vector<int>(3, 2), "sizes", writer);
      write_strings(unit, write_type, "STLB", "STLB", std::vector<std::string>(3, "x"), 80, "labels", writer);
      write_strings(unit, write_type, "ELST", "ELST", std::vector<std::string>(2, "k"), 1, "statuses", writer);
    }
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    unit = open_equations_file("statuses.eq4", "old", write_type, run.status);
    rdneqsl(unit, run.status);
    EXPECT_EQ(run.status.text(), "E-NUMST problem");
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr("The file 'statuses.eq4' is damaged."));
    EXPECT_THAT(terminal, HasSubstr("Its element statuses are not one per set."));
    EXPECT_THAT(terminal, HasSubstr("(ERROR RETURN FROM ROUTINE: QVHMEL)"));
    EXPECT_THAT(terminal, Not(HasSubstr("internal program error")));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// The equation blocks must be on a "ha" file; a "4b" file without them is read, with their amounts as absent.
TEST(EquationsFile, EquationBlocksAreNeededOnAHaFileOnly) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    ClosureRun run("cpu = yes ;");
    fill_store(full_matrix(), run.status);
    int unit = open_equations_file("blocks.eq4", "new", write_type, run.status);
    wrsts(unit, write_type, true, false, run.status);
    if (write_type == "ha") zgwcva('c', unit, write_type, false, run.status);
    wreq4(unit, write_type, 8, 18, 25, run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    unit = open_equations_file("blocks.eq4", "old", write_type, run.status);
    const EquationsFileCounts counts = rdneq(unit, run.status);
    if (write_type == "ha") {
      EXPECT_EQ(run.status.text(), "E-Header not found");
      EXPECT_THAT(run.terminal(), HasSubstr(R"(Header "EQNM" not found.)"));
      EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: RDNEQ)"));
    } else {
      EXPECT_EQ(run.status.text(), "") << run.terminal();
      EXPECT_EQ(counts.rows, 8);
      EXPECT_EQ(counts.columns, 18);
      EXPECT_EQ(counts.nonzeros, 25);
    }
    EXPECT_EQ(counts.equation_names, -1);
    EXPECT_EQ(counts.equation_arguments, 0);
    EXPECT_FALSE(counts.equation_labels);
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// Headers of a "4b" file that are only looked for: what is missing, and what is not read for want of another.
TEST(EquationsFile, HeadersOfA4bFileThatAreOnlyLookedFor) {
  using closure_internal::write_integers;
  using closure_internal::write_strings;
  const std::vector<std::string> set_names{"REG", "COM", "SUB"};
  const auto statuses = [](int count) { return std::vector<std::string>(static_cast<std::size_t>(count), "k"); };
  const struct {
    std::string_view what;
    std::function<void(int, const Routine&)> write;
    std::function<void(const ModelInformationCounts&)> check;
  } cases[] = {
      {"labels without argument sets",
       [](int unit, const Routine& writer) {
         write_strings(unit, "4b", "VCLB", "VCLB", std::vector<std::string>(5, "label"), 80, "labels", writer);
       },
       [](const ModelInformationCounts& m) {
         EXPECT_EQ(m.argument_sets, -1);
         EXPECT_FALSE(m.variable_labels);
       }},
      {"an element list without sizes",
       [&](int unit, const Routine& writer) {
         write_strings(unit, "4b", "ELST", "ELST", statuses(3), 1, "statuses", writer);
       },
       [](const ModelInformationCounts& m) {
         EXPECT_FALSE(m.sets_found);
         EXPECT_EQ(m.sets, 3);
         EXPECT_TRUE(m.element_list);
         EXPECT_EQ(m.element_names, 0);
       }},
      {"an element list without labels",
       [&](int unit, const Routine& writer) {
         write_integers(unit, "4b", "SSZ ", "STSZ", std::vector<int>(3, 2), "sizes", writer);
         write_strings(unit, "4b", "ELST", "ELST", statuses(3), 1, "statuses", writer);
       },
       [](const ModelInformationCounts& m) {
         EXPECT_FALSE(m.sets_found);
         EXPECT_EQ(m.sets, 3);
         EXPECT_TRUE(m.element_list);
         EXPECT_EQ(m.element_names, 6);
       }},
      {"element names whatever the element list holds",
       [&](int unit, const Routine& writer) {
         write_strings(unit, "4b", "ELST", "ELST", statuses(1), 1, "statuses", writer);
         write_strings(unit, "ha", "STEL", "STEL", std::vector<std::string>(4, "e"), 12, "names", writer);
       },
       [](const ModelInformationCounts& m) {
         EXPECT_TRUE(m.element_list);
         EXPECT_EQ(m.element_names, 4);
       }},
      {"subsets without their mappings",
       [](int unit, const Routine& writer) {
         write_integers(unit, "4b", "SSLS", "SSI1", std::vector<int>(2, 1), "subsets", writer);
       },
       [](const ModelInformationCounts& m) {
         EXPECT_FALSE(m.subsets_found);
         EXPECT_EQ(m.subset_amount, 2);
         EXPECT_EQ(m.subset_mappings, -1);
       }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    ClosureRun run("cpu = yes ;");
    int unit = open_equations_file("looked.eq4", "new", "4b", run.status);
    write_model_variables(unit, "4b", run.status);
    {
      const Routine writer("TEST", run.status);
      write_strings(unit, "4b", "STNM", "STNM", set_names, 12, "names", writer);
      each.write(unit, writer);
    }
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    unit = open_equations_file("looked.eq4", "old", "4b", run.status);
    const ModelInformationCounts model = rdneqsl(unit, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(model.variables, 5);
    each.check(model);
    close_and_free(unit, "keep", run.status);
  }
}

// A file that does not say how it is written is read as written "4b".
TEST(EquationsFile, AFileWithoutItsWriteTypeIsReadAs4b) {
  ClosureRun run("cpu = yes ;");
  int unit = new_unit("EQSUN", run.status);
  opflpn(unit, "untyped.eq4", "new", "unformatted", run.status);
  write_model_variables(unit, "4b", run.status);
  wrsts(unit, "4b", true, false, run.status);
  close_and_free(unit, "keep", run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  unit = open_equations_file("untyped.eq4", "old", "", run.status);
  const ModelInformationCounts model = rdneqsl(unit, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(model.variables, 5);
  EXPECT_EQ(model.largest_variable, 6);
  EXPECT_EQ(model.sets, 3);
  EXPECT_EQ(model.argument_sets, -1);  // would be a missing header on a "ha" file
  close_and_free(unit, "keep", run.status);
}

// A file without the variables is refused by the model-information reader itself, in either write type.
TEST(EquationsFile, AFileWithoutItsVariablesIsRefusedByTheModelInformationReader) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    ClosureRun run("cpu = yes ;");
    int unit = open_equations_file("novars.eq4", "new", write_type, run.status);
    wrsts(unit, write_type, true, false, run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    unit = open_equations_file("novars.eq4", "old", write_type, run.status);
    rdneqsl(unit, run.status);
    EXPECT_EQ(run.status.text(), "E-Header not found");
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr(R"(Header "VARS" not found.)"));
    EXPECT_THAT(terminal, HasSubstr("(ERROR RETURN FROM ROUTINE: RDNEQSL)"));
    EXPECT_THAT(terminal, Not(HasSubstr("RDVARS")));
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

TEST(EquationsFile, ARowWithoutEntriesKeepsTheFileAndStopsTheRun) {
  ClosureRun run("cpu = yes ;");
  std::vector<Entry> entries;
  for (const Entry& e : full_matrix()) {
    if (e.row != 3) entries.push_back(e);
  }
  entries.push_back({1, 2, 0.0f});  // column 2 keeps only a zero besides its other entries
  fill_store(entries, run.status);
  const int unit = open_equations_file("eqs.eq4", "new", "ha", run.status);
  zgoreq(run.status);
  EXPECT_EQ(run.status.text(), "E-One row is zero");
  EXPECT_THAT(run.terminal(), HasSubstr("Each of the following equations has no coefficients shown:"));
  EXPECT_THAT(run.terminal(), HasSubstr("FOR INFORMATION ONLY"));
  EXPECT_THAT(run.terminal(), HasSubstr("  In a simulation, the corresponding components of the\n"
                                        "    relevant variables must be made EXOGENOUS.\n  \n"
                                        "   Look at a map of the variables (use the program Quelm\n"
                                        "    to produce such a map) to see which components of\n"
                                        "    which variables these numbers correspond to.\n"));
  EXPECT_THAT(run.terminal(), HasSubstr("\n   However the Equations file will be kept to assist you in\n"));
  run.status.clear();
  close_and_free(unit, "keep", run.status);
  EXPECT_TRUE(file_exists("eqs.eq4"));
}

// The version number goes on MODL as its digits, which a negative number has none of: the conversion refuses
// it, and the Equations file begun is deleted.
// A file that cannot be written: the variables' headers stop at the first failed write, which is reported once.
TEST(EquationsFile, AFailedWriteOfTheVariablesIsReportedOnce) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    ClosureRun run("cpu = yes ;");
    int unit = open_equations_file("read.eq4", "new", write_type, run.status);
    close_and_free(unit, "keep", run.status);
    unit = open_equations_file("read.eq4", "old", write_type, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    run.take_terminal();
    write_model_variables(unit, write_type, run.status);
    EXPECT_TRUE(run.status.failed());
    const std::string shown = run.take_terminal();
    const std::size_t report = shown.find("ERROR during write to unit");
    ASSERT_NE(report, std::string::npos) << shown;
    EXPECT_EQ(report, shown.rfind("ERROR during write to unit")) << shown;
    const std::size_t trace = shown.find("ROUTINE: WRVARS)");
    ASSERT_NE(trace, std::string::npos) << shown;
    EXPECT_EQ(trace, shown.rfind("ROUTINE: WRVARS)")) << shown;
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// A write type that no reader knows is a fault of the program: the writer of MODL refuses it, so the system
// headers are not begun, and the error passes up through the writer of the system headers.
TEST(EquationsFile, AnUnknownWriteTypeIsRefusedByTheModelWriterBeforeAnySystemHeader) {
  ClosureRun run("cpu = yes ;");
  fill_store(full_matrix(), run.status);
  const int unit = open_equations_file("eqs.eq4", "new", "ha", run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  run.take_terminal();
  wreq4(unit, "xx", totrow, totcol, zgmnz::eqnz, run.status);
  EXPECT_EQ(run.status.text(), "E-Unexpected WriteType:xx");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string told = run.take_terminal();
  const std::size_t writer = told.find("(ERROR RETURN FROM ROUTINE: WMODEL)");
  ASSERT_NE(writer, std::string::npos) << told;
  EXPECT_NE(told.find("(ERROR RETURN FROM ROUTINE: WREQ4)", writer), std::string::npos) << told;
  Status closing;
  close_and_free(unit, "keep", closing);
  const std::string bytes = read_file("eqs.eq4");
  EXPECT_THAT(bytes, HasSubstr("XXWT"));
  for (const std::string_view header : {"MODL", "VARS", "VNCP", "NROW", "NONZ", "RPOS", "CPTR"})
    EXPECT_THAT(bytes, Not(HasSubstr(std::string(header)))) << header;
}

// The model information comes before the writing of the system itself: a failed write there says nothing of
// the system, names none of its routines and leaves the file to the closing of the run's files.
TEST(EquationsFile, AFailedWriteOfTheModelInformationIsLeftToTheCaller) {
  ClosureRun run("cpu = yes ;");
  fill_store(full_matrix(), run.status);
  int unit = open_equations_file("eqs.eq4", "new", "ha", run.status);
  close_and_free(unit, "keep", run.status);
  unit = open_equations_file("eqs.eq4", "old", "ha", run.status);  // read only: every write fails
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  run.take_terminal();
  zgoreq(run.status);
  EXPECT_TRUE(run.status.failed());
  const std::string told = run.terminal();
  EXPECT_THAT(told, HasSubstr("ERROR during write to unit"));
  EXPECT_THAT(told, HasSubstr("(ERROR RETURN FROM ROUTINE: WRSTS"));
  EXPECT_THAT(told, Not(HasSubstr("ROUTINE: ZGOREQ")));
  EXPECT_THAT(told, Not(HasSubstr("(Writing the Equations file.)")));
  EXPECT_THAT(told, Not(HasSubstr("(Equations file deleted.)")));
  EXPECT_FALSE(zglg1.equations_complete);
  Status closing;
  close_and_free(unit, "keep", closing);
}

TEST(EquationsFile, ANegativeVersionNumberIsRefusedByTheConversionAndTheFileDeleted) {
  ClosureRun run("cpu = yes ;");
  fill_store(full_matrix(), run.status);
  open_equations_file("eqs.eq4", "new", "ha", run.status);
  dqinc1::vers = -3;
  zgoreq(run.status);
  EXPECT_EQ(run.status.text(), "E-Negative integer not allowed here");
  const std::string told = run.terminal();
  const std::size_t conversion = told.find("(ERROR RETURN FROM ROUTINE: QVPITC");
  ASSERT_NE(conversion, std::string::npos) << told;
  const std::size_t writer = told.find("(ERROR RETURN FROM ROUTINE: WMODEL", conversion);
  const std::size_t headers = told.find("(ERROR RETURN FROM ROUTINE: WREQ4", conversion);
  EXPECT_LT(writer, headers) << told;
  EXPECT_NE(told.find("(ERROR RETURN FROM ROUTINE: ZGOREQ", headers), std::string::npos) << told;
  EXPECT_THAT(told, HasSubstr(" (Equations file deleted.)"));
  EXPECT_FALSE(file_exists("eqs.eq4"));
}

// A row number outside the rows, or a column pointer out of step with the next, is the file's fault, said
// with the place where it was found.
TEST(EquationsFile, ARowOrAColumnPointerOutOfRangeStopsTheReading) {
  const struct {
    int entry, row;       // the entry given a row out of range (0 for none)
    int column, pointer;  // the column given a wrong pointer (0 for none)
    std::string_view message;
  } cases[] = {
      {5, 9, 0, 0,
       "\n  **STOP because a row is out of range.\n  When I = 5 IRN(I) = 9\n  but number of equations is "
       "8.\n"},
      {0, 0, 1, 0,
       "\n  **STOP because inconsistent column pointer (COLPTR) input.\n  When I = 1 COLPTR(I) = 0\n"
       "  but COLPTR(I+1) = 2.\n"},
      // A pointer past the entries is told at its own column, where it exceeds the next one.
      {0, 0, 2, 50,
       "\n  **STOP because inconsistent column pointer (COLPTR) input.\n  When I = 2 COLPTR(I) = 50\n"
       "  but COLPTR(I+1) = 3.\n"},
      // Pointers that rise, but from past the first entry, leave the entries before them in no column.
      {0, 0, 1, 2,
       "\n  **STOP because inconsistent column pointer (COLPTR) input.\n  When I = 1 COLPTR(I) = 2\n"
       "  but the entries of the first column must begin at 1.\n"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.message);
    std::string bytes;
    {
      ClosureRun run("cpu = yes ;");
      std::vector<Entry> entries;
      for (int column = 1; column <= totcol; ++column) entries.push_back({column % totrow + 1, column, 1.0f});
      if (bad.entry > 0) entries[bad.entry - 1].row = bad.row;
      fill_store(entries, run.status);
      for (int column = 1; column <= totcol + 1; ++column) dqinc5::colptr(column) = column;
      if (bad.column > 0) dqinc5::colptr(bad.column) = bad.pointer;
      const int unit = open_equations_file("bad.eq4", "new", "ha", run.status);
      wreq4(unit, "ha", totrow, totcol, zgmnz::eqnz, run.status);
      close_and_free(unit, "keep", run.status);
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      bytes = read_file("bad.eq4");
    }
    ClosureRun run("cpu = yes ;");
    write_file("bad.eq4", bytes);
    zgmnz::allmnz2("p", 100, 100, 100, run.status);
    const int unit = open_equations_file("bad.eq4", "old", "ha", run.status);
    rdeq4(unit, run.status);
    EXPECT_EQ(run.status.text(), "E--TYPE: 2");
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(bad.message)));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    run.status.clear();
    close_and_free(unit, "keep", run.status);
  }
}

// A column without entries has its pointer equal to the next one's; the file that holds it reads back as
// written, the pointer past the last column set to the entries that follow.
TEST(EquationsFile, AColumnWithoutEntriesIsAccepted) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    std::string bytes;
    std::vector<int> pointers;
    {
      ClosureRun run("cpu = yes ;");
      std::vector<Entry> entries;
      for (int column = 1; column <= totcol; ++column) {
        if (column != 3) entries.push_back({column % totrow + 1, column, 1.0f});
      }
      fill_store(entries, run.status);
      for (int column = 1; column <= totcol + 1; ++column) {
        dqinc5::colptr(column) = column <= 3 ? column : column - 1;
      }
      pointers = column_pointers();
      const int unit = open_equations_file("empty.eq4", "new", write_type, run.status);
      wreq4(unit, write_type, totrow, totcol, zgmnz::eqnz, run.status);
      close_and_free(unit, "keep", run.status);
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      bytes = read_file("empty.eq4");
    }
    ClosureRun run("cpu = yes ;");
    write_file("empty.eq4", bytes);
    zgmnz::allmnz2("p", 100, 100, 100, run.status);
    dqinc5::colptr(totcol + 1) = -1;
    const int unit = open_equations_file("empty.eq4", "old", write_type, run.status);
    rdeq4(unit, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(column_pointers(), pointers);
    EXPECT_EQ(zgmnz::eqnz, totcol - 1);
    EXPECT_EQ(zgmnz::eqcol(3), 4);
    close_and_free(unit, "keep", run.status);
  }
}

// On a "4b" file the number of rows follows its header record in a record of its own, which opens with four
// blanks like every data record: one that does not is refused.
TEST(EquationsFile, ANumberOfRowsWithoutItsBlankTagIsRefused) {
  std::string bytes;
  {
    ClosureRun run("cpu = yes ;");
    qvbas1::programeqfilewritetype = "4b";
    fill_store(full_matrix(), run.status);
    const int unit = open_equations_file("tag.eq4", "new", "4b", run.status);
    zgoreq(run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    bytes = read_file("tag.eq4");
  }
  EXPECT_EQ(bytes.find("VNCP"), std::string::npos);
  // The header record: its length, "NROW" and its length again; then the next record's length and its tag.
  const std::size_t header = bytes.find("NROW");
  ASSERT_NE(header, std::string::npos);
  ASSERT_EQ(bytes.substr(header + 12, 4), "    ");
  bytes.replace(header + 12, 4, "xxxx");
  ClosureRun run("cpu = yes ;");
  write_file("tag.eq4", bytes);
  zgmnz::allmnz2("p", 100, 100, 100, run.status);
  const int unit = open_equations_file("tag.eq4", "old", "4b", run.status);
  rdeq4(unit, run.status);
  EXPECT_EQ(run.status.text(), dcdev("E 2 115"));
  EXPECT_THAT(run.terminal(),
              HasSubstr("What the file 'tag.eq4' holds does not fit together: it may be damaged."));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  run.status.clear();
  close_and_free(unit, "keep", run.status);
}

// The row numbers are counted when they have been read, the column pointers when they have been read, and the
// first count that differs refuses the file at its header: no check is made after the refusal.
TEST(EquationsFile, TheFirstMatrixCountThatDiffersRefusesTheFileAtItsHeader) {
  const struct {
    int row_numbers, pointers;  // missing at their headers (a pointer below 0: one too many)
    std::string_view header;
    std::string_view count;
  } cases[] = {{1, 0, "RPOS", "One integer with value 18  should not have been greater than 17."},
               {0, 1, "CPTR", "One integer with value 18  should not have been greater than 17."},
               {1, 1, "RPOS", "One integer with value 18  should not have been greater than 17."},
               // Within the room for the pointers, one too many is counted like one too few.
               {0, -1, "CPTR", "One integer with value 19  should not have been greater than 18."}};
  for (const auto& bad : cases) {
    SCOPED_TRACE(::testing::Message() << bad.row_numbers << " " << bad.pointers);
    std::string bytes;
    {
      ClosureRun run("cpu = yes ;");
      std::vector<Entry> entries;
      for (int column = 1; column <= totcol; ++column) entries.push_back({column % totrow + 1, column, 1.0f});
      fill_store(entries, run.status);
      for (int column = 1; column <= totcol + 1; ++column) dqinc5::colptr(column) = column;
      const int unit = open_equations_file("bad.eq4", "new", "ha", run.status);
      Status& status = run.status;
      wmodel(unit, "ha", status);
      write_model_variables(unit, "ha", status);
      const int nonzeros = zgmnz::eqnz;
      const std::vector<int> rows{totrow};
      putiv(unit, "NROW", rows, 1, {1, 1}, "rows", status);
      putrv(unit, "NONZ", zgmnz::eqcoef.slice(1, nonzeros), 1, {nonzeros, 1}, "values", status);
      putiv(unit, "RPOS", zgmnz::eqrow.slice(1, nonzeros - bad.row_numbers), 1,
            {nonzeros - bad.row_numbers, 1}, "rows of the values", status);
      putiv(unit, "CPTR", dqinc5::colptr.slice(1, totcol - bad.pointers), 1, {totcol - bad.pointers, 1},
            "column pointers", status);
      close_and_free(unit, "keep", run.status);
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      bytes = read_file("bad.eq4");
    }
    ClosureRun run("cpu = yes ;");
    write_file("bad.eq4", bytes);
    zgmnz::allmnz2("p", 100, 100, 100, run.status);
    const int unit = open_equations_file("bad.eq4", "old", "ha", run.status);
    rdeq4(unit, run.status);
    const std::string shown = run.terminal();
    EXPECT_EQ(run.status.text(), bad.row_numbers > 0 ? dcdev("E 2 120") : dcdev("E 4 130"));
    EXPECT_THAT(shown, HasSubstr("What the file 'bad.eq4' holds does not fit together: it may be damaged."));
    EXPECT_THAT(shown, HasSubstr(std::string(bad.count)));
    EXPECT_THAT(shown, HasSubstr(concat("(At header '", bad.header, "', before byte")));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: TSTLEI)"), 1) << shown;
    EXPECT_EQ(occurrences(shown, "should not have been greater than"), 1) << shown;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    run.status.clear();
    close_and_free(unit, "keep", run.status);
  }
}

TEST(EquationsFile, AFileOfAnotherModelIsRefusedSayingWhatDiffers) {
  std::string bytes;
  {
    ClosureRun run("cpu = yes ;");
    fill_store(full_matrix(), run.status);
    const int unit = open_equations_file("eqs.eq4", "new", "ha", run.status);
    zgoreq(run.status);
    close_and_free(unit, "keep", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    bytes = read_file("eqs.eq4");
  }
  const struct {
    void (*change)();
    std::string_view reason, message;
  } cases[] = {
      {[] { cvcncp(5) = 2; }, "E-Eq file not compatible with Auxiliary files", "'w' with 1 components"},
      {[] { totrow = 9; }, "E-Eq file not compatible with Auxiliary files", "has 8 equations but"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ClosureRun run("cpu = yes ;");
    write_file("eqs.eq4", bytes);
    zgmnz::allmnz2("p", 100, 100, 100, run.status);
    c.change();
    const int unit = open_equations_file("eqs.eq4", "old", "ha", run.status);
    rdeq4(unit, run.status);
    EXPECT_EQ(run.status.text(), c.reason);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(c.message)));
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The writing of the Equations matrix makes its lines, texts and lists on the heap, and so does the report of
// a row without entries. Each allocation of the writer refused in turn is an allocation failure, traced once
// by the writer when it came in its own work (the model information before it is its caller's to trace): in
// the writing of the matrix the unfinished file is deleted, in the report after it the complete file is kept.
// Nothing comes out of the writer as std::bad_alloc.
TEST(EquationsFile, EveryAllocationOfTheWriterIsItsAllocationFailureWithTheFileInOrder) {
  const struct {
    const char* name;
    bool row_without_entries;
  } cases[] = {{"a sound matrix", false}, {"a row without entries", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Entry> entries;
    int traced = 0;
    int kept = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      ClosureRun run("cpu = yes ;");
      entries.clear();
      for (const Entry& e : full_matrix()) {
        if (!c.row_without_entries || e.row != 3) entries.push_back(e);
      }
      fill_store(entries, run.status);
      const int unit = open_equations_file("eqs.eq4", "new", "ha", run.status);
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      zglg1.equations_open = true;
      run.take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgoreq(run.status); });
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      const std::string shown = run.terminal();
      if (refusal.used && run.status.failed()) {
        EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
        const int times = occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGOREQ)");
        EXPECT_LE(times, 1) << shown;
        if (times == 1) {
          ++traced;
          const bool deleted = shown.find(" (Equations file deleted.)") != std::string::npos;
          EXPECT_EQ(file_exists("eqs.eq4"), !deleted) << shown;
          EXPECT_EQ(zglg1.equations_open, !deleted);
          if (!deleted) {
            ++kept;
            EXPECT_TRUE(zglg1.equations_complete);
          }
        }
      }
      Status closing;
      if (zglg1.equations_open) close_and_free(unit, "delete", closing);
      std::filesystem::remove("eqs.eq4");
    }
    EXPECT_GT(traced, 0);
    EXPECT_EQ(kept > 0, c.row_without_entries);
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The reader of an Equations file makes its messages and the texts of its refusals on the heap. Each
// allocation of the reader refused in turn, on a sound file of either write type and on files that it
// refuses, is an allocation failure traced once by the reader; nothing comes out of it as std::bad_alloc.
TEST(EquationsFile, EveryAllocationOfTheReaderIsItsAllocationFailure) {
  const struct {
    const char* name;
    std::string_view write_type;
    int bad_row;       // an entry whose row is out of range (0 for none)
    bool other_model;  // the model has a variable of another size than the file's
    std::string_view reason;
  } cases[] = {
      {"a sound ha file", "ha", 0, false, ""},
      {"a sound 4b file", "4b", 0, false, ""},
      {"a row out of range", "ha", 5, false, "E--TYPE: 2"},
      {"another model", "ha", 0, true, "E-Eq file not compatible with Auxiliary files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    {
      ClosureRun run("cpu = yes ;");
      std::vector<Entry> entries;
      for (int column = 1; column <= totcol; ++column) entries.push_back({column % totrow + 1, column, 1.0f});
      if (c.bad_row > 0) entries[static_cast<std::size_t>(c.bad_row - 1)].row = totrow + 1;
      fill_store(entries, run.status);
      for (int column = 1; column <= totcol + 1; ++column) dqinc5::colptr(column) = column;
      const int unit = open_equations_file("read.eq4", "new", c.write_type, run.status);
      wreq4(unit, c.write_type, totrow, totcol, zgmnz::eqnz, run.status);
      close_and_free(unit, "keep", run.status);
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      bytes = read_file("read.eq4");
    }
    int refused = 0;
    for (std::size_t size = 0; size <= 512; ++size) {
      ClosureRun run("cpu = yes ;");
      write_file("read.eq4", bytes);
      zgmnz::allmnz2("p", 100, 100, 100, run.status);
      if (c.other_model) cvcncp(5) = 2;
      const int unit = open_equations_file("read.eq4", "old", c.write_type, run.status);
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      run.take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { rdeq4(unit, run.status); });
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << run.terminal();
      const std::string shown = run.terminal();
      if (size == 0) {
        EXPECT_EQ(run.status.text(), c.reason) << shown;
      } else if (refusal.used && run.status.failed() && run.status.text() != c.reason) {
        ++refused;
        EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
        EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: RDEQ4)"), 1) << shown;
      }
      Status closing;
      close_and_free(unit, "keep", closing);
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test

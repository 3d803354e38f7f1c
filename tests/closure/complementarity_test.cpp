// The closure and shocks rebuilt from the complementarity code lists, and the preset variables.
#include <array>

#include "closure/internal/environment_choice.h"
#include "tests/closure/closure_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

TEST(Complementarity, RebuildsTheListsFromTheCodeLists) {
  ShockRun run("shock q 3 = 1 ; shock t = 1 2 3 ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::vector<int> exogenous = ClosureRun::counts(excmp);
  const std::vector<int> exogenous_list = ClosureRun::list(dqinc5::exlst, dqinc5::texlst);
  const std::vector<int> shocked = ClosureRun::counts(shcomp);
  const std::vector<int> shocked_list = ClosureRun::list(dqinc5::shlst, dqinc5::tshlst);
  const std::span<const int> sizes = cvcncp.slice(1, numcvc);
  ssltc('x', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, 40), sizes, totcol, numcvc,
        dqinc5::cpxnap.slice(1, dqinc5::cpxnap.size()), 1, run.status);
  ssltc('y', 'n', shcomp.slice(1, numcvc), dqinc5::shlst.slice(1, 40), sizes, totcol, numcvc,
        dqinc5::cpshap.slice(1, dqinc5::cpshap.size()), 1, run.status);
  for (int v = 1; v <= numcvc; ++v) excmp(v) = endcmp(v) = shcomp(v) = 0;
  zgcpep(run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(ClosureRun::counts(excmp), exogenous);
  EXPECT_EQ(ClosureRun::list(dqinc5::exlst, dqinc5::texlst), exogenous_list);
  EXPECT_EQ(ClosureRun::counts(shcomp), shocked);
  EXPECT_EQ(ClosureRun::list(dqinc5::shlst, dqinc5::tshlst), shocked_list);
  EXPECT_EQ(ClosureRun::list(dqinc5::endlst, dqinc5::tndlst), (std::vector<int>{2, 5}));

  dqinc5::cpxnap(3) = 'u';
  zgcpep(run.status);
  EXPECT_EQ(run.status.text(), "E-Unexpected CPXNAP character u");
}

// The closure code list is read, and its lists built, before the shocked code list is looked at.
TEST(Complementarity, ReadsTheClosureCodesBeforeTheShockedCodes) {
  ShockRun run("shock q 3 = 1 ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::span<const int> sizes = cvcncp.slice(1, numcvc);
  ssltc('x', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, 40), sizes, totcol, numcvc,
        dqinc5::cpxnap.slice(1, dqinc5::cpxnap.size()), 1, run.status);
  ssltc('y', 'n', shcomp.slice(1, numcvc), dqinc5::shlst.slice(1, 40), sizes, totcol, numcvc,
        dqinc5::cpshap.slice(1, dqinc5::cpshap.size()), 1, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::vector<int> exogenous = ClosureRun::counts(excmp);
  const std::vector<int> endogenous_list = ClosureRun::list(dqinc5::endlst, dqinc5::tndlst);
  dqinc5::cpshap(1) = 'u';
  dqinc5::cpxnap(totcol) = 'v';
  zgcpep(run.status);
  EXPECT_EQ(run.status.text(), "E-Unexpected CPXNAP character v");

  // The closure's lists are rebuilt in full when the shocked code list is refused.
  for (int v = 1; v <= numcvc; ++v) excmp(v) = endcmp(v) = 0;
  dqinc5::tndlst = 0;
  Status shocked;
  dqinc5::cpxnap(totcol) = 'x';
  zgcpep(shocked);
  EXPECT_EQ(shocked.text(), "E-Unexpected CPSHAP character u");
  EXPECT_EQ(ClosureRun::counts(excmp), exogenous);
  EXPECT_EQ(ClosureRun::list(dqinc5::endlst, dqinc5::tndlst), endogenous_list);
}

// A character that a code list should not hold is reported as the program's fault, even when memory runs short:
// the status that names it takes no memory, so the internal-error notice comes first and the run is marked as
// ending in an internal error. (The notice's own lines are made as memory allows; a refusal there is taken by
// the guard of work memory of a caller, as for every internal error.)
TEST(Complementarity, AnUnexpectedCodeIsTheProgramsFaultWhenMemoryRunsShort) {
  for (const bool closure : {true, false}) {
    SCOPED_TRACE(closure ? "closure codes" : "shocked codes");
    ShockRun run("shock q 3 = 1 ;");
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const std::span<const int> sizes = cvcncp.slice(1, numcvc);
    ssltc('x', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, 40), sizes, totcol, numcvc,
          dqinc5::cpxnap.slice(1, dqinc5::cpxnap.size()), 1, run.status);
    ssltc('y', 'n', shcomp.slice(1, numcvc), dqinc5::shlst.slice(1, 40), sizes, totcol, numcvc,
          dqinc5::cpshap.slice(1, dqinc5::cpshap.size()), 1, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    (closure ? dqinc5::cpxnap : dqinc5::cpshap)(2) = 'u';
    run.take_terminal();
    qvbas1::qvinternalerroroccurred = false;
    // The status names the character after a text of 30 characters: a text of that length is the first room
    // of its size that the report could ask for.
    const allocations::Refusal refusal = allocations::refuse_allocation(31, [&] {
      const Routine caller("CALLER", run.status);
      with_work_arrays(caller, [&] { zgcpep(run.status); });
    });
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(run.status.failed());
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("A fatal error has occurred while running this program.")) << shown;
    // With the memory, the status names the character.
    run.status.clear();
    zgcpep(run.status);
    EXPECT_EQ(run.status.text(), closure ? "E-Unexpected CPXNAP character u" : "E-Unexpected CPSHAP character u");
  }
}

TEST(Complementarity, PresetsItsVariablesBeforeTheClosureStatements) {
  ClosureRun run("exogenous t q(SUB,REG) ; rest endogenous ;");
  dqcomp::zgalcp("p", 1, run.status);
  dqcomp::numcp = 1;
  cvcnam(5) = "$del_Comp";  // w
  vcnam(5) = "$del_Comp";
  dqcomp::cpint(7, 1) = 3;  // y exogenous
  dqcomp::cpint(4, 1) = 1;  // p endogenous
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr(R"((All components of complementarity variable "$del_Comp")"));
  EXPECT_THAT(run.terminal(), HasSubstr("automatically set exogenous."));
  EXPECT_EQ(ClosureRun::counts(excmp), (std::vector<int>{0, 4, 2, 3, 1}));

  ClosureRun condensed_out("exogenous t q(SUB,REG) ; rest endogenous ;");
  dqcomp::zgalcp("p", 1, condensed_out.status);
  dqcomp::numcp = 1;
  cvcnam(5) = vcnam(5) = "$del_Comp";
  dqcomp::cpint(7, 1) = 3;
  vcnam(++numvc) = "z";  // omitted during condensation
  vcstat(numvc) = 'o';
  vcnind(numvc) = 0;
  dqcomp::cpint(4, 1) = numvc;
  condensed_out.read_closure();
  EXPECT_EQ(condensed_out.status.text(), "E-Complementarity variable condensed out");
  EXPECT_THAT(condensed_out.terminal(), HasSubstr(R"(But variable "z" is not in the condensed system.)"));
}

// The fixture's variables p(6), q(6), y(2), t(3) and w(1), w standing for "$del_Comp"; each complementarity
// is its entries 7, 4, 9 and 11.
class PresetRun : public ClosureRun {
 public:
  explicit PresetRun(std::vector<std::array<int, 4>> complementarities, std::string_view text = "cpu = yes ;")
      : ClosureRun(text) {
    dqcomp::zgalcp("p", std::max(static_cast<int>(complementarities.size()), 1), status);
    dqcomp::numcp = static_cast<int>(complementarities.size());
    cvcnam(5) = vcnam(5) = "$del_Comp";
    constexpr std::array kEntries{7, 4, 9, 11};
    for (int i = 1; i <= dqcomp::numcp; ++i) {
      const std::array<int, 4>& entries = complementarities[static_cast<std::size_t>(i - 1)];
      for (std::size_t k = 0; k < kEntries.size(); ++k) dqcomp::cpint(kEntries[k], i) = entries[k];
    }
    std::ranges::fill(dqinc5::sbset1, 'z');
    for (int v = 1; v <= numcvc; ++v) excmp(v) = endcmp(v) = 9;
    take_terminal();
  }

  std::string preset() {
    closure_internal::zgcpbc(status);
    return std::string(status.text());
  }
  static std::string messages(std::string_view shown) {
    std::string found;
    for (std::size_t at = shown.find("variable \""); at != std::string_view::npos;
         at = shown.find("variable \"", at + 1)) {
      const std::size_t end = shown.find('.', at);
      found += concat(shown.substr(at + 10, end - at - 10), ";");
    }
    return found;
  }
};

TEST(Complementarity, PresetsEachVariableInTurnAndTheLastSettingStands) {
  const struct {
    std::vector<std::array<int, 4>> complementarities;
    std::string shown, closure;
    std::vector<int> exogenous, endogenous;
  } cases[] = {
      {{}, "", std::string(18, 'u'), {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {{{3, 1, 0, 0}},
       "$del_Comp\"\n   automatically set exogenous;y\"\n   automatically set exogenous;"
       "p\"\n   automatically set endogenous;",
       "nnnnnnuuuuuuxxuuux",
       {0, 0, 2, 0, 1},
       {6, 0, 0, 0, 0}},
      {{{3, 1, -1, -1}, {1, 4, 2, 0}},
       "$del_Comp\"\n   automatically set exogenous;y\"\n   automatically set exogenous;"
       "p\"\n   automatically set endogenous;p\"\n   automatically set exogenous;"
       "t\"\n   automatically set endogenous;q\"\n   automatically set endogenous;",
       "xxxxxxnnnnnnxxnnnx",
       {6, 0, 2, 0, 1},
       {0, 6, 0, 3, 0}},
  };
  for (const auto& each : cases) {
    PresetRun run(each.complementarities);
    ASSERT_EQ(run.preset(), "") << run.terminal();
    EXPECT_EQ(PresetRun::messages(run.terminal()), each.shown);
    EXPECT_EQ(run.closure_characters(), each.closure);
    EXPECT_EQ(ClosureRun::counts(excmp), each.exogenous);
    EXPECT_EQ(ClosureRun::counts(endcmp), each.endogenous);
  }
}

TEST(Complementarity, PresetRefusals) {
  PresetRun without_command_file({{3, 1, 0, 0}});
  qvscmf(false);
  EXPECT_EQ(without_command_file.preset(), "E-Command file must be used");
  EXPECT_THAT(
      without_command_file.terminal(),
      HasSubstr("A Command file must be used when there are\n   Complementarity statements in the model."));
  EXPECT_EQ(without_command_file.closure_characters(), std::string(18, 'z'));

  PresetRun none_without_command_file({});
  qvscmf(false);
  EXPECT_EQ(none_without_command_file.preset(), "");
  EXPECT_EQ(none_without_command_file.terminal(), "");
  EXPECT_EQ(none_without_command_file.closure_characters(), std::string(18, 'u'));

  PresetRun backsolved({{3, 1, 0, 0}});
  vcstat(1) = 'b';
  EXPECT_EQ(backsolved.preset(), "E-Complementarity variable condensed out");
  EXPECT_THAT(backsolved.terminal(), HasSubstr(R"(But variable "p" is not in the condensed system.)"));

  for (const auto& [capacity, expected] : {std::pair{18, ""}, {17, "E-DSSET not large enough"}}) {
    PresetRun sized({});
    ASSERT_TRUE(dqinc5::sbset1.try_allocate({capacity}));
    EXPECT_EQ(sized.preset(), expected);
  }
}

// A preset message that cannot be written ends the preset with its trace, whether it is that of "$del_Comp"
// or of a variable of a complementarity.
TEST(Complementarity, PresetStoppedByAFullLogIsTracedThroughIt) {
  for (const std::string_view line : {R"((All components of complementarity variable "$del_Comp")",
                                      R"((All components of complementarity variable "p")"}) {
    std::int64_t room = -1;
    {
      PresetRun sound({{3, 1, 0, 0}});
      room = room_halfway_into(line, [&] { sound.preset(); }, sound.status);
    }
    ASSERT_GE(room, 0) << line;
    PresetRun run({{3, 1, 0, 0}});
    {
      const NearlyFullLog full(room, run.status);
      ASSERT_FALSE(run.status.failed()) << run.status.text();
      run.preset();
    }
    const std::string shown = run.terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, run.status, line);
    expect_traced_last_and_once(routines, "ZGCPBC", shown);
  }
}

}  // namespace
}  // namespace yarv::test

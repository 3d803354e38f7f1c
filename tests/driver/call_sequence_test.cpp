// The exact order in which the main program calls the other subsystems.
#include "driver/internal/shared_steps.h"
#include "frame/common/fqnz2.h"
#include "frame/common/zgprei.h"
#include "tests/driver/faked_run.h"

namespace yarv::test {
namespace {

using CallSequence = FakedRun;

// The expected strings are compared as exact text, so every call is followed by one space, the
// last one included. first_pass drops the first 12 characters, "posfil:BCBC ", to put other calls
// between the positioning and m00001; that call must therefore stay first here.
const std::string formulas = "posfil:BCBC m00001 m00002 m00003 m00004 m00005 m00006 m00007 m00008 m00009 m00010 ";
const std::string preliminary_formulas =
    "zgbpre allrcm allicm allrcmps allicmps allucm allcow allssm all_smvlst ";
// The fifteen group drivers m00011 to m00025 run between two calls of allmco1, and the whole is
// framed by zgarmstsol and zgwdmstsol.
const std::string equations =
    "zgarmstsol zgprs zgwdmstsol zgarmstsol allmco1 posfil:BEQS m00011 m00012 m00013 m00014 m00015 m00016 m00017 "
    "m00018 m00019 m00020 m00021 m00022 m00023 m00024 m00025 allmco1 zgwdmstsol ";
const std::string solve = "zgarmstsol zgeqb zgwdmstsol ";
// These strings are initialised in the order of their definitions, so the pieces that first_pass
// joins have to stand above it.
const std::string update = "zgocuf posfil:BUPD m00029 m00030 ";

// `base_values` is the call, if any, that comes between zgpbu and the positioning for the
// backsolve.
std::string backsolve(const std::string& base_values = "") {
  return "zgarmstsol zgpbu " + base_values + "posfil:BBSL m00026 m00027 m00028 zgcmpv zgcbsl zgwdmstsol ";
}

// `work_vector` is an extra allocation between allsrw and allfga, which only the Gragg run makes.
std::string preliminary_pass(const std::string& work_vector = "") {
  return preliminary_formulas + "zgnewt zgrftd " + formulas +
         "zgcdf:c zgapr1 zgapr2 zgucwkst zgobsz zgcvc:b zgvcwkst zgmem1 zgmem2 zgtmem allmnr all_newterr allmnc "
         "allmli allsh allucm allsmr allbnc all_sol1 all_lstsol all_mstsol all_levres allsrw " +
         work_vector + "allfga allmv all_sim1 all_scal ssalvc ssaluc ";
}

// Up to the end of the update.
const std::string first_pass =
    "zgnewt zgrftd posfil:BCBC zglssw zglssw zgpreq zgcvc:c zgen zgshk " + formulas.substr(12) +
    "zgcdf:c zgwacv allmnz2 zgtmem qvrew " + equations + "zgssim " + solve + backsolve() + "zgrlut " + update;

// A later pass leaves out the closure, shock and allocation calls of the first one.
// `statement_choice` is "zgrftd " or, on the last pass of the Gragg run, empty.
std::string later_pass(const std::string& statement_choice) {
  return "zgnewt " + statement_choice + formulas + "zgcdf:c qvrew " + equations + solve + backsolve() + update;
}

// This follows each pass, whereas end_of_calculation comes once after all the passes of a
// calculation. With steps 1 and 2 that makes three of these and two of the other.
const std::string end_of_step = "zgcdf:u ";
const std::string end_of_calculation = "zgcshs:endmstsl ";
const std::string combining_pass = "zgnewt zgarmstsol zgpext zgtmem allmnz2 zgcmst zgwdmstsol ";
const std::string end_of_run = "zgudex zgface:endint wrvctp zgcdfe zgtmem zgerwa zgcmf fqrens ";

TEST_F(CallSequence, StartUp) {
  EXPECT_EQ(carry_out(), 0);
  // The second name is where the listing stops, and it is not itself part of the result.
  EXPECT_EQ(calls_from("zgipfl", "zgbpre"),
            "zgipfl qvstrt zgcop clseq:keep zgrwcmf qvalcm:p read_command_statements refuse_outputs_named_alike "
            "cmdbop zgcexs zgoaxf zgipnv zgopcf zgraxs allocate_model_tables zgiafs zgcaxd zgcgrn check_program_switches read_update_tables zgrxt1 "
            "read_mapping_tables zgrxt2 zgrfe zgpeac zgtem zgpop zgmels zgclos zgcsbt "
            "zbcdpd zgondf qvwiacs:i gicfd:$del_Newton zgoadf zgntds zgsnz zgirwa qvtlg ");
}

// The closure, shock and subtotal statements are looked at only in a Command file of a model that can simulate.
TEST_F(CallSequence, LooksForNoClosureOrSubtotalStatementsOfAModelThatCannotSimulate) {
  // The switch is turned off when the faked zgraxs is called, so the steps before it still see a
  // model that can simulate.
  on["zgraxs"] = [this] { run.model.axs.switches.simulates = false; };
  carry_out();
  // zbcdpd follows zgmels at once: zgclos and zgcsbt, which stand between them in a normal start,
  // are gone.
  EXPECT_EQ(calls_from("zgmels", "zbcdpd"), "zgmels ");
}

TEST_F(CallSequence, JohansenRun) {
  EXPECT_EQ(carry_out(), 0);
  EXPECT_EQ(calls_from("zgbpre"),
            preliminary_pass() + first_pass + end_of_step + end_of_calculation + combining_pass + end_of_run);
  EXPECT_THAT(terminal(), HasSubstr("--->  Beginning pass number 1 of 1-pass calculation."));
  EXPECT_THAT(terminal(), Not(HasSubstr("Beginning subinterval")));
  EXPECT_THAT(terminal(), Not(HasSubstr("extrapolation")));
}

TEST_F(CallSequence, ExtrapolatedRunOfTwoCalculations) {
  steps = {1, 2};
  // `watch` notes the value at every call of m00029. It is set before the run, and the reference
  // is read after it.
  const auto& written = watch("m00029", [&] { return run.context.files.wrfsno; });
  EXPECT_EQ(carry_out(), 0);
  // The second calculation shares the first one's formulas and equations for its first step.
  const std::string shared_first_pass = "zgnewt " + solve + backsolve("zgrwcv:r ") + update;
  EXPECT_EQ(calls_from("zgbpre"), preliminary_pass() + first_pass + end_of_step + end_of_calculation +
                                      shared_first_pass + end_of_step + later_pass("zgrftd ") + end_of_step +
                                      end_of_calculation + combining_pass + end_of_run);
  // There is one value for each pass: one from the first calculation and two from the second.
  EXPECT_THAT(written, ElementsAre(5, 3, 6));
  EXPECT_THAT(terminal(), HasSubstr("---> Beginning the extrapolation."));
}

TEST_F(CallSequence, GraggRunMakesOnePassMoreThanItsSteps) {
  method = "gragg";
  steps = {2};
  const auto& read = watch("m00001", [&] { return run.context.files.rdfsno; });
  const auto& written = watch("m00029", [&] { return std::pair(run.context.files.wrfsno, run.context.wtupd); });
  EXPECT_EQ(carry_out(), 0);
  // Two steps give three passes. zgwdwk follows the first two but not the last, which also makes
  // no zgrftd call.
  EXPECT_EQ(calls_from("zgbpre"), preliminary_pass("allcow ") + first_pass + "zgwdwk " + end_of_step +
                                      later_pass("zgrftd ") + "zgwdwk " + end_of_step + later_pass("") + end_of_step +
                                      end_of_calculation + combining_pass + end_of_run);
  // m00001 is called four times, once in the preliminary pass and once in each of the three
  // others, while the update m00029 is missing from the preliminary pass and has three values.
  EXPECT_THAT(read, ElementsAre(1, 1, 3, 4));
  EXPECT_THAT(written, ElementsAre(std::pair(3, false), std::pair(4, false), std::pair(2, true)));
}

// The list of set mappings is made once the pass has been announced, after the EWK file was rewound.
TEST_F(CallSequence, PreliminaryPassAllocatesItsSetMappingsAfterItsHeading) {
  automatic_accuracy = true;
  steps = {1, 2};
  // The hook plays a failed allocation by setting the global error, so the run stops there with
  // exit code 1 and only the closing calls zgcdfe and zgcmf follow.
  on["all_smvlst"] = [] { driver::errmes = "E-No room for the set mappings"; };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_EQ(calls_from("allssm"), "allssm qvrew all_smvlst zgcdfe zgcmf ");
  EXPECT_THAT(terminal(), HasSubstr("--->  Beginning the preliminary pass"));
}

TEST_F(CallSequence, RunWithoutSimulation) {
  simulates = false;
  EXPECT_EQ(carry_out(), 0);
  // The formulas are run twice, in the preliminary pass and once more, but no equations, solve or
  // update follow. The allocations are a shorter list than that of preliminary_pass, so they are
  // written out here.
  EXPECT_EQ(calls_from("zgbpre"),
            preliminary_formulas + "zgrftd " + formulas +
                "zgcdf:c zgapr1 zgapr2 zgucwkst zgmem1 zgmem2 zgtmem allsh allsmr allbnc all_sol1 all_lstsol "
                "all_mstsol all_levres allsrw allfga allmv all_sim1 all_scal zgrftd " +
                formulas + "zgcdf:c zgwacv zgcdfe zgerwa zgcmf ");
}

TEST_F(CallSequence, ShocksThatNeedDataAreReadAfterTheModelsOwnFormulas) {
  on["zgclos"] = [&] { run.model.statements = {.closure = true, .shocks = true, .shocks_need_data = true}; };
  EXPECT_EQ(carry_out(), 0);
  // zgshk normally comes straight after zgen. Here it waits until m00005 has run, and the count
  // below makes sure that it is not called in the usual place as well.
  EXPECT_THAT(calls_from("zgen"), HasSubstr("zgen m00001 m00002 m00003 m00004 m00005 zgshk m00006 "));
  EXPECT_EQ(count("zgshk"), 1);
}

TEST_F(CallSequence, ExistingEquationsFileReplacesTheFirstFormulasAndEquations) {
  on["zgondf"] = [] { zgpf1.useeqf = true; };
  // `sized` is set only when zgapr1 is called, after the names have been read from the file.
  on["zgapr1"] = [] { zgprei.sized = true; };
  EXPECT_EQ(carry_out(), 0);
  // The element table, empty here, is made long enough for the file's names before they are read.
  EXPECT_EQ(calls_from("zgntb1", "zgapr2"),
            "zgntb1 incpar:MMNST incpar:MMNSS incpar:DSSMP zgrtb1 zgszub:e allel zgrtb2 zgapr1 ");
  // No group driver from m00001 to m00025 is called: after rdneq the pass goes by way of the
  // closure and shocks straight to zgssim and the solve. The last zgarmstsol already belongs to
  // the backsolve.
  EXPECT_EQ(calls_from("rdneq", "zgpbu"),
            "rdneq allmnz2 zgtmem ssalvc ssaluc zgnewt zgrwcv:r clseq:keep posfil:BCBC zglssw zglssw zgpreq zgcvc:c zgen "
            "zgshk zgcdf:c zgwacv zgssim " + solve + "zgarmstsol ");
}

// Without a simulation the store holds only the entries: its third part is as long as its second.
TEST_F(CallSequence, EquationsFileOfARunThatDoesNotSimulateAllocatesTwoLengths) {
  simulates = false;
  on["zgondf"] = [] { zgpf1.useeqf = true; };
  on["zgapr1"] = [] { zgprei.sized = true; };
  EXPECT_EQ(carry_out(), 0);
  EXPECT_THAT(calls_from("rdneq"), ::testing::StartsWith("rdneq allmnz zgtmem "));
  EXPECT_EQ(count("allmnz2"), 0);
}

TEST_F(CallSequence, FailedStoreForAnEquationsFileIsExplainedByAnEstimate) {
  on["zgondf"] = [] { zgpf1.useeqf = true; };
  on["zgapr1"] = [] { zgprei.sized = true; };
  // The estimate zgtmem is still made after this failure, and the run stops before ssalvc.
  on["allmnz2"] = [] { driver::errmes = "E-Allocation of MMNZ failed"; };
  EXPECT_EQ(carry_out(), 1);
  EXPECT_THAT(calls_from("rdneq"), ::testing::StartsWith("rdneq allmnz2 zgtmem "));
  EXPECT_EQ(count("ssalvc"), 0);
}

// Twice the file's nonzeros is more than a store can index: the store cannot be had, which is a lack of memory
// explained by the estimate, not a fault of the program.
TEST_F(CallSequence, StoreTooLongForAnEquationsFileIsALackOfMemory) {
  // The function is called directly, without carry_out, so the switch for a simulation has to be
  // set by hand.
  dqinc1::pgdsim = true;
  // Gives the exit code of an orderly stop, or 0 if the allocation returns normally; a 0 would
  // fail the test.
  const auto stop_code = [this] {
    try {
      // 1,500,000,000 still fits a 32-bit int, whose largest value is 2,147,483,647, but twice
      // that, 3,000,000,000, does not.
      driver::allocate_lhs_store_for_equations_file(run, 1'500'000'000);
    } catch (const OrderlyStop& stop) {
      return stop.exit_code;
    }
    return 0;
  };
  EXPECT_EQ(stop_code(), 1);
  // The length is refused before the allocation is tried, yet the estimate is made once, as after
  // a real lack of memory.
  EXPECT_EQ(count("allmnz2"), 0);
  EXPECT_EQ(count("zgtmem"), 1);
  EXPECT_THAT(terminal(), HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(fqnz2.minnz, 1);
}

}  // namespace
}  // namespace yarv::test

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <tuple>

#include "cmdfile/statement_store.h"
#include "exprs/set_expressions.h"
#include "frame/common/zgincf.h"
#include "modeldesc/modeldesc.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class Allocation : public RunTest {
 protected:
  std::string take_status() {
    const std::string text(status.text());
    status.clear();
    return text;
  }
};

TEST_F(Allocation, Actions) {
  using namespace dqinc6;
  allssm("d", 2, status);
  EXPECT_EQ(take_status(), "E-Trying to deallocate something not allocated");
  // The value is the deallocation's own, which no operating-system error text explains.
  const std::string told = take_terminal();
  EXPECT_THAT(told, HasSubstr("%% Trying to deallocate something not allocated.\n  (IOSTAT value is 1.)\n"));
  EXPECT_THAT(told, Not(HasSubstr("error message is")));
  for (const char* action : {"P", "pd", "?"}) {
    allssm(action, 2, status);
    EXPECT_EQ(take_status(), "E-Unexpected ACTION");
  }
  EXPECT_EQ(dssmp, 0);

  allssm("p ", 2, status);
  ssmp(1) = 7;
  allssm("p", 3, status);
  EXPECT_EQ(take_status(), "E-Insufficient memory");
  EXPECT_THAT(terminal(), HasSubstr("%% Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)"));
  EXPECT_THAT(terminal(), HasSubstr("ROUTINE: ALLSSM"));
  EXPECT_THAT(ssmp, ElementsAre(7, 0));
  EXPECT_EQ(dssmp, 3);

  allssm("d", 1, status);
  EXPECT_THAT(ssmp, ElementsAre(0));
  allssm("d", -3, status);
  EXPECT_TRUE(ssmp.allocated());
  EXPECT_EQ(dssmp, -3);
  EXPECT_EQ(take_status(), "");
}

// Only the coefficient memory pools and the updated-coefficient memory may be kept when they are long enough
// ("?"). The work vector of a coefficient that is not held in memory takes "p" and "d" like the other steered
// allocators, and refuses "?" without touching the vector or its length.
TEST_F(Allocation, OnlyTheCoefficientPoolsAcceptQuestionMark) {
  using namespace dqinc8;
  allcow("p", 2, status);
  rcow(2) = 4.5f;
  for (const char* action : {"?", "? ", "P", "pd", "dnc"}) {
    allcow(action, 1, status);
    EXPECT_EQ(take_status(), "E-Unexpected ACTION") << action;
    EXPECT_THAT(terminal(), HasSubstr("ROUTINE: ALLCOW")) << action;
    EXPECT_EQ(drcow, 2) << action;
    EXPECT_THAT(rcow, ElementsAre(0.0f, 4.5f)) << action;
  }
  allcow("d ", 3, status);
  EXPECT_EQ(take_status(), "");
  EXPECT_EQ(drcow, 3);
  EXPECT_THAT(rcow, ElementsAre(0.0f, 0.0f, 0.0f));
  // The pools themselves still take "?".
  dqinc4::allrcm("?", 1, status);
  dqinc7::allucm("?", 1, status);
  EXPECT_EQ(take_status(), "");
  EXPECT_EQ(dqinc4::drcmem, 1);
  EXPECT_EQ(dqinc7::ducmem, 1);
}

// Under a limit of the process the report of a refused allocation names the memory refused. An allocator that
// refuses without asking for memory (a "p" on an array that is allocated, more element names than the program
// holds, a work memory asked to grow beyond the integers) names none, not that of a refusal just before it.
TEST_F(Allocation, ARefusalWithoutARequestForMemoryNamesNoRefusedMemory) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  dqinc6::allssm("p", 1, status);
  dqinc4::allrcm("p", 1, status);
  dqinc7::allucm("p", 1, status);
  ASSERT_EQ(take_status(), "");
  constexpr int kTooMany = 1 << 27;  // 1.5 GiB of names, more than the limit leaves
  const AddressSpaceLimit limit;
  ASSERT_TRUE(limit.set());
  const struct {
    const char* what;
    std::function<void(Status&)> allocate;
    bool refused;
  } cases[] = {
      {"memory refused", [](Status& s) { dqinc3::allel("p", kTooMany, s); }, true},
      {"allocated already", [](Status& s) { dqinc6::allssm("p", 2, s); }, false},
      {"memory refused", [](Status& s) { dqinc3::allel("p", kTooMany, s); }, true},
      {"more names than held", [](Status& s) { dqinc3::allel("p", dqinc3::kMaxNames + 1, s); }, false},
      {"memory refused", [](Status& s) { dqinc4::allrcm("d", kTooMany, s); }, true},
      {"allocated already", [](Status& s) { dqinc7::allucm("p", 2, s); }, false},
      {"memory refused", [](Status& s) { dqinc3::allel("p", kTooMany, s); }, true},
      {"growth beyond the integers",
       [](Status& s) { zgincp(std::int64_t{1} << 32, dqinc6::dssmp, "DSSMP", s); }, false},
      {"memory refused", [](Status& s) { dqinc3::allel("p", kTooMany, s); }, true},
      {"a byte count beyond 32 bits", [](Status& s) { zgbas1::zgasetexparray(1 << 30, s); }, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    take_terminal();
    c.allocate(status);
    EXPECT_EQ(take_status(), "E-Insufficient memory");
    const std::string output = take_terminal();
    EXPECT_THAT(output, HasSubstr("(IOSTAT value is 5014.)"));
    EXPECT_EQ(output.find("was refused under") != std::string::npos, c.refused) << output;
  }
}

TEST_F(Allocation, ElementNamesBeyondTheLimitAreAnAllocationFailureOfTheRequest) {
  using namespace dqinc3;
  const int beyond = kMaxNames + 1;
  allel("x", beyond, status);
  EXPECT_EQ(take_status(), "E-Unexpected ACTION");
  allel("d", beyond, status);
  EXPECT_EQ(take_status(), "E-Trying to deallocate something not allocated");
  EXPECT_EQ(mmel, 0);
  allel("p", beyond, status);
  EXPECT_EQ(take_status(), "E-Insufficient memory");
  EXPECT_EQ(mmel, beyond);
  EXPECT_FALSE(stel.allocated());
  allel("p", 0, status);
  EXPECT_EQ(mmel, 1);
  EXPECT_THAT(stel, ElementsAre(ElementName()));
  EXPECT_EQ(take_status(), "");
}

TEST_F(Allocation, NewPoolsHoldTheInitialValue) {
  using namespace dqinc4;
  zgincf = {true, -2.9f};
  allrcm("?", 2, status);
  allicm("p", 1, status);
  EXPECT_THAT(icmem, ElementsAre(-2));
  rcmem(1) = 5;
  allrcm("?", 1, status);
  EXPECT_THAT(rcmem, ElementsAre(5, -2.9f));
  EXPECT_EQ(drcmem, 2);
  allrcm("?", 3, status);
  EXPECT_THAT(rcmem, ElementsAre(-2.9f, -2.9f, -2.9f));
}

// Every coefficient pool is filled on "p", "d" and a growing "?", the integer pools with the value truncated toward
// zero, and only while the run asks for an initial value.
TEST_F(Allocation, EveryPoolTakesTheInitialValueTruncatedForIntegers) {
  const struct {
    Zgincf initial;
    float real;
    int integer;
  } cases[] = {{{true, 2.9f}, 2.9f, 2}, {{true, -2.9f}, -2.9f, -2}, {{false, 2.9f}, 0.0f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.initial.value);
    SCOPED_TRACE(c.initial.initialise);
    reset_all_state();
    zgincf = c.initial;
    dqinc4::allrcm("p", 2, status);
    dqinc4::allicm("?", 2, status);
    psimmod2::allrcmps("p", 1, status);
    psimmod2::allrcmps("d", 2, status);
    psimmod2::allicmps("p", 1, status);
    psimmod2::allicmps("d", 2, status);
    ASSERT_EQ(take_status(), "");
    EXPECT_THAT(dqinc4::rcmem, ElementsAre(c.real, c.real));
    EXPECT_THAT(psimmod2::rcmemps, ElementsAre(c.real, c.real));
    EXPECT_THAT(dqinc4::icmem, ElementsAre(c.integer, c.integer));
    EXPECT_THAT(psimmod2::icmemps, ElementsAre(c.integer, c.integer));
    // The updated values have no fill.
    dqinc7::allucm("p", 2, status);
    EXPECT_THAT(dqinc7::ucmem, ElementsAre(0.0f, 0.0f));
  }
}

TEST_F(Allocation, WorkMemoriesGrowByHalfAndKeepTheirContents) {
  using namespace dqinc3;
  allel("p", 1000, status);
  stel(1000) = "last";
  for (const auto& [needed, expected] : {std::pair{1000, 1000}, {1001, 1500}, {9000, 9000}}) {
    zgincp(needed, mmel, "MMEL", status);
    EXPECT_EQ(mmel, expected);
    EXPECT_EQ(stel(1000).str(), "last");
  }
  zgincp(9001, mmel, "mmel", status);
  EXPECT_EQ(take_status(), "E-Unexpected DNAME 'mmel'");
  zgincp(9001, 5, "MMEL", status);
  EXPECT_EQ(take_status(), "E-curval/MMEL problem");
  zgincp(std::int64_t{1} << 32, mmel, "MMEL", status);
  EXPECT_EQ(take_status(), "E-Insufficient memory");
}

// A memory whose allocator cannot give the new size ends with the allocator's status, passed up by the grower;
// the memory is then as its allocator left it, and what it held is lost.
TEST_F(Allocation, AWorkMemoryThatCannotGrowPassesUpItsAllocatorsFailure) {
  using namespace dqinc3;
  allel("p", 1000, status);
  take_terminal();
  zgincp(kMaxNames + 1, mmel, "MMEL", status);
  EXPECT_EQ(take_status(), "E-Insufficient memory");
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGINCP)"));
  EXPECT_FALSE(stel.allocated());
}

// The texts of a growth that the program refuses as its own fault are made on the heap: a lack of memory for
// one is the grower's allocation failure, traced once under its name, and not an end of the run past its
// trace.
TEST_F(Allocation, AGrowthWithoutMemoryForItsRefusalIsItsOwnAllocationFailure) {
  const struct {
    std::string_view name;
    int current;
  } cases[] = {{"MMEL and more", 10}, {"DRCMEM", 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      reset_all_state();
      status.clear();
      dqinc3::allel("p", 10, status);
      dqinc4::allrcm("p", 10, status);
      ASSERT_EQ(take_status(), "");
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgincp(1000, c.current, c.name, status); });
      const std::string told = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(told, "(ERROR RETURN FROM ROUTINE: ZGINCP)"), 1) << told;
    }
    EXPECT_GT(refused, 0);
  }
}

// The list of a group's arrays is a little memory of its own: without it an allocator of the model-wide arrays
// fails as it would without the arrays, with its report and its trace, and nothing is allocated.
TEST_F(Allocation, AnAllocatorWithoutMemoryForTheListOfItsArraysReportsItsOwnFailure) {
  const struct {
    std::string_view trace;
    std::size_t arrays;
    void (*allocate)(std::string_view, int, Status&);
  } cases[] = {{"ALLEL", 1, dqinc3::allel},         {"ALLSSM", 1, dqinc6::allssm},
               {"ALLRCM", 1, dqinc4::allrcm},       {"ALLICM", 1, dqinc4::allicm},
               {"ALLRCMPS", 1, psimmod2::allrcmps}, {"ALLICMPS", 1, psimmod2::allicmps},
               {"ALLUCM", 1, dqinc7::allucm},       {"ALLCOW", 1, dqinc8::allcow},
               {"ZGALCP", 4, dqcomp::zgalcp}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    take_terminal();
    const bool escaped = allocations::throws_when_refused(c.arrays * sizeof(GroupMember),
                                                          [&] { c.allocate("p", 3, status); });
    EXPECT_FALSE(escaped);
    EXPECT_EQ(take_status(), "E-Insufficient memory");
    const std::string told = take_terminal();
    EXPECT_THAT(told, HasSubstr("%% Unable to allocate sufficient memory."));
    EXPECT_THAT(told, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")\n   (E-Insufficient memory)")));
    // Nothing was allocated, so the arrays may still be allocated afresh.
    c.allocate("p", 3, status);
    EXPECT_EQ(take_status(), "");
  }
}

// The same holds for the run tables of the model's statements, plain and steered.
TEST_F(Allocation, ARunTableWithoutMemoryForTheListOfItsColumnsReportsItsOwnFailure) {
  using namespace dqinc5;
  const auto steered = [](void (*allocate)(std::string_view, int, Status&)) {
    return [allocate](int capacity, Status& own) { allocate("p", capacity, own); };
  };
  const struct {
    std::string_view trace;
    std::size_t columns;
    std::function<void(int, Status&)> allocate;
    const int& capacity;
  } cases[] = {{"ALLIG ", 6, allig, mmnig},         {"ALLRIG", 1, allrig, dcsrig},
               {"ALLFM ", 2, allfm, mmnfm},         {"ALLIN ", 1, allin, mmnin},
               {"ALLFL ", 15, allfl, mmnfl},        {"ALLWR ", 3, allwr, mmnwr},
               {"ALLTR ", 4, alltr, mmntr},         {"ALLST ", 16, steered(allst), mmnst},
               {"ALLSS ", 7, steered(allss), mmnss}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    take_terminal();
    const bool escaped = allocations::throws_when_refused(c.columns * sizeof(GroupMember),
                                                          [&] { c.allocate(3, status); });
    EXPECT_FALSE(escaped);
    EXPECT_EQ(take_status(), "E-Insufficient memory");
    const std::string told = take_terminal();
    EXPECT_THAT(told, HasSubstr("%% Unable to allocate sufficient memory."));
    EXPECT_THAT(told, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")\n   (E-Insufficient memory)")));
    // Nothing was allocated, so the table may still be allocated afresh.
    c.allocate(3, status);
    EXPECT_EQ(take_status(), "");
    EXPECT_EQ(c.capacity, 3);
  }
}

// And for every other allocator and release routine of the run's tables and arrays, whose first list of arrays
// is refused. `before` makes what a release or a growth takes.
TEST_F(Allocation, EveryAllocatorWithoutMemoryForItsListOfArraysReportsItsOwnFailure) {
  const auto plain = [](void (*allocate)(int, Status&)) {
    return [allocate](Status& own) { allocate(3, own); };
  };
  const auto steered = [](void (*allocate)(std::string_view, int, Status&)) {
    return [allocate](Status& own) { allocate("p", 3, own); };
  };
  const auto nothing = [](Status&) {};
  using namespace dqinc1;
  using namespace dqinc5;
  const struct {
    std::string_view trace;
    std::size_t arrays;
    std::function<void(Status&)> call;
    std::function<void(Status&)> before;
    const int* length = nullptr;  // of a plain allocator, which records the request first
  } cases[] = {
      {"ALLCS", 21, plain(allcs), nothing, &mmncs},
      {"ALLCSS", 1, plain(allcss), nothing, &dcsstn},
      {"ALCSVR", 1, plain(alcsvr), nothing, &dcsvrs},
      {"ALLRD", 8, plain(allrd), nothing, &mmnrd},
      {"ALLVC", 15, plain(allvc), nothing, &mmnvc},
      {"ALLVCS", 1, plain(allvcs), nothing, &dvcstn},
      {"ALLCMV", 1, plain(allcmv), nothing, &dcsmvc},
      {"ALLEQ", 9, plain(alleq), nothing, &mmneq},
      {"ALLEQS", 1, plain(alleqs), nothing, &deqstn},
      {"ALLCVC", 11, plain(allcvc), nothing, &mmncvc},
      {"ALLCVS", 1, plain(allcvs), nothing, &dcvcsn},
      {"ALLBVC", 7, plain(allbvc), nothing, &mmnbvc},
      {"ALLBVS", 1, plain(allbvs), nothing, &dbvcsn},
      {"ALLUD", 4, plain(allud), nothing, &mmnud},
      {"ALLUDCVI", 1, plain(alludcvi), nothing, &dimudcvi},
      {"AllOccInfo", 1, [](Status& own) { alloccinfo(3, 3, own); }, nothing, &dimeqoccinfo},
      {"ALLMNC", 12, plain(allmnc), nothing, &mmncol},
      {"ALLMNR", 1, plain(allmnr), nothing, &mmnrow},
      {"ALL_NewtErr", 1, plain(all_newterr), nothing, &newterr_dim},
      {"ALLMLI", 4, plain(allmli), nothing, &mmlist},
      {"ALLSH ", 1, plain(allsh), nothing, &mmshk},
      {"ALL_MSTSOL", 1, plain(all_mstsol), nothing, &dim1_mstsol},
      {"ALLBNC", 2, plain(allbnc), nothing, &mbncol},
      {"ALL_LEVRES", 1, plain(all_levres), nothing, &dlevres},
      {"ALLMV ", 6, plain(allmv), nothing, &dimmv},
      {"ALLFGA", 1, plain(allfga), nothing, &dvnfga},
      {"ALL_SOL1", 2, plain(all_sol1), nothing},
      {"ALL_LSTSOL", 1, plain(all_lstsol), nothing, &dim1_lstsol},
      {"ALL_SIM1", 8, plain(all_sim1), nothing},
      {"ALL_SCAL", 2, plain(all_scal), nothing},
      {"ALLSRW", 1, plain(allsrw), nothing},
      {"ALLLVA", 4, [](Status& own) { alllva(3, 0, own); }, nothing},
      {"DALL_SOL1", 2, dall_sol1, plain(all_sol1)},
      {"DALLBNC", 2, dallbnc, plain(allbnc)},
      {"DALLMV", 6, dallmv, plain(allmv)},
      {"QVARW", 1, plain(qvrwk::qvarw), nothing, &qvrwk::drwork},
      {"QVDRW", 1, qvrwk::qvdrw, plain(qvrwk::qvarw)},
      {"QVAIW", 1, plain(qviwk::qvaiw), nothing, &qviwk::diwork},
      {"QVDIW", 1, qviwk::qvdiw, plain(qviwk::qvaiw)},
      {"QVACW", 1, plain(qvcwk::qvacw), nothing, &qvcwk::dcwork},
      {"QVDCW", 1, qvcwk::qvdcw, plain(qvcwk::qvacw)},
      {"ALLSMR", 1, plain(simres0::allsmr), nothing, &simres0::dsmres},
      {"ALLMCO", 4, plain(dqinc5b::allmco1), nothing},
      {"ALLSMV", 1, steered(zgsmvl::allsmv), nothing},
      {"ALL_SMVLST", 1, plain(smvlst0::all_smvlst), nothing},
      {"ZGACSALL", 1, [](Status& own) { qvaccsum::zgacsall("v", 3, own); }, nothing},
      {"ZBALMF", 6, steered(zbzgcom1::zbalmf), nothing},
      {"ZBALMF", 6, [](Status& own) { zbzgcom1::zbalmf("d", 9, own); }, steered(zbzgcom1::zbalmf)},
      {"ZGALLMF", 1, [](Status& own) { zbzgcom1::zgallmf("d", 9, own); },
       [](Status& own) {
         zbzgcom1::reset_mapping_table();
         zbzgcom1::zgallmf("p", 3, own);
       }},
      {"ZGALLMFVAL", 1, steered(zbzgcom1::zgallmfval), nothing},
      {"QVALCM", 2, [](Status& own) { qvcm::qvalcm("p", 3, 3, own); }, nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    c.before(status);
    ASSERT_EQ(take_status(), "");
    take_terminal();
    const bool escaped =
        allocations::throws_when_refused(c.arrays * sizeof(GroupMember), [&] { c.call(status); });
    EXPECT_FALSE(escaped);
    EXPECT_EQ(take_status(), "E-Insufficient memory");
    const std::string told = take_terminal();
    EXPECT_THAT(told, HasSubstr("%% Unable to allocate sufficient memory."));
    EXPECT_THAT(told, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")\n   (E-Insufficient memory)")));
    if (c.length) {
      EXPECT_EQ(*c.length, 3);
    }
  }
}

// Each number memory grows to the larger of the request and half as much again, from its own size.
TEST_F(Allocation, NumberMemoriesGrowFromTheirOwnSizes) {
  struct Memory {
    std::string_view name;
    void (*allocate)(std::string_view, int, Status&);
    int& size;
    std::function<float&(int)> entry;
  };
  const Memory drcmem{"DRCMEM", dqinc4::allrcm, dqinc4::drcmem, [](int i) -> float& { return dqinc4::rcmem(i); }};
  const Memory rcmemps{"DRCMEMPS  ", psimmod2::allrcmps, psimmod2::drcmemps,
                       [](int i) -> float& { return psimmod2::rcmemps(i); }};
  const struct {
    const Memory* memory;
    int from, needed, grown;
  } cases[] = {{&drcmem, 10, 1000, 1000}, {&rcmemps, 4, 5, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.memory->name);
    c.memory->allocate("p", c.from, status);
    c.memory->entry(c.from) = 7.5f;
    zgincp(c.needed, c.memory->size, c.memory->name, status);
    EXPECT_EQ(take_status(), "");
    EXPECT_EQ(c.memory->size, c.grown);
    EXPECT_EQ(c.memory->entry(c.from), 7.5f);
  }

  dqinc6::allssm("p", 1, status);
  dqinc6::ssmp(1) = 4;
  zgincp(2, dqinc6::dssmp, "DSSMP", status);
  EXPECT_EQ(dqinc6::dssmp, 2);
  EXPECT_THAT(dqinc6::ssmp, ElementsAre(4, 0));
  dqinc4::allicm("p", 0, status);
  zgincp(5, dqinc4::dicmem, "DICMEM", status);
  EXPECT_EQ(dqinc4::dicmem, 5);
  EXPECT_EQ(dqinc4::icmem.size(), 5);
  // A request that is not larger is no call to check.
  zgincp(5, 5, "dicmem", status);
  EXPECT_EQ(take_status(), "");
}

TEST_F(Allocation, AnEmptyMappingTableHasOnePlace) {
  using namespace zbzgcom1;
  zgallmf("p", 0, status);
  EXPECT_EQ(mmnmf, 1);
  EXPECT_EQ(nummf, 0);
  EXPECT_EQ(findmfnumber(0, 0, kNeededByProgram), 0);
  EXPECT_EQ(findmfnumber(0, 0, ' '), 0);
  EXPECT_THAT(mfskippos, ElementsAre(-1));
  zgallmfval("p", 0, status);
  EXPECT_EQ(dimmfvaluesarray, 1);
  EXPECT_EQ(topmfvaluesarray, 0);
  EXPECT_THAT(mfvaluesarray, ElementsAre(-1));

  // A request that is not larger changes nothing, whatever the action.
  mfdomain(1) = 4;
  mfneededforzgordq(1) = kNeededByInterpreter;
  for (const char* action : {"d", "dnc"}) zbalmf(action, 1, status);
  EXPECT_EQ(mmnmf, 1);
  EXPECT_THAT(mfdomain, ElementsAre(4));
  EXPECT_THAT(mfneededforzgordq, ElementsAre(kNeededByInterpreter));
  EXPECT_EQ(take_status(), "");
}

TEST_F(Allocation, KeepingAllocators) {
  using namespace zbzgcom1;
  zgallmf("p", 0, status);
  mfdomain(1) = 4;
  zbalmf("x", 1, status);
  zgallmf("d", 3, status);
  EXPECT_THAT(mfdomain, ElementsAre(4, 0, 0));
  EXPECT_THAT(mfskippos, ElementsAre(-1, -1, -1));
  zbalmf("dnc", 4, status);
  EXPECT_THAT(mfdomain, ElementsAre(0, 0, 0, 0));

  zgallmfval("p", 2, status);
  mfvaluesarray.fill(6);
  topmfvaluesarray = 1;
  zgallmfval("d", 3, status);
  EXPECT_THAT(mfvaluesarray, ElementsAre(6, -1, -1));

  zgsmvl::allsmv("p", 2, status);
  zgsmvl::stmval.fill(8);
  zgsmvl::tpsmvl = 1;
  zgsmvl::allsmv("d", 2, status);
  EXPECT_THAT(zgsmvl::stmval, ElementsAre(8, 8));
  zgsmvl::allsmv("d", 3, status);
  EXPECT_THAT(zgsmvl::stmval, ElementsAre(8, 0, 0));
  EXPECT_EQ(take_status(), "");
}

// The allocators that keep the values in use when they grow, with the array, its top and its length.
struct KeepingAllocator {
  std::string_view name;
  void (*allocate)(std::string_view, int, Status&);
  Array<int>& array;
  int& top;
  int& length;
};

std::array<KeepingAllocator, 2> keeping_allocators() {
  return {{{"ZGALLMFVAL", zbzgcom1::zgallmfval, zbzgcom1::mfvaluesarray, zbzgcom1::topmfvaluesarray,
            zbzgcom1::dimmfvaluesarray},
           {"ALLSMV", zgsmvl::allsmv, zgsmvl::stmval, zgsmvl::tpsmvl, zgsmvl::dsmval}}};
}

// The values in use are copied aside before the array is freed. When there is no memory for that copy, the
// allocator reports it as its own allocation failure and the array keeps its values.
TEST_F(Allocation, AKeepingAllocatorWithoutRoomForItsCopyFreesNothing) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  constexpr int kLarge = 1 << 27;  // half a GiB of values, more than the limit leaves
  for (const KeepingAllocator& each : keeping_allocators()) {
    SCOPED_TRACE(each.name);
    each.allocate("p", kLarge, status);
    ASSERT_EQ(take_status(), "");
    each.array(1) = 5;
    each.array(kLarge) = 6;
    each.top = kLarge;
    take_terminal();
    {
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      each.allocate("d", kLarge + 1, status);
    }
    EXPECT_EQ(take_status(), "E-Insufficient memory");
    EXPECT_THAT(terminal(), HasSubstr("(IOSTAT value is 5014.)"));
    EXPECT_THAT(terminal(), HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", each.name, ")")));
    EXPECT_EQ(each.length, kLarge);
    ASSERT_EQ(each.array.size(), kLarge);
    EXPECT_EQ(each.array(1), 5);
    EXPECT_EQ(each.array(kLarge), 6);
    each.array.release();
  }
}

// The columns of the mapping table are all copied aside before any is freed: without memory for a copy, the
// table keeps its columns, its entries and its capacity.
TEST_F(Allocation, TheMappingTableWithoutRoomForItsCopyKeepsItsCapacity) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  using namespace zbzgcom1;
  constexpr int kLarge = 1 << 27;  // half a GiB of domains, more than the limit leaves
  zbalmf("p", 1, status);
  mfcodomain(1) = 3;
  mfdomain.allocate(kLarge, status);
  ASSERT_EQ(take_status(), "");
  mmnmf = kLarge;
  mfdomain(kLarge) = 9;
  take_terminal();
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    zbalmf("d", kLarge + 1, status);
  }
  EXPECT_EQ(take_status(), "E-Insufficient memory");
  EXPECT_THAT(terminal(), HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZBALMF)"));
  EXPECT_EQ(mmnmf, kLarge);
  ASSERT_EQ(mfdomain.size(), kLarge);
  EXPECT_EQ(mfdomain(kLarge), 9);
  EXPECT_THAT(mfcodomain, ElementsAre(3));
  mfdomain.release();
}

// The list of the arrays that the mapping table's allocators hand on is a little memory of its own: without
// it an allocator fails as it would without the arrays, with its report and its trace, and a table that was
// to grow keeps its columns, its entries and its capacity.
TEST_F(Allocation, TheMappingTableWithoutMemoryForTheListOfItsArraysReportsItsOwnFailure) {
  using namespace zbzgcom1;
  const struct {
    std::string_view trace;
    std::size_t arrays;
    void (*allocate)(std::string_view, int, Status&);
  } cases[] = {{"ZBALMF", 6, zbalmf}, {"ZGALLMF", 1, zgallmf}, {"ZGALLMFVAL", 1, zgallmfval}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    reset_mapping_table();
    take_terminal();
    const bool escaped =
        allocations::throws_when_refused(c.arrays * sizeof(GroupMember), [&] { c.allocate("p", 3, status); });
    EXPECT_FALSE(escaped);
    EXPECT_EQ(take_status(), "E-Insufficient memory");
    const std::string told = take_terminal();
    EXPECT_THAT(told, HasSubstr("%% Unable to allocate sufficient memory."));
    EXPECT_THAT(told,
                HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")\n   (E-Insufficient memory)")));
  }
  EXPECT_FALSE(mfvaluesarray.allocated());

  reset_mapping_table();
  zbalmf("p", 2, status);
  mfdomain(2) = 4;
  mfneededforzgordq(2) = kNeededByInterpreter;
  ASSERT_EQ(take_status(), "");
  for (const char* action : {"d", "dnc"}) {
    SCOPED_TRACE(action);
    const bool escaped =
        allocations::throws_when_refused(6 * sizeof(GroupMember), [&] { zbalmf(action, 5, status); });
    EXPECT_FALSE(escaped);
    EXPECT_EQ(take_status(), "E-Insufficient memory");
    EXPECT_EQ(mmnmf, 2);
    ASSERT_EQ(mfdomain.size(), 2);
    EXPECT_EQ(mfdomain(2), 4);
    EXPECT_EQ(mfneededforzgordq(2), kNeededByInterpreter);
  }
}

// When the columns' allocator fails, the table allocator writes its own trace line after it. Every allocation
// of such a failure is refused in turn: each refusal ends in a failed status with each trace line written
// once, never in an exception out of the allocator.
TEST_F(Allocation, EveryAllocationOfAFailedTableAllocationIsTheAllocatorsOwnFailure) {
  using namespace zbzgcom1;
  const struct {
    std::string_view fault;
    std::string_view action;
    bool allocated_before;
  } cases[] = {{"E-Unexpected ACTION", "x", true},
               {"E-Insufficient memory", "p", true},
               {"E-Trying to deallocate something not allocated", "d", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      reset_all_state();
      status.clear();
      if (c.allocated_before) zgallmf("p", 1, status);
      ASSERT_EQ(take_status(), "");
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgallmf(c.action, 5, status); });
      const std::string told = take_terminal();
      if (!refusal.used) {
        EXPECT_EQ(take_status(), c.fault);
        continue;
      }
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(told, "(ERROR RETURN FROM ROUTINE: ZBALMF)"), 1) << told;
      EXPECT_EQ(occurrences(told, "(ERROR RETURN FROM ROUTINE: ZGALLMF)"), 1) << told;
    }
    EXPECT_GT(refused, 0);
  }
}

// The values' allocators that have no room for the copy of the values in use report that through messages
// made on the heap. Every allocation of that report is refused in turn: each ends in the allocator's
// allocation failure, traced once under its name, with the values kept, never in an exception out of it.
TEST_F(Allocation, EveryAllocationOfTheReportOfAMissingCopyIsTheValuesAllocatorsOwnFailure) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  constexpr int kLarge = 1 << 27;  // half a GiB of values, more than the limit leaves
  for (const KeepingAllocator& each : keeping_allocators()) {
    SCOPED_TRACE(each.name);
    each.allocate("p", kLarge, status);
    ASSERT_EQ(take_status(), "");
    each.array(kLarge) = 6;
    each.top = kLarge;
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      take_terminal();
      allocations::Refusal refusal;
      {
        const AddressSpaceLimit limit;
        ASSERT_TRUE(limit.set());
        refusal = allocations::refuse_allocation(size, [&] { each.allocate("d", kLarge + 1, status); });
      }
      const std::string told = take_terminal();
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_EQ(occurrences(told, concat("(ERROR RETURN FROM ROUTINE: ", each.name, ")")), 1) << told;
      EXPECT_EQ(each.length, kLarge);
      ASSERT_EQ(each.array.size(), kLarge);
      EXPECT_EQ(each.array(kLarge), 6);
      if (refusal.used) ++refused;
    }
    EXPECT_GT(refused, 0);
    each.array.release();
    status.clear();
  }
}

// Growing keeps every column's entries; a column that is missing is reported as freeing something not allocated.
TEST_F(Allocation, TheMappingTableGrowsKeepingAllSixColumns) {
  using namespace zbzgcom1;
  zbalmf("p", 2, status);
  mfdomain(2) = 4;
  mfcodomain(2) = 5;
  for (Array<char>* column : {&mfneededforzgordq, &mfneededhere, &mfpostsim, &mfvalueschecked}) (*column)(2) = 'y';
  zbalmf("d", 3, status);
  ASSERT_EQ(take_status(), "");
  EXPECT_EQ(mmnmf, 3);
  EXPECT_EQ(mfdomain(2), 4);
  EXPECT_EQ(mfcodomain(2), 5);
  for (const Array<char>* column : {&mfneededforzgordq, &mfneededhere, &mfpostsim, &mfvalueschecked}) {
    ASSERT_EQ(column->size(), 3);
    EXPECT_EQ((*column)(2), 'y');
  }
  mfpostsim.release();
  take_terminal();
  zbalmf("d", 4, status);
  EXPECT_EQ(take_status(), "E-Trying to deallocate something not allocated");
  EXPECT_THAT(terminal(), HasSubstr("(IOSTAT value is 1.)"));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZBALMF)"));
}

// Growing the mapping values from 8 to 11 with 5 in use keeps those 5 and fills the rest; the table's columns are
// left as they are, with nothing reported, by a "d" that does not ask for more than they hold.
TEST_F(Allocation, KeepingAllocatorsKeepWhatIsInUseAndOnlyGrow) {
  using namespace zbzgcom1;
  zgallmfval("p", 8, status);
  for (int k = 1; k <= 8; ++k) mfvaluesarray(k) = 10 + k;
  topmfvaluesarray = 5;
  zgallmfval("d", 11, status);
  ASSERT_EQ(take_status(), "");
  EXPECT_THAT(mfvaluesarray, ElementsAre(11, 12, 13, 14, 15, -1, -1, -1, -1, -1, -1));
  EXPECT_EQ(std::tuple(dimmfvaluesarray, topmfvaluesarray), std::tuple(11, 5));

  zbalmf("p", 3, status);
  mfdomain(3) = 7;
  take_terminal();
  for (const int capacity : {3, 2, 0}) {
    zbalmf("d", capacity, status);
    EXPECT_EQ(take_status(), "") << capacity;
    EXPECT_EQ(std::tuple(mmnmf, mfdomain.size(), mfdomain(3)), std::tuple(3, 3, 7)) << capacity;
  }
  EXPECT_EQ(take_terminal(), "");
}

TEST_F(Allocation, SimulationArrays) {
  using namespace dqinc5;
  mmsbt = 1;
  all_lstsol(1, status);
  EXPECT_THAT(lstsol, ElementsAre(-167.123f, -167.123f));
  all_sim1(20, status);
  all_sim1(1, status);
  EXPECT_THAT((std::vector{rhs.size(), iww.size(), ikeep1.size()}), ElementsAre(1, 9, 17));
  EXPECT_EQ(take_status(), "");
  all_sim1(machine::max_int, status);
  EXPECT_EQ(take_status(), "E-Insufficient memory");

  dall_sol1(status);
  EXPECT_EQ(take_status(), "");
  all_sol1(1, status);
  cpmsol.release();
  dall_sol1(status);
  EXPECT_EQ(take_status(), "E-Trying to deallocate something not allocated");
}

// The levels arrays are allocated anew at each call: asked to clear them, the caller finds zeros where values
// stood, at the new length; without clearing it gets the length and relies on no value.
TEST_F(Allocation, TheLevelsArraysComeBackClearedWhenAsked) {
  using namespace dqinc5;
  const auto levels = [] { return std::vector<Array<float>*>{&prelev, &pstlev, &prelvi, &pstlvi}; };
  const auto fill_with_values = [&] {
    float value = 1.5f;
    for (Array<float>* array : levels()) {
      for (float& element : *array) element = value++;
    }
  };
  alllva(3, 1, status);
  fill_with_values();
  const struct {
    int length;
    int clear;
  } calls[] = {{3, 1}, {1, 0}, {4, 1}, {2, 0}};
  for (const auto& [length, clear] : calls) {
    SCOPED_TRACE(concat("length ", std::to_string(length), ", clear ", std::to_string(clear)));
    alllva(length, clear, status);
    ASSERT_EQ(take_status(), "");
    EXPECT_EQ(mmlval, length);
    for (const Array<float>* array : levels()) {
      ASSERT_EQ(array->size(), length);
      if (clear != 0) {
        EXPECT_THAT(*array, testing::Each(0.0f));
      }
    }
    fill_with_values();
  }
}

TEST_F(Allocation, SimulationArraysWithoutSubtotalsOrCalculations) {
  using namespace dqinc5;
  all_lstsol(1, status);
  ASSERT_EQ(lstsol.size(), 1);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(lstsol(1, 1)), 0xC3271F7Du);
  EXPECT_EQ(dim1_lstsol, 1);

  all_mstsol(5, status);
  EXPECT_EQ(mstsol.size(), 0);
  EXPECT_EQ(dim1_mstsol, 5);
  dall_mstsol();
  EXPECT_FALSE(mstsol.allocated());
  EXPECT_EQ(dim1_mstsol, 0);

  allmnc(3, status);
  EXPECT_EQ(mmncol, 3);
  EXPECT_EQ(colptr.size(), 4);
  EXPECT_EQ(shenv.size(), 3);
  EXPECT_THAT(lhsmap, ElementsAre(0, 0, 0));
  EXPECT_THAT(cpfsol, ElementsAre(0, 0, 0));
  EXPECT_THAT(cpxnap, ElementsAre(' ', ' ', ' '));
  EXPECT_THAT(cpshap, ElementsAre(' ', ' ', ' '));
  EXPECT_EQ(take_status(), "");
}

// The eight arrays of one solve get their new extents, also when they shrink.
TEST_F(Allocation, TheSolveArraysAreMadeAnewAtEachLength) {
  using namespace dqinc5;
  for (const int rows : {4, 1}) {
    all_sim1(rows, status);
    ASSERT_EQ(take_status(), "");
    const std::int64_t n = rows;
    EXPECT_THAT((std::vector{rhs.size(), itrefy.size(), itrefr.size(), itrfar.size(), itrefaccwarnvalues.size(),
                             itrfdr.size(), iww.size(), ikeep1.size()}),
                ElementsAre(n, n, n, n, n, n, 9 * n, 10 * n + 7));
    EXPECT_EQ(dkeep1, 10 * rows + 7);
  }
}

// A length whose keep array would not fit a 32-bit length frees the solve arrays first, like any other request,
// and then fails without asking for any of them.
TEST_F(Allocation, TheSolveArraysAreFreedBeforeATooLongRequestFails) {
  using namespace dqinc5;
  all_sim1(4, status);
  ASSERT_EQ(take_status(), "");
  take_terminal();
  all_sim1(machine::max_int / 10 + 1, status);
  EXPECT_EQ(take_status(), "E-Insufficient memory");
  EXPECT_THAT(terminal(), HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(terminal(), HasSubstr("ROUTINE: ALL_SIM1"));
  for (const bool allocated : {rhs.allocated(), itrefy.allocated(), itrefr.allocated(), itrfar.allocated(),
                               itrefaccwarnvalues.allocated(), itrfdr.allocated(), iww.allocated(),
                               ikeep1.allocated()}) {
    EXPECT_FALSE(allocated);
  }
  EXPECT_EQ(dkeep1, 47);
  all_sim1(2, status);
  EXPECT_EQ(take_status(), "");
  EXPECT_EQ(std::tuple(rhs.size(), ikeep1.size(), dkeep1), std::tuple(2, 27, 27));
}

// A release routine whose first array is not allocated does nothing, whatever the others are.
TEST_F(Allocation, ReleasingSolutionsThatWereNeverMade) {
  using namespace dqinc5;
  all_sol1(2, status);
  fulsol.release();
  dall_sol1(status);
  EXPECT_EQ(take_status(), "");
  EXPECT_EQ(cpmsol.size(), 2);
}

TEST_F(Allocation, AccuracySummaries) {
  using namespace qvaccsum;
  zgacsall("v", 2, status);
  varaccsumstrings(1) = "line";
  numvarsumstrings = 1;
  varaccsumtype = '1';
  zgacsall("v", 0, status);
  EXPECT_EQ(take_status(), "");
  EXPECT_TRUE(varaccsumstrings.allocated());
  EXPECT_EQ(varaccsumstrings.size(), 0);
  EXPECT_EQ(numvarsumstrings, 0);
  EXPECT_EQ(varaccsumtype, ' ');

  zgacsall("d", 2, status);
  EXPECT_EQ(dataaccsumstrings.size(), 2);
  EXPECT_EQ(dataaccsumstrings(2).view(), std::string(132, ' '));
  zgacsall("x", 1, status);
  EXPECT_EQ(take_status(), "E-Unexpected SumType");
  EXPECT_THAT(terminal(), HasSubstr("internal program error"));
  EXPECT_THAT(terminal(), HasSubstr("ROUTINE: ZGACSALL"));
  EXPECT_EQ(dataaccsumstrings.size(), 2);
}

// The notice of an unexpected kind of summary is made on the heap: memory refused for any part of it, each
// allocation size in turn, is the routine's allocation failure or leaves the kind's own failure, traced once
// either way, and no exception leaves the routine; the internal error is recorded all the same.
TEST_F(Allocation, AnUnexpectedKindOfSummaryWithoutMemoryForItsNoticeIsTracedThroughItsRoutine) {
  int failed_for_memory = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    reset_all_state();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { qvaccsum::zgacsall("vo", 1, status); });
    const std::string shown = take_terminal();
    const std::string reported = take_status();
    if (!refusal.used) continue;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown) << shown;
    EXPECT_THAT(reported, ::testing::AnyOf(::testing::Eq("E-Insufficient memory"),
                                           ::testing::Eq("E-Unexpected SumType")))
        << shown;
    if (reported == "E-Insufficient memory") ++failed_for_memory;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGACSALL)"), 1) << shown;
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  }
  EXPECT_GT(failed_for_memory, 0);
}

TEST_F(Allocation, RunTablesOfSetsSubsetsAndFiles) {
  using namespace dqinc5;
  allss("d", 3, status);
  EXPECT_EQ(take_status(), "E-Trying to deallocate something not allocated");
  EXPECT_THAT(terminal(), HasSubstr("ROUTINE: ALLSS"));
  EXPECT_EQ(mmnss, 0);
  allst("x", 2, status);
  EXPECT_EQ(take_status(), "E-Unexpected ACTION");

  allst("p", 0, status);
  EXPECT_EQ(mmnst, 1);
  EXPECT_THAT(ssz, ElementsAre(kUnknownSize));
  EXPECT_EQ(stnm.size(), 1);
  allst("d", 3, status);
  EXPECT_EQ(mmnst, 3);
  EXPECT_THAT(ssz, ElementsAre(-1, -1, -1));

  allss("p", 2, status);
  EXPECT_EQ(mmnss, 2);
  EXPECT_THAT(ssios, ElementsAre(-9653, -9653));
  EXPECT_THAT(ssmpst, ElementsAre(-9653, -9653, 0));
  EXPECT_EQ(sspostsim.size(), 2);

  allfl(2, status);
  EXPECT_EQ(mmnfl, 2);
  EXPECT_THAT(flrls, ElementsAre(0, 0));
  EXPECT_EQ(afn.size(), 2 * kFileVersions);
  EXPECT_EQ(take_status(), "");
  allfl(4, status);
  EXPECT_EQ(take_status(), "E-Insufficient memory");
  EXPECT_THAT(terminal(), HasSubstr("ROUTINE: ALLFL"));
}

TEST_F(Allocation, AScratchArrayIsFreedOncePerUse) {
  qvrwk::qvarw(0, status);
  qvrwk::qvarw(1, status);
  EXPECT_EQ(take_status(), "E-Insufficient memory");
  qvrwk::qvdrw(status);
  EXPECT_EQ(take_status(), "");
  qvrwk::qvdrw(status);
  EXPECT_EQ(take_status(), "E-Trying to deallocate something not allocated");
}

// Each scratch array: a length of 0 gives an allocated empty array; a second allocation or a second release
// is refused under the routine's own name, with the allocation's IOSTAT value.
struct ScratchArray {
  std::string_view allocator;
  std::string_view releaser;
  std::function<void(int, Status&)> allocate;
  std::function<void(Status&)> release;
  std::function<bool()> allocated_and_empty;
  std::function<int()> length;
};

TEST_F(Allocation, EveryScratchArrayIsAllocatedAndFreedOncePerUse) {
  const ScratchArray arrays[] = {
      {"QVARW", "QVDRW", qvrwk::qvarw, qvrwk::qvdrw,
       [] { return qvrwk::rwork.allocated() && qvrwk::rwork.size() == 0; }, [] { return qvrwk::drwork; }},
      {"QVAIW", "QVDIW", qviwk::qvaiw, qviwk::qvdiw,
       [] { return qviwk::iwork.allocated() && qviwk::iwork.size() == 0; }, [] { return qviwk::diwork; }},
      {"QVACW", "QVDCW", qvcwk::qvacw, qvcwk::qvdcw,
       [] { return qvcwk::cwork.allocated() && qvcwk::cwork.size() == 0; }, [] { return qvcwk::dcwork; }}};
  for (const ScratchArray& array : arrays) {
    SCOPED_TRACE(array.allocator);
    array.allocate(0, status);
    EXPECT_EQ(take_status(), "");
    EXPECT_TRUE(array.allocated_and_empty());
    EXPECT_EQ(array.length(), 0);
    take_terminal();
    array.allocate(2, status);
    EXPECT_EQ(take_status(), "E-Insufficient memory");
    std::string output = take_terminal();
    EXPECT_THAT(output, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_THAT(output, HasSubstr("(IOSTAT value is 5014.)"));
    EXPECT_THAT(output, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", array.allocator, ")")));
    array.release(status);
    EXPECT_EQ(take_status(), "");
    array.release(status);
    EXPECT_EQ(take_status(), "E-Trying to deallocate something not allocated");
    output = take_terminal();
    EXPECT_THAT(output, HasSubstr("Trying to deallocate something not allocated."));
    EXPECT_THAT(output, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", array.releaser, ")")));
  }
}

// Texts of 1024 characters beyond four gigabytes of them cannot be had; the length asked for is kept.
TEST_F(Allocation, TheTextScratchArrayHasALimit) {
  using namespace qvcwk;
  const struct {
    int length;
    std::string_view outcome;
  } cases[] = {{kMaxTexts + 1, "E-Insufficient memory"}, {std::numeric_limits<int>::max(), "E-Insufficient memory"},
               {3, ""}};
  for (const auto& [length, outcome] : cases) {
    SCOPED_TRACE(length);
    take_terminal();
    qvacw(length, status);
    EXPECT_EQ(take_status(), outcome);
    EXPECT_EQ(dcwork, length);
    EXPECT_EQ(cwork.allocated(), outcome.empty());
    if (!outcome.empty()) {
      EXPECT_THAT(terminal(), HasSubstr("(IOSTAT value is 5014.)"));
      EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVACW)"));
    }
  }
  EXPECT_EQ(cwork.size(), 3);
  qvdcw(status);
  EXPECT_EQ(take_status(), "");
}

TEST_F(Allocation, ModelDescriptionAllocatorsTakeOnlyACapacity) {
  using namespace dqinc1;
  alloccinfo(0, -3, status);
  EXPECT_EQ(dimeqoccinfo, 1);
  EXPECT_EQ(dimvcoccinfo, 1);
  EXPECT_THAT((std::vector{eqoccinfo.size(), vcoccinfo.size(), vcoccsinfo.size()}), ::testing::Each(1));

  allcs(3, status);
  ASSERT_EQ(take_status(), "");
  EXPECT_EQ(mmncs, 3);
  EXPECT_EQ(csnam.size(), 3);
  EXPECT_EQ(ucwkst.size(), 4);
  EXPECT_EQ(csdim.extents(), (Array<int, 2>::Extents{3, kMaxArguments}));
  // The program allocates the positions beside the table itself.
  EXPECT_FALSE(cspos.allocated());

  // A second call finds its first array allocated; what it had stays.
  allcs(5, status);
  EXPECT_EQ(take_status(), "E-Insufficient memory");
  EXPECT_THAT(terminal(), HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(terminal(), HasSubstr("FROM ROUTINE: ALLCS)"));
  EXPECT_EQ(mmncs, 5);
  EXPECT_EQ(csnind.size(), 3);
}

TEST_F(Allocation, TablesOfTheLinearSystemHaveOneRowWhenItIsNotBuilt) {
  using namespace dqinc1;
  const struct {
    bool linear_system, simulates;
    std::vector<int> capacities;  // mmnvc, dvcstn, mmneq, deqstn, occurrences, mmncvc, mmnbvc, dcvcsn, dbvcsn
  } cases[] = {{false, false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
               {true, false, {6, 9, 3, 5, 8, 7, 2, 3, 1, 1}},
               {true, true, {6, 9, 3, 5, 8, 7, 2, 3, 4, 11}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.linear_system << c.simulates);
    reset_all_state();
    numcs = 4;
    numvc = 6, nvcstn = 9, numeq = 3, neqstn = 5, topeqoccinfo = 8, topvcoccinfo = 7, numcvc = 2, numbvc = 3;
    pgdsim = c.simulates;
    AxsStart axs;
    axs.switches.linear_system = c.linear_system;
    axs.condensed_arguments = 4;
    axs.backsolved_arguments = 11;
    allocate_model_tables(axs, {}, Routine("ZGPROG", status));
    ASSERT_EQ(take_status(), "") << terminal();
    EXPECT_EQ((std::vector{mmnvc, dvcstn, mmneq, deqstn, dimeqoccinfo, dimvcoccinfo, mmncvc, mmnbvc, dcvcsn, dbvcsn}),
              c.capacities);
    EXPECT_EQ(vcnam.size(), c.capacities[0]);
    EXPECT_EQ(bvcstn.size(), c.capacities[9]);
    EXPECT_EQ(cspos.size(), 4);
  }
}

// The positions beside the coefficient table are the program's own allocation: their failure is told as an
// allocator tells its own, the status under the program's trace line, once; a failed allocator's trace line
// is followed by the program's.
TEST_F(Allocation, TheProgramTellsTheFailureOfItsOwnArrayAsAnAllocatorDoes) {
  using namespace dqinc1;
  const struct {
    std::function<void()> spoil;
    std::string_view trace;
  } cases[] = {
      {[] { EXPECT_TRUE(cspos.try_allocate({1})); },
       "   (ERROR RETURN FROM ROUTINE: ZGPROG)\n   (E-Insufficient memory)\n"},
      {[] { EXPECT_TRUE(csnind.try_allocate({1})); },
       "   (ERROR RETURN FROM ROUTINE: ALLCS)\n   (E-Insufficient memory)\n   (ERROR RETURN FROM ROUTINE: ZGPROG)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    reset_all_state();
    numcs = 4;
    c.spoil();
    take_terminal();
    allocate_model_tables({}, {}, Routine("ZGPROG", status));
    EXPECT_EQ(take_status(), "E-Insufficient memory");
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)\n"));
    EXPECT_THAT(said, HasSubstr(c.trace)) << said;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGPROG)"), 1) << said;
    EXPECT_FALSE(csstn.allocated()) << "the tables after it are not allocated";
  }
}

}  // namespace
}  // namespace yarv::test

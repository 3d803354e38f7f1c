#include <functional>

#include "exprs/exprs.h"
#include "files/header_array/find_header.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/auxiliary_writer.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using namespace zgbas1;
using SetExpressionData = RunTest;

TEST_F(SetExpressionData, OperatorCodes) {
  for (int code = -7; code <= -1; ++code) EXPECT_EQ(zgsetopasint(zgsetopaschar(code, status), status), code);
  EXPECT_EQ(zgintissetop(-3, status), 'u');
  for (const int term : {0, 5, -20}) EXPECT_EQ(zgintissetop(term, status), std::nullopt);
  EXPECT_EQ(status.text(), "");
  EXPECT_TRUE(zgintissetop(-12, status));
  EXPECT_EQ(status.text(), "E-Unexpected ThisOpInt");
  status.clear();
  zgsetopasint('U', status);
  EXPECT_EQ(status.text(), "E-Unexpected ThisOp:U");
}

// The refusal of an unknown operator character makes its text without memory of its own: with none to be had,
// it still gives its status and its trace rather than an exception out of the conversion.
TEST_F(SetExpressionData, AnUnknownOperatorIsRefusedWithoutMemoryForItsText) {
  take_terminal();
  const std::size_t text_bytes = std::string_view("E-Unexpected ThisOp:").size() + 1;
  EXPECT_FALSE(allocations::throws_when_refused(text_bytes, [&] { zgsetopasint('U', status); }));
  EXPECT_EQ(status.text(), "E-Unexpected ThisOp:U");
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSetOpAsInt)"));
}

TEST_F(SetExpressionData, GrowthKeepsTheContents) {
  zgrantermssetexp(5, status);
  EXPECT_EQ(status.text(), "E-Expect NTermsSetExp to be allocated");
  status.clear();
  zgantermnsing(3, status);
  ntermssetexp.fill(7);
  zgrantermnsing(5, status);
  EXPECT_THAT(ntermssetexp, ElementsAre(7, 7, 7, 0, 0));
  EXPECT_EQ(numsetsingleton.size(), 5);

  zgasetexpstack(true, status);
  zgrasetexpstack(2, status);
  EXPECT_EQ(status.text(), "E-Expect to be increasing size");
}

// A regrowth of an array that was never allocated is a caller's fault: its own status, and its own trace line
// under the routine's mixed-case name, as the first allocations of the same arrays have theirs.
TEST_F(SetExpressionData, RegrowingAnUnallocatedArrayNamesTheArrayAndTheRoutine) {
  const struct {
    void (*regrow)(int, Status&);
    std::string_view reason;
    std::string_view trace;
  } cases[] = {
      {zgrasetexparray, "E-Expect SetExpArray to be allocated", "ZGRASetExpArray"},
      {zgrantermssetexp, "E-Expect NTermsSetExp to be allocated", "ZGRANTermsSetExp"},
      {zgranumsetsingleton, "E-Expect NumSetSingleton to be allocated", "ZGRANumSetSingleton"},
      {zgrasetsingletonarray, "E-Expect SetSingletonArray to be allocated", "ZGRASetSingletonArray"},
      {zgrantermnsing, "E-Expect NTermsSetExp to be allocated", "ZGRANTermNSing"},
      {zgrasetexpopstack, "E-Expect already allocated", "ZGRASetExpOpStack"},
      {zgrasetexpeltstack, "E-Expect already allocated", "ZGRASetExpEltStack"},
      {zgrasetexpstack, "E-Expect already allocated", "ZGRASetExpStack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    reset_set_expressions();
    status.clear();
    take_terminal();
    c.regrow(4, status);
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_THAT(take_terminal(), HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")")));
  }
}

// The stacks start small under the debug switch, so that their growth is exercised; a stack regrown to its
// own size is a fault of the caller and keeps what it holds.
TEST_F(SetExpressionData, StacksStartAtTheirSizesAndGrowOnlyToLargerOnes) {
  for (const bool small : {true, false}) {
    SCOPED_TRACE(small);
    reset_set_expressions();
    zgasetexpstack(small, status);
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(dimsetexpstack, small ? 2 : 100);
    EXPECT_EQ(dimsetexpeltstack, small ? 2 : 20000);
    EXPECT_EQ(dimsetexpopstack, small ? 2 : 100);
    EXPECT_EQ(setexpendposstack.size(), dimsetexpstack);
    EXPECT_EQ(setexpeltstack.size(), dimsetexpeltstack);
    EXPECT_EQ(setexpopposstack.size(), dimsetexpopstack);
    EXPECT_EQ(topsetexpstack + topsetexpeltstack + topsetexpopstack, 0);
  }
  zgasetexpstack(false, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  status.clear();
  setexpopstack(1) = 'u';
  setexpopposstack(1) = 4;
  const struct {
    void (*regrow)(int, Status&);
    int size;
    std::string_view reason;
  } cases[] = {{zgrasetexpopstack, 100, "E-Expect to be increasing size"},
               {zgrasetexpopstack, 99, "E-Expect to be increasing size"},
               {zgrasetexpopstack, 101, ""}};
  for (const auto& each : cases) {
    each.regrow(each.size, status);
    EXPECT_EQ(status.text(), each.reason);
    EXPECT_EQ(dimsetexpopstack, each.reason.empty() ? each.size : 100);
    EXPECT_EQ(setexpopstack.size(), dimsetexpopstack);
    EXPECT_EQ(setexpopstack(1), 'u');
    EXPECT_EQ(setexpopposstack(1), 4);
    status.clear();
  }
  reset_set_expressions();
  zgrasetexpeltstack(5, status);
  EXPECT_EQ(status.text(), "E-Expect already allocated");
}

TEST_F(SetExpressionData, WrittenHeadersReadBack) {
  zgantermnsing(2, status);
  zgasetexparray(3, status);
  zgasetsingletonarray(1, status);
  ntermssetexp(2) = 3;
  numsetsingleton(2) = 1;
  std::ranges::copy(std::vector{1, -3, -21}, setexparray.begin());
  setsingletonarray(1) = "row";
  const int unit = open_unit("table", "new", "unformatted");
  zgwrsetexpinfo(2, unit, status);

  reset_set_expressions();
  zgantermnsing(2, status);
  zgrdsetexpinfo(2, unit, status);
  ASSERT_EQ(status.text(), "") << terminal();
  EXPECT_THAT(ntermssetexp, ElementsAre(0, 3));
  EXPECT_THAT(setexparray, ElementsAre(1, -3, -21));
  EXPECT_EQ(setsingletonarray(1).str(), "row");
}

// The check of each header's total names the total without asking for memory. With an allocation of any size
// that such a name might take refused, a good file is read as written, or the reader fails as it would without
// memory for its arrays, with its report and its trace, never by an exception out of it.
TEST_F(SetExpressionData, AReaderThatCannotHaveMemoryReportsItsOwnFailure) {
  zgantermnsing(2, status);
  zgasetexparray(3, status);
  zgasetsingletonarray(1, status);
  ntermssetexp(2) = 3;
  numsetsingleton(2) = 1;
  std::ranges::copy(std::vector{1, -3, -21}, setexparray.begin());
  setsingletonarray(1) = "row";
  const int unit = open_unit("table", "new", "unformatted");
  zgwrsetexpinfo(2, unit, status);
  ASSERT_EQ(status.text(), "");
  for (std::size_t size = 16; size <= 64; ++size) {
    SCOPED_TRACE(size);
    reset_set_expressions();
    status.clear();
    zgantermnsing(2, status);
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgrdsetexpinfo(2, unit, status); });
    EXPECT_FALSE(refusal.thrown);
    if (!refusal.used || !status.failed()) {
      EXPECT_EQ(status.text(), "") << terminal();
      EXPECT_THAT(setexparray, ElementsAre(1, -3, -21));
      EXPECT_EQ(setsingletonarray(1).str(), "row");
    } else {
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRDSetExpInfo)"));
    }
  }
}

// A damaged header is refused with a message that names what does not fit, made as it is shown: without the
// memory for any part of it, the reader fails as it would without memory for its arrays, with its trace, and
// nothing leaves it by an exception.
TEST_F(SetExpressionData, ADamagedHeaderRefusedWithoutMemoryForItsMessageIsTheReadersOwnFailure) {
  using aux::integers;
  const struct {
    std::string_view what;
    aux::Headers headers;
  } cases[] = {
      {"a set number beyond the sets",
       {{"NTSE", integers({0, 1})}, {"SXPA", integers({3})}, {"NSSG", integers({0, 0})}}},
      {"a negative count", {{"NTSE", integers({-1, 1})}, {"SXPA", integers({1})}}},
      {"a count beyond the file",
       {{"NTSE", integers({0, 1})}, {"SXPA", integers({1})}, {"NSSG", integers({1, 2000000000})}}},
  };
  for (const auto& each : cases) {
    aux::write_headers("table", each.headers);
    const int unit = open_unit("table", "old", "unformatted");
    reset_set_expressions();
    zgantermnsing(2, status);
    zgrdsetexpinfo(2, unit, status);
    ASSERT_EQ(status.text(), "E-Bad value on Auxiliary file") << each.what;
    bool refused_once = false;
    for (std::size_t size = 1; size <= 256; ++size) {
      SCOPED_TRACE(concat(each.what, ", refused ", std::to_string(size)));
      reset_set_expressions();
      status.clear();
      zgantermnsing(2, status);
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgrdsetexpinfo(2, unit, status); });
      refused_once = refused_once || refusal.used;
      ASSERT_FALSE(refusal.thrown);
      EXPECT_THAT(status.text(), ::testing::AnyOf("E-Bad value on Auxiliary file", "E-Insufficient memory"));
      EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRDSetExpInfo)"));
    }
    EXPECT_TRUE(refused_once) << each.what;
    clseq(unit, "keep", status);
    status.clear();
  }
}

// A list of terms longer than its array is refused by the matrix writer, which the trace names before this
// routine.
TEST_F(SetExpressionData, AWriteThatFailsIsTracedThroughTheMatrixWriter) {
  zgantermnsing(2, status);
  zgasetexparray(3, status);
  zgasetsingletonarray(1, status);
  ntermssetexp(2) = 4;
  zgwrsetexpinfo(2, open_unit("table", "new", "unformatted"), status);
  EXPECT_TRUE(status.failed());
  EXPECT_THAT(traced_routines(take_terminal()),
              ElementsAre("TSTLEI", "XW2I2B", "PUTIS", "PUTIM", "ZGWRSetExpInfo"));
}

// The headers are written one after the other, each count's total taken just before the header it sizes: a
// count vector shorter than the number of sets fails in the writer of its own header, after the headers
// before it are on the file.
TEST_F(SetExpressionData, AWriteStopsAtTheHeaderWhoseCountsAreShort) {
  zgantermssetexp(3, status);
  zganumsetsingleton(2, status);
  zgasetexparray(1, status);
  zgasetsingletonarray(1, status);
  const int unit = open_unit("table", "new", "unformatted");
  zgwrsetexpinfo(3, unit, status);
  EXPECT_TRUE(status.failed());
  EXPECT_THAT(traced_routines(take_terminal()),
              ElementsAre("TSTLEI", "XW2I2B", "PUTIS", "PUTIM", "ZGWRSetExpInfo"));
  status.clear();
  EXPECT_TRUE(psfils(unit, "NTSE", status));
  EXPECT_TRUE(psfils(unit, "SXPA", status));
  EXPECT_EQ(status.text(), "");
}

TEST_F(SetExpressionData, AFileWithoutExpressionsIsAccepted) {
  aux::write_headers("table", {{"SXPA", aux::integers({1})}});
  zgantermnsing(2, status);
  ntermssetexp.fill(9);
  numsetsingleton.fill(9);
  zgrdsetexpinfo(2, open_unit("table", "old", "unformatted"), status);
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(ntermssetexp, ElementsAre(0, 0));
  EXPECT_THAT(numsetsingleton, ElementsAre(0, 0));
  EXPECT_EQ(dimsetexparray, 1);
  EXPECT_EQ(setexparray.size(), 1);
  EXPECT_EQ(dimsetsingletonarray, 1);
  EXPECT_EQ(setsingletonarray.size(), 1);
}

// Only "NTSE" says whether the expressions are there: with it, empty expressions still read the other three
// headers, and a missing one of them is an error of the header reader.
TEST_F(SetExpressionData, EmptyExpressionsAreReadThroughAllFourHeaders) {
  zgantermnsing(2, status);
  zgasetexparray(1, status);
  zgasetsingletonarray(1, status);
  const int unit = open_unit("table", "new", "unformatted");
  zgwrsetexpinfo(2, unit, status);
  ASSERT_EQ(status.text(), "");
  reset_set_expressions();
  zgantermnsing(2, status);
  ntermssetexp.fill(9);
  numsetsingleton.fill(9);
  zgrdsetexpinfo(2, unit, status);
  ASSERT_EQ(status.text(), "") << terminal();
  EXPECT_THAT(ntermssetexp, ElementsAre(0, 0));
  EXPECT_THAT(numsetsingleton, ElementsAre(0, 0));
  EXPECT_EQ(dimsetexparray, 1);
  EXPECT_EQ(setsingletonarray.size(), 1);

  reset_set_expressions();
  aux::write_headers("table2", {{"NTSE", aux::integers({0, 0})}, {"SXPA", aux::integers({1})}});
  zgantermnsing(2, status);
  zgrdsetexpinfo(2, open_unit("table2", "old", "unformatted"), status);
  EXPECT_TRUE(status.failed());
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRDSetExpInfo)"));
}


// A regrowth that cannot have its memory keeps the stack as it was.
TEST_F(SetExpressionData, AFailedRegrowthKeepsTheStackAsItWas) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#else
  constexpr int kHuge = 1 << 27;  // 512 MiB of integers, more than the limit leaves
  zgasetexpstack(true, status);
  setexpeltstack(1) = "first";
  setexpeltstack(2) = "second";
  setexpstartstack(2) = 7;
  take_terminal();
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    zgrasetexpeltstack(kHuge, status);
  }
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGRASetExpEltStack)"));
  EXPECT_EQ(dimsetexpeltstack, 2);
  ASSERT_EQ(setexpeltstack.size(), 2);
  EXPECT_EQ(setexpeltstack(1).str(), "first");
  EXPECT_EQ(setexpeltstack(2).str(), "second");
  status.clear();
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    zgrasetexpstack(kHuge, status);
  }
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_EQ(dimsetexpstack, 2);
  ASSERT_EQ(setexpstartstack.size(), 2);
  EXPECT_EQ(setexpstartstack(2), 7);
#endif
}

// The list of a group's arrays is a little memory of its own: without it an allocator of the set-expression
// arrays or stacks fails as it would without the arrays, with its report and its trace, not by an exception out
// of it. `arrays` is the length of the list refused; the stacks take three lists, of 4, 1 and 2 arrays.
TEST_F(SetExpressionData, EveryAllocatorWithoutMemoryForItsListOfArraysReportsItsOwnFailure) {
  const auto sized = [](void (*allocate)(int, Status&)) { return [allocate](Status& own) { allocate(3, own); }; };
  const auto stacks = [](Status& own) { zgasetexpstack(true, own); };
  const struct {
    std::string_view trace;
    std::size_t arrays;
    std::function<void(Status&)> call;
  } cases[] = {
      {"ZGASetExpArray", 1, sized(zgasetexparray)},
      {"ZGANTermsSetExp", 1, sized(zgantermssetexp)},
      {"ZGANumSetSingleton", 1, sized(zganumsetsingleton)},
      {"ZGASetSingletonArray", 1, sized(zgasetsingletonarray)},
      {"ZGANTermNSing", 1, sized(zgantermnsing)},
      {"ZGASetExpStack", 4, stacks},
      {"ZGASetExpStack", 1, stacks},
      {"ZGASetExpStack", 2, stacks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.trace, " ", std::to_string(c.arrays)));
    reset_set_expressions();
    status.clear();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(c.arrays * sizeof(GroupMember), [&] { c.call(status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string told = take_terminal();
    EXPECT_THAT(told, HasSubstr("%% Unable to allocate sufficient memory."));
    EXPECT_THAT(told, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")")));
  }
  // Without its list an array is not allocated, so it may still be allocated afresh.
  reset_set_expressions();
  status.clear();
  EXPECT_FALSE(allocations::throws_when_refused(sizeof(GroupMember), [&] { zgasetexparray(3, status); }));
  EXPECT_FALSE(setexparray.allocated());
  status.clear();
  zgasetexparray(3, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(setexparray.size(), 3);
}

}  // namespace
}  // namespace yarv::test

/*
 * Builds a small in-memory economic model for tests that work on statement records. The
 * constructor fills the shared set, array and statement tables, installs the fixture as the
 * storage that supplies array values by number, and opens the record file. A test then adds
 * records, rewinds, and runs code against `context`, which carries the unit. Tables address their
 * entries from 1, and per-item lists are packed end to end, so the counts, start positions and
 * lists have to change together.
 */
#pragma once

#include <algorithm>
#include <cfenv>
#include <map>
#include <numeric>
#include <vector>

#include "files/files.h"
#include "frame/common/zgbas1.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"
#include "tests/support/run_test.h"

namespace yarv::test {

// COM = food, cars, gas; REG = usa, eu; FARM = gas, food (a subset of COM); ONE = food (a subset of FARM);
// NUM has two elements without names.
constexpr int COM = 1, REG = 2, FARM = 3, ONE = 4, NUM = 5;
// VAL(COM,REG) holds 1 to 6 and is updated to 101 to 106; KIND(COM) and CUBE(COM,REG,NUM) are integer;
// LATE(REG) belongs to the post-simulation part.
constexpr int VAL = 1, SCALE = 2, KIND = 3, CUBE = 4, LATE = 5;
// price(COM,REG) holds 11 to 16; gone(REG) is substituted out.
constexpr int PRICE = 1, GONE = 2;

// Length of each per-statement column below; a new statement needs an entry in every one of them.
constexpr int kToyStatements = 4;

// The tables and arrays of a small model, and a file of statement records.
class ToyModel : public RunTest, protected ModelStorage {
 protected:
  ToyModel() {
    // Floating-point exception flags are sticky, so ones raised earlier in the process would
    // otherwise still be set when a test starts.
    std::feclearexcept(FE_ALL_EXCEPT);
    describe_sets();
    describe_arrays();
    describe_statements();
    install_model_storage(*this);
    zgirwa();
    context.axsun = open_unit("records", "new", "unformatted");
  }

  struct Values {
    Dimensions7 extents = kOnes7;
    std::vector<float> reals;
    std::vector<int> integers;
  };

  ModelArray ssctp(int csno, Status&) override { return view(coefficients, csno); }
  ModelArray ssutp(int csno, Status&) override { return view(updates, csno); }
  ModelArray ssvtp(int vcno, Status&) override { return view(variables, vcno); }

  std::vector<float>& val() { return coefficients[VAL].reals; }

  // A failed ASSERT_EQ returns only from this function; the calling test carries on with the
  // record missing.
  void add(const OutputRecord& record) { ASSERT_EQ(record.write(context.axsun), iostat::ok); }
  void add_stored_statement(const std::vector<FixedText<4>>& tokens) {
    wr1c1b(context.axsun, tokens, 1, static_cast<int>(tokens.size()), status);
  }
  void rewind() { qvrew(context.axsun, status); }
  bool all_records_consumed() const { return bytes_left(context.axsun) == 0; }

  // Forgets the records, the status and the output so far, for the next case of a table.
  void next_case() {
    status.clear();
    rewind();
    take_terminal();
  }

  int open_header_file(const std::string& name, std::string_view status_word) {
    const int unit = new_unit("TEST", status);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(opflpn(unit, name, status_word, "header", status));
    return unit;
  }
  void open_values_file() {
    zgbas1::assertfailfilename = "fail.har";
    zgbas1::assertfailunit = open_header_file("fail.har", "new");
  }

  struct FoundReals {
    RealHeader details;
    std::vector<float> values;
  };
  // Uses its own status, so the fixture's is untouched, and rewinds first, so the unit may stand
  // anywhere. The buffer starts at 100 values and is cut to the header's total once that is known.
  static FoundReals read_reals(int unit, std::string_view header) {
    Status own;
    FoundReals found{{}, std::vector<float>(100)};
    qvrew(unit, own);
    found.details = grvade(unit, header, found.values, 1, {.labels_wanted = true}, own);
    EXPECT_EQ(own.text(), "");
    found.values.resize(static_cast<std::size_t>(found.details.total()));
    return found;
  }

  PassContext context;
  std::map<int, Values> coefficients;
  std::map<int, Values> updates;
  std::map<int, Values> variables;

 private:
  static ModelArray view(std::map<int, Values>& store, int number) {
    // A number with no entry, such as LATE or GONE, gives a default ModelArray; testing first also
    // keeps store[number] from inserting one.
    if (!store.contains(number)) return {};
    Values& values = store[number];
    // Non-empty integers mark the array as integer, so an integer array must be given at least one
    // value.
    return {kMaxArguments, values.extents, !values.integers.empty(), values.reals, values.integers};
  }

  // T is deduced from the column alone, which lets plain literals convert to its element type.
  // Entries go in from position 1, and the column must already be allocated at least that long.
  template <class T>
  static void assign(Array<T>& column, std::initializer_list<std::type_identity_t<T>> entries) {
    std::ranges::copy(entries, column.slice(1, std::ssize(entries)).begin());
  }

  void describe_sets() {
    using namespace dqinc5;
    allst("p", numst = 5, status);
    assign(stnm, {"COM", "REG", "FARM", "ONE", "NUM"});
    assign(ssz, {3, 2, 2, 1, 2});
    assign(stelst, {'k', 'k', 'k', 'k', 'u'});
    // Start of each set's names in stel: FARM starts at 6 with size 2, so it owns entries 6 and 7,
    // gas and food. NUM has no names and gets 0.
    assign(elad, {1, 4, 6, 8, 0});
    sttp.fill('n');
    dqinc3::allel("p", 8, status);
    assign(dqinc3::stel, {"food", "cars", "gas", "usa", "eu", "gas", "food", "food"});
    allss("p", numss = 2, status);
    assign(ssltsn, {FARM, ONE});
    assign(ssbgsn, {COM, FARM});
    assign(ssmpst, {1, 3});
    sspostsim.fill('n');
    dqinc6::allssm("p", 3, status);
    // Position of each subset element in its bigger set, packed like the names: gas and food are 3
    // and 1 in COM, then food is 2 in FARM.
    assign(dqinc6::ssmp, {3, 1, 2});
  }

  void describe_arrays() {
    using namespace dqinc1;
    allcs(numcs = 5, status);
    assign(csnam, {"VAL", "SCALE", "KIND", "CUBE", "LATE"});
    cslb(VAL) = "value of sales";
    assign(cstp, {'r', 'r', 'i', 'i', 'r'});
    assign(csnind, {2, 0, 1, 3, 1});
    // Start of each array's index sets in csstn. SCALE has none, so it shares start 3 with KIND;
    // CUBE takes 4 to 6 and LATE takes 7.
    assign(csstnp, {1, 3, 3, 4, 7});
    assign(csiufm, {'y', 'n', 'n', 'n', 'n'});
    assign(cspostsim, {'n', 'n', 'n', 'n', 'y'});
    allcss(7, status);
    assign(csstn, {COM, REG, COM, COM, REG, NUM, REG});
    coefficients[VAL] = {{3, 2, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 6}, {}};
    updates[VAL] = {{3, 2, 1, 1, 1, 1, 1}, {101, 102, 103, 104, 105, 106}, {}};
    coefficients[SCALE] = {kOnes7, {0.5f}, {}};
    coefficients[KIND] = {{3, 1, 1, 1, 1, 1, 1}, {}, {2, 1, 2}};
    coefficients[CUBE] = {{3, 2, 2, 1, 1, 1, 1}, {}, std::vector<int>(12)};
    std::iota(coefficients[CUBE].integers.begin(), coefficients[CUBE].integers.end(), 1);

    allvc(numvc = 2, status);
    assign(vcnam, {"price", "gone"});
    vclb(PRICE) = "market price";
    assign(vcstat, {'c', 's'});
    assign(vcnind, {2, 1});
    assign(vcstnp, {1, 3});
    vcwkst(PRICE) = 1;
    allvcs(3, status);
    assign(vcstn, {COM, REG, REG});
    variables[PRICE] = {{3, 2, 1, 1, 1, 1, 1}, {11, 12, 13, 14, 15, 16}, {}};
  }

  // A read of VAL, a formula, an assertion on VAL and SCALE at line 30, and a write.
  void describe_statements() {
    using namespace dqinc5;
    allig(numig = kToyStatements, status);
    assign(igtp, {"rd", "fm", "fm", "wr"});
    assign(iglno, {10, 20, 30, 40});
    assign(ncsrig, {1, 1, 3, 1});
    doig.fill('y');
    allrig(6, status);
    // Packed by the counts in ncsrig, 1 + 1 + 3 + 1 = 6. The assertion has type "fm" like the
    // formula before it; its list differs by the leading mark, which is included in its count of
    // 3.
    assign(csrig, {VAL, SCALE, kAssertionMark, VAL, SCALE, VAL});
    dqinc1::allrd(dqinc1::numrd = 1, status);
  }
};

}  // namespace yarv::test

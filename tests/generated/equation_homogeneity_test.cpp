// The rows that the program assembles, on each synthetic database, allow the two moves of the variables: every
// price and value up by 1 % (the numeraire), or every endowment and the population up by 1 % (the scale). The
// coefficient values, the moves and what each row must give come from tests/support/write_equation_data.py, which
// interprets the description; the entries come from the generated routines and from zgcsm2 on the records that the
// build writes after "BEQS". A wrong sign or mapping shows as a failing row only where a move is not 0: both moves
// leave every technology, tax and shifter column at 0, so a fault in their blocks passes here. AssembledEntries
// below catches those, comparing every entry with the description on every database.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "files/files.h"
#include "frame/common/zgmnz.h"
#include "modelrun/blocks/blocks.h"
#include "tests/generated/equation_fixture.h"
#include "tests/support/sandbox.h"

namespace yarv::test {
namespace {

class EquationHomogeneity : public EquationRunTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Writes the data of the database and puts the model into the state in which a pass builds the equations.
  void load(const std::string& size, bool with_entries = false) {
    std::vector<std::string> options{size};
    if (with_entries) options.push_back("entries");
    data = described_data("write_equation_data.py", options);
    take_sets(data);
    yarv_c6::ssdaac();
    yarv_c0::ssalac(true, status);
    ASSERT_FALSE(status.failed()) << status.text();
    for (const StoredArray& array : coefficient_arrays) {
      const std::string name = concat("coefficient", std::to_string(array.number));
      if (data.contains(name)) take_values(data, name, array);
    }

    using namespace dqinc1;
    const std::vector<double>& rows = data.at("rowbf");
    numeq = static_cast<int>(rows.size());
    rowbf = Array<int>(numeq);
    for (int e = 1; e <= numeq; ++e) rowbf(e) = static_cast<int>(rows[e - 1]);
    ASSERT_EQ(std::ssize(data.at("colbf")), numvc);
    colbf = ncp = Array<int>(numvc);
    int widest = 1;
    for (int v = 1; v <= numvc; ++v) {
      colbf(v) = static_cast<int>(data.at("colbf")[v - 1]);
      ncp(v) = static_cast<int>(data.at("ncp")[v - 1]);
      widest = std::max(widest, ncp(v));
    }
    smnd = filled(numvc, 'y');
    dqinc5b::allmco1(widest, status);
    open_equation_records(2'000'000);
  }

  // The equation of a row of the system, and the row within it.
  static std::pair<int, int> equation_of(int row) {
    int e = dqinc1::numeq;
    while (e > 1 && dqinc1::rowbf(e) >= row) --e;
    return {e, row - dqinc1::rowbf(e)};
  }

  static std::pair<int, int> variable_of(int column) {
    int v = dqinc1::numvc;
    while (v > 1 && dqinc1::colbf(v) >= column) --v;
    return {v, column - dqinc1::colbf(v)};
  }

  DescribedData data;
};

TEST_P(EquationHomogeneity, EveryAssembledRowAllowsBothMoves) {
  load(GetParam());
  ASSERT_FALSE(status.failed()) << status.text();
  for (const equation::Group* group : equation::described_groups()) {
    equation::run_group(*group, context, shock_file, status);
    ASSERT_FALSE(status.failed()) << status.text() << terminal();
  }
  ASSERT_GT(zgmnz::eqnz, 0);
  ASSERT_LE(zgmnz::eqnz, zgmnz::minmmnz);

  for (const std::string move : {"numeraire", "scale"}) {
    const std::vector<double>& moves = data.at(move);
    const std::vector<double>& expected = data.at("expected_" + move);
    std::map<int, double> sums;
    std::map<int, double> magnitudes;
    std::map<int, std::string> carriers;
    for (int k = 1; k <= zgmnz::eqnz; ++k) {
      const int row = zgmnz::eqrow(k);
      const int column = zgmnz::eqcol(k);
      ASSERT_TRUE(row >= 1 && row <= std::ssize(expected) && column >= 1 && column <= std::ssize(moves));
      const double product = double{zgmnz::eqcoef(k)} * moves[column - 1];
      sums[row] += product;
      magnitudes[row] += std::abs(product);
      if (product != 0.0) {
        const auto [v, component] = variable_of(column);
        carriers[row] += concat(" variable ", std::to_string(v), "(", std::to_string(component), ") ",
                                std::to_string(product), ";");
      }
    }
    int failures = 0;
    for (const auto& [row, sum] : sums) {
      const double wanted = expected[row - 1];
      const double tolerance = 2e-5 * (magnitudes[row] + std::abs(wanted)) + 1e-30;
      if (std::abs(sum - wanted) <= tolerance || ++failures > 10) continue;
      const auto [equation, element] = equation_of(row);
      ADD_FAILURE() << GetParam() << ", " << move << ": row " << element << " of equation " << equation
                    << " gives " << sum << " instead of " << wanted << "; blocks:" << carriers[row];
    }
    EXPECT_EQ(failures, 0) << move;
  }
}

// Every routine and every generic block against the description as tests/support/write_equation_data.py evaluates
// it: the same entries in the same places with the same values.
class AssembledEntries : public EquationHomogeneity {};

TEST_P(AssembledEntries, EveryAssembledEntryIsTheOneTheDescriptionGives) {
  load(GetParam(), true);
  ASSERT_FALSE(status.failed()) << status.text();
  for (const equation::Group* group : equation::described_groups()) {
    equation::run_group(*group, context, shock_file, status);
    ASSERT_FALSE(status.failed()) << status.text() << terminal();
  }
  std::map<std::pair<int, int>, double> described;
  const std::vector<double>& rows = data.at("entry_rows");
  const std::vector<double>& columns = data.at("entry_columns");
  const std::vector<double>& values = data.at("entry_values");
  ASSERT_EQ(rows.size(), values.size());
  ASSERT_EQ(columns.size(), values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    described[{static_cast<int>(rows[k]), static_cast<int>(columns[k])}] = values[k];
  }
  int failures = 0;
  const auto report = [&](int row, int column, double assembled, double wanted) {
    if (++failures > 10) return;
    const auto [equation, element] = equation_of(row);
    const auto [variable, component] = variable_of(column);
    ADD_FAILURE() << GetParam() << ": row " << element << " of equation " << equation << ", component "
                  << component << " of variable " << variable << ": " << assembled << " instead of " << wanted;
  };
  std::set<std::pair<int, int>> assembled;
  for (int k = 1; k <= zgmnz::eqnz; ++k) {
    const std::pair<int, int> place{zgmnz::eqrow(k), zgmnz::eqcol(k)};
    EXPECT_TRUE(assembled.insert(place).second) << "two entries at " << place.first << ", " << place.second;
    const auto found = described.find(place);
    const double wanted = found == described.end() ? 0.0 : found->second;
    const double value = zgmnz::eqcoef(k);
    if (std::abs(value - wanted) > 1e-6 * std::abs(wanted) + 1e-30) report(place.first, place.second, value, wanted);
  }
  for (const auto& [place, wanted] : described) {
    if (wanted != 0.0 && !assembled.contains(place)) report(place.first, place.second, 0.0, wanted);
  }
  EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(SyntheticDatabases, EquationHomogeneity, ::testing::Values("tiny", "small", "medium"));
INSTANTIATE_TEST_SUITE_P(SyntheticDatabases, AssembledEntries, ::testing::Values("tiny", "small", "medium"));

}  // namespace
}  // namespace yarv::test

// The layout of the linearised system in the tests of the equation groups: every equation and every variable is
// given a range of rows and columns far enough apart that an entry's position names its equation and variable.
#pragma once

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "files/files.h"
#include "frame/common/zgmnz.h"
#include "generated/equations/equations.h"
#include "modeldesc/simulation_arrays.h"
#include "modelrun/blocks/blocks.h"
#include "tests/generated/model_fixture.h"
#include "tests/support/sandbox.h"

namespace yarv::test {

// The equation store and the Auxiliary Statement file of the build, read from the records after "BEQS".
class EquationRunTest : public ModelTest {
 protected:
  // An empty store of `room` entries, and the file at the first record of the equations.
  void open_equation_records(int room) {
    zgmnz::minmmnz = room;
    zgmnz::eqcoef = Array<float>(zgmnz::minmmnz);
    zgmnz::eqrow = zgmnz::eqcol = Array<int>(zgmnz::minmmnz);
    zgmnz::eqnz = 0;
    context.axsun = open_unit(build_path("yarv.axs"), "old", "unformatted");
    posfil(context.axsun, "BEQS", status);
  }

  // The store emptied and the file back at the first record of the equations.
  void restart_equations() {
    zgmnz::eqnz = 0;
    qvrew(context.axsun, status);
    posfil(context.axsun, "BEQS", status);
  }

  // Every described group in order, computing those that `computes` picks (the others only consume their records),
  // until one fails or, where `last` picks a group, until that group has run.
  void run_groups(const std::function<bool(const equation::Group&)>& computes,
                  const std::function<bool(const equation::Group&)>& last = {}) {
    for (const equation::Group* group : equation::described_groups()) {
      equation::run_group(*group, context, shock_file, status, {.compute = computes(*group)});
      if (status.failed() || (last && last(*group))) return;
    }
  }

  // The next record is the marker of the section after the equations.
  bool at_section_after_equations() {
    InputRecord record(context.axsun);
    return record.text(4) == "BBSL";
  }

  PassContext context;
  ShockEntryFile shock_file;
};

class EquationTest : public EquationRunTest {
 protected:
  using Entry = std::tuple<float, int, int>;  // value, row in the equation, column in the variable

  static constexpr int kEquations = 210;
  static constexpr int kRowsApart = 1000;  // every equation gets this many rows, so that a row names its equation
  static constexpr int kColumnsApart = 1000;

  // 1, 2, 3, ... over the array, continuing from `value`.
  template <std::size_t Rank>
  static void fill_distinct(Array<float, Rank>& array, int& value) {
    for (float& element : array) element = static_cast<float>(++value);
  }

  static void describe_system() {
    using namespace dqinc1;
    numeq = kEquations;
    rowbf = Array<int>(numeq);
    for (int e = 1; e <= numeq; ++e) rowbf(e) = (e - 1) * kRowsApart;
    ncp = colbf = Array<int>(numvc);
    for (const StoredArray& array : variable_arrays) {
      int components = 1;
      for (const int set : array.sets) components *= set == kOneElement ? 1 : dqinc5::ssz(set);
      ncp(array.number) = components;
    }
    for (int v = 1; v <= numvc; ++v) colbf(v) = (v - 1) * kColumnsApart;
    smnd = filled(numvc, 'y');
  }

  // Every column endogenous, to be marked otherwise by the test, with the right-hand side formed as the blocks are
  // built.
  void form_right_hand_side() {
    using namespace dqinc5;
    dqinc1::fmrhsc = true;
    const int columns = kColumnsApart * dqinc1::numvc;
    mmsbt = nsubto = 0;
    dmstsl = 1;
    allmnc(columns, status);
    allmnr(kRowsApart * kEquations, status);
    all_mstsol(kRowsApart * kEquations, status);
    for (int column = 1; column <= columns; ++column) {
      shenv(column, 1) = 'n';
      lhsmap(column) = column;
    }
  }

  // The entries of one block, as (value, row in the equation, column in the variable), in the order stored.
  std::vector<Entry> block(int equation, int variable) const {
    std::vector<Entry> entries;
    for (int k = 1; k <= std::min(zgmnz::eqnz, zgmnz::minmmnz); ++k) {
      const int row = zgmnz::eqrow(k), column = zgmnz::eqcol(k);
      if ((row - 1) / kRowsApart + 1 == equation && (column - 1) / kColumnsApart + 1 == variable) {
        entries.emplace_back(zgmnz::eqcoef(k), row - dqinc1::rowbf(equation), column - dqinc1::colbf(variable));
      }
    }
    return entries;
  }
};

}  // namespace yarv::test

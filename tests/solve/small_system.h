// A small linear system of scalar equations E1, E2, ... and condensed variables without arguments, whose
// entries reach the store through the entry writer.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "frame/common/e2wk.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "solve/solve.h"
#include "statements/statements.h"
#include "tests/support/run_test.h"

namespace yarv::test {

struct SystemEntry {
  int row;
  int column;  // in the numbering of all components
  float value;
};

class SmallSystem : public RunTest {
 protected:
  // Each variable has components; status[c] is 'n', 'x' or 's' for column c + 1 of all components.
  void describe(int equations, const std::vector<int>& components, std::string_view closure) {
    using namespace dqinc1;
    numeq = equations;
    alleq(equations, status);
    alleqs(1, status);
    for (int e = 1; e <= equations; ++e) {
      eqnam(e) = "E" + std::to_string(e);
      eqstat(e) = 'c';
      eqnind(e) = 0;
      neq(e) = 1;
    }
    numcvc = static_cast<int>(components.size());
    allcvc(numcvc, status);
    allcvs(1, status);
    totcol = 0;
    for (int v = 1; v <= numcvc; ++v) {
      cvcnam(v) = "x" + std::to_string(v);
      cvcnin(v) = 0;
      cvcncp(v) = components[static_cast<std::size_t>(v - 1)];
      cvctp(v) = 'c';
      totcol += cvcncp(v);
    }
    totrow = equations;
    dqinc5::mmcomp = *std::max_element(components.begin(), components.end());
    dqinc5::allmnc(totcol + 1, status);
    dqinc5::allmnr(std::max(totrow, totcol) + 1, status);
    dqinc5::allmli(totcol + 1, status);
    set_closure(closure);
    ASSERT_FALSE(status.failed()) << status.text();
  }

  // Counts and lists of the endogenous, exogenous and shocked components, as the closure leaves them.
  void set_closure(std::string_view closure) {
    using namespace dqinc1;
    int column = 0;
    dqinc5::tndlst = dqinc5::texlst = dqinc5::tshlst = 0;
    for (int v = 1; v <= numcvc; ++v) {
      std::vector<int> endogenous, exogenous, shocked;
      for (int i = 1; i <= cvcncp(v); ++i) {
        const char kind = closure[static_cast<std::size_t>(column++)];
        if (kind == 'n') endogenous.push_back(i);
        if (kind != 'n') exogenous.push_back(i);
        if (kind == 's') shocked.push_back(i);
      }
      endcmp(v) = static_cast<int>(endogenous.size());
      excmp(v) = static_cast<int>(exogenous.size());
      shcomp(v) = static_cast<int>(shocked.size());
      const auto list = [&](const std::vector<int>& members, Array<int>& target, int& top) {
        if (static_cast<int>(members.size()) == cvcncp(v)) return;
        for (const int member : members) target(++top) = member;
      };
      list(endogenous, dqinc5::endlst, dqinc5::tndlst);
      list(exogenous, dqinc5::exlst, dqinc5::texlst);
      list(shocked, dqinc5::shlst, dqinc5::tshlst);
    }
  }

  // Puts the entries through the entry writer, one row each, into a store of the given capacity.
  void fill(const std::vector<SystemEntry>& entries, int capacity = 200, ShockEntryFile* kept = nullptr) {
    if (!zgmnz::eqrow.allocated()) zgmnz::allmnz2("p", capacity, capacity, capacity, status);
    zgmnz::eqnz = 0;
    BlockCounts counts;
    ShockEntryFile none;
    ShockEntryFile& shock_file = kept != nullptr ? *kept : none;
    for (const SystemEntry& entry : entries) {
      zganz2({entry.row, std::span(&entry.value, 1), std::span(&entry.column, 1)}, {0, 0}, counts, shock_file,
             status);
    }
    ASSERT_FALSE(status.failed()) << status.text();
  }

  // Sorts the store into column order over all totcol columns, as the completion of the system does.
  static void sort_by_columns() {
    std::vector<std::tuple<int, int, float>> entries;
    for (int k = 1; k <= zgmnz::eqnz; ++k) entries.emplace_back(zgmnz::eqcol(k), zgmnz::eqrow(k), zgmnz::eqcoef(k));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    int k = 0;
    for (int column = 1; column <= dqinc1::totcol + 1; ++column) {
      dqinc5::colptr(column) = k + 1;
      while (k < zgmnz::eqnz && std::get<0>(entries[static_cast<std::size_t>(k)]) == column) {
        ++k;
        std::tie(zgmnz::eqcol(k), zgmnz::eqrow(k), zgmnz::eqcoef(k)) = entries[static_cast<std::size_t>(k - 1)];
      }
    }
  }

  // The store's entries as (row, column, value), in store order.
  static std::vector<std::tuple<int, int, float>> store() {
    std::vector<std::tuple<int, int, float>> entries;
    for (int k = 1; k <= zgmnz::eqnz; ++k) entries.emplace_back(zgmnz::eqrow(k), zgmnz::eqcol(k), zgmnz::eqcoef(k));
    return entries;
  }
};

}  // namespace yarv::test

// The backsolves and updates on small arrays: a sample checked against the equations written out anew, the
// rules of the solution methods, and the way the groups run their routines.
#include "generated/backsolve_update/backsolve_update.h"

#include <cmath>
#include <limits>
#include <set>

#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "modelrun/solution_steps/solution_steps.h"
#include "modelrun/storage/storage.h"
#include "tests/generated/model_fixture.h"

namespace yarv::test {
namespace {

using namespace model;
using namespace yarv_c11;
using namespace yarv_v1;
using solution_step::Backsolve;
using solution_step::Update;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr int kBlocks = 200;

// Element e of the small set of subset relation q, in its big set.
int map(int q, int e) { return dqinc6::ssmp(dqinc5::ssmpst(q) + e - 1); }

const Backsolve& backsolve(std::string_view routine) {
  for (const auto table : {solution_step::group26, solution_step::group27, solution_step::group28}) {
    for (const Backsolve& entry : table) {
      if (entry.routine == routine) return entry;
    }
  }
  throw std::out_of_range("no such backsolve");
}

const Update& update(std::string_view routine) {
  for (const auto table : {solution_step::group29, solution_step::group30}) {
    for (const Update& entry : table) {
      if (entry.routine == routine) return entry;
    }
  }
  throw std::out_of_range("no such update");
}

class SolutionGroups : public ModelTest {
 protected:
  // The statement file holds numbered blocks of one record each, one per statement.
  SolutionGroups() {
    context.axsun = open_unit("statements", "new", "unformatted");
    for (int block = 1; block <= kBlocks; ++block) {
      EXPECT_EQ(OutputRecord::tagged().integer(1).integer(block).write(context.axsun), iostat::ok);
    }
    qvrew(context.axsun, status);
    dqinc1::method = "euler";
    dqinc1::dwkpos = filled(kCoefficients, 0);
    zgpf1.kpass = 1;
    zgpf1.nsteps = 1;
  }

  // Sets whose subset maps lead somewhere else than to the first elements of the big sets, and every coefficient,
  // variable and update array allocated and filled with values that differ from one element to the next.
  void make_model() {
    resize_sets({{REGIONS, 2}, {GOODS, 3}, {MARGINS, 2}, {ENDOWMENTS, 2}, {PRODUCERS, 4}, {INPUTS, 5},
                 {SUPPLIES, 6}, {ENDWS_COMM, 1}, {MOBILE, 1}});
    const std::map<int, std::vector<int>> maps{
        {MARGINS_in_GOODS, {3, 1}},      {GOODS_in_PRODUCERS, {2, 4, 1}},    {PRODUCERS_in_SUPPLIES, {6, 3, 4, 5}},
        {ENDOWMENTS_in_INPUTS, {2, 5}},  {GOODS_in_INPUTS, {1, 3, 4}},       {INPUTS_in_SUPPLIES, {2, 1, 6, 5, 4}},
        {ENDWS_COMM_in_ENDOWMENTS, {2}}, {MOBILE_in_ENDOWMENTS, {1}}};
    constexpr int room = 8;
    dqinc5::ssmpst = Array<int>(kSets);
    dqinc6::ssmp = Array<int>(kSets * room);
    for (int subset = 1; subset <= kSets; ++subset) {
      const int start = dqinc5::ssmpst(subset) = (subset - 1) * room + 1;
      for (int k = 0; k < room; ++k) dqinc6::ssmp(start + k) = k + 1;
      if (maps.contains(subset)) std::ranges::copy(maps.at(subset), &dqinc6::ssmp(start));
    }
    float value = 0.5f;
    for (const StorageCatalogue catalogue : {coefficient_arrays, variable_arrays, update_arrays}) {
      release_all(catalogue);
      for (const StoredArray& array : catalogue) {
        array.allocate(status);
        ASSERT_FALSE(status.failed()) << array.number;
        for (float& element : array.view().reals) element = value = std::fmod(value * 7.3f + 1.1f, 9.0f) - 3.0f;
      }
    }
  }

  void compute(const Backsolve& entry) {
    StatementRun run({}, context.axsun, status);
    entry.compute(run);
  }

  int blocks_consumed() {
    InputRecord record(context.axsun);
    record.skip(8);
    const int next = record.integer();
    qvrew(context.axsun, status);
    return next - 1;
  }

  PassContext context;
};

// ---- Backsolves -----------------------------------------------------------------------------------------------------

TEST_F(SolutionGroups, BacksolvesAgreeWithTheirEquationsWrittenOutAnew) {
  make_model();
  const auto c12 = [](int number) -> Array<float, 2>& { return *std::get<Array<float, 2>*>(
                                                             find_array(coefficient_arrays, number)->values); };
  const auto c1 = [](int number) -> Array<float, 1>& { return *std::get<Array<float, 1>*>(
                                                            find_array(coefficient_arrays, number)->values); };
  const int regions = size_of(REGIONS), goods = size_of(GOODS), margins = size_of(MARGINS);
  const auto supply_of_good = [](int i) { return map(9, map(3, i)); };

  compute(backsolve("S01198"));
  for (int b = 1; b <= regions; ++b) {
    for (int a = 1; a <= size_of(PRODUCERS); ++a) EXPECT_EQ(v00067(a, b), v00072(a) + v00073(b) + v00074(a, b));
  }

  compute(backsolve("S01201"));
  for (int b = 1; b <= regions; ++b) {
    for (int a = 1; a <= goods; ++a) EXPECT_EQ(v00009(a, b), v00060(a, b) + v00005(supply_of_good(a), b));
  }

  compute(backsolve("S01184"));
  for (int d = 1; d <= regions; ++d) {
    for (int c = 1; c <= regions; ++c) {
      for (int b = 1; b <= goods; ++b) {
        for (int a = 1; a <= margins; ++a) EXPECT_EQ(v00105(a, b, c, d), v00025(b, c, d) - v00106(a, b, c, d));
      }
    }
  }

  compute(backsolve("S01153"));
  for (int c = 1; c <= regions; ++c) {
    for (int b = 1; b <= size_of(PRODUCERS); ++b) {
      for (int a = 1; a <= size_of(ENDOWMENTS); ++a) {
        const float share = 0.01f * c00158(c) * c00030(map(5, a), b, c);
        EXPECT_EQ(v00223(a, b, c),
                  share * v00085(a) + share * v00086(b) + share * v00087(c) + share * v00088(a, b, c));
      }
    }
  }

  compute(backsolve("S01155"));
  for (int a = 1; a <= regions; ++a) {
    const float f = c00158(a);
    float s1 = 0, b = 0, c = 0, d = 0, e = 0, g = 0, h = 0, k2 = 0;
    for (int k = 1; k <= margins; ++k) s1 += 0.01f * f * c00159(k, a) * v00114(k);
    for (int k = 1; k <= regions; ++k) {
      float inner = 0;
      for (int l = 1; l <= goods; ++l) inner += f * 0.01f * c00027(l, k, a) * v00101(l, k, a);
      b += -inner;
    }
    for (int k = 1; k <= regions; ++k) {
      float inner = 0;
      for (int l = 1; l <= goods; ++l) inner += 0.01f * f * c00027(l, a, k) * v00101(l, a, k);
      c += inner;
    }
    for (int k = 1; k <= goods; ++k) d += c12(338)(k, a) * v00100(k, a);
    for (int k = 1; k <= margins; ++k) e += 0.01f * f * c00029(k, a) * v00005(supply_of_good(map(1, k)), a);
    for (int k = 1; k <= goods; ++k) g += c12(337)(k, a) * v00005(supply_of_good(k), a);
    for (int k = 1; k <= regions; ++k) {
      float inner = 0;
      for (int l = 1; l <= goods; ++l) inner += f * 0.01f * c00027(l, k, a) * v00005(supply_of_good(l), k);
      k2 += inner;
    }
    for (int k = 1; k <= regions; ++k) {
      float inner = 0;
      for (int l = 1; l <= goods; ++l) inner += 0.01f * f * c00027(l, k, a) * v00100(l, k);
      h += -inner;
    }
    EXPECT_EQ(v00215(a), -s1 - (b + (c + (d + (-e + g + k2) + h))) - c1(339)(a) * v00155(1)) << a;
  }

  compute(backsolve("S01163"));
  ASSERT_FALSE(status.failed());
  for (int b = 1; b <= regions; ++b) {
    for (int a = 1; a <= goods; ++a) {
      const float tax = 0.01f * c00040(a, b) * c00158(b);
      float s1 = 0, s2 = 0;
      for (int k = 1; k <= goods; ++k) {
        s1 += (-(tax * c00034(k, b))) / c00035(b) * (1 - c00063(k, b)) * v00005(supply_of_good(k), b);
      }
      for (int k = 1; k <= goods; ++k) s2 += (-(tax * c00034(k, b))) / c00035(b) * c00063(k, b) * v00008(k, b);
      const float expected = -s1 + (1 - c00063(a, b)) * (tax * (c00056(a) - 1)) * v00005(supply_of_good(a), b) -
                             (c00056(a) - c00063(a, b) * (c00056(a) - 1)) * tax * v00008(a, b) - s2 +
                             tax * 0 * v00030(b) + tax * v00035(b);
      EXPECT_EQ(v00206(a, b), expected) << a << ' ' << b;
    }
  }
  EXPECT_TRUE(status.blank());
}

TEST_F(SolutionGroups, AZeroDenominatorGivesOneAndRecordsWhereItWasFirstMet) {
  make_model();
  c00035(2) = -0.0f;
  compute(backsolve("S01208"));
  float expected = 0;
  for (int i = 1; i <= size_of(GOODS); ++i) expected += 1.0f * v00052(i, 2);
  EXPECT_EQ(v00033(2), expected);
  EXPECT_EQ(aritherror::errorrval1, c00034(1, 2));
  EXPECT_TRUE(std::signbit(aritherror::errorrval2));
  EXPECT_EQ(aritherror::numactiveind, 2);
  EXPECT_EQ(aritherror::errorindname[0], "r");
  EXPECT_EQ(aritherror::errorindval[0], 2);
  EXPECT_EQ(aritherror::errorindname[1], "i");
  EXPECT_EQ(aritherror::errorindval[1], 1);
  EXPECT_EQ(aritherror::errordivno, 1);

  // A denominator that is not a number is divided; the routine itself sees no failure.
  aritherror::reset();
  c00035(2) = kNan;
  compute(backsolve("S01208"));
  EXPECT_TRUE(std::isnan(v00033(2)));
  EXPECT_EQ(aritherror::errordivno, 0);
}

TEST_F(SolutionGroups, AnEmptySetLeavesTheArrayAloneAndTheRecordsAreStillConsumed) {
  make_model();
  const std::vector<float> before = values(v00067);
  resize_sets({{PRODUCERS, 0}});
  compute(backsolve("S01198"));
  resize_sets({{PRODUCERS, 4}});
  EXPECT_EQ(values(v00067), before);
  resize_sets({{GOODS, 0}});
  const std::vector<float> prices = values(v00033);
  compute(backsolve("S01208"));  // a sum over nothing is 0
  EXPECT_THAT(values(v00033), ElementsAre(0, 0));
  EXPECT_NE(values(v00033), prices);
}

TEST_F(SolutionGroups, BackSolveGroupsEchoTheirRoutinesAndConsumeOneChainEach) {
  make_model();
  for (const bool echo : {false, true}) {
    dqinc1::echo1 = echo;
    m00026(context, 1, status);
    m00027(context, 1, status);
    m00028(context, 1, status);
    ASSERT_TRUE(status.blank()) << terminal();
    EXPECT_EQ(blocks_consumed(), 60);
    const std::string output = take_terminal();
    std::size_t echoes = 0;
    for (std::size_t at = 0; (at = output.find("Backsolving for variable", at)) != std::string::npos; ++at) ++echoes;
    EXPECT_EQ(echoes, echo ? 60u : 0u) << output;
    if (!echo) {
      EXPECT_EQ(output, "");
    }
    if (echo) {
      EXPECT_THAT(output, HasSubstr(" Backsolving for variable 'CNTtech_amsirs' using equation 'CONT_EV_tech_amsirs'"));
      EXPECT_THAT(output, HasSubstr(" Backsolving for variable 'pgov' using equation 'GPRICEINDEX'"));
    }
  }
}

TEST_F(SolutionGroups, AFailingBacksolveStopsItsGroup) {
  make_model();
  // The tenth routine of group 26 finds the end of the statement file.
  close_and_free(context.axsun, "delete", status);
  context.axsun = open_unit("short", "new", "unformatted");
  for (int block = 1; block <= 9; ++block) {
    ASSERT_EQ(OutputRecord::tagged().integer(1).integer(block).write(context.axsun), iostat::ok);
  }
  qvrew(context.axsun, status);
  const std::vector<float> eleventh = values(v00210);
  m00026(context, 1, status);
  EXPECT_TRUE(status.failed());
  EXPECT_THAT(take_trace(), ::testing::IsSupersetOf({"S01158", "M00026"}));
  EXPECT_EQ(values(v00210), eleventh);
}

// ---- Updates --------------------------------------------------------------------------------------------------------

TEST_F(SolutionGroups, TheUpdatedCoefficientsTakeTheirPlacesOnTheDataWorkFileInTurn) {
  make_model();
  dqinc1::csiufm = filled(kCoefficients, 'n');
  for (const StoredArray& array : update_arrays) dqinc1::csiufm(array.number) = 'y';
  dqinc1::dwkpos(2) = 9;
  m00030(context, status);  // places them before it reads any record
  EXPECT_EQ(dqinc1::dwkpos(1), 1);     // VERNUM
  EXPECT_EQ(dqinc1::dwkpos(8), 3);     // SAVE
  EXPECT_EQ(dqinc1::dwkpos(9), 5);     // VDGA, 3 x 2 values
  EXPECT_EQ(dqinc1::dwkpos(2), 0);
  int last = 0;
  for (const StoredArray& array : update_arrays) {
    EXPECT_GT(dqinc1::dwkpos(array.number), last);
    last = dqinc1::dwkpos(array.number);
  }
}

TEST_F(SolutionGroups, UpdatesAgreeWithTheirStatementsWrittenOutAnew) {
  make_model();
  using namespace yarv_u11;
  const Array<float, 2> vdgm = VDGM;
  const Array<float, 3> vxmd = VXMD;
  const Array<float, 4> vtmfsd = VTMFSD;
  const Array<float, 1> utilsaveev = UTILSAVEEV;
  for (const char* routine : {"S01213", "S01231", "S01242", "S01251"}) {
    update_coefficient(update(routine), context, status);
  }
  ASSERT_TRUE(status.blank()) << terminal();
  EXPECT_EQ(blocks_consumed(), 4);
  const int regions = size_of(REGIONS);
  for (int r = 1; r <= regions; ++r) {
    for (int i = 1; i <= size_of(GOODS); ++i) {
      const float price = v00005(map(9, map(3, i)), r);
      EXPECT_EQ(u00010(i, r), (v00004(i, r) / 100 + price / 100) * vdgm(i, r) + vdgm(i, r));
      for (int s = 1; s <= regions; ++s) {
        EXPECT_EQ(u00028(i, r, s), (price / 100 + v00025(i, r, s) / 100) * vxmd(i, r, s) + vxmd(i, r, s));
        for (int m = 1; m <= size_of(MARGINS); ++m) {
          EXPECT_EQ(u00086(m, i, r, s),
                    (v00105(m, i, r, s) / 100 + v00114(m) / 100) * vtmfsd(m, i, r, s) + vtmfsd(m, i, r, s));
        }
      }
    }
    EXPECT_EQ(u00144(r), (v00177(r) - v00030(r)) / 100 * utilsaveev(r) + utilsaveev(r));
  }
  // The coefficients themselves keep the values of the pass.
  EXPECT_EQ(values(VDGM), values(vdgm));
}

TEST_F(SolutionGroups, TheTwoStatementsOfVfmCoverTheirOwnEndowments) {
  make_model();
  resize_sets({{ENDOWMENTS, 3}, {INPUTS, 6}, {SUPPLIES, 7}});
  dqinc6::ssmp(dqinc5::ssmpst(ENDOWMENTS_in_INPUTS) + 2) = 6;
  dqinc6::ssmp(dqinc5::ssmpst(INPUTS_in_SUPPLIES) + 5) = 7;
  for (const StorageCatalogue catalogue : {coefficient_arrays, variable_arrays, update_arrays}) {
    for (const int number : {5, 13, 15, 16, 21, 17, 18}) {
      if (const StoredArray* array = find_array(catalogue, number)) {
        array->release();
        array->allocate(status);
        float value = 1.0f;
        for (float& element : array->view().reals) element = value += 1.5f;
      }
    }
  }
  // Mobile: endowment 1; sluggish: endowment 2; endowment 3 is neither.
  const Array<float, 3> before = VFM;
  update_coefficient(update("S01224"), context, status);
  ASSERT_TRUE(status.blank()) << terminal();
  EXPECT_EQ(blocks_consumed(), 2);
  for (int r = 1; r <= size_of(REGIONS); ++r) {
    for (int j = 1; j <= size_of(PRODUCERS); ++j) {
      const float mobile = (v00016(1, j, r) / 100 + v00005(map(7, map(5, 1)), r) / 100) * before(1, j, r);
      const float sluggish = (v00016(2, j, r) / 100 + v00021(1, j, r) / 100) * before(2, j, r);
      EXPECT_EQ(yarv_u11::u00021(1, j, r), mobile + before(1, j, r));
      EXPECT_EQ(yarv_u11::u00021(2, j, r), sluggish + before(2, j, r));
      EXPECT_EQ(yarv_u11::u00021(3, j, r), before(3, j, r));
    }
  }
  // The changes start from zeros, which an empty set forbids.
  resize_sets({{PRODUCERS, 0}});
  for (const StorageCatalogue catalogue : {coefficient_arrays, update_arrays}) {
    find_array(catalogue, 21)->release();
    find_array(catalogue, 21)->allocate(status);
  }
  update_coefficient(update("S01224"), context, status);
  EXPECT_EQ(status.text(), trimmed(dcdev("E 1 220")));
  EXPECT_THAT(take_trace(), ElementsAre("TSTLEI", "QVCVAR", "S01224"));
}

// A uniform change of every price by 10 per cent, with every quantity as it was.
TEST_F(SolutionGroups, ANumeraireStepRaisesEveryValueByTheShockAndNoQuantity) {
  make_model();
  // The prices among the variables of the updates: psave, pgd, pm, pgm, pim, ppd, ppm, ps, pfe, pfd, pfm, pmes,
  // pcgds, pms, pcif, pfob and pt. Quantities, utilities, parameters and values at initial prices stay.
  const std::set<int> prices{1, 3, 5, 6, 8, 9, 11, 13, 15, 17, 19, 21, 23, 24, 26, 27, 114};
  for (const StoredArray& array : variable_arrays) array.fill(prices.contains(array.number) ? 10.0f : 0.0f);
  std::map<int, std::vector<float>> before;
  for (const StoredArray& array : coefficient_arrays) {
    if (find_array(update_arrays, array.number)) {
      const std::span<const float> reals = array.view().reals;
      before[array.number].assign(reals.begin(), reals.end());
    }
  }
  const std::set<std::string_view> values_at_current_prices{
      "SAVE", "VDGA", "VDGM", "VIGA", "VIGM", "VDPA", "VDPM", "VIPA", "VIPM", "EVOA", "EVFA", "VDFA",
      "VIFA", "VFM",  "VIFM", "VDFM", "VDEP", "VIMS", "VIWS", "VXWD", "VXMD", "VST",  "VKB",  "VTMFSD"};
  int updated = 0;
  for (const auto table : {solution_step::group29, solution_step::group30}) {
    for (const Update& entry : table) {
      update_coefficient(entry, context, status);
      ASSERT_TRUE(status.blank()) << entry.routine << terminal();
      const std::vector<float>& old = before.at(entry.csno);
      const std::span<const float> now = find_array(update_arrays, entry.csno)->view().reals;
      const bool grows = values_at_current_prices.contains(entry.coefficient);
      for (std::size_t k = 0; k < old.size(); ++k) {
        if (grows) {
          EXPECT_FLOAT_EQ(now[k], old[k] * 1.1f) << entry.coefficient << ' ' << k;
        } else {
          EXPECT_EQ(now[k], old[k]) << entry.coefficient << ' ' << k;
        }
      }
      ++updated;
    }
  }
  EXPECT_EQ(updated, 38);
}

}  // namespace
}  // namespace yarv::test

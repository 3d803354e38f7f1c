// Reading the variables, equations and complementarities from the Auxiliary Table file.
#include <numeric>

#include "modeldesc/internal/table_reader.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc1;

void read_variables(TableReader& table, const AxsStart& axs) {
  table.names("VCNM", vcnam, numvc, "variable");
  table.texts("VCST", vcstat, numvc);
  table.lengths("VNIN", vcnind, numvc, nvcstn, kMaxArguments);
  table.integers("VSTN", vcstn, nvcstn, 1, dqinc5::numst);
  // Refused here as damage of the file, so the check of these letters when the sizes are worked out meets only
  // tables filled another way.
  table.letters("VCPG", vcpgch, numvc, "yn");
  table.labels("VCLB", vclb, numvc);
  table.lengths("NCSV", ncsmvc, numvc, axs.variable_coefficients);
  table.integers("CSMV", csmvc, axs.variable_coefficients, 1, numcs);
  // Refused here as damage of the file, so the check of these values where the levels are used meets only
  // tables filled another way.
  table.integers("VCLV", vclev, numvc, -1, numcs);
  table.labels("VCLC", vclevc, numvc);
  table.letters("VCTP", vctp, numvc, "pc");
  if (pgdsim) {
    table.texts("CVTP", cvctp, numcvc);
    table.texts("BVTP", bvctp, numbvc);
  }
  if (table.ok()) derive_list_starts(vcnind, numvc, vcstnp);
}

void check_submatrices(TableReader& table) {
  const std::int64_t submatrices = std::accumulate(eqnsubmat.begin(), eqnsubmat.end(), std::int64_t{0});
  const std::int64_t entries = kSubmatrixEntries * submatrices;
  table.require("the length of EOIN", topeqoccinfo, entries, entries);
  for (int at = 1; at <= topeqoccinfo && table.ok(); at += kSubmatrixEntries) {
    const int variable = eqoccinfo(at);
    const int occurrences = eqoccinfo(at + 1);
    if (!table.require("the variable of a submatrix", variable, 1, numvc)) return;
    const std::int64_t arguments = std::int64_t{occurrences} * vcnind(variable);
    if (arguments > 0) {
      table.require("the start of a submatrix's arguments", eqoccinfo(at + 2), 1,
                    topvcoccinfo - arguments + 1);
    }
  }
}

void read_equations(TableReader& table) {
  table.names("EQNM", eqnam, numeq, "equation");
  table.labels("EQLB", eqlb, numeq);
  table.texts("EQST", eqstat, numeq);
  table.lengths("ENIN", eqnind, numeq, neqstn, kMaxArguments);
  table.integers("ESTN", eqstn, neqstn, 1, dqinc5::numst);
  table.letters("EQPG", eqpgch, numeq, "yn");  // as "VCPG"
  table.integers("ENSB", eqnsubmat, numeq, 0);
  table.integers("EOIN", eqoccinfo, topeqoccinfo, 0);
  table.integers("VOIN", vcoccinfo, topvcoccinfo, 0, kMaxArguments);
  table.integers("VOSI", vcoccsinfo, topvcoccinfo, 0, dqinc5::numst);
  check_submatrices(table);
  if (table.ok()) derive_list_starts(eqnind, numeq, eqstnp);
}

// An entry that names something the complementarity need not have is 0 or less without it.
void check_complementarity(TableReader& table, int number) {
  const auto require = [&](int entry, bool needed, int highest) {
    table.require(concat("entry ", qvaitc(entry), " of complementarity ", qvaitc(number)),
                  dqcomp::cpint(entry, number), needed ? 1 : machine::min_int, highest);
  };
  const FixedText<63>& kinds = dqcomp::cpchar(number);
  const bool lower_array = kinds[0] != 'U' && kinds[1] == 'a';
  const bool upper_array = kinds[0] != 'L' && kinds[2] == 'a';
  for (const int entry : {1, 2}) require(entry, true, numcs);
  for (const int entry : {3, 4, 7}) require(entry, true, numvc);
  require(5, lower_array, numcs);
  require(6, upper_array, numcs);
  for (const int entry : {9, 11}) require(entry, false, numvc);
}

}  // namespace

void zgrxt2(int axtun, const AxsStart& axs, Status& status) {
  const Routine routine("ZGRXT2", status);
  TableReader table(axtun, routine);
  // The names of the values checked, the messages and what the Header Array reader makes as it reads are
  // memory of their own: a lack of it is this routine's allocation failure, and the tables read before it
  // stay filled.
  with_work_arrays(routine, [&] {
    if (axs.switches.linear_system && numvc > 0) read_variables(table, axs);
    if (axs.switches.linear_system && numeq > 0) read_equations(table);
    table.matrix("CPIN", dqcomp::cpint, dqcomp::kIntegers, dqcomp::numcp);
    table.texts("CPCH", dqcomp::cpchar, dqcomp::numcp);
    for (int number = 1; number <= dqcomp::numcp && table.ok(); ++number)
      check_complementarity(table, number);
  });
}

}  // namespace yarv

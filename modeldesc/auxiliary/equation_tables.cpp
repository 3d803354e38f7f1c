// Reading the variables, equations and complementarities from the Auxiliary Table file.
#include "modeldesc/internal/table_reader.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc1;

void read_variables(TableReader& table, const AxsStart& axs) {
  table.texts("VCNM", vcnam, numvc);
  table.texts("VCST", vcstat, numvc);
  table.lengths("VNIN", vcnind, numvc, nvcstn, kMaxArguments);
  table.integers("VSTN", vcstn, nvcstn, 1, dqinc5::numst);
  table.texts("VCPG", vcpgch, numvc);
  table.texts("VCLB", vclb, numvc);
  table.lengths("NCSV", ncsmvc, numvc, axs.variable_coefficients);
  table.integers("CSMV", csmvc, axs.variable_coefficients, 1, numcs);
  table.integers("VCLV", vclev, numvc, -1, numcs);
  table.texts("VCLC", vclevc, numvc);
  table.texts("VCTP", vctp, numvc);
  if (pgdsim) {
    table.texts("CVTP", cvctp, numcvc);
    table.texts("BVTP", bvctp, numbvc);
  }
  if (table.ok()) derive_list_starts(vcnind, numvc, vcstnp);
}

void read_equations(TableReader& table) {
  table.texts("EQNM", eqnam, numeq);
  table.texts("EQLB", eqlb, numeq);
  table.texts("EQST", eqstat, numeq);
  table.lengths("ENIN", eqnind, numeq, neqstn, kMaxArguments);
  table.integers("ESTN", eqstn, neqstn, 1, dqinc5::numst);
  table.texts("EQPG", eqpgch, numeq);
  table.integers("ENSB", eqnsubmat, numeq, 0);
  table.integers("EOIN", eqoccinfo, topeqoccinfo);
  table.integers("VOIN", vcoccinfo, topvcoccinfo);
  table.integers("VOSI", vcoccsinfo, topvcoccinfo);
  if (table.ok()) derive_list_starts(eqnind, numeq, eqstnp);
}

}  // namespace

void zgrxt2(int axtun, const AxsStart& axs, Status& status) {
  const Routine routine("ZGRXT2", status);
  TableReader table(axtun, routine);
  if (axs.switches.linear_system && numvc > 0) read_variables(table, axs);
  if (axs.switches.linear_system && numeq > 0) read_equations(table);
  table.matrix("CPIN", dqcomp::cpint, dqcomp::kIntegers, dqcomp::numcp);
  table.texts("CPCH", dqcomp::cpchar, dqcomp::numcp);
}

}  // namespace yarv

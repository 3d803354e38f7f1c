// The capacities of the model's tables.
#include <algorithm>
#include <initializer_list>

#include "exprs/exprs.h"
#include "frame/common/zgdebg.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

struct Allocation {
  void (*allocator)(int capacity, Status& status);
  int rows;
};

void allocate_each(std::initializer_list<Allocation> tables, Status& status) {
  for (const Allocation& table : tables) {
    if (!status.failed()) table.allocator(std::max(table.rows, 1), status);
  }
}

// The array that the program keeps beside the coefficient table; a failure is reported like an allocator's,
// with the status under the trace line of the program that calls this.
void allocate_coefficient_positions(int capacity, const Routine& program) {
  // A direct allocation of an array that is allocated already fails, and is reported as any failed allocation.
  // The tables are allocated once a run, so that cannot arise here; the test keeps a second call from silently
  // replacing the positions of the first.
  if (dqinc1::cspos.allocated() || !dqinc1::cspos.try_allocate({std::max(capacity, 1)})) {
    qvaerr(iostat::allocation_failed, program.status());
    program.fail_as_reported();
  }
}

template <void (*steered)(std::string_view, int, Status&)>
void first_allocation(int capacity, Status& status) {
  steered("p", capacity, status);
}

// Spare rows for the sets, subsets and groups that the arguments of extra writes and displays imply.
int spare_rows(const ExtraStatementCounts& extras) {
  return dqinc1::kMaxArguments * (extras.nexwr + extras.nexds) + (zgdebg::debg(165) ? 0 : 50);
}

void allocate_statement_tables(const AxsStart& axs, const ExtraStatementCounts& extras,
                               const Routine& program) {
  using namespace dqinc5;
  Status& status = program.status();
  const int spare = spare_rows(extras);
  const int sets = numst + spare + extras.nexst;
  // Every extra statement, a file or a set as much as a transfer, takes a group of its own, so the groups
  // have room for all of them beside the spare rows: with room for the transfers alone, a Command file
  // with more extra sets and files than the spare rows stopped on a parameter problem with MMNIG.
  // Two descriptions of this order disagree: the run tables' own has the write, transfer and file tables
  // after all the model-description tables, that of the model-description tables puts its read table
  // between the transfer and the file tables. We follow the second, the finer of the two; the orders differ
  // only in which allocation is the one reported when memory runs out.
  allocate_each({{dqinc1::allcmv, axs.variable_coefficients},
                 {allig, numig + extras.nexig + 2 * spare},
                 {allfm, numfm},
                 {allin, numin},
                 {allrig, axs.group_coefficients + 2 * (spare + extras.nexst) + extras.nexwr + extras.nexds},
                 {first_allocation<allst>, sets},
                 {zgbas1::zgantermssetexp, sets},
                 {zgbas1::zganumsetsingleton, sets},
                 {first_allocation<allss>, numss + spare + extras.nexss},
                 {dqinc1::allcs, dqinc1::numcs}},
                status);
  if (!status.failed()) allocate_coefficient_positions(dqinc1::numcs, program);
  allocate_each({{dqinc1::allcss, dqinc1::ncsstn},
                 {allwr, numwr + extras.nexwr},
                 {alltr, numtr + extras.nextr},
                 {dqinc1::allrd, dqinc1::numrd},
                 {allfl, numfl + extras.nexfl + 3}},
                status);
}

void allocate_equation_tables(const AxsStart& axs, Status& status) {
  using namespace dqinc1;
  const auto if_linear = [&](int rows) { return axs.switches.linear_system ? rows : 1; };
  allocate_each({{allvc, if_linear(numvc)},
                 {allvcs, if_linear(nvcstn)},
                 {alleq, if_linear(numeq)},
                 {alleqs, if_linear(neqstn)}},
                status);
  if (!status.failed()) alloccinfo(if_linear(topeqoccinfo), if_linear(topvcoccinfo), status);
  allocate_each({{allcvc, if_linear(numcvc)},
                 {allbvc, if_linear(numbvc)},
                 {allcvs, pgdsim ? axs.condensed_arguments : 1},
                 {allbvs, pgdsim ? axs.backsolved_arguments : 1}},
                status);
}

}  // namespace

void allocate_model_tables(const AxsStart& axs, const ExtraStatementCounts& extras, const Routine& routine) {
  Status& status = routine.status();
  allocate_statement_tables(axs, extras, routine);
  allocate_equation_tables(axs, status);
  allocate_each({{first_allocation<dqcomp::zgalcp>, dqcomp::numcp}, {first_allocation<zgsmvl::allsmv>, 100}},
                status);
  routine.trace();
}

}  // namespace yarv

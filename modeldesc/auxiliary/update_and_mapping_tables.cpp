// The tables whose sizes stand on the Auxiliary Table file itself.
#include <algorithm>

#include "modeldesc/internal/table_reader.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

constexpr int kProgramCounts = 13;  // all that the header holds; only the count of updates is kept
constexpr int kUpdateCount = 11;  // its place among them

bool allocate(TableReader& table, void (*allocator)(int, Status&), int rows) {
  if (!table.ok()) return false;
  allocator(std::max(rows, 1), table.routine().status());
  return !table.routine().failed();
}

// Returns the total length of their lists.
int read_update_statements(TableReader& table) {
  using namespace dqinc1;
  table.letters("UDTP", udtp, numud, "pc");
  table.integers("UDLC", udlscn, numud, 1, numcs);
  table.integers("UDNC", udncvi, numud, 0);
  if (!table.ok()) return 0;
  const std::int64_t total = inttot(numud, udncvi, table.routine().status());
  if (table.routine().failed()) return 0;
  table.require("the total of UDNC", total, 0, table.most_entries());
  table.integers("UDCP", udcvip, numud);
  for (int update = 1; update <= numud; ++update) {
    if (udncvi(update) > 0) table.require("an entry of UDCP", udcvip(update), 1, total - udncvi(update) + 1);
  }
  return table.ok() ? static_cast<int>(total) : 0;
}

void read_mappings(TableReader& table) {
  using namespace zbzgcom1;
  table.integers("MFDM", mfdomain, nummf, 1, dqinc5::numst);
  table.integers("MFCD", mfcodomain, nummf, 1, dqinc5::numst);
  // MFGT is the need mark of each mapping, also known as mfneededfortgorgs; the column keeps the one name that
  // the mapping table and all its other users give it.
  table.texts("MFGT", mfneededforzgordq, nummf);
}

void copy_postsim_flags_to_mappings(TableReader& table) {
  using namespace dqinc5;
  for (int group = 1; group <= numig; ++group) {
    if (igtp(group) == "mf" && table.require("the number of a mapping", igtbn(group), 1, zbzgcom1::nummf)) {
      zbzgcom1::mfpostsim(igtbn(group)) = igpostsim(group);
    }
  }
}

void read_update_statement_tables(TableReader& table) {
  using namespace dqinc1;
  tpcsvr = table.integer("TPCR", 0, table.most_entries());
  if (!allocate(table, alcsvr, tpcsvr)) return;

  Array<int> counts(kProgramCounts);
  table.integers("PGCN", counts, kProgramCounts);
  numud = counts(kUpdateCount);
  table.require("NUMUD", numud, 0, table.most_entries());
  if (!allocate(table, allud, numud)) return;
  const int entries = numud > 0 ? read_update_statements(table) : 0;
  if (!allocate(table, alludcvi, entries)) return;
  if (numud > 0) table.integers("UDCV", udcvi, entries, -numvc, std::max(numcs, numvc));
}

void read_mapping_table(TableReader& table) {
  using namespace zbzgcom1;
  nummf = table.integer("NOMF", 0, table.most_entries());
  if (!allocate(
          table, [](int rows, Status& s) { zgallmf("p", rows, s); }, nummf))
    return;
  if (nummf > 0) read_mappings(table);
  // Also without mappings: a group that defines one then names a mapping that is not there.
  copy_postsim_flags_to_mappings(table);
  if (!allocate(
          table, [](int rows, Status& s) { zgallmfval("p", rows, s); }, 1))
    return;
  haveconvertediinstosums = table.text("CITS", 1) == "y";
}

}  // namespace

// What the Header Array reader makes as it reads, the names of the values checked and the messages are memory
// of their own: a lack of it is the allocation failure of the routine that reads, and the tables read before
// it stay filled.
void read_update_tables(int axtun, const Routine& routine) {
  TableReader table(axtun, routine);
  with_work_arrays(routine, [&] { read_update_statement_tables(table); });
}

void read_mapping_tables(int axtun, const Routine& routine) {
  TableReader table(axtun, routine);
  with_work_arrays(routine, [&] { read_mapping_table(table); });
}

}  // namespace yarv

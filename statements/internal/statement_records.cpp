#include "statements/internal/statement_records.h"

#include <algorithm>
#include <cstdlib>

#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "modeldesc/modeldesc.h"
#include "statements/internal/array_lookup.h"

namespace yarv {
namespace {

// What the records of a statement say is written by the model compiler, or, for an extra statement, by this
// run's reader of the Command file from the same tables onto the EXS work file. A record that does not fit (an
// unknown statement type or ACTP, too many subset maps, a fixed element with subset maps, an owned coefficient)
// is therefore taken for a damaged file, as every file read back from the disk may be: it is refused with exit
// code 1 instead of with the internal-error notice.
constexpr int kDebugUpdateMode = 204;
constexpr std::string_view kNoLongName = " % Blank long name %";
constexpr int kLongNameLength = 70;

// The tag that begins every record names nothing that the statement needs, and nothing reads it afterwards, so
// it is stepped over instead of being kept.
InputRecord next_record(int unit) {
  InputRecord record(unit);
  record.skip(4);
  return record;
}

// The end of the statement file may come only before a statement's first records, its key and a mapping's
// record: once those have been read, a record that is not there is a read error of the file like any other. A
// record whose memory was refused is the lack of memory that it is, as for those first records.
bool later_record_failed(int unit, const InputRecord& record, const Routine& routine) {
  if (record.ok()) return false;
  if (record.at_end()) {
    qvrerr(unit, record.status_value(), routine.status());
  } else {
    report_failed_read(unit, record.status_value(), routine.status());
  }
  routine.fail_as_reported();
  return true;
}

std::span<int> per_argument(Dimensions7& entries, const DataStatement& statement) {
  return std::span(entries).first(statement.sets.size());
}

void read_mapping(int unit, DataStatement& statement, const Routine& routine) {
  InputRecord record = next_record(unit);
  MappingRecord& mapping = statement.mapping.emplace();
  mapping.form = record.character();
  mapping.as_names = mapping.form == 'c';
  record.skip(4);  // the coefficient's number comes again in the statement record
  mapping.name = record.text(12);
  mapping.domain = record.integer();
  mapping.codomain = record.integer();
  if (record.failed(routine)) return;
  // The two sets index the tables of sets when the mapping is written.
  if (!is_set_number(mapping.domain) || !is_set_number(mapping.codomain)) {
    refuse_damaged_files(routine, "E-Set number out of range");
  }
}

void read_key(int unit, DataStatement& statement, const Routine& routine) {
  InputRecord record = next_record(unit);
  const std::string igtype = record.text(2);
  statement.ig = record.integer();
  if (record.failed(routine)) return;
  // A mapping write is a write only once its mapping record has been read.
  if (igtype == "wm") read_mapping(unit, statement, routine);
  if (routine.status().failed()) return;
  if (igtype == "rd") {
    statement.kind = StatementKind::read;
  } else if (igtype == "wr" || igtype == "wm") {
    statement.kind = StatementKind::write;
  } else if (igtype == "ds") {
    statement.kind = StatementKind::display;
  } else {
    return refuse_damaged_files(routine, "E-Unexpected IGTYPE:" + igtype);
  }
}

// Returns the length of the long name.
int read_description(int unit, DataStatement& statement, const Routine& routine) {
  InputRecord record = next_record(unit);
  statement.actp = record.character();
  statement.number = record.integer();
  const int narg = record.integer();
  // A statement keeps at most seven arguments, one for each dimension that an array may have.
  if (narg < 0 || narg > kMaxArguments) {
    refuse_damaged_files(routine, "E - MMIND problem");
    return 0;
  }
  statement.sets.resize(static_cast<std::size_t>(narg));
  record.integers(statement.sets);
  statement.range_sets = padded_sets(statement.sets);
  statement.flno = record.integer();
  statement.second_flno = record.integer();
  statement.file_kind = record.character();
  statement.header = record.text(4);
  statement.second_header = record.text(4);
  const int long_name_length = record.integer();
  statement.cstp = record.character();
  const bool csow = record.logical();
  statement.cvname = record.text(15);
  statement.updmod = record.logical();
  statement.inread = record.character();
  statement.txoo = record.text(3);
  statement.separator = record.character();
  statement.readno = record.integer();
  statement.csiufm = record.character();
  statement.text = record.text(80);
  record.skip(1);
  if (record.logical()) statement.array_kind = ArrayKind::variable;
  statement.only_if_header_exists = record.character() == 'y';
  if (!later_record_failed(unit, record, routine) && csow) refuse_damaged_files(routine, "E-Expect CSOW false");

  if (statement.kind == StatementKind::display && statement.has_values() && statement.number < 0) {
    statement.array_kind = ArrayKind::variable;
    statement.number = -std::max(statement.number, machine::min_int);
  }
  // The statement's coefficient or variable must be one of the model's.
  const bool variable = statement.array_kind == ArrayKind::variable;
  if (!routine.status().failed() && statement.has_values() &&
      (statement.number < 1 || statement.number > (variable ? dqinc1::numvc : dqinc1::numcs))) {
    routine.say(R"(\n Statement of '%t' names %t number %i, which the model does not have.)",
                statement.cvname.trimmed(), variable ? "variable" : "coefficient", statement.number);
    refuse_damaged_files(routine, variable ? "E - vcno out of range" : "E - csno out of range");
  }
  return long_name_length;
}

// The values are quoted, so that one that is blank still shows, and the header and the file number are named
// as the name is, so that the three values of the second line are told apart.
void trace_update_mode(const DataStatement& statement, const Routine& routine) {
  qvto2(R"(ZGSCRS. UPDMOD. ACTP="%t")", R"(\x)", std::string_view(&statement.actp, 1), " ", 0, 0,
        routine.status());
  if (!routine.status().failed()) {
    qvto2(R"(ZGSCRS. UPDMOD. CVNAME="%t", HEADER="%t", FLNO=%i)", R"(\x)", statement.cvname, statement.header,
          statement.flno, 0, routine.status());
  }
  routine.trace();
}

// Only the characters kept are copied out of the record, and the rest are stepped over: a longer name, which
// only a damaged file holds, is not copied whole first, whatever its length.
void read_long_name(int unit, int length, DataStatement& statement, const Routine& routine) {
  InputRecord record = next_record(unit);
  const int kept = std::min(length, kLongNameLength);
  const FixedText<kLongNameLength> text = record.text(kept);
  record.skip(length - kept);
  if (later_record_failed(unit, record, routine) || text.blank()) return;
  statement.long_name = text == kNoLongName ? "" : text.str();
}

// The subset maps belong, in order, to the arguments that range over a set rather than stand at an element.
void check_subset_counts(const DataStatement& statement, int nmpsk, const Routine& routine) {
  std::int64_t total = 0;
  std::int64_t owned = 0;
  for (std::size_t k = 0; k < statement.sets.size(); ++k) {
    if (statement.elements[k] > 0 && statement.nssmap[k] != 0) {
      return refuse_damaged_files(routine, "E-IEINT,NSSMAP error");
    }
    total += std::abs(std::int64_t{statement.nssmap[k]});
    if (statement.elements[k] == 0) owned += std::abs(std::int64_t{statement.nssmap[k]});
  }
  file_tsteqi(total, nmpsk, "E 1 123", routine.status());
  if (!routine.status().failed()) file_tsteqi(owned, nmpsk, "E 1 154", routine.status());
  if (routine.status().failed()) routine.fail_as_reported();
}

void read_selection(int unit, DataStatement& statement, const Routine& routine) {
  if (statement.actp == 's') return;
  if (statement.actp != 'c' && statement.actp != 'S') return refuse_damaged_files(routine, "E-Unexpected ACTP");
  int nmpsk = 0;
  InputRecord record = next_record(unit);
  record.integers(per_argument(statement.elements, statement));
  if (statement.actp == 'S') {
    record.integers(per_argument(statement.range_sets, statement));
    record.integers(per_argument(statement.nssmap, statement));
    nmpsk = record.integer();
    if (nmpsk > kMaxSubsetMaps) return refuse_damaged_files(routine, "E-MXMPSK too small");
    // A negative count names no map; the maps of the arguments cannot add up to it, which the count checks
    // refuse.
    statement.subsets.resize(static_cast<std::size_t>(std::max(nmpsk, 0)));
    record.integers(statement.subsets);
  }
  record.skip(4);
  if (!later_record_failed(unit, record, routine)) check_subset_counts(statement, nmpsk, routine);
}

// Each argument's subset relations must lead from its range set up to its own set.
bool subsets_lead_to_sets(const DataStatement& statement) {
  auto relation = statement.subsets.begin();
  for (std::size_t k = 0; k < statement.sets.size(); ++k) {
    int set = statement.range_sets[k];
    for (int step = std::abs(statement.nssmap[k]); step > 0; --step, ++relation) {
      if (*relation < 1 || *relation > dqinc5::numss || dqinc5::ssltsn(*relation) != set) return false;
      set = dqinc5::ssbgsn(*relation);
    }
    if (statement.elements[k] == 0 && set != statement.sets[k]) return false;
  }
  return true;
}

// The statement's values are moved as its record says (their type, sets, range sets and subset maps) but
// taken from or put into the array that the storage holds for the number: a record that disagrees with the
// model's tables about that array would move values of another type, to other places or beyond its end, so it
// is refused before anything is moved. A read, and a write of updated values, go by the record's CSIUFM to
// the updated values that the table says are kept, or not; and a variable, whose values come only from the
// solution, has none to read or to update.
void check_array(const DataStatement& statement, const Routine& routine) {
  const bool variable = statement.array_kind == ArrayKind::variable;
  if (variable && (statement.kind == StatementKind::read || statement.updmod)) {
    return refuse_damaged_files(routine, "E-Expect a coefficient here");
  }
  if (!check_number(statement.array_kind, statement.number, routine)) return;
  const ArrayDescription array = describe_array(statement.array_kind, statement.number);
  if (array.integer != (statement.cstp == 'i') || !std::ranges::equal(array.sets, statement.sets)) {
    return refuse_damaged_files(routine, concat("E-Statement has other type or sets than ", array.name));
  }
  const bool follows_updates = statement.kind == StatementKind::read || statement.updmod;
  if (follows_updates && (statement.csiufm == 'y') != (dqinc1::csiufm(statement.number) == 'y')) {
    return refuse_damaged_files(routine, concat("E-Statement has another CSIUFM than ", array.name));
  }
  if (!are_set_numbers(std::span(statement.range_sets).first(statement.sets.size()))) {
    return refuse_damaged_files(routine, "E-Set number out of range");
  }
  if (!subsets_lead_to_sets(statement)) return refuse_damaged_files(routine, "E-Not a subset");
  if (statement.mapping && (!array.integer || array.narg() != 1)) {
    refuse_damaged_files(routine, concat("E-Not a mapping: ", array.name));
  }
}

// Whether a pass does a read is decided from the tables, so one that they list otherwise would be left out.
void check_read(const DataStatement& statement, const Routine& routine) {
  const std::int64_t list = inttot(statement.ig - 1, dqinc5::ncsrig, routine.status()) + 1;
  if (dqinc5::igtp(statement.ig) != "rd" || dqinc5::csrig(list) != statement.number) {
    return refuse_damaged_files(
        routine, concat("E-Tables have another statement than the read of ", statement.cvname));
  }
  // 'f' is the third flag that the model compiler writes; the passes tell only 'y' from the others.
  if (statement.inread != 'y' && statement.inread != 'f' && statement.inread != 'n')
    refuse_damaged_files(routine, "E-Unexpected INREAD");
}

void check_statement(const DataStatement& statement, const Routine& routine) {
  const bool write = statement.kind == StatementKind::write;
  // The number picks the statement's entries in the statement table (its type, whether this pass carries it
  // out). The writes of updated data belong to no statement of the table.
  if (!statement.updmod && (statement.ig < 1 || statement.ig > dqinc5::numig)) {
    return refuse_damaged_files(routine, "E-IG out of range");
  }
  if (statement.updmod && !write) return refuse_damaged_files(routine, "E-Expect wr or wm in UPDMOD");
  if (statement.has_values()) return check_array(statement, routine);
  const bool set_write = write && !statement.updmod && statement.number < 0;
  // A set statement that is no write of sets (a display, or one without a set number), or a write of all sets
  // to a text file, is a record that does not fit: like every such record it is taken for a damaged statement
  // file and refused as such, instead of with the internal-error notice.
  if (statement.cstp == 's') {
    if (!set_write || statement.number < -dqinc5::numst) refuse_damaged_files(routine, "E-Unexpected when CSTP=s");
  } else if (statement.cstp == 'S') {
    if (!set_write || statement.file_kind != 'h') refuse_damaged_files(routine, "E-Problem when CSTP=S");
  } else {
    // No statement of the model has another kind of value; rather than pass over such a statement as if it
    // had been carried out, the run stops on the damaged record.
    refuse_damaged_files(routine, "E-Unexpected CSTP");
  }
}

}  // namespace

DataStatement read_data_statement(int unit, const Routine& routine) {
  const Status& status = routine.status();
  DataStatement statement;
  read_key(unit, statement, routine);
  if (status.failed()) return statement;
  const int long_name_length = read_description(unit, statement, routine);
  if (!status.failed() && statement.updmod && zgdebg::debg(kDebugUpdateMode)) {
    trace_update_mode(statement, routine);
  }
  if (!status.failed() && statement.kind == StatementKind::write) {
    read_long_name(unit, long_name_length, statement, routine);
  }
  if (!status.failed()) read_selection(unit, statement, routine);
  if (!status.failed()) check_statement(statement, routine);
  if (!status.failed() && statement.kind == StatementKind::read) check_read(statement, routine);
  return statement;
}

}  // namespace yarv

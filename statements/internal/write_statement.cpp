#include <algorithm>
#include <new>
#include <vector>

#include "frame/frame.h"
#include "frame/common/zgpostsim1.h"
#include "statements/internal/transfer.h"

namespace yarv {
namespace {

bool in_gams_form(const Transfer& transfer) {
  return transfer.medium != Medium::header_array && transfer.statement.file_kind == 'g';
}

NamedValues named_values(const Transfer& transfer, const ModelArray& array, std::string_view name) {
  const DataStatement& statement = transfer.statement;
  return {statement.cstp,
          array.reals,
          array.integers,
          transfer.block.dims,
          name,
          statement.narg(),
          padded_sets(statement.sets)};
}

void write_text_heading(const Transfer& transfer) {
  const DataStatement& statement = transfer.statement;
  if (!statement.has_values()) {
    return transfer.routine.say_to('u', transfer.unit,
                                   R"(\n! Elements of the set '%t'\n! -------------------------\n)",
                                   statement.short_name());
  }
  // A comma in the comment would split it over the cells of a spreadsheet.
  const bool comma_cells = statement.separator == ',' && (statement.txoo == "sso" || statement.txoo == "sse");
  zghwct(transfer.unit,
         {statement.cvname, statement.narg(), transfer.block.counts, statement.range_sets, statement.elements,
          comma_cells ? ':' : ',', statement.text},
         run_set_tables(), transfer.status());
}

void announce(const Transfer& transfer) {
  const DataStatement& statement = transfer.statement;
  if (dqinc1::echo1 && !statement.updmod && statement.cstp != 'S' && !transfer.status().failed()) {
    qvto1(statement.has_values() ? "Writing '%t'" : "Writing elements of set '%t'", statement.cvname, 0,
          transfer.status());
  }
  if (!transfer.status().failed() && transfer.medium != Medium::header_array && !in_gams_form(transfer)) {
    write_text_heading(transfer);
  }
}

// A default long name is built only for a header: a text file or the terminal shows none.
std::string long_name_for(const Transfer& transfer) {
  const DataStatement& statement = transfer.statement;
  return transfer.medium == Medium::header_array ? long_name_of_write(statement)
                                                 : statement.long_name.value_or("");
}

void write_sets(const Transfer& transfer, std::string_view long_name) {
  const DataStatement& statement = transfer.statement;
  const bool header = transfer.medium == Medium::header_array;
  if (statement.cstp == 'S') {
    zgwase('h', transfer.unit, transfer.context.frstcl && transfer.context.kattmp == 1,
           zgpostsim1.postsimpass3, run_set_tables(),
           {dqinc5::numst, dqinc5::stlb, dqinc5::stelhd, dqinc5::stpostsim}, transfer.status());
  } else {
    // Every file kind but 'h' and 'g' is a text file here, while the set writer knows a text file only by 't'
    // and refuses any other letter: a set written to a text file of another kind is handed over as 't'.
    const char form = header || in_gams_form(transfer) ? statement.file_kind : 't';
    zgwse(form, transfer.unit, -statement.number, run_set_tables(), transfer.header, long_name,
          transfer.status());
  }
  transfer.routine.trace();
}

void write_real_header(const Transfer& transfer, std::string_view long_name) {
  const DataStatement& statement = transfer.statement;
  const Selection selection = transfer.selection();
  zgwcvva({.kind = statement.array_kind,
           .number = statement.number,
           .unit = transfer.unit,
           .header = transfer.header,
           .long_name = long_name,
           .updated_values = statement.updmod && statement.csiufm == 'y',
           .selection = &selection},
          transfer.status());
  transfer.routine.trace();
}

// The integer formats stop at two dimensions.
void write_integers_as_reals(const Transfer& transfer, std::string_view long_name) {
  const DataStatement& statement = transfer.statement;
  if (statement.actp != 's') {
    return transfer.routine.internal_error("E-Only simple write of int coeff of dim 3 plus allowed");
  }
  if (!transfer.status().failed()) {
    qvto1(" !  [Writing values of this integer coefficient as %t.]", "real numbers", 0, transfer.status());
  }
  if (transfer.routine.failed()) return;
  zgwcvv({.number = statement.number,
          .write_to = transfer.medium == Medium::header_array ? WriteTo::har
                      : statement.flno == kTerminalFile       ? WriteTo::ter
                                                              : WriteTo::txt,
          .unit = transfer.unit,
          .header = transfer.header,
          .long_name = long_name,
          .integers_as_reals = true},
         transfer.status());
  transfer.routine.trace();
}

// A name is looked up at the position that a value gives in the codomain's element names: a value outside the
// codomain, or a codomain whose names are not known, would take a name from another set or from beyond the
// table, so such a mapping is refused instead of written.
bool check_mapping_values(const Transfer& transfer, std::span<const int> values) {
  const MappingRecord& mapping = *transfer.statement.mapping;
  const int size = dqinc5::ssz(mapping.codomain);
  if (dqinc5::stelst(mapping.codomain) != element_code::kKnown) {
    transfer.routine.fail({"E-No element names for mapping ", mapping.name});
  } else if (std::any_of(values.begin(), values.end(),
                         [size](int value) { return value < 1 || value > size; })) {
    transfer.routine.fail({"E-Value out of range in mapping ", mapping.name});
  }
  return !transfer.status().failed();
}

// The buffer of names holds no more names than the element store may (four gigabytes of them); a mapping from a
// larger domain is memory that cannot be had. No test reaches the limit: the mapping would need an integer
// coefficient of more than 357913941 values, and its copy, before the names are counted.
void write_mapping_names(const Transfer& transfer, std::span<const int> values, std::string_view long_name) {
  if (std::ssize(values) > dqinc3::kMaxNames) return refuse_allocation(transfer.routine);
  if (!check_mapping_values(transfer, values)) return;
  const int first_name = dqinc5::elad(transfer.statement.mapping->codomain);
  std::vector<ElementName> names;
  try {
    names.reserve(values.size());
  } catch (const std::bad_alloc&) {
    return fail_allocation(transfer.routine);
  }
  for (const int value : values) names.push_back(dqinc3::stel(first_name + value - 1));
  if (transfer.medium == Medium::header_array) {
    putcv(transfer.unit, transfer.header, names, 1, static_cast<int>(names.size()), ElementName::size(),
          long_name, transfer.status());
  } else {
    transfer.routine.say_to('u', transfer.unit, "%i strings length 12 ;", names.size());
    for (const ElementName& name : names) transfer.routine.say_to('u', transfer.unit, "%t", name);
  }
  transfer.routine.trace();
}

void write_text(const Transfer& transfer, auto packed) {
  TextArrayRequest request = transfer.text_request('w');
  static_cast<void>(transfer.move_text(request, packed));
}

void write_packed_integers(const Transfer& transfer, std::span<int> packed, std::string_view long_name) {
  const DataStatement& statement = transfer.statement;
  if (statement.mapping && statement.mapping->as_names)
    return write_mapping_names(transfer, packed, long_name);
  if (transfer.medium != Medium::header_array) return write_text(transfer, packed);
  const MatrixSize counts = transfer.matrix_size();
  putim(transfer.unit, transfer.header, packed, {std::max(counts.rows, 1), std::max(counts.columns, 1)},
        counts, long_name, transfer.status());
  transfer.routine.trace();
}

void write_array(const Transfer& transfer, const ModelArray& array, std::string_view long_name) {
  const DataStatement& statement = transfer.statement;
  const auto& mapping = statement.mapping;
  if (mapping && statement.actp == 's' && transfer.medium != Medium::header_array) {
    wrmptx(mapping->form, transfer.unit,
           {mapping->name, array.integers, mapping->domain, mapping->codomain}, run_set_tables(),
           transfer.status());
    transfer.routine.trace();
  } else if (in_gams_form(transfer)) {
    // The GAMS writer is given the whole coefficient, whatever components the statement names, and writes it
    // over all elements of its argument sets. So is a write over subsets, which the elements named in an extra
    // statement become when their sets are read at run time: the text layout that it would otherwise take
    // needs a text order, and a GAMS file has none.
    // A statement gives no description for the GAMS form, so the header line's description is blank.
    zgwrig(transfer.unit, named_values(transfer, array, statement.short_name()), run_set_tables(),
           dqinc1::echo1, "", transfer.status());
    transfer.routine.trace();
  } else if (!array.integer) {
    // The part is packed for the text writer whatever the ACTP, not for subsets only: the writer packs the part
    // of an array handed to it whole in the same way before it writes, so the lines are the same.
    Array<float> packed;
    if (transfer.gather(array.reals, packed)) write_text(transfer, std::span<float>(packed));
  } else if (statement.narg() > 2) {
    write_integers_as_reals(transfer, long_name);
  } else {
    // Every form takes the values of the part that the statement names, also at a fixed element: the mapping
    // written as names included, whose names would otherwise be those of the images of the first elements of
    // the domain, whichever element was named.
    Array<int> packed;
    if (transfer.gather(array.integers, packed)) write_packed_integers(transfer, packed, long_name);
  }
}

}  // namespace

void carry_out_write(const Transfer& transfer) {
  const DataStatement& statement = transfer.statement;
  // The long name of an update-mode write is looked up in the read table by the record's read number, so one
  // outside that table is refused before the file is opened.
  if (statement.updmod && bad_read_number(transfer)) return;
  // The writers take the values from the model array itself, never from a copy in the coefficient memory, so
  // that memory is neither grown nor filled for them, updated data and integer parameters included, and there
  // is no position in it to check first; displays take them the same way.
  // An updated coefficient in update mode always goes to the value writer for its updated values, which refuses
  // one that has none (one that is not real): its current values are not let pass as the updated ones.
  const bool updated_values = statement.updmod && statement.csiufm == 'y';
  const bool to_value_writer =
      (statement.cstp == 'r' || updated_values) && transfer.medium == Medium::header_array;
  // The value writer looks up the array that it writes. Any other array is looked up here, before its file is
  // opened or anything is written for it, where its values would be copied out of it.
  const ModelArray array =
      statement.has_values() && !to_value_writer
          ? current_array(statement.array_kind, statement.number, false, transfer.routine)
          : ModelArray{};
  if (transfer.status().failed()) return;
  // The long name is settled before the file is opened, as the statement's other parts are: a statement whose
  // long name cannot be made opens no file. The writer of all sets makes the long names of its own headers.
  const std::string long_name = statement.cstp == 'S' ? std::string() : long_name_for(transfer);
  if (!transfer.open_file('w')) return;
  announce(transfer);
  if (transfer.routine.failed()) return;
  if (!statement.has_values()) return write_sets(transfer, long_name);
  if (to_value_writer) return write_real_header(transfer, long_name);
  write_array(transfer, array, long_name);
}

void carry_out_display(const Transfer& transfer) {
  const DataStatement& statement = transfer.statement;
  const ModelArray array = current_array(statement.array_kind, statement.number, false, transfer.routine);
  if (transfer.status().failed()) return;
  if (dqinc1::echo1) qvto1("Displaying '%t'", statement.cvname, 0, transfer.status());
  if (transfer.routine.failed()) return;

  NamedValues values = named_values(transfer, array, statement.cvname);
  DisplayedPart part{.starts = transfer.block.starts,
                     .counts = transfer.block.counts,
                     .full_sizes = array.extents,
                     .range_sets = statement.range_sets,
                     .elements = statement.elements,
                     .label = statement.text};
  Array<float> reals;
  Array<int> integers;
  if (statement.actp == 'S') {
    if (!(array.integer ? transfer.gather(array.integers, integers) : transfer.gather(array.reals, reals)))
      return;
    values.reals = reals;
    values.integers = integers;
    values.dims = at_least_one(part.counts);
    part.starts = kOnes7;
    part.whole_array = false;
  }
  zgdsp(transfer.context.dsunit, values, part, run_set_tables(), transfer.status());
  transfer.routine.trace();
}

}  // namespace yarv

#include "extra/read_write_instructions.h"

#include <cstdio>

#include "extra/instruction_records.h"
#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

OutputRecord tagged() { return OutputRecord().text("    "); }

bool write(const OutputRecord& record, int unit, const Routine& routine) { return record.write(unit, routine); }

std::string read_number_text(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%4d", number);
  const std::string digits = text;
  return digits.size() > 4 ? std::string(4, '*') : digits;
}

// Fields 6 onwards of the statement record, which all three kinds of array share in their layout.
struct CommonFields {
  int file, second_file;
  char file_kind;
  FixedText<4> header, second_header;
  int long_name_length;
  char value_type;
  bool held_out;
  FixedText<15> name;
  char flag;
  FixedText<3> order;
  char separator;
  int read_number;
  char field20;
  FixedText<80> label;
  char postsim;
  bool variable_write;
  char if_header_exists;
};

void append_common(OutputRecord& record, const CommonFields& fields) {
  record.integer(fields.file)
      .integer(fields.second_file)
      .text(std::string(1, fields.file_kind))
      .text(fields.header.view(), 4)
      .text(fields.second_header.view(), 4)
      .integer(fields.long_name_length)
      .text(std::string(1, fields.value_type))
      .logical(fields.held_out)
      .text(fields.name.view(), 15)
      .logical(false)
      .text(std::string(1, fields.flag))
      .text(fields.order.view(), 3)
      .text(std::string(1, fields.separator))
      .integer(fields.read_number)
      .text(std::string(1, fields.field20))
      .text(fields.label.view(), 80)
      .text(std::string(1, fields.postsim))
      .logical(fields.variable_write)
      .text(std::string(1, fields.if_header_exists));
}

// An entry of a table, or a zero value for a number outside it. The walk takes the array, set and file
// numbers from the statement's tokens, which the parser checked against the tables, so each is in range; a
// faulty one reads as zero here rather than past the end of the table.
template <class Table>
auto entry(const Table& table, std::int64_t number) -> std::remove_cvref_t<decltype(table(1))> {
  return number >= 1 && number <= table.size() ? table(number) : std::remove_cvref_t<decltype(table(1))>{};
}

}  // namespace

void write_read_write_instruction(const InstructionDescription& s, int unit, Status& status) {
  const Routine routine("ZBCD3T", status);
  const bool read = s.type == "rd", write_statement = s.type == "wr", display = s.type == "ds";
  const bool coefficient = s.array >= 1 && !s.variable;
  // Guards the record layout and the fixed lists of the description against a caller's fault.
  if (!read && !write_statement && !display) return routine.internal_error("E-Unexpected statement type");
  if (s.arguments < 0 || s.arguments > kMostArguments || std::ssize(s.subset_maps) > kMostSubsetMaps) {
    return routine.internal_error("E-Too many arguments or subset maps");
  }
  if (coefficient && entry(dqinc1::cstp, s.array) == 'i' && entry(dqinc1::csnind, s.array) >= 3) {
    if (read) return routine.internal_error("E-Reads of int coeff of at most 2 dim only");
    if (write_statement && s.form != 's') {
      return routine.internal_error("E-Only simple write of int coeff of dim 3 plus allowed");
    }
  }
  int file = s.file;
  int second_file = s.file;
  FixedText<4> second_header = s.header;
  if (read && s.file_kind != 'h') {
    second_header = read_number_text(s.read_number);
    second_file = 0;
  }
  if (!write(tagged().text("3t"), unit, routine)) return;
  const bool mapping_write = write_statement && coefficient && entry(dqinc1::csmpdm, s.array) > 0;
  if (write_statement && s.header != "xXaS" && !(s.write_type_seen && s.write_mapping_seen)) {
    return routine.internal_error("E-Expect WRTYPEREC,WRMAPCREC for write");
  }
  if (!write(tagged().text(mapping_write ? "wm" : s.type, 2).integer(s.statement), unit, routine)) return;
  if (display) file = 0;
  if (!mapping_write && s.write_style == 'c') return routine.internal_error("E-WRMAP problem");
  const char flag = read ? s.read_flag : 'y';
  if (second_file == s.logical_files + 1) second_file = 0;
  const int long_name_length = static_cast<int>(std::max<std::size_t>(1, s.long_name.trimmed().size()));

  CommonFields fields{file,  second_file, s.file_kind, s.header, second_header, long_name_length, 's', false, {},
                      flag,  "???",       ' ',         0,        ' ',           {},               s.postsim, false,
                      s.if_header_exists};
  OutputRecord statement = tagged();
  if (s.array <= 0) {
    fields.value_type = s.header == "xXaS" ? 'S' : 's';
    fields.name = s.header == "xXaS" ? "" : std::string(entry(dqinc5::stnm, -s.array).trimmed());
    fields.field20 = 'n';
    statement.text("s").integer(s.array).integer(0);
    append_common(statement, fields);
    if (!write(statement, unit, routine)) return;
  } else {
    const int arguments = s.variable ? entry(dqinc1::vcnind, s.array) : entry(dqinc1::csnind, s.array);
    const int first_set = s.variable ? entry(dqinc1::vcstnp, s.array) : entry(dqinc1::csstnp, s.array);
    // Guards the statement record against a declared count that the argument checks did not see.
    if (arguments < 0 || arguments > kMostArguments) return routine.internal_error("E-Too many arguments");
    if (file >= 1) {
      fields.order = entry(dqinc5::fltoo, file);
      fields.separator = entry(dqinc5::flspsp, file);
    }
    fields.read_number = read ? s.read_number : 0;
    fields.label = display ? s.display_label : write_statement ? s.write_label : FixedText<80>();
    if (mapping_write) {
      const OutputRecord mapping = tagged()
                                       .text(std::string(1, s.write_style))
                                       .integer(s.array)
                                       .text(entry(dqinc1::csnam, s.array).view(), 12)
                                       .integer(entry(dqinc1::csmpdm, s.array))
                                       .integer(entry(dqinc1::csmpcd, s.array))
                                       .integer(long_name_length);
      if (!write(mapping, unit, routine)) return;
    }
    if (s.variable) {
      const char state = entry(dqinc1::vcstat, s.array);
      if (state != 'c' && state != 'b') {
        qvto2c(R"(\n \%\% Sorry, cannot write or display values of variable "%t")",
               R"(\n  since it has been substituted out of the model.\n)", entry(dqinc1::vcnam, s.array).view(), "",
               status);
        if (routine.failed()) return;
        return routine.fail("E-Cannot write subbed out variable");
      }
      fields.value_type = 'r';
      fields.name = entry(dqinc1::vcnam, s.array).view();
      fields.variable_write = write_statement;
    } else {
      fields.value_type = entry(dqinc1::cstp, s.array);
      fields.held_out = entry(dqinc1::csow, s.array);
      fields.name = entry(dqinc1::csnam, s.array).view();
    }
    statement.text(std::string(1, s.form)).integer(s.variable && display ? -s.array : s.array).integer(arguments);
    for (int argument = 0; argument < arguments; ++argument) {
      statement.integer(entry(s.variable ? dqinc1::vcstn : dqinc1::csstn, first_set + argument));
    }
    append_common(statement, fields);
    if (!write(statement, unit, routine)) return;
  }
  if (write_statement) {
    const OutputRecord long_name = tagged().text(s.long_name.view().substr(0, static_cast<std::size_t>(long_name_length)));
    if (!write(long_name, unit, routine)) return;
  }
  if (s.form != 'c' && s.form != 'S') return;
  // The coefficient flag of the argument record. For a READ of a coefficient not held in memory it would be
  // the one that the model compiler's routine of that name sets from the coefficient and statement numbers;
  // this program has only its stub, which looks at nothing but the status and always fails, so it is handed
  // the status alone and the flag is never read back: the record is then not written.
  bool held_out = false;
  if (read && coefficient && entry(dqinc1::csow, s.array)) {
    zbcdfa(status);
    if (routine.failed()) return;
  }
  const std::span<const int> values(s.argument_values.data(), static_cast<std::size_t>(s.arguments));
  OutputRecord arguments = tagged().integers(values);
  if (s.form == 'S') {
    arguments.integers(std::span(s.range_sets.data(), values.size()))
        .integers(std::span(s.subset_map_counts.data(), values.size()))
        .integer(static_cast<int>(s.subset_maps.size()))
        .integers(s.subset_maps);
  }
  arguments.logical(held_out);
  write(arguments, unit, routine);
}

}  // namespace yarv

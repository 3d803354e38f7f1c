// What the stages of zgoadf share. Each stage writes the trace line of its own failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/cmdfile.h"
#include "datafiles/data_files.h"
#include "frame/frame.h"

namespace yarv::naming {

struct Naming {
  const Routine& routine;
  DataFileSettings& settings;
  const DataFileUnits& units;
  bool command_file;
  CommandFileRoot root;
  Array<std::string> given_names;  // AFNOrig1: per row, an input file as named, even if a copy is read

  Status& status() const { return routine.status(); }
  bool failed() const { return routine.status().failed(); }

  // A rejected name can be asked for again only where it was typed.
  bool can_ask_again() const { return !command_file && qvrec(); }
};

// The stages, in their order.
void open_original_files(Naming& naming);
void name_updated_files(Naming& naming);
void name_intermediate_files(Naming& naming);
void create_updated_files(const Naming& naming);

// A statement "<keywords> <logical name> = <file name> ;".
struct FileStatement {
  int number;
  int row;
  std::string name;
};

// Takes the next such statement; nothing when none is left, and after a failure.
std::optional<FileStatement> next_file_statement(std::string_view keywords, const Naming& naming);

// Shows the statement, explains with a format that takes the logical name, and fails.
void refuse_statement(const FileStatement& statement, std::string_view format, std::string_view reason,
                      const Naming& naming);

// The file name of a statement "<keywords, the last one '='> <file name> ;"; nothing when it is absent or
// faulty.
std::optional<std::string> file_name_statement(std::string_view keywords, const Naming& naming);

// Enters a name in the table, unless it is too long for it.
void set_name(int row, int version, std::string_view name, const Naming& naming);

// The row of the input file that the name leads to; 0 when there is none.
int input_row_named(std::string_view name, const Naming& naming);

// Says that an updated version of a logical file would overwrite an input file.
void say_input_would_be_overwritten(std::string_view name, std::string_view logical_name, int input_row,
                                    const Naming& naming);

// The first of rows 1 to last_row whose final updated file the name leads to; 0 when there is none.
int updated_row_named(std::string_view name, int last_row);

// Says that two files for updated data have one name.
void say_name_used_twice(std::string_view name, std::string_view first_logical_name,
                         std::string_view second_logical_name, const Naming& naming);

// After a name has been rejected: true when it is to be asked for again; otherwise the run fails.
bool retry_after_input_clash(const Naming& naming);
bool retry_after_name_clash(std::string_view reason, const Naming& naming);

// An underlined heading that ends with the row's logical name.
void say_heading(std::string_view start, int row, const Naming& naming);

// Lists a file in the report file. The direction is "input", "output" or "updated".
void report_file(bool header_array, std::string_view direction, std::string_view logical_name,
                 std::string_view name);

}  // namespace yarv::naming

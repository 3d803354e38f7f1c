// The storage of the run settings, for the frame's own getters and setters.
#pragma once

namespace yarv::settings {

// Positions in QVRCON.
enum Position : int {  // a fixed type: every position of the store is a value, named or not
  recovery = 1,
  program_kind = 2,
  reserved = 3,
  prompts = 5,
  command_file = 7,
  silent = 8,
  stored_input = 9,
  test_binary_form = 10,
  storing_answers = 11,
  convert_binary_form = 12,
  echo_header_arrays = 13,
  echo_file_opening = 15,
  duplicate_policy = 16,
  echo_creation = 17,
  duplicate_occurred = 18,
  log_mode = 19,
  delete_if_ok = 20,
  stopping = 21,
  delete_if_error = 22,
  report_file = 23,
  write_error = 25,
  compiler_key = 27,
  program_name = 31,
};

// Elements of QVRUNI.
enum Element {
  stored_input_unit = 1,
  answers_unit = 2,
  log_unit = 3,
  warning_count = 4,
  report_unit = 5,
  delete_if_ok_unit = 6,
  delete_if_error_unit = 7,
  release = 14,
  program_version = 15,
  start_day_number = 49,
  start_year = 50,
};

char& letter(Position position);
int& integer(Element element);

// Gives every setting its start value.
void reset();

}  // namespace yarv::settings

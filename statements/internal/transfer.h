#pragma once

#include <span>

#include "statements/internal/array_lookup.h"
#include "statements/internal/statement_records.h"
#include "statements/pass_context.h"
#include "statements/value_writer.h"
#include "textio/textio.h"

namespace yarv {

enum class Medium { header_array, text_file, terminal, display_file };

// A read, write or display statement being carried out. Its routines report errors as `routine`'s.
struct Transfer {
  const DataStatement& statement;
  PassContext& context;
  const Routine& routine;

  Medium medium = Medium::display_file;
  int unit = 0;
  int flno = 0;     // the logical file to open on the unit; below 1 when there is none to open
  int version = 0;  // which of its actual names
  FixedText<4> header = {};
  ArrayBlock block = {};  // the part of the array; with subsets, counted within them

  Status& status() const { return routine.status(); }
  SubsetMaps maps() const { return run_subset_maps(statement.nssmap, statement.subsets); }
  MatrixSize matrix_size() const { return {block.counts[0], block.counts[1]}; }

  // The part of the array as the value writer takes it.
  Selection selection() const;

  // Opens the data file for the action 'r' or 'w', unless it is open already. False after an error.
  [[nodiscard]] bool open_file(char action) const;

  // Makes `packed` as long as the part; with `gather`, also fills it with the part's values. The work vector is
  // made for each statement with the length of its part, so it is never too short for the values that a
  // reader puts in it, and its length needs no check before the read. It is the statement's own, not the shared
  // work array of reals or integers: it goes with the statement on every way out, a failed one too, where the
  // shared array would be left taken for its next user. A lack of memory for it is therefore reported under
  // the statement's routine alone, with no trace line of the shared array's allocator.
  template <class T>
  [[nodiscard]] bool make_room(Array<T>& packed) const {
    return allocate_work(packed, value_count(block.counts), routine);
  }
  template <class T>
  [[nodiscard]] bool gather(std::span<T> array, Array<T>& packed) const {
    return make_room(packed) && move_part('f', packed, array);
  }

  // Moves the part 'f' from or 't' to the array. False after an error.
  [[nodiscard]] bool move_part(char direction, std::span<float> packed, std::span<float> array) const;
  [[nodiscard]] bool move_part(char direction, std::span<int> packed, std::span<int> array) const;

  // A request for the packed values of the part, and its execution. False after an error.
  TextArrayRequest text_request(char action) const;
  [[nodiscard]] bool move_text(TextArrayRequest& request, std::span<float> packed) const;
  [[nodiscard]] bool move_text(TextArrayRequest& request, std::span<int> packed) const;
};

// True, after refusing the Auxiliary files as damaged, when the statement's read number is not in the read table.
[[nodiscard]] bool bad_read_number(const Transfer& transfer);

void carry_out_read(const Transfer& transfer);
void carry_out_write(const Transfer& transfer);
void carry_out_display(const Transfer& transfer);

// The long name of the header that a write produces.
std::string long_name_of_write(const DataStatement& statement);

bool in_postsim_pass();

}  // namespace yarv

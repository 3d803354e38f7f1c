/*
 * Writes one transfer, picked by its number from parallel lists, as a tr record followed by a data
 * record.
 */
#include "extra/instruction_records.h"
#include "files/files.h"

namespace yarv {

void zbcdtr(int unit, int row, std::span<const int> from_files, std::span<const int> to_files,
            std::span<const FixedText<4>> headers, std::span<const char> if_header_exists, Status& status) {
  const Routine routine("ZBCDTR", status);
  const auto at = static_cast<std::size_t>(row - 1);
  // Rows count from 1, so row 3 reads entry 2 of each list; a row beyond the end of even one list
  // is refused before anything is written.
  if (row < 1 || at >= from_files.size() || at >= to_files.size() || at >= headers.size() ||
      at >= if_header_exists.size()) {
    return routine.internal_error("E-Unexpected transfer number");
  }
  // When this write fails, no data record follows.
  if (!OutputRecord().text("    tr").write(unit, routine)) return;
  const OutputRecord data = OutputRecord()
                                .text("    ")
                                .text(headers[at].view(), 4)
                                .integer(from_files[at])
                                .integer(to_files[at])
                                .text(std::string_view(&if_header_exists[at], 1));
  if (!data.write(unit, routine)) return;
}

}  // namespace yarv

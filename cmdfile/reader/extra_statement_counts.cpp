#include "cmdfile/reader/option_values.h"
#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"
#include "frame/common/zgdebg.h"

namespace yarv {

namespace {

constexpr int debug_show_counts = 81;

// An upper bound, from the first word that shows the set to be an expression.
int implied_subsets(std::string_view xset_statement) {
  for (const std::string_view word : words_of(xset_statement)) {
    const std::string text = lower_case(word);
    if (text.find('=') != text.npos) return 2;
    if (text.find('-') != text.npos) return 1;
    if (text.starts_with("union") || text.starts_with("intersect")) return 2;
  }
  return 0;
}

void count_statements(ExtraStatementCounts& counts) {
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    if (statement_taken(statement)) continue;
    const std::string_view text = statement_text(statement);
    const std::string_view keyword = text.substr(0, text.find(' '));
    if (keyword == "xfile") ++counts.nexfl;
    if (keyword == "xsubset") ++counts.nexss;
    if (keyword == "xwrite") ++counts.nexwr;
    if (keyword == "xdisplay") ++counts.nexds;
    if (keyword == "xtransfer") ++counts.nextr;
    if (keyword == "xset") {
      ++counts.nexst;
      counts.nexss += implied_subsets(text);
    }
  }
}

}  // namespace

ExtraStatementCounts zgcexs(bool command_file_used, Status& status) {
  const Routine routine("ZGCEXS", status);
  ExtraStatementCounts counts;
  if (!command_file_used) return counts;
  // The words of an "xset" statement are walked in a list of their own: a lack of memory for it is this
  // routine's allocation failure, and the counts are then left at 0.
  with_work_arrays(routine, [&] { count_statements(counts); });
  if (routine.failed()) return {};
  counts.nexig = counts.nexfl + counts.nexst + counts.nexss + counts.nexwr + counts.nexds + counts.nextr;

  if (zgdebg::debg(debug_show_counts)) {
    routine.say(" NEXFL=%i, NEXIG=%i", counts.nexfl, counts.nexig);
    routine.say(" NEXST=%i, NEXSS=%i", counts.nexst, counts.nexss);
    routine.say(" NEXWR=%i, NEXDS=%i", counts.nexwr, counts.nexds);
    routine.say(" NEXTR=%i", counts.nextr);
    routine.trace();
  }
  return counts;
}

}  // namespace yarv

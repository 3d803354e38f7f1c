#include "modeldesc/internal/table_reader.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "exprs/exprs.h"

namespace yarv {

int TableReader::most_entries() const {
  const Connection* file = connection(unit_);
  return file ? static_cast<int>(std::min<std::int64_t>(file->size(), machine::max_int)) : 0;
}

void TableReader::texts(std::string_view header, Texts column, int count) {
  if (!ok()) return;
  getcvc(unit_, header, column, 1, count, column.length(), routine_.status());
  routine_.trace();
}

namespace {

std::string_view entry_text(Texts column, int entry) {
  const std::span<char> text = column[entry - 1];
  return trimmed(std::string_view(text.data(), text.size()));
}

// The coefficients that the condensation introduces are named "C" and their number in five digits.
bool follows_condensation_naming(std::string_view name, int number) {
  const bool numbered = name.size() >= 6 && name[0] == 'C' &&
                        std::all_of(name.begin() + 1, name.begin() + 6, [](char c) { return c >= '0' && c <= '9'; });
  if (!numbered) return true;
  char expected[16];
  std::snprintf(expected, sizeof expected, "C%05d", number);
  return name == expected;
}

}  // namespace

void TableReader::names(std::string_view header, Texts column, int count, std::string_view kind) {
  texts(header, column, count);
  for (int entry = 1; entry <= count && ok(); ++entry) {
    const std::string_view name = entry_text(column, entry);
    // The variables that a complementarity brings with it ("$del_Comp" and the like) are named by the system,
    // with a "$" in front of a name that follows the rules.
    const bool system_initiated = kind == "variable" && name.starts_with('$');
    std::string rule;
    if (qvchname(kind, system_initiated ? name.substr(1) : name, true, rule, routine_.status())) {
      if (kind != "coefficient" || follows_condensation_naming(name, entry)) continue;
      rule = concat("the coefficients of the condensation are named C and their number (", qvaitc(entry),
                    ") in five digits.");
    }
    if (!ok()) return;
    // The name may hold any bytes, so it is shown only as far as it is printable.
    routine_.say(R"(\n Entry %i of header "%t" is '%t', which is no %t name: %t)", entry, header, printable(name), kind,
                 rule);
    return refuse_damaged_record(routine_, unit_, concat("E-Bad name in header ", header));
  }
}

void TableReader::labels(std::string_view header, Texts column, int count) {
  texts(header, column, count);
  for (int entry = 1; entry <= count && ok(); ++entry) {
    const std::span<char> text = column[entry - 1];
    if (std::ranges::all_of(text, [](char c) { return c >= ' ' && c <= '~'; })) continue;
    routine_.say(R"(\n Entry %i of header "%t" is '%t', which holds a character that is not printable.)", entry,
                 header, printable(entry_text(column, entry)));
    return refuse_damaged_record(routine_, unit_, concat("E-Bad text in header ", header));
  }
}

std::string TableReader::text(std::string_view header, int length) {
  if (!ok()) return {};
  TextArray one;
  if (!one.try_allocate(1, length)) {
    fail_allocation(routine_);
    return {};
  }
  texts(header, one, 1);
  return std::string(trimmed(one[0]));
}

void TableReader::letters(std::string_view header, Array<char>& column, int count, std::string_view allowed) {
  texts(header, column, count);
  if (!ok() || allowed.empty()) return;
  const auto unexpected = [allowed](char letter) { return allowed.find(letter) == std::string_view::npos; };
  const auto bad = std::ranges::find_if(column.slice(1, count), unexpected);
  if (bad == column.slice(1, count).end()) return;
  routine_.say(R"(\n Entry %i of header "%t" is '%t', which is none of "%t".)",
               bad - column.slice(1, count).begin() + 1, header, std::string(1, *bad), allowed);
  refuse_damaged_record(routine_, unit_, concat("E-Unexpected ", header));
}

void TableReader::flags(std::string_view header, Array<bool>& column, int count, std::string_view allowed) {
  // After a failure nothing more is read, and the column keeps what it holds.
  if (!ok()) return;
  Array<char> answers;
  if (!answers.try_allocate({count})) {
    fail_allocation(routine_);
    return;
  }
  letters(header, answers, count, allowed);
  for (int row = 1; row <= count; ++row) column(row) = answers(row) == 'y';
}

void TableReader::integers(std::string_view header, Array<int>& column, int count, int low, int high) {
  if (!ok()) return;
  getimc(unit_, header, column, {static_cast<int>(column.size()), 1}, {count, 1}, routine_.status());
  if (!routine_.failed())
    static_cast<void>(auxiliary_values_ok(routine_, header, column.slice(1, count), low, high));
}

int TableReader::integer(std::string_view header, int low, int high) {
  if (!ok()) return 0;
  Array<int> one;
  if (!one.try_allocate({1})) {
    fail_allocation(routine_);
    return 0;
  }
  integers(header, one, 1, low, high);
  return ok() ? one(1) : 0;
}

void TableReader::matrix(std::string_view header, Array<int, 2>& values, int rows, int columns, int high) {
  if (!ok()) return;
  const MatrixSize declared{static_cast<int>(values.extent(1)), static_cast<int>(values.extent(2))};
  getimc(unit_, header, values, declared, {rows, columns}, routine_.status());
  if (!routine_.failed())
    static_cast<void>(auxiliary_values_ok(routine_, header, values, machine::min_int, high));
}

void TableReader::lengths(std::string_view header, Array<int>& column, int count, int total, int longest) {
  integers(header, column, count, 0, longest);
  const auto read = column.slice(1, count);
  require(concat("the total of ", header), std::accumulate(read.begin(), read.end(), std::int64_t{0}), total,
          total);
}

bool TableReader::require(std::string_view what, std::int64_t value, std::int64_t low, std::int64_t high) {
  return ok() && auxiliary_value_ok(routine_, what, value, low, high);
}

void derive_list_starts(const Array<int>& lengths, int count, Array<int>& starts) {
  const auto used = lengths.slice(1, count);
  std::exclusive_scan(used.begin(), used.end(), starts.slice(1, count).begin(), 1);
}

}  // namespace yarv

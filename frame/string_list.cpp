#include "frame/string_list.h"

#include <algorithm>
#include <cstdio>

#include "frame/end_of_run.h"
#include "frame/messages.h"
#include "frame/routine.h"

namespace yarv::qv_list_str {
namespace {

// A broken rule of a list is a fault of the program: it ends the run through the internal-error box and the
// orderly stop, with exit code 4, where a bare stop would leave at once with exit status 0, as if it had
// succeeded.
void require(bool rule_holds, std::string_view message) {
  if (rule_holds) return;
  Status status;
  Routine("QV_LIST_STR", status).internal_error({"E-", message});
  qvstop(status);
}

// The count says whether the list was created; a list that was only cleared, or was destroyed, has no table
// to hold an entry either.
const std::vector<Entry>& table_of(const List& list) {
  require(list.count >= 0 && list.table, "list is not initialized");
  return *list.table;
}
std::vector<Entry>& table_of(List& list) {
  require(list.count >= 0 && list.table, "list is not initialized");
  return *list.table;
}

// The offset of a position that may lie up to beyond_end entries after the last. A position below 1 is refused
// with the same message as one past the end: there is no slot before the first, and using one would reach
// outside the table.
int offset_of(const List& list, int position, std::string_view message, int beyond_end = 0) {
  table_of(list);
  require(position >= 1 && position <= list.count + beyond_end, message);
  return position - 1;
}

}  // namespace

// A table or entry that cannot be had throws std::bad_alloc, which ends the run as every lack of memory does,
// through its fatal exit with "Unable to allocate sufficient memory." and exit code 1, so that its files are
// still put in order and a servant still tells its master; a bare message of the language's run-time at once
// would leave them as they were.
List create_list_str(int capacity, std::string_view name) {
  List list{.name = name, .count = 0, .table = std::vector<Entry>()};
  list.table->reserve(static_cast<std::size_t>(std::max(capacity, 0)));
  return list;
}

void list_str_append(List& list, std::string_view text) {
  list_str_insert(list, text, list.count + 1);
}

// A full table gives way to one of twice the count: the list's own rule of growth, not the library's. The
// table holds the entries themselves rather than references to them, so they are copied into the new one;
// nothing outside the list refers to an entry, so no caller can tell.
void change_volume(List& list, int capacity) {
  std::vector<Entry>& entries = table_of(list);
  std::vector<Entry> grown;
  // A capacity below the count would leave entries without a slot in the new table: it is then made just
  // large enough for them, and a negative one is none.
  grown.reserve(static_cast<std::size_t>(std::max({capacity, list.count, 0})));
  grown.assign(entries.begin(), entries.end());
  entries.swap(grown);
}

void list_str_insert(List& list, std::string_view text, int position) {
  const int offset = offset_of(list, position, "entry out of bounds", 1);
  std::vector<Entry>& entries = table_of(list);
  // A list made with no room has none after doubling either (twice a count of 0); the new entry still gets its
  // slot, the table then growing by one.
  if (entries.size() == entries.capacity()) change_volume(list, 2 * list.count);
  entries.insert(entries.begin() + offset, Entry(text));
  ++list.count;
}

Entry list_str_get(const List& list, int position) {
  return table_of(list)[offset_of(list, position, "list_get out of bounds")];
}

void list_str_set(List& list, std::string_view text, int position) {
  table_of(list)[offset_of(list, position, "xxx entry out of bounds")] = text;
}

Entry list_str_top(const List& list) {
  const std::vector<Entry>& entries = table_of(list);
  return entries.empty() ? Entry() : entries.back();
}

Entry list_str_pop(List& list) {
  const Entry top = list_str_top(list);
  if (list.count > 0) {
    list.table->pop_back();
    --list.count;
  }
  return top;
}

void list_str_delete(List& list, int position) {
  const int offset = offset_of(list, position, "entry out of bounds");
  std::vector<Entry>& entries = table_of(list);
  entries.erase(entries.begin() + offset);
  --list.count;
}

void list_str_clear(List& list) {
  if (list.table) list.table->clear();
  list.count = 0;
}

int list_str_size(const List& list) { return list.count; }

void list_str_destroy(List& list) {
  if (!list.table) {
    // A bare line on the standard output, outside the messages of the run and its LOG: it is not a terminal
    // line of the formatter, so it has no leading blank.
    constexpr std::string_view warning = "WARNING: list is not in use check code for destructor\n";
    std::fwrite(warning.data(), 1, warning.size(), terminal::output);
    std::fflush(terminal::output);
    return;
  }
  list.table.reset();
}

std::string join_list_str(const List& list, char separator) {
  const std::vector<Entry>& entries = table_of(list);
  // An empty list joins to an empty text: it has no first entry to begin with.
  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) joined += separator;
    joined += stripped(entries[i]);
  }
  return joined;
}

}  // namespace yarv::qv_list_str

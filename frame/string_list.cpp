#include "frame/string_list.h"

#include "frame/end_of_run.h"
#include "frame/routine.h"

namespace yarv::qv_list_str {
namespace {

// A broken rule of a list is a fault of the program: it ends the run through the internal-error box and the
// orderly stop, with exit code 4, where a bare stop would leave at once with exit status 0, as if it had
// succeeded.
void require(bool rule_holds, std::string_view message) {
  if (rule_holds) return;
  Status status;
  Routine("QV_LIST_STR", status).internal_error(concat("E-", message));
  qvstop(status);
}

void require_created(const List& list) { require(list.created, "list is not initialized"); }

// The offset of a position that may lie up to beyond_end entries after the last.
int offset_of(const List& list, int position, std::string_view message, int beyond_end = 0) {
  require_created(list);
  require(position >= 1 && position <= list_str_size(list) + beyond_end, message);
  return position - 1;
}

}  // namespace

List create_list_str(int capacity) {
  List list{.created = true};
  list.entries.reserve(static_cast<std::size_t>(std::max(capacity, 0)));
  return list;
}

void list_str_append(List& list, std::string_view text) {
  list_str_insert(list, text, list_str_size(list) + 1);
}

void list_str_insert(List& list, std::string_view text, int position) {
  list.entries.insert(list.entries.begin() + offset_of(list, position, "entry out of bounds", 1),
                      Entry(text));
}

Entry list_str_get(const List& list, int position) {
  return list.entries[offset_of(list, position, "list_get out of bounds")];
}

void list_str_set(List& list, std::string_view text, int position) {
  list.entries[offset_of(list, position, "xxx entry out of bounds")] = text;
}

Entry list_str_top(const List& list) {
  require_created(list);
  return list.entries.empty() ? Entry() : list.entries.back();
}

Entry list_str_pop(List& list) {
  const Entry top = list_str_top(list);
  if (!list.entries.empty()) list.entries.pop_back();
  return top;
}

void list_str_delete(List& list, int position) {
  list.entries.erase(list.entries.begin() + offset_of(list, position, "entry out of bounds"));
}

void list_str_clear(List& list) {
  list.created = true;
  list.entries.clear();
}

int list_str_size(const List& list) { return list.created ? static_cast<int>(list.entries.size()) : -1; }

void list_str_destroy(List& list) {
  if (!list.created) terminal_line("WARNING: list is not in use check code for destructor");
  list = {};
}

std::string join_list_str(const List& list, char separator) {
  std::string joined;
  for (const Entry& entry : list.entries) {
    if (&entry != &list.entries.front()) joined += separator;
    joined += stripped(entry);
  }
  return joined;
}

}  // namespace yarv::qv_list_str

// A growable list of texts of 50 characters, with positions from 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/fixed_text.h"

namespace yarv::qv_list_str {

using Entry = FixedText<50>;

struct List {
  FixedText<10> name = "UKNOWN";  // no operation reads it
  int count = -1;                 // -1 until the list is created
  std::optional<std::vector<Entry>> table;  // entries 1 to count, while the list has a table
};

// Using a list that has no table, or a position outside it, is an internal error that stops the run.
List create_list_str(int capacity = 20, std::string_view name = "UKNOWN");
void list_str_append(List& list, std::string_view text);
void list_str_insert(List& list, std::string_view text, int position);
Entry list_str_get(const List& list, int position);
void list_str_set(List& list, std::string_view text, int position);
Entry list_str_top(const List& list);  // blank when the list is empty
Entry list_str_pop(List& list);
void list_str_delete(List& list, int position);
void list_str_clear(List& list);       // count 0; a table and its capacity stay
int list_str_size(const List& list);  // -1 for a list that was not created
void list_str_destroy(List& list);     // releases the table; the count stays

// The growth step of append and insert: a new table of the given capacity takes the entries 1 to count.
void change_volume(List& list, int capacity);

// The entries without their outer blanks, with the separator between them.
std::string join_list_str(const List& list, char separator);

}  // namespace yarv::qv_list_str

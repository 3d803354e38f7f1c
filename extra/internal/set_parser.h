// The state machine of the SET statement among the extra statements. set_statement.cpp holds the forms that
// list, count, read or number the elements; set_definitions.cpp those that define the set from other sets.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extra/internal/reader.h"
#include "extra/internal/set_parse.h"

namespace yarv {

struct SetParser {
  const Routine& routine;
  SetParse& result;
  int st;  // the new entry
  int state = 1;
  int count = 0;
  std::string previous;
  bool range = false;
  int range_position = 0;
  bool comma = false;
  bool maximum = false;
  bool label = false;
  bool qualifier = false;
  bool ended = false;  // the text ended inside the statement

  // Intertemporal elements: stem[index] - stem[index].
  std::string first_stem;
  bool on_last = false;  // reading the last element
  int sign = 1;
  bool sign_given = false;
  bool integer_given = false;
  bool coefficient_given = false;

  // Sets defined from other sets.
  Token first_set_token;
  int first_set = 0;
  bool ranked_down = false;
  std::vector<int> terms;
  std::vector<std::string> singletons;
  int depth = 0;                               // of brackets in a set expression
  bool complement = false;                     // A - B, where the elements of B are known only in the run
  // (small, big): the subset relations that the definition implies. They are entered in the subset table only
  // when the statement is complete and sound, so that a statement refused after its definition (a ranked set
  // followed by more than its ";") leaves the table as it found it, as every refused statement must, and is
  // reported as the user's error, not as an internal one.
  std::vector<std::pair<int, int>> relations;

  Status& status() const { return routine.status(); }
  bool ok() const { return !status().failed(); }

  template <class... Arguments>
  void semantic(int position, std::string_view format, const Arguments&... arguments) {
    say_semantic(routine, position, format, arguments...);
  }

  template <class... Arguments>
  void syntax(int position, std::string_view format, const Arguments&... arguments) {
    say_syntax(routine, position, format, arguments...);
  }

  // The next token, read without moving on.
  Token peek();

  std::string_view state_message() const;
  void unexpected(const Token& token);
  void set_name(const Token& token);
  void size(const Token& token);
  bool integer_coefficient(const Token& token, int found);
  void size_coefficient(const Token& token);
  void store_element(std::string_view name);
  void element_range(std::string_view last);
  void element(const Token& token);
  void end_of_list();
  bool intertemporal_list_follows();
  void stem(const Token& token);
  void index_coefficient(const Token& token);
  void index_integer(const Token& token);
  void end_of_intertemporal_list();
  void complete();
  int step(const Token& token);
  int hand_on(const Token& token, int next);
  void file_clause(Token token);
  void run_from(Token token);

  // set_definitions.cpp
  int after_equals();
  int definition_step(const Token& token);
  void copy_of(const Token& token);
  int product_of(const Token& token);
  void ranking(const Token& token);
  bool add_term(int term, int which);
  bool add_singleton(const Token& token, int which);
  int expression_set(const Token& token);
  void record_expression();
  void add_relation(int small, int big) { relations.emplace_back(small, big); }
  void commit_relations();
  void expression_relations();
  void after_count_grown();
};

}  // namespace yarv

// A small model described in a test, and the Auxiliary files that the model compiler would write for it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/auxiliary_writer.h"

namespace yarv::test::aux {

inline constexpr int kVersion = 62;
inline constexpr std::string_view kCreated = "at 17:30:36 on 16-MAR-2017";

// The members from `type` on are the fields of the set statement's record.
struct Set {
  std::string name;
  std::vector<std::string> elements{};  // when they are fixed
  std::vector<int> terms{};             // of its expression
  std::vector<std::string> singletons{};
  char type = 'n';
  char szst = 'f';
  char elst = 'f';
  int szub = 0;  // without fixed elements
  int elfn = 0;
  std::string elhd{};
  int isin = 0;
  int iein = 0;
  int szcn = 0;
  int iscn = 0;
  int iecn = 0;
  std::string istem{};
  char setcnd = ' ';
  int setno1 = 0;
  int setno2 = 0;
  bool iscomp = false;
  char postsim = 'n';
};

Set read_set(std::string name, int file, std::string header);
Set expression_set(std::string name, std::vector<int> terms, std::vector<std::string> singletons = {});

struct Subset {
  int small = 0;
  int big = 0;
  char kind = 'e';  // for intertemporal sets 'i', '=' or 'f'
  int file = 0;
  std::string header{};
  char postsim = 'n';
};

struct Coefficient {
  std::string name;
  std::vector<int> sets{};
  char type = 'r';
  char every_step = 'n';
  char postsim = 'n';
};

struct Variable {
  std::string name;
  std::vector<int> sets{};
  std::vector<int> coefficients{};  // of its submatrices
  int levels = 0;
};

struct Equation {
  std::string name;
  std::vector<int> sets{};
};

// A statement; `file` and `header` belong to reads and writes.
struct Statement {
  std::string type;
  std::vector<int> list{};
  char postsim = 'n';
  char random = 'n';
  char ras = 'n';
  char written = 'c';
  int file = 0;
  std::string header{};
};

struct File {
  std::string name;
  std::string type = "old";
};

struct ToyModel {
  std::vector<Set> sets{};
  std::vector<Subset> subsets{};
  std::vector<Coefficient> coefficients{};
  std::vector<Variable> variables{};
  std::vector<Equation> equations{};
  std::vector<Statement> statements{};
  std::vector<File> files{};

  Headers table_headers() const;
  Records start_part() const;

  // The key record and data record of a set or subset statement, by number.
  Records set_records(int setno) const;
  Records subset_records(int ssno) const;

  // Writes <stem>.axt, and <stem>.axs with the records after its marker "BCBC".
  void write(const std::string& stem, const Records& statement_records = {}) const;
};

}  // namespace yarv::test::aux

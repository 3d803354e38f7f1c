// A statement group is a table of steps; run_group supplies all that its statements have in common.
#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv::step {

// Which statement a generated routine carries out.
struct Source {
  std::string_view routine;  // its name in the error trace
  int statement;
  int line;  // in the ZUV file, or kCondensation
};
inline constexpr int kCondensation = 0;

// The first passes are the preliminary pass and the run's first pass.
enum class When { every_pass, first_passes };

// A formula's routine takes only the run of its statement: it reaches its coefficients by their names in
// model storage, its divisions read the zero-over-zero default in force (`dqinc1::zdzval`) as they are made,
// and the count of its divisions by zero, written after its loops, reads both defaults (`dqinc1::zdzval` and
// `dqinc1::ndzval`) where they are kept, which nothing changes while a statement runs; so no array or default
// is handed to it.
struct Formula {
  void (*compute)(StatementRun&);
  Source source;
  std::string_view target;
  When when = When::every_pass;
};

struct Assertion {
  bool (*holds)();
  Source source;
};

// Flags the members of a set among the elements of its big set; the set statement that follows makes the
// set and its subset map from the flags.
struct SetFormula {
  bool (*is_member)(int element);
  Source source;
  std::string_view name;
  int subset;
  int big_set;
};

// In the preliminary pass: allocates the coefficients whose sets are all known once this set is.
struct Allocate {
  int highest_set;
};

struct Set {};

struct Subset {
  int subset;
  int small_set;
};

// A read, write or display statement, described by its own records.
struct DataStatement {};

struct ZeroByZeroDefault {
  float value;
};

struct RangeCheck {
  int csno;
};

using Step = std::variant<Formula, Assertion, SetFormula, Allocate, Set, Subset, DataStatement,
                          ZeroByZeroDefault, RangeCheck>;

struct Group {
  std::string_view driver;  // its name in the error trace
  std::span<const Step> steps;
};

// Takes the steps in order and stops at the first that fails.
void run_group(const Group& group, PassContext& context, Status& status);

extern const Group group01, group02, group03, group04, group05, group06, group07, group08, group09, group10;

}  // namespace yarv::step

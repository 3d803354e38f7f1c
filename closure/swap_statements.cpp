// The checks and the effect of a swap statement.
#include <span>

#include "closure/internal/closure_statements.h"
#include "closure/internal/condensed_variables.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv::closure_internal {
namespace {

// Any state but 'x' reads as endogenous, so callers must first have checked that it is 'x' or 'n'.
std::string_view type_word(char state) { return state == 'x' ? "exogenous" : "endogenous"; }

// The components of one side in order: all of the variable's, 1 to its number of components, or those its
// statement lists. They are taken where they stand, so that a swap needs no list of its own for them.
struct SideComponents {
  bool all = true;
  std::span<const int> listed;
  int count = 0;
  // k counts from 0 but components count from 1: with a whole variable, k = 0 gives component 1.
  int operator[](int k) const { return all ? k + 1 : listed[static_cast<std::size_t>(k)]; }
};

// The span copies nothing, so the side's component list must outlive the result.
SideComponents components_of(const SwapSide& side, int variable) {
  return {side.all, side.components,
          side.all ? dqinc1::cvcncp(variable) : static_cast<int>(side.components.size())};
}

// Gives the components of one side the new character and moves the counts.
void enchvc(char new_character, int variable, const SideComponents& components) {
  // Component numbers are one-based within the variable, so adding them to this offset gives the
  // place in sbset1: with 10 components before the variable, its component 3 is at 13.
  const std::int64_t before = components_before(variable);
  for (int k = 0; k < components.count; ++k) {
    dqinc5::sbset1(before + components[k]) = new_character;
    // Each entry moves one from the exogenous to the endogenous count, or back, so their sum stays
    // the same. The old character is not looked at here, so the types must have been checked
    // before the call.
    const int move = new_character == 'n' ? 1 : -1;
    dqinc1::excmp(variable) -= move;
    dqinc1::endcmp(variable) += move;
  }
}

}  // namespace

// Checks run from the cheapest facts to the finest: both names exist, neither side is too long,
// the sides are equally long, then each component's range and type. Later checks rely on earlier
// ones. The types are those in sbset1 at the time of the call, so the order of the statements
// matters. The position serves only to mark the statement in messages.
void encksw(const SwapSide& left, const SwapSide& right, int statement, int position, Status& status) {
  const Routine routine("ENCKSW", status);
  if (!qvcmdf()) return routine.internal_error("E-Expect Command file");
  // A failure already recorded, for instance while the reason was being written, is kept and not
  // replaced by the general one.
  const auto fail = [&]() {
    if (!routine.failed()) routine.fail("E-Swap failed");
  };
  const auto echo = [&]() { mark_statement(statement, position, status); };
  const auto heading = [&]() {
    routine.say(R"(\n Swap of components of variables '%t'\x and '%t' failed because:)", left.name,
                right.name);
  };
  // The texts of the components named in the reasons are made on the heap, and so are some of the lines: a
  // lack of memory for one is this routine's allocation failure, with its trace line once, not an exception
  // out of it. Every check comes before the closure is changed, so a refused reason leaves it as it was.
  with_work_arrays(routine, [&] {
    int variables[2] = {0, 0};
    const SwapSide* sides[2] = {&left, &right};
    for (int s = 0; s < 2; ++s) {
      variables[s] = find_condensed_variable(sides[s]->name, true);
      // Zero means that no variable was found, so it must not reach the lookups by variable number
      // below.
      if (variables[s] != 0) continue;
      echo();
      routine.say(R"(\n There is no variable called '%t'.)", sides[s]->name);
      return fail();
    }
    SideComponents components[2];
    for (int s = 0; s < 2; ++s) {
      components[s] = components_of(*sides[s], variables[s]);
      const int size = dqinc1::cvcncp(variables[s]);
      // Only a listed side can be too long: a side that takes all components has exactly this size
      // as its count.
      if (components[s].count <= size) continue;
      echo();
      heading();
      routine.say(" The number of swap components (%i) of '%t' is greater than", components[s].count,
                  sides[s]->name);
      routine.say(" the total number of components of '%t', (%i).", sides[s]->name, size);
      return fail();
    }
    // The counts are compared with "all" already expanded, so a whole variable of 6 components
    // does not match a list of 4.
    if (components[0].count != components[1].count) {
      echo();
      routine.say(R"(\n Number of components to be swapped between '%t'\x\n  and '%t' not compatible.)",
                  left.name, right.name);
      routine.say(" This is because the number of swap components (%i) of %s", components[0].count,
                  " on the left hand side");
      routine.say(" is not equal to the number (%i) on the right hand side.", components[1].count);
      return fail();
    }
    // Blank means that no left component has been seen yet. The counts are equal here, so when the
    // left side is empty both are, and there is no type to compare.
    char first_type = ' ';
    for (int s = 0; s < 2 && components[0].count > 0; ++s) {
      const int v = variables[s];
      const std::int64_t before = components_before(v);
      const std::string_view side_word = s == 0 ? "LHS" : "RHS";
      // The whole side is checked for range before any state is read: for a variable of 4
      // components, number 5 would look up a place that is not its own.
      for (int k = 0; k < components[s].count; ++k) {
        const int c = components[s][k];
        if (c >= 1 && c <= dqinc1::cvcncp(v)) continue;
        echo();
        heading();
        routine.say(" Component %i is not in range of valid components for %t.", c, sides[s]->name);
        return fail();
      }
      for (int k = 0; k < components[s].count; ++k) {
        const int c = components[s][k];
        const char state = dqinc5::sbset1(before + c);
        // Neither character means that no earlier statement has settled this component, so there
        // is no type to exchange.
        if (state != 'x' && state != 'n') {
          echo();
          // The component's text is made only for the message, so it is not built once the status
          // has failed.
          if (status.failed()) return fail();
          const std::string text =
              qvcta2(condensed_variable_name(v), condensed_variable_sets(v), c, ",", true, status);
          if (status.failed()) return fail();
          qvtog('t', 0,
                {R"(\n %t [this is component number %i] on the %t of the swap)",
                 R"(\n  statement has not been specified as exogenous or %t.)", R"(\x)"},
                {MessageArgument(text), MessageArgument(c), MessageArgument(side_word),
                 MessageArgument("endogenous")},
                status);
          routine.say("  [Remember that the order of exog/endog/swap statements%t", " is important.]");
          if (!status.failed()) qvmanref::manreftt("qvd3.5.2.4", "[See section 5.2.4 of QVD-3]", status);
          return fail();
        }
        // The first left component sets the type that the rest of the left side must share and the
        // right side must not.
        if (s == 0 && first_type == ' ') {
          first_type = state;
          continue;
        }
        // With left states 'x', 'x', 'n' the third is refused, and the message names it beside the
        // first.
        if (s == 0 && state != first_type) {
          echo();
          if (status.failed()) return fail();
          const std::string first = qvcta2(condensed_variable_name(v), condensed_variable_sets(v),
                                           components[0][0], ",", true, status);
          if (status.failed()) return fail();
          const std::string other =
              qvcta2(condensed_variable_name(v), condensed_variable_sets(v), c, ",", true, status);
          if (status.failed()) return fail();
          qvtog('t', 0,
                {R"(\n %t [this is component number %i] and)",
                 R"(\n  %t [this is component number %i] on the %t side of the swap)",
                 R"(\n  statement are of different exogenous/endogenous types.)"},
                {MessageArgument(first), MessageArgument(components[0][0]), MessageArgument(other),
                 MessageArgument(c), MessageArgument("LHS")},
                status);
          routine.say(R"(   [First is %t while the second is %t.]\x)", type_word(first_type),
                      type_word(state));
          return fail();
        }
        // Only 'x' and 'n' get this far, so a state other than the left type is its opposite. A
        // component named on both sides is refused here too, since it has just one state.
        if (s == 1 && state == first_type) {
          echo();
          if (status.failed()) return fail();
          const std::string text =
              qvcta2(condensed_variable_name(v), condensed_variable_sets(v), c, ",", true, status);
          if (status.failed()) return fail();
          qvtog('t', 0,
                {R"(\n %t [this is component number %i] on the RHS side of the)",
                 R"(\n  swap statement is of the SAME exogenous/endogenous %t)",
                 R"(\n  components on the LHS of the swap statement, namely %t.)"},
                {MessageArgument(text), MessageArgument(c), MessageArgument("type as all"),
                 MessageArgument(type_word(first_type))},
                status);
          routine.say("  [Those on RHS should be of opposite type from those on LHS.]");
          return fail();
        }
      }
    }
    // The sides trade types: if the left is 'x', it becomes 'n' and the right becomes 'x'. With 3
    // components a side, the left variable's exogenous count falls by 3 and the right's rises by
    // 3, so the closure's exogenous total is unchanged.
    if (components[0].count > 0) {
      enchvc(first_type == 'x' ? 'n' : 'x', variables[0], components[0]);
      enchvc(first_type, variables[1], components[1]);
    }
    // An empty swap also gets here and reports 0 components, with nothing changed.
    routine.say(R"( (Swapped %i component(s) of '%t' and '%t'.)\x)", components[0].count,
                condensed_variable_name(variables[0]), condensed_variable_name(variables[1]));
  });
  // The returns inside the lambda leave only the lambda, so a refused swap reaches this trace as
  // well as a completed one.
  routine.trace();
}

}  // namespace yarv::closure_internal

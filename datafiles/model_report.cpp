// The size of the model before and after condensation.
#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "datafiles/model_report.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv {
namespace {

// Doubles hold every count that fits an integer exactly, and larger ones closely enough to refuse them.
struct Tally {
  int objects = 0;
  double components = 0.0;

  void add(double size) {
    ++objects;
    components += size;
  }
};

struct Census {
  Tally rows, columns, backsolved, substituted, omitted;
  double substituted_with_values = 0.0;
  double largest = 1.0;
};

double size_of(std::span<const int> sets) {
  double size = 1.0;
  for (const int set : sets) size *= dqinc5::ssz(set);
  return size;
}

void count_variable(int vcno, Census& census, Status& status) {
  using namespace dqinc1;
  const std::span<const int> sets = vcstn.slice(vcstnp(vcno), vcnind(vcno));
  for (int argument = 1; argument <= vcnind(vcno); ++argument)
    vcdim(vcno, argument) = dqinc5::ssz(sets[argument - 1]);
  const char state = vcstat(vcno);
  if (state == 'c' || state == 'b' || state == 'B') zgcvsiz(ArrayKind::variable, vcno, status);
  if (status.failed()) return;
  for (int argument = vcnind(vcno) + 1; argument <= dqinc1::kMaxArguments; ++argument)
    vcdim(vcno, argument) = 1;
  const double size = size_of(sets);
  if (state == 'c') census.columns.add(size);
  if (state == 'b') census.backsolved.add(size);
  if (state == 's' || state == 'B') census.substituted.add(size);
  if (state == 'o') census.omitted.add(size);
  if (state == 'B') census.substituted_with_values += size;
  if (state == 'c' || state == 'b') census.largest = std::max(census.largest, size);
}

// False, with the run's error set, when a total is larger than the largest integer.
bool totals_fit(const Census& census, int largest_integer, const Routine& routine) {
  const double results = census.columns.components + census.backsolved.components;
  const bool simulating = dqinc1::pgdsim;
  const struct {
    bool applies;
    double total;
    std::string_view first_format, text, reason;
  } limits[] = {
      {true, census.rows.components, R"(\n \%\% It seems that there are more than %i rows \n%t)",
       "     in the Equations Matrix.", "E-Too many rows"},
      {true, census.columns.components, R"(\n \%\% It seems that there are more than %i columns \n%t)",
       "     in the Equations Matrix.", "E-Too many columns"},
      {simulating, results, R"(\n \%\% It seems that there are more than %i total\n%t)",
       "     components in all condensed+backsolved variables.",
       "E-Too many condensed+backsolved components"},
      {simulating, results + census.substituted_with_values,
       R"(\n \%\% It seems that there are more than %i total\n%t)",
       "     components in all variables in the simulation.",
       "E-Too many components of simulation variables"},
      {simulating, census.rows.components + census.backsolved.components,
       R"(\n \%\% It seems that there are more than %i components \n%t)",
       "     of endogenous (including backsolved) variables.", "E-Too many endog+backsolved components"}};
  for (const auto& limit : limits) {
    if (!limit.applies || limit.total <= largest_integer) continue;
    qvto2(limit.first_format, R"(\n    At present Morvane does not allow this.)", limit.text, " ",
          largest_integer, 0, routine.status());
    if (!routine.failed()) qvmanref::manreftt("qvd9.4.1.1", "[See section 4.1.1 of QVD-9.]", routine.status());
    if (!routine.failed()) routine.fail(limit.reason);
    return false;
  }
  return true;
}

// The component counts are summed in double precision and rounded to single precision only when shown: a sum
// kept in single precision stops counting exactly above 2**24 components, and its drift could change the
// number of millions that the report prints.
void print_report(const Census& census, const Routine& routine) {
  // After a count that does not fit its text the report stops there: the counts after it are not turned
  // into text, which would report the same internal error again.
  const auto text = [&](double count) {
    return routine.status().failed() ? std::string() : qvrpsize(static_cast<float>(count), routine.status());
  };
  const auto contents = [&](const Tally& variables, const Tally& equations) {
    routine.say(
        R"(     %i variables comprising %t components\x\n and %i equation blocks comprising %t separate equations.)",
        variables.objects, text(variables.components), equations.objects, text(equations.components));
  };
  const double eliminated = census.backsolved.components + census.substituted.components;
  routine.say(R"(\n ------- MODEL REPORT ------)");
  routine.say(" The un-condensed model contains:");
  contents({dqinc1::numvc, census.columns.components + eliminated + census.omitted.components},
           {dqinc1::numeq, census.rows.components + eliminated});
  routine.say(R"(\n     %i variables (comprising %t components) will be %t.)", census.backsolved.objects,
              text(census.backsolved.components), "backsolved for");
  routine.say("     %i variables (comprising %t components) were %t.", census.substituted.objects,
              text(census.substituted.components), "substituted out");
  routine.say("     %i variables (comprising %t components) were omitted.", census.omitted.objects,
              text(census.omitted.components));
  routine.say(R"(\n So the condensed model contains:)");
  contents(census.columns, census.rows);
  routine.say(R"( ------- END OF MODEL REPORT ------\n)");
}

// The work of zgapr2, whose trace line is the routine's.
ModelSizes size_and_report(bool wanted, const Routine& routine) {
  using namespace dqinc1;
  Status& status = routine.status();
  // The largest integer comes as text from the table of machine constants, whatever the report switch. That
  // text is a whole number, so no run reaches the error below: only a table changed wrongly would.
  const std::string largest_text = qvbnfc("max int", status);
  if (routine.failed()) return {};
  const std::optional<int> largest_integer = qvctip(largest_text);
  if (!largest_integer) {
    routine.internal_error("E-Expect integer from max int call");
    return {};
  }
  if (!wanted) return {};
  Census census;
  for (int vcno = 1; vcno <= numvc; ++vcno) {
    count_variable(vcno, census, status);
    if (routine.failed()) return {};
  }
  for (int eqno = 1; eqno <= numeq; ++eqno) {
    if (eqstat(eqno) == 'c') census.rows.add(size_of(eqstn.slice(eqstnp(eqno), eqnind(eqno))));
  }
  if (!totals_fit(census, *largest_integer, routine)) return {};
  print_report(census, routine);
  if (routine.failed()) return {};

  const double results = pgdsim ? census.columns.components + census.backsolved.components : 0.0;
  return {.rows = static_cast<int>(census.rows.components),
          .columns = static_cast<int>(census.columns.components),
          .largest_variable = static_cast<int>(census.largest),
          .results = static_cast<int>(results),
          .variables = pgdsim ? static_cast<int>(results + census.substituted_with_values) : 0};
}

}  // namespace

ModelSizes zgapr2(bool wanted, Status& status) {
  const Routine routine("ZGAPR2", status);
  // The lines of the report and of a total too large, and the text of the largest integer, are made on the
  // heap: a lack of memory for them is this routine's allocation failure, and no size is handed back.
  ModelSizes sizes;
  with_work_arrays(routine, [&] { sizes = size_and_report(wanted, routine); });
  return status.failed() ? ModelSizes{} : sizes;
}

std::string qvrpsize(float count, Status& status) {
  const Routine routine("QVRPSIZE", status);
  // A count that is not a number has no text either, and is refused with the negative ones.
  if (!(count >= 0.0f)) {
    routine.internal_error("E-Expect InputReal to be positive");
    return {};
  }
  // The text is given without the blanks that would pad it to its field of 20 characters, and must be shorter
  // than that field; the cap keeps the conversion of an infinite count defined, and its text is too long as well.
  constexpr std::size_t kField = 20;
  const auto whole = [&](double unit) {
    return qvaitc(static_cast<std::int64_t>(std::min(count / unit, 1.0e18)));
  };
  std::string text;
  // The text of many millions is too long to be kept in place and is made on the heap: memory refused for it
  // is this routine's allocation failure, with its trace.
  try {
    if (count < 1.0e4f) {
      text = whole(1.0);
    } else {
      text = count < 1.0e7f ? whole(1.0e3) + " thousand" : whole(1.0e6) + " million";
    }
  } catch (const std::bad_alloc&) {
    if (!status.failed()) fail_allocation(routine);
    return {};
  }
  if (text.size() >= kField) {
    routine.internal_error("E-OutputString too short");
    return {};
  }
  return text;
}

}  // namespace yarv

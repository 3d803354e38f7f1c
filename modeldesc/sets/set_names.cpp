// The element names of a set, by the way in which its statement defines them.
#include <algorithm>
#include <vector>

#include "exprs/exprs.h"
#include "modeldesc/internal/set_statement.h"
#include "modeldesc/internal/set_support.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

// Brackets go round the number when the longest name has room for them. A name is never cut to its
// 12 characters: cut, it would lose digits of its number, so that two elements could share a name, or, when
// only the closing bracket has no room, it would keep an opening bracket without its closing one. So the
// names go without brackets as soon as the longest of them would not fit whole with them.
void number_names(const SetBuild& set) {
  const std::span<ElementName> names = names_of(set.record.setno);
  const std::string_view stem = set.record.istem.trimmed();
  const std::int64_t first = set.first_number;
  const std::int64_t count = std::ssize(names);
  const std::size_t digits =
      count == 0 ? 0
                 : std::max({qvaitc(count).size(), qvaitc(first).size(), qvaitc(first + count - 1).size()});
  if (stem.size() + digits > ElementName::size()) return set.routine.internal_error("E-ISTEM too long");
  const bool brackets = stem.size() + digits + 2 <= ElementName::size();
  std::int64_t number = first;
  for (ElementName& name : names) {
    const std::string text = qvaitc(number++);
    name = brackets ? concat(stem, "[", text, "]") : concat(stem, text);
  }
}

void evaluate_names(const SetBuild& set) {
  // Only a set defined by an expression has one to evaluate, and a size that the expression gave.
  if (set.record.setcnd != 'e') return refuse_damaged_files(set.routine, "E-Unexpected ThisSetSize");
  const SetExpressionResult result =
      zgstexp({.setno = set.record.setno, .do_elements = true}, set.routine.status());
  if (set.routine.failed()) return;
  if (result.size != ssz(set.record.setno)) return refuse_damaged_files(set.routine, "E-Unexpected ThisSetSize");
  if (!result.done_ok) set.routine.internal_error("E-Expect DoneOK true [2]");
}

// Checks that the names are to be made from those of a set of the right size.
bool require_source(const SetBuild& set, int source) {
  const int size = ssz(set.record.setno);
  return require_named_set(set.routine, source) &&
         auxiliary_value_ok(set.routine, concat("the size of set ", stnm(source)), ssz(source), size, size);
}

ElementName without_brackets(const ElementName& name) {
  std::string text = name.str();
  for (const char bracket : {'[', ']'}) {
    if (const std::size_t at = text.find(bracket); at != std::string::npos) text.erase(at, 1);
  }
  return text;
}

void copy_names(const SetBuild& set) {
  const int setno = set.record.setno;
  const int source = set.record.setno1;
  if (!require_source(set, source)) return;
  const std::span<const ElementName> from = names_of(source);
  const bool strip = sttp(setno) == 'n' && sttp(source) == 'i' && !from.empty() &&
                     from[0].view().find('[') != std::string_view::npos;
  std::ranges::transform(from, names_of(setno).begin(),
                         [strip](const ElementName& name) { return strip ? without_brackets(name) : name; });
}

void product_names(const SetBuild& set) {
  const Routine& routine = set.routine;
  const SetRecord& record = set.record;
  // Names made from other sets when the statement sized the set in another way would not fit its block.
  if (record.setcnd != 'p') return refuse_damaged_files(routine, "E-Expect SETCND");
  if (!require_named_set(routine, record.setno1) || !require_named_set(routine, record.setno2)) return;
  const auto factor = [](int number) { return ProductFactor{stnm(number), elad(number), ssz(number)}; };
  const ProductOutcome outcome =
      zgelpr(0, factor(record.setno1), factor(record.setno2), elad(record.setno), routine.status());
  if (routine.failed() || outcome.ok) return;
  routine.say(
      R"( Unable to allocate names for elements of Set product.\n [Problem occurs with element "%t" (number %i) of first)"
      R"(\n   set, and element "%t" (number %i) of second set.])",
      outcome.first_element, outcome.first_number, outcome.second_element, outcome.second_number);
  if (!routine.failed()) routine.fail("E-Product not set up");
}

void condition_names(const SetBuild& set) {
  const SetRecord& record = set.record;
  if (!record.iscomp) return set.routine.internal_error("E-Expect SETCND");
  // With these the size came from another rule, and no mapping of the condition's results was formed.
  if (std::string_view("=rp").find(record.setcnd) != std::string_view::npos)
    return refuse_damaged_files(set.routine, "E-Expect SETCND");
  if (!require_named_set(set.routine, record.setno1)) return;
  std::ranges::transform(dqinc6::ssmp.slice(ssmpst(record.setno2), ssz(record.setno)),
                         names_of(record.setno).begin(),
                         [&](int position) { return dqinc3::stel(elad(record.setno1) + position - 1); });
}

// Checks that the coefficient, or minus the variable, has one value for each element to be ranked.
bool require_one_value_each(const Routine& routine, int source, int count) {
  using namespace dqinc1;
  if (!auxiliary_value_ok(routine, "the number of what ranks a set", source, -std::min(numvc, mmnvc), numcs))
    return false;
  std::int64_t values = 1;
  for (const int argument : source > 0 ? csstn.slice(csstnp(source), csnind(source))
                                       : vcstn.slice(vcstnp(-source), vcnind(-source))) {
    values = std::min<std::int64_t>(values * std::max(ssz(argument), 0), machine::max_int);
  }
  return auxiliary_value_ok(routine, "the number of values that rank a set", values, count, count);
}

// Leaves them at the start of dqinc4::rcmem. An integer coefficient's values are copied into icmem, so they
// are then turned into reals in rcmem: the ranking reads rcmem only.
bool fetch_ranking_values(const SetBuild& set, int count) {
  using namespace dqinc4;
  Status& status = set.routine.status();
  const int source = set.record.iein;
  if (!require_one_value_each(set.routine, source, count)) return false;
  allrcm("?", std::max(count, 1), status);
  if (!status.failed()) allicm("?", std::max(count, 1), status);
  if (set.routine.failed()) return false;
  if (source < 0) {
    set.context.values.variable(-source, rcmem, status);
  } else {
    set.context.values.coefficient(source, rcmem, icmem, status);
    if (dqinc1::cstp(source) == 'i')
      std::ranges::transform(icmem.slice(1, count), rcmem.begin(),
                             [](int value) { return static_cast<float>(value); });
  }
  return !set.routine.failed();
}

void ranked_names(const SetBuild& set) {
  const SetRecord& record = set.record;
  if (record.iein == 0) return set.routine.internal_error("E-Unexpected IEIN value for ranked set");
  if (!require_source(set, record.isin) || !fetch_ranking_values(set, ssz(record.isin))) return;
  if (record.istem != "d" && record.istem != "u") {
    return set.routine.internal_error({"E-Unexpected ISTEM value for Set Ranked:", record.istem});
  }
  zgstrnk(dqinc4::rcmem.slice(1, ssz(record.isin)), record.istem == "d", elad(record.isin), elad(record.setno),
          set.routine.status());
  set.routine.trace();
}

}  // namespace

bool fill_names(const SetBuild& set) {
  using namespace element_code;
  const char code = set.record.elst;
  // The whole block of the set's names is checked here to end within MMEL, so the tests of each position the
  // numbered and the copied names are stored at ("E 1 101", "E 1 106") cannot fail. STEL is not grown for the
  // block instead: a block placed on this pass already lies within it, and one that does not is not a block
  // that the program placed, so growing STEL would only give names to a place that no set owns.
  if ((code == kFixed || named_at_run_time(code)) && !require_named_set(set.routine, set.record.setno))
    return false;
  if (set.is_read()) return read_names(set);
  if (set.is_numbered()) number_names(set);
  if (code == kExpression) evaluate_names(set);
  if (code == kEqual) copy_names(set);
  if (code == kProduct) product_names(set);
  if (code == kCondition) condition_names(set);
  if (code == kRanked) ranked_names(set);
  return !set.routine.status().failed();
}

void zgstrnk(std::span<const float> values, bool descending, int ranked_elad, int new_elad, Status& status) {
  const Routine routine("ZGSTRNK", status);
  const std::int64_t count = std::ssize(values);
  std::vector<float> keys;
  std::vector<int> order;
  if (!make_work_vector(routine, keys, count) || !make_work_vector(routine, order, count)) return;
  qvrank(descending, values, keys, order);
  for (const int position : order) dqinc3::stel(new_elad++) = dqinc3::stel(ranked_elad + position - 1);
}

}  // namespace yarv

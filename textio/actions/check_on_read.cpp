#include "textio/actions/check_on_read.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "manref/manref.h"
#include "textio/internal/set_lookup.h"

namespace yarv {
namespace {

enum class Severity { off, warning, fatal };

Severity severity_of(char setting) {
  return setting == 'n' ? Severity::off : setting == 'w' ? Severity::warning : Severity::fatal;
}

struct Mismatch {
  Severity severity;
  std::string_view kind;
  std::function<void(const Routine&)> explain;  // only a fatal mismatch is explained
};

// Lists the mismatches between the labels of a statement and of a header, in the order they are reported in.
class LabelComparison {
 public:
  LabelComparison(const ExpectedLabels& expected, const ArrayLabels& found, const Dimensions7& sizes)
      : expected_(expected),
        tables_(expected.tables),
        found_(found),
        sizes_(sizes),
        sets_(severity_of(expected.checks.sets)),
        elements_(severity_of(expected.checks.elements)) {}

  std::vector<Mismatch> run() && {
    // Without sets in the labelling there are no set names on the file to look up, so the arguments are
    // chosen only when it has them.
    if (found_.element_information) {
      choose_arguments();
      compare_counts();
      // The arguments are compared as far as both lists go: one longer than the other has no counterpart to
      // compare its last arguments with, and its length is reported as the number of arguments.
      const std::size_t common = std::min(ours_.size(), theirs_.size());
      for (std::size_t k = 0; k < common; ++k) compare_argument(k);
      for (std::size_t k = 0; k < common; ++k) compare_element_lists(k);
    }
    if (!icceq2(found_.coefficient, expected_.name)) {
      note(severity_of(expected_.checks.coefficients), "Coefficient",
           R"(\n\%\% Coefficient name on file is '%t' but\x expected '%t'.)", found_.coefficient, expected_.name);
    }
    return std::move(mismatches_);
  }

 private:
  struct Ours {
    int set;
    int element;
  };
  struct Theirs {
    const ArgumentLabel* label;
    int size;
  };

  template <class... Arguments>
  void note(Severity severity, std::string_view kind, std::string_view format, Arguments... arguments) {
    mismatches_.push_back({severity, kind, [=](const Routine& routine) { routine.say(format, arguments...); }});
  }

  static bool is_single(const ArgumentLabel& label) { return label.element > 0 || label.stelst == 'e'; }

  bool is_model_set(std::string_view name) const {
    for (int set = 1; set <= expected_.numst; ++set) {
      if (icceq2(name, name_of_set(tables_, set))) return true;
    }
    return false;
  }

  // Unless the check is exact, arguments that have only one element don't count.
  void choose_arguments() {
    const bool exact = expected_.checks.exact == 'y';
    // A statement has 0 to 7 arguments; the clamp keeps the loop within the seven entries given in any case.
    for (std::size_t k = 0; k < static_cast<std::size_t>(std::clamp(expected_.narg, 0, 7)); ++k) {
      const Ours ours{expected_.sets[k], expected_.elements[k]};
      if (exact || (ours.element == 0 && size_of_set(tables_, ours.set) >= 2)) ours_.push_back(ours);
    }
    for (std::size_t k = 0; k < found_.arguments.size(); ++k) {
      const ArgumentLabel& label = found_.arguments[k];
      if (exact || (!is_single(label) && sizes_[k] > 1)) theirs_.push_back({&label, sizes_[k]});
      if (exact || is_single(label) || is_model_set(label.stname)) continue;
      note(sets_, "Set",
           R"(\n \%\% Unexpected set "%t" on the file.\x\n   Unexpected since this set is not in the ZUV file.)",
           label.stname);
    }
  }

  // With exact checking this is the check of the number of arguments. Without it the reader has made the
  // amounts of data agree, so the lists of the arguments that count are as long as each other; their lengths
  // are compared all the same, under the switch for sets, so that lists that differ are reported rather than
  // compared in part without a word.
  void compare_counts() {
    if (ours_.size() == theirs_.size()) return;
    note(sets_, "Number of arguments", R"(\n\%\% Number of arguments on file is %i, expected %i.)", theirs_.size(),
         ours_.size());
  }

  bool same_set(std::size_t k) const { return icceq2(theirs_[k].label->stname, name_of_set(tables_, ours_[k].set)); }

  // An argument fixed at one element carries that element's own name on the file ('e'), and only whole sets
  // ('k') carry their run of names, which an argument fixed at an element never shares. So its own name is
  // taken: with names from whole sets alone, the messages would not name the element found, and an exact check
  // would pass a header fixed at another element than the statement's without a word.
  std::optional<std::string_view> their_single_element(std::size_t k) const {
    const ArgumentLabel& label = *theirs_[k].label;
    const auto names = found_.names_of(label, label.stelst == 'e' ? 1 : label.element);
    if (names.empty() || label.stelst == 'u' || std::ssize(names) > theirs_[k].size) return std::nullopt;
    return names.back();
  }

  void compare_argument(std::size_t k) {
    const auto [set, element] = ours_[k];
    const ArgumentLabel& label = *theirs_[k].label;
    if (!same_set(k)) {
      note(sets_, "Set", R"(\n\%\% Set at argument %i on file is '%t' but\x expected '%t'.)", k + 1, label.stname,
           name_of_set(tables_, set));
    }
    const auto our_name = known_element_name(tables_, set, element);
    const auto their_name = their_single_element(k);
    const Severity either = std::max(sets_, elements_);
    if (element > 0 && !is_single(label)) {
      note(either, "Set/Element", R"(\n\%\% Found set '%t' at argument %i on file but\x\n  expected element '%t'.)",
           label.stname, k + 1, our_name.value_or(""));
    } else if (element <= 0 && is_single(label)) {
      note(either, "Set/Element", R"(\n\%\% Found element '%t' at argument %i on file but\x\n  expected set '%t'.)",
           their_name.value_or(""), k + 1, name_of_set(tables_, set));
    } else if (same_set(k) && our_name && their_name && !icceq2(*our_name, *their_name)) {
      note(elements_, "Element", R"(\n\%\% Element at argument %i on file is '%t' but\x\n  expected '%t'.)", k + 1,
           *their_name, *our_name);
    }
  }

  void compare_element_lists(std::size_t k) {
    const int set = ours_[k].set;
    const ArgumentLabel& label = *theirs_[k].label;
    // An argument that is a single element on either side is compared by compare_argument: a set against an
    // element under a switch at least as strict as the one for elements, or two elements by their names. On
    // the file such an argument carries its element's name alone, not the run of its set's names.
    if (ours_[k].element > 0 || is_single(label)) return;
    if (!same_set(k) && !expected_.elements_of_any_set) return;
    if (!elements_known(tables_, set) || label.stelst != 'k') return;
    const auto names = found_.names_of(label, theirs_[k].size);
    const int size = size_of_set(tables_, set);
    for (int i = 1; i <= size && i <= std::ssize(names); ++i) {
      const std::string_view theirs = names[static_cast<std::size_t>(i - 1)];
      const std::string_view ours = known_element_name(tables_, set, i).value_or("");
      if (icceq2(ours, theirs)) continue;
      return note(elements_, "Element",
                  R"(\n\%\% Element number %i in set at argument %i on file\x\n  is '%t' but expected '%t'.\n)"
                  "(Set is '%t'.)",
                  i, k + 1, theirs, ours, name_of_set(tables_, set));
    }
    // The names compared agree, but the runs differ in length: the set on the file has elements that the model's
    // lacks, or lacks some of its. The reader has matched the array's sizes with those of the statement, so a READ
    // over whole sets does not come here; the labels of values that are taken by position (a shock file's) can,
    // and those values would then land on other elements than the ones named.
    if (std::ssize(names) == size) return;
    note(elements_, "Element",
         R"(\n\%\% Set at argument %i on file has %i elements but\x expected %i.\n)"
         "(Set is '%t'.)",
         k + 1, names.size(), size, name_of_set(tables_, set));
  }

  const ExpectedLabels& expected_;
  const SetTablesView& tables_;
  const ArrayLabels& found_;
  const Dimensions7& sizes_;
  Severity sets_;
  Severity elements_;
  std::vector<Ours> ours_;
  std::vector<Theirs> theirs_;
  std::vector<Mismatch> mismatches_;
};

void report(const Mismatch& mismatch, std::string_view header, const Routine& routine) {
  const bool fatal = mismatch.severity == Severity::fatal;
  if (fatal) {
    mismatch.explain(routine);
    routine.say(R"((%t information mismatch reading\x from header '%t'))", mismatch.kind, header);
    routine.say(" You can turn off check-on-read.");
  } else {
    routine.say(R"((\%\%WARNING. %t info mismatch reading\x from header '%t'))", mismatch.kind, header);
  }
  if (routine.failed()) return;
  qvmanref::manreftt("qvd3.4.4", "[See section 4.4 of QVD-3.]", routine.status());
  if (routine.failed()) return;
  if (fatal) return routine.fail("E:Check-on-read fatal error");
  routine.status() = "W-Check-on-read warning";
  count_warning();
}

}  // namespace

bool zgcse(std::string_view header, const ExpectedLabels& expected, const ArrayLabels& found,
           const Dimensions7& sizes, Status& status) {
  if (!found.trailing_ones) return true;
  const Routine routine("ZGCSE", status);
  bool agreed = true;
  // The mismatches are listed in memory and their messages made as strings: a lack of memory for them is the
  // check's own allocation failure, with its report and its trace, not an end of the run past them.
  with_work_arrays(routine, [&] {
    const std::vector<Mismatch> mismatches = LabelComparison(expected, found, sizes).run();
    const auto first_of_worst =
        std::max_element(mismatches.begin(), mismatches.end(),
                         [](const auto& a, const auto& b) { return a.severity < b.severity; });
    if (first_of_worst == mismatches.end() || first_of_worst->severity == Severity::off) return;
    agreed = false;
    report(*first_of_worst, header, routine);
  });
  return agreed && !routine.failed();
}

std::string zggr7c(int unit, std::string_view header, std::span<float> array, const ArrayBlock& block,
                   const SubsetMaps& maps, const ExpectedLabels& expected, bool echo, Status& status) {
  const Zgchel& checks = expected.checks;
  const bool checking = checks.sets != 'n' || checks.elements != 'n' || checks.coefficients != 'n' || checks.exact != 'n';
  // The reader keeps the element names of the file in a store that grows with them, so there is no buffer of
  // the caller's whose capacity it could find too small; and it refuses more than 7 arguments itself.
  RealHeader found = fgr7cess(unit, header, array, block, maps, {.echo = echo, .labels_wanted = checking}, status);
  // The labels are compared on the sizes of the array on the file, which are those of the arguments they
  // describe: the reader accepts sizes that agree once those of 1 are left out, so the file's can stand at
  // other positions than the statement's.
  if (checking && !status.failed()) zgcse(header, expected, found.labels, found.sizes, status);
  Routine("ZGGR7C", status).trace();
  return std::move(found.long_name);
}

}  // namespace yarv

// Automatic accuracy: after each attempt of a subinterval, accept it and set the length of the next, or
// shorten it for another attempt, by the share of its results that agree to the required number of figures.
#include <algorithm>
#include <cmath>

#include "datafiles/datafiles.h"
#include "files/files.h"
#include "frame/common/zgaal1.h"
#include "frame/common/zgaal2.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/accuracy.h"
#include "multistep/extrapolation.h"
#include "multistep/internal/xac_cut.h"
#include "multistep/step_results.h"

namespace yarv {
namespace {

// A subinterval that ends this close to 1 is the last: the single-precision 0.999995 widened.
constexpr double kComplete = 0.9999949932098389;

// The percentage of the counted results that agree to at least `figures` figures; 100 when none are counted.
// The counts are read up to the figures of a single-precision result, the most that are counted.
float accuracy_of(const AccuracySettings& settings, int counted_figures) {
  const auto add = [&](std::span<const int> counts, float& total, float& good) {
    for (int k = 0; k <= counted_figures && k < std::ssize(counts); ++k) {
      total += static_cast<float>(counts[static_cast<std::size_t>(k)]);
      if (k >= settings.figures) good += static_cast<float>(counts[static_cast<std::size_t>(k)]);
    }
  };
  float total = 0.0f;
  float good = 0.0f;
  if (settings.criterion == 'd' || settings.criterion == 'b') add(updated_data_accuracy::all.by_figures, total, good);
  if (settings.criterion == 's' || settings.criterion == 'b') add(subinterval_accuracy::by_figures, total, good);
  return total == 0.0f ? 100.0f : 100.0f * good / total;
}

// The set-up refuses a criterion, a percentage or a minimum length outside these when it reads them, so a run
// brings only sound ones here; they are checked again because the judgement could not end soundly by others. A
// criterion of another letter counts no results, so every subinterval would pass as fully accurate; a percentage
// above 100 or not a number is never reached, so every subinterval would be shortened down to the minimum length
// and there stop the run as if the simulation had no solution, or pass unjudged; a negative percentage is always
// reached, so every subinterval would pass however inaccurate; a negative minimum length is never reached, so an
// inaccurate subinterval would be redone for ever, and an infinite one is reached at once, so none would ever be
// shortened.
bool settings_usable(const AccuracySettings& settings, bool path, const Routine& routine) {
  if (settings.criterion != 'd' && settings.criterion != 's' && settings.criterion != 'b') {
    routine.internal_error("E-Unexpected accuracy criterion");
    return false;
  }
  if (!std::isfinite(settings.percent) || settings.percent < 0.0f || settings.percent > 100.0f) {
    routine.say(R"(\n \%\% Accuracy percent must be positive and %s)", "not more than 100.");
    if (!routine.status().failed()) routine.fail("E-Unexpected Accuracy percent");
    return false;
  }
  if (!std::isfinite(settings.minimum_subinterval_length) || settings.minimum_subinterval_length < 0.0f) {
    routine.say(R"(\n \%\% Minimum subinterval length must be positive.)");
    if (!routine.status().failed()) routine.fail("E-Unexpected Min subinterval length");
    return false;
  }
  // The counts that the accuracy is measured on come only from the extrapolation of three calculations; the
  // method "path" is judged by the main program and does one calculation.
  if (!path && zgpf1.nmstsl != 3) {
    routine.say(R"(\n \%\% Automatic accuracy needs three multi-step calculations\x\n  in each subinterval, but this run does %i.)",
                zgpf1.nmstsl);
    if (!routine.status().failed()) routine.fail("E-Automatic accuracy needs 3 multi-step calculations");
    return false;
  }
  return true;
}

void say_not_sufficient(float accuracy, const Routine& routine) {
  routine.say(R"(\n Accuracy for subinterval %i not sufficient - \xaccuracy was %r percent.)", zgpf1.ksint, accuracy);
}

// The rejected attempt's report leaves the Extrapolation Accuracy file, from the offset at which it began. The
// offset is noted as the report begins instead of found again by counting the subintervals' headings: with the
// subtotals reported as well (debug switch 164) every column repeats the heading, so the N-th heading from the
// top can lie in the report of an earlier subinterval, which would be cut away with the rejected one.
void cut_back_xac_file(bool usable, bool reduced, double length, const Routine& routine) {
  Status& status = routine.status();
  Connection* file = connection(zgun1.slxun);
  // The switch says the file is open: a unit with no file behind it is the program's fault, and the file cannot
  // be backed up on.
  if (file == nullptr) return routine.internal_error("E-Problem backing up on XAC file");
  if (multistep::xac_cut::start) {
    file->seek(*multistep::xac_cut::start);
  } else if (usable) {
    return routine.internal_error("E-Problem backing up on XAC file");
  } else {
    file->seek(file->size());  // the failed attempt wrote no report
  }
  if (const int result = file->truncate(); result != iostat::ok) {
    qvwerr(zgun1.slxun, result, status);
    return routine.fail_as_reported();
  }
  if (!reduced) return;
  routine.say_to('f', zgun1.slxun, R"( [Next subinterval was redone. Subinterval %s to %r.]\n)", "length reduced", length);
}

// `measured`: an accuracy was measured for the attempt (its results were usable and the method is not "path").
AccuracyVerdict reject(bool measured, bool path, float accuracy, float old_length, const AccuracySettings& settings,
                       SubintervalFractions& fractions, const Routine& routine) {
  AccuracyVerdict verdict;
  const float minimum = settings.minimum_subinterval_length;
  if (!(minimum < old_length)) {
    if (settings.minimum_subinterval_fails == 's') {
      if (measured) say_not_sufficient(accuracy, routine);
      routine.say(" [Have completed about %r percent of the simulation.]", static_cast<float>(100.0 * fractions.done));
      routine.say(R"(\n \%\% Stopping since this subinterval not ok yet it has\x\n  minimum allowed length.\n%s)",
                  "  (Does this simulation really have a solution?)");
      verdict.must_stop = true;
      return verdict;
    }
    if (settings.minimum_subinterval_fails != 'c') {
      routine.internal_error("E-Unexpected MINSFL");
      return verdict;
    }
    verdict.accepted = true;
    if (fractions.end + fractions.length <= 1.0) {
      routine.say(R"( Accepting these results (even though this interval not\x really successful)\n  since this subinterval %s.\x\n [Keeping subinterval length at %r (minimum allowed).])",
                  "had minumum allowed length", static_cast<float>(fractions.length));
    }
    return verdict;
  }
  double length = 0.6000000238418579 * fractions.length;
  if (measured) {
    length = fractions.length / 2.5;
    const double by_accuracy = static_cast<double>(accuracy / settings.percent) * fractions.length / 1.5;
    if (!std::isnan(by_accuracy)) length = std::max(length, by_accuracy);
  }
  if (minimum >= static_cast<float>(length)) length = minimum;
  // A rejection forced on a subinterval far more accurate than required can come out longer than the attempt;
  // it may not reach past the end of the simulation, whose shocks would then be overshot.
  length = std::min(length, 1.0 - fractions.done);
  if (measured) say_not_sufficient(accuracy, routine);
  const bool reduced = old_length > static_cast<float>(length);
  if (reduced) routine.say(" Reducing subinterval length from %r to %r.", old_length, static_cast<float>(length));
  routine.say(" [Have completed about %r percent of the simulation.]", static_cast<float>(100.0 * fractions.done));
  if (routine.failed()) return verdict;
  fractions.length = length;
  fractions.end = fractions.done + length;
  if (path) return verdict;  // the main program keeps the results of the method "path"
  std::copy_n(dqinc5::pndsol.begin(), dqinc5::tbcol, dqinc5::endsol.begin());
  if (zglg1.xac_open && !zgdebg::debg(75)) cut_back_xac_file(measured, reduced, length, routine);
  return verdict;
}

// The AAL file is opened at its end before the acceptance is announced, and written after it.
bool open_at_end(int unit, const Routine& routine) {
  Status& status = routine.status();
  if (!opflpn(unit, zgaal1.name, "wro", "formatted", status)) {
    if (!status.failed()) routine.fail("E-Could not open AAL file");
    return false;
  }
  if (!endseq(unit, "formatted", status)) {
    fail_after_endseq(routine, "E-Could not go to end of AAL file");
    return false;
  }
  return true;
}

int open_aal_file(const Routine& routine) {
  Status& status = routine.status();
  const int unit = new_unit("AAL", status);
  if (routine.failed()) return 0;
  // Opening the file asks for memory: when it is refused, the unit is given back all the same.
  bool opened = false;
  with_work_arrays(routine, [&] { opened = open_at_end(unit, routine); });
  if (opened) return unit;
  Status freeing;
  free_unit(unit, freeing);  // closes, keeping it, a file that was opened
  return 0;
}

void announce_acceptance(int aal_unit, double done, const Routine& routine) {
  if (done < 1.0) {
    routine.say(R"( (Now have completed an interval of length %r,\x\n  which means about %r percent of the %s.))",
                static_cast<float>(done), static_cast<float>(100.0 * done), "simulation is done");
  } else {
    routine.say(" (Now have completed the whole simulation.)");
  }
  if (aal_unit == 0) return;
  const float percent = done < 1.0 ? static_cast<float>(100.0 * done) : 100.0f;
  routine.say_to('f', aal_unit, " Subinterval %i. Completed %r percent. %t", zgpf1.ksint, percent, qvtime());
}

void accept(bool path, float old_length, SubintervalFractions& fractions, const Routine& routine) {
  // Mends a last subinterval of next to no length: an end within 0.000005 of 1, where the -aafllast test and
  // the shock check of the subinterval already take the subinterval as the last, is the end of the simulation.
  fractions.done = fractions.end >= kComplete ? 1.0 : fractions.end;
  const double done = fractions.done;
  const int aal_unit = zgaal2.exists ? open_aal_file(routine) : 0;
  if (routine.failed()) return;
  // The lines are made on the heap: when memory for them is refused, the AAL file is still closed.
  with_work_arrays(routine, [&] { announce_acceptance(aal_unit, done, routine); });
  if (aal_unit != 0) {
    Status& status = routine.status();
    Status closing;
    close_and_free(aal_unit, "keep", status.failed() ? closing : status);
  }
  if (routine.failed() || done >= 1.0) return;
  fractions.end = done + fractions.length;
  // The same mend as above: a next end that falls short of 1 by less than that is taken as the end of the
  // simulation now, so that the last subinterval reaches 1 exactly instead of stopping just short of it (its
  // results would then be taken as complete while missing that part of the shocks). A next end of exactly 1
  // needs no mending: it keeps its length and is announced like any other.
  if (fractions.end > 1.0 || (fractions.end >= kComplete && fractions.end < 1.0)) {
    fractions.end = 1.0;
    fractions.length = 1.0 - done;
    routine.say(" Subinterval length set at %r %s.", static_cast<float>(fractions.length),
                "(hopefully the last subinterval)");
  } else if (fractions.length > static_cast<double>(old_length)) {
    routine.say(" Increasing subinterval length from %r to %r.", old_length, static_cast<float>(fractions.length));
  }
  if (routine.failed() || path) return;
  if (zglg1.ens_open && zglg1.pns_open) {
    keep_restart_point(routine.status());
    routine.trace();
  } else {
    std::copy_n(dqinc5::endsol.begin(), dqinc5::tbcol, dqinc5::pndsol.begin());
  }
}

// The method "path" takes the main program's verdict: an accepted subinterval lengthens the next by a fifth, a
// rejected one is redone at 0.6 of its length; no accuracy is measured and the result copies stay as they are.
AccuracyVerdict judged_by_caller(bool accepted, float old_length, const AccuracySettings& settings,
                                 SubintervalFractions& fractions, const Routine& routine) {
  AccuracyVerdict verdict;
  if (accepted) {
    fractions.length *= 1.2000000476837158;
    verdict.accepted = true;
  } else {
    verdict = reject(false, true, 0.0f, old_length, settings, fractions, routine);
  }
  if (routine.failed()) return {};
  if (verdict.accepted) accept(true, old_length, fractions, routine);
  multistep::xac_cut::forget();
  if (routine.failed()) return {};
  return verdict;
}

AccuracyVerdict decide(int attempt, bool usable, bool accepted, const AccuracySettings& settings,
                       ForcedRejections& forced, SubintervalFractions& fractions, const Routine& routine) {
  Status& status = routine.status();
  const bool path = dqinc1::method.trimmed() == "path";
  if (!settings_usable(settings, path, routine)) return {};
  const auto old_length = static_cast<float>(fractions.length);
  if (path) return judged_by_caller(accepted, old_length, settings, fractions, routine);
  const float required = settings.percent;
  float accuracy = 0.0f;
  if (usable) {
    const int machf = qvbnf1("machf", status);
    if (routine.failed()) return {};
    accuracy = accuracy_of(settings, machf);
  }
  AccuracyVerdict verdict;
  const auto force_rejection = [&] {
    routine.say(" [This subinterval deemed not sufficiently accurate %t.]", "(command line)");
  };
  bool decided = false;
  if (!usable) {
    decided = true;
  } else if (forced.subinterval) {
    if (*forced.subinterval == zgpf1.ksint && !forced.subinterval_fired) {
      forced.subinterval_fired = true;
      decided = true;
      if (accuracy >= required) force_rejection();
    }
  } else if (forced.attempt) {
    if (accuracy < required) {
      decided = true;
    } else if (*forced.attempt == attempt) {
      // The attempt count only grows, so the switch can match once; clearing it after it has fired leaves the
      // later subintervals to the normal test, which judges them as the switch's own branch would.
      forced.attempt.reset();
      force_rejection();
      decided = true;
    }
  }
  if (!decided && accuracy >= required) {
    if (forced.last_subinterval && fractions.done + fractions.length >= kComplete) {
      forced.last_subinterval = false;
      routine.say(R"( [This subinterval (would have been the last) deemed\n%t)",
                  "  not sufficiently accurate (command line).]");
    } else {
      verdict.accepted = true;
    }
  }
  if (routine.failed()) return {};

  if (!verdict.accepted) {
    verdict = reject(usable, false, accuracy, old_length, settings, fractions, routine);
  } else {
    routine.say(R"(\n Accuracy for subinterval %i is sufficient - \xaccuracy was %r percent.)", zgpf1.ksint, accuracy);
    const float excess = accuracy - required;
    float factor = zgdebg::debg(55) ? 1.0f + 2.0f * excess / required : 1.0f + excess / 100.0f;
    if (!(factor <= 2.0f)) factor = 2.0f;
    fractions.length *= static_cast<double>(factor);
    if (required == 100.0f) fractions.length *= 1.0199999809265137;
  }
  if (routine.failed()) return {};
  if (verdict.accepted) accept(false, old_length, fractions, routine);
  multistep::xac_cut::forget();
  if (routine.failed()) return {};
  return verdict;
}

}  // namespace

AccuracyVerdict zgacok(int attempt, bool usable, bool accepted, const AccuracySettings& settings,
                       ForcedRejections& forced, SubintervalFractions& fractions, Status& status) {
  const Routine routine("ZGACOK", status);
  // The messages, the name of the AAL file and its line are made on the heap: memory refused for them ends the
  // decision as this routine's allocation failure, reported with its trace, with the position in the
  // simulation as far as it had been changed.
  AccuracyVerdict verdict;
  with_work_arrays(routine,
                   [&] { verdict = decide(attempt, usable, accepted, settings, forced, fractions, routine); });
  if (routine.failed()) return {};
  return verdict;
}

}  // namespace yarv

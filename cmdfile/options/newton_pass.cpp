#include <algorithm>

#include "cmdfile/run_options.h"
#include "cmdfile/stepwise_routine.h"
#include "frame/common/newtc.h"
#include "frame/common/newti.h"
#include "frame/common/newtl.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgprei.h"
#include "manref/manref.h"

namespace yarv {

namespace {

NewtonPass ask_for_corrections(StepwiseRoutine& routine) {
  routine.say(R"(\n Do you want to\n    give the usual shocks                        [u] or)");
  routine.say("    add a Newton correction to the usual shocks  [c], or");
  const char mode = routine.call(ansck, "uc");
  routine.say(R"(\n How many (if any) %s)", "subsequent Newton corrections do you want?");
  return {true, mode, std::max(0, routine.call(qvinnt))};
}

}  // namespace

NewtonPass zgnewt(const NewtonContext& context, int& steps, Status& status) {
  StepwiseRoutine routine("ZGNEWT", status);
  constexpr NewtonPass usual_shocks{true, 'u', 0};
  if (!context.simulating || !context.newton) return usual_shocks;
  NewtonPass pass;
  // The lines of the refusal and of the question, and the answers read, are made on the heap: a lack of
  // memory for one of them is this routine's allocation failure, with its trace line, and not an exception
  // past it.
  routine.with_work_arrays([&] {
    if (!same_text(context.method, "euler")) {
      routine.say(R"(\n For Newton solution, you must select Newton's  method or Euler's method.)");
      if (routine.ok()) qvmanref::manreftt("qvd3.7.5", "[See section 7.5 of QVD-3.]", status);
      return routine.fail("E - Newton solution needs Euler method");
    }
    if (zgprei.prelim) {
      pass = usual_shocks;
      return;
    }
    if (context.extrapolation_pass || zgpf1.kmstsl > zgpf1.nmstsl) {
      pass = {false, 'n', 0};
      return;
    }
    pass = newtl.ask_each_step ? ask_for_corrections(routine)
                               : NewtonPass{true, newtc.mode, newti.steps_per_euler};
    const int at_end = !newtl.ask_each_step && context.step == steps ? newti.extra_steps_at_end : 0;
    // Refused rather than let the number of steps overflow and the calculation run a wrong number of passes.
    if (std::int64_t{steps} + pass.corrections + at_end > machine::max_int) {
      return routine.fail("E-Too many Newton corrections");
    }
    pass.corrections += at_end;
    steps += pass.corrections;
  });
  return routine.ok() ? pass : NewtonPass{};
}

}  // namespace yarv

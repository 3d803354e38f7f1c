// Runs the main program against fakes of all other subsystems, which record the calls.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/internal/phases.h"
#include "frame/common/zgrcw1.h"
#include "tests/support/run_test.h"

namespace yarv::test {

class FakedRun : public RunTest {
 protected:
  FakedRun() {
    run.substitute = [this](std::string_view call) {
      const std::string name = routine_called(call);
      calls.push_back(name);
      if (const auto fake = standard_fakes_.find(name); fake != standard_fakes_.end()) fake->second();
      if (const auto fake = on.find(name); fake != on.end()) fake->second();
    };
    qvbas1::cmfcml = true;
  }

  // Returns the exit code.
  int carry_out() {
    try {
      driver::carry_out(run);
    } catch (const OrderlyStop& stop) {
      return stop.exit_code;
    }
  }

  // The calls from the first one of `first` on, as one text; up to the first one of `end`, if that is given.
  std::string calls_from(std::string_view first, std::string_view end = {}) const {
    std::string text;
    for (auto call = std::ranges::find(calls, first); call != calls.end() && *call != end; ++call) text += *call + " ";
    return text;
  }

  int count(std::string_view name) const { return static_cast<int>(std::ranges::count(calls, name)); }

  // Notes a value each time that the routine is called.
  template <class Probe>
  auto& watch(const std::string& name, Probe probe) {
    auto values = std::make_shared<std::vector<decltype(probe())>>();
    on[name] = [values, probe, before = on[name]] {
      if (before) before();
      values->push_back(probe());
    };
    return *values;
  }

  // "subinterval.calculation.pass"
  std::string position() const {
    return concat(qvaitc(zgpf1.ksint), ".", qvaitc(zgpf1.kmstsl), ".", qvaitc(run.context.kpass));
  }

  driver::Run run;
  std::vector<std::string> calls;
  std::map<std::string, std::function<void()>> on;  // what a test's fakes do besides the standard ones

  // The simulation that the faked Command file asks for.
  bool simulates = true;
  std::string method = "euler";
  std::vector<int> steps{1};
  int subintervals = 1;
  bool automatic_accuracy = false;

 private:
  // Without its namespace. A call that passes a marker or an action word is recorded as "routine:word".
  static std::string routine_called(std::string_view call) {
    if (const std::size_t assignment = call.find(" = "); assignment < call.find('(')) call.remove_prefix(assignment + 3);
    std::string_view name = call.substr(0, call.find('('));
    name = name.substr(name.rfind(':') + 1);
    const std::size_t quote = call.find_first_of("\"'");
    if (quote == std::string_view::npos || name.starts_with("all")) return std::string(name);
    return concat(name, ":", call.substr(quote + 1, call.find(call[quote], quote + 1) - quote - 1));
  }

  // A model of one variable and one equation, without coefficients, sets or files.
  void describe_model() {
    dqinc1::numvc = dqinc1::numeq = 1;
    dqinc1::vclev = dqinc1::ucwkst = dqinc5::ssmpst = Array<int>(1);
    dqinc1::smnd = dqinc1::vcstat = Array<char>(1);
    run.model.axs.switches.linear_system = run.model.axs.switches.simulates = true;
    run.approximate_run = run.approximate_run && dqcomp::numcp > 0;
  }

  void settle_actions() {
    dqinc1::pgdsim = simulates;
    run.actions = {.equations = simulates, .updates = simulates, .final_updates = simulates};
  }

  void set_up_simulation() {
    run.setup.equations_needed = run.setup.slc.produced = simulates;
    run.setup.cvl.produced = !simulates;
    if (!simulates) return;
    run.setup.method = method;
    run.setup.mstsl = steps;
    run.setup.extrapolating = steps.size() > 1;
    zgpf1.nmstsl = static_cast<int>(steps.size());
    zgpf1.nsubint = subintervals;
    zgrcw1.automatic_accuracy = automatic_accuracy;
  }

  const std::map<std::string, std::function<void()>> standard_fakes_{
      {"zgcop", [this] { run.options.command_file_used = qvbas1::cmfcml; }},
      {"zgraxs", [this] { describe_model(); }},
      {"zgpop", [this] { settle_actions(); }},
      {"zgondf", [this] { set_up_simulation(); }}};
};

}  // namespace yarv::test

// Takes a toy model through start-up and its sets pass, as the main program does.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "files/files.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "tests/modeldesc/toy_start.h"
#include "tests/support/run_test.h"
#include "tests/support/toy_model.h"

namespace yarv::test {

using Names = std::vector<std::string>;

class ToyRun : public RunTest {
 protected:
  // Opens, checks and reads <stem>.axs and <stem>.axt; false after the first failure.
  // Then sets the run up for its preliminary pass.
  bool start(std::string stem = "toy") {
    if (!start_from_auxiliary_files(stem, axs, extras, nucs, status)) return false;
    begin_preliminary_pass();
    return !status.failed();
  }

  // Starts afresh with the model as it now stands. Logical file k is named "file<k>.har".
  bool load() {
    restart();
    model.write("toy");
    return start();
  }

  void restart() {
    reset_all_state();
    status.clear();
    take_terminal();
    files = {};
  }

  // The context of statements that consist of these records.
  SetContext statements(const aux::Records& records) {
    const std::string name = "statements" + std::to_string(++statement_files);
    aux::write_records(name, records);
    return {open_unit(name, "old", "unformatted"), files, false, strict_names, value_source()};
  }

  bool build_set(int setno) {
    const int found = zgst(statements(model.set_records(setno)), status);
    return !status.failed() && found == setno;
  }

  bool build_subset(int ssno) {
    const SetContext context = statements(model.subset_records(ssno));
    if (dqinc5::sttp(dqinc5::ssltsn(ssno)) == 'i') {
      zgiss("zg", context, ssno, status);
    } else {
      reserve_subset_mapping(ssno, dqinc5::ssltsn(ssno), Routine("ZGPROG", status));
      zgniss("zg", context, ssno, status);
    }
    return !status.failed();
  }

  // Loads the model and builds its sets, then its subsets.
  bool build_all() {
    bool ok = load();
    for (int set = 1; ok && set <= dqinc5::numst; ++set) ok = build_set(set);
    for (int subset = 1; ok && subset <= dqinc5::numss; ++subset) ok = build_subset(subset);
    return ok;
  }

  static Names names(int set) {
    Names result;
    for (const ElementName& name : dqinc3::stel.slice(dqinc5::elad(set), dqinc5::ssz(set)))
      result.push_back(name.str());
    return result;
  }

  static std::vector<int> mapping(int subset) {
    const auto words = dqinc6::ssmp.slice(dqinc5::ssmpst(subset), dqinc5::ssz(dqinc5::ssltsn(subset)));
    return {words.begin(), words.end()};
  }

  aux::ToyModel model;
  std::map<int, std::vector<float>> values;  // by coefficient, or minus the variable
  ExtraStatementCounts extras;
  bool strict_names = true;
  AxsStart axs;
  int nucs = 0;
  DataFileUnits files;

 private:
  void begin_preliminary_pass() {
    for (char& code : dqinc5::stelst) code = code == element_code::kNone ? code : element_code::kKnown;
    for (int file = 1; file <= dqinc5::numfl; ++file)
      dqinc5::afn(file, 1) = "file" + std::to_string(file) + ".har";
    files.rdun = new_unit("RDUN", status);
    files.wrun = new_unit("WRUN", status);
    dqinc6::allssm("p", 1, status);
    zgprei = {.dopre = true, .prelim = true};
  }

  ValueSource value_source() {
    return {[this](int csno, std::span<float> reals, std::span<int> integers, Status&) {
              if (dqinc1::cstp(csno) == 'i') {
                std::ranges::transform(values.at(csno), integers.begin(),
                                       [](float x) { return static_cast<int>(x); });
              } else {
                std::ranges::copy(values.at(csno), reals.begin());
              }
            },
            [this](int vcno, std::span<float> reals, Status&) {
              std::ranges::copy(values.at(-vcno), reals.begin());
            }};
  }

  int statement_files = 0;
};

}  // namespace yarv::test

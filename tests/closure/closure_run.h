// A run that has read its Command file and knows a small condensed model:
//   sets REG ("r1","r2"), COM ("c1","c2","c3"), SUB ("c1","c3") a subset of COM;
//   variables p(COM,REG) 'p', q(COM,REG) 'p', y(REG) 'c', t(COM) 'p', w 'p', none with 0 components;
//   equations E1(COM,REG) and E2(REG): 8 rows, 18 columns, so 10 components must be exogenous.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "closure/closure.h"
#include "files/files.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgtpsi.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/support/nearly_full_log.h"

namespace yarv::test {

class ClosureRun : public CommandRun {
 public:
  // With `wide` components, the model also has the set BIG ("b1" to "b<wide>") and the variable v(BIG) 'p'.
  explicit ClosureRun(std::string_view text, int wide = 0) : CommandRun(text) {
    using namespace dqinc1;
    dqinc5::allst("p", wide > 0 ? 4 : 3, status);
    dqinc5::allss("p", 1, status);
    dqinc3::allel("p", 10 + wide, status);
    dqinc6::allssm("p", 10, status);
    add_set("REG", {"r1", "r2"});
    add_set("COM", {"c1", "c2", "c3"});
    add_set("SUB", {"c1", "c3"});
    dqinc5::numss = 1;
    dqinc5::ssltsn(1) = 3;
    dqinc5::ssbgsn(1) = 2;
    dqinc5::ssmpst(1) = 1;
    dqinc5::ssios(1) = 0;
    dqinc5::sspostsim(1) = 'n';
    dqinc6::ssmp(1) = 1;
    dqinc6::ssmp(2) = 3;
    zgtpsi.nssmp = 2;
    for (const auto allocate : {allvc, allvcs, alleq, alleqs, allcvc, allcvs, allbvc, allbvs})
      allocate(20, status);
    allcs(1, status);
    add_variable("p", 'p', {2, 1});
    add_variable("q", 'p', {2, 1});
    add_variable("y", 'c', {1});
    add_variable("t", 'p', {2});
    add_variable("w", 'p', {});
    if (wide > 0) {
      std::vector<std::string> elements;
      for (int e = 1; e <= wide; ++e) elements.push_back("b" + std::to_string(e));
      add_set("BIG", std::vector<std::string_view>(elements.begin(), elements.end()));
      add_variable("v", 'p', {4});
    }
    add_equation("E1", {2, 1});
    add_equation("E2", {1});
    totrow = 8;
    dqinc5::mmcomp = std::max(6, wide);
    dqinc5::allmli(40 + wide, status);
    dqinc5::allmnc(totcol + 1, status);
    dqinc5::allsh(40, status);
    EXPECT_EQ(status.text(), "");
  }

  // The run identification that files saved with the closure record as their creator.
  static constexpr std::string_view kCreation = "<closure test 02-JAN-2027> [closure.zuv]";

  // The closure of the Command file, as the choice of economic environment takes it.
  void read_closure() { zgen({}, {}, kCreation, status); }

  // Status list characters of all components, variable after variable.
  std::string closure_characters() const {
    return std::string(dqinc5::sbset1.begin(), dqinc5::sbset1.begin() + dqinc1::totcol);
  }

  static std::vector<int> counts(const Array<int>& array) {
    return {array.begin(), array.begin() + dqinc1::numcvc};
  }
  static std::vector<int> list(const Array<int>& array, int entries) {
    return {array.begin(), array.begin() + entries};
  }
  static std::vector<float> shocks() {
    return {dqinc5::shock.begin(), dqinc5::shock.begin() + dqinc5::tshock};
  }

 private:
  void add_set(std::string_view name, std::initializer_list<std::string_view> elements) {
    add_set(name, std::vector<std::string_view>(elements));
  }

  void add_set(std::string_view name, const std::vector<std::string_view>& elements) {
    const int set = ++dqinc5::numst;
    dqinc5::stnm(set) = name;
    dqinc5::ssz(set) = static_cast<int>(elements.size());
    dqinc5::szub(set) = dqinc5::ssz(set);
    dqinc5::stelst(set) = 'k';
    dqinc5::sttp(set) = 'n';
    dqinc5::stpostsim(set) = 'n';
    dqinc5::stlb(set) = concat("Set ", name);
    dqinc5::elad(set) = elements_ + 1;
    for (const std::string_view element : elements) dqinc3::stel(++elements_) = element;
  }

  void add_variable(std::string_view name, char type, std::initializer_list<int> sets) {
    using namespace dqinc1;
    vcnam(++numvc) = name;
    vclb(numvc) = concat("Variable ", name);
    vcstat(numvc) = 'c';
    vcnind(numvc) = static_cast<int>(sets.size());
    vcstnp(numvc) = nvcstn + 1;
    int size = 1;
    for (const int set : sets) {
      vcstn(++nvcstn) = set;
      size *= dqinc5::ssz(set);
    }
    ncp(numvc) = size;
    cvcnam(++numcvc) = name;
    cvcncp(numcvc) = size;
    cvctp(numcvc) = type;
    ++numbvc;
    totcol += size;
  }

  void add_equation(std::string_view name, std::initializer_list<int> sets) {
    using namespace dqinc1;
    eqnam(++numeq) = name;
    eqlb(numeq) = concat("Equation ", name);
    eqstat(numeq) = 'c';
    eqnind(numeq) = static_cast<int>(sets.size());
    int size = 1;
    for (const int set : sets) {
      eqstn(++neqstn) = set;
      size *= dqinc5::ssz(set);
    }
    neq(numeq) = size;
  }

  int elements_ = 0;
};

// A run without a Command file answers the questions of the environment choice at the terminal.
class TerminalRun : public ClosureRun {
 public:
  explicit TerminalRun(std::string_view answers, int wide = 0) : ClosureRun("cpu = yes ;", wide) {
    qvscmf(false);
    type(answers);
  }
};

// 10 exogenous components: q 1, 3, 4, 6; y 1-2; t 1-3; w.
constexpr std::string_view kClosure = "exogenous y t w q(SUB,REG) ; rest endogenous ;\n";

// A run whose closure has been read; 10 exogenous components: q 1, 3, 4, 6; y 1-2; t 1-3; w.
class ShockRun : public ClosureRun {
 public:
  explicit ShockRun(std::string_view shocks) : ClosureRun(concat(kClosure, shocks)) {
    read_closure();
    EXPECT_EQ(status.text(), "") << terminal();
    take_terminal();
  }
  void read_shocks() {
    PassContext context;
    zgshk(true, own_coefficients, context, options, status);
  }
  // Writes the master's work file of the closure and shocks read ("servant.swk", left open on its unit
  // zgun1.swkun), with `values` of the shock values after SHOC (all of them when negative).
  void write_servant_work_file(int values = -1) {
    using namespace dqinc1;
    zgun1.swkun = new_unit("SWK", status);
    opflpn(zgun1.swkun, "servant.swk", "new", "unformatted", status);
    const auto write_list = [&](std::string_view header, const Array<int>& counts, int entries,
                                const Array<int>& list) {
      wrptr(zgun1.swkun, header, "ha", "", numcvc, counts.slice(1, numcvc), entries,
            list.slice(1, list.size()), status);
    };
    write_list("OREX", excmp, dqinc5::texlst, dqinc5::exlst);
    write_list("ORND", endcmp, dqinc5::tndlst, dqinc5::endlst);
    write_list("SHCK", shcomp, dqinc5::tshlst, dqinc5::shlst);
    EXPECT_TRUE(OutputRecord().text("SHOC").write(zgun1.swkun, Routine("TEST", status)));
    wr1r1b(zgun1.swkun, dqinc5::shock.slice(1, dqinc5::shock.size()), 1, values < 0 ? dqinc5::tshock : values,
           status);
    putrv(zgun1.swkun, "UVAL", std::vector<float>{0.25f}, 1, {1, 1}, "Harwell", status);
  }
  RunOptions options;
  int own_coefficients = 0;
};

// What a reading left when its LOG was full.
struct FailedReading {
  std::string terminal, status;
  int warnings = 0;  // the run's count of warnings
};

// Reads with `read` twice, each time on a run from `make`: with a sound LOG, to find where the first line holding
// `failing` begins, then with a LOG that has room only for what comes before that line (NearlyFullLog). Gives
// the terminal, the status and the count of warnings of the second reading.
template <class Run>
FailedReading read_with_log_full_at(const std::function<std::unique_ptr<Run>()>& make, void (Run::*read)(),
                                    std::string_view failing) {
  std::int64_t room = 0;
  {
    const std::unique_ptr<Run> sound = make();
    const int unit = new_unit("TEST", sound->status);
    opseq2(unit, "sound.log", "new", "formatted", 0, sound->status);
    qvslog(true, unit, 'b', sound->status);
    ((*sound).*read)();
    qvslog(false, 0, 'n', sound->status);
    close_and_free(unit, "keep", sound->status);
    const std::string log = read_file("sound.log");
    const std::size_t at = log.find(failing);
    EXPECT_NE(at, std::string::npos) << log;
    if (at == std::string::npos) return {};
    room = static_cast<std::int64_t>(log.rfind('\n', at) + 1);
  }
  const std::unique_ptr<Run> run = make();
  {
    const NearlyFullLog log(room, run->status);
    EXPECT_EQ(run->status.text(), "");
    ((*run).*read)();
  }
  return {run->terminal(), std::string(run->status.text()), qvwrn("hm")};
}

}  // namespace yarv::test

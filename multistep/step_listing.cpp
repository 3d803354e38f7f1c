// The listing of each step's solution and running results of the XAC-retained components on the
// Extrapolation Accuracy file, under debug switch 1.
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/internal/pointer_lists.h"
#include "multistep/step_results.h"

namespace yarv {
namespace {

std::string g15(float value) { return edit_g(value, 15, 6, 1); }

class Listing {
 public:
  Listing(int unit, const Routine& routine) : unit_(unit), routine_(routine) {}

  bool line(std::string_view text) const { return write_line(unit_, text, routine_); }

  // Values five to a line.
  bool values(std::span<const float> values) const {
    std::string text;
    for (std::size_t k = 0; k < values.size(); ++k) {
      text += concat(" ", g15(values[k]));
      if (k % 5 == 4 || k + 1 == values.size()) {
        if (!line(text)) return false;
        text.clear();
      }
    }
    return true;
  }

 private:
  int unit_;
  const Routine& routine_;
};

void list_step(int column, const PassContext& context, const Routine& routine) {
  if (!zgmemwf::iscndwkfil) return routine.internal_error("E-Expect ISCNDWKFIL to be true");
  if (!zgmemwf::slxoncndwk) return routine.internal_error("E-Expect SLXONCNDWK to be true");
  const multistep::PointerList xac =
      multistep::read_cnd_list("SLXR", dqinc5::tsxlst, "E-FoundTSXLSTValue problem [1]", routine);
  if (routine.failed()) return;
  const Listing listing(zgun1.slxun, routine);
  std::string step_line = concat("  ------> KSTEP = ", edit_i(context.kpass, 3), " NSTEP = ", edit_i(context.npass, 3));
  if (column > 1) step_line += concat(" SUBTOTAL = ", edit_i(column - 1, 3));
  if (!listing.line("") || !listing.line(step_line) || !listing.line("") || !listing.line("  FULSOL")) return;

  // Walks the variables with selected components; `show` lists one variable from its first position.
  const auto walk = [&](auto show, std::string_view failure) {
    std::size_t next = 0;
    int counted = 0;
    for (int b = 1; b <= dqinc1::numbvc; ++b) {
      const int components = dqinc1::bvcncp(b);
      const int selected = xac.counts[static_cast<std::size_t>(b - 1)];
      std::vector<int> chosen;
      if (selected == components) {
        for (int j = 1; j <= components; ++j) chosen.push_back(j);
      } else {
        for (int k = 0; k < selected; ++k) chosen.push_back(xac.list[next++]);
      }
      if (selected > 0) {
        if (!listing.line(concat("   --> variable '", dqinc1::bvcnam(b).trimmed(), "'"))) return false;
        if (!show(counted, components, selected == components, chosen)) return false;
      }
      counted += components;
    }
    if (counted != dqinc5::mbncol - 1) {
      qvto2(R"(\x)", "N1=%i, MBNCOL=%i", " ", " ", counted, dqinc5::mbncol, routine.status());
      if (routine.failed()) return false;
      routine.fail(failure);
      return false;
    }
    return true;
  };

  const auto step_values = [&](int before, int components, bool all, const std::vector<int>& chosen) {
    if (all) return listing.values(dqinc5::fulsol.slice(before + 1, components));
    for (const int j : chosen) {
      if (!listing.line(concat(" ", edit_i(j, 10), "  ", g15(dqinc5::fulsol(before + j))))) return false;
    }
    return true;
  };
  if (!walk(step_values, "E-Expect N1=MBNCOL-1 [1]") || column != 1) return;

  if (!listing.line("") || !listing.line("  MSTSOL") || !listing.line("") || !listing.line(step_line)) return;
  const int kmstsl = zgpf1.kmstsl;
  const auto running_values = [&](int before, int components, bool all, const std::vector<int>& chosen) {
    if (all) {
      for (int j = 1; j <= dqinc5::nsubto + 1; ++j) {
        std::vector<float> values;
        for (int i = 1; i <= components; ++i) values.push_back(dqinc5::mstsol(before + i, j, kmstsl));
        if (!listing.values(values)) return false;
      }
      return true;
    }
    for (const int i : chosen) {
      std::string text = concat(" ", edit_i(i, 10));
      for (int j = 1; j <= dqinc5::nsubto + 1; ++j) text += concat("  ", g15(dqinc5::mstsol(before + i, j, kmstsl)));
      if (!listing.line(text)) return false;
    }
    return true;
  };
  walk(running_values, "E-Expect N1=MBNCOL-1 [2]");
}

}  // namespace

// The unit of the Extrapolation Accuracy file (`zgun1.slxun`), the calculation's number (`zgpf1.kmstsl`) and the
// pass with its count (`context.kpass`, `context.npass`, the KSTEP and NSTEP of the listing) are read where the
// main program keeps them rather than passed; the count of calculations is not needed for the listing.
void zgesl(int column, const PassContext& context, Status& status) {
  const Routine routine("ZGESL", status);
  // The lines and the lists of chosen components are made on the heap: memory refused for them ends the listing
  // as an allocation failure of this routine, reported with its trace.
  with_work_arrays(routine, [&] { list_step(column, context, routine); });
}

}  // namespace yarv

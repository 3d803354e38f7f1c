// The levels values of the levels variables on the Solution file.
#include "files/files.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/solution_file.h"

namespace yarv {

void wrlsl4(Status& status) {
  const Routine routine("WRLSL4", status);
  const std::string_view write_type = qvbas1::programslfilewritetype;
  if (write_type == "4b") return not_built("wrlsl4 (write type 4b)", status);
  if (write_type != "ha") return routine.internal_error(concat("E-Unexpected WriteType:", write_type));
  const int unit = zgun1.slnun;
  const int numbvc = dqinc1::numbvc;
  const int tlval = dqinc5::tlval;
  if (tlval < 0 || tlval > dqinc5::prelev.size() || tlval > dqinc5::pstlev.size()) {
    return routine.internal_error("E-TLVAL problem");
  }
  // The levels values cover every component of the variables marked 'y'.
  std::int64_t expected = 0;
  for (int b = 1; b <= numbvc; ++b) {
    if (dqinc1::vclvc1(b) == 'y') expected += dqinc1::bvcncp(b);
  }
  if (expected != tlval) return routine.internal_error("E-LvalSkip problem");
  const std::vector<int> nothing{0};
  putiv(unit, "LV61", nothing, 1, {0, 0}, "No data here. Just a marker on the file.", status);
  std::vector<std::string> available;
  for (int b = 1; b <= numbvc; ++b) available.emplace_back(1, dqinc1::vclvc1(b));
  put_strings(unit, "LVOK", available, 1,
              "VCLVC1(NUMBVC) - which var [header VARS] have levels results available", status);
  const std::vector<float> none{0.0f};
  const auto values = [&](const Array<float>& levels) {
    return tlval > 0 ? std::span<const float>(levels.slice(1, tlval)) : std::span<const float>(none);
  };
  putrv(unit, "LEVB", values(dqinc5::prelev), 1, {tlval, 1},
        "Pre-sim levels results for all levels variables (cond+backs, inc exog)", status);
  putrv(unit, "LEVA", values(dqinc5::pstlev), 1, {tlval, 1},
        "Post-sim levels results for all levels variables (cond+backs, inc exog", status);
  routine.trace();
}

}  // namespace yarv

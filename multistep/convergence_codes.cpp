// How three multi-step solutions of one result converge, and to how many figures two values agree.
#include <cmath>

#include "multistep/extrapolation.h"

namespace yarv {
namespace {

struct CodeEntry {
  std::string_view label;
  std::string_view meaning;
};

constexpr std::array<CodeEntry, kConvergenceCodes> kCodes{{
    {"EMA", "Last two results equal to machine accuracy"},
    {"ERA", "Last two results equal to required accuracy"},
    {"XMA", "Three extrapolations equal to machine accuracy"},
    {"XRA", "Three extrapolations equal to required accuracy"},
    {"C0 ", "Confidence that the result is zero"},
    {"FC0", "Fair confidence that the result is zero"},
    {"CX ", "Confidence in the extrapolated result"},
    {"FCX", "Fair confidence in the extrapolated result"},
    {"MVC", "Monotonic, results very close together"},
    {"MN0", "Monotonic, results near zero"},
    {"MC?", "Monotonic, appears to be converging"},
    {"MD?", "Monotonic, but may be diverging"},
    {"MD!", "Monotonic, but appears to be diverging"},
    {"OVC", "Oscillating, but results very close together"},
    {"ON0", "Oscillating, but results near zero"},
    {"OC?", "Oscillating, but appears to be converging"},
    {"OD?", "Oscillating and may be diverging"},
    {"OD!", "Oscillating and appears to be diverging"},
}};

constexpr std::string_view kOverflowWarning = "W-Implied floating point overflow detected in routineZGNFA ";

float power_of_ten(int exponent) { return static_cast<float>(std::pow(10.0, exponent)); }

// The effective step numbers: squared for the midpoint and Gragg methods, whose errors shrink with 1/N².
std::array<double, 3> effective_steps(std::span<const int> steps, int count, std::string_view method) {
  std::array<double, 3> s{};
  const bool euler = trimmed(method) == "euler";
  for (int k = 0; k < count; ++k) s[k] = euler ? double(steps[k]) : double(steps[k]) * double(steps[k]);
  return s;
}

float two_point(double s_low, double s_high, float v_low, float v_high) {
  return static_cast<float>(s_high / (s_high - s_low) * double{v_high} - s_low / (s_high - s_low) * double{v_low});
}

// The level form of a percentage change: the level of a quantity that starts at 100, halved.
float level_form(float change) { return 0.5f * change + 50.0f; }

bool all_within(float v1, float v2, float v3, float bound) {
  return std::abs(v1) <= bound && std::abs(v2) <= bound && std::abs(v3) <= bound;
}

// d2 lies between low·d1 and high·d1, whatever the sign of d1.
bool ratio_within(float d1, float d2, float low, float high) {
  if (d1 > 0.0f) return low * d1 <= d2 && d2 <= high * d1;
  return low * d1 >= d2 && d2 >= high * d1;
}

}  // namespace

std::string_view convergence_label(int code) { return kCodes.at(static_cast<std::size_t>(code - 1)).label; }
std::string_view convergence_meaning(int code) { return kCodes.at(static_cast<std::size_t>(code - 1)).meaning; }

int zgnfa(float a, float b, int machf, Status& status) {
  if (a == b) return machf;
  float r = b == 0.0f ? std::abs(a) : std::abs(b);
  float d = std::abs(b - a);
  // Values that are not numbers agree to no figures.
  if (std::isnan(r) || std::isnan(d)) return 0;
  if (d > r) return 0;
  // An infinite reference would pass the test of machine accuracy: it is an overflow.
  if (std::isinf(r)) {
    if (!status.text().starts_with("W-Implied floating point")) {
      qvto1(R"(\n \%\%Warning. %t)", "Implied floating point overflow detected while extrapolating.", 0, status);
      // A warning that cannot be written leaves its write error: the caller passes that failure up.
      if (status.failed()) return 0;
      count_warning();
    }
    status = kOverflowWarning;
    return 0;
  }
  if (d <= 0.5f * r * power_of_ten(-machf)) return machf;
  int k = 0;
  const bool down = r >= 10.0f;
  while (r >= 10.0f && k < 1000) {
    r /= 10.0f;
    ++k;
  }
  while (r < 1.0f && k < 1000) {
    r *= 10.0f;
    ++k;
  }
  if (k <= 20) {
    d *= power_of_ten(down ? -k : k);
  } else {
    for (int step = 0; step < k; ++step) d = down ? d / 10.0f : d * 10.0f;
  }
  for (int j = machf; j >= 1; --j) {
    if (d < 5.0f * power_of_ten(-j)) return j;
  }
  return 0;
}

namespace {

ConvergenceJudgement judge(int nsol, std::span<const int> steps, float v1, float v2, float v3,
                           std::string_view method, int machf, int reqf, char kind, const Routine& routine) {
  Status& status = routine.status();
  ConvergenceJudgement result;
  if (nsol != 3) {
    routine.internal_error("E-Not implemented");
    return result;
  }
  const auto s = effective_steps(steps, 3, method);
  const float e12 = two_point(s[0], s[1], v1, v2);
  const float e23 = two_point(s[1], s[2], v2, v3);
  const float e13 = two_point(s[0], s[2], v1, v3);
  const bool flagged_before = arithmetic_problem_flagged();

  // The least of the three figures. A warning that could not be written ends it at once: no message may be
  // written while the status holds an error.
  const auto least_agreement = [&](float x, float y, float z) {
    const int first = zgnfa(x, y, machf, status);
    if (status.failed()) return first;
    const int second = zgnfa(y, z, machf, status);
    if (status.failed()) return second;
    return std::min({first, second, zgnfa(z, x, machf, status)});
  };
  const int nfe = least_agreement(e12, e23, e13);
  if (routine.failed()) return result;
  result.nf1 = nfe;
  result.nf2 = kind == 'p' ? least_agreement(level_form(e12), level_form(e23), level_form(e13)) : nfe;
  if (routine.failed()) return result;
  if (!flagged_before && arithmetic_problem_flagged()) {
    qvto1(R"(\%\% Has been arithmetic problems in ZGNFA. PRBDSC=%t)", concat("\"", qvaprb(false), "\""), 0,
          status);
    if (!routine.failed()) routine.internal_error("E-Arithmetic problems in ZGNFA");
    return result;
  }

  if (nfe >= machf) {
    result.code = 3;
  } else if (reqf >= 1 && nfe >= reqf) {
    result.code = 4;
  } else if (all_within(v1, v2, v3, power_of_ten(-(machf + 2)))) {
    result = {5, -1, machf};
  } else if (all_within(v1, v2, v3, power_of_ten(-(machf - 1)))) {
    result = {6, -1, machf};
  } else {
    const float d1 = v2 - v1;
    const float d2 = v3 - v2;
    const auto r = static_cast<float>(s[0] * (s[2] - s[1]) / (s[2] * (s[1] - s[0])));
    if (d1 != 0.0f && ratio_within(d1, d2, (r + r) / 3.0f, (4.0f * r) / 3.0f)) {
      result.code = result.nf1 == 0 ? 11 : 7;
    } else if (d1 != 0.0f && ratio_within(d1, d2, (r + r) / 5.0f, (r * 8.0f) / 5.0f)) {
      result.code = result.nf1 == 0 ? 11 : 8;
    } else {
      const bool monotonic = (d1 >= 0.0f && d2 >= 0.0f) || (d1 <= 0.0f && d2 <= 0.0f);
      result.nf1 = zgnfa(v2, v3, machf, status);
      if (routine.failed()) return result;
      const int n12 = zgnfa(v1, v2, machf, status);
      if (routine.failed()) return result;
      if (result.nf1 >= machf - 1 && n12 >= machf - 1) {
        result.code = 9;
      } else if (all_within(v1, v2, v3, 0.0001f)) {
        result.code = 10;
        result.nf2 = std::max(result.nf2, 5);
      } else if (std::abs(d1) > std::abs(d2)) {
        result.code = 11;
      } else if (std::abs(d2) <= 2.0f * std::abs(d1)) {
        result.code = 12;
      } else {
        result.code = 13;
      }
      if (!monotonic) result.code += 5;
    }
  }
  return result;
}

}  // namespace

ConvergenceJudgement zgtds(int nsol, std::span<const int> steps, float v1, float v2, float v3,
                           std::string_view method, int machf, int reqf, char kind, Status& status) {
  const Routine routine("ZGTDS ", status);
  // Only the warning of an overflow and the reports of failures ask for memory, for their texts: memory
  // refused for them ends the judgement as this routine's allocation failure, with its trace.
  ConvergenceJudgement result;
  with_work_arrays(routine,
                   [&] { result = judge(nsol, steps, v1, v2, v3, method, machf, reqf, kind, routine); });
  return result;
}

}  // namespace yarv

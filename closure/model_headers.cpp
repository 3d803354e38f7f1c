#include "closure/model_headers.h"

#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

void wmodel(int unit, std::string_view write_type, Status& status) {
  const Routine routine("WMODEL", status);
  if (write_type != "ha") return not_built("wmodel (write type 4b)", status);
  const std::vector<std::string> texts{std::string(dqinc1::model.trimmed()), qvaitc(dqinc1::vers),
                                       std::string(dqinc1::modid.trimmed())};
  put_strings(unit, "MODL", texts, 60, "Model name, version number and model identifier", status);
  routine.trace();
}

void wrvars(int unit, std::string_view write_type, char kind, std::span<const FixedText<15>> names,
            std::span<const int> components, Status& status) {
  const Routine routine("WRVARS", status);
  if (write_type != "ha") return not_built("wrvars (write type 4b)", status);
  std::string_view qualifier;
  if (kind == 'c') qualifier = "(condensed only)";
  if (kind == 'b') qualifier = "(condensed+backsolved)";
  std::vector<std::string> texts;
  for (const FixedText<15>& name : names) texts.emplace_back(name.view());
  const int count = static_cast<int>(names.size());
  put_strings(unit, "VARS", texts, 15, concat("Names of the variables ", qualifier), status);
  const std::vector<int> padded = components.empty() ? std::vector<int>{0}
                                                     : std::vector<int>(components.begin(), components.end());
  putiv(unit, "VNCP", padded, 1, {count, 1}, "Number of components of variables at header VARS", status);
  routine.trace();
}

}  // namespace yarv

#include "closure/model_headers.h"

#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

void wmodel(int unit, std::string_view write_type, Status& status) {
  wmodel(unit, write_type,
         {std::string(dqinc1::model.trimmed()), dqinc1::vers, std::string(dqinc1::modid.trimmed())}, status);
}

void wmodel(int unit, std::string_view write_type, const ModelIdentity& identity, Status& status) {
  const Routine routine("WMODEL", status);
  if (write_type == "4b") {
    OutputRecord header;
    header.text("MODL", 4);
    if (!header.write(unit, routine)) return;
    if (!OutputRecord::tagged().text(identity.model, 8).integer(identity.vers).text(identity.modid, 60).write(
            unit, routine))
      return;
    return;
  }
  // Every caller writes the run's own type; one of neither kind is refused here rather than leaving the file
  // without its MODL, which would be found only by the writer of the headers after it.
  if (write_type != "ha") return routine.internal_error(concat("E-Unexpected WriteType:", write_type));
  // The version number is written as its digits; the conversion refuses a negative one.
  const std::string version = qvpitc(identity.vers, status);
  if (routine.failed()) return;
  const std::vector<std::string> texts{identity.model, version, identity.modid};
  put_strings(unit, "MODL", texts, 60, "Model name, version number and model identifier", status);
  routine.trace();
}

void wrvars(int unit, std::string_view write_type, char kind, std::span<const FixedText<15>> names,
            std::span<const int> components, Status& status) {
  const Routine routine("WRVARS", status);
  if (write_type != "ha" && write_type != "4b")
    return routine.internal_error(concat("E-Unexpected WriteType:", write_type));
  std::string_view qualifier;
  if (kind == 'c') qualifier = "(condensed only)";
  if (kind == 'b') qualifier = "(condensed+backsolved)";
  if (kind != 'c' && kind != 'b' && kind != '?')
    return routine.internal_error(concat("E-Unexpected WhichVar:", std::string(1, kind)));
  const int count = static_cast<int>(names.size());
  if (write_type == "4b") {
    OutputRecord header;
    header.text("VARS", 4);
    if (!header.write(unit, routine)) return;
    wr1c1b(unit, ConstTexts(names), 1, count, status);
    if (!status.failed()) wr1i1b(unit, components, 1, count, status);
    return routine.trace();
  }
  // The names and sizes are written from the caller's tables, not from copies: their number is the model's, and
  // memory for copies of them could run out halfway through the file.
  putcv(unit, "VARS", ConstTexts(names), 1, count, 15, concat("Names of the variables ", qualifier), status);
  if (routine.failed()) return;
  static constexpr int kNoSizes[] = {0};
  const std::span<const int> values = components.empty() ? std::span<const int>(kNoSizes) : components;
  putiv(unit, "VNCP", values, 1, {count, 1}, "Number of components of variables at header VARS", status);
  routine.trace();
}

}  // namespace yarv

#include "closure/model_headers.h"

#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

namespace {

// The model information is written from where it stands, the run's own or the caller's, without copies of its
// texts: a lack of memory for them could end the writer past its report.
void write_model(int unit, std::string_view write_type, std::string_view model, int vers,
                 std::string_view modid, Status& status) {
  const Routine routine("WMODEL", status);
  if (write_type == "4b") {
    OutputRecord header;
    header.text("MODL", 4);
    if (!header.write(unit, routine)) return;
    if (!OutputRecord::tagged().text(model, 8).integer(vers).text(modid, 60).write(unit, routine)) return;
    return;
  }
  // Every caller writes the run's own type; one of neither kind is refused here rather than leaving the file
  // without its MODL, which would be found only by the writer of the headers after it.
  if (write_type != "ha") return routine.internal_error({"E-Unexpected WriteType:", write_type});
  // The version number is written as its digits; the conversion refuses a negative one.
  const std::string version = qvpitc(vers, status);
  if (routine.failed()) return;
  // The three strings of 60 are the routine's one work array.
  TextArray texts;
  if (!texts.try_allocate(3, 60)) return fail_allocation(routine);
  const Texts places = texts;
  for (std::int64_t k = 0; k < 3; ++k) {
    const std::string_view text = k == 0 ? model : k == 1 ? std::string_view(version) : modid;
    std::ranges::copy(text.substr(0, places[k].size()), places[k].begin());
  }
  putcv(unit, "MODL", texts, 1, 3, 60, "Model name, version number and model identifier", status);
  routine.trace();
}

}  // namespace

void wmodel(int unit, std::string_view write_type, Status& status) {
  write_model(unit, write_type, dqinc1::model.trimmed(), dqinc1::vers, dqinc1::modid.trimmed(), status);
}

void wmodel(int unit, std::string_view write_type, const ModelIdentity& identity, Status& status) {
  write_model(unit, write_type, identity.model, identity.vers, identity.modid, status);
}

void wrvars(int unit, std::string_view write_type, char kind, std::span<const FixedText<15>> names,
            std::span<const int> components, Status& status) {
  const Routine routine("WRVARS", status);
  if (write_type != "ha" && write_type != "4b")
    return routine.internal_error({"E-Unexpected WriteType:", write_type});
  // The long names are whole texts of their own, not made as they are written.
  std::string_view long_name = "Names of the variables ";
  if (kind == 'c') long_name = "Names of the variables (condensed only)";
  if (kind == 'b') long_name = "Names of the variables (condensed+backsolved)";
  if (kind != 'c' && kind != 'b' && kind != '?')
    return routine.internal_error({"E-Unexpected WhichVar:", std::string(1, kind)});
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
  putcv(unit, "VARS", ConstTexts(names), 1, count, 15, long_name, status);
  if (routine.failed()) return;
  static constexpr int kNoSizes[] = {0};
  const std::span<const int> values = components.empty() ? std::span<const int>(kNoSizes) : components;
  putiv(unit, "VNCP", values, 1, {count, 1}, "Number of components of variables at header VARS", status);
  routine.trace();
}

}  // namespace yarv

// Reading back the model headers MODL and VARS (with VNCP) of Equations, Environment and Solution files.
#include <algorithm>
#include <array>

#include "closure/model_headers.h"
#include "files/files.h"

namespace yarv {
namespace {

// The file's own write type when none is given.
std::string file_write_type(int unit, std::string_view write_type, Status& status) {
  if (!write_type.empty()) return std::string(write_type);
  FixedText<2> type;
  qvflwt("rd", unit, type, status);
  return std::string(type.trimmed());
}

// The texts of the identity are made as they are taken: a lack of memory for them is the reader's allocation
// failure, and nothing is taken.
void take_identity(std::string_view model, int vers, std::string_view modid, ModelIdentity& identity,
                   const Routine& routine) {
  with_work_arrays(routine, [&] {
    identity.model = trimmed(model);
    identity.modid = trimmed(modid);
  });
  if (routine.status().failed()) identity = {};
  identity.vers = routine.status().failed() ? 0 : vers;
}

// The reading of MODL, as one step of its reader.
ModelIdentity read_identity(int unit, std::string_view write_type, const Routine& routine) {
  Status& status = routine.status();
  ModelIdentity identity;
  const std::string type = file_write_type(unit, write_type, status);
  if (routine.failed()) return identity;
  if (type == "4b") {
    posfil(unit, "MODL", status);
    if (routine.failed()) return identity;
    InputRecord record(unit);
    record.skip(4);
    std::array<char, 8> model{};
    record.text(model);
    const int vers = record.integer();
    std::array<char, 60> modid{};
    record.text(modid);
    if (record.failed(routine)) return {};
    take_identity({model.data(), model.size()}, vers, {modid.data(), modid.size()}, identity, routine);
    return identity;
  }
  // The type of the file itself has been checked as it was read (qvflwt); one of neither kind can only be a
  // caller's, and is not taken as the one to read the header in.
  if (type != "ha") {
    routine.internal_error({"E-Unexpected ReadType:", type});
    return identity;
  }
  // The three strings of 60 are the reader's one work array.
  TextArray texts;
  if (!texts.try_allocate(3, 60)) {
    fail_allocation(routine);
    return identity;
  }
  getcvc(unit, "MODL", texts, 1, 3, 60, status);
  if (routine.failed()) return identity;
  const std::optional<int> version = qvctai(trimmed(texts[1]));
  // The version was written as its digits by this program, so another text is a file damaged since, or not
  // one of this program's: the file's fault (exit code 1), refused as a damaged file rather than as an
  // internal error of the program.
  if (!version) {
    refuse_damaged_file(routine, unit, "",
                        {at_header(unit, "MODL"), "Its model version number is no integer."},
                        "E-Problem getting model version number");
    return identity;
  }
  take_identity(texts[0].substr(0, 8), *version, texts[2], identity, routine);
  return identity;
}

// The reading of VARS (and VNCP), as one step of its reader.
VariablesRead read_variables(int unit, std::string_view write_type, int capacity,
                             std::string_view capacity_name, const Routine& routine) {
  Status& status = routine.status();
  VariablesRead read;
  const std::string type = file_write_type(unit, write_type, status);
  if (routine.failed()) return read;
  if (type != "ha" && type != "4b") {
    routine.internal_error({"E-Unexpected ReadType:", type});
    return read;
  }
  // The names are read into room for as many as the file holds, but for no more than the caller has room for:
  // their number is taken quietly, so that a header that is missing, or holds more names than that, is told by
  // the reader of the names.
  const int on_file = rhmdv2(unit, type, "VARS", false, status);
  if (routine.failed()) return read;
  const int room = std::clamp(on_file, 0, std::max(capacity, 0));
  // The room is sized from the file: none to be had is this routine's allocation failure.
  if (!make_work_vector(routine, read.names, room) ||
      !make_work_vector(routine, read.sizes, std::max(room, 1))) {
    return read;
  }
  int count = 0;
  if (type == "ha") {
    const StringsRead strings = getcvn(unit, "VARS", read.names, 1, status);
    if (routine.failed()) return read;
    count = strings.count;
    // The names are written 15 characters long, so another length is a damaged file, or one that is not of
    // this program: the file's fault (exit code 1), refused as such rather than as an internal error.
    if (strings.length != 15) {
      refuse_damaged_file(routine, unit, "",
                          {at_header(unit, "VARS"), "Its variable names are not 15 characters long."},
                          "E-NCRead/LLVC problem");
      return read;
    }
    getimc(unit, "VNCP", read.sizes, {count, 1}, {count, 1}, status);
    if (routine.failed()) return read;
  } else {
    posfil(unit, "VARS", status);
    if (routine.failed()) return read;
    count = r1c1bd(unit, capacity_name, read.names, 1, status);
    if (routine.failed()) return read;
    const int sizes = r1i1bd(unit, capacity_name, read.sizes, 1, status);
    if (routine.failed()) return read;
    file_tstlei(sizes, count, "E 2 110", status);
    file_tstlei(count, sizes, "E 2 110", status);
    if (routine.failed()) return read;
  }
  read.names.resize(static_cast<std::size_t>(count));
  read.sizes.resize(static_cast<std::size_t>(count));
  for (const int size : read.sizes) {
    // Only a damaged file holds a negative number of components: it would be taken as a size of the lists and
    // arrays made for the variable's components.
    if (size < 0) {
      routine.say(R"(\n A variable at header 'VARS' has %i components.)", size);
      if (!routine.failed()) routine.fail("E-Negative number of components on file");
      return read;
    }
    read.largest = std::max(read.largest, size);
  }
  return read;
}

}  // namespace

// The texts of a refusal (the damaged file's name and place) and the lists read are made as the readers go: a
// lack of memory for any of them that no routine below took as its own is the reader's allocation failure,
// traced once, and nothing is taken.
ModelIdentity read_model_header(int unit, std::string_view write_type, Status& status) {
  const Routine routine("RMODEL", status);
  ModelIdentity identity;
  with_work_arrays(routine, [&] { identity = read_identity(unit, write_type, routine); });
  return identity;
}

ModelIdentity rmodel(int unit, Status& status) { return read_model_header(unit, {}, status); }

// The lines go to the terminal output, which has no unit number that could be negative ("E 1 110"). They are
// made on the heap as they are written: a lack of memory for them is this routine's allocation failure.
void tmodel(const ModelIdentity& identity, Status& status) {
  const Routine routine("TMODEL", status);
  with_work_arrays(routine, [&] {
    routine.say(R"(\n THE UNDERLYING MODEL IS '%t'.\x\n  VERSION NUMBER IS %i\x\n   IDENTIFIER IS \b'%t')",
                identity.model, identity.vers, identity.modid);
  });
  routine.trace();
}

VariablesRead rdvars(int unit, std::string_view write_type, int capacity, std::string_view capacity_name,
                     Status& status) {
  const Routine routine("RDVARS", status);
  VariablesRead read;
  with_work_arrays(routine,
                   [&] { read = read_variables(unit, write_type, capacity, capacity_name, routine); });
  return read;
}

}  // namespace yarv

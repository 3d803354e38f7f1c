// The text by which a run names its program and model in the files it creates.
#include "files/files.h"
#include "frame/common/zgbas1.h"
#include "modeldesc/auxiliary_files.h"
#include "modeldesc/internal/table_reader.h"
#include "textio/textio.h"

namespace yarv {
namespace {

constexpr int kTextLength = 70;
constexpr int kNarrowestField = 3;  // that a name can be shortened to
constexpr std::string_view kStiMark = "<sti>";

// "program [source,sti]", giving up first the Stored-input file's name and then the source file's.
std::string identification(const std::string& program, const std::string& source, const std::string& sti,
                           Status& status) {
  const auto length = [](std::string_view text) { return static_cast<int>(text.size()); };
  const auto shortened = [&](const std::string& name, int width) {
    return qvptcs2('l', name, width, 'd', status);
  };
  const auto bracketed = [&](std::string_view names) { return concat(program, " [", names, "]"); };

  const int room = kTextLength - length(bracketed(""));
  const std::string names = sti.empty() ? source : concat(source, ",", sti);
  if (length(names) <= room) return bracketed(names);
  if (length(program) > 60) return program;
  if (sti.empty()) return bracketed(shortened(source, room));

  const int sti_room = room - length(source) - 1;
  if (sti_room >= 10) return bracketed(concat(source, ",", shortened(sti, sti_room)));
  if (sti_room >= length(kStiMark)) return bracketed(concat(source, ",", kStiMark));
  const int source_room = room - length(kStiMark) - 1;
  // With 59 characters of program there would be room for two characters of the source file's name, which
  // the field-fitting routine refuses as an internal error; the program's text alone is given instead, as
  // with 60.
  if (source_room < kNarrowestField) return program;
  return bracketed(concat(shortened(source, source_room), ",", kStiMark));
}

std::string run_identification(std::string_view program_id, int axtun, const Routine& routine) {
  Status& status = routine.status();
  Array<FixedText<256>> names;
  if (!names.try_allocate({2})) {
    fail_allocation(routine);
    return {};
  }
  TableReader(axtun, routine).texts("TSFN", names, 2);
  if (status.failed()) return {};
  zgbas1::zuvfilename = names(1).str();
  zgbas1::zuvelstifilename = names(2).str();

  routine.say(R"([Zuvel file used here is \b"%t".])", names(1));
  if (names(2).blank()) {
    routine.say("[No Zuvel STI file used when Zuvel was run.]");
  } else {
    routine.say(R"([Zuvel STI file used here is \b"%t".])", names(2));
  }
  if (routine.failed()) return {};

  const auto short_name = [](std::string_view name) { return std::string(trimmed(qvshfn(name))); };
  std::string text = identification(abtpnv(program_id), short_name(zgbas1::zuvfilename),
                                    short_name(zgbas1::zuvelstifilename), status);
  routine.trace();
  return text;
}

}  // namespace

// The phrase goes with the blank before it, which it has in the program's identification. In a text where no
// blank stands before the phrase, the character there is not removed in the blank's place: it belongs to the
// program's own name or date. Such a text is left as it is.
std::string abtpnv(std::string_view program_id) {
  constexpr std::string_view phrase = " (a Zuvel-generated program)";
  std::string text(trimmed(program_id));
  if (const std::size_t at = text.find(phrase); at != std::string::npos) text.erase(at, phrase.size());
  return text;
}

std::string zgipnv(std::string_view program_id, int axtun, Status& status) {
  const Routine routine("ZGIPNV", status);
  // The names and the texts built from them are strings: a lack of memory for one is this routine's
  // allocation failure, with its report and its trace.
  std::string text;
  with_work_arrays(routine, [&] { text = run_identification(program_id, axtun, routine); });
  return text;
}

}  // namespace yarv

#include "files/units/open_file.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "files/header_array/special_headers.h"
#include "files/units/record_format_conversion.h"

namespace yarv {
namespace {

struct FileType {
  std::string_view word;
  std::string_view form;
  std::string_view echo_word;
};

constexpr std::array<FileType, 4> file_types{{{"header", "unformatted", "header"},
                                              {"unformatted", "unformatted", "binary"},
                                              {"formatted", "formatted", "text"},
                                              {"print", "formatted", "print"}}};

const FileType* find_type(std::string_view word) {
  const auto found = std::find_if(file_types.begin(), file_types.end(),
                                  [&](const FileType& type) { return iccheq(type.word, word); });
  return found != file_types.end() ? &*found : nullptr;
}

void say_owner_advice(const Routine& routine) {
  routine.say(R"( Alternatively, perhaps the file is owned by another \n%s.)", "  user, or is read only");
}

void say_in_use_advice(const Routine& routine) {
  routine.say(R"( [If so, you will need to close the file in \n%s.])",
              "  that application before proceeding here");
  say_owner_advice(routine);
}

void say_general_advice(const Routine& routine) {
  routine.say(
      R"( This may be because this file does not exist, or\x\n  because this is not a legal file name,\n%s\n%s)",
      "  or an existing version of this file may be in use",
      "  in another application. [If so, you will need to");
  routine.say(R"(  close the file in that application before\n%s])", "  proceeding here.");
  say_owner_advice(routine);
}

void explain_failure_to_create(std::string_view name, const Routine& routine) {
  routine.say(R"(\n \%\% UNABLE TO CREATE NEW FILE \b'%t'.)", name);
  switch (oseq.omess) {
    case Oseq::cannot_delete:
      routine.say(
          R"( It seems that the file already exists but cannot %s.\x Maybe the existing version of this file is\n%s)",
          "be deleted", "   in use in another application.");
      return say_in_use_advice(routine);
    case Oseq::cannot_write:
      routine.say(R"( Unable to write to new file \n%s)", name);
      return routine.say(R"( Is this file open in another application or\n%s)",
                         " is writing not permitted in this directory?");
    case Oseq::none: return say_general_advice(routine);
    default: return routine.internal_error("E-Expect OMESS=0. new/nwk cases");
  }
}

void explain_failure_to_open(std::string_view name, const Routine& routine) {
  routine.say(R"(\n \%\% UNABLE TO OPEN EXISTING FILE \b'%t'.)", name);
  switch (oseq.omess) {
    case Oseq::in_use:
      routine.say(" It seems that the file may be in use in %s.", "another application");
      return say_in_use_advice(routine);
    case Oseq::missing: return routine.say("  It seems that the file does not exist.");
    case Oseq::fujitsu_binary:
      return routine.say(
          R"(This file is a Fujitsu binary file. You need to %t\x\n to a Lahey binary file before this program %t.)",
          "convert it", "read it");
    case Oseq::lahey_binary:
      return routine.say(
          R"(This file is a Lahey binary file. You need to %t\x\n to a Fujitsu binary file before this program %t.)",
          "convert it", "read it");
    case Oseq::none: return say_general_advice(routine);
    default:
      routine.say(" [OMESS=%i]", oseq.omess);
      if (routine.failed()) return;
      return routine.internal_error("E-Expect OMESS=0. old/wro cases");
  }
}

void explain_failure(std::string_view name, bool is_new, const Routine& routine) {
  (is_new ? explain_failure_to_create : explain_failure_to_open)(name, routine);
  if (routine.status().failed() || !oseq.ohaveios) return;
  qvtios(oseq.oiostat);
  routine.say("     [IOSTAT value is %i%t.]", oseq.oiostat, oseq.oinqerr ? ", an Inquire error" : "");
}

void echo_opening(int unit, std::string_view status_word, const FileType& type, Status& status) {
  if (iccheq(status_word, "old")) {
    qviefn(0, unit, concat("Opened, as ", type.echo_word, ", existing file"), status);
  } else {
    const std::string_view start = iccheq(status_word, "wro") ? "Opened, for writing, " : "Opened new ";
    qviefn(0, unit, concat(start, type.echo_word, " file"), status);
  }
}

// A file whose creation information cannot be read counts as not opened, with a warning. Its unit is closed
// and the warning says the file is not opened: the caller goes on without it, and a unit left connected to a
// file its owner believes unopened would keep the file in use until the end of the run.
bool read_creation_information(int unit, const FileType& type, const Routine& routine) {
  Status& status = routine.status();
  rcrepw(unit, type.word, qvefo() && qveci(), status);
  if (!status.failed()) return true;
  if (lacks_memory(status)) {
    // The reader had no memory for the information: nothing is known of the file, and the opening fails as a
    // lack of memory, reported once by the reader and traced here. The unit is closed as for a warning.
    Status closing;
    clseq(unit, "keep", closing);
    routine.trace();
    return false;
  }
  const std::string problem(status.text().substr(std::min<std::size_t>(2, status.text().size())));
  const std::string name = file_name_of(unit);
  const std::int64_t position = connection(unit) ? connection(unit)->position() : 0;
  clseq(unit, "keep", status);
  status = "W-Problem reading Creation Information";
  count_warning();
  routine.say(R"(\n  \%\% WARNING. Problem in reading the %s.)", "Creation Information from this file.");
  // A file the run reads comes from outside, and a refusal of one names the file: "this file" of the line
  // above names none unless the opening was echoed. So the file, where its reading stopped and what the reader
  // found are said here, for the user who has to mend or replace it.
  routine.say(R"(   The file \b'%t'\x could not be read near byte %i: %t.)", name, position, trimmed(problem));
  if (type.word == "header") routine.say("    (Is this file really a Header Array file?)");
  routine.say(" The file is not opened.");
  routine.trace();
  return false;
}

bool arguments_are_valid(std::string_view name, std::string_view status_word, bool is_new,
                         std::string_view type, const Routine& routine) {
  if (!find_type(type) || !(is_new || iccheq(status_word, "old") || iccheq(status_word, "wro"))) {
    routine.internal_error({"E-UNEXPECTED STATUS: ", status_word, " OR TYPE: ", type});
  } else if (iccheq(type, "print") && !is_new) {
    routine.internal_error("E-PRINT FILES CANNOT BE OLD FILES");
  } else if (name.size() > max_file_name_length) {
    // A name too long to be held is the user's error, said as such, rather than an internal error.
    routine.say(R"(\n \%\% A file name may have at most %i characters. This one is longer:\n  %t)",
                max_file_name_length, name.substr(0, max_file_name_length));
    if (!routine.failed()) routine.fail("E-NAME too long");
  }
  return !routine.status().failed();
}

bool open_by_name(int unit, std::string_view name, std::string_view status_word, std::string_view type_word,
                  int requested_record_length, const Routine& routine) {
  Status& status = routine.status();
  name = trimmed(name);
  oseq.omess = Oseq::none;
  // The run's own work and result files are opened here too: "tmp" (created only under a name that is free) and
  // "res" (a result file, kept under a temporary name until the end of the run) are created as "new" is.
  const bool is_new = iccheq(status_word, "new") || iccheq(status_word, "nwk") || iccheq(status_word, "tmp") ||
                      iccheq(status_word, "res");
  const bool is_old = iccheq(status_word, "old");
  if (!arguments_are_valid(name, status_word, is_new, type_word, routine)) return false;
  const FileType& type = *find_type(type_word);

  bool converted = false;
  const std::string opened_name =
      is_old && type.form == "unformatted" ? qvcvbf(name, converted, status) : std::string(name);
  if (routine.failed()) return false;
  qvcvnm = {converted ? 'y' : 'n', opened_name, std::string(name)};

  // A blank name, which the trimming above left empty, is opened as one blank: opseq2 refuses an empty name
  // at once, whereas a blank one is tried and found to name no file, which the report below then says.
  const std::string_view name_to_open = opened_name.empty() ? std::string_view(" ") : opened_name;
  if (!opseq(unit, name_to_open, status_word, type.form, requested_record_length, status)) {
    if (!routine.failed()) explain_failure(qvcvnm.cvgiven, is_new, routine);
    routine.trace();
    return false;
  }
  if (converted) {
    mark_temporary_copy(unit, true, status);
    // The pool is asked back for the mark it was just given, so that a pool that lost it is caught here and not
    // at the close, where the copy would be kept. No run reaches the refusal: the pool keeps what it is given.
    std::string mark;
    if (!status.failed()) qvuni2("tempc?", unit, mark, status);
    if (!status.failed() && mark != "y")
      routine.internal_error({"E-Expect UNDESC=y but found UNDESC=", mark});
  }
  if (!status.failed()) qvbas1::setqvishafile(unit, type.word == "header", status);
  if (!status.failed() && qvefo()) echo_opening(unit, status_word, type, status);
  if (routine.failed()) return false;
  if (is_old && !read_creation_information(unit, type, routine)) return false;
  // Reading of a Header Array file starts at its first header, whatever the creation information's reading left.
  if (type.word == "header" && (is_old || iccheq(status_word, "wro"))) qvrew(unit, status);
  return !routine.failed();
}

}  // namespace

bool opsfpn(int unit, std::string_view name, std::string_view status_word, std::string_view type_word,
            int requested_record_length, Status& status) {
  const Routine routine("OPSFPN", status);
  // With an error already set the file is not opened: none of the messages below could be written (the
  // formatter stops the run when it is called with an error set), and the caller is on its way out with that
  // error.
  if (routine.failed()) return false;
  // The names kept of what is opened, the echo of the opening and the lines that explain a failure are texts
  // made on the heap: memory refused for one is this routine's allocation failure, with its trace, as a
  // failure of a call made during the echo or the report is. Once an error is set, a refusal does not replace
  // it: it ends the run as any lack of memory does.
  try {
    return open_by_name(unit, name, status_word, type_word, requested_record_length, routine);
  } catch (const std::bad_alloc&) {
    if (status.failed()) throw;
    fail_allocation(routine);
  }
  return false;
}

bool opflpn(int unit, std::string_view name, std::string_view status_word, std::string_view type,
            Status& status) {
  const bool opened = opsfpn(unit, name, status_word, type, 0, status);
  Routine("OPFLPN", status).trace();
  return opened;
}

void refuse_lost_run_file(const Routine& routine, std::string_view name, bool created, std::string_view reason) {
  name = trimmed(name);
  std::error_code failed;
  // With the working folder removed, a relative name has no folder left to be found in.
  const std::filesystem::path path = std::filesystem::absolute(std::string(name), failed);
  const bool folder_gone = failed || !std::filesystem::exists(path.parent_path(), failed);
  if (folder_gone) {
    routine.say(R"(\n \%\% The folder of the file \b'%t'\x\n   is gone: it was removed while the run used it.)",
                name);
  } else if (!created && !std::filesystem::exists(std::filesystem::symlink_status(path, failed))) {
    routine.say(R"(\n \%\% This run wrote the file \b'%t',\x\n   and it is gone: it was removed while the run %t.)",
                name, "used it");
  } else {
    routine.say(R"(\n \%\% The file \b'%t'\x\n   could not be %t.)", name,
                created ? "created" : "opened again, though this run wrote it");
  }
  if (!routine.failed()) routine.fail(reason);
}

// The test for binary files of the other record format is made here, once, rather than in each attempt of
// opseq2: opseq2 belongs to the run frame, which knows nothing of record formats, and the test gives the same
// answer every time for the same file. Every existing binary file that the user gives the run comes through
// here; the other callers of opseq2 open text files, direct-access work files or files that this program wrote.
// As opseq2 does, and for its reason (frame/open_close.cpp), it leaves a lack of memory for its texts to go up as
// std::bad_alloc to its caller's guard of its work memory: its callers open files on the way out after an error
// as well (the Finished marker of a servant), to which a report made here would add.
bool opseq(int unit, std::string_view name, std::string_view status_word, std::string_view form,
           int requested_record_length, Status& status) {
  const Routine routine("OPSEQ ", status);
  if (iccheq(status_word, "old") && iccheq(form, "unformatted") && qvjobs::qvfileexists(name)) {
    oseq = {.omess = qvlahtbf(name, status)};
    // The test is a step of opseq2's, made before it: a test that cannot be made is opseq2's failure.
    if (status.failed()) Routine("OPSEQ2", status).trace();
    if (routine.failed() || oseq.omess != Oseq::none) return false;
  }
  const bool opened = opseq2(unit, name, status_word, form, requested_record_length, status);
  return !routine.failed() && opened;
}

int qvlahtbf(std::string_view name, Status& status) {
  const Routine routine("QVLAHTBF", status);
  if (!qvtlf()) return Oseq::none;
  const std::optional<ForeignFormat> format = foreign_format(qvccmp());
  if (!format) {
    routine.internal_error("E-Unexpected CMPILE");
    return Oseq::none;
  }
  const bool foreign = qvtclf(format->test_code, name, "", "", true, status);
  if (routine.failed() || !foreign) return Oseq::none;
  return format->test_code == "fuq" ? Oseq::fujitsu_binary : Oseq::lahey_binary;
}

// The converted name is returned as a text of its own length, so it always holds the name and needs no check
// of its room ("E-CONVNM not long enough"). The name returned is made on the heap: a lack of memory for it is
// this routine's own allocation failure, with its trace. Only the given name is copied: the name of a
// converted copy is moved, so no copy made is left behind by such a failure.
std::string qvcvbf(std::string_view name, bool& converted, Status& status) {
  const Routine routine("QVCVBF", status);
  converted = false;
  std::string opened;
  with_work_arrays(routine, [&] {
    std::optional<std::string> copy;
    if (foreign_format(qvccmp())) {
      const ConversionSetting setting = qvclf();
      if (setting.convert) copy = qvlahcvb(name, setting.report, status);
    }
    opened = copy ? std::move(*copy) : std::string(name);
    converted = copy.has_value();
  });
  routine.trace();
  return opened;
}

}  // namespace yarv

#include "files/units/name_parts.h"

#include <cerrno>

namespace yarv {
namespace {

void explain_unusable_temp(const Routine& routine) {
  routine.say(R"( \n \%\% Unable to find a suitable name to use when\n%t)",
              "    converting binary file - see section 15.2.1 of QVD-4.");
  routine.say(R"( Please set Environment variable TEMP to point to a\n%t)",
              R"(   simple place such as C:\TEMP and try again.)");
  if (qvbas1::envvaluetempasstring.empty()) {
    routine.say(R"( [At present, it seems that TEMP is not set.]\n)");
  } else {
    routine.say(R"( [At present, it seems that TEMP points to\n   %t]\n)", qvbas1::envvaluetempasstring);
  }
  if (!routine.failed()) routine.fail("E-Cannot find new temporary file name");
}

}  // namespace

int nlfnam(std::string_view name) { return zbsll(name); }

std::string qvshfn(std::string_view name) {
  name = trimmed(name);
  return std::string(name.substr(name.rfind(machine::dirsep) + 1));
}

std::string qvchsf(std::string_view name, std::string_view old_suffix, std::string_view new_suffix,
                   Status& status) {
  // Lengths as zbsll counts them: a blank text is one blank long, so a blank suffix ends only a blank name.
  const auto counted = [](std::string_view text) { return text.substr(0, zbsll(text)); };
  name = counted(name);
  old_suffix = counted(old_suffix);
  const Routine routine("QVCHSF", status);
  if (!name.ends_with(old_suffix)) {
    routine.fail("E-OrigFileName does not end with OrigFileSuffix");
    return {};
  }
  // The new name is made on the heap: memory refused for it is this routine's allocation failure, with its
  // trace.
  try {
    return concat(name.substr(0, name.size() - old_suffix.size()), trimmed(new_suffix));
  } catch (const std::bad_alloc&) {
    if (!status.failed()) fail_allocation(routine);
  }
  return {};
}

// The result has no fixed capacity here, so no length is refused as a program error: a name too long for a file
// is the user's error, refused with the Command-file line that holds it or where the file is opened.
std::string qvomsf(std::string_view name, std::string_view suffix) {
  std::string result(trimmed(qvomq(name)));
  suffix = trimmed(suffix);
  if (result.size() > suffix.size() && iccheq(result.substr(result.size() - suffix.size()), suffix)) {
    result.resize(result.size() - suffix.size());
  }
  return result;
}

namespace {

// The run's start day is not checked here: it takes no part in the name, whose 19 digits come from the random
// generator seeded at start-up. It is read from the clock by qvstrt, so it lies between 1 and 366, or is -1
// when the clock gives no local date, which is no fault of the program to report as an internal error.
std::string find_temporary_name(std::string_view suffix, const Routine& routine) {
  if (!qvbas1::envvaluetempknown) qvbas1::envvaluetempasstring = qvgetenv("TEMP");
  qvbas1::envvaluetempknown = true;
  const std::string directory = qvbas1::envvaluetempasstring.empty() ? "." : qvbas1::envvaluetempasstring;

  // Only a name that is taken is worth another try: any other failure lies with the directory.
  int problem = EEXIST;
  for (int tries = 0; tries < 999999 && problem == EEXIST; ++tries) {
    // The directory is joined with this system's separator, '/': after a '\' the name would not lie in TEMP.
    const std::string name = concat(directory, "/qv", nd_random_number::random_str_ch19(), trimmed(suffix));
    // A longer name would have to be cut to be returned, and the file made and checked is not the one cut.
    if (name.size() > max_file_name_length) break;
    // The test-create goes to the file directly, not through a unit of the pool: the file is made and removed
    // at once, and nothing is read or written on it that a unit would carry. It is also the inquiry whether
    // the name is free, for it never takes over an existing name: no inquiry is made apart from it (so none
    // fails and is reported), as between such an inquiry and the create another run could take the name.
    const auto file = Connection::open(name, Connection::Access::create, Connection::Form::formatted, problem);
    if (file && (problem = file->close(true)) == iostat::ok) return name;
  }
  explain_unusable_temp(routine);
  return {};
}

}  // namespace

std::string qvlahtmn(std::string_view suffix, Status& status) {
  const Routine routine("QVLAHTMN", status);
  // The value of TEMP, the candidates and the lines of the report are texts made on the heap: memory refused
  // for one is this routine's allocation failure, with its trace, and no name is returned. A refusal once the
  // routine has set its own error (its trace lines ask for no memory) ends the run as any does.
  const bool failed_on_entry = status.failed();
  try {
    return find_temporary_name(suffix, routine);
  } catch (const std::bad_alloc&) {
    if (status.failed() && !failed_on_entry) throw;
    if (!status.failed()) fail_allocation(routine);
  }
  return {};
}

}  // namespace yarv

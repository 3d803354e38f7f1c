#include "frame/run_settings.h"

#include <array>
#include <new>

#include "frame/connection.h"
#include "frame/internal/settings_store.h"
#include "frame/routine.h"
#include "frame/state_reset.h"
#include "frame/stop_watchdog.h"

namespace yarv {
namespace {

using namespace settings;

// A 64-bit build: the Auxiliary Table file and the Header Array files that the program writes record this
// code, and the sparse LU sizes its row limit by it. The key is the code's own, fixed beside it, so qvscmp
// has no table in which the code could be missing ("E-Unknown compiler:") and takes no status.
constexpr std::string_view compiler_code = "GF64";
constexpr std::string_view compiler_code_key = "G6";
constexpr std::size_t program_name_length = 8;

struct Store {
  std::array<char, 128> qvrcon;
  std::array<int, 50> qvruni;

  constexpr Store() {
    qvrcon.fill('?');
    qvruni.fill(-1);
    for (const Position off :
         {reserved, command_file, silent, stored_input, storing_answers, duplicate_occurred, log_mode,
          delete_if_ok, stopping, delete_if_error, report_file, write_error}) {
      qvrcon[off - 1] = 'n';
    }
    for (const Position on : {test_binary_form, echo_header_arrays, echo_file_opening, echo_creation}) {
      qvrcon[on - 1] = 'y';
    }
    qvrcon[recovery - 1] = 'r';
    qvrcon[program_kind - 1] = ' ';
    qvrcon[prompts - 1] = 'f';
    qvrcon[convert_binary_form - 1] = 'Y';
    qvrcon[duplicate_policy - 1] = 'd';
    qvruni[warning_count - 1] = 0;
    qvruni[delete_if_ok_unit - 1] = qvruni[delete_if_error_unit - 1] = -1000;
    // The release is one constant for the whole run, which its readers take directly: the element holds it
    // from the start rather than from the first call of relinf.
    qvruni[release - 1] = library_release;
  }
};

constinit Store store;
const StateReset state_reset{settings::reset};

bool is_on(Position position) { return letter(position) == 'y'; }
void set_switch(Position position, bool on) { letter(position) = on ? 'y' : 'n'; }

void set_optional_unit(Position position, Element element, bool on, int unit) {
  set_switch(position, on);
  if (on) integer(element) = unit;
}

}  // namespace

char& settings::letter(Position position) { return store.qvrcon[position - 1]; }
int& settings::integer(Element element) { return store.qvruni[element - 1]; }
void settings::reset() { store = {}; }

// Each letter that a getter here reads is written only by its setter here (or by the start values), and every
// setter stores a letter of its own set: a getter never finds another letter, so the getters have nothing to
// refuse and take no status. (The letters of the duplicate-header policy and of the files to delete are written
// and read by qvdphs and qvdfro alone.)
bool qvrec() { return letter(recovery) == 'r'; }
void qvsrec(bool on) { letter(recovery) = on ? 'r' : 'n'; }
bool qvfprt() { return letter(prompts) == 'f'; }
void qvsfpr(bool on) { letter(prompts) = on ? 'f' : 'b'; }
bool qvcmdf() { return is_on(command_file); }
void qvscmf(bool on) { set_switch(command_file, on); }
bool qvsil() { return letter(silent) == 's'; }
void qvssil(bool on) { letter(silent) = on ? 's' : 'n'; }
bool qvtlf() { return is_on(test_binary_form); }
void qvstlf(bool on) { set_switch(test_binary_form, on); }
bool qvefo() { return is_on(echo_file_opening); }
void qvsefo(bool on) { set_switch(echo_file_opening, on); }
bool qveci() { return is_on(echo_creation); }
void qvseci(bool on) { set_switch(echo_creation, on); }
bool qvistp() { return is_on(stopping); }
void qvsstp(bool on) { set_switch(stopping, on); }
void qvswer(bool on) { set_switch(write_error, on); }
void qvsscc(bool on) { letter(reserved) = on ? 'c' : 'n'; }

// The letter comes back as it is, not padded in a text of the caller's.
char qvapn() { return letter(program_kind); }
void qvsapn(char kind, bool on) { letter(program_kind) = on ? kind : ' '; }
int qvpvi() { return integer(program_version) < 0 ? 1 : integer(program_version); }
void qvspvi(int version) { integer(program_version) = version; }
int run_start_day_number() { return integer(start_day_number); }

// The name comes back without the blanks that pad it to eight, which carry nothing, and not in a text of the
// caller's: a caller that keeps it in a field of its own (the six characters of XXPG) pads or cuts it there.
std::string qvprn() { return std::string(trimmed({&letter(program_name), program_name_length})); }
void qvsprn(std::string_view name) {
  upper_case(padded(name, program_name_length)).copy(&letter(program_name), program_name_length);
}

// The code is this build's constant and its key is stored from it, never read back: neither routine meets a
// code or key it does not know, so "E-Unknown compiler:" has no case here. The code comes back as a text of its
// own length, not in a text of the caller's that could be too short for six characters ("E-CMPILE not long
// enough"); the compiler line and the XXCP header pad it to six.
std::string_view qvccmp() { return compiler_code; }
void qvscmp() { compiler_code_key.copy(&letter(compiler_key), compiler_code_key.size()); }

// The result is one of the three words themselves, with the length of its own, not a text of the caller's
// whose length could be wrong ("E-LLEHA problem").
std::string_view qveha() {
  if (letter(echo_header_arrays) == 'l') return "local";
  return is_on(echo_header_arrays) ? "on" : "off";
}

void qvseha(std::string_view word, Status& status) {
  constexpr std::size_t longest_word = 5;
  if (word.size() > longest_word) return Routine("QVSEHA", status).internal_error("E-LEN(EHA) problem");
  if (same_text(word, "local")) {
    letter(echo_header_arrays) = 'l';
  } else if (same_text(word, "on") || same_text(word, "off")) {
    set_switch(echo_header_arrays, same_text(word, "on"));
  } else {
    Routine("QVSEHA", status).internal_error("E-Unexpected EHA");
  }
}

ConversionSetting qvclf() { return {letter(convert_binary_form) != 'n', letter(convert_binary_form) == 'Y'}; }
void qvsclf(bool convert, bool report) { letter(convert_binary_form) = !convert ? 'n' : report ? 'Y' : 'y'; }

ModeAndUnit qvsti() { return {letter(stored_input), integer(stored_input_unit)}; }

void qvssti(char mode, int unit, Status& status) {
  if (mode != 'u' && mode != 'a' && mode != 'n') {
    // An unknown mode is not stored: qvsti then never finds a letter it cannot read.
    return Routine("QVSSTI", status).internal_error("E-Unexpected ISSTI");
  }
  letter(stored_input) = mode;
  if (mode != 'n') integer(stored_input_unit) = unit;
}

// The LOG mode is 'n' from the start and only qvslog changes it, to 'l', 'b' or 'n': no other letter can be
// found here, so there is nothing to refuse (and the line writers need not ask what to do with one). The unit
// comes back in every mode: in 'n' it is the one last stored, which qvslog keeps when the LOG goes off, and
// the callers that only change the mode hand it back to qvslog as it is.
ModeAndUnit qvlog() { return {letter(log_mode), integer(log_unit)}; }

void qvslog(bool on, int unit, char mode, Status& status) {
  // Besides the mode and unit, the stop-signal watchdog is told which file is the LOG now (none when it is
  // off), since it writes its last message there when a signal ends the run.
  if (!on) {
    letter(log_mode) = 'n';
    note_log_file("");
    return;
  }
  integer(log_unit) = unit;
  if (mode != 'l' && mode != 'b') return Routine("QVSLOG", status).internal_error("E-Unexpected OUTCH");
  letter(log_mode) = mode;
  const Connection* const log = connection(unit);
  // The watchdog's copy of the name is memory of its own. Without it the watchdog knows no LOG and gives its
  // last message to the terminal alone; the LOG is set all the same, as callers take this as unable to fail.
  try {
    note_log_file(log != nullptr ? log->path() : "");
  } catch (const std::bad_alloc&) {
    note_log_file("");
  }
}

OptionalUnit qvsif() { return {is_on(storing_answers), integer(answers_unit)}; }
void qvssif(bool on, int unit) { set_optional_unit(storing_answers, answers_unit, on, unit); }
OptionalUnit qvrpt() { return {is_on(report_file), integer(report_unit)}; }
void qvsrpt(bool on, int unit) { set_optional_unit(report_file, report_unit, on, unit); }

void report_line(std::string_view line) {
  if (const OptionalUnit report = qvrpt(); report.on) qvtowe('f', report.unit, 'a', line);
}

}  // namespace yarv

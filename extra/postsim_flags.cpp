#include "extra/instruction_records.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// Checks that a flag of a table is 'y' or 'n'; `number_name` names the number in the report. Returns false
// after reporting a flag that is neither. The report's format is made on the heap, and the formatter leaves a
// refusal of its memory to its caller: without it the getter fails for want of memory, under its own trace,
// and the getter then returns at once (routine.failed), with no internal error after it.
bool checked_flag(char flag, int number, std::string_view number_name, const Routine& routine) {
  if (flag == 'y' || flag == 'n') return true;
  with_work_arrays(routine, [&] {
    qvto1(concat(R"(PSIMCH="%t", )", number_name, "=%i"), std::string(1, flag), number, routine.status());
  });
  return false;
}

// A number beyond the table, which no caller passes, reads as a flag that is neither y nor n and is reported as
// a fault, instead of reaching past the table.
char flag_of(const Array<char>& table, int number) { return number <= table.size() ? table(number) : '?'; }
int set_of(const Array<int>& table, int number) { return number <= table.size() ? table(number) : 0; }

}  // namespace

// Each getter gives back the flag as the table holds it, also when it is neither y nor n and the status
// holds the error.
char zbsstp(int set, Status& status) {
  const Routine routine("ZBSSTP", status);
  if (set <= 0) return 'n';
  const char flag = flag_of(dqinc5::stpostsim, set);
  if (!checked_flag(flag, set, "SETNO", routine) && !routine.failed()) {
    routine.internal_error("E-Invalid value for STPOSTSIM");
  }
  return flag;
}

char zbsssp(int subset, Status& status) {
  const Routine routine("ZBSSSP", status);
  if (subset <= 0) return 'n';
  const char flag = flag_of(dqinc5::sspostsim, subset);
  if (checked_flag(flag, subset, "SSNO", routine)) return flag;
  // The formatter refuses a call made once the status holds an error: when the first line could not be
  // written, the second is not tried.
  if (!status.failed()) {
    with_work_arrays(routine, [&] {
      qvto2("LitSetNo=%i, BigSetNo=%i", R"(\x)", " ", " ", set_of(dqinc5::ssltsn, subset),
            set_of(dqinc5::ssbgsn, subset), status);
    });
  }
  if (!routine.failed()) routine.internal_error("E-Invalid value for SSPOSTSIM");
  return flag;
}

char zbscsp(int coefficient, Status& status) {
  const Routine routine("ZBSCSP", status);
  if (coefficient <= 0) return 'n';
  const char flag = flag_of(dqinc1::cspostsim, coefficient);
  if (!checked_flag(flag, coefficient, "CSNO", routine) && !routine.failed()) {
    routine.internal_error("E-Invalid value for CSPOSTSIM");
  }
  return flag;
}

}  // namespace yarv

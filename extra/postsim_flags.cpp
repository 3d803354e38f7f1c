#include "extra/instruction_records.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// Checks that a flag of a table is 'y' or 'n'; `number_name` names the number in the report.
char checked_flag(char flag, int number, std::string_view number_name,
                  const Routine& routine) {
  if (flag == 'y' || flag == 'n') return flag;
  qvto1(concat(R"(PSIMCH="%t", )", number_name, "=%i"), std::string(1, flag), number, routine.status());
  return '\0';
}

// A number beyond the table, which no caller passes, reads as a flag that is neither y nor n and is reported as
// a fault, instead of reaching past the table.
char flag_of(const Array<char>& table, int number) { return number <= table.size() ? table(number) : '?'; }
int set_of(const Array<int>& table, int number) { return number <= table.size() ? table(number) : 0; }

}  // namespace

char zbsstp(int set, Status& status) {
  const Routine routine("ZBSSTP", status);
  if (set <= 0) return 'n';
  const char flag = checked_flag(flag_of(dqinc5::stpostsim, set), set, "SETNO", routine);
  if (flag == '\0') routine.internal_error("E-Invalid value for STPOSTSIM");
  return flag == '\0' ? 'n' : flag;
}

char zbsssp(int subset, Status& status) {
  const Routine routine("ZBSSSP", status);
  if (subset <= 0) return 'n';
  const char flag = checked_flag(flag_of(dqinc5::sspostsim, subset), subset, "SSNO", routine);
  if (flag != '\0') return flag;
  if (!status.failed()) {
    qvto2("LitSetNo=%i, BigSetNo=%i", R"(\x)", " ", " ", set_of(dqinc5::ssltsn, subset),
          set_of(dqinc5::ssbgsn, subset), status);
  }
  routine.internal_error("E-Invalid value for SSPOSTSIM");
  return 'n';
}

char zbscsp(int coefficient, Status& status) {
  const Routine routine("ZBSCSP", status);
  if (coefficient <= 0) return 'n';
  const char flag = checked_flag(flag_of(dqinc1::cspostsim, coefficient), coefficient, "CSNO", routine);
  if (flag == '\0') routine.internal_error("E-Invalid value for CSPOSTSIM");
  return flag == '\0' ? 'n' : flag;
}

}  // namespace yarv

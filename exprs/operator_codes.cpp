#include <array>

#include "exprs/rewriters.h"

namespace yarv {
namespace {

struct Precedence {
  std::string_view code;
  int value;
};

// By length, in the order of the lists of codes.
constexpr std::array<Precedence, 48> kPrecedences = {{
    {"^", 5},      {"/", 40},     {"*", 40},     {")", 100},    {"(", 102},    {"RN", 10},    {"VN", 10},
    {"RP", 20},    {"VP", 20},    {"SM", 40},    {"R-", 60},    {"V-", 60},    {"R+", 70},    {"V+", 70},
    {"LT", 72},    {"LE", 72},    {"EQ", 72},    {"NE", 72},    {"GT", 72},    {"GE", 72},    {"OR", 78},
    {":=", 113},   {"NOT", 74},   {"AND", 76},   {"ALL", 130},  {"EEQ", 140},  {"EFM", 140},  {"EUD", 140},
    {"BEQ", 150},  {"BFM", 150},  {"BUD", 150},  {"ECE", 80},   {"BCE", 90},   {"ESUM", 80},  {"RSUM", 90},
    {"VSUM", 90},  {"VSU(", 90},  {"EALL", 120}, {"MAXS", 90},  {"MINS", 90},  {"ECOND", 105}, {"BCOND", 106},
    {"EFARG", 111}, {"BFARG", 112}, {"RPROD", 88}, {"EPROD", 82}, {"EMAXS", 80}, {"EMINS", 80},
}};

}  // namespace

int zbprec(const OperatorCode& op, Status& status) {
  const Routine routine("ZBPREC", status);
  const std::size_t blank = op.view().find(' ');
  if (blank == 0 || blank == std::string_view::npos) {
    routine.internal_error(concat("E-Length error for '", op.view(), "'"));
    return -1000;
  }
  const std::string_view code = op.view().substr(0, blank);
  for (const Precedence& entry : kPrecedences) {
    if (entry.code == code) return entry.value;
  }
  routine.internal_error(concat("E-Unknown operator: ", op.view()));
  return -1000;
}

void zbpsop(std::span<const TokenWord> store, int p, int q, Status& status) {
  const Routine routine("ZBPSOP", status);
  const int count = q - p;
  if (zbstack::tpoesk + count > zbstack::mmoesk) {
    zbstack::zbaoek("d", 2 * (zbstack::tpoesk + count), zbstack::tpoesk + count, status);
    if (routine.failed()) return;
  }
  for (int word = 1; word <= count; ++word) {
    zbstack::oesk.at(zbstack::tpoesk + word) = store[static_cast<std::size_t>(p + word - 2)];
  }
  zbstack::tpoesk += count;
  zbstack::oelsk.at(zbstack::tpopsk) = count;
}

}  // namespace yarv

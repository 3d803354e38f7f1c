#include "statements/internal/transfer.h"

namespace yarv {
namespace {

bool read_covers_same_part(int read, const DataStatement& statement) {
  for (std::size_t k = 0; k < kMaxArguments; ++k) {
    const int key = statement.elements[k] != 0 ? -statement.elements[k] : statement.range_sets[k];
    if (dqinc1::rdarg(read, k + 1) != key) return false;
  }
  return true;
}

// The long name of the header from which an earlier statement read the same values; blank without one.
std::string long_name_as_read(const DataStatement& statement) {
  int read = 0;
  for (int ig = 1; ig < statement.ig; ++ig) {
    if (dqinc5::igtp(ig) != "rd") continue;
    const int file = dqinc1::rdfln(++read);
    if (file >= 1 && dqinc1::rdinit(read) == 'y' && dqinc5::flfm(file) == 'h' &&
        dqinc1::rdcsn(read) == statement.number && read_covers_same_part(read, statement) &&
        !dqinc1::rdlnm(read).blank()) {
      return dqinc1::rdlnm(read).str();
    }
  }
  return {};
}

std::string default_long_name(const DataStatement& statement) {
  if (statement.cstp == 's')
    return concat("Set ", trimmed(statement.short_name()), " ", dqinc5::stlb(-statement.number));
  if (const auto& mapping = statement.mapping) {
    return mapping_long_name({mapping->name, {}, mapping->domain, mapping->codomain}, run_set_tables());
  }
  if (statement.array_kind == ArrayKind::coefficient) {
    if (std::string as_read = long_name_as_read(statement); !as_read.empty()) return as_read;
  }
  const std::string_view label = describe_array(statement.array_kind, statement.number).label;
  if (statement.actp == 's' && !is_blank(label)) return std::string(label);
  // A statement has at most seven arguments, its record being refused as damaged when it is read otherwise
  // ("E - MMIND problem"), so their number needs no check here.
  const std::size_t narg = statement.sets.size();
  // Two routines disagree here: the default long name of a write shows a fixed element by its bare name,
  // X(COM:e1), the writer of argument texts puts an element name between double quotes, X(COM:"e1"). We
  // follow the writer of argument texts, which makes the text: an element then reads apart from a set of the
  // same name, as in every other heading of the program.
  const std::string arguments =
      narg == 0 ? ""
                : qvses2(std::span(statement.range_sets).first(narg),
                         std::span(statement.elements).first(narg), run_set_tables(), ':');
  return concat(statement.cvname.trimmed(), arguments, " ", label);
}

}  // namespace

std::string long_name_of_write(const DataStatement& statement) {
  if (statement.updmod) {
    const FixedText<70>& as_read = dqinc1::rdlnm(statement.readno);
    return as_read.blank() ? FixedText<70>(dqinc1::cslb(statement.number)).str() : as_read.str();
  }
  return statement.long_name ? *statement.long_name : FixedText<70>(default_long_name(statement)).str();
}

}  // namespace yarv

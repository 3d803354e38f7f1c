#include "extra/mapping_reads.h"

#include <span>

#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// An entry of a table, or a zero value for a number outside it. The mapping is the coefficient that the caller's
// read names and the range set one of the statement's checked arguments, so each is in range; a faulty one reads
// as zero here (no domain, no set name) rather than past the end of the table.
template <class Table>
auto entry(const Table& table, std::int64_t number) -> std::remove_cvref_t<decltype(table(1))> {
  return number >= 1 && number <= table.size() ? table(number) : std::remove_cvref_t<decltype(table(1))>{};
}

}  // namespace

void write_mapping_read(const MappingRead& read, const InstructionDescription& s, const WalkedArguments& walked,
                        int unit, Status& status) {
  const Routine routine("ZBCD3T", status);
  const int domain = entry(dqinc1::csmpdm, read.coefficient);
  const int codomain = entry(dqinc1::csmpcd, read.coefficient);
  int range_set = domain;
  char range_kind = ' ';
  FixedText<12> range_name;
  std::span<const int> maps;  // the statement's own list, not a copy, which would need memory of its own
  if (s.form == 'S') {
    range_set = s.range_sets[0];
    range_kind = entry(dqinc5::sttp, range_set);
    range_name = entry(dqinc5::stnm, range_set);
    maps = s.subset_maps;
    if (std::ssize(maps) > kMostMappingSubsetMaps) {
      qvto2(R"(\n At present subset nesting level when reading a mapping)",
            R"(\n  BY_ELEMENTS is at most %i. Read of values of %t for)", entry(dqinc1::csnam, read.coefficient).view(),
            " ", kMostMappingSubsetMaps, 0, status);
      qvto2(R"(   argument values in the set %t requires %i subset maps.)",
            R"(\n  Cannot read this - suggest adding subset statements \n%s)", range_name.view(),
            "to reduce number of subset maps.", std::ssize(maps), 0, status);
      if (routine.failed()) return;
      return routine.fail("E-Too many set mappings");
    }
  } else if (s.form == 'c') {
    if (walked.arguments.size() != 1) return routine.internal_error("E-Unexpected NIE for read mapping by elements");
    const char kind = walked.arguments[0].kind;
    if (kind == 'i') {
      // An index argument has passed the argument checks only when it is on the index stack, so the stack has a
      // first entry; an empty one, from a faulty caller, has none that is the domain.
      if (walked.active.empty() || walked.active[0].set != domain) {
        return routine.internal_error("E-Unexpected STNISK(1) map by elements");
      }
    } else if (kind == 'e') {
      range_kind = 'e';
    } else {
      return routine.internal_error({"E-Unexpected INEL(1) map by elements: ", std::string(1, kind)});
    }
  } else if (s.form != 's') {
    return routine.internal_error({"E-Unexpected ACTP for reading mapping: ", std::string(1, s.form)});
  }
  if (!OutputRecord().text("    me").write(unit, routine)) return;
  const OutputRecord record = OutputRecord()
                                  .text("    ")
                                  .integer(read.file)
                                  .text(read.header.view(), 4)
                                  .integer(domain)
                                  .integer(codomain)
                                  .integer(read.coefficient)
                                  .integer(static_cast<int>(maps.size()))
                                  .integers(maps)
                                  .integer(range_set)
                                  .text(std::string(1, range_kind))
                                  .text(range_name.view(), 12)
                                  .text(read.element.view(), 12);
  if (!record.write(unit, routine)) return;
}

}  // namespace yarv

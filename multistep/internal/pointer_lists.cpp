#include "multistep/internal/pointer_lists.h"

#include <numeric>

#include "files/files.h"
#include "frame/common/zgmemwf.h"
#include "modeldesc/modeldesc.h"

namespace yarv::multistep {
namespace {

constexpr std::string_view kUnitDescription = "CNDWKU";

int open_cnd_file(std::string_view status_word, const Routine& routine) {
  const int unit = new_unit(kUnitDescription, routine.status());
  if (routine.failed()) return 0;
  if (!opflpn(unit, zgmemwf::cndwkfil, status_word, "unformatted", routine.status())) {
    int freed = unit;
    qvunit("end", freed, routine.status());
    if (!routine.failed()) routine.fail("E-Unable to open CND Work file");
    return 0;
  }
  return unit;
}

}  // namespace

HeaderEchoOff::HeaderEchoOff(Status& status) : saved_(trimmed(qveha())), status_(status) {
  qvseha("off", status_);
}

// The echo is restored even after an error.
HeaderEchoOff::~HeaderEchoOff() {
  Status own;
  qvseha(saved_, status_.failed() ? own : status_);
}

std::int64_t PointerList::total() const { return std::accumulate(counts.begin(), counts.end(), std::int64_t{0}); }

std::string list_header(std::string_view header) {
  std::string name{FixedText<4>(header).view()};
  name[3] = 'L';
  return name;
}

void write_pointer_list(int unit, std::string_view header, std::string_view long_name, const PointerList& pointers,
                        Status& status) {
  const Routine routine("WRPTR", status);
  const std::string second = list_header(header);
  if (icceq2(second, header)) return routine.internal_error("E-Headers must not agree");
  const int n = static_cast<int>(pointers.counts.size());
  const int entries = static_cast<int>(pointers.list.size());
  putiv(unit, header, pointers.counts, 1, {n, 1}, long_name, status);
  if (routine.failed()) return;
  const std::vector<int> padded = entries > 0 ? pointers.list : std::vector<int>{0};
  putiv(unit, second, padded, 1, {entries, 1}, concat("LIST for ", long_name), status);
  routine.trace();
}

PointerList read_pointer_list(int unit, std::string_view header, Status& status) {
  const Routine routine("RPTRD", status);
  PointerList pointers;
  const int numbvc = dqinc1::numbvc;
  pointers.counts.assign(static_cast<std::size_t>(std::max(numbvc, 1)), 0);
  const MatrixRead counts = getivn(unit, header, pointers.counts, 1, status);
  if (routine.failed()) return {};
  if (std::int64_t{counts.size.rows} * counts.size.columns != numbvc) {
    routine.fail(concat("E-Unexpected size of header ", trimmed(header)));
    return {};
  }
  pointers.counts.resize(static_cast<std::size_t>(numbvc));
  std::int64_t expected = 0;
  for (int b = 1; b <= numbvc; ++b) {
    const int count = pointers.counts[static_cast<std::size_t>(b - 1)];
    if (count < 0 || count > dqinc1::bvcncp(b)) {
      routine.fail(concat("E-Unexpected count in header ", trimmed(header)));
      return {};
    }
    if (count < dqinc1::bvcncp(b)) expected += count;
  }
  pointers.list.assign(static_cast<std::size_t>(std::max<std::int64_t>(expected, 1)), 0);
  const MatrixRead list = getivn(unit, list_header(header), pointers.list, 1, status);
  if (routine.failed()) return {};
  if (std::int64_t{list.size.rows} * list.size.columns != expected) {
    routine.fail(concat("E-Unexpected size of header ", list_header(header)));
    return {};
  }
  pointers.list.resize(static_cast<std::size_t>(expected));
  // Within each variable the component numbers must lie in it and increase.
  std::size_t next = 0;
  for (int b = 1; b <= numbvc; ++b) {
    const int count = pointers.counts[static_cast<std::size_t>(b - 1)];
    if (count == dqinc1::bvcncp(b)) continue;
    for (int k = 0; k < count; ++k, ++next) {
      const int component = pointers.list[next];
      const bool increasing = k == 0 || component > pointers.list[next - 1];
      if (component < 1 || component > dqinc1::bvcncp(b) || !increasing) {
        routine.fail(concat("E-Unexpected component in header ", list_header(header)));
        return {};
      }
    }
  }
  return pointers;
}

PointerList read_cnd_list(std::string_view header, int entries, Status& status) {
  const Routine routine("RDCNDL", status);
  if (!zgmemwf::iscndwkfil) {
    routine.internal_error("E-Expect ISCNDWKFIL to be true");
    return {};
  }
  // Read for every column of every subinterval: neither the opening nor the reads are echoed.
  const HeaderEchoOff echo_off(status);
  const bool opening_echo = qvefo();
  qvsefo(false);
  const int unit = open_cnd_file("old", routine);
  qvsefo(opening_echo);
  if (routine.failed()) return {};
  PointerList pointers = read_pointer_list(unit, header, status);
  close_and_free(unit, "keep", status);
  if (routine.failed()) return {};
  if (std::ssize(pointers.list) != entries) {
    routine.internal_error(concat("E-", trimmed(header), " entries differ from their count"));
    return {};
  }
  return pointers;
}

void write_cnd_file(const PointerList& retained, const PointerList* xac_retained, Status& status) {
  const Routine routine("WRCNDF", status);
  const HeaderEchoOff echo_off(status);
  const int unit = open_cnd_file("new", routine);
  if (routine.failed()) return;
  write_pointer_list(unit, "CMND", " ", retained, status);
  if (xac_retained != nullptr) write_pointer_list(unit, "SLXR", " ", *xac_retained, status);
  close_and_free(unit, "keep", status);
  if (routine.failed()) return;
  zgmemwf::iscndwkfil = true;
  zgmemwf::slxoncndwk = xac_retained != nullptr;
}

std::vector<int> component_flags(const PointerList& pointers) {
  std::vector<int> flags;
  std::size_t next = 0;
  for (int b = 1; b <= dqinc1::numbvc; ++b) {
    const int components = dqinc1::bvcncp(b);
    const int count = pointers.counts.at(static_cast<std::size_t>(b - 1));
    const std::size_t first = flags.size();
    flags.resize(first + static_cast<std::size_t>(components), count == components ? 1 : 0);
    if (count == components) continue;
    for (int k = 0; k < count; ++k) flags[first + static_cast<std::size_t>(pointers.list.at(next++) - 1)] = 1;
  }
  return flags;
}

}  // namespace yarv::multistep

#include "multistep/internal/pointer_lists.h"

#include <new>
#include <numeric>
#include <utility>

#include "closure/closure.h"
#include "files/files.h"
#include "frame/common/zgmemwf.h"
#include "modeldesc/modeldesc.h"

namespace yarv::multistep {
namespace {

constexpr std::string_view kUnitDescription = "CNDWKU";

int open_cnd_file(std::string_view status_word, const Routine& routine) {
  const int unit = new_unit(kUnitDescription, routine.status());
  if (routine.failed()) return 0;
  bool opened = false;
  {
    const WorkFileOpenings work;
    opened = opflpn(unit, zgmemwf::cndwkfil, status_word, "unformatted", routine.status());
  }
  if (!opened) {
    int freed = unit;
    qvunit("end", freed, routine.status());
    if (!routine.failed()) routine.fail("E-Unable to open CND Work file");
    return 0;
  }
  return unit;
}

// The components of the condensed and backsolved variables, and the most of them that one variable has (at
// least 1).
struct ComponentCounts {
  std::int64_t components = 0;
  int largest = 1;
};
ComponentCounts component_counts() {
  ComponentCounts counts;
  for (const int size : dqinc1::bvcncp.slice(1, dqinc1::numbvc)) {
    counts.components += size;
    counts.largest = std::max(counts.largest, size);
  }
  return counts;
}

}  // namespace

HeaderEchoOff::HeaderEchoOff(Status& status) : saved_(trimmed(qveha())), status_(status) {
  qvseha("off", status_);
}

HeaderEchoOff::~HeaderEchoOff() {
  if (!status_.failed()) qvseha(saved_, status_);
}

std::int64_t PointerList::total() const { return std::accumulate(counts.begin(), counts.end(), std::int64_t{0}); }

std::string list_header(std::string_view header) { return list_header_name(header); }

void write_pointer_list(int unit, std::string_view header, std::string_view long_name, const PointerList& pointers,
                        Status& status) {
  write_pointer_list(unit, "ha", header, long_name, pointers, status);
}

void write_pointer_list(int unit, std::string_view write_type, std::string_view header, std::string_view long_name,
                        const PointerList& pointers, Status& status) {
  const std::vector<int> padded = pointers.list.empty() ? std::vector<int>{0} : pointers.list;
  wrptr(unit, header, write_type, long_name, static_cast<int>(pointers.counts.size()), pointers.counts,
        static_cast<int>(pointers.list.size()), padded, status);
}

PointerList read_pointer_list(int unit, std::string_view header, const Routine& routine, int room,
                              PointerList* storage) {
  Status& status = routine.status();
  const int numbvc = dqinc1::numbvc;
  PointerList pointers;
  if (storage != nullptr) pointers = std::move(*storage);
  pointers.counts.assign(static_cast<std::size_t>(std::max(numbvc, 1)), 0);
  const std::int64_t components = component_counts().components;
  pointers.list.assign(static_cast<std::size_t>(room > 0 ? room : std::max<std::int64_t>(components, 1)), 0);
  int entries = 0;
  rptrd(unit, header, "ha", numbvc, dqinc1::bvcncp.slice(1, std::max(numbvc, 1)), pointers.counts, entries,
        pointers.list, "DSLXLST", status);
  if (routine.failed()) return {};
  pointers.counts.resize(static_cast<std::size_t>(numbvc));
  pointers.list.resize(static_cast<std::size_t>(entries));
  return pointers;
}

PointerList read_cnd_list(std::string_view header, int entries, std::string_view count_failure,
                          const Routine& routine, int room, PointerList* storage) {
  Status& status = routine.status();
  // Unless the caller brings it in `storage`, the file is opened before the room for the counts and the list
  // is taken: that room is taken by read_pointer_list, the reader of every pointer list, once its file is
  // open. A lack of memory still ends as the caller's own allocation failure with the unit given back, as it
  // would if the room came first.
  const int unit = open_cnd_file("old", routine);
  if (routine.failed()) return {};
  PointerList pointers;
  try {
    pointers = read_pointer_list(unit, header, routine, room, storage);
  } catch (const std::bad_alloc&) {
    // No room for the list: the unit goes back, and the failed allocation is the caller's own error.
    Status closing;
    close_and_free(unit, "keep", closing);
    qvaerr(iostat::allocation_failed, status);
    routine.fail_as_reported();
    return {};
  }
  if (status.failed()) {
    Status closing;
    close_and_free(unit, "keep", closing);
    return {};
  }
  // The file is closed and its unit given back before the count is checked, so that a list of another length,
  // which ends the run, leaves no unit taken and no file open.
  close_and_free(unit, "keep", status);
  if (routine.failed()) return {};
  if (std::ssize(pointers.list) != entries) {
    routine.internal_error(count_failure);
    return {};
  }
  return pointers;
}

void write_cnd_file(const PointerList& retained, const PointerList* xac_retained, const Routine& routine) {
  Status& status = routine.status();
  // Written without the echo of headers, as the top of the Solution file that it belongs to: the file is the
  // run's own record of two lists, not activity to report header by header. Its opening is still echoed.
  const HeaderEchoOff echo_off(status);
  const int unit = open_cnd_file("new", routine);
  if (routine.failed()) return;
  write_pointer_list(unit, "CMND", " ", retained, status);
  if (xac_retained != nullptr && !status.failed()) write_pointer_list(unit, "SLXR", " ", *xac_retained, status);
  close_and_free(unit, "keep", status);
  if (routine.failed()) return;
  zgmemwf::iscndwkfil = true;
  zgmemwf::slxoncndwk = xac_retained != nullptr;
}

std::vector<int> component_flags(const PointerList& pointers, const Routine& routine, RetainedRoom* room) {
  Status& status = routine.status();
  const int numbvc = dqinc1::numbvc;
  const std::span<const int> sizes = dqinc1::bvcncp.slice(1, numbvc);
  const auto [components, largest] = component_counts();
  // Taken as work vectors, so that a lack of memory for them is the calling routine's own failure. They are
  // sized to what the walk needs rather than to MBNCOL and MMCOMP: every component and the largest variable,
  // for which a run that writes results has room in those too, so the marking's capacity checks cannot fail
  // here with either.
  std::vector<int> flags;
  std::vector<int> work;
  if (room != nullptr) {
    flags = std::move(room->flags);
    work = std::move(room->work);
  }
  if (!make_work_vector(routine, flags, std::max<std::int64_t>(components, 1))) return {};
  if (!make_work_vector(routine, work, largest)) return {};
  // The list is passed as it stands, not copied, so that marking needs no memory beyond the two work vectors.
  static constexpr std::array<int, 1> none{0};
  const std::span<const int> list = pointers.list.empty() ? std::span<const int>(none) : pointers.list;
  const MembershipFlags marked = sbset(numbvc, sizes, sizes, none, pointers.counts, list, flags, work, status);
  if (routine.failed()) return {};
  if (marked.written != components || marked.ones != pointers.total()) {
    routine.internal_error("E-Check after SBSET failed");
    return {};
  }
  flags.resize(static_cast<std::size_t>(components));
  return flags;
}

RetainedRoom::Sizes RetainedRoom::sizes() {
  const auto [components, largest] = component_counts();
  return {.counts = std::max(dqinc1::numbvc, 1),
          .list = std::max<std::int64_t>(components, 1),
          .flags = std::max<std::int64_t>(components, 1),
          .work = largest};
}

std::optional<RetainedComponents> read_retained_components(const Routine& routine, RetainedRoom* room) {
  RetainedComponents retained;
  // This run wrote the CMND list on the CND work file and set TCNLST to its length (solution_file_top.cpp):
  // another length read back is a fault of the program. The list is read into room for every component rather
  // than for TCNLST entries, so that a longer list too reaches that count check and is reported as the internal
  // error it is, instead of being refused for want of room as a damaged file.
  retained.list =
      read_cnd_list("CMND", dqinc5::tcnlst, "E-TCNLST problem", routine, 0, room ? &room->list : nullptr);
  if (routine.failed()) return std::nullopt;
  // The columns are packed with one flag per component of the results vector: a walk of sbset that did not
  // cover TBCOL components, or marked other than the listed ones, would pack another count, so it is stopped
  // here as a fault of the program before anything is written.
  retained.flags = component_flags(retained.list, routine, room);
  if (routine.failed()) return std::nullopt;
  if (std::ssize(retained.flags) != dqinc5::tbcol) {
    routine.internal_error("E-Check after SBSET failed");
    return std::nullopt;
  }
  return retained;
}

}  // namespace yarv::multistep

// Pointer lists of the condensed and backsolved variables on Header Array files, and the CND Work file that
// keeps two of them for the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv::multistep {

// Keeps the echo of Header Array activity off for its lifetime, then restores what it was. A failure, which ends
// the run, leaves the echo off.
class HeaderEchoOff {
 public:
  explicit HeaderEchoOff(Status& status);
  ~HeaderEchoOff();
  HeaderEchoOff(const HeaderEchoOff&) = delete;
  HeaderEchoOff& operator=(const HeaderEchoOff&) = delete;

 private:
  std::string saved_;
  Status& status_;
};

// Per variable the number of its components in a class; the component numbers only of the variables that
// have some but not all of their components in it.
struct PointerList {
  std::vector<int> counts;
  std::vector<int> list;

  // The number of components in the class.
  std::int64_t total() const;
};

// The header of the list that belongs to the header of the counts.
std::string list_header(std::string_view header);

// Writes the pair "header" (counts) and its list header in the Header Array form, or in the write type given.
void write_pointer_list(int unit, std::string_view header, std::string_view long_name, const PointerList& pointers,
                        Status& status);
void write_pointer_list(int unit, std::string_view write_type, std::string_view header, std::string_view long_name,
                        const PointerList& pointers, Status& status);

// These are steps of the routine that calls them: a failure is traced under that routine's name.

// Reads the pair "header" for the NUMBVC condensed and backsolved variables, checking every count against the
// variable's number of components and every list entry.
// A `room` above 0 is the most list entries taken; more on the file are refused as the file's fault. With
// `storage`, the counts and the list are read into its vectors, which take no more memory when their
// capacities hold NUMBVC counts and `room` entries (every component when `room` is 0).
PointerList read_pointer_list(int unit, std::string_view header, const Routine& routine, int room = 0,
                              PointerList* storage = nullptr);

// Reads one pair from the CND Work file, whose opening and headers are echoed as those of any other file; the
// number of list entries must be `entries`, else the internal error `count_failure`. A file that cannot be
// opened is "E-Unable to open CND Work file"; the readers of the XAC-retained list check first that the file
// and that list have been written in this run.
PointerList read_cnd_list(std::string_view header, int entries, std::string_view count_failure,
                          const Routine& routine, int room = 0, PointerList* storage = nullptr);

// Writes the pairs of the CND Work file afresh.
void write_cnd_file(const PointerList& retained, const PointerList* xac_retained, const Routine& routine);

// One flag per component of the results vector, 1 for a component in the class. With `room`, the flags and
// the work of the marking are made in its vectors, which take no more memory when their capacities hold
// RetainedRoom::sizes().
struct RetainedRoom;
std::vector<int> component_flags(const PointerList& pointers, const Routine& routine,
                                 RetainedRoom* room = nullptr);

// The cumulatively-retained components: the CMND list of the CND Work file, and their flags over the results
// vector (TBCOL of them). Nothing when either failed; a CMND list whose entries differ from their count is
// then "E-TCNLST problem".
struct RetainedComponents {
  PointerList list;
  std::vector<int> flags;
};

// The memory that reading the retained components takes for its arrays, for a caller that takes it beforehand
// and names each array in the report of a lack of memory for it: the counts and the list of CMND, the flags
// over the components and the work of the marking.
struct RetainedRoom {
  PointerList list;
  std::vector<int> flags;
  std::vector<int> work;

  struct Sizes {
    std::int64_t counts, list, flags, work;
  };
  static Sizes sizes();
};

// Without `room` the arrays are taken as they are reached; with it they are made in its vectors.
std::optional<RetainedComponents> read_retained_components(const Routine& routine,
                                                           RetainedRoom* room = nullptr);

}  // namespace yarv::multistep

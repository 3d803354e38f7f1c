#include "statements/value_writer.h"

#include <algorithm>
#include <vector>

#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "statements/internal/array_lookup.h"
#include "textio/textio.h"

namespace yarv {
namespace {

constexpr std::size_t kLongNameLength = 70;

bool is_array_destination(WriteTo write_to) {
  return write_to == WriteTo::arr_gaps || write_to == WriteTo::arr_nogaps;
}

std::string_view destination_name(WriteTo write_to) {
  constexpr std::array<std::string_view, 6> names{"har", "ter", "txt", "dsp", "arr-gaps", "arr-nogaps"};
  return names[static_cast<std::size_t>(write_to)];
}

template <class T>
std::span<T> pool_from(Array<T>& pool, int start) {
  return pool.slice(start, std::max<std::int64_t>(pool.size() - start + 1, 0));
}

// One call of zgwcvva, for a number that is in its table.
class ValueWriter {
 public:
  ValueWriter(const ValueWrite& request, const Routine& routine)
      : request_(request),
        routine_(routine),
        status_(routine.status()),
        variable_(request.kind == ArrayKind::variable),
        array_(describe_array(request.kind, request.number)),
        unit_(request.write_to == WriteTo::ter ? 0 : request.unit) {}

  void run() {
    check_request();
    if (!status_.failed()) select();
    if (!status_.failed()) check_start_position();
    if (status_.failed()) return;
    // An integer coefficient asked for in an array of reals is converted as if IntegersAsReals were set: taking
    // the integer way there would copy nothing and still report success, leaving the caller's array as it was.
    const bool as_integers =
        array_.integer && !request_.integers_as_reals && !is_array_destination(request_.write_to);
    // An integer coefficient that cannot be written is refused before its values are looked for.
    if (as_integers && !integers_can_be_written()) return;
    const ModelArray values =
        request_.pooled ? pooled_values()
                        : current_array(request_.kind, request_.number, request_.updated_values, routine_);
    if (status_.failed()) return;
    if (!array_.integer) return write_reals(values.reals);
    if (!as_integers) return write_as_reals(values.integers);
    write_integers(values.integers);
  }

 private:
  void give_up() const {
    routine_.say(variable_ ? R"( Unable to write variable "%t". CSVCNO=%i in ZGWCVV)"
                           : R"( Unable to write coefficient "%t". CSNO=%i in ZGWCVV)",
                 array_.name, request_.number);
    if (!routine_.failed()) routine_.internal_error("E-Unable to write in ZGWCVVA");
  }

  void check_request() const {
    const WriteTo write_to = request_.write_to;
    if (variable_ && !in_condensed_model(request_.number)) {
      routine_.say(
          R"( Variable %t number %i has been subbed out or omitted\n    so cannot write its values.)",
          array_.name, request_.number);
      give_up();
    } else if (write_to == WriteTo::arr_nogaps && request_.selection == nullptr) {
      routine_.internal_error("E-Expect UseArgInfo true in arr-nogaps case");
    } else if (request_.updated_values && (variable_ || !has_updated_values(request_.number))) {
      routine_.internal_error("E-Invalid call with WriteUpdatedValues true");
    } else if (request_.selection != nullptr && write_to != WriteTo::har && !is_array_destination(write_to)) {
      routine_.internal_error(
          concat("E-Set/Elt arguments not allowed when WriteTo=", destination_name(write_to)));
    }
  }

  void select() {
    sets_ = padded_sets(array_.sets);
    block_.counts = sizes_of_sets(array_.sets);
    block_.dims = at_least_one(block_.counts);
    if (request_.selection == nullptr) return;
    // Every argument is checked before the subset chain of the first one is looked for.
    for (std::size_t k = 0; k < array_.sets.size() && !status_.failed(); ++k) check_argument(k);
    for (std::size_t k = 0; k < array_.sets.size() && !status_.failed(); ++k) select_argument(k);
  }

  // A set number beyond the set table is refused as well as one below 1: the tables of the set are read
  // below. An element number is not compared with the size of the set; the writers refuse an element
  // outside the array.
  void check_argument(std::size_t k) {
    const Selection& selection = *request_.selection;
    const int set = sets_[k] = selection.arg_set_no[k];
    const int element = elements_[k] = selection.elt_no[k];
    if (element == 0) {
      if (!is_set_number(set)) routine_.internal_error("E-Invalid input ArgSetNo information");
    } else if (!is_set_number(set) || element < 0) {
      routine_.internal_error("E-Invalid input ArgSet/EltNo information");
    }
  }

  void select_argument(std::size_t k) {
    const Selection& selection = *request_.selection;
    const int set = sets_[k];
    if (const int element = elements_[k]; element != 0) {
      block_.starts[k] = element;
      block_.counts[k] = 1;
      return;
    }
    const auto chain =
        zbsmis(set, array_.sets[k], selection.skip_postsim_subsets, selection.num_subsets_known);
    if (!chain) {
      routine_.say("LocalArgSetNo(i)=%i, FullArgSetNo(i)=%i", set, array_.sets[k]);
      if (!routine_.failed()) routine_.internal_error("E-Not a subset");
      return;
    }
    block_.counts[k] = dqinc5::ssz(set);
    chain_lengths_[k] = static_cast<int>(chain->size()) * (dqinc5::sttp(set) == 'n' ? 1 : -1);
    chains_.insert(chains_.end(), chain->begin(), chain->end());
    check_chain_room(std::ssize(chains_), kMaxSubsetMaps, "DSSDECN local to ZGWCVVA", status_);
    routine_.trace();
  }

  void check_start_position() const {
    if (variable_ ? dqinc1::vcwkst(request_.number) >= 1
                  : !request_.pooled || dqinc1::cswkst(request_.number) >= 1) {
      return;
    }
    routine_.say(variable_ ? " VCWKST not set up" : " CSWKST not set up");
    give_up();
  }

  ModelArray pooled_values() const {
    const int number = request_.number;
    ModelArray view;
    if (variable_) {
      view.reals = pool_from(simres0::simres, dqinc1::vcwkst(number));
    } else if (request_.updated_values) {
      view.reals = pool_from(dqinc7::ucmem, dqinc1::ucwkst(number));
    } else if (const bool postsim = dqinc1::cspostsim(number) == 'y'; array_.integer) {
      view.integers = pool_from(postsim ? psimmod2::icmemps : dqinc4::icmem, dqinc1::cswkst(number));
    } else {
      view.reals = pool_from(postsim ? psimmod2::rcmemps : dqinc4::rcmem, dqinc1::cswkst(number));
    }
    return view;
  }

  std::string_view short_name() const { return array_.name.substr(0, 12); }

  std::string long_name() const {
    if (same_text(request_.long_name, "%none%")) return {};
    if (!is_blank(request_.long_name)) return padded(request_.long_name, kLongNameLength);
    if (!variable_) return std::string(array_.name);
    std::string text = padded(concat(trimmed(array_.name), " #", array_.label), kLongNameLength);
    text[std::min(trimmed(text).size(), kLongNameLength - 1)] = '#';
    return text;
  }

  SubsetMaps maps() const { return run_subset_maps(chain_lengths_, chains_); }

  ArrayLabels labels() const {
    ArrayLabels labels{.coefficient = std::string(trimmed(short_name()))};
    for (std::size_t k = 0; k < array_.sets.size(); ++k) {
      const int element = elements_[k];
      const int set = element > 0 ? array_.sets[k] : sets_[k];
      labels.arguments.push_back({dqinc5::stnm(set).str(), element > 0 ? 'e' : dqinc5::stelst(set), element,
                                  dqinc5::elad(set) + std::max(element - 1, 0)});
    }
    labels.set_element_store(dqinc3::stel);
    return labels;
  }

  TextArrayRequest text_request() const {
    return {.action = 'w',
            .unit = unit_,
            .ndim = array_.narg(),
            .block = block_,
            .record_length = machine::mxrecl,
            .element_names = true,
            .name = short_name(),
            .sets = sets_,
            .tables = run_set_tables()};
  }

  void display(NamedValues values) const {
    values.dims = block_.dims;
    values.name = array_.name;
    values.narg = array_.narg();
    values.sets = sets_;
    zgdsp(unit_, values, {.counts = block_.counts, .full_sizes = block_.counts, .range_sets = sets_},
          run_set_tables(), status_);
  }

  void write_real_text(std::span<float> values) const {
    if (request_.comment_lines) {
      zghwct(unit_, {.name = array_.name, .narg = array_.narg(), .counts = block_.counts, .sets = sets_},
             run_set_tables(), status_);
      if (routine_.failed()) return;
    }
    TextArrayRequest text = text_request();
    const bool written = rwr7tx(text, values, status_);
    if (!routine_.failed() && !written) routine_.fail("E-Stop because of RWR7TX error");
  }

  void write_reals(std::span<float> values) const {
    const RealSelection selected{values, block_, maps()};
    switch (request_.write_to) {
      case WriteTo::har: {
        const ArrayLabels header_labels = labels();
        put7ress(unit_, padded(request_.header, 4), selected, &header_labels, long_name(), dqinc1::echo1,
                 status_);
        break;
      }
      case WriteTo::arr_gaps:
        put7ress(selected, {request_.out_array, 1, CopyStyle::gaps, block_.dims}, status_);
        break;
      case WriteTo::arr_nogaps: put7ress(selected, {request_.out_array}, status_); break;
      case WriteTo::dsp: display({.type = 'r', .reals = values}); break;
      case WriteTo::ter:
      case WriteTo::txt: return write_real_text(values);
    }
    routine_.trace();
  }

  void write_as_reals(std::span<const int> values) const {
    Array<float> reals;
    // A pooled view runs to the end of its pool: only the item's own values are converted, and never more than
    // the pool holds.
    const std::int64_t count = std::min(value_count(sizes_of_sets(array_.sets)), std::ssize(values));
    if (!allocate_work(reals, count, routine_)) return;
    std::transform(values.begin(), values.begin() + count, reals.begin(),
                   [](int value) { return static_cast<float>(value); });
    write_reals(reals);
  }

  // The integer header writer knows only two dimensions and no subset chains. The whole array goes to it as
  // it stands, declared by its full sizes, without a copy. A part is gathered first and written as a matrix
  // of the counts, so that just the part asked for is written, rather than values from the wrong places.
  void write_integer_header(std::span<int> values) const {
    const MatrixSize counts{block_.counts[0], block_.counts[1]};
    if (request_.selection == nullptr) {
      putim(unit_, padded(request_.header, 4), values, {block_.dims[0], block_.dims[1]}, counts, long_name(),
            status_);
      return routine_.trace();
    }
    Array<int> selected;
    if (!allocate_work(selected, value_count(block_.counts), routine_)) return;
    zgtiss('f', selected, "DIWALOC", values, block_, maps(), status_);
    if (!status_.failed()) {
      putim(unit_, padded(request_.header, 4), selected, {std::max(counts.rows, 1), std::max(counts.columns, 1)},
            counts, long_name(), status_);
    }
    routine_.trace();
  }

  bool integers_can_be_written() const {
    if (array_.narg() > 2 && request_.write_to != WriteTo::dsp) {
      routine_.say(R"( Can only write integer coefficients\x upto 2 dimensions - this coefficient has %i.)",
                   array_.narg());
      give_up();
      return false;
    }
    if (dqinc1::csow(request_.number)) {
      routine_.internal_error("E-Integers should be in memory");
      return false;
    }
    return true;
  }

  void write_integers(std::span<int> values) const {
    if (request_.write_to == WriteTo::har) return write_integer_header(values);
    if (request_.write_to == WriteTo::dsp) {
      display({.type = 'i', .integers = values});
      return routine_.trace();
    }
    TextArrayRequest text = text_request();
    const bool written = rwi2tx(text, values, status_);
    // The integer writer also says whether it wrote; a write that did not happen is not let pass as done.
    if (!routine_.failed() && !written) routine_.fail("E-Stop because of RWI2TX error");
  }

  const ValueWrite& request_;
  const Routine& routine_;
  Status& status_;
  const bool variable_;
  const ArrayDescription array_;
  const int unit_;

  // The selected part: per argument the set over which it is written, or its single element.
  Dimensions7 sets_{};
  Dimensions7 elements_{};
  ArrayBlock block_;
  Dimensions7 chain_lengths_{};
  std::vector<int> chains_;
};

}  // namespace

// The request's kind, destination and caller (the pooled flag) are typed, so a kind other than coefficient or
// variable, an unknown destination and a caller other than this program or the pooled layout cannot be asked
// for, and need no refusal. The record limits are the machine's constants (machine::mmrlr, which the Header
// Array writer applies itself, and machine::mxrecl, passed to the text writers), so there is no asking for them
// that could fail. No work arrays are allocated for the text and display writers: they take the values as spans
// that carry their lengths and make their own room, so no work array can be too small. A lack of memory for that
// room is the writer's own allocation failure, reported under its name before this routine's trace line.
// The labels, long name and subset chains of a header, and the report of a number outside its table, are made
// in memory as they are written: a lack of memory for them is this routine's allocation failure, with its
// report and trace line, not an exception out of it.
void zgwcvva(const ValueWrite& request, Status& status) {
  const Routine routine("ZGWCVVA", status);
  with_work_arrays(routine, [&] {
    if (check_number(request.kind, request.number, routine)) ValueWriter(request, routine).run();
  });
}

void zgwcvv(const ValueWrite& request, Status& status) {
  const Routine routine("ZGWCVV", status);
  if (is_array_destination(request.write_to)) {
    // The status text and the notice are made on the heap: memory refused for them is this routine's
    // allocation failure, with its report and trace line, not an exception out of it.
    return with_work_arrays(routine, [&] {
      routine.internal_error(
          concat("E-Invalid WriteTo value for ZGWCVV: ", destination_name(request.write_to)));
    });
  }
  ValueWrite whole = request;
  whole.updated_values = false;
  whole.selection = nullptr;
  zgwcvva(whole, status);
  routine.trace();
}

}  // namespace yarv

/*
 * Turns a ToyModel, a small model held as plain vectors of statements, sets, coefficients and the
 * like, into two files: sequential records in .axs and keyed headers in .axt. write() puts
 * start_part() and a "BCBC" record before the statement records it is given, and table_headers()
 * lets the add_ functions fill one map. Most headers come from column(), with one value per item;
 * a list of varying length is split into a header from lengths() and one from joined(). The counts
 * in start_part() are worked out from the same vectors as the headers, so the two files agree. Set
 * and subset numbers count from 1.
 */
#include "tests/support/toy_model.h"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>

#include "frame/run_settings.h"

namespace yarv::test::aux {
namespace {

// The result is an int because the braced lists of int below would not compile with a size_t,
// which narrows.
template <class Items>
int count(const Items& items) {
  return static_cast<int>(items.size());
}

// One member of every item as a header; a width is needed for strings only.
template <class Item, class Member>
Header column(const std::vector<Item>& items, Member member, int width = 1) {
  using Value = std::decay_t<std::invoke_result_t<Member, const Item&>>;
  // std::invoke takes a member pointer and a lambda alike. The type it yields picks the kind of
  // header: char gives letters, int gives integers, and the rest is taken as strings.
  std::vector<Value> values;
  for (const Item& item : items) values.push_back(std::invoke(member, item));
  if constexpr (std::is_same_v<Value, char>) {
    return letters({values.data(), values.size()});
  } else if constexpr (std::is_same_v<Value, int>) {
    return integers(values);
  } else {
    return strings(values, width);
  }
}

// Goes with joined() on the same list: items with the lists {1} and {1, 2} give the lengths 1, 2
// and the joined values 1, 1, 2. Without the lengths the joined values could not be told apart.
template <class Item, class Value>
Header lengths(const std::vector<Item>& items, std::vector<Value> Item::*list) {
  return column(items, [list](const Item& item) { return count(item.*list); });
}

template <class Item, class Value>
std::vector<Value> joined(const std::vector<Item>& items, std::vector<Value> Item::*list) {
  std::vector<Value> all;
  for (const Item& item : items) all.insert(all.end(), (item.*list).begin(), (item.*list).end());
  return all;
}

// The braces mean `rows` copies of `value`, since a size is no string. For a vector of int they
// would list elements instead, so add_zeros needs its parentheses.
Header repeated(std::size_t rows, const std::string& value, int width = 1) {
  return strings({rows, value}, width);
}

void add_zeros(Headers& headers, std::size_t rows, std::initializer_list<const char*> keys) {
  for (const char* key : keys) headers[key] = integers(std::vector<int>(rows));
}

// The order of the model is kept, so the second statement found here is the one that IGTN numbers
// 2 for its type.
std::vector<Statement> of_type(const ToyModel& model, std::string_view type) {
  std::vector<Statement> some = model.statements;
  std::erase_if(some, [type](const Statement& statement) { return statement.type != type; });
  return some;
}

// Listed elements win over szub: three elements with a szub of 10 give 3. The SZUB header and the
// set record both take the size from here, and so agree.
int maximum_size(const Set& set) { return set.elements.empty() ? set.szub : count(set.elements); }

void add_identity(Headers& h) {
  h["DTXT"] = strings({std::string(kCreated)}, 40);
  h["TSFN"] = strings({"/models/toy.zuv", ""}, 256);
  h["90CD"] = letters("y");
  h["XXPR"] = integers({1, library_release});
  h["XXCP"] = strings({"GF64"}, 6);
}

void add_statements(Headers& h, const ToyModel& model) {
  const auto& all = model.statements;
  std::map<std::string, int> seen;
  h["IGTP"] = column(all, &Statement::type, 2);
  // The count starts at 0 for a new type and depends on column() visiting the items in order: the
  // types rd, fm, rd give 1, 1, 2.
  h["IGTN"] = column(all, [&](const Statement& statement) { return ++seen[statement.type]; });
  h["IGPS"] = column(all, &Statement::postsim);
  h["NCSR"] = lengths(all, &Statement::list);
  h["CSRI"] = integers(joined(all, &Statement::list));
  add_zeros(h, all.size(), {"IGLN"});
  // From here on a header has one row for each statement of its own type, not one for each
  // statement of the model.
  h["FMHR"] = column(of_type(model, "fm"), &Statement::ras);
  h["FMRA"] = column(of_type(model, "fm"), &Statement::random);
  h["INNM"] = strings({"i"});

  const auto reads = of_type(model, "rd");
  h["RDFN"] = column(reads, &Statement::file);
  h["RDHD"] = column(reads, &Statement::header, 4);
  // Seven zeros for each read, so the vector must grow with the number of reads to fill the
  // matrix.
  h["RDAG"] = matrix(count(reads), 7, std::vector<int>(reads.size() * 7));
  h["RDIN"] = repeated(reads.size(), "y");
  h["RDLN"] = repeated(reads.size(), "", 70);
  const auto writes = of_type(model, "wr");
  h["WRFN"] = column(writes, &Statement::file);
  h["WRHD"] = column(writes, &Statement::header, 4);
  h["WRVL"] = column(writes, &Statement::written);
}

// The name also serves as the label, in a wider field. The headers filled by repeated() and
// add_zeros() have the same number of rows as the columns, which must stay so when one is added.
void add_coefficients(Headers& h, const std::vector<Coefficient>& all) {
  h["CSNM"] = column(all, &Coefficient::name, 12);
  h["CSLB"] = column(all, &Coefficient::name, 80);
  h["CNIN"] = lengths(all, &Coefficient::sets);
  h["CSTN"] = integers(joined(all, &Coefficient::sets));
  h["CSTP"] = column(all, &Coefficient::type);
  h["CSNU"] = column(all, &Coefficient::every_step);
  h["CSPI"] = column(all, &Coefficient::postsim);
  for (const char* key : {"CSOW", "CSSM", "CSIU", "CSRC"}) h[key] = repeated(all.size(), "n");
  h["CSAS"] = repeated(all.size(), "a");
  h["CSMT"] = repeated(all.size(), "?", 2);
  add_zeros(h, all.size(), {"CSMD", "CSMC", "CSDI", "CSRP"});
  h["NUCS"] = integers({count(all)});
}

void add_sets(Headers& h, const std::vector<Set>& all) {
  int top = 0;
  h["STNM"] = column(all, &Set::name, 12);
  h["STLB"] = column(all, &Set::name, 80);
  h["SZUB"] = column(all, maximum_size);
  // The address of a set's first element in STEL, counted from 1, or 0 when elst is not 'f'. Two
  // 'f' sets of 2 and 3 elements get 1 and 3, and top ends at 5. STEL joins the elements of all
  // sets while top moves on for 'f' sets only, so a set with another elst must have no elements,
  // or later addresses no longer match.
  h["ELAD"] = column(all, [&](const Set& set) {
    return set.elst == 'f' ? std::exchange(top, top + count(set.elements)) + 1 : 0;
  });
  h["STEL"] = strings(joined(all, &Set::elements));
  h["STEH"] = column(all, &Set::elhd, 4);
  h["STEF"] = column(all, &Set::elfn);
  h["ELST"] = column(all, &Set::elst);
  h["STTP"] = column(all, &Set::type);
  h["STIS"] = column(all, &Set::iscn);
  h["STIE"] = column(all, &Set::iecn);
  h["STSI"] = column(all, &Set::isin);
  h["STEI"] = column(all, &Set::iein);
  h["STTM"] = column(all, &Set::istem, 6);
  h["STPS"] = column(all, &Set::postsim);
  h["NTSE"] = lengths(all, &Set::terms);
  h["SXPA"] = integers(joined(all, &Set::terms));
  h["NSSG"] = lengths(all, &Set::singletons);
  h["SSGA"] = strings(joined(all, &Set::singletons));
}

void add_subsets(Headers& h, const std::vector<Subset>& all) {
  h["SSLS"] = column(all, &Subset::small);
  h["SSBS"] = column(all, &Subset::big);
  h["SSEF"] = column(all, &Subset::file);
  h["SSEH"] = column(all, &Subset::header, 4);
  h["SSPS"] = column(all, &Subset::postsim);
}

void add_files(Headers& h, const std::vector<File>& all) {
  h["FLLN"] = column(all, &File::name, 20);
  h["FLTP"] = column(all, &File::type, 3);
  h["FLSM"] = repeated(all.size(), "y");
  h["FLST"] = repeated(all.size(), "u");
  h["FLFM"] = repeated(all.size(), "h");
  h["FLAN"] = repeated(all.size(), "", 40);
  h["FLTO"] = repeated(all.size(), "row", 3);
  h["FLSP"] = repeated(all.size(), ",");
  // One row more than there are files, unlike the columns above.
  h["FLUS"] = repeated(all.size() + 1, "n");
}

void add_variables(Headers& h, const std::vector<Variable>& all) {
  h["VCNM"] = column(all, &Variable::name, 15);
  h["VCLB"] = column(all, &Variable::name, 80);
  h["VNIN"] = lengths(all, &Variable::sets);
  h["VSTN"] = integers(joined(all, &Variable::sets));
  h["NCSV"] = lengths(all, &Variable::coefficients);
  h["CSMV"] = integers(joined(all, &Variable::coefficients));
  h["VCLV"] = column(all, &Variable::levels);
  h["VCLC"] = repeated(all.size(), "", 16);
  h["VCST"] = repeated(all.size(), "c");
  h["VCPG"] = repeated(all.size(), "y");
  // Adding a key to a std::map leaves references to its other values valid, so one chain can
  // create all three.
  h["VCTP"] = h["CVTP"] = h["BVTP"] = repeated(all.size(), "p");
}

void add_equations(Headers& h, const std::vector<Equation>& all) {
  h["EQNM"] = column(all, &Equation::name, 20);
  h["EQLB"] = column(all, &Equation::name, 80);
  h["ENIN"] = lengths(all, &Equation::sets);
  h["ESTN"] = integers(joined(all, &Equation::sets));
  h["EQST"] = repeated(all.size(), "c");
  h["EQPG"] = repeated(all.size(), "y");
  add_zeros(h, all.size(), {"ENSB"});
}

// No updates, mappings, restrictions, occurrences or complementarities.
void add_empty_tables(Headers& h) {
  // Empty takes two forms here: PGCN, TPCR and NOMF hold zeros, while EOIN, VOIN and VOSI have no
  // values at all.
  add_zeros(h, 13, {"PGCN"});
  add_zeros(h, 1, {"TPCR", "NOMF"});
  add_zeros(h, 0, {"EOIN", "VOIN", "VOSI"});
  h["CSRT"] = letters("");
  h["CITS"] = letters("n");
  h["CPIN"] = matrix(11, 0, {});
  h["CPCH"] = strings({}, 63);
}

}  // namespace

// An elst of 'r' gives the set the address 0 in ELAD. The members not named here keep their
// defaults.
Set read_set(std::string name, int file, std::string header) {
  return {.name = std::move(name), .szst = 'e', .elst = 'r', .elfn = file, .elhd = std::move(header)};
}

// The terms reach SXPA and the singletons SSGA, each with its length in a header of its own. As
// elst is not 'f', ELAD is 0 here too.
Set expression_set(std::string name, std::vector<int> terms, std::vector<std::string> singletons) {
  return {.name = std::move(name),
          .terms = std::move(terms),
          .singletons = std::move(singletons),
          .elst = 'E',
          .setcnd = 'e'};
}

// No two of these functions write the same key, so their order does not matter. A key written
// twice would keep the later value.
Headers ToyModel::table_headers() const {
  Headers headers;
  add_identity(headers);
  add_statements(headers, *this);
  add_coefficients(headers, coefficients);
  add_sets(headers, sets);
  add_subsets(headers, subsets);
  add_files(headers, files);
  add_variables(headers, variables);
  add_equations(headers, equations);
  add_empty_tables(headers);
  return headers;
}

Records ToyModel::start_part() const {
  const auto number_of = [this](std::string_view type) { return count(of_type(*this, type)); };
  // The total over all variables, not the number of variables with sets: variables over 2, 1 and 0
  // sets give 3. It equals the number of values in VSTN.
  const int variable_sets = count(joined(variables, &Variable::sets));
  // Apart from the few tags, the records carry no names, so their order and the order of the
  // numbers in them must be kept. Each Fields is turned into its string while the list is built,
  // before the temporary ends.
  return {"XSVN",
          Fields().integer(kVersion),
          "BENF",
          Fields().integers({count(variables), variable_sets, count(variables), variable_sets}),
          Fields().integers({count(statements), count(joined(statements, &Statement::list)),
                             count(joined(variables, &Variable::coefficients))}),
          Fields().integer(1),
          Fields().integer(number_of("fm")),
          Fields().integers({0, 0}),
          "DQEN",
          Fields().integers({1, 2, 3, 4, 5, 6, 7, 8}),
          "BPNF",
          Fields().integers({1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1}),
          Fields().integers({count(coefficients), count(variables), count(equations), count(files),
                             count(sets), count(subsets), number_of("rd"), number_of("wr"), number_of("ds"),
                             variable_sets, count(joined(equations, &Equation::sets)),
                             count(joined(coefficients, &Coefficient::sets)), 0, 0, 0}),
          Fields().integers({1, number_of("ds"), number_of("wr"), count(equations), 0}),
          Fields().text("toy.inf", 512),
          Fields().text(kCreated, 40)};
}

// setno 1 is the first set. For 0 the cast makes a huge index, and at() throws instead of reading
// outside the vector. The text widths 12, 4 and 6 are those of STNM, STEH and STTM.
Records ToyModel::set_records(int setno) const {
  const Set& set = sets.at(static_cast<std::size_t>(setno - 1));
  Fields record;
  record.integer(setno).text(set.name, 12).integer(maximum_size(set));
  record.letter(set.type).letter(set.szst).letter(set.elst).integer(set.elfn).text(set.elhd, 4);
  record.integers({set.isin, set.iein, set.szcn, set.iscn, set.iecn}).text(set.istem, 6);
  record.letter(set.setcnd).integers({set.setno1, set.setno2, set.iscomp}).letter(set.postsim);
  return {key_record("st"), record};
}

Records ToyModel::subset_records(int ssno) const {
  const Subset& subset = subsets.at(static_cast<std::size_t>(ssno - 1));
  const Set& small = sets.at(static_cast<std::size_t>(subset.small - 1));
  const Set& big = sets.at(static_cast<std::size_t>(subset.big - 1));
  Fields record;
  record.integers({ssno, subset.small, subset.big}).letter(subset.kind);
  // Only a small set of type 'n' adds these two fields; they stand before the names, which then
  // start later in the record.
  if (small.type == 'n') record.integer(subset.file).text(subset.header, 4);
  return {key_record("ss"), record.text(small.name, 12).text(big.name, 12).letter(subset.postsim)};
}

// The statement records are copied as given, in their order. The counts before them come from the
// model's own statements, whatever is passed here.
void ToyModel::write(const std::string& stem, const Records& statement_records) const {
  Records records = start_part();
  records.emplace_back("BCBC");
  records.insert(records.end(), statement_records.begin(), statement_records.end());
  write_records(stem + ".axs", records);
  write_headers(stem + ".axt", table_headers());
}

}  // namespace yarv::test::aux

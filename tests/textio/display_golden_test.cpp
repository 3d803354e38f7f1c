// Displays of arrays of one to seven dimensions on the tiny database, against the files that
// golden/make_display_golden.py works out from the layout rules alone.
#include <map>

#include "files/files.h"
#include "frame/common/zgdspi.h"
#include "frame/common/zgdspl.h"
#include "tests/textio/text_fixture.h"

namespace yarv::test {
namespace {

// With repeat 3, positions 0 to 2 share the first value and positions 3 to 5 the second.
struct ArraySource {
  std::string name;
  std::vector<std::string> sets;
  std::string values_of;  // the header whose values the array has, repeated when it is larger
  int repeat = 1;         // positions that share one value
};

// The constructor loads the headers and numbers their sets; display() then builds an array over
// any of those sets and returns the lines of its Display file.
class DisplayGolden : public TextTest {
 protected:
  DisplayGolden() {
    // The width also serves as the record length when display() opens its file.
    zgdspi = {.width = 100, .length = 40, .decimals = 3, .page = 1, .lines_used = 15};
    zgdspl = {.new_page_each = false, .omit_identical = false, .vectors_as_rows = true};
    data_unit = new_unit("DATA", status);
    // A constructor cannot use ASSERT, which returns from the function it stands in. In read() it
    // leaves only that call, and the next header is still tried.
    EXPECT_TRUE(opflpn(data_unit, build_path("databases/tiny/data.har"), "old", "header", status));
    for (const char* header : {"SAVE", "VDGA", "EVFA", "VTMF", "VIMS"}) read(header);
  }

  // The values of a header, and its sets with their elements.
  void read(const std::string& header) {
    // Room for the largest header; the vector is cut to the number of values found further down.
    std::vector<float> values(1000);
    // Reading from the start makes the order of the headers in the file unimportant.
    qvrew(data_unit, status);
    const RealHeader found = grvade(data_unit, header, values, 1, {.labels_wanted = true}, status);
    ASSERT_FALSE(status.failed()) << status.text();
    values.resize(static_cast<std::size_t>(found.total()));
    headers[header] = values;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < found.labels.arguments.size(); ++k) {
      const ArgumentLabel& argument = found.labels.arguments[k];
      names.push_back(argument.stname);
      // A set met before, in this header or an earlier one, keeps its number and is not entered
      // twice. Its name has already gone into the header's list.
      if (set_numbers.contains(argument.stname)) continue;
      // Numbers count from 1 and follow the sets already in the tables, so this must come before
      // stnm grows.
      set_numbers[argument.stname] = static_cast<int>(stnm.size()) + 1;
      const std::span<const std::string> elements = found.labels.names_of(argument, found.sizes[k]);
      stnm.emplace_back(argument.stname);
      ssz.push_back(static_cast<int>(elements.size()));
      stelst.push_back('k');
      // The position, from 1, of the set's first element in stel, taken before its elements are
      // added.
      elad.push_back(static_cast<int>(stel.size()) + 1);
      for (const std::string& element : elements) stel.emplace_back(element);
    }
    header_sets[header] = names;
  }

  // Shows the whole array: the counts of the part equal the full sizes and its sets are those of
  // the coefficient.
  Lines display(const ArraySource& source, int dimensions) {
    NamedValues values{.name = source.name, .narg = static_cast<int>(source.sets.size())};
    DisplayedPart part{.label = label};
    std::int64_t count = 1;
    for (std::size_t k = 0; k < source.sets.size(); ++k) {
      // at() throws for a set that none of the headers read has brought.
      const int set = set_numbers.at(source.sets[k]);
      values.sets[k] = part.range_sets[k] = set;
      values.dims[k] = part.counts[k] = part.full_sizes[k] = ssz[static_cast<std::size_t>(set - 1)];
      count *= values.dims[k];
    }
    const std::vector<float>& from = headers.at(source.values_of);
    std::vector<float> array(static_cast<std::size_t>(count));
    for (std::int64_t n = 0; n < count; ++n) {
      // The values start over when the array is larger than the header. With 10 values and repeat
      // 3, position 31 gives 31 / 3 = 10, which wraps round to the first value.
      array[static_cast<std::size_t>(n)] =
          from[static_cast<std::size_t>((n / source.repeat) % std::ssize(from))];
    }
    values.reals = array;
    label = concat("An array of ", std::to_string(dimensions), " dimensions from the tiny database");
    // The part was built before label had the text for this array, so it is given again.
    part.label = label;
    // The tables are put together here, after read() has lengthened the lists.
    tables = {stnm, ssz, stelst, elad, stel};
    zgdspi.page = 1;  // each display begins on the same page of a fresh Display file
    zgdspi.lines_used = 15;
    status.clear();
    const int unit = new_unit("DISPLAY", status);
    EXPECT_TRUE(opseq2(unit, "display.txt", "new", "formatted", zgdspi.width, status));
    zgdsp(unit, values, part, tables, status);
    EXPECT_FALSE(status.failed()) << status.text();
    Status closing;
    // The file is closed before it is read back, so that all its lines are there.
    close_and_free(unit, "keep", closing);
    return lines_of(read_file("display.txt"));
  }

  int data_unit = 0;
  std::string label;
  std::map<std::string, std::vector<float>> headers;
  std::map<std::string, std::vector<std::string>> header_sets;
  // From a set's name to its number; ssz is indexed with the number less 1.
  std::map<std::string, int> set_numbers;
};

// Up to four dimensions a header is shown over its own sets. The larger arrays combine sets of the
// headers read and borrow their values. The key of the map also picks the golden file, so 5 is
// compared with display_5d.txt.
TEST_F(DisplayGolden, ArraysOfOneToSevenDimensions) {
  const std::map<int, ArraySource> sources{
      {1, {"SAVE", header_sets["SAVE"], "SAVE"}},
      {2, {"VDGA", header_sets["VDGA"], "VDGA"}},
      {3, {"EVFA", header_sets["EVFA"], "EVFA"}},
      {4, {"VTMF", header_sets["VTMF"], "VTMF"}},
      {5, {"SYN5", {"GOODS", "REGIONS", "REGIONS", "ENDOWMENTS", "REGIONS"}, "VIMS"}},
      {6, {"SYN6", {"ENDOWMENTS", "GOODS", "REGIONS", "MARGINS", "REGIONS", "GOODS"}, "EVFA"}},
      {7, {"SYN7", {"GOODS", "REGIONS", "ENDOWMENTS", "REGIONS", "MARGINS", "GOODS", "REGIONS"}, "VIMS", 3}}};
  for (const auto& [dimensions, source] : sources) {
    const std::string golden = concat("tests/textio/golden/display_", std::to_string(dimensions), "d.txt");
    EXPECT_EQ(display(source, dimensions), lines_of(read_file(source_path(golden)))) << golden;
  }
}

}  // namespace
}  // namespace yarv::test

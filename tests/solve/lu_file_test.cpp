// The LU file: factors written, read back and used, and damaged files refused before they are used.
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "files/files.h"
#include "frame/common/zgmnz.h"
#include "lu/lu.h"
#include "solve/internal/lu_file.h"
#include "tests/lu/lu_matrices.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class LuFile : public RunTest {
 protected:
  void SetUp() override { factorise(planted_matrix({1, 1, 30, 1, 25, 1}, 3, 0.3, 11)); }
  void factorise(const SparseMatrix& matrix) {
    a = matrix;
    b.clear();
    load_store(a, 4 * a.entries());
    lu = std::make_unique<Factorisation>(a);
    lu->analyse(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    lu->factorise(1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    factorised_keep = lu->keep;
    for (int i = 0; i < a.n; ++i) b.push_back(1.0f + 0.25f * static_cast<float>(i % 7));
    rscal.assign(a.n, 0.0f);
    cscal.assign(a.n, 0.0f);
    for (int i = 0; i < a.n; ++i) {
      rscal[i] = 1.0f + static_cast<float>(i);
      cscal[i] = 0.5f / (1.0f + static_cast<float>(i));
    }
  }

  // Writes the LU file of the factorisation, with KEEP changed by `damage`.
  void write(bool scaled, const std::function<void(std::vector<int>&)>& damage = {}) {
    status.clear();
    std::vector<int> keep = factorised_keep;
    if (damage) damage(keep);
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "run.lu4", "new", "header", status));
    FixedText<2> write_type = type;
    qvflwt("wr", unit, write_type, status);
    qvbas1::programenvfilewritetype = type;
    const std::array<int, 2> idisp{0, lu->info_b[3]};
    fqwlu(unit, true, 0.1f, a.n, idisp, zgmnz::eqcoef, zgmnz::eqcol, zgmnz::eqrow, keep, scaled, rscal, cscal,
          status);
    ASSERT_FALSE(status.failed()) << status.text();
    Status closing;
    close_and_free(unit, "keep", closing);
  }

  // Spoils the store and KEEP, then reads the file back into them.
  void read(int nz) {
    status.clear();
    std::fill(zgmnz::eqcoef.begin(), zgmnz::eqcoef.end(), -7.0f);
    std::fill(zgmnz::eqrow.begin(), zgmnz::eqrow.end(), -7);
    std::fill(lu->keep.begin(), lu->keep.end(), -7);
    std::fill(rscal.begin(), rscal.end(), 0.0f);
    std::fill(cscal.begin(), cscal.end(), 0.0f);
    take_terminal();
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "run.lu4", "old", "header", status));
    luse48 = false;
    lunz = 0;
    fqrnlu(unit, luse48, lunz, status);
    if (!status.failed()) {
      fqrlu(unit, "all", a.n, idisp, zgmnz::eqcoef, zgmnz::eqcol, lu->keep, luse48, zgmnz::eqrow, lscleq,
            rscal, cscal, nz, status);
    }
    Status closing;
    close_and_free(unit, "keep", closing);
  }

  std::vector<float> solve(int job) {
    std::array<float, 3> error{};
    int info1 = 0;
    return lu->solve(b, job, false, error, info1);
  }

  SparseMatrix a;
  std::unique_ptr<Factorisation> lu;
  std::vector<float> b, rscal, cscal;
  std::vector<int> factorised_keep;
  std::string type = "ha";  // the write type of the LU file
  std::array<int, 2> idisp{};
  bool luse48 = false;
  bool lscleq = false;
  int lunz = 0;
};

TEST_F(LuFile, FactorsReadBackSolveBitForBit) {
  const std::vector<float> x1 = solve(1);
  const std::vector<float> x3 = solve(3);
  const std::vector<float> rows = rscal, columns = cscal;
  for (const auto& [written_as, scaled] :
       {std::pair{"ha", false}, std::pair{"ha", true}, std::pair{"4b", false}, std::pair{"4b", true}}) {
    type = written_as;
    SCOPED_TRACE(type + (scaled ? " scaled" : " not scaled"));
    rscal = rows;
    cscal = columns;
    write(scaled);
    read(a.entries());
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_TRUE(luse48);
    EXPECT_EQ(lunz, lu->info_b[3]);
    EXPECT_EQ(idisp[1], lu->info_b[3]);
    EXPECT_EQ(lscleq, scaled);
    EXPECT_EQ(solve(1), x1);
    EXPECT_EQ(solve(3), x3);
    const std::string printed = terminal();
    EXPECT_THAT(printed, HasSubstr("(Old LU decomposition read.)"));
    if (scaled) {
      EXPECT_EQ(rscal, rows);
      EXPECT_EQ(cscal, columns);
      EXPECT_THAT(printed, HasSubstr("(Equations are scaled.)"));
    } else {
      EXPECT_THAT(printed, Not(HasSubstr("scaled")));
    }
  }
}

// One block, factorised with a full part.
TEST_F(LuFile, TheFactorsOfASingleBlockReadBackSolveBitForBit) {
  factorise(random_matrix(80, 6, 3));
  const std::vector<float> x1 = solve(1);
  write(false);
  read(a.entries());
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(solve(1), x1);
}

TEST_F(LuFile, AFileForAnotherNumberOfEntriesIsRefused) {
  write(false);
  read(a.entries() + 1);
  EXPECT_EQ(status.text(), "E-LHSNZ mismatch on LU file");
  EXPECT_THAT(terminal(), HasSubstr("current number of LHS nonzeros."));
}

// The count of factor entries is read before them, and room is made for that many: a count that the file cannot
// hold is refused at once.
TEST_F(LuFile, ACountOfFactorsThatTheFileCannotHoldIsRefused) {
  type = "4b";
  write(false);
  std::string bytes;
  {
    std::ifstream in("run.lu4", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The bare header record "MA48", then the record of four blanks and the count.
  const std::size_t header = bytes.find("MA48");
  ASSERT_NE(header, std::string::npos);
  const std::size_t count_at = header + 4 + 4 + 4 + 4;
  ASSERT_EQ(bytes.substr(count_at - 4, 4), "    ");
  for (const int count : {0, -5, INT_MIN, static_cast<int>(bytes.size() / 4 + 1), INT_MAX}) {
    SCOPED_TRACE(count);
    std::memcpy(bytes.data() + count_at, &count, sizeof count);
    std::ofstream("run.lu4", std::ios::binary | std::ios::trunc) << bytes;
    status.clear();
    take_terminal();
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "run.lu4", "old", "header", status));
    fqrnlu(unit, luse48, lunz, status);
    EXPECT_EQ(status.text(), "E-LU file does not fit");
    EXPECT_THAT(terminal(), HasSubstr("the number of factor entries is wrong"));
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// The record that follows the bare header "MA48" missing or too short for its count: the short report of the
// failed read, without the unit's details.
TEST_F(LuFile, AFailedReadOfTheCountOfFactorsHasTheShortReport) {
  type = "4b";
  write(false);
  std::string bytes;
  {
    std::ifstream in("run.lu4", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t header = bytes.find("MA48");
  ASSERT_NE(header, std::string::npos);
  const std::string through_header = bytes.substr(0, header + 4 + 4);
  const std::string four_blanks_only = std::string("\x04\0\0\0", 4) + "    " + std::string("\x04\0\0\0", 4);
  const struct {
    std::string file;
    std::string_view reason;
    std::string_view report;
  } cases[] = {
      {through_header, "E--END OF FILE DURING READ", "a read statement from unit number"},
      {through_header + four_blanks_only, "E--READ ERROR", "STOP since error during read from unit number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    std::ofstream("run.lu4", std::ios::binary | std::ios::trunc) << c.file;
    status.clear();
    take_terminal();
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "run.lu4", "old", "header", status));
    fqrnlu(unit, luse48, lunz, status);
    EXPECT_EQ(status.text(), c.reason);
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr(c.report));
    EXPECT_THAT(shown, Not(HasSubstr("File is:")));
    EXPECT_THAT(shown, HasSubstr("ROUTINE: FQRNLU)"));
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// The headers that must have one size (the row indices, one for each factor; each vector of scale factors,
// one for each row) are read by the reader of that size: a header of another size is its refusal, with the
// sizes on the file and those wanted.
TEST_F(LuFile, AHeaderOfAnotherSizeThanItMustHaveIsRefusedByItsReader) {
  const int n = a.n;
  const int lunz = lu->info_b[3];
  struct Case {
    const char* long_name;
    int rows;
  } cases[] = {{"IRN array - row positions", lunz},
               {"RSCAL array - row scaling values", n},
               {"CSCAL array - column scaling values", n}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.long_name);
    // A refused read leaves the store spoiled: factorise again before the file is written.
    status.clear();
    const SparseMatrix matrix = a;
    factorise(matrix);
    write(true);
    // The description of the header: its long name, then its dimensions; one row fewer is claimed.
    std::string bytes = read_file("run.lu4");
    const std::size_t named = bytes.find(c.long_name);
    ASSERT_NE(named, std::string::npos);
    std::string dims(8, '\0');
    const int wanted[2] = {c.rows, 1};
    std::memcpy(dims.data(), wanted, 8);
    const std::size_t at = bytes.find(dims, named);
    ASSERT_NE(at, std::string::npos);
    const int claimed = c.rows - 1;
    std::memcpy(bytes.data() + at, &claimed, 4);
    write_file("run.lu4", bytes);
    read(a.entries());
    const std::string printed = terminal();
    EXPECT_EQ(status.text(), "E-SIZES DO NOT MATCH") << printed;
    EXPECT_THAT(printed, HasSubstr("This does not match the specified size of"));
    EXPECT_THAT(printed, Not(HasSubstr("(Old LU decomposition read.)")));
  }
}

TEST_F(LuFile, DamagedFactorsAreRefusedBeforeTheyAreUsed) {
  const int n = a.n;
  const std::int64_t kblock = 6 * n + 2;
  struct Case {
    const char* name;
    std::function<void(std::vector<int>&)> damage;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"row permutation with a repeat", [&](std::vector<int>& k) { k[1] = k[0]; }, "row permutation"},
      {"column permutation out of range", [&](std::vector<int>& k) { k[n + 2] = n + 1; },
       "column permutation"},
      {"more blocks than there are", [&](std::vector<int>& k) { k[kblock + 2] += 1; },
       "orders of the diagonal blocks"},
      {"blocks beyond the order", [&](std::vector<int>& k) { k[kblock + 2] = n + 1; },
       "number of diagonal blocks"},
      {"block orders changed", [&](std::vector<int>& k) { k[6 * n + 2] += 1; }, "Cannot use this LU file"},
      {"entry pointer out of range", [&](std::vector<int>& k) { k[5 * n + 3] = -5; },
       "off-diagonal blocks are out"},
      {"diagonal pointer out of range", [&](std::vector<int>& k) { k[4 * n + 2] = 1 << 30; },
       "diagonal blocks are out"},
      {"first entry outside the diagonal blocks left out",
       [&](std::vector<int>& k) {
         // IPTRO(j) is k[5n + j]: the columns up to the first with such entries start one later.
         int j = 1;
         while (j < n && k[5 * n + j] == k[5 * n + j + 1]) k[5 * n + j++] += 1;
         k[5 * n + j] += 1;
       },
       "do not take each entry of the permuted matrix once"},
      {"factor pointer out of range",
       [&](std::vector<int>& k) {
         for (int j = 0; j < n; ++j) k[2 * n + j] += 1 << 28;  // every IPTRU entry
       },
       "in diagonal block"},
  };
  for (const Case& c : cases) {
    for (const char* written_as : {"ha", "4b"}) {
      type = written_as;
      SCOPED_TRACE(std::string(c.name) + " " + type);
      write(false, c.damage);
      read(a.entries());
      EXPECT_EQ(status.text(), "E-LU file does not fit");
      EXPECT_THAT(terminal(), HasSubstr(c.reason));
    }
  }
}

// The lengths that the file states for itself are checked as it is read: the count of factors against the factors
// read ("4b"), and the length of KEEP against its number of blocks.
TEST_F(LuFile, LengthsThatDoNotFitTheFileFailTheirChecks) {
  const int n = a.n;
  const int nb_at = 6 * n + 4;  // KEEP(6N+5), from 0
  const int nb = factorised_keep[nb_at];
  const auto little_endian = [](std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return bytes;
  };
  const auto patch = [](const std::string& from, const std::string& to) {
    std::string bytes = read_file("run.lu4");
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(from, at + 1), std::string::npos);
    bytes.replace(at, from.size(), to);
    write_file("run.lu4", bytes);
  };
  const std::string before_nb = little_endian({factorised_keep[nb_at - 3], factorised_keep[nb_at - 2],
                                               factorised_keep[nb_at - 1]});
  struct Case {
    const char* name;
    const char* type;
    std::function<void(std::vector<int>&)> damage;
    std::function<void()> edit;
    const char* status;
    const char* printed;
  };
  const std::vector<Case> cases{
      {"no blocks", "ha", [&](std::vector<int>& k) { k[nb_at] = 0; }, {}, "E-NIKeep1Read error", "may be damaged"},
      {"no blocks", "4b", [&](std::vector<int>& k) { k[nb_at] = 0; }, {}, "E-NIKeep1Read error", "may be damaged"},
      // Written with one block more than KEEP then says.
      {"KEEP longer than its blocks", "ha", [&](std::vector<int>& k) { k[nb_at] = nb + 1; },
       [&] { patch(before_nb + little_endian({nb + 1}), before_nb + little_endian({nb})); }, "E--TYPE: 2  POSITION: 130",
       "Two unequal integers"},
      {"KEEP longer than its blocks", "4b", [&](std::vector<int>& k) { k[nb_at] = nb + 1; },
       [&] { patch(before_nb + little_endian({nb + 1}), before_nb + little_endian({nb})); }, "E--TYPE: 2  POSITION: 130",
       "Two unequal integers"},
      {"count of factors one less", "4b", {},
       [&] {
         const int count = lu->info_b[3];
         patch(std::string("    ") + little_endian({count}), std::string("    ") + little_endian({count - 1}));
       },
       "E--TYPE: 2  POSITION: 110", "Two unequal integers"},
  };
  for (const Case& c : cases) {
    type = c.type;
    SCOPED_TRACE(std::string(c.name) + " " + type);
    write(false, c.damage);
    if (c.edit) c.edit();
    read(a.entries());
    EXPECT_EQ(status.text(), c.status);
    EXPECT_THAT(terminal(), HasSubstr(c.printed));
    EXPECT_THAT(terminal(), Not(HasSubstr("(Old LU decomposition read.)")));
  }
}

// The factors and their row indices are read with the room that both of them have (MMNZ48, the smaller of the
// two arrays): factors beyond it are refused before the first of them is read, whichever array is the shorter.
TEST_F(LuFile, FactorsBeyondTheRoomOfEitherArrayAreRefusedBeforeAnyIsRead) {
  const int lunz = lu->info_b[3];
  for (const char* written_as : {"ha", "4b"}) {
    type = written_as;
    SCOPED_TRACE(type);
    write(false);
    std::fill(zgmnz::eqcoef.begin(), zgmnz::eqcoef.end(), -7.0f);
    take_terminal();
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "run.lu4", "old", "header", status));
    const std::span<int> rows(zgmnz::eqrow.data(), static_cast<std::size_t>(lunz - 1));
    fqrlu(unit, "all", a.n, idisp, zgmnz::eqcoef, zgmnz::eqcol, lu->keep, luse48, rows, lscleq, rscal, cscal,
          a.entries(), status);
    Status closing;
    close_and_free(unit, "keep", closing);
    EXPECT_TRUE(status.failed());
    EXPECT_EQ(zgmnz::eqcoef(1), -7.0f) << "factors were read beyond the room of their row indices";
    EXPECT_THAT(terminal(), Not(HasSubstr("Header 'MA48'")));
  }
}

TEST_F(LuFile, ATruncatedFileIsAnError) {
  for (const char* written_as : {"ha", "4b"}) {
    type = written_as;
    write(false);
    const auto size = std::filesystem::file_size("run.lu4");
    for (const auto keep_bytes : {size / 2, size - 9, size * 9 / 10}) {
      SCOPED_TRACE(keep_bytes);
      write(false);
      status.clear();
      std::filesystem::resize_file("run.lu4", keep_bytes);
      std::fill(zgmnz::eqcoef.begin(), zgmnz::eqcoef.end(), -7.0f);
      const QuietOpenings quiet;
      const int unit = new_unit("TEST", status);
      ASSERT_TRUE(opflpn(unit, "run.lu4", "old", "header", status));
      fqrlu(unit, "all", a.n, idisp, zgmnz::eqcoef, zgmnz::eqcol, lu->keep, luse48, zgmnz::eqrow, lscleq,
            rscal, cscal, a.entries(), status);
      EXPECT_TRUE(status.failed());
      EXPECT_THAT(terminal(), Not(HasSubstr("(Old LU decomposition read.)")));
      Status closing;
      close_and_free(unit, "keep", closing);
    }
  }
}

// Random damage anywhere in the file: the reader refuses it, or what it accepts passes every structure check
// and can be solved with (the sanitizer build watches the solve's indexing).
TEST_F(LuFile, RandomlyDamagedFilesAreRefusedOrSafeToUse) {
  for (const char* written_as : {"ha", "4b"}) {
    type = written_as;
    SCOPED_TRACE(type);
    write(false);
    const std::string original = read_file("run.lu4");
    std::uint64_t seed = 12345;
    const auto next = [&seed] {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<std::size_t>(seed >> 33);
    };
    int refused = 0;
    for (int trial = 0; trial < 400; ++trial) {
      std::string damaged = original;
      const int edits = 1 + static_cast<int>(next() % 2);
      for (int e = 0; e < edits; ++e) {
        damaged[next() % damaged.size()] = static_cast<char>(next() % 256);
      }
      write_file("run.lu4", damaged);
      read(a.entries());
      if (status.failed()) {
        ++refused;
        continue;
      }
      ASSERT_EQ(lu_factor_fault(a.n, a.entries(), idisp[1], zgmnz::eqrow, lu->keep,
                                6 * a.n + 2 + 3 * lu->keep[6 * a.n + 4]),
                "");
      (void)solve(1);
    }
    EXPECT_GT(refused, 0);
    status.clear();
  }
}


// MA28 factors of the matrix of the fixture, written to an LU file, read back and solved with.
class Ma28LuFile : public LuFile {
 protected:
  void SetUp() override {
    LuFile::SetUp();
    const auto length = static_cast<std::size_t>(4 * a.entries());
    a28.assign(length, 0.0f);
    irn28.assign(length, 0);
    icn28.assign(length, 0);
    std::copy(a.values.begin(), a.values.end(), a28.begin());
    std::copy(a.rows.begin(), a.rows.end(), irn28.begin());
    std::copy(a.cols.begin(), a.cols.end(), icn28.begin());
    ikeep.assign(5 * static_cast<std::size_t>(a.n), 0);
    std::vector<int> iw(8 * static_cast<std::size_t>(a.n));
    std::vector<float> w(static_cast<std::size_t>(a.n));
    int iflag = 0;
    ma28ax(a.n, a.entries(), a28, static_cast<int>(length), irn28, static_cast<int>(length), icn28, 0.1f, ikeep,
           iw, w, iflag, status);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(iflag, 0);
    idisp28 = {ma28g.idisp[0], ma28g.idisp[1]};
  }

  std::vector<float> solve28(std::span<const float> factors, std::span<const int> columns,
                             std::span<const int> pivots, std::array<int, 2> positions) {
    ma28g.idisp[0] = positions[0];
    ma28g.idisp[1] = positions[1];
    std::vector<float> x = b, w(static_cast<std::size_t>(a.n));
    ma28c(a.n, factors, static_cast<int>(factors.size()), columns, pivots, x, w, 1);
    return x;
  }

  // Writes the factors, with IDISP, ICN and IKEEP changed by `damage`, and reads them back.
  // The reader is told the order read_n (the fixture's when 0).
  void round_trip(bool scaled, const std::function<void(std::array<int, 2>&, std::vector<int>&,
                                                        std::vector<int>&)>& damage = {},
                  int read_n = 0) {
    status.clear();
    std::array<int, 2> positions = idisp28;
    std::vector<int> columns = icn28, pivots = ikeep;
    if (damage) damage(positions, columns, pivots);
    {
      const QuietOpenings quiet;
      const int unit = new_unit("TEST", status);
      ASSERT_TRUE(opflpn(unit, "run28.lu4", "new", "header", status));
      FixedText<2> write_type = type;
      qvflwt("wr", unit, write_type, status);
      qvbas1::programenvfilewritetype = type;
      fqwlu(unit, false, 0.1f, a.n, positions, a28, columns, irn28, pivots, scaled, rscal, cscal, status);
      ASSERT_FALSE(status.failed()) << status.text();
      Status closing;
      close_and_free(unit, "keep", closing);
    }
    read_a28.assign(a28.size(), -7.0f);
    read_icn28.assign(icn28.size(), -7);
    read_ikeep.assign(ikeep.size(), -7);
    take_terminal();
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "run28.lu4", "old", "header", status));
    luse48 = true;
    fqrnlu(unit, luse48, lunz, status);
    if (!status.failed()) {
      fqrlu(unit, "all", read_n == 0 ? a.n : read_n, read_idisp, read_a28, read_icn28, read_ikeep, luse48, zgmnz::eqrow, lscleq, rscal,
            cscal, a.entries(), status, read_licn > 0 ? read_licn : static_cast<int>(a28.size()));
    }
    Status closing;
    close_and_free(unit, "keep", closing);
  }

  std::vector<float> a28, read_a28;
  std::vector<int> irn28, icn28, ikeep, read_icn28, read_ikeep;
  std::array<int, 2> idisp28{}, read_idisp{};
  int read_licn = 0;  // the room the reader is given for the factors; a28's length when 0
};

TEST_F(Ma28LuFile, FactorsReadBackSolveBitForBit) {
  const std::vector<float> x = solve28(a28, icn28, ikeep, idisp28);
  for (const std::string written_as : {"ha", "4b"}) {
    for (const bool scaled : {false, true}) {
      type = written_as;
      SCOPED_TRACE(type + (scaled ? " scaled" : " not scaled"));
      round_trip(scaled);
      ASSERT_FALSE(status.failed()) << status.text();
      EXPECT_FALSE(luse48);
      EXPECT_EQ(lunz, idisp28[1]);
      EXPECT_EQ(read_idisp, idisp28);
      EXPECT_EQ(lscleq, scaled);
      EXPECT_EQ(solve28(read_a28, read_icn28, read_ikeep, read_idisp), x);
      EXPECT_THAT(terminal(), HasSubstr("(Old LU decomposition read.)"));
    }
  }
}

// A file without the header MA48 is an MA28 file, which must hold the header MA28 in either write type.
TEST_F(Ma28LuFile, AFileWithNeitherHeaderIsAnError) {
  for (const std::string written_as : {"ha", "4b"}) {
    type = written_as;
    SCOPED_TRACE(type);
    round_trip(false);
    ASSERT_FALSE(status.failed()) << status.text();
    std::string bytes = read_file("run28.lu4");
    for (std::size_t at = bytes.find("MA28"); at != std::string::npos; at = bytes.find("MA28", at)) bytes[at] = 'X';
    write_file("run28.lu4", bytes);
    take_terminal();
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "run28.lu4", "old", "header", status));
    fqrnlu(unit, luse48, lunz, status);
    EXPECT_EQ(status.text(), "E-Header \"MA28\" not found");
    EXPECT_THAT(terminal(), HasSubstr("unable to find header 'MA28'"));
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// IKEEP holds 5N entries: a file of MA28 factors for another order fails that check of the file.
TEST_F(Ma28LuFile, PivotsForAnotherOrderFailTheirCheck) {
  for (const auto& [written_as, code] : {std::pair{"ha", "E--TYPE: 2  POSITION: 225"},
                                         std::pair{"4b", "E--TYPE: 2  POSITION: 220"}}) {
    type = written_as;
    SCOPED_TRACE(type);
    round_trip(false, {}, a.n - 1);
    EXPECT_EQ(status.text(), code);
    EXPECT_THAT(terminal(), HasSubstr("Two unequal integers"));
    EXPECT_THAT(terminal(), Not(HasSubstr("(Old LU decomposition read.)")));
  }
}

// Written in bare records, the factors are counted before they are read: LICN must have room for them all.
TEST_F(Ma28LuFile, FactorsCountedBeyondTheRoomForThemFailTheParameterCheck) {
  type = "4b";
  read_licn = idisp28[1] - 1;
  round_trip(false);
  EXPECT_EQ(status.text(), "E-Parameter value problem");
  EXPECT_THAT(terminal(), HasSubstr("(Parameter problem with 'MMNZ1'."));
  EXPECT_THAT(terminal(), Not(HasSubstr("(Old LU decomposition read.)")));
  read_licn = idisp28[1];
  round_trip(false);
  EXPECT_FALSE(status.failed()) << status.text();
}

// What follows the opener's headers, header by header, in write type "ha".
TEST_F(Ma28LuFile, TheHeadersOfEitherPackageAreTheseInThisOrder) {
  struct Header {
    std::string name;
    bool real;
    MatrixSize size;
    std::string long_name;
    bool operator==(const Header&) const = default;
  };
  const int n = a.n, lunz48 = lu->info_b[3], lunz28 = idisp28[1];
  const int keep_length = 6 * n + 2 + 3 * factorised_keep[6 * n + 4];
  const std::vector<Header> scale_headers{{"RSCL", true, {n, 1}, "RSCAL array - row scaling values"},
                                          {"CSCL", true, {n, 1}, "CSCAL array - column scaling values"}};
  std::vector<Header> ma48{
      {"UVAL", true, {1, 1}, "Value of Harwell U parameter"},
      {"MA48", true, {lunz48, 1}, "A array - entries"},
      {"IR48", false, {lunz48, 1}, "IRN array - row positions"},
      {"IK48", false, {keep_length, 1}, "IKEEP1 array"},
      {"JC48", false, {a.entries(), 1}, "JCN array - map of the entries into the factors"}};
  std::vector<Header> ma28{{"UVAL", true, {1, 1}, "Value of Harwell U parameter"},
                           {"MA28", false, {2, 1}, "IDISP(1,2)"},
                           {"AE28", true, {lunz28, 1}, "A array - entries"},
                           {"IC28", false, {lunz28, 1}, "ICN array - column positions"},
                           {"IK28", false, {5 * n, 1}, "IKEEP1 array"}};
  const auto headers_on = [this](const std::string& file) {
    std::vector<Header> found;
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    EXPECT_TRUE(opflpn(unit, file, "old", "header", status));
    for (const std::string& name : lsthd2(unit, status)) {
      if (name.starts_with("XX")) continue;  // the opener's
      std::vector<float> reals(a28.size() + factorised_keep.size());
      std::vector<int> integers(reals.size());
      const std::optional<Description> description = fndarr(unit, name, status);
      if (!description) {
        ADD_FAILURE() << name;
        continue;
      }
      const bool real = description->type == "2R";
      const MatrixRead read =
          real ? getrvn(unit, name, reals, 1, status) : getivn(unit, name, integers, 1, status);
      found.push_back({name, real, read.size, read.long_name});
    }
    EXPECT_FALSE(status.failed()) << status.text();
    Status closing;
    close_and_free(unit, "keep", closing);
    return found;
  };
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "not scaled");
    write(scaled);
    ASSERT_FALSE(status.failed()) << status.text();
    round_trip(scaled);
    ASSERT_FALSE(status.failed()) << status.text();
    std::vector<Header> expected48 = ma48, expected28 = ma28;
    if (scaled) {
      expected48.insert(expected48.end(), scale_headers.begin(), scale_headers.end());
      expected28.insert(expected28.end(), scale_headers.begin(), scale_headers.end());
    }
    EXPECT_EQ(headers_on("run.lu4"), expected48);
    EXPECT_EQ(headers_on("run28.lu4"), expected28);
  }
}

// A count of factors that its arrays cannot hold is the program's fault; the threshold, written first, is on
// the file already.
TEST_F(Ma28LuFile, FactorsBeyondTheirArraysAreAnInternalErrorAfterTheThreshold) {
  const int lunz48 = lu->info_b[3], lunz28 = idisp28[1];
  const std::span<const float> a48 = zgmnz::eqcoef, values28 = a28;
  const std::span<const int> rows48 = zgmnz::eqrow, columns48 = zgmnz::eqcol, columns28 = icn28;
  const struct {
    const char* name;
    bool use48;
    int values, indices;      // the lengths of the arrays of the factors and of their indices
    std::string_view reason;  // empty when the file is written
  } cases[] = {
      {"MA48, both as long as the factors", true, lunz48, lunz48, ""},
      {"MA48, values one short", true, lunz48 - 1, lunz48, "E-LUNZ,DimA,DimIRN error"},
      {"MA48, rows one short", true, lunz48, lunz48 - 1, "E-LUNZ,DimA,DimIRN error"},
      {"MA28, both as long as the factors", false, lunz28, lunz28, ""},
      {"MA28, values one short", false, lunz28 - 1, lunz28, "E-LUNZ,DimA,DimICN error"},
      {"MA28, columns one short", false, lunz28, lunz28 - 1, "E-LUNZ,DimA,DimICN error"},
  };
  for (const std::string written_as : {"ha", "4b"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + (" " + written_as));
      status.clear();
      take_terminal();
      {
        const QuietOpenings quiet;
        const int unit = new_unit("TEST", status);
        ASSERT_TRUE(opflpn(unit, "short.lu4", "new", "header", status));
        FixedText<2> write_type = written_as;
        qvflwt("wr", unit, write_type, status);
        qvbas1::programenvfilewritetype = written_as;
        if (c.use48) {
          const std::array<int, 2> positions{0, lunz48};
          fqwlu(unit, true, 0.1f, a.n, positions, a48.first(c.values), columns48, rows48.first(c.indices),
                factorised_keep, false, rscal, cscal, status);
        } else {
          fqwlu(unit, false, 0.25f, a.n, idisp28, values28.first(c.values), columns28.first(c.indices), irn28,
                ikeep, false, rscal, cscal, status);
        }
        Status closing;
        close_and_free(unit, "keep", closing);
      }
      EXPECT_EQ(status.text(), c.reason);
      const std::string file = read_file("short.lu4");
      EXPECT_NE(file.find("UVAL"), std::string::npos);
      EXPECT_EQ(file.find(c.use48 ? "MA48" : "MA28") != std::string::npos, c.reason.empty());
      if (!c.reason.empty()) {
        EXPECT_THAT(terminal(), HasSubstr("ROUTINE: FQWLU"));
      }
    }
  }
}

// A KEEP too short to hold its own number of blocks, KEEP(6N+5), or one whose number of blocks makes it longer
// than it is: refused before anything of the factors is written, and nothing is read outside it.
TEST_F(Ma28LuFile, AKeepThatCannotHoldItsLengthIsAnInternalErrorBeforeTheFactors) {
  const std::span<const int> keep = factorised_keep;
  // Copies of their own length, so that a read past either is a read outside an array.
  const std::vector<int> one_short(keep.begin(), keep.begin() + 6 * a.n + 4);
  const std::vector<int> too_many_blocks(keep.begin(), keep.begin() + 6 * a.n + 5);
  const struct {
    const char* name;
    std::span<const int> keep;
  } cases[] = {{"one short of its number of blocks", one_short}, {"ending at its number of blocks", too_many_blocks}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    status.clear();
    take_terminal();
    {
      const QuietOpenings quiet;
      const int unit = new_unit("TEST", status);
      ASSERT_TRUE(opflpn(unit, "short.lu4", "new", "header", status));
      FixedText<2> write_type = "ha";
      qvflwt("wr", unit, write_type, status);
      qvbas1::programenvfilewritetype = "ha";
      const std::array<int, 2> positions{0, lu->info_b[3]};
      fqwlu(unit, true, 0.1f, a.n, positions, zgmnz::eqcoef, zgmnz::eqcol, zgmnz::eqrow, c.keep, false, rscal,
            cscal, status);
      Status closing;
      close_and_free(unit, "keep", closing);
    }
    EXPECT_EQ(status.text(), "E-NumDiagBlocks problem");
    EXPECT_THAT(terminal(), HasSubstr("ROUTINE: FQWLU"));
    EXPECT_EQ(read_file("short.lu4").find("MA48"), std::string::npos);
  }
}

// An MA28 file that cannot say how many factors it holds: without the header AE28 ("ha"), or ending before
// the first record of the factors ("4b").
TEST_F(Ma28LuFile, AFileThatCannotCountItsFactorsEndsWithTheTraceOfTheProbe) {
  const struct {
    const char* type;
    std::function<void(std::string&)> damage;
    std::string_view reason, report;
  } cases[] = {
      {"ha", [](std::string& bytes) { bytes[bytes.find("AE28")] = 'X'; }, "E-Header not found",
       R"(Header "AE28" not found.)"},
      // Through the record of four blanks and IDISP(1) that follows the bare header record "MA28".
      {"4b", [](std::string& bytes) { bytes.resize(bytes.find("MA28") + 4 + 4 + 4 + 4 + 4 + 4); },
       "E--END OF FILE DURING READ", "end of file"},
  };
  for (const auto& c : cases) {
    type = c.type;
    SCOPED_TRACE(type);
    round_trip(false);
    ASSERT_FALSE(status.failed()) << status.text();
    std::string bytes = read_file("run28.lu4");
    c.damage(bytes);
    write_file("run28.lu4", bytes);
    take_terminal();
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "run28.lu4", "old", "header", status));
    fqrnlu(unit, luse48, lunz, status);
    EXPECT_EQ(status.text(), c.reason);
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr(c.report));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: FQRNLU)"));
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

TEST_F(Ma28LuFile, DamagedFactorsAreRefusedAsTheUsersError) {
  using Damage = std::function<void(std::array<int, 2>&, std::vector<int>&, std::vector<int>&)>;
  const int n = a.n;
  const std::vector<std::pair<std::string, Damage>> damages{
      {"the row permutation is not a permutation", [n](auto&, auto&, auto& k) { k[n + 1] = std::abs(k[n]); }},
      {"the column permutation is not a permutation", [n](auto&, auto&, auto& k) { k[2 * n + 1] = k[2 * n]; }},
      {"a column index of the factors is out of range", [](auto& d, auto& c, auto&) { c[d[1] - 1] = 0; }},
      {"the lengths of the factor rows are wrong", [n](auto&, auto&, auto& k) { k[3 * n] = k[0]; }},
      {"the factors and their row lengths differ in number", [](auto&, auto&, auto& k) { k[0] += 1; }},
      {"the start of the factors is out of range", [](auto& d, auto&, auto&) { d[0] = d[1] + 5; }},
  };
  for (const auto& [reason, damage] : damages) {
    SCOPED_TRACE(reason);
    round_trip(false, damage);
    EXPECT_EQ(status.text(), "E-LU file does not fit");
    EXPECT_THAT(terminal(), HasSubstr(reason));
  }
}

// IDISP(2) is the count of the factors under AE28: a file in which the two differ is damaged and is refused,
// whichever of them is the larger, before its factors are used.
TEST_F(Ma28LuFile, AnIdispThatDoesNotCountTheFactorsIsRefused) {
  type = "ha";
  for (const int change : {-1, 1}) {
    SCOPED_TRACE(change);
    round_trip(false);
    ASSERT_FALSE(status.failed()) << status.text();
    std::string bytes = read_file("run28.lu4");
    std::array<int, 2> written = idisp28;
    std::string pattern(sizeof written, '\0');
    std::memcpy(pattern.data(), written.data(), sizeof written);
    const std::size_t at = bytes.find(pattern);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(pattern, at + 1), std::string::npos);
    written[1] += change;
    std::memcpy(bytes.data() + at, written.data(), sizeof written);
    write_file("run28.lu4", bytes);
    take_terminal();
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "run28.lu4", "old", "header", status));
    fqrnlu(unit, luse48, lunz, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(lunz, idisp28[1]);
    fqrlu(unit, "all", a.n, read_idisp, read_a28, read_icn28, read_ikeep, luse48, zgmnz::eqrow, lscleq, rscal,
          cscal, a.entries(), status, static_cast<int>(a28.size()));
    EXPECT_EQ(status.text(), "E-LU file does not fit");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("IDISP does not fit the factors"));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: FQRLU)"));
    EXPECT_THAT(shown, Not(HasSubstr("(Old LU decomposition read.)")));
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// Memory refused to the writer or to the probe of an LU file, for any of their requests, is that routine's
// own allocation failure: its trace line once, and no exception past it to the step solver's guard.
TEST_F(LuFile, EveryAllocationOfTheWriterAndOfTheProbeIsTheirOwnAllocationFailure) {
  for (const char* write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    type = write_type;
    write(true);
    struct Case {
      const char* routine;
      const char* file;
      const char* state;
      std::function<void(int)> call;
    };
    const std::array<int, 2> counts{0, lu->info_b[3]};
    const std::vector<Case> cases{
        {"FQWLU", "again.lu4", "new",
         [&](int unit) {
           fqwlu(unit, true, 0.1f, a.n, counts, zgmnz::eqcoef, zgmnz::eqcol, zgmnz::eqrow, factorised_keep,
                 true, rscal, cscal, status);
         }},
        {"FQRNLU", "run.lu4", "old", [&](int unit) { fqrnlu(unit, luse48, lunz, status); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.routine);
      int refused = 0;
      for (std::size_t size = 1; size <= 512; ++size) {
        // The file is opened (and for the writer given its write type) with nothing refused.
        status.clear();
        const QuietOpenings quiet;
        const int unit = new_unit("TEST", status);
        ASSERT_TRUE(opflpn(unit, c.file, c.state, "header", status)) << status.text();
        if (std::string_view(c.state) == "new") {
          FixedText<2> written_type = type;
          qvflwt("wr", unit, written_type, status);
          ASSERT_FALSE(status.failed()) << status.text();
        }
        take_terminal();
        const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(unit); });
        const std::string shown = take_terminal();
        Status closing;
        close_and_free(unit, std::string_view(c.state) == "new" ? "delete" : "keep", closing);
        if (!refusal.used) continue;
        SCOPED_TRACE(size);
        EXPECT_FALSE(refusal.thrown);
        // A request that the routine can do without (a line of the terminal cut short) ends nothing.
        if (refusal.thrown || !status.failed()) continue;
        ++refused;
        EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << shown;
        EXPECT_EQ(status.text(), "E-Insufficient memory");
      }
      EXPECT_GT(refused, 0);
    }
  }
}

// The same on the ways by which the probe and the writer fail: the probe's refusal of a count of no factors
// and its report of a read that finds the end of the file, the writer's refusal of a count beyond its arrays.
// Their messages take memory, which the formatter leaves to a guarding caller: refused, they are still the
// routine's own allocation failure, with its trace line once and nothing thrown past it.
TEST_F(LuFile, EveryAllocationOfTheFailingWriterAndProbeIsTheirOwnAllocationFailure) {
  type = "4b";
  write(false);
  std::string bytes;
  {
    std::ifstream in("run.lu4", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t header = bytes.find("MA48");
  ASSERT_NE(header, std::string::npos);
  std::string no_factors = bytes;
  const int zero = 0;
  std::memcpy(no_factors.data() + header + 16, &zero, sizeof zero);
  const std::array<int, 2> beyond{0,
                                  static_cast<int>(std::min(zgmnz::eqcoef.size(), zgmnz::eqrow.size())) + 1};
  struct Case {
    const char* name;
    const char* routine;
    std::string file;  // the probe's file, or empty for the writer
  };
  const std::vector<Case> cases{
      {"no factors", "FQRNLU", no_factors},
      {"end of file", "FQRNLU", bytes.substr(0, header + 8)},
      {"count beyond the arrays", "FQWLU", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool writer = c.file.empty();
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      if (!writer) std::ofstream("run.lu4", std::ios::binary | std::ios::trunc) << c.file;
      status.clear();
      const QuietOpenings quiet;
      const int unit = new_unit("TEST", status);
      ASSERT_TRUE(opflpn(unit, writer ? "again.lu4" : "run.lu4", writer ? "new" : "old", "header", status));
      if (writer) {
        FixedText<2> written_type = type;
        qvflwt("wr", unit, written_type, status);
        ASSERT_FALSE(status.failed()) << status.text();
      }
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        if (writer) {
          fqwlu(unit, true, 0.1f, a.n, beyond, zgmnz::eqcoef, zgmnz::eqcol, zgmnz::eqrow, factorised_keep,
                false, rscal, cscal, status);
        } else {
          fqrnlu(unit, luse48, lunz, status);
        }
      });
      const std::string shown = take_terminal();
      Status closing;
      close_and_free(unit, writer ? "delete" : "keep", closing);
      if (!refusal.used) continue;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (refusal.thrown || status.text() != "E-Insufficient memory") continue;
      ++refused;
      EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test

// Damages sound LU files and reads them back as a run that reuses its LU decomposition does: the count of
// factor entries first, then, when the store has room for them, the factors themselves.
#include "frame/common/zgmnz.h"
#include "lu/lu.h"
#include "solve/internal/lu_file.h"
#include "tests/fuzz/damaged_files.h"
#include "tests/lu/lu_matrices.h"

namespace yarv::test::fuzz {
namespace {

// Three blocks and a triangular part, small enough that the factors fit in a few records.
const SparseMatrix& matrix() {
  static const SparseMatrix a = planted_matrix({1, 1, 6, 1, 5, 1}, 3, 0.3, 11);
  return a;
}

std::int64_t store_length() { return 4 * static_cast<std::int64_t>(matrix().entries()); }

// The LU files of one factorisation, of both write types, with and without scale factors.
std::vector<Records> sound_files() {
  const SparseMatrix& a = matrix();
  load_store(a, store_length());
  Factorisation lu(a);
  Status status;
  lu.analyse(1, status);
  if (!status.failed()) lu.factorise(1, status);
  require(!status.failed(), "the matrix can be factorised");
  std::vector<float> rscal, cscal;
  for (int i = 0; i < a.n; ++i) {
    rscal.push_back(1.0f + static_cast<float>(i));
    cscal.push_back(0.5f / (1.0f + static_cast<float>(i)));
  }
  // The same matrix factorised by MA28, whose factors go to the other half of the files.
  const std::int64_t length = store_length();
  std::vector<float> a28(static_cast<std::size_t>(length));
  std::vector<int> irn28(static_cast<std::size_t>(length)), icn28(static_cast<std::size_t>(length));
  std::copy(a.values.begin(), a.values.end(), a28.begin());
  std::copy(a.rows.begin(), a.rows.end(), irn28.begin());
  std::copy(a.cols.begin(), a.cols.end(), icn28.begin());
  std::vector<int> ikeep(5 * static_cast<std::size_t>(a.n)), iw(8 * static_cast<std::size_t>(a.n));
  std::vector<float> w(static_cast<std::size_t>(a.n));
  int iflag = 0;
  ma28ax(a.n, a.entries(), a28, static_cast<int>(length), irn28, static_cast<int>(length), icn28, 0.1f, ikeep, iw,
         w, iflag, status);
  require(!status.failed() && iflag == 0, "the matrix can be factorised by MA28");
  const std::array<int, 2> idisp28{ma28g.idisp[0], ma28g.idisp[1]};
  std::vector<Records> files;
  for (const bool ma48 : {true, false}) {
    for (const std::string type : {"ha", "4b"}) {
      for (const bool scaled : {false, true}) {
        files.push_back(written_by([&](int unit, Status& writing) {
          FixedText<2> write_type = type;
          qvflwt("wr", unit, write_type, writing);
          qvbas1::programenvfilewritetype = type;
          if (ma48) {
            const std::array<int, 2> idisp{0, lu.info_b[3]};
            fqwlu(unit, true, 0.1f, a.n, idisp, zgmnz::eqcoef, zgmnz::eqcol, zgmnz::eqrow, lu.keep, scaled,
                  rscal, cscal, writing);
          } else {
            fqwlu(unit, false, 0.1f, a.n, idisp28, a28, icn28, irn28, ikeep, scaled, rscal, cscal, writing);
          }
        }));
      }
    }
  }
  return files;
}

// True when the file was accepted.
bool read_lu_file(const MemoryFile& file) {
  const SparseMatrix& a = matrix();
  load_store(a, store_length());
  std::vector<int> keep(static_cast<std::size_t>(std::max<std::int64_t>(ma48_keep_size(a.n), 5 * a.n)));
  std::vector<float> rscal(static_cast<std::size_t>(a.n)), cscal(static_cast<std::size_t>(a.n));
  return file.use("old", "header", [&](int unit, Status& status) {
    bool luse48 = false;
    int lunz = 0;
    fqrnlu(unit, luse48, lunz, status);
    if (status.failed() || lunz > store_length()) {
      if (!status.failed()) status = "E-No room for the factors";
      return;
    }
    std::array<int, 2> idisp{};
    bool lscleq = false;
    fqrlu(unit, "all", a.n, idisp, zgmnz::eqcoef, zgmnz::eqcol, keep, luse48, zgmnz::eqrow, lscleq, rscal, cscal,
          a.entries(), status);
    require(status.failed() || idisp[1] == lunz, "the factors read are as many as the file says");
    if (status.failed() || luse48) return;
    // MA28 factors that were accepted can be solved with.
    ma28g.idisp[0] = idisp[0];
    ma28g.idisp[1] = idisp[1];
    std::vector<float> rhs(static_cast<std::size_t>(a.n), 1.0f), w(static_cast<std::size_t>(a.n));
    ma28c(a.n, zgmnz::eqcoef, static_cast<int>(store_length()), zgmnz::eqcol, keep, rhs, w, 1);
  });
}

}  // namespace
}  // namespace yarv::test::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarv::test::fuzz;
  static const std::vector<Records> files = (start_afresh(), sound_files());
  start_afresh();
  const Input input(data, size);
  const Records& sound = files[input.sample % files.size()];
  const bool break_framing = input.treatment % 16 == 1;
  const MemoryFile file(break_framing ? input.damaged(framed(sound)) : framed(input.damaged(sound)));
  require(read_lu_file(file) || !input.edits.empty(), "a sound LU file is accepted");
  require_no_internal_error();
  return 0;
}

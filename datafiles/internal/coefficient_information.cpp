/*
 * Writes the model's set and coefficient tables to a unit as a series of records, each under its
 * own four-character header. The columns are global tables that this code reads and leaves
 * unchanged. The public functions each wrap the caller's Status in a ColumnWriter, so once a
 * failure is recorded the later writes are skipped and the caller can test the status once at the
 * end.
 */
#include "datafiles/internal/coefficient_information.h"

#include <algorithm>

#include "files/files.h"
#include "frame/common/zgtpsi.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// Writes the first entries of table columns, and nothing more after a failure.
struct ColumnWriter {
  int unit;
  Status& status;

  // The column's full size goes first and the count second, so a partly filled table yields just
  // its leading entries; count must not exceed the column's size.
  void operator()(std::string_view header, std::span<const int> column, int count,
                  std::string_view long_name) const {
    if (!status.failed())
      putim(unit, header, column, {static_cast<int>(column.size()), 1}, {count, 1}, long_name, status);
  }
  void operator()(std::string_view header, ConstTexts column, int count, std::string_view long_name) const {
    if (!status.failed()) putcv(unit, header, column, 1, count, column.length(), long_name, status);
  }
};

// Finds the last element-name entry held by a set with known elements: a set starting at 11 with 5
// elements ends at 15. Taking the maximum makes the order of the sets irrelevant, and with no such
// set the result is 0.
int element_names_in_use() {
  int last = 0;
  for (int set = 1; set <= dqinc5::numst; ++set) {
    if (dqinc5::stelst(set) == element_code::kKnown)
      last = std::max(last, dqinc5::elad(set) + dqinc5::ssz(set) - 1);
  }
  return last;
}

}  // namespace

void write_version_header(int unit, Status& status) {
  ColumnWriter{unit, status}("VRNO", std::array{kCoefficientFileVersion}, 1, "SLC version number");
}

void write_set_headers(int unit, Status& status) {
  using namespace dqinc5;
  const ColumnWriter write{unit, status};
  write("SZUB", szub, numst, "SZUB");
  write("SSZ ", ssz, numst, "SSZ - set sizes");
  write("SIST", stist, numst, "STIST - intertemporal set start positions");
  write("STNM", stnm, numst, "STNM - set names");
  write("STTP", sttp, numst, "STTP - set types: i (intertemporal) or n (non-intertemporal)");
  write("STIM", stistm, numst, "STISTM - intertemporal set element stems");
  write("ELST", stelst, numst, "STELST");
  write("STLB", stlb, numst, "STLB");
  write("ELAD", elad, numst, "ELAD");
  write("STEL", dqinc3::stel, element_names_in_use(), "STEL");
  write("SSMP", dqinc6::ssmp, zgtpsi.nssmp, "SSMAP");
  write("SSIO", ssios, numss, "SSIOS");
  // This column has one entry more than its numss neighbours.
  write("SSMS", ssmpst, numss + 1, "SSMPST");
  write("SSLS", ssltsn, numss, "SSLTSN");
  write("SSBS", ssbgsn, numss, "SSBGSN");
  write("STPS", stpostsim, numst, "STPOSTSIM");
  write("SSPS", sspostsim, numss, "SSPOSTSIM");
}

void write_coefficient_headers(int unit, int last, Status& status) {
  using namespace dqinc1;
  const ColumnWriter write{unit, status};
  // CSSTN is sized by arguments, not coefficients, so its length is worked out from csnind first.
  const int arguments = status.failed() ? 0 : static_cast<int>(inttot(last, csnind, status));
  write("RDTX", rdtxor, numrd, "RDTXOR");
  write("RDLN", rdlnm, numrd, "RDLNM");
  write("LCNH", std::array{last}, 1, "Last coefficient number which may be here");
  write("CSNM", csnam, last, "CSNAM");
  write("CSNI", csnind, last, "CSNIND");
  write("CSSN", csstn, arguments, "CSSTN");
  write("CSLB", cslb, last, "CSLB");
  write("CSTP", cstp, last, "CSTP");
  write("CSMD", csmpdm, last, "CSMPDM");
  write("CSMC", csmpcd, last, "CSMPCD");
  write("CSPS", cspostsim, last, "CSPOSTSIM");
  write("IGPS", dqinc5::igpostsim, dqinc5::numig, "IGPOSTSIM");
  // Runs to numcs rather than last, so its length can differ from CSNM's.
  write("CSCL", cscalc, numcs, "CSCALC");
}

}  // namespace yarv

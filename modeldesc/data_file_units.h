// Which data files the statements of a pass have open.
#pragma once

namespace yarv {

struct DataFileUnits {
  int rdun = 0;    // unit for reading data files
  int lfnord = 0;  // the logical file open on it; 0 for none
  int rdfsno = 1;  // which version of each file (column of dqinc5::afn) this pass reads
  int wrun = 0;    // the same for writing
  int lfnowr = 0;
  int wrfsno = 1;
  char lffowr = ' ';  // form of the file open on wrun
};

}  // namespace yarv

// Reading strings and integer or real matrices by header. The "c" routines refuse other sizes than those
// given and return the long name; the "n" routines take the sizes from the file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "files/records/matrix_records.h"
#include "files/records/texts.h"
#include "frame/frame.h"

namespace yarv {

struct StringsRead {
  int count = 0;
  int length = 0;
  std::string long_name;
};

struct MatrixRead {
  MatrixSize size;
  std::string long_name;
};

// "1C" into the texts from position first; what lies beyond the length in each text is left as it was.
std::string getcvc(int unit, std::string_view header, Texts texts, int first, int count, int length,
                   Status& status);
StringsRead getcvn(int unit, std::string_view header, Texts texts, int first, Status& status);

// "1C" into a new array of the header's own size.
TextArray get_strings(int unit, std::string_view header, Status& status);

// "2I" and "2R" into an array, anywhere (s) or at its top left (m).
std::string getisc(int unit, std::string_view header, std::span<int> values, const MatrixPlace& place,
                   MatrixSize size, Status& status);
std::string getrsc(int unit, std::string_view header, std::span<float> values, const MatrixPlace& place,
                   MatrixSize size, Status& status);
std::string getimc(int unit, std::string_view header, std::span<int> values, MatrixSize declared,
                   MatrixSize size, Status& status);
std::string getrmc(int unit, std::string_view header, std::span<float> values, MatrixSize declared,
                   MatrixSize size, Status& status);

// "2I" and "2R" into a vector, column by column from position first.
MatrixRead getivn(int unit, std::string_view header, std::span<int> values, int first, Status& status);
MatrixRead getrvn(int unit, std::string_view header, std::span<float> values, int first, Status& status);

}  // namespace yarv

// Writing strings and integer or real matrices as whole headers, at the file's current position.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "files/records/matrix_records.h"
#include "files/records/texts.h"
#include "frame/frame.h"

namespace yarv {

// "1C": count texts from position first, each cut to the length.
void putcv(int unit, std::string_view header, ConstTexts texts, int first, int count, int length,
           std::string_view long_name, Status& status);

// "1C": all the texts, or the one text, cut or blank-padded to the length.
void put_strings(int unit, std::string_view header, std::span<const std::string> texts, int length,
                 std::string_view long_name, Status& status);
void put_string(int unit, std::string_view header, std::string_view text, int length,
                std::string_view long_name, Status& status);

// "1C": one long text in as many pieces of the length as it needs.
void putcsha(std::string_view text, int unit, std::string_view header, std::string_view long_name,
             int piece_length, Status& status);

// "2R" and "2I": a matrix that lies column by column in a vector from position first.
void putrv(int unit, std::string_view header, std::span<const float> values, int first, MatrixSize size,
           std::string_view long_name, Status& status);
void putiv(int unit, std::string_view header, std::span<const int> values, int first, MatrixSize size,
           std::string_view long_name, Status& status);

// A matrix that lies anywhere in a larger array (s), or at its top left (m).
void putrs(int unit, std::string_view header, std::span<const float> values, const MatrixPlace& place,
           MatrixSize size, std::string_view long_name, Status& status);
void putis(int unit, std::string_view header, std::span<const int> values, const MatrixPlace& place,
           MatrixSize size, std::string_view long_name, Status& status);
void putrm(int unit, std::string_view header, std::span<const float> values, MatrixSize declared,
           MatrixSize size, std::string_view long_name, Status& status);
void putim(int unit, std::string_view header, std::span<const int> values, MatrixSize declared,
           MatrixSize size, std::string_view long_name, Status& status);

}  // namespace yarv

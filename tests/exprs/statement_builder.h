// Stored statements for the tests of the expression machinery, written token by token through the token store,
// and a small model to name their objects.
#pragma once

#include <string>
#include <vector>

#include "exprs/exprs.h"

namespace yarv::test {

class StatementBuilder {
 public:
  explicit StatementBuilder(Status& status) : status_(status) {}

  StatementBuilder& op(std::string_view word) { return token("op", 0, word); }
  StatementBuilder& coefficient(int number) { return token("rv", number, ""); }
  StatementBuilder& variable(int number) { return token("vv", number, ""); }
  StatementBuilder& index(int number) { return token("in", number, ""); }
  StatementBuilder& set(int number) { return token("st", number, ""); }
  StatementBuilder& element(int number, int of_set) { return token("el", number, "").set(of_set); }
  StatementBuilder& constant(std::string_view text) { return token("rc", 0, text); }
  StatementBuilder& function(std::string_view name) { return token("fn", 0, name); }
  StatementBuilder& group(std::string_view word, int index_number, int set_number) {
    return op(word).index(index_number).set(set_number);
  }
  // A call of a function of one argument, whose tokens `argument` adds.
  template <class Argument>
  StatementBuilder& call(std::string_view name, Argument argument) {
    function(name).op("(").op("BFARG");
    argument(*this);
    return op("EFARG").op(")");
  }

  StatementBuilder& token(std::string_view kind, int integer, std::string_view characters) {
    records_.resize(records_.size() + 4);
    const int used = zbttk("MMREC", records_, position_, kind, integer, characters, status_);
    position_ += used;
    records_.resize(static_cast<std::size_t>(position_ - 1));
    return *this;
  }

  const std::vector<TokenWord>& records() const { return records_; }

 private:
  Status& status_;
  std::vector<TokenWord> records_;
  int position_ = 1;
};

// Coefficients A(REG), B(REG), C, X(COM), Y(COM), Z, W, MAP(REG); variable p(REG); sets REG ("usa", "eu") and
// COM ("food", "cars", "gas"); indices r and c.
struct SmallModel {
  enum : int { A = 1, B, C, X, Y, Z, W, MAP };
  enum : int { REG = 1, COM };
  enum : int { r = 1, c };
  std::vector<FixedText<12>> csnam{"A", "B", "C", "X", "Y", "Z", "W", "MAP"};
  std::vector<int> csnind{1, 1, 0, 1, 1, 0, 0, 1};
  std::vector<FixedText<15>> vcnam{"p"};
  std::vector<int> vcnind{1};
  std::vector<FixedText<12>> stnm{"REG", "COM"};
  std::vector<char> stelst{'k', 'k'};
  std::vector<int> ssz{2, 3};
  std::vector<int> elad{1, 3};
  std::vector<FixedText<12>> stel{"usa", "eu", "food", "cars", "gas"};
  std::vector<FixedText<12>> innam{"r", "c"};

  ExpressionTables tables() const { return {csnam, csnind, vcnam, vcnind, 1, stnm, stelst, ssz, elad, stel, innam}; }
};

}  // namespace yarv::test

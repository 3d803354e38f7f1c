// How the elements of a set arise: the letters of dqinc5::stelst, of header "ELST" and of a set
// statement's record. At the end of start-up every letter but kNone is replaced by kKnown.
#pragma once

namespace yarv::element_code {

inline constexpr char kFixed = 'f';       // listed on the Auxiliary Table file
inline constexpr char kRead = 'r';        // read from a header of a data file
inline constexpr char kNumbered = 'i';    // numbered from a start to an end
inline constexpr char kProduct = 'p';     // pairs of the elements of two sets
inline constexpr char kExpression = 'E';  // a set expression
inline constexpr char kCondition = 'F';   // the elements of another set where a condition holds
inline constexpr char kEqual = '=';       // those of another set
inline constexpr char kRanked = 'R';      // those of another set, ranked by values
inline constexpr char kNone = 'u';        // only the size is known
inline constexpr char kKnown = 'k';

// The letters that the Auxiliary Table file may hold.
inline constexpr char kOnFile[] = {kFixed,     kRead,  kNumbered, kProduct, kExpression,
                                   kCondition, kEqual, kRanked,   kNone,    0};

// The names are worked out during the run, and get their room in dqinc3::stel only then.
constexpr bool named_at_run_time(char code) {
  return code == kRead || code == kNumbered || code == kProduct || code == kExpression ||
         code == kCondition || code == kEqual || code == kRanked;
}

}  // namespace yarv::element_code

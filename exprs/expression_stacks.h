// The stacks on which a stored expression is rebuilt: operators, their words, values, their words, modes and
// indexes (module zbstack), and the names of open function calls (module zbdqim). Positions count from 1.
#pragma once

#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv {

// One stack of a group; at(i) is element i (from 1) and is checked.
template <class T>
class StackArray {
 public:
  T& at(int position) { return elements_.at(static_cast<std::size_t>(position - 1)); }
  const T& at(int position) const { return elements_.at(static_cast<std::size_t>(position - 1)); }
  std::vector<T>& elements() { return elements_; }
  const std::vector<T>& elements() const { return elements_; }

 private:
  std::vector<T> elements_;
};

using TokenWord = FixedText<4>;
using OperatorCode = FixedText<6>;

namespace zbstack {

inline int mmopsk = 0, tpopsk = 0;
inline StackArray<OperatorCode> opsk;
inline StackArray<int> oelsk;

inline int mmoesk = 0, tpoesk = 0;
inline StackArray<TokenWord> oesk;

// Two descriptions disagree on a class word per value (`eisk`): that of the stacks has the operator and
// function rewriters set and read one, while the rewriters' own steps never touch it. We follow the rewriters,
// whose steps are what builds each value, so the values carry no class word beside their class. The
// arrays and groups that nothing reads are not kept: the operators' three companions, a second count per
// value (`nsvesk`), the pairs (`ncsk`, `mmncsk`, `tpncsk`, `zbanck`: no path of the re-display pushes any),
// the index names and their unused count (`inisk`, `stisk`, `xxused`), the labels (`xlbsk`, `xlbsklgno`,
// `mmlbsk`, `zbalbk`), integers (`vnsk`, `mmvnsk`, `zbavnk`) and extra value words (`xvesk`, `mxvesk`,
// `zbaxvk`).
inline int mmvtsk = 0, tpvtsk = 0;
inline StackArray<char> vtsk;  // value type: r v z 0 1 l, or f for an open function call
inline StackArray<int> velsk;  // words of the value on vesk
inline StackArray<char> ecsk;  // expression complexity: t s w

inline int mmvesk = 0, tpvesk = 0;
inline StackArray<TokenWord> vesk;

inline int mmmosk = 0, tpmosk = 0;
inline StackArray<char> mosk;

inline int mminsk = 0;
inline StackArray<int> stnisk;
inline StackArray<int> innisk;

inline char divisionecskchar = 's';

// Allocate ('p') or regrow keeping the contents ('d', retried at the fallback size) one group. The fallback is
// read only for the retry, after the capacity has taken the new size: a caller that passes the capacity itself
// asks for the new size again, never for a group smaller than the top it is about to push.
void zbaopk(std::string_view action, int new_size, const int& fallback, Status& status);
void zbaoek(std::string_view action, int new_size, const int& fallback, Status& status);
void zbavtk(std::string_view action, int new_size, const int& fallback, Status& status);
void zbavek(std::string_view action, int new_size, const int& fallback, Status& status);
void zbamok(std::string_view action, int new_size, const int& fallback, Status& status);
void zbaink(std::string_view action, int new_size, const int& fallback, Status& status);

bool allocated_mosk();

}  // namespace zbstack

namespace zbdqim {

// Only the two groups of open function calls are kept. The array of argument counts of the re-display's calls
// (`fnnask`) has no user, and the groups of the interpreter program have no caller here: the function values
// (`fnvtsk`, `fnrssk`, `fnlnsk`, `mmfxsk`, `zbafxk`), the interpreter stacks (`dqvtsk`, `dqrssk`, `dqlnsk`,
// `mmdqsk`, `zbadqk`), its codes (`dqic`, `mmdqic`, `zbagic`; `dqrc`, `mmdqrc`, `zbagrc`), integers (`dqint`,
// `mmdqin`, `zbagin`) and operations (`dqop`, `mmdqop`, `zbagop`). Nothing here sets the interpreter's flag
// `doingcode`, so the re-display reads it as false and it is not kept.
inline int mmfsk = 0, tpfsk = 0;
inline StackArray<FixedText<12>> fnsk;

inline int mmfskzbrwof = 0, tpfskzbrwof = 0;
inline StackArray<FixedText<12>> fnskzbrwof;
inline StackArray<int> fnnaskzbrwof;
inline StackArray<char> fnvtskzbrwof;

void zbafsk(std::string_view action, int new_size, const int& fallback, Status& status);
void zbafskzbrwof(std::string_view action, int new_size, const int& fallback, Status& status);

bool allocated_fnskzbrwof();

}  // namespace zbdqim

// Word 1 of COMMON block zbrw: the rewriters are fixing a statement rather than checking it.
struct Zbrw {
  int arefixing = 0;
};
inline Zbrw zbrw;

}  // namespace yarv

// Evaluating the expression that defines a set (its terms are in module zgbas1).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

struct SetExpressionRequest {
  // "zg": a set of the model, with names in dqinc3::stel. "zb": a set of an extra statement, with
  // names on the element file.
  std::string_view caller = "zg";
  int setno = 0;
  bool do_elements = false;   // store the names from dqinc5::elad(setno) on
  bool just_do_size = false;  // use the sizes of the operands only, testing nothing

  // For "zb" only.
  const Array<int>* sizes = nullptr;  // the sizes of the sets, when not dqinc5::ssz
  int eltun = 0;
  int message_unit = 0;                             // receives a copy of the messages
  std::function<void(Status&)> report_statement{};  // shows the faulty statement first
};

struct SetExpressionResult {
  bool done_ok = false;
  std::string error_type;  // "disj union" or "set comp" after a failed test
  int size = 0;
};

// All operators have one precedence and group from the left. A failed test ("+" of sets that overlap,
// "-" of a set that is not inside) is an error status for "zg" only.
SetExpressionResult zgstexp(const SetExpressionRequest& request, Status& status);

struct SubExpressionText {
  std::string text;
  bool single_set = false;
};

// The text of the terms `first` to `last` of the expression that starts at term `start`;
// `singletons_before` counts the one-element operands of earlier sets.
SubExpressionText zgstexp1(int start, int singletons_before, int first, int last, Status& status);

}  // namespace yarv

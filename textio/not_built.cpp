/*
 * Gives four of the display header's writers a body that produces no output of its own: each hands
 * its own name and the caller's status to not_built and ignores its other arguments.
 */
#include "textio/print/display.h"

namespace yarv {

void zgdsp(int, const NamedValues&, const DisplayedPart&, const SetTablesView&, Status& status) {
  not_built("zgdsp", status);
}

void zgwrig(int, const NamedValues&, const SetTablesView&, bool, Status& status) {
  not_built("zgwrig", status);
}

void zgwse(char, int, int, const SetTablesView&, std::string_view, std::string_view, Status& status) {
  not_built("zgwse", status);
}

void zgwase(char, int, bool, bool, const SetTablesView&, const SetDetailsView&, Status& status) {
  not_built("zgwase", status);
}

}  // namespace yarv

// The subset and transfer instructions of the Command file's extra statements.
#pragma once

#include <string_view>

#include "frame/frame.h"
#include "modeldesc/sets.h"

namespace yarv {

// The record that follows the key record of a subset instruction.
struct SubsetIdentification {
  int ssno = 0;
  char kind = ' ';        // 'n', or 'i' for intertemporal sets
  int litsn = 0;          // the small set
  char complement = ' ';  // 'C': the small set is a complement
};

SubsetIdentification zgrssi(int unit, bool step_back, Status& status);

// Which transfers this pass carries out.
struct TransferSwitches {
  bool dowr = false;  // those to new files
  bool doud = false;  // those to updated files
  bool echo = false;  // announce each
};

// Carries out the "ss" or "tr" instruction whose key record has just been read. Returns the number
// of the subset, once its record has been read, and 0 for a transfer. The action is not handed back:
// the caller has it already.
int zgdeac(std::string_view action, const SetContext& context, const TransferSwitches& transfers, bool lowmem,
           Status& status);

// Copies headers from an input data file to a new file or to its updated version. With the caller
// "zg" it reads the statement's key record too.
void zgtrhd(std::string_view caller, const SetContext& context, const TransferSwitches& transfers,
            Status& status);

}  // namespace yarv

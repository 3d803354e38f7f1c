// The model headers that the Equations, Environment and Solution files share: MODL and VARS with VNCP.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"

namespace yarv {

// The model's name, version number and identifier: the run's own (dqinc1), or the ones given.
void wmodel(int unit, std::string_view write_type, Status& status);
void wmodel(int unit, std::string_view write_type, const ModelIdentity& identity, Status& status);

// The names and numbers of components of the variables of a kind: 'c' condensed, 'b' condensed and
// backsolved, '?' unqualified.
void wrvars(int unit, std::string_view write_type, char kind, std::span<const FixedText<15>> names,
            std::span<const int> components, Status& status);

// Reads MODL (rmodel) in the write type given, or in the file's own (XXWT) when it is empty.
ModelIdentity read_model_header(int unit, std::string_view write_type, Status& status);

// Prints the model information read from a file. It is only ever shown on the terminal (with the LOG), so it
// takes no output unit, and there is none to check.
void tmodel(const ModelIdentity& identity, Status& status);

// The variables at VARS (and VNCP): names, numbers of components and the largest of these. More variables
// than `capacity` are refused before anything is read.
struct VariablesRead {
  std::vector<FixedText<15>> names;
  std::vector<int> sizes;
  int largest = 0;
};
VariablesRead rdvars(int unit, std::string_view write_type, int capacity, std::string_view capacity_name,
                     Status& status);

}  // namespace yarv

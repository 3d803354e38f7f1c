// Estimates of the memory that a run needs; the figures are kept in module zgmemwf.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cmdfile/cmdfile.h"
#include "datafiles/model_report.h"
#include "frame/frame.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

struct ArrayDemand {
  bool equations = false;
  bool shock_statements = false;
  bool model_report = false;  // the sizes of the equation system are known
  bool scaled = false;        // the equations are scaled
  ModelSizes sizes;
  double real_values = 0.0;  // of the coefficients
  double integer_values = 0.0;
  int updated_values = 0;
  int work_values = 0;  // the work vector of the Gragg and midpoint methods
};

// The arrays of the coefficients, the equation system and the simulation.
void zgmem1(const ArrayDemand& demand, Status& status);

// The tables whose sizes follow from the model's description.
void zgmem2(bool equations, const AxsStart& model, const ExtraStatementCounts& extras, Status& status);

// The lengths of the three arrays of the left-hand-side store.
struct LhsSizes {
  std::int64_t mmnz = 1;
  std::int64_t mmnz1 = 1;
  std::int64_t mmnz2 = 1;
};

struct MemoryQuestion {
  bool equations_without_simulation = false;
  bool use_ma48 = true;
  LhsSizes current;
  LhsSizes largest;  // counts instead when memory is shared
};

// Reports the total. It may be called while the status holds an error, which it leaves there.
void zgtmem(const MemoryQuestion& question, Status& status);

// A real as left-justified text in the edit "E", "D", "G", "F", "EN" or "ES".
std::string zgr2dnc(float value, std::string_view type, int width, int decimals, int exponent_digits,
                    Status& status);

}  // namespace yarv

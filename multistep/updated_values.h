// The updated values of the coefficients between steps and calculations.
#pragma once

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"

namespace yarv {

// Lays out one vector for the values of all updated coefficients (dqinc1::ucwkst).
void zgucwkst(Status& status);

// Keeps that vector as calculation `kmstsl` left it; extrapolates the vectors kept.
void zgucm567(int kmstsl, Status& status);
void zgucmext(Status& status);

// Writes the Data Work file that the next step of a midpoint or Gragg calculation needs.
void zgwdwk(const SimulationSetup& setup, Status& status);

// Writes the values of the AVC file from the SLC and UDC files.
void zgwavc(const SimulationSetup& setup, int nucs, Status& status);

}  // namespace yarv

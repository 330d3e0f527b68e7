// The host test program: obtaining its text, fetching and parsing commands,
// and running the bus cycles that fall in one simulation step.
#ifndef BUSMODEL_HOST_PROGRAM_H
#define BUSMODEL_HOST_PROGRAM_H

#include <cstdint>

#include "bus_model_state.h"
#include "mex.h"

namespace busmodel {

// Fills programText from block parameter 1: the program itself, or a load
// request "load NAME" whose file holds it. A non-char parameter leaves the
// text as it is.
void loadProgram(BusModelState& state, const mxArray* parameter);

// Rewinds to the first command and fetches (echoes, starts) it.
void resetProgram(BusModelState& state);

CommandKind fetchCommand(BusModelState& state);
CommandKind parseCommand(const char* text, BusModelState& state);

void sleepStart(BusModelState& state, int32_t count);
int sleepCycle(BusModelState& state);

#if BUSMODEL_WIDTH == 64
void advanceProgram(BusModelState& state, double readLow, double readHigh, double ready);
#else
void advanceProgram(BusModelState& state, double readLow, double ready);
#endif

}  // namespace busmodel

#endif

// The bus target model: slave accesses to the design and to the Control and
// Status Registers, and DMA transfers through the two FIFOs and workspace
// variables. Each command has a start operation and a cycle operation; a
// cycle returns 1 when the command has completed in it, else 0.
#ifndef BUSMODEL_BUS_TARGET_H
#define BUSMODEL_BUS_TARGET_H

#include <cstdint>

#include "bus_model_state.h"

namespace busmodel {

inline constexpr uint32_t kMemoryWindowEnd = 0x40000;  // first byte address past the window
inline constexpr uint32_t kControlRegister = 0x40000;
inline constexpr uint32_t kStatusRegister = 0x40040;

void slaveReadStart(BusModelState& state, uint32_t address);
int slaveReadCycle(BusModelState& state);

#if BUSMODEL_WIDTH == 64
void slaveWriteStart(BusModelState& state, uint32_t address, uint32_t low, uint32_t high,
                     uint32_t byteEnables);
#else
void slaveWriteStart(BusModelState& state, uint32_t address, uint32_t data, uint32_t byteEnables);
#endif
int slaveWriteCycle(BusModelState& state);

// True when count transfers can be described by transferSize (not negative,
// and twice the count fits in the 64-bit block).
bool dmaCountValid(int32_t count);

// name is null when the command names no workspace variable.
void dmaReadStart(BusModelState& state, int32_t count, const char* name);
int dmaReadCycle(BusModelState& state);
void dmaWriteStart(BusModelState& state, int32_t count, const char* name);
int dmaWriteCycle(BusModelState& state);

// Releases the staging area or result array of a transfer that has not
// completed; its result variable is not written.
void abandonTransfer(BusModelState& state);

}  // namespace busmodel

#endif

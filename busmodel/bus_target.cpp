#include "bus_target.h"

#include <cstdint>
#include <cstring>

#include "mex.h"

namespace busmodel {
namespace {

// Phases of a slave read and of a slave write (slavePhase). Both begin by
// decoding the address, where register and out-of-range accesses end.
enum ReadPhase : int32_t { ReadDecode = 0, ReadStrobe = 1, ReadAwaitReady = 2, ReadFinish = 3 };
enum WritePhase : int32_t { WriteDecode = 0, WriteStrobe = 1, WriteFinish = 2 };

double asUnsigned(uint32_t word) {
  return static_cast<double>(word);
}

// Copies up to n elements of a real numeric or logical array into values as
// doubles, in linear order; returns the number copied, or -1 for an array of
// another kind (char, cell, struct, complex).
int32_t copyAsDoubles(const mxArray* array, double* values, int32_t n) {
  if (mxIsComplex(array) || !(mxIsNumeric(array) || mxIsLogical(array))) return -1;
  std::size_t available = mxGetNumberOfElements(array);
  int32_t count = available < static_cast<std::size_t>(n) ? static_cast<int32_t>(available) : n;
  const void* data = mxGetData(array);
  if (count == 0 || !data) return 0;
  auto convert = [&](auto typed) {
    for (int32_t i = 0; i < count; ++i) values[i] = static_cast<double>(typed[i]);
  };
  switch (mxGetClassID(array)) {
    case mxDOUBLE_CLASS:
      std::memcpy(values, data, static_cast<std::size_t>(count) * sizeof(double));
      break;
    case mxSINGLE_CLASS:
      convert(static_cast<const float*>(data));
      break;
    case mxINT8_CLASS:
      convert(static_cast<const int8_t*>(data));
      break;
    case mxUINT8_CLASS:
      convert(static_cast<const uint8_t*>(data));
      break;
    case mxINT16_CLASS:
      convert(static_cast<const int16_t*>(data));
      break;
    case mxUINT16_CLASS:
      convert(static_cast<const uint16_t*>(data));
      break;
    case mxINT32_CLASS:
      convert(static_cast<const int32_t*>(data));
      break;
    case mxUINT32_CLASS:
      convert(static_cast<const uint32_t*>(data));
      break;
    case mxINT64_CLASS:
      convert(static_cast<const int64_t*>(data));
      break;
    case mxUINT64_CLASS:
      convert(static_cast<const uint64_t*>(data));
      break;
    case mxLOGICAL_CLASS:
      if (mxGetElementSize(array) != 1) return -1;
      convert(static_cast<const uint8_t*>(data));
      break;
    default:
      return -1;
  }
  return count;
}

void fillCountingPattern(BusModelState& state) {
  for (int32_t k = 0; k * kValuesPerEntry < state.transferSize; ++k) {
    state.transferValues[k * kValuesPerEntry] = k;
    if (kValuesPerEntry == 2) state.transferValues[k * kValuesPerEntry + 1] = k + 1;
  }
}

void setTransfer(BusModelState& state, int32_t count, const char* name) {
  state.transferIndex = 0;
  state.transferSize = count * kValuesPerEntry;
  state.usesVariable = name ? 1 : 0;
  state.transferValues = nullptr;
  state.resultArray = nullptr;
  state.variableName[0] = '\0';
  if (name) {
    std::strncpy(state.variableName, name, kVariableNameSize - 1);
    state.variableName[kVariableNameSize - 1] = '\0';
  }
}

}  // namespace

void slaveReadStart(BusModelState& state, uint32_t address) {
  state.slavePhase = ReadDecode;
  state.slaveAddress = address;
}

int slaveReadCycle(BusModelState& state) {
  switch (state.slavePhase) {
    case ReadDecode:
      if (state.slaveAddress < kMemoryWindowEnd) {
        state.slavePhase = ReadStrobe;
        return 0;
      }
      if (state.slaveAddress == kStatusRegister) {
#if BUSMODEL_WIDTH == 64
        mexPrintf("Slave_Read: Read %8.8x %8.8x in Status Register\n", toWord(state.statusHigh),
                  toWord(state.statusLow));
#else
        mexPrintf("Slave_Read: Read %8.8x in Status Register\n", toWord(state.statusLow));
#endif
      } else if (state.slaveAddress == kControlRegister) {
#if BUSMODEL_WIDTH == 64
        mexPrintf("Slave_Read: Read %8.8x %8.8x in Control Register\n", toWord(state.controlHigh),
                  toWord(state.controlLow));
#else
        mexPrintf("Slave_Read: Read %8.8x in Control Register\n", toWord(state.controlLow));
#endif
      } else {
        mexPrintf("Slave_Read: Warning Address %8.8x out of range\n", state.slaveAddress);
      }
      return 1;
    case ReadStrobe:
      state.readStrobe = 1;
      state.addressOut = state.slaveAddress / 4.0;
      state.slavePhase = ReadAwaitReady;
      return 0;
    case ReadAwaitReady:
      if (isSet(state.sampledReady)) {
#if BUSMODEL_WIDTH == 64
        mexPrintf("Slave_Read: Read %8.8x %8.8x at %8.8x\n", toWord(state.sampledReadHigh),
                  toWord(state.sampledReadLow), state.slaveAddress);
#else
        mexPrintf("Slave_Read: Read %8.8x at %8.8x\n", toWord(state.sampledReadLow),
                  state.slaveAddress);
#endif
        state.slavePhase = ReadFinish;
      }
      return 0;
    default:  // ReadFinish
      state.slavePhase = ReadDecode;
      return 1;
  }
}

#if BUSMODEL_WIDTH == 64
void slaveWriteStart(BusModelState& state, uint32_t address, uint32_t low, uint32_t high,
                     uint32_t byteEnables) {
  state.slaveWriteHigh = high;
#else
void slaveWriteStart(BusModelState& state, uint32_t address, uint32_t low, uint32_t byteEnables) {
#endif
  state.slavePhase = WriteDecode;
  state.slaveAddress = address;
  state.slaveWriteLow = low;
  state.slaveByteEnables = byteEnables;
}

int slaveWriteCycle(BusModelState& state) {
  switch (state.slavePhase) {
    case WriteDecode:
      if (state.slaveAddress < kMemoryWindowEnd) {
        state.slavePhase = WriteStrobe;
        return 0;
      }
      if (state.slaveAddress == kControlRegister) {
        state.controlLow = asUnsigned(state.slaveWriteLow);
#if BUSMODEL_WIDTH == 64
        state.controlHigh = asUnsigned(state.slaveWriteHigh);
#endif
        state.slavePhase = WriteFinish;
        return 0;
      }
      mexPrintf("Slave Write: Warning Address %8.8x out of range\n", state.slaveAddress);
      return 1;
    case WriteStrobe:
      state.writeStrobe = 1;
      state.addressOut = state.slaveAddress / 4.0;
      state.writeDataLow = asUnsigned(state.slaveWriteLow);
#if BUSMODEL_WIDTH == 64
      state.writeDataHigh = asUnsigned(state.slaveWriteHigh);
#endif
      state.byteEnablesOut = asUnsigned(state.slaveByteEnables);
      state.slavePhase = WriteFinish;
      return 0;
    default:  // WriteFinish
      state.slavePhase = WriteDecode;
      return 1;
  }
}

bool dmaCountValid(int32_t count) {
  return count >= 0 && count <= INT32_MAX / kValuesPerEntry;
}

void dmaReadStart(BusModelState& state, int32_t count, const char* name) {
  setTransfer(state, count, name);
  if (!name) return;
  mexPrintf("Accessing %s from workspace\n", state.variableName);
  state.resultArray = mxCreateDoubleMatrix(1, static_cast<mwSize>(state.transferSize), mxREAL);
  if (!state.resultArray) {
    mexPrintf("Error: Cannot Allocate Memory for FIFO Data");
    state.usesVariable = 0;
    return;
  }
  state.transferValues = static_cast<double*>(mxGetData(state.resultArray));
  mexMakeArrayPersistent(state.resultArray);
}

int dmaReadCycle(BusModelState& state) {
  if (state.transferIndex < state.transferSize) {
    if (fifoEmpty(*state.readFifo)) {
      mexPrintf("dma_read: warning - no data in FIFO\n");
      return 0;
    }
    FifoEntry entry = fifoPop(*state.readFifo);
    if (state.usesVariable) {
      for (int v = 0; v < kValuesPerEntry; ++v)
        state.transferValues[state.transferIndex + v] = entry.value[v];
    } else {
#if BUSMODEL_WIDTH == 64
      mexPrintf("dma_read: %8x %8x\n", toWord(entry.value[1]), toWord(entry.value[0]));
#else
      mexPrintf("dma_read: %d\n", static_cast<int32_t>(toWord(entry.value[0])));
#endif
    }
    state.transferIndex += kValuesPerEntry;
  }
  if (state.transferIndex < state.transferSize) return 0;
  if (state.usesVariable && state.resultArray) {
    if (mexPutVariable("base", state.variableName, state.resultArray) != 0)
      mexPrintf("dma_read: warning - could not store %s in workspace\n", state.variableName);
    mxDestroyArray(state.resultArray);
    state.resultArray = nullptr;
    state.transferValues = nullptr;
  }
  return 1;
}

void dmaWriteStart(BusModelState& state, int32_t count, const char* name) {
  setTransfer(state, count, name);
  if (!name) return;
  // Zero-filled, so transfers past the end of a short source carry 0; at
  // least one element, as an allocator may refuse a block of none.
  int32_t size = state.transferSize > 0 ? state.transferSize : 1;
  state.transferValues =
      static_cast<double*>(mxCalloc(static_cast<std::size_t>(size), sizeof(double)));
  if (!state.transferValues) {
    mexPrintf("Error: Cannot Allocate Memory for FIFO Data");
    state.usesVariable = 0;
    return;
  }
  mexMakeMemoryPersistent(state.transferValues);
  const mxArray* source = mexGetVariablePtr("base", state.variableName);
  if (!source) {
    mexPrintf("Warning: could not find FIFO Data variable in workspace\n");
    fillCountingPattern(state);
    return;
  }
  int32_t copied = copyAsDoubles(source, state.transferValues, state.transferSize);
  if (copied < 0) {
    mexPrintf(
        "Warning: FIFO Data variable %s is not a real numeric array; sending the counting "
        "pattern\n",
        state.variableName);
    fillCountingPattern(state);
  } else if (copied < state.transferSize) {
    mexPrintf("Warning: FIFO Data variable %s holds %d of %d values; the rest are sent as 0\n",
              state.variableName, copied, state.transferSize);
  }
}

int dmaWriteCycle(BusModelState& state) {
  if (state.transferIndex < state.transferSize) {
    if (fifoFull(*state.writeFifo)) {
      mexPrintf("dma_write: warning - FIFO full\n");
      return 0;
    }
    FifoEntry entry{};
    if (state.usesVariable) {
      for (int v = 0; v < kValuesPerEntry; ++v)
        entry.value[v] = state.transferValues[state.transferIndex + v];
    } else {
      entry.value[0] = state.transferIndex;
    }
    fifoPush(*state.writeFifo, entry);
    state.transferIndex += kValuesPerEntry;
  }
  if (state.transferIndex < state.transferSize) return 0;
  if (state.usesVariable && state.transferValues) {
    mxFree(state.transferValues);
    state.transferValues = nullptr;
  }
  return 1;
}

void abandonTransfer(BusModelState& state) {
  if (state.resultArray) {
    mxDestroyArray(state.resultArray);
  } else if (state.transferValues) {
    mxFree(state.transferValues);
  }
  state.resultArray = nullptr;
  state.transferValues = nullptr;
}

}  // namespace busmodel

// BusModelState: everything one local bus block remembers between steps.
#ifndef BUSMODEL_BUS_MODEL_STATE_H
#define BUSMODEL_BUS_MODEL_STATE_H

#include <cmath>
#include <cstdint>

#include "bus_width.h"
#include "mex.h"
#include "sample_fifo.h"

namespace busmodel {

inline constexpr int kProgramTextSize = 32768;
inline constexpr int kCommandSize = 256;
inline constexpr int kVariableNameSize = 256;
inline constexpr int32_t kWriteFifoCapacity = 1024;
inline constexpr int32_t kReadFifoCapacity = 2048;

enum CommandKind : int32_t {
  SlaveRead = 0,
  SlaveWrite = 1,
  DmaRead = 2,
  DmaWrite = 3,
  Sleep = 4,
  Stopped = 5
};

struct BusModelState {
  char* programText;  // kProgramTextSize bytes, NUL-terminated
  double busTime;
  double stepCount;
  int32_t currentCommand;  // CommandKind
  const char* cursor;
  int32_t cycleDone;
  double sampledReadLow;
#if BUSMODEL_WIDTH == 64
  double sampledReadHigh;
#endif
  double sampledReady;

  int32_t slavePhase;  // of the slave access in progress (bus_target.cpp names them)
  uint32_t slaveAddress;
  uint32_t slaveWriteLow;
#if BUSMODEL_WIDTH == 64
  uint32_t slaveWriteHigh;
#endif
  uint32_t slaveByteEnables;

  int32_t transferIndex;
  // Staging area of a dma_write (owned), or the data of resultArray.
  double* transferValues;
  int32_t transferSize;
  int32_t usesVariable;
  mxArray* resultArray;  // owned while a dma_read with a variable runs
  char variableName[kVariableNameSize];

  double busPeriod;

  double addressOut;
  double readStrobe;
  double writeStrobe;
  double writeDataLow;
#if BUSMODEL_WIDTH == 64
  double writeDataHigh;
#endif
  double byteEnablesOut;
  double controlLow;
#if BUSMODEL_WIDTH == 64
  double controlHigh;
#endif
  double statusLow;
#if BUSMODEL_WIDTH == 64
  double statusHigh;
#endif

  SampleFifo* writeFifo;
  SampleFifo* readFifo;
};

// A value from the design as a 32-bit word: truncated towards zero, low 32
// bits kept. NaN and infinities read as 0.
inline uint32_t toWord(double value) {
  if (!std::isfinite(value)) return 0;
  double wrapped = std::fmod(std::trunc(value), 4294967296.0);
  if (wrapped < 0) wrapped += 4294967296.0;
  return static_cast<uint32_t>(wrapped);
}

inline bool isSet(double flag) {
  return toWord(flag) != 0;
}

}  // namespace busmodel

#endif

// Local bus block: plays the host PC on the board's local bus, running a host
// test program one bus cycle at a time against the design. Built twice, with
// BUSMODEL_WIDTH 64 (busmodel64) and 32 (busmodel32).
#include "bus_width.h"

#if BUSMODEL_WIDTH == 64
// simstruc.h and the simulink.c include at the end build on this name, so it is defined ahead of
// both; it has to match the name of the MEX file.
#define S_FUNCTION_NAME busmodel64
#else
#define S_FUNCTION_NAME busmodel32
#endif
#define S_FUNCTION_LEVEL 2

#include <cmath>
#include <cstring>
#include <new>

#include "bus_model_state.h"
#include "bus_target.h"
#include "host_program.h"
#include "simstruc.h"

using namespace busmodel;

namespace {

#if BUSMODEL_WIDTH == 64
constexpr int kInputPorts = 9;
constexpr int kOutputPorts = 12;
// The values are Simulink port indices, so their order is the block's wiring and their number must
// equal kInputPorts.
enum InputPort {
  InReadLow,
  InReadHigh,
  InReady,
  InStatusLow,
  InStatusHigh,
  InWriteFifoPop,
  InReadFifoPush,
  InReadFifoFirst,
  InReadFifoSecond
};
#else
constexpr int kInputPorts = 6;
constexpr int kOutputPorts = 9;
enum InputPort { InReadLow, InReady, InStatusLow, InWriteFifoPop, InReadFifoPush, InReadFifoFirst };
#endif

// Smallest bus period accepted: at most a million bus cycles per step.
constexpr double kMinBusPeriod = 1e-6;

static_assert(sizeof(BusModelState*) <= sizeof(real_T), "the record reference lives in a double");

// The record's address is kept as raw bits in the block's single discrete state. memcpy moves
// those bits unchanged, whereas a numeric conversion to or from double would not. The result is
// null when mdlStart could not allocate the record and after mdlTerminate, so callers test it
// first.
BusModelState* record(SimStruct* S) {
  BusModelState* state;
  std::memcpy(&state, ssGetRealDiscStates(S), sizeof state);
  return state;
}

void setRecord(SimStruct* S, BusModelState* state) {
  std::memcpy(ssGetRealDiscStates(S), &state, sizeof state);
}

double input(SimStruct* S, int port) {
  return *ssGetInputPortRealSignal(S, port);
}

// The period counts simulation steps per bus cycle, so 0.5 means two bus cycles in a step. NaN and
// infinities fail isfinite, and zero and negative values fall below the minimum.
bool validBusPeriod(const mxArray* parameter) {
  if (!mxIsNumeric(parameter) || mxIsComplex(parameter) || mxGetNumberOfElements(parameter) != 1)
    return false;
  double period = mxGetScalar(parameter);
  return std::isfinite(period) && period >= kMinBusPeriod;
}

// On failure the fifo keeps its zeroed fields, so entries is still null and freeFifo can be used
// on it.
bool createFifoEntries(SampleFifo& fifo, int32_t capacity) {
  fifo.entries =
      static_cast<FifoEntry*>(mxCalloc(static_cast<std::size_t>(capacity), sizeof(FifoEntry)));
  if (!fifo.entries) return false;
  mexMakeMemoryPersistent(fifo.entries);
  fifo.capacity = capacity;
  fifo.count = fifo.head = fifo.tail = 0;
  return true;
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
  ssSetNumSFcnParams(S, 2);
  // Simulink reports a wrong parameter count itself, so the rest of the setup is skipped.
  if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
  ssSetNumContStates(S, 0);
  ssSetNumDiscStates(S, 1);
  if (!ssSetNumInputPorts(S, kInputPorts)) return;
  for (int i = 0; i < kInputPorts; ++i) {
    ssSetInputPortWidth(S, i, 1);
    // input() reads through a plain pointer, which ssGetInputPortRealSignal supports for
    // contiguous ports.
    ssSetInputPortRequiredContiguous(S, i, 1);
    // mdlOutputs works from the stored record and leaves the inputs to mdlUpdate, so the design
    // can feed its outputs back here without an algebraic loop. Reading an input in mdlOutputs
    // would require a 1 here.
    ssSetInputPortDirectFeedThrough(S, i, 0);
  }
  if (!ssSetNumOutputPorts(S, kOutputPorts)) return;
  for (int i = 0; i < kOutputPorts; ++i) {
    ssSetOutputPortWidth(S, i, 1);
    ssSetOutputPortDataType(S, i, SS_DOUBLE);
  }
  ssSetNumSampleTimes(S, 1);
  ssSetNumRWork(S, 0);
  ssSetNumIWork(S, 0);
  ssSetNumPWork(S, 0);
  ssSetNumModes(S, 0);
  ssSetNumNonsampledZCs(S, 0);
  ssSetOptions(S, 0);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
  ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
  ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_INITIALIZE_CONDITIONS
// Leaves the discrete state alone: it holds the pointer stored by mdlStart, and setting it to 0
// would lose the record.
static void mdlInitializeConditions(SimStruct* S) {
  UNUSED_ARG(S);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  // Until the allocations below succeed, mdlOutputs, mdlUpdate and mdlTerminate find null and
  // return at once.
  setRecord(S, nullptr);
  const mxArray* program = ssGetSFcnParam(S, 0);
  const mxArray* period = ssGetSFcnParam(S, 1);
  if (!mxIsChar(program)) ssSetErrorStatus(S, "Program parameter must be a string.");

  auto* memory = static_cast<BusModelState*>(mxCalloc(1, sizeof(BusModelState)));
  auto* text = static_cast<char*>(mxCalloc(kProgramTextSize, 1));
  auto* writeFifo = static_cast<SampleFifo*>(mxCalloc(1, sizeof(SampleFifo)));
  auto* readFifo = static_cast<SampleFifo*>(mxCalloc(1, sizeof(SampleFifo)));
  if (!memory || !text || !writeFifo || !readFifo) {
    // mxFree ignores null, so this releases whichever of the four blocks were obtained.
    mxFree(memory);
    mxFree(text);
    mxFree(writeFifo);
    mxFree(readFifo);
    ssSetErrorStatus(S, "Cannot Allocate Memory for Local Bus Program Simulation");
    return;
  }
  // MATLAB reclaims mxCalloc memory when a MEX call ends unless it is made persistent, and later
  // callbacks use these blocks until mdlTerminate.
  mexMakeMemoryPersistent(memory);
  mexMakeMemoryPersistent(text);
  mexMakeMemoryPersistent(writeFifo);
  mexMakeMemoryPersistent(readFifo);
  // Value initialisation leaves resultArray and transferValues null, which abandonTransfer relies
  // on when no DMA transfer has started.
  BusModelState* state = new (memory) BusModelState{};
  state->programText = text;
  state->writeFifo = writeFifo;
  state->readFifo = readFifo;
  setRecord(S, state);

  loadProgram(*state, program);

  // A period that is not a positive finite number would never finish a step.
  state->busPeriod = 1.0;
  if (validBusPeriod(period)) {
    state->busPeriod = mxGetScalar(period);
  } else if (!ssGetErrorStatus(S)) {
    // An error set earlier, such as a program that is not a string, is kept rather than replaced
    // by this one.
    ssSetErrorStatus(S,
                     "Bus period must be a finite real scalar of at least 1e-6 (simulation "
                     "steps per bus cycle).");
  }

  if (!createFifoEntries(*writeFifo, kWriteFifoCapacity) ||
      !createFifoEntries(*readFifo, kReadFifoCapacity)) {
    // The record is already stored, so its memory stays reachable for mdlTerminate to release.
    ssSetErrorStatus(S, "Cannot Allocate Memory for Local Bus Program Simulation");
    return;
  }
  resetProgram(*state);
}

// Shows the record as the last mdlUpdate left it. The head of the write FIFO is peeked, not
// removed; the design takes it by raising its pop input, which mdlUpdate acts on.
static void mdlOutputs(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  const BusModelState* state = record(S);
  if (!state) return;
  FifoEntry head = fifoPeek(*state->writeFifo);
  real_T* y[kOutputPorts];
  for (int i = 0; i < kOutputPorts; ++i) y[i] = ssGetOutputPortRealSignal(S, i);
#if BUSMODEL_WIDTH == 64
  *y[0] = state->writeDataLow;
  *y[1] = state->writeDataHigh;
  *y[2] = state->addressOut;
  *y[3] = state->byteEnablesOut;
  *y[4] = state->writeStrobe;
  *y[5] = state->readStrobe;
  *y[6] = state->controlLow;
  *y[7] = state->controlHigh;
  *y[8] = head.value[0];
  *y[9] = head.value[1];
  *y[10] = fifoEmpty(*state->writeFifo) ? 1.0 : 0.0;
  *y[11] = fifoFull(*state->readFifo) ? 1.0 : 0.0;
#else
  *y[0] = state->writeDataLow;
  *y[1] = state->addressOut;
  *y[2] = state->byteEnablesOut;
  *y[3] = state->writeStrobe;
  *y[4] = state->readStrobe;
  *y[5] = state->controlLow;
  *y[6] = head.value[0];
  *y[7] = fifoEmpty(*state->writeFifo) ? 1.0 : 0.0;
  *y[8] = fifoFull(*state->readFifo) ? 1.0 : 0.0;
#endif
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  BusModelState* state = record(S);
  if (!state) return;
  // The design's pop and push come before advanceProgram, so a DMA cycle run there already sees
  // the freed slot or the new entry in the same step.
  if (isSet(input(S, InWriteFifoPop))) fifoPop(*state->writeFifo);
  if (isSet(input(S, InReadFifoPush))) {
    FifoEntry entry{};
    entry.value[0] = input(S, InReadFifoFirst);
#if BUSMODEL_WIDTH == 64
    entry.value[1] = input(S, InReadFifoSecond);
#endif
    fifoPush(*state->readFifo, entry);
  }
  // Stored before the program advances, so a slave read of the Status Register prints this step's
  // value.
  state->statusLow = input(S, InStatusLow);
#if BUSMODEL_WIDTH == 64
  state->statusHigh = input(S, InStatusHigh);
  advanceProgram(*state, input(S, InReadLow), input(S, InReadHigh), input(S, InReady));
#else
  advanceProgram(*state, input(S, InReadLow), input(S, InReady));
#endif
}

static void freeFifo(SampleFifo* fifo) {
  if (!fifo) return;
  mxFree(fifo->entries);
  mxFree(fifo);
}

static void mdlTerminate(SimStruct* S) {
  BusModelState* state = record(S);
  if (!state) return;
  // Goes first because it needs the record to find a staging area or result array still held by an
  // unfinished transfer.
  abandonTransfer(*state);
  freeFifo(state->writeFifo);
  freeFifo(state->readFifo);
  mxFree(state->programText);
  mxFree(state);
  // Clears the stale pointer, so a later callback returns early instead of using freed memory.
  setRecord(S, nullptr);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif

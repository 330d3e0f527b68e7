// regbank: an example design that answers local bus slave accesses. It holds
// 1024 registers of two 32-bit words (low and high), stores writes with their
// byte enables, and answers a read with the register's words and a one-step
// ready pulse a fixed number of steps after the read strobe. It suits both
// bus widths: with a 32-bit bus the high words are left unwired.
#define S_FUNCTION_NAME regbank
#define S_FUNCTION_LEVEL 2
#include <cmath>
#include <cstdint>

#include "simstruc.h"

namespace {

constexpr int kRegisters = 1024;

enum InPort {
  InAddress = 0,  // word address (byte address / 4)
  InWriteStrobe = 1,
  InReadStrobe = 2,
  InWriteLow = 3,
  InWriteHigh = 4,
  InByteEnables = 5,
  NumInPorts = 6
};
enum OutPort { OutReadLow = 0, OutReadHigh = 1, OutReady = 2, NumOutPorts = 3 };

// The discrete states hold the whole design: outputs, the pending read and
// the registers (low, high) from RegistersBase on.
enum DiscState {
  Ready = 0,
  ReadLow = 1,
  ReadHigh = 2,
  Countdown = 3,
  PendingRegister = 4,
  RegistersBase = 5,
  NumDiscStates = RegistersBase + 2 * kRegisters
};

uint32_t toWord(double value) {
  if (!std::isfinite(value)) return 0;
  double wrapped = std::fmod(std::trunc(value), 4294967296.0);
  if (wrapped < 0) wrapped += 4294967296.0;
  return static_cast<uint32_t>(wrapped);
}

double input(SimStruct* S, int port) {
  return *ssGetInputPortRealSignal(S, port);
}

// The bank decodes the low ten bits of the word address.
int registerIndex(double wordAddress) {
  if (!std::isfinite(wordAddress)) return 0;
  return static_cast<int>(toWord(std::floor(wordAddress)) % kRegisters);
}

// Byte enable bit i selects byte lane i of each 32-bit word.
double mergeBytes(double old, double data, uint32_t byteEnables) {
  uint32_t mask = 0;
  for (int lane = 0; lane < 4; ++lane)
    if (byteEnables & (1u << lane)) mask |= 0xFFu << (8 * lane);
  return static_cast<double>((toWord(old) & ~mask) | (toWord(data) & mask));
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
  ssSetNumSFcnParams(S, 1);
  if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
  ssSetNumContStates(S, 0);
  ssSetNumDiscStates(S, NumDiscStates);
  if (!ssSetNumInputPorts(S, NumInPorts)) return;
  for (int i = 0; i < NumInPorts; ++i) {
    ssSetInputPortWidth(S, i, 1);
    ssSetInputPortRequiredContiguous(S, i, 1);
    ssSetInputPortDirectFeedThrough(S, i, 0);
  }
  if (!ssSetNumOutputPorts(S, NumOutPorts)) return;
  for (int i = 0; i < NumOutPorts; ++i) {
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
static void mdlInitializeConditions(SimStruct* S) {
  real_T* x = ssGetRealDiscStates(S);
  for (int i = 0; i < NumDiscStates; ++i) x[i] = 0.0;
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  const mxArray* latency = ssGetSFcnParam(S, 0);
  double value =
      mxIsNumeric(latency) && mxGetNumberOfElements(latency) == 1 ? mxGetScalar(latency) : 0;
  if (!(value >= 1 && value <= 1e6 && value == std::floor(value)))
    ssSetErrorStatus(S, "regbank: latency must be a whole number of steps from 1 to 1e6.");
}

static void mdlOutputs(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  const real_T* x = ssGetRealDiscStates(S);
  *ssGetOutputPortRealSignal(S, OutReadLow) = x[ReadLow];
  *ssGetOutputPortRealSignal(S, OutReadHigh) = x[ReadHigh];
  *ssGetOutputPortRealSignal(S, OutReady) = x[Ready];
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  real_T* x = ssGetRealDiscStates(S);
  x[Ready] = 0.0;
  if (toWord(input(S, InWriteStrobe)) != 0) {
    real_T* reg = x + RegistersBase + 2 * registerIndex(input(S, InAddress));
    uint32_t byteEnables = toWord(input(S, InByteEnables));
    reg[0] = mergeBytes(reg[0], input(S, InWriteLow), byteEnables);
    reg[1] = mergeBytes(reg[1], input(S, InWriteHigh), byteEnables);
  }
  if (toWord(input(S, InReadStrobe)) != 0) {
    x[PendingRegister] = registerIndex(input(S, InAddress));
    x[Countdown] = mxGetScalar(ssGetSFcnParam(S, 0));
  }
  if (x[Countdown] > 0) {
    x[Countdown] -= 1;
    if (x[Countdown] == 0) {
      const real_T* reg = x + RegistersBase + 2 * static_cast<int>(x[PendingRegister]);
      x[ReadLow] = reg[0];
      x[ReadHigh] = reg[1];
      x[Ready] = 1.0;
    }
  }
}

static void mdlTerminate(SimStruct* S) {
  UNUSED_ARG(S);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif

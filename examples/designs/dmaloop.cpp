// dmaloop: an example design that loops DMA data back: it takes each entry
// of the local bus block's write FIFO and pushes it into the read FIFO. The
// FIFO flags it sees lag its own requests by one step, so it moves one entry
// every second step. It suits both bus widths: with a 32-bit bus the second
// values are left unwired.
#define S_FUNCTION_NAME dmaloop
#define S_FUNCTION_LEVEL 2
#include <cmath>

#include "simstruc.h"

namespace {

enum InPort {
  InHeadFirst = 0,
  InHeadSecond = 1,
  InWriteFifoEmpty = 2,
  InReadFifoFull = 3,
  NumInPorts = 4
};
enum OutPort { OutPop = 0, OutPush = 1, OutDataFirst = 2, OutDataSecond = 3, NumOutPorts = 4 };

// The discrete states are the outputs.
enum DiscState { Pop = 0, Push = 1, DataFirst = 2, DataSecond = 3, NumDiscStates = 4 };

bool isSet(double flag) {
  return std::isfinite(flag) && std::trunc(flag) != 0;
}

double input(SimStruct* S, int port) {
  return *ssGetInputPortRealSignal(S, port);
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
  ssSetNumSFcnParams(S, 0);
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

static void mdlOutputs(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  const real_T* x = ssGetRealDiscStates(S);
  for (int i = 0; i < NumOutPorts; ++i) *ssGetOutputPortRealSignal(S, i) = x[i];
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  real_T* x = ssGetRealDiscStates(S);
  if (x[Pop] != 0) {
    // The flags seen now were set before the last request was served.
    x[Pop] = x[Push] = 0.0;
  } else if (!isSet(input(S, InWriteFifoEmpty)) && !isSet(input(S, InReadFifoFull))) {
    x[Pop] = x[Push] = 1.0;
    x[DataFirst] = input(S, InHeadFirst);
    x[DataSecond] = input(S, InHeadSecond);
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

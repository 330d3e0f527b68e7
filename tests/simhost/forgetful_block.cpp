// Test block that keeps mx memory from mdlStart without making it
// persistent, the mistake the engine's per-callback frames exist to expose.
#define S_FUNCTION_NAME forgetful_block
#define S_FUNCTION_LEVEL 2
#include "simstruc.h"

static void mdlInitializeSizes(SimStruct* S) {
  ssSetNumSFcnParams(S, 0);
  if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
  ssSetNumDiscStates(S, 1);
  if (!ssSetNumInputPorts(S, 0)) return;
  if (!ssSetNumOutputPorts(S, 0)) return;
  ssSetNumSampleTimes(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
  ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
  ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  void* kept = mxMalloc(64);  // not made persistent
  *(void**)ssGetRealDiscStates(S) = kept;
}

static void mdlOutputs(SimStruct* S, int_T tid) {
  UNUSED_ARG(S);
  UNUSED_ARG(tid);
}

static void mdlTerminate(SimStruct* S) {
  mxFree(*(void**)ssGetRealDiscStates(S));
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif

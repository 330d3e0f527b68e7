// Test block for simrun in Octave: counts steps on output 0 and fails on
// request. Parameters: how (0 never, 1 mexErrMsgTxt in mdlUpdate, 2 error
// status in mdlStart, 3 error status in mdlOutputs), and the step of failure.
// It announces mdlStart and mdlTerminate with mexPrintf.
#define S_FUNCTION_NAME octave_probe
#define S_FUNCTION_LEVEL 2
#include "../support/test_block.h"
#include "simstruc.h"

static void mdlInitializeSizes(SimStruct* S) {
  if (!testBlockSizes(S, 2, 1, 0, 1)) return;
  ssSetOutputPortDataType(S, 0, SS_DOUBLE);
  ssSetNumRWork(S, 0);
  ssSetNumIWork(S, 0);
  ssSetNumPWork(S, 0);
  ssSetNumModes(S, 0);
  ssSetNumNonsampledZCs(S, 0);
}

static int how(SimStruct* S) {
  return (int)mxGetScalar(ssGetSFcnParam(S, 0));
}

static double failStep(SimStruct* S) {
  return mxGetScalar(ssGetSFcnParam(S, 1));
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  mexPrintf("%s: start\n", ssGetPath(S));
  ssGetRealDiscStates(S)[0] = 0.0;
  if (how(S) == 2) ssSetErrorStatus(S, "probe refuses to start");
}

static void mdlOutputs(SimStruct* S, int_T tid) {
  (void)tid;
  ssGetOutputPortRealSignal(S, 0)[0] = ssGetRealDiscStates(S)[0];
  if (how(S) == 3 && ssGetRealDiscStates(S)[0] == failStep(S)) {
    ssSetErrorStatus(S, "probe output failed");
  }
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid) {
  (void)tid;
  if (how(S) == 1 && ssGetRealDiscStates(S)[0] == failStep(S)) {
    mexErrMsgTxt("probe update failed");
  }
  ssGetRealDiscStates(S)[0] += 1.0;
}

static void mdlTerminate(SimStruct* S) {
  mexPrintf("%s: terminate after %g steps\n", ssGetPath(S), ssGetRealDiscStates(S)[0]);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif

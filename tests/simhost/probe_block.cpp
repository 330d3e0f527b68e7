// Test block: prints every callback it receives, counts its steps and can be
// told to fail in one callback, by error status or by a MATLAB error.
// Parameters: label (text), failing callback (text, "" for none),
// how ("status" or "error"), the step to fail at (outputs/update only).
// Input 0 is added to the count at each update; output 0 is the count,
// output 1 the last input seen.
#define S_FUNCTION_NAME probe_block
#define S_FUNCTION_LEVEL 2
#include <stdio.h>
#include <string.h>

#include "../support/test_block.h"
#include "simstruc.h"

static char label[64];
static char failIn[32];
static char failHow[16];

static void readParams(SimStruct* S) {
  mxGetString(ssGetSFcnParam(S, 0), label, sizeof label);
  mxGetString(ssGetSFcnParam(S, 1), failIn, sizeof failIn);
  mxGetString(ssGetSFcnParam(S, 2), failHow, sizeof failHow);
}

static void fail(SimStruct* S, const char* callback, long step) {
  readParams(S);
  if (strcmp(failIn, callback) != 0) return;
  if (step >= 0 && step != (long)mxGetScalar(ssGetSFcnParam(S, 3))) return;
  static char message[128];
  snprintf(message, sizeof message, "%s failed in %s", label, callback);
  if (strcmp(failHow, "error") == 0) mexErrMsgTxt(message);
  ssSetErrorStatus(S, message);
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!testBlockSizes(S, 4, 2, 1, 2)) return;
  ssSetInputPortDirectFeedThrough(S, 0, 0);
}

#define MDL_INITIALIZE_CONDITIONS
static void mdlInitializeConditions(SimStruct* S) {
  readParams(S);
  mexPrintf("%s: mdlInitializeConditions\n", label);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  readParams(S);
  mexPrintf("%s: mdlStart\n", label);
  fail(S, "mdlStart", -1);
}

static void mdlOutputs(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  const real_T* x = ssGetRealDiscStates(S);
  ssGetOutputPortRealSignal(S, 0)[0] = x[0];
  ssGetOutputPortRealSignal(S, 1)[0] = x[1];
  readParams(S);
  mexPrintf("%s: mdlOutputs %g\n", label, ssGetT(S));
  fail(S, "mdlOutputs", (long)ssGetT(S));
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  real_T* x = ssGetRealDiscStates(S);
  const real_T in = ssGetInputPortRealSignal(S, 0)[0];
  x[0] += 1.0 + in;
  x[1] = in;
  readParams(S);
  mexPrintf("%s: mdlUpdate %g\n", label, ssGetT(S));
  fail(S, "mdlUpdate", (long)ssGetT(S));
}

static void mdlTerminate(SimStruct* S) {
  readParams(S);
  mexPrintf("%s: mdlTerminate\n", label);
  fail(S, "mdlTerminate", -1);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif

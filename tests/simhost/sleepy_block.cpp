// Test block for long runs: each update sleeps, and the block leaves marks
// for a test that interrupts it. Parameters: microseconds to sleep per
// update, microseconds to sleep in mdlTerminate, and a marker file, written
// ("running") at the update of step 3 and ("terminating") when mdlTerminate
// begins ("" for none). Output 0 is the number of updates run; mdlTerminate
// puts that number into the base workspace as "updates".
#define S_FUNCTION_NAME sleepy_block
#define S_FUNCTION_LEVEL 2
#include <stdio.h>
#include <unistd.h>

#include "../support/test_block.h"
#include "simstruc.h"

static void mark(SimStruct* S, const char* what) {
  char path[1024];
  mxGetString(ssGetSFcnParam(S, 2), path, sizeof path);
  if (!path[0]) return;
  char part[1100];
  snprintf(part, sizeof part, "%s.part", path);
  FILE* f = fopen(part, "w");
  if (!f) return;
  fputs(what, f);
  fclose(f);
  rename(part, path);
}

static void mdlInitializeSizes(SimStruct* S) {
  testBlockSizes(S, 3, 1, 0, 1);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  ssGetRealDiscStates(S)[0] = 0;
  mexPrintf("sleepy: mdlStart\n");
}

static void mdlOutputs(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  ssGetOutputPortRealSignal(S, 0)[0] = ssGetRealDiscStates(S)[0];
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  usleep((useconds_t)mxGetScalar(ssGetSFcnParam(S, 0)));
  if (ssGetRealDiscStates(S)[0] == 3) mark(S, "running");
  ssGetRealDiscStates(S)[0] += 1;
}

static void mdlTerminate(SimStruct* S) {
  mark(S, "terminating");
  for (double us = mxGetScalar(ssGetSFcnParam(S, 1)); us > 0; us -= 100000)
    usleep(us < 100000 ? (useconds_t)us : 100000);
  mxArray* updates = mxCreateDoubleMatrix(1, 1, mxREAL);
  mxGetPr(updates)[0] = ssGetRealDiscStates(S)[0];
  mexPutVariable("base", "updates", updates);
  mxDestroyArray(updates);
  mexPrintf("sleepy: mdlTerminate\n");
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif

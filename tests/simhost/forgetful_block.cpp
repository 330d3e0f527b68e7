// Test block that keeps mx memory from mdlStart without making it
// persistent, the mistake the engine's per-callback frames exist to expose.
#define S_FUNCTION_NAME forgetful_block
#define S_FUNCTION_LEVEL 2
#include "../support/test_block.h"
#include "simstruc.h"

static void mdlInitializeSizes(SimStruct* S) {
  testBlockSizes(S, 0, 1, 0, 0);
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

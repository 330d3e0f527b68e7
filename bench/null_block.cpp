// Benchmark block: one input, one output, one state; the least work a block
// can do per callback (output = state, state = input + 1).
#define S_FUNCTION_NAME null_block
#define S_FUNCTION_LEVEL 2
#include "../tests/support/test_block.h"
#include "simstruc.h"

static void mdlInitializeSizes(SimStruct* S) {
  testBlockSizes(S, 0, 1, 1, 1);
}

static void mdlOutputs(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  ssGetOutputPortRealSignal(S, 0)[0] = ssGetRealDiscStates(S)[0];
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  ssGetRealDiscStates(S)[0] = ssGetInputPortRealSignal(S, 0)[0] + 1.0;
}

static void mdlTerminate(SimStruct* S) {
  UNUSED_ARG(S);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif

// Test block with a direct-feedthrough input: output 0 = 2 x input 0 + 1,
// computed in mdlOutputs from the input of the same step; no states.
#define S_FUNCTION_NAME feedthrough_block
#define S_FUNCTION_LEVEL 2
#include "../support/test_block.h"
#include "simstruc.h"

static void mdlInitializeSizes(SimStruct* S) {
  if (!testBlockSizes(S, 0, 0, 1, 1)) return;
  ssSetInputPortDirectFeedThrough(S, 0, 1);
}

static void mdlOutputs(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  ssGetOutputPortRealSignal(S, 0)[0] = 2.0 * ssGetInputPortRealSignal(S, 0)[0] + 1.0;
}

static void mdlTerminate(SimStruct* S) {
  UNUSED_ARG(S);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif

// What the kit's test blocks share: sizes made of scalar ports and one
// inherited sample time. Included after S_FUNCTION_NAME is defined; the block still defines
// mdlInitializeSizes (calling testBlockSizes), mdlOutputs and mdlTerminate,
// and ends with the usual simulink.c / cg_sfun.h lines.
#ifndef VELKOR_TEST_BLOCK_H
#define VELKOR_TEST_BLOCK_H

#include "simstruc.h"

// Expects `params` parameters and sets `states` discrete states, `inputs`
// contiguous scalar inputs and `outputs` scalar outputs at one sample time.
// 0 when the parameter count is wrong or a port count is refused (the engine
// reports those itself).
static int testBlockSizes(SimStruct* S, int_T params, int_T states, int_T inputs, int_T outputs) {
  ssSetNumSFcnParams(S, params);
  if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return 0;
  ssSetNumContStates(S, 0);
  ssSetNumDiscStates(S, states);
  if (!ssSetNumInputPorts(S, inputs)) return 0;
  for (int_T i = 0; i < inputs; ++i) {
    ssSetInputPortWidth(S, i, 1);
    ssSetInputPortRequiredContiguous(S, i, 1);
  }
  if (!ssSetNumOutputPorts(S, outputs)) return 0;
  for (int_T i = 0; i < outputs; ++i) ssSetOutputPortWidth(S, i, 1);
  ssSetNumSampleTimes(S, 1);
  ssSetOptions(S, 0);
  return 1;
}

static void mdlInitializeSampleTimes(SimStruct* S) {
  ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
  ssSetOffsetTime(S, 0, 0.0);
}

#endif

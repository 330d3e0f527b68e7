/* S-function entry code: included at the end of a block source, after its
 * callbacks. The block's mexFunction answers one request, the registration
 * call of a host: mexFunction(0, NULL, 2, {SS_REGISTER_REQUEST, S}) with S a
 * 1x1 uint64 array holding the SimStruct's address. It checks the SimStruct's
 * layout and stores the callbacks in it; the host calls them directly from
 * then on. Any other call is refused with an error. */
#ifndef S_FUNCTION_NAME
#error "define S_FUNCTION_NAME before including simulink.c"
#endif

#include <string.h>

#define SS_NAME_TEXT_(name) #name
#define SS_NAME_TEXT(name) SS_NAME_TEXT_(name)

#ifdef __cplusplus
extern "C" {
#endif

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  char request[sizeof(SS_REGISTER_REQUEST) + 1];
  SimStruct* S;
  uint64_t address;
  (void)nlhs;
  (void)plhs;
  if (nrhs != 2 || !mxIsChar(prhs[0]) || mxGetString(prhs[0], request, sizeof request) != 0 ||
      strcmp(request, SS_REGISTER_REQUEST) != 0 || mxGetClassID(prhs[1]) != mxUINT64_CLASS ||
      mxGetM(prhs[1]) * mxGetN(prhs[1]) != 1) {
    mexErrMsgTxt(SS_NAME_TEXT(S_FUNCTION_NAME) " is a Simulink S-function block: place it in a "
                 "model with an S-Function block named " SS_NAME_TEXT(S_FUNCTION_NAME)
                 " instead of calling it.");
  }
  memcpy(&address, mxGetData(prhs[1]), sizeof address);
  S = (SimStruct*)(uintptr_t)address;
  if (S == NULL || S->magic != SS_SIMSTRUCT_MAGIC || S->structSize != sizeof(SimStruct)) {
    mexErrMsgTxt(SS_NAME_TEXT(S_FUNCTION_NAME) ": the host's SimStruct does not match this "
                 "block's simstruc.h");
  }
  S->sfunctionName = SS_NAME_TEXT(S_FUNCTION_NAME);
  memset(&S->callbacks, 0, sizeof S->callbacks);
#ifdef MDL_CHECK_PARAMETERS
  S->callbacks.mdlCheckParameters = mdlCheckParameters;
#endif
  S->callbacks.mdlInitializeSizes = mdlInitializeSizes;
  S->callbacks.mdlInitializeSampleTimes = mdlInitializeSampleTimes;
#ifdef MDL_INITIALIZE_CONDITIONS
  S->callbacks.mdlInitializeConditions = mdlInitializeConditions;
#endif
#ifdef MDL_START
  S->callbacks.mdlStart = mdlStart;
#endif
  S->callbacks.mdlOutputs = mdlOutputs;
#ifdef MDL_UPDATE
  S->callbacks.mdlUpdate = mdlUpdate;
#endif
  S->callbacks.mdlTerminate = mdlTerminate;
}

#ifdef __cplusplus
}
#endif

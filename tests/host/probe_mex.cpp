// A MEX file that exercises the runtime from inside a loaded module.
// Argument 1 names the action; see the branches below.
#include <cstring>

#include "mex.h"

namespace {

// Serves as the loaded module for the call and runner tests: mexFunction takes an action name from
// its first argument and runs the matching branch. These variables keep their values between calls
// while the module stays loaded, so "check" needs an earlier "keep", and "release" undoes it. The
// tests compare the printed text exactly, so a change of wording here must be made there too.
int calls = 0;
int* keptBlock = nullptr;
mxArray* keptArray = nullptr;

// Anything that is not char is read through mxGetPr, so it must be a double array. Values print in
// column order, and an empty array prints its size alone.
void describe(const mxArray* pa) {
  if (mxIsChar(pa)) {
    char* text = mxArrayToString(pa);
    mexPrintf("char %zux%zu '%s'\n", mxGetM(pa), mxGetN(pa), text);
    mxFree(text);
    return;
  }
  mexPrintf("double %zux%zu", mxGetM(pa), mxGetN(pa));
  const double* pr = mxGetPr(pa);
  for (size_t i = 0; i < mxGetM(pa) * mxGetN(pa); ++i) mexPrintf(" %g", pr[i]);
  mexPrintf("\n");
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // The code below relies on mexErrMsgTxt not returning, since prhs[0] is read next.
  if (nrhs < 1 || !mxIsChar(prhs[0])) mexErrMsgTxt("probe: action expected");
  // Not freed: the call's end releases it.
  const char* action = mxArrayToString(prhs[0]);

  if (std::strcmp(action, "count") == 0) {
    mexPrintf("count %d\n", ++calls);
  } else if (std::strcmp(action, "keep") == 0) {
    keptBlock = static_cast<int*>(mxCalloc(4, sizeof(int)));
    keptBlock[3] = 42;
    // Without this the end of the call would release the block and keptBlock would dangle in
    // "check".
    mexMakeMemoryPersistent(keptBlock);
    keptArray = mxCreateDoubleMatrix(1, 1, mxREAL);
    mxGetPr(keptArray)[0] = 2.5;
    mexMakeArrayPersistent(keptArray);
    // Neither result is kept, so the end of the call must release both; the test expects one block
    // and one array to remain.
    mxMalloc(100);
    mxCreateDoubleMatrix(10, 10, mxREAL);
  } else if (std::strcmp(action, "check") == 0) {
    mexPrintf("kept %d %g\n", keptBlock[3], mxGetPr(keptArray)[0]);
  } else if (std::strcmp(action, "release") == 0) {
    mxFree(keptBlock);
    mxDestroyArray(keptArray);
    keptBlock = nullptr;
    keptArray = nullptr;
  } else if (std::strcmp(action, "warn") == 0) {
    mexWarnMsgTxt("watch out");
    mexPrintf("after warning\n");
  } else if (std::strcmp(action, "fail") == 0) {
    // Set before the error so that the test can see it is not passed to the caller.
    plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
    mxMalloc(16);
    mexPrintf("before error\n");
    mexErrMsgTxt("it failed");
    mexPrintf("not reached\n");
    ++calls;
  } else if (std::strcmp(action, "return") == 0) {
    plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
    // Sends the requested output count back as the value.
    mxGetPr(plhs[0])[0] = nlhs;
  } else if (std::strcmp(action, "args") == 0) {
    mexPrintf("%d\n", nrhs - 1);
    for (int i = 1; i < nrhs; ++i) describe(prhs[i]);
  } else if (std::strcmp(action, "throw") == 0) {
    throw 42;  // not a std::exception
  } else {
    mexErrMsgTxt("probe: unknown action");
  }
}

/* MATLAB MEX and mx interface as used by the kit's deliverables.
 * Declares the C entry points with their MATLAB names and signatures; the
 * project's runtime in host/mexhost implements them when MATLAB is absent. */
#ifndef VELKOR_HOST_MEX_H
#define VELKOR_HOST_MEX_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef size_t mwIndex;

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* The one export of every MEX file. */
#if defined(__GNUC__)
__attribute__((visibility("default")))
#endif
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

/* Array access */
double* mxGetPr(const mxArray* pa);
size_t mxGetM(const mxArray* pa);
size_t mxGetN(const mxArray* pa);
void* mxGetData(const mxArray* pa);
double mxGetScalar(const mxArray* pa);
double* mxGetPi(const mxArray* pa);
void* mxGetImagData(const mxArray* pa);
size_t mxGetNumberOfElements(const mxArray* pa);
size_t mxGetElementSize(const mxArray* pa);
mxClassID mxGetClassID(const mxArray* pa);

/* Array tests */
bool mxIsChar(const mxArray* pa);
bool mxIsNumeric(const mxArray* pa);
bool mxIsComplex(const mxArray* pa);
bool mxIsDouble(const mxArray* pa);
bool mxIsLogical(const mxArray* pa);
bool mxIsEmpty(const mxArray* pa);

/* Text */
int mxGetString(const mxArray* pa, char* buf, mwSize buflen);
char* mxArrayToString(const mxArray* pa);

/* Array creation */
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity flag);
mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n);
mxArray* mxCreateString(const char* str);
mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims);
void mxDestroyArray(mxArray* pa);

/* Memory */
void* mxMalloc(size_t n);
void* mxCalloc(size_t n, size_t size);
void mxFree(void* ptr);

/* Persistence */
void mexMakeMemoryPersistent(void* ptr);
void mexMakeArrayPersistent(mxArray* pa);

/* Workspace */
const mxArray* mexGetVariablePtr(const char* workspace, const char* name);
int mexPutVariable(const char* workspace, const char* name, const mxArray* pa);

/* Messages */
int mexPrintf(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void mexWarnMsgTxt(const char* msg);
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void mexErrMsgTxt(const char *msg);

#ifdef __cplusplus
}
#endif

#endif

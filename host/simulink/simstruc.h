/* Level-2 S-function interface as used by the kit's blocks.
 *
 * A SimStruct is plain data: the host fills it, the ss* operations below read
 * and write its fields, and the entry code (simulink.c, included at the end of
 * the block source) hands the block's callbacks to the host through the
 * block's mexFunction. A block therefore needs nothing at run time beyond the
 * mx/mex functions, and any host that fills a SimStruct can drive it. */
#ifndef VELKOR_HOST_SIMSTRUC_H
#define VELKOR_HOST_SIMSTRUC_H

#include <stddef.h>
#include <stdint.h>

#include "mex.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef double real_T;
typedef double time_T;
typedef float real32_T;
typedef int int_T;
typedef unsigned int uint_T;
typedef char char_T;
typedef unsigned char boolean_T;
typedef int8_t int8_T;
typedef uint8_t uint8_T;
typedef int16_t int16_T;
typedef uint16_t uint16_T;
typedef int32_t int32_T;
typedef uint32_t uint32_T;
typedef int DTypeId;

enum {
  SS_DOUBLE = 0,
  SS_SINGLE = 1,
  SS_INT8 = 2,
  SS_UINT8 = 3,
  SS_INT16 = 4,
  SS_UINT16 = 5,
  SS_INT32 = 6,
  SS_UINT32 = 7,
  SS_BOOLEAN = 8
};

#define INHERITED_SAMPLE_TIME (-1.0)
#define DYNAMICALLY_SIZED (-1)
#define UNUSED_ARG(arg) ((void)(arg))

/* Identifies a SimStruct of this layout; the entry code refuses any other. */
#define SS_SIMSTRUCT_MAGIC 0x564b5354u
#define SS_MAX_SAMPLE_TIMES 4

/* The text a host passes as the first argument of the registration call. */
#define SS_REGISTER_REQUEST "velkor-sfunction-register"

typedef struct SimStruct_tag SimStruct;

typedef struct {
  int_T width;
  int_T directFeedThrough;
  int_T requiredContiguous;
  DTypeId dataType;
  real_T* signal; /* width doubles: the driving output's storage for inputs */
} ssPortInfo;

/* Operations that need the host to allocate; filled by the host. */
typedef struct {
  int_T (*setNumInputPorts)(SimStruct* S, int_T n);
  int_T (*setNumOutputPorts)(SimStruct* S, int_T n);
} ssHostOps;

/* The block's callbacks; filled by the entry code. Absent ones are null. */
typedef struct {
  void (*mdlCheckParameters)(SimStruct* S);
  void (*mdlInitializeSizes)(SimStruct* S);
  void (*mdlInitializeSampleTimes)(SimStruct* S);
  void (*mdlInitializeConditions)(SimStruct* S);
  void (*mdlStart)(SimStruct* S);
  void (*mdlOutputs)(SimStruct* S, int_T tid);
  void (*mdlUpdate)(SimStruct* S, int_T tid);
  void (*mdlTerminate)(SimStruct* S);
} ssCallbacks;

struct SimStruct_tag {
  uint32_T magic;      /* SS_SIMSTRUCT_MAGIC */
  uint32_T structSize; /* sizeof(SimStruct) as the host built it */
  const char_T* modelName;
  const char_T* path;          /* model/block */
  const char_T* sfunctionName; /* set by the entry code */
  const ssHostOps* hostOps;
  void* hostData;
  ssCallbacks callbacks;

  int_T numSFcnParams;   /* declared by the block */
  int_T sfcnParamsCount; /* given by the dialog */
  const mxArray* const* sfcnParams;

  int_T numContStates;
  int_T numDiscStates;
  real_T* discStates;

  int_T numInputPorts;
  int_T numOutputPorts;
  ssPortInfo* inputs;
  ssPortInfo* outputs;

  int_T numSampleTimes;
  time_T sampleTimes[SS_MAX_SAMPLE_TIMES];
  time_T offsetTimes[SS_MAX_SAMPLE_TIMES];

  int_T numRWork;
  int_T numIWork;
  int_T numPWork;
  int_T numModes;
  int_T numNonsampledZCs;
  real_T* rwork;
  int_T* iwork;
  void** pwork;
  uint_T options;

  const char_T* errorStatus;
  const time_T* time; /* the host's simulation time, shared by its blocks */
};

/* Parameters */
#define ssSetNumSFcnParams(S, n) ((S)->numSFcnParams = (n))
#define ssGetNumSFcnParams(S) ((S)->numSFcnParams)
#define ssGetSFcnParamsCount(S) ((S)->sfcnParamsCount)
#define ssGetSFcnParam(S, i) ((S)->sfcnParams[(i)])

/* States */
#define ssSetNumContStates(S, n) ((S)->numContStates = (n))
#define ssGetNumContStates(S) ((S)->numContStates)
#define ssSetNumDiscStates(S, n) ((S)->numDiscStates = (n))
#define ssGetNumDiscStates(S) ((S)->numDiscStates)
#define ssGetRealDiscStates(S) ((S)->discStates)
#define ssGetDiscStates(S) ((S)->discStates)

/* Input ports */
#define ssSetNumInputPorts(S, n) ((S)->hostOps->setNumInputPorts((S), (n)))
#define ssGetNumInputPorts(S) ((S)->numInputPorts)
#define ssSetInputPortWidth(S, i, w) ((S)->inputs[(i)].width = (w), 1)
#define ssGetInputPortWidth(S, i) ((S)->inputs[(i)].width)
#define ssSetInputPortDirectFeedThrough(S, i, v) ((S)->inputs[(i)].directFeedThrough = (v), 1)
#define ssGetInputPortDirectFeedThrough(S, i) ((S)->inputs[(i)].directFeedThrough)
#define ssSetInputPortRequiredContiguous(S, i, v) ((S)->inputs[(i)].requiredContiguous = (v), 1)
#define ssSetInputPortDataType(S, i, t) ((S)->inputs[(i)].dataType = (t), 1)
#define ssGetInputPortRealSignal(S, i) ((const real_T*)(S)->inputs[(i)].signal)

/* Output ports */
#define ssSetNumOutputPorts(S, n) ((S)->hostOps->setNumOutputPorts((S), (n)))
#define ssGetNumOutputPorts(S) ((S)->numOutputPorts)
#define ssSetOutputPortWidth(S, i, w) ((S)->outputs[(i)].width = (w), 1)
#define ssGetOutputPortWidth(S, i) ((S)->outputs[(i)].width)
#define ssSetOutputPortDataType(S, i, t) ((S)->outputs[(i)].dataType = (t), 1)
#define ssGetOutputPortRealSignal(S, i) ((S)->outputs[(i)].signal)

/* Sample times */
#define ssSetNumSampleTimes(S, n) ((S)->numSampleTimes = (n))
#define ssGetNumSampleTimes(S) ((S)->numSampleTimes)
#define ssSetSampleTime(S, i, v) \
  ((unsigned)(i) < SS_MAX_SAMPLE_TIMES ? ((S)->sampleTimes[(i)] = (v)) : (v))
#define ssSetOffsetTime(S, i, v) \
  ((unsigned)(i) < SS_MAX_SAMPLE_TIMES ? ((S)->offsetTimes[(i)] = (v)) : (v))
#define ssGetT(S) (*(S)->time)

/* Work vectors, modes, zero crossings, options */
#define ssSetNumRWork(S, n) ((S)->numRWork = (n))
#define ssSetNumIWork(S, n) ((S)->numIWork = (n))
#define ssSetNumPWork(S, n) ((S)->numPWork = (n))
#define ssSetNumModes(S, n) ((S)->numModes = (n))
#define ssSetNumNonsampledZCs(S, n) ((S)->numNonsampledZCs = (n))
#define ssGetRWork(S) ((S)->rwork)
#define ssGetIWork(S) ((S)->iwork)
#define ssGetPWork(S) ((S)->pwork)
#define ssSetOptions(S, o) ((S)->options = (o))
#define SS_OPTION_EXCEPTION_FREE_CODE 0x1u

/* Errors and names */
#define ssSetErrorStatus(S, msg) ((S)->errorStatus = (msg))
#define ssGetErrorStatus(S) ((S)->errorStatus)
#define ssGetPath(S) ((S)->path)
#define ssGetModelName(S) ((S)->modelName)
#define ssPrintf mexPrintf
#define ssWarning(S, msg) mexWarnMsgTxt(msg)

#ifdef __cplusplus
}
#endif

#endif

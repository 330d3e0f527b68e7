// sramclient: a small design that exercises one sramsim bank. It writes a
// pattern to a range of words, overwrites byte lane 1 of every other word
// with a byte-masked write, then reads the range back, tagging each read with
// its index + 1, and checks every returned word against what it wrote.
#define S_FUNCTION_NAME sramclient
#define S_FUNCTION_LEVEL 2
#include <cstdint>

#include "simstruc.h"

namespace {

constexpr double kBankWords = 1048576.0;

// Step counts the updates since the start and alone decides which phase and word the outputs show;
// the other two are tallies of the returned reads.
enum DiscState { Step = 0, Mismatches = 1, Checked = 2, NumDiscStates = 3 };
// Outputs 0 to 4 drive the inputs of sramsim with the same numbers.
enum OutPort {
  WriteData = 0,
  Address = 1,
  WriteEnable = 2,
  Tag = 3,
  ByteEnables = 4,
  MismatchCount = 5,
  NumOutPorts = 6
};
enum InPort { ReadData = 0, ReadTag = 1, NumInPorts = 2 };

// Phases of count steps each, in this order.
enum Phase { FullWrites = 0, LaneWrites = 1, ReadBack = 2, Idle = 3 };

constexpr uint32_T kLaneByte = 0x5A;

// Only the low 16 bits of the index enter, so word 65536 gets the same pattern as word 0.
uint32_T patternWord(uint32_T index) {
  return 0xCAFE0000u | (index & 0xFFFFu);
}

// Byte lane 1 of the even words is rewritten in the second phase.
uint32_T expectedWord(uint32_T index) {
  // Index 2 starts as 0xCAFE0002 and becomes 0xCAFE5A02; index 1 stays 0xCAFE0001.
  const uint32_T word = patternWord(index);
  return index % 2 == 0 ? (word & ~0x0000FF00u) | (kLaneByte << 8) : word;
}

uint32_T paramWord(SimStruct* S, int_T i) {
  return static_cast<uint32_T>(mxGetScalar(ssGetSFcnParam(S, i)));
}

// The range tests come first and short-circuit, so the casts to uint32_T only see values they can
// represent; a NaN fails the first comparison it meets. Base 1048575 passes with count 1 but not
// with count 2.
bool paramsValid(SimStruct* S) {
  const double base = mxGetScalar(ssGetSFcnParam(S, 0));
  const double count = mxGetScalar(ssGetSFcnParam(S, 1));
  return base >= 0.0 && base < kBankWords && count >= 1.0 && count <= kBankWords &&
         static_cast<double>(static_cast<uint32_T>(base)) == base &&
         static_cast<double>(static_cast<uint32_T>(count)) == count && base + count <= kBankWords;
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
  ssSetNumSFcnParams(S, 2);
  if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
  ssSetNumContStates(S, 0);
  ssSetNumDiscStates(S, NumDiscStates);
  if (!ssSetNumInputPorts(S, NumInPorts)) return;
  for (int_T i = 0; i < NumInPorts; ++i) {
    ssSetInputPortWidth(S, i, 1);
    ssSetInputPortRequiredContiguous(S, i, 1);
    // The outputs come from the states and parameters alone, so wiring the memory's replies back
    // into this block forms no algebraic loop.
    ssSetInputPortDirectFeedThrough(S, i, 0);
  }
  if (!ssSetNumOutputPorts(S, NumOutPorts)) return;
  for (int_T i = 0; i < NumOutPorts; ++i) {
    ssSetOutputPortWidth(S, i, 1);
    ssSetOutputPortDataType(S, i, SS_DOUBLE);
  }
  ssSetNumSampleTimes(S, 1);
  ssSetNumRWork(S, 0);
  ssSetNumIWork(S, 0);
  ssSetNumPWork(S, 0);
  ssSetNumModes(S, 0);
  ssSetNumNonsampledZCs(S, 0);
  ssSetOptions(S, 0);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
  ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
  ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_INITIALIZE_CONDITIONS
// The states are zeroed in mdlStart instead, so a later call here does not restart the sequence.
static void mdlInitializeConditions(SimStruct* S) {
  UNUSED_ARG(S);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  real_T* x = ssGetRealDiscStates(S);
  x[Step] = 0.0;
  x[Mismatches] = 0.0;
  x[Checked] = 0.0;
  // A count of 0 must be stopped here, since mdlOutputs divides by it.
  if (!paramsValid(S)) {
    ssSetErrorStatus(S,
                     "sramclient: the base address and word count must be whole numbers "
                     "with 0 <= base, 1 <= count and base + count <= 1048576");
  }
}

static void mdlOutputs(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  const real_T* x = ssGetRealDiscStates(S);
  const uint32_T base = paramWord(S, 0);
  const uint32_T count = paramWord(S, 1);
  const double step = x[Step];
  // With count 4, step 6 gives phase 1 and index 2, and step 12 is already Idle. Idle holds index
  // 0, which parks the address at the base.
  const uint32_T phase =
      step < 3.0 * count ? static_cast<uint32_T>(step) / count : static_cast<uint32_T>(Idle);
  const uint32_T index = phase == Idle ? 0 : static_cast<uint32_T>(step) % count;

  double data = 0.0;
  double enable = 0.0;
  double tag = 0.0;
  double lanes = 0.0;
  switch (phase) {
    case FullWrites:
      data = patternWord(index);
      enable = 1.0;
      lanes = 15.0;
      break;
    case LaneWrites:
      // The other lanes of the data carry junk that the lane mask must keep out.
      data = 0xFFFF00FFu | (kLaneByte << 8);
      // Odd words still use up a step with the write disabled, which keeps this phase count steps
      // long.
      enable = index % 2 == 0 ? 1.0 : 0.0;
      // Bit 1 alone enables byte lane 1.
      lanes = 2.0;
      break;
    case ReadBack:
      // The offset of 1 keeps tag 0 free to mean that no read is requested.
      tag = index + 1.0;
      break;
    default:
      break;
  }
  *ssGetOutputPortRealSignal(S, WriteData) = data;
  *ssGetOutputPortRealSignal(S, Address) = static_cast<double>(base) + index;
  *ssGetOutputPortRealSignal(S, WriteEnable) = enable;
  *ssGetOutputPortRealSignal(S, Tag) = tag;
  *ssGetOutputPortRealSignal(S, ByteEnables) = lanes;
  *ssGetOutputPortRealSignal(S, MismatchCount) = x[Mismatches];
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  real_T* x = ssGetRealDiscStates(S);
  const uint32_T base = paramWord(S, 0);
  const uint32_T count = paramWord(S, 1);
  const double tag = *ssGetInputPortRealSignal(S, ReadTag);
  // The returned tag names the word, so the check needs no knowledge of the read latency. Tag 3 is
  // index 2, expected as 0xCAFE5A02.
  if (tag >= 1.0 && tag <= count) {
    const uint32_T index = static_cast<uint32_T>(tag) - 1;
    const double data = *ssGetInputPortRealSignal(S, ReadData);
    const uint32_T expected = expectedWord(index);
    // A read that never returns is not a mismatch; it shows only as a Checked total below count.
    x[Checked] += 1.0;
    // Comparing as doubles makes a fractional or NaN reply count as a mismatch instead of being
    // truncated to a match.
    if (data != static_cast<double>(expected)) {
      x[Mismatches] += 1.0;
      mexPrintf("sramclient: word %u read as %.17g, expected 0x%08X\n",
                static_cast<unsigned>(base + index), data, static_cast<unsigned>(expected));
    }
  }
  x[Step] += 1.0;
}

static void mdlTerminate(SimStruct* S) {
  const real_T* x = ssGetRealDiscStates(S);
  // Nothing is printed when the run ended before its first update.
  if (x[Step] > 0.0) {
    mexPrintf("sramclient: %d words checked, %d mismatches\n", static_cast<int>(x[Checked]),
              static_cast<int>(x[Mismatches]));
  }
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif

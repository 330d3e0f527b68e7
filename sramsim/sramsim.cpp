// sramsim: one pipelined synchronous SRAM bank of the board as a Simulink
// block. 1,048,576 words of 32 bits, one read and at most one byte-masked
// write per step, read data and tag out four steps later. The image is loaded
// from the base workspace variable "sram<bank>" at start and written back into
// it at the end.
//
// The read latency hides the memory access: an update prefetches the word it
// is asked for and queues its request; the request is carried out three
// updates later, in program order, and its word goes straight into the
// oldest read stage. Outputs, messages and the image are those of a bank that
// reads and writes at once; only the inner read stages (states 1 to 3) differ:
// they stay 0, since the words on their way are still in the queue.
#define S_FUNCTION_NAME sramsim
#define S_FUNCTION_LEVEL 2
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "simstruc.h"

namespace {

constexpr std::size_t kImageWords = 1048576;
constexpr uint32_T kAddressMask = 0xFFFFF;  // 20 address lines
constexpr double kWordRange = 4294967296.0;
constexpr int kDeferred = 3;  // requests queued: read latency 4 less the step that reads
// A word past the bank that stays 0: the queue starts with requests that read
// it and write nothing, the pipeline's initial zeros.
constexpr uint32_T kIdleWord = kImageWords;

enum DiscState {
  ImageRef = 0,
  ReadNewest = 1,
  ReadOldest = 4,
  TagNewest = 5,
  TagOldest = 8,
  NumDiscStates = 9
};

enum InPort {
  WriteData = 0,
  Address = 1,
  WriteEnable = 2,
  Tag = 3,
  ByteEnables = 4,
  NumInPorts = 5
};
enum OutPort { ReadData = 0, TagOut = 1, NumOutPorts = 2 };

// One update's access, waiting to be carried out; 16 bytes, so that the queue
// moves it in one piece.
struct alignas(16) Request {
  uint32_T address;  // within the bank
  uint32_T mask;     // lanes replaced; 0 when nothing is written
  uint32_T bits;     // the write data of those lanes
};

// The block's persistent memory; state 0 holds its address, which is also the
// address of memoryImage.
struct SramBank {
  uint32_T memoryImage[kImageWords + 1];   // the bank, then kIdleWord
  uint64_t written[kImageWords / 64 + 1];  // bit i: the design wrote word i (trackWrites only)
  Request queue[kDeferred];                // the requests of the last updates, oldest first
  uint32_T quickBelow;  // addresses below it take mdlUpdate's quick path: kImageWords, or 0
                        // when trackWrites, so that one compare checks both
  int_T bankNumber;
  bool addressWarned;  // an out-of-range address was reported this run
  bool trackWrites;    // loaded from a class other than double: written words are recorded
};

constexpr uint32_T kLaneMasks[16] = {
    0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00FFFFFF,
    0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF};

SramBank* bankOf(SimStruct* S) {
  SramBank* bank;
  std::memcpy(&bank, &ssGetRealDiscStates(S)[ImageRef], sizeof bank);
  return bank;
}

void setBank(SimStruct* S, SramBank* bank) {
  static_assert(sizeof(SramBank*) <= sizeof(real_T), "a pointer must fit a discrete state");
  real_T stored = 0.0;
  std::memcpy(&stored, &bank, sizeof bank);
  ssGetRealDiscStates(S)[ImageRef] = stored;
}

// Below 2^63 in magnitude, truncation to a 64-bit integer is exact, and its
// low 32 bits (two's complement) are those of the truncated value.
constexpr double kExactLimit = 9223372036854775808.0;

inline uint32_T lowWord(double v) {
  return static_cast<uint32_T>(static_cast<int64_t>(v));
}

// Low 32 bits of v truncated towards zero; not-a-number and infinities give 0.
uint32_T wordOfSlow(double v) {
  if (!std::isfinite(v)) return 0;
  double r = std::fmod(std::trunc(v), kWordRange);
  if (r < 0.0) r += kWordRange;
  return static_cast<uint32_T>(r);
}

inline uint32_T wordOf(double v) {
  if (std::fabs(v) < kExactLimit) return lowWord(v);
  return wordOfSlow(v);
}

// v truncated to a 64-bit integer; kNoFit where it does not fit (|v| >= 2^63,
// NaN) and for -2^63 itself. On x86-64 this is the conversion instruction.
constexpr int64_t kNoFit = std::numeric_limits<int64_t>::min();

inline int64_t truncated(double v) {
#if defined(__SSE2__) || defined(_M_X64)
  return _mm_cvttsd_si64(_mm_set_sd(v));
#else
  return std::fabs(v) < kExactLimit ? static_cast<int64_t>(v) : kNoFit;
#endif
}

// An address whose truncation lies within the bank.
inline bool inBank(double a) {
  return a > -1.0 && a < static_cast<double>(kImageWords);
}

// The bank number from the dialog parameter, or false when it names no bank.
bool bankNumberOf(SimStruct* S, int_T* number) {
  const mxArray* p = ssGetSFcnParam(S, 0);
  if (!mxIsNumeric(p) || mxIsComplex(p) || mxGetM(p) * mxGetN(p) != 1) return false;
  const double v = mxGetScalar(p);
  if (!(v > -1.0 && v < 2147483648.0)) return false;
  *number = static_cast<int_T>(v);
  return true;
}

void variableNameOf(int_T bank, char* name, std::size_t size) {
  std::snprintf(name, size, "sram%d", bank);
}

const char* className(mxClassID id) {
  switch (id) {
    case mxCELL_CLASS:
      return "cell";
    case mxSTRUCT_CLASS:
      return "struct";
    case mxLOGICAL_CLASS:
      return "logical";
    case mxCHAR_CLASS:
      return "char";
    case mxDOUBLE_CLASS:
      return "double";
    case mxSINGLE_CLASS:
      return "single";
    case mxINT8_CLASS:
      return "int8";
    case mxUINT8_CLASS:
      return "uint8";
    case mxINT16_CLASS:
      return "int16";
    case mxUINT16_CLASS:
      return "uint16";
    case mxINT32_CLASS:
      return "int32";
    case mxUINT32_CLASS:
      return "uint32";
    case mxINT64_CLASS:
      return "int64";
    case mxUINT64_CLASS:
      return "uint64";
    case mxFUNCTION_CLASS:
      return "function_handle";
    default:
      return "unknown";
  }
}

// Real numeric arrays are converted to and from words; anything else is left
// alone, with a warning that says so.
bool isUsableImage(const mxArray* var) {
  return mxIsNumeric(var) && !mxIsComplex(var);
}

void warnUnusable(int_T bank, const char* name, const mxArray* var, const char* consequence) {
  mexPrintf("Warning: SRAMSIM(%d) memory variable %s is %s%s, not a real numeric array: %s\n", bank,
            name, mxIsComplex(var) ? "complex " : "", className(mxGetClassID(var)), consequence);
}

template <typename T>
void loadWords(const void* data, std::size_t count, uint32_T* image) {
  const T* in = static_cast<const T*>(data);
  for (std::size_t i = 0; i < count; ++i) {
    if constexpr (std::is_floating_point_v<T>) {
      image[i] = wordOf(static_cast<double>(in[i]));
    } else {
      image[i] = static_cast<uint32_T>(in[i]);  // two's complement: the low 32 bits
    }
  }
}

// Word w as a value of class T, saturated where T cannot hold it, as
// MATLAB's conversion does; inexact counts the words that changed.
template <typename T>
T wordAs(uint32_T w, std::size_t& inexact) {
  if constexpr (std::is_floating_point_v<T>) {
    const T v = static_cast<T>(w);
    if (static_cast<double>(v) != static_cast<double>(w)) ++inexact;
    return v;
  } else if constexpr (sizeof(T) < sizeof(uint32_T) ||
                       (sizeof(T) == sizeof(uint32_T) && std::is_signed_v<T>)) {
    constexpr uint32_T top = static_cast<uint32_T>(std::numeric_limits<T>::max());
    if (w <= top) return static_cast<T>(w);
    ++inexact;
    return static_cast<T>(top);
  } else {
    return static_cast<T>(w);
  }
}

// Puts the bank into the first count values of a copy of the variable's data.
// A double variable takes every word, as its unsigned value. A variable of
// another class that the bank was loaded from takes only the words the design
// wrote; the others keep exactly the values they were loaded from. (One that
// replaced a double variable, or appeared, during the run takes every word.)
// Returns how many words were not stored exactly.
template <typename T>
std::size_t storeWords(const SramBank& bank, std::size_t count, void* data) {
  T* out = static_cast<T*>(data);
  std::size_t inexact = 0;
  if constexpr (std::is_same_v<T, double>) {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<double>(bank.memoryImage[i]);
  } else if (!bank.trackWrites) {
    for (std::size_t i = 0; i < count; ++i) out[i] = wordAs<T>(bank.memoryImage[i], inexact);
  } else {
    for (std::size_t base = 0; base < count; base += 64) {
      const uint64_t bits = bank.written[base / 64];
      if (bits == 0) continue;
      for (std::size_t i = base; i < base + 64 && i < count; ++i) {
        if ((bits >> (i - base)) & 1) out[i] = wordAs<T>(bank.memoryImage[i], inexact);
      }
    }
  }
  return inexact;
}

void loadImage(const mxArray* var, std::size_t count, uint32_T* image) {
  const void* data = mxGetData(var);
  if (count == 0 || data == nullptr) return;
  switch (mxGetClassID(var)) {
    case mxDOUBLE_CLASS:
      loadWords<double>(data, count, image);
      break;
    case mxSINGLE_CLASS:
      loadWords<float>(data, count, image);
      break;
    case mxINT8_CLASS:
      loadWords<int8_t>(data, count, image);
      break;
    case mxUINT8_CLASS:
      loadWords<uint8_t>(data, count, image);
      break;
    case mxINT16_CLASS:
      loadWords<int16_t>(data, count, image);
      break;
    case mxUINT16_CLASS:
      loadWords<uint16_t>(data, count, image);
      break;
    case mxINT32_CLASS:
      loadWords<int32_t>(data, count, image);
      break;
    case mxUINT32_CLASS:
      loadWords<uint32_t>(data, count, image);
      break;
    case mxINT64_CLASS:
      loadWords<int64_t>(data, count, image);
      break;
    case mxUINT64_CLASS:
      loadWords<uint64_t>(data, count, image);
      break;
    default:
      break;
  }
}

std::size_t storeImage(const SramBank& bank, std::size_t count, mxClassID id, void* data) {
  if (count == 0 || data == nullptr) return 0;
  switch (id) {
    case mxDOUBLE_CLASS:
      return storeWords<double>(bank, count, data);
    case mxSINGLE_CLASS:
      return storeWords<float>(bank, count, data);
    case mxINT8_CLASS:
      return storeWords<int8_t>(bank, count, data);
    case mxUINT8_CLASS:
      return storeWords<uint8_t>(bank, count, data);
    case mxINT16_CLASS:
      return storeWords<int16_t>(bank, count, data);
    case mxUINT16_CLASS:
      return storeWords<uint16_t>(bank, count, data);
    case mxINT32_CLASS:
      return storeWords<int32_t>(bank, count, data);
    case mxUINT32_CLASS:
      return storeWords<uint32_t>(bank, count, data);
    case mxINT64_CLASS:
      return storeWords<int64_t>(bank, count, data);
    case mxUINT64_CLASS:
      return storeWords<uint64_t>(bank, count, data);
    default:
      return 0;
  }
}

// An address outside the bank: the block has 20 address lines, so only the
// low 20 bits of the word reach the memory, as on the board. Reported once per
// run, since it is almost always a fault in the design.
uint32_T wrapAddress(SramBank* bank, double v) {
  const uint32_T address = wordOf(v) & kAddressMask;
  if (!bank->addressWarned) {
    bank->addressWarned = true;
    char text[40];
    if (std::isnan(v)) {
      std::snprintf(text, sizeof text, "NaN");
    } else if (std::isinf(v)) {
      std::snprintf(text, sizeof text, "%sInf", v < 0 ? "-" : "");
    } else {
      std::snprintf(text, sizeof text, "%.17g", v);
    }
    mexPrintf(
        "Warning: SRAMSIM(%d) address %s is outside 0 to 1048575: the low 20 bits are "
        "used (address %u); further addresses out of range are not reported\n",
        bank->bankNumber, text, static_cast<unsigned>(address));
  }
  return address;
}

// Truncated towards zero the value is non-zero: infinities write, NaN does not.
inline bool writeEnabled(double v) {
  return std::fabs(v) >= 1.0;
}

// A hint that the word will be read and written soon; the queue leaves the
// memory three updates to deliver it.
inline void prefetchWord(const uint32_T* word) {
#if defined(__GNUC__)
  __builtin_prefetch(word, 1);
#else
  static_cast<void>(word);
#endif
}

// Carries out a request: returns the word before the write, then writes.
inline uint32_T perform(SramBank* bank, const Request& r) {
  uint32_T* word = &bank->memoryImage[r.address];
  const uint32_T old = *word;
  *word = (old & ~r.mask) | r.bits;
  return old;
}

// Records the word of a request that writes.
void markWritten(SramBank* bank, const Request& r) {
  if (r.mask != 0) bank->written[r.address / 64] |= uint64_t{1} << (r.address % 64);
}

// Fills the queue with requests that read 0 and write nothing.
void idleQueue(SramBank* bank) {
  for (Request& r : bank->queue) r = {kIdleWord, 0, 0};
}

// Carries out the requests still queued, oldest first, so that the image
// holds every write of the steps run; their read words are never shown.
void drainQueue(SramBank* bank) {
  for (const Request& r : bank->queue) perform(bank, r);
  idleQueue(bank);
}

// One update once the step's request is known: the word is fetched while the
// request waits; the tags shift; the request of three updates ago reads (into
// the oldest read stage) and writes.
inline void advance(SimStruct* S, SramBank* bank, const Request& request, double tag) {
  real_T* x = ssGetRealDiscStates(S);
  prefetchWord(&bank->memoryImage[request.address]);

  x[TagOldest] = x[TagOldest - 1];
  x[TagOldest - 1] = x[TagOldest - 2];
  x[TagNewest + 1] = x[TagNewest];
  x[TagNewest] = tag;

  const Request due = bank->queue[0];
  for (int i = 0; i + 1 < kDeferred; ++i) bank->queue[i] = bank->queue[i + 1];
  bank->queue[kDeferred - 1] = request;
  x[ReadOldest] = static_cast<real_T>(perform(bank, due));
}

// The request of a step whose inputs are outside the quick path's ranges, or
// of a bank that records its written words: every conversion in full, the
// address warning.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void updateInFull(SimStruct* S, SramBank* bank) {
  Request request;
  const double a = *ssGetInputPortRealSignal(S, Address);
  request.address = inBank(a) ? static_cast<uint32_T>(a) : wrapAddress(bank, a);
  request.mask = writeEnabled(*ssGetInputPortRealSignal(S, WriteEnable))
                     ? kLaneMasks[wordOf(*ssGetInputPortRealSignal(S, ByteEnables)) & 0xF]
                     : 0;
  request.bits = wordOf(*ssGetInputPortRealSignal(S, WriteData)) & request.mask;
  if (bank->trackWrites) markWritten(bank, request);
  advance(S, bank, request, *ssGetInputPortRealSignal(S, Tag));
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
  ssSetNumSFcnParams(S, 1);
  if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;

  ssSetNumContStates(S, 0);
  ssSetNumDiscStates(S, NumDiscStates);

  if (!ssSetNumInputPorts(S, NumInPorts)) return;
  for (int_T i = 0; i < NumInPorts; ++i) {
    ssSetInputPortWidth(S, i, 1);
    ssSetInputPortRequiredContiguous(S, i, 1);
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
static void mdlInitializeConditions(SimStruct* S) {
  UNUSED_ARG(S);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  real_T* x = ssGetRealDiscStates(S);
  setBank(S, nullptr);
  for (int_T i = ReadNewest; i <= TagOldest; ++i) x[i] = 0.0;

  int_T number = 0;
  if (!bankNumberOf(S, &number)) {
    ssSetErrorStatus(S,
                     "SRAMSIM: the bank number (parameter 1) must be a real scalar from 0 "
                     "to 2147483647");
    return;
  }

  // Cleared by the allocator (which can skip pages fresh from the system): the
  // words no variable covers, kIdleWord and the written bits start as 0.
  SramBank* bank = static_cast<SramBank*>(mxCalloc(1, sizeof(SramBank)));
  if (bank == nullptr) {
    ssSetErrorStatus(S, "Cannot Allocate Memory for SRAM Simulation");
    return;
  }
  mexMakeMemoryPersistent(bank);
  setBank(S, bank);
  bank->bankNumber = number;
  bank->addressWarned = false;
  bank->trackWrites = false;
  bank->quickBelow = kImageWords;
  idleQueue(bank);

  char name[32];
  variableNameOf(number, name, sizeof name);
  const mxArray* var = mexGetVariablePtr("base", name);
  if (var == nullptr) {
    mexPrintf("Info: could not find memory variable %s in workspace\n", name);
  } else if (!isUsableImage(var)) {
    warnUnusable(number, name, var, "nothing is read from it");
  } else {
    const std::size_t n = mxGetM(var) * mxGetN(var);
    loadImage(var, n < kImageWords ? n : kImageWords, bank->memoryImage);
    bank->trackWrites = mxGetClassID(var) != mxDOUBLE_CLASS;
    if (bank->trackWrites) bank->quickBelow = 0;
    mexPrintf("Info: SRAMSIM(%d) read %d words from memory variable %s in workspace\n", number,
              static_cast<int>(n), name);
  }
}

static void mdlOutputs(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  const real_T* x = ssGetRealDiscStates(S);
  *ssGetOutputPortRealSignal(S, ReadData) = x[ReadOldest];
  *ssGetOutputPortRealSignal(S, TagOut) = x[TagOldest];
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  SramBank* bank = bankOf(S);
  if (bank == nullptr) return;

  // The quick path: a bank that records no written words, an address within
  // the bank, write data and byte enables that truncate to 64-bit integers
  // (their low 32 bits, two's complement, are the words). It calls nothing,
  // so it saves no registers.
  const int64_t a = truncated(*ssGetInputPortRealSignal(S, Address));
  const int64_t data = truncated(*ssGetInputPortRealSignal(S, WriteData));
  const int64_t byteEnables = truncated(*ssGetInputPortRealSignal(S, ByteEnables));
  const double tag = *ssGetInputPortRealSignal(S, Tag);
  // kNoFit is the least int64_t, so the minimum is kNoFit when either is.
  if (static_cast<uint64_t>(a) >= bank->quickBelow || std::min(data, byteEnables) == kNoFit) {
    updateInFull(S, bank);
    return;
  }
  Request request;
  request.address = static_cast<uint32_T>(a);
  // All ones when the write is enabled; no branch, since designs switch it freely.
  const uint32_T enable =
      0u - static_cast<uint32_T>(writeEnabled(*ssGetInputPortRealSignal(S, WriteEnable)));
  request.mask = kLaneMasks[static_cast<uint32_T>(byteEnables) & 0xF] & enable;
  request.bits = static_cast<uint32_T>(data) & request.mask;
  advance(S, bank, request, tag);
}

static void mdlTerminate(SimStruct* S) {
  SramBank* bank = bankOf(S);
  if (bank == nullptr) return;
  drainQueue(bank);

  int_T number = 0;
  if (bankNumberOf(S, &number)) {
    char name[32];
    variableNameOf(number, name, sizeof name);
    const mxArray* var = mexGetVariablePtr("base", name);
    if (var != nullptr && !isUsableImage(var)) {
      warnUnusable(number, name, var, "the memory contents are not written to it");
    } else if (var != nullptr) {
      const std::size_t m = mxGetM(var);
      const std::size_t n = m * mxGetN(var);
      const std::size_t count = n < kImageWords ? n : kImageWords;
      const mxClassID id = mxGetClassID(var);
      // A new array of the same class and size, so data MATLAB shares with
      // other variables is never written.
      mxArray* copy = mxCreateNumericMatrix(m, mxGetN(var), id, mxREAL);
      std::size_t inexact = 0;
      if (copy != nullptr && n != 0) {
        std::memcpy(mxGetData(copy), mxGetData(var), n * mxGetElementSize(var));
        inexact = storeImage(*bank, count, id, mxGetData(copy));
      }
      if (copy == nullptr || mexPutVariable("base", name, copy) != 0) {
        mexPrintf(
            "Warning: SRAMSIM(%d) could not write memory variable %s in workspace: the "
            "memory contents are lost\n",
            number, name);
      } else {
        mexPrintf("Info: SRAMSIM(%d) wrote %d words to memory variable %s in workspace\n", number,
                  static_cast<int>(n), name);
        if (inexact != 0) {
          mexPrintf(
              "Warning: SRAMSIM(%d) %d words do not fit class %s of memory variable %s: "
              "they were saturated or rounded\n",
              number, static_cast<int>(inexact), className(id), name);
        }
      }
      mxDestroyArray(copy);
    }
  }

  setBank(S, nullptr);
  mxFree(bank);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif

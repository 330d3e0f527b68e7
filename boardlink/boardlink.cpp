// boardlink: hardware co-simulation block. Runs the design on a card through
// the board driver library: at start it opens (or shares) the card, loads the
// bitstream, sets the clocks and enters single-step mode; at every step it
// reads the output words back (mdlOutputs), writes the input words and gives
// one step (mdlUpdate). The whole configuration lives in the discrete-state
// vector (see the element enum below).
#define S_FUNCTION_NAME boardlink
#define S_FUNCTION_LEVEL 2
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "simstruc.h"
#include "velkor.h"

namespace {

enum Param {
  PortListParam,
  CardIndexParam,
  BitstreamParam,
  ClockParam,
  SStepParam,
  SharedParam,
  NumParams
};

// Discrete-state vector: 3N + 6 elements for N port-list entries.
enum Element {
  NumInputsElem = 0,
  NumOutputsElem = 1,
  SStepElem = 2,
  CardIndexElem = 3,
  ModeElem = 4,
  HandleElem = 5,  // bytes 0-3: the handle; bytes 4-7: kHeldMarker while held
  PortTriplesElem = 6
};

enum TypeCode { TypeBoolean = 0, TypeSigned = 1, TypeUnsigned = 2 };
enum SharingMode { ModeExclusive = 0, ModePublished = 1, ModePerStep = 2 };

constexpr int kMaxEntries = 32;
constexpr int kFieldCount = 5;  // name, direction, type, width, binary point
constexpr int kNameLimit = 64;
constexpr int kDirectionLimit = 4;
constexpr int kTypeLimit = 10;
constexpr int kWidthLimit = 4;
constexpr int kPointLimit = 4;
constexpr int kMaxWidth = 53;  // bits a real holds exactly
constexpr int kMaxBinaryPoint = 30;

constexpr uint32_T kStepControl = 0x40300;
constexpr uint32_T kPortWindow = 0x40400;
constexpr uint32_T kSpace = 2;
constexpr uint32_T kFlags = 0;
constexpr uint32_T kLength = 4;
constexpr uint32_T kSingleStepMode = 2;
constexpr uint32_T kStepPulse = 3;

// Marks the card whose handle element 5 holds as open by this block, so that
// a card is closed once and only when it was opened.
constexpr uint32_T kHeldMarker = 0x444C4548;  // "HELD"

// Formatted failure messages, shared by all instances: one is only made on a
// path that stops the simulation.
char messageBuffer[160];

// The block's error status set to a formatted message, cut to the buffer
// without leaving a partial UTF-8 character at the end.
void failWith(SimStruct* S, const char* format, ...) __attribute__((format(printf, 2, 3)));
void failWith(SimStruct* S, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(messageBuffer, sizeof messageBuffer, format, args);
  va_end(args);
  if (n >= static_cast<int>(sizeof messageBuffer)) {
    std::size_t end = sizeof messageBuffer - 1;
    std::size_t lead = end;
    while (lead > 0 && end - lead < 4 &&
           (static_cast<unsigned char>(messageBuffer[lead - 1]) & 0xC0) == 0x80)
      --lead;
    if (lead > 0 && static_cast<unsigned char>(messageBuffer[lead - 1]) >= 0xC0) {
      const auto c = static_cast<unsigned char>(messageBuffer[lead - 1]);
      const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (end - (lead - 1) < need) messageBuffer[lead - 1] = '\0';
    }
  }
  ssSetErrorStatus(S, messageBuffer);
}

const char* statusText(VELKOR2_STATUS status) {
  const char* text = VELKOR2_GetStatusString(status);
  return text ? text : "(no status text)";
}

constexpr double kIntRange = -static_cast<double>(std::numeric_limits<int_T>::min());  // 2^31

// A real truncated toward zero; not-a-number gives 0, out-of-range values
// the nearest int.
int_T truncated(double v) {
  if (std::fabs(v) < kIntRange) return static_cast<int_T>(v);  // not-a-number fails the test
  if (std::isnan(v)) return 0;
  return v > 0.0 ? std::numeric_limits<int_T>::max() : std::numeric_limits<int_T>::min();
}

// --- Port list ---------------------------------------------------------------

enum ListProblem {
  NoProblem,
  TooManyEntries,
  FieldTooLong,
  UnclearDirection,
  BadWidth,
  BadBinaryPoint
};

struct PortEntry {
  bool input;
  int_T type;
  int_T width;
  int_T binaryPoint;
  char name[kNameLimit + 1];  // for warnings only
  char direction[kDirectionLimit + 1];
  char typeText[kTypeLimit + 1];
};

struct PortList {
  int_T entries;  // all entries, also those past kMaxEntries
  int_T inputs;
  int_T outputs;
  PortEntry entry[kMaxEntries];
  ListProblem problem;
  int_T problemEntry;  // from 1
  const char* problemField;
  char problemText[kDirectionLimit + 1];
  int_T problemValue;
};

// Copies the field at p up to sep or the end of the text into out (at most
// limit characters); returns the position after the separator. *tooLong is
// set when the field has more than limit characters, *atEnd at the text's end.
const char* readField(const char* p, char sep, char* out, int limit, bool* tooLong, bool* atEnd) {
  int n = 0;
  if (*atEnd) {
    out[0] = '\0';
    return p;
  }
  while (*p != '\0' && *p != sep) {
    if (n < limit) out[n] = *p;
    ++n;
    ++p;
  }
  out[n < limit ? n : limit] = '\0';
  *tooLong = n > limit;
  if (*p == '\0')
    *atEnd = true;
  else
    ++p;
  return p;
}

int_T decimal(const char* text) {
  long v = std::strtol(text, nullptr, 10);  // at most 4 characters: no overflow
  return static_cast<int_T>(v);
}

void noteProblem(PortList* list, ListProblem problem, int_T entry) {
  if (list->problem != NoProblem) return;
  list->problem = problem;
  list->problemEntry = entry;
}

// Parses the port list text: counts every entry and keeps the first
// kMaxEntries, noting the first reason to refuse the list.
void parsePortList(const char* text, PortList* list) {
  std::memset(list, 0, sizeof *list);
  const char* p = text ? text : "";
  while (*p != '\0') {
    PortEntry e;
    char* const direction = e.direction;
    char* const type = e.typeText;
    char width[kWidthLimit + 1], point[kPointLimit + 1];
    bool atEnd = false;
    bool tooLong[kFieldCount] = {};
    p = readField(p, ',', e.name, kNameLimit, &tooLong[0], &atEnd);
    p = readField(p, ',', direction, kDirectionLimit, &tooLong[1], &atEnd);
    p = readField(p, ',', type, kTypeLimit, &tooLong[2], &atEnd);
    p = readField(p, ',', width, kWidthLimit, &tooLong[3], &atEnd);
    p = readField(p, ';', point, kPointLimit, &tooLong[4], &atEnd);
    const int_T number = ++list->entries;

    static const char* const kFieldNames[kFieldCount] = {"name", "direction", "type", "width",
                                                         "binary point"};
    static const int kLimits[kFieldCount] = {kNameLimit, kDirectionLimit, kTypeLimit, kWidthLimit,
                                             kPointLimit};
    for (int f = 0; f < kFieldCount; ++f) {
      if (tooLong[f] && list->problem == NoProblem) {
        noteProblem(list, FieldTooLong, number);
        list->problemField = kFieldNames[f];
        list->problemValue = kLimits[f];
      }
    }

    const bool input = direction[0] == 'i' && direction[1] == 'n';
    if (direction[0] == 'i' && !input && list->problem == NoProblem) {
      noteProblem(list, UnclearDirection, number);
      std::memcpy(list->problemText, direction, sizeof e.direction);
    }
    if (input)
      ++list->inputs;
    else
      ++list->outputs;

    e.input = input;
    e.type = type[0] == 'b' ? TypeBoolean : type[0] == 's' ? TypeSigned : TypeUnsigned;
    e.width = decimal(width);
    e.binaryPoint = decimal(point);
    if (e.type != TypeBoolean) {
      if ((e.width < 0 || e.width > kMaxWidth) && list->problem == NoProblem) {
        noteProblem(list, BadWidth, number);
        list->problemValue = e.width;
      }
      if ((e.binaryPoint < 0 || e.binaryPoint > kMaxBinaryPoint) && list->problem == NoProblem) {
        noteProblem(list, BadBinaryPoint, number);
        list->problemValue = e.binaryPoint;
      }
    }
    if (number <= kMaxEntries) list->entry[number - 1] = e;
  }
  if (list->entries > kMaxEntries) {
    list->problem = TooManyEntries;
    list->problemEntry = list->entries;
  }
}

void parsePortParam(SimStruct* S, PortList* list) {
  char* text = mxArrayToString(ssGetSFcnParam(S, PortListParam));
  parsePortList(text, list);
  if (text) mxFree(text);
}

// Sets the error status for a list that cannot be used; false if it can.
bool refuseList(SimStruct* S, const PortList& list) {
  switch (list.problem) {
    case NoProblem:
      return false;
    case TooManyEntries:
      failWith(S, "Port list has %d entries; boardlink takes at most %d", list.problemEntry,
               kMaxEntries);
      break;
    case FieldTooLong:
      failWith(S, "Port list entry %d: the %s field is longer than %d characters",
               list.problemEntry, list.problemField, list.problemValue);
      break;
    case UnclearDirection:
      failWith(S,
               "Port list entry %d: direction \"%s\" begins with \"i\" but not \"in\"; "
               "use \"in\" for an input, \"out\" for an output",
               list.problemEntry, list.problemText);
      break;
    case BadWidth:
      failWith(S, "Port list entry %d: width %d is outside 0 to %d bits", list.problemEntry,
               list.problemValue, kMaxWidth);
      break;
    case BadBinaryPoint:
      failWith(S, "Port list entry %d: binary point %d is outside 0 to %d", list.problemEntry,
               list.problemValue, kMaxBinaryPoint);
      break;
  }
  return true;
}

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// The first character after leading blanks.
char afterBlanks(const char* text) {
  while (blank(*text)) ++text;
  return *text;
}

// A blank before the direction or type (as in "a, in, s, 8, 0") keeps the
// rule that only the first character counts, which makes the entry an output
// or unsigned; say so where the text after the blanks means otherwise.
void warnLeadingBlanks(const PortList& list) {
  const int_T shown = list.entries < kMaxEntries ? list.entries : kMaxEntries;
  for (int_T i = 0; i < shown; ++i) {
    const PortEntry& e = list.entry[i];
    if (blank(e.direction[0]) && afterBlanks(e.direction) == 'i')
      mexPrintf(
          "Warning: Port list entry %d (%s): direction \"%s\" begins with a space, so the "
          "entry is an output; write \"in\" without the space for an input\n",
          i + 1, e.name, e.direction);
    const char typeLetter = afterBlanks(e.typeText);
    if (blank(e.typeText[0]) && (typeLetter == 'b' || typeLetter == 's'))
      mexPrintf(
          "Warning: Port list entry %d (%s): type \"%s\" begins with a space, so the "
          "entry is unsigned; write the type without the space\n",
          i + 1, e.name, e.typeText);
  }
}

// --- Card handle in element 5 -----------------------------------------------

void storeHandle(real_T* x, VELKOR2_HANDLE handle) {
  std::memcpy(reinterpret_cast<unsigned char*>(&x[HandleElem]), &handle, sizeof handle);
}

VELKOR2_HANDLE storedHandle(const real_T* x) {
  VELKOR2_HANDLE handle;
  std::memcpy(&handle, reinterpret_cast<const unsigned char*>(&x[HandleElem]), sizeof handle);
  return handle;
}

void setHeld(real_T* x, bool held) {
  const uint32_T marker = held ? kHeldMarker : 0;
  std::memcpy(reinterpret_cast<unsigned char*>(&x[HandleElem]) + 4, &marker, sizeof marker);
}

bool isHeld(const real_T* x) {
  uint32_T marker;
  std::memcpy(&marker, reinterpret_cast<const unsigned char*>(&x[HandleElem]) + 4, sizeof marker);
  return marker == kHeldMarker;
}

// Closes the card this block holds, if any.
void releaseCard(real_T* x) {
  if (!isHeld(x)) return;
  setHeld(x, false);
  VELKOR2_CloseCard(storedHandle(x));
}

// "velkor_handle<index>" in the base workspace set to value.
void publishHandle(int_T cardIndex, VELKOR2_HANDLE value) {
  char name[64];
  std::snprintf(name, sizeof name, "velkor_handle%d", cardIndex);
  mxArray* a = mxCreateNumericMatrix(1, 1, mxUINT32_CLASS, mxREAL);
  if (!a) return;
  const uint32_T word = value;
  std::memcpy(mxGetData(a), &word, sizeof word);
  mexPutVariable("base", name, a);
  mxDestroyArray(a);
}

// --- Clocks ------------------------------------------------------------------

constexpr double kHzPerMHz = 1000000.0;
// One million divided by three, as the clock table gives it.
constexpr double kThirdOfAMillion = 333333.3333333333;

bool setClock(SimStruct* S, VELKOR2_HANDLE handle, uint32_T clock, double hz, double shownMHz) {
  if (VELKOR2_SetClockRate(handle, clock, hz, 0) == VELKOR2_SUCCESS) return true;
  failWith(S,
           clock == VELKOR2_CLOCK_LCLK ? "Failed to set LCLK to %.1fMHz"
                                       : "Failed to set MCLK to %.1fMHz",
           shownMHz);
  return false;
}

bool inRange(double mhz, double low, double high) {
  return mhz >= low && mhz <= high;
}

// The clocks of the card's model for the requested frequency; false (error
// status set) on failure.
bool setUpClocks(SimStruct* S, VELKOR2_HANDLE handle, uint32_T model, double mhz) {
  switch (model) {
    case 3:
      if (!inRange(mhz, 4.0, 100.0)) {
        ssSetErrorStatus(S, "Clock must be in range 4-100 MHz");
        return false;
      }
      return setClock(S, handle, VELKOR2_CLOCK_LCLK, 40000000.0, 40.0) &&
             setClock(S, handle, VELKOR2_CLOCK_MCLK, mhz * kHzPerMHz, mhz);
    case 4:
    case 5:
    case 8:
      if (!inRange(mhz, 50.0, 160.0)) {
        ssSetErrorStatus(S, "Clock must be in range 50-160 MHz");
        return false;
      }
      return setClock(S, handle, VELKOR2_CLOCK_LCLK, mhz * 0.5 * kHzPerMHz, mhz * 0.5);
    case 10:
    case 11:
      if (!inRange(mhz, 4.0, 200.0)) {
        ssSetErrorStatus(S, "Clock must be in range 4-200 MHz");
        return false;
      }
      return setClock(S, handle, VELKOR2_CLOCK_LCLK, 50000000.0, 50.0) &&
             setClock(S, handle, VELKOR2_CLOCK_MCLK, mhz * kHzPerMHz, mhz);
    case 13: {
      if (!inRange(mhz, 96.0, 240.0)) {
        ssSetErrorStatus(S, "Clock must be in range 96-240 MHz");
        return false;
      }
      const double hz = mhz * kThirdOfAMillion;
      return setClock(S, handle, VELKOR2_CLOCK_LCLK, hz, hz / kHzPerMHz);
    }
    default:
      return true;
  }
}

// --- Step exchange -------------------------------------------------------------
//
// Both callbacks run at every step, so they keep their own work small beside
// the driver calls: every element is truncated by one test and a conversion,
// and a port of one word (up to 32 bits) takes a short path; wider ports and
// elements that start-up never writes take the general one.

// 2^n for n = 0 ... 64: widths and binary points are checked at start to lie
// within 0 ... 53, so the step exchange never calls into libm for these.
struct PowersOfTwo {
  double value[65];
  double inverse[65];  // exact: dividing by 2^n and multiplying by 2^-n agree
  constexpr PowersOfTwo() : value(), inverse() {
    double v = 1.0;
    for (int n = 0; n <= 64; ++n, v *= 2.0) {
      value[n] = v;
      inverse[n] = 1.0 / v;
    }
  }
};
constexpr PowersOfTwo kPow2;

constexpr int kWordBits = 32;
constexpr double kWordRange = kPow2.value[kWordBits];           // 2^32
constexpr double kInverseWordRange = kPow2.inverse[kWordBits];  // 2^-32, exact
constexpr double kLargestWord = kWordRange - 1.0;

double pow2(int_T n) {
  return n >= 0 && n <= 64 ? kPow2.value[n] : std::ldexp(1.0, n);
}

// truncated(v), with the test for the integers that start-up writes inline.
[[gnu::always_inline]] inline int_T element(double v) {
  if (__builtin_expect(std::fabs(v) < kIntRange, 1)) return static_cast<int_T>(v);
  return truncated(v);
}

// A port's format: its triple in the state vector.
struct PortFormat {
  int_T type;
  int_T width;
  int_T point;
};

[[gnu::always_inline]] inline PortFormat formatAt(const real_T* triple) {
  return {element(triple[0]), element(triple[1]), element(triple[2])};
}

// A numeric port of one word whose binary point is in the table.
bool oneWord(const PortFormat& f) {
  return static_cast<uint32_T>(f.width - 1) < kWordBits && static_cast<uint32_T>(f.point) <= 64;
}

// Words of a port in the data window.
int_T wordsOf(const PortFormat& f) {
  if (f.type == TypeBoolean) return 1;
  return f.width >= 1 ? ((f.width - 1) >> 5) + 1 : 0;  // one per started 32 bits
}

// Low 32 bits of t truncated toward zero (|t| < 2^32 here); not-a-number gives 0.
uint32_T wordOf(double t) {
  if (std::isnan(t)) return 0;
  return static_cast<uint32_T>(static_cast<int64_t>(t));
}

// The word at a byte address; a failed read counts as the word 0.
uint32_T readWord(VELKOR2_HANDLE handle, uint32_T address) {
  uint32_T word = 0;
  if (VELKOR2_Read(handle, kSpace, kFlags, address, &word, kLength) != VELKOR2_SUCCESS) return 0;
  return word;
}

void writeWord(VELKOR2_HANDLE handle, uint32_T address, uint32_T word) {
  VELKOR2_Write(handle, kSpace, kFlags, address, word, kLength);
}

// A numeric output port of any width from its words at address upward,
// least significant first.
[[gnu::noinline]] double readWidePort(VELKOR2_HANDLE handle, PortFormat f, uint32_T address) {
  double u = 0.0;
  double multiplier = 1.0;
  for (int_T i = 0, n = wordsOf(f); i < n; ++i, address += 4) {
    u += static_cast<double>(readWord(handle, address)) * multiplier;
    multiplier *= kWordRange;
  }
  if (f.type == TypeSigned && u >= pow2(f.width - 1)) u -= pow2(f.width);
  return f.point >= 0 && f.point <= 64 ? u * kPow2.inverse[f.point] : u / pow2(f.point);
}

// An output port's value; one word takes the short path to the same value.
double readPort(VELKOR2_HANDLE handle, const PortFormat& f, uint32_T address) {
  if (f.type == TypeBoolean) return readWord(handle, address) != 0 ? 1.0 : 0.0;
  if (!oneWord(f)) return readWidePort(handle, f, address);
  double u = readWord(handle, address);
  if (f.type == TypeSigned && u >= kPow2.value[f.width - 1]) u -= kPow2.value[f.width];
  return u * kPow2.inverse[f.point];
}

// A numeric input port of any width as words at address upward, least
// significant first.
[[gnu::noinline]] void writeWidePort(VELKOR2_HANDLE handle, PortFormat f, double value,
                                     uint32_T address) {
  double v = value * pow2(f.point);
  if (f.type == TypeSigned && v < 0.0) v += pow2(f.width);
  for (int_T i = 0, n = wordsOf(f); i < n; ++i, address += 4) {
    writeWord(handle, address,
              wordOf(v > kLargestWord || v < -kWordRange ? std::fmod(v, kWordRange) : v));
    v *= kInverseWordRange;
  }
}

// An input port's words; one word takes the short path to the same word.
void writePort(VELKOR2_HANDLE handle, const PortFormat& f, double value, uint32_T address) {
  if (f.type == TypeBoolean) return writeWord(handle, address, value != 0.0 ? 1 : 0);
  if (!oneWord(f)) return writeWidePort(handle, f, value, address);
  double v = value * kPow2.value[f.point];
  if (f.type == TypeSigned && v < 0.0) v += kPow2.value[f.width];
  writeWord(handle, address,
            wordOf(v > kLargestWord || v < -kWordRange ? std::fmod(v, kWordRange) : v));
}

// What both callbacks take from the state vector besides the triples.
struct StepConfig {
  int_T inputs;
  int_T outputs;
  int_T mode;
};

// The port counts and sharing mode of the state vector; false when the
// counts do not fit the declared ports and states.
[[gnu::always_inline]] inline bool stepConfig(SimStruct* S, const real_T* x, StepConfig* c) {
  c->inputs = element(x[NumInputsElem]);
  c->outputs = element(x[NumOutputsElem]);
  c->mode = element(x[ModeElem]);
  return c->inputs >= 0 && c->outputs >= 0 && c->inputs <= ssGetNumInputPorts(S) &&
         c->outputs <= ssGetNumOutputPorts(S) &&
         PortTriplesElem + 3 * (c->inputs + c->outputs) <= ssGetNumDiscStates(S);
}

// The card for this callback: the stored one, or with Shared 3 a fresh open
// (false with the error status set when that fails).
[[gnu::noinline]] bool openForCallback(SimStruct* S, const real_T* x, VELKOR2_HANDLE* handle) {
  const int_T cardIndex = truncated(x[CardIndexElem]);
  const VELKOR2_STATUS status = VELKOR2_OpenCardByIndex(static_cast<uint32_T>(cardIndex), handle);
  if (status == VELKOR2_SUCCESS) return true;
  failWith(S, "Failed to open card with index %d: %s", cardIndex, statusText(status));
  return false;
}

[[gnu::always_inline]] inline bool acquireCard(SimStruct* S, const real_T* x, int_T mode,
                                               VELKOR2_HANDLE* handle) {
  if (mode == ModePerStep) return openForCallback(S, x, handle);
  *handle = storedHandle(x);
  return true;
}

void finishCard(int_T mode, VELKOR2_HANDLE handle) {
  if (mode == ModePerStep) VELKOR2_CloseCard(handle);
}

}  // namespace

// --- Callbacks -------------------------------------------------------------------

static void mdlInitializeSizes(SimStruct* S) {
  ssSetNumSFcnParams(S, NumParams);
  if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;

  PortList list;
  parsePortParam(S, &list);

  ssSetNumContStates(S, 0);
  ssSetNumDiscStates(S, 3 * list.entries + PortTriplesElem);

  if (!ssSetNumInputPorts(S, list.inputs)) return;
  for (int_T i = 0; i < list.inputs; ++i) {
    ssSetInputPortWidth(S, i, 1);
    ssSetInputPortRequiredContiguous(S, i, 1);
    ssSetInputPortDirectFeedThrough(S, i, 0);
  }
  if (!ssSetNumOutputPorts(S, list.outputs)) return;
  for (int_T i = 0; i < list.outputs; ++i) {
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
  setHeld(x, false);

  // 1. Port list into the state vector.
  PortList list;
  parsePortParam(S, &list);
  if (refuseList(S, list)) return;
  if (list.inputs != ssGetNumInputPorts(S) || list.outputs != ssGetNumOutputPorts(S) ||
      3 * list.entries + PortTriplesElem != ssGetNumDiscStates(S)) {
    ssSetErrorStatus(S, "Port list does not match the block's ports; update the model");
    return;
  }
  warnLeadingBlanks(list);
  x[NumInputsElem] = list.inputs;
  x[NumOutputsElem] = list.outputs;
  int_T nextIn = PortTriplesElem;
  int_T nextOut = PortTriplesElem + 3 * list.inputs;
  for (int_T i = 0; i < list.entries; ++i) {
    const PortEntry& e = list.entry[i];
    int_T& at = e.input ? nextIn : nextOut;
    x[at] = e.type;
    x[at + 1] = e.width;
    x[at + 2] = e.binaryPoint;
    at += 3;
  }

  // 2. The other parameters.
  const int_T cardIndex = truncated(mxGetScalar(ssGetSFcnParam(S, CardIndexParam)));
  x[CardIndexElem] = cardIndex;
  char* bitstream = mxArrayToString(ssGetSFcnParam(S, BitstreamParam));
  const double mhz = mxGetScalar(ssGetSFcnParam(S, ClockParam));
  const int_T sstep = truncated(mxGetScalar(ssGetSFcnParam(S, SStepParam)));
  x[SStepElem] = sstep;
  const int_T shared = truncated(mxGetScalar(ssGetSFcnParam(S, SharedParam)));
  const int_T mode = shared == std::numeric_limits<int_T>::min() ? shared : shared - 1;
  x[ModeElem] = mode;

  // 3. Start-up line.
  mexPrintf("Card Index %d , Bitstream %s, Clock Frequency %f,SStep %d,Shared %d\n", cardIndex,
            bitstream ? bitstream : "", mhz, sstep, mode);

  // 4-5. Open the card.
  VELKOR2_HANDLE handle = 0;
  VELKOR2_STATUS status = VELKOR2_OpenCardByIndex(static_cast<uint32_T>(cardIndex), &handle);
  if (status != VELKOR2_SUCCESS) {
    failWith(S, "Failed to open card with index %d: %s", cardIndex, statusText(status));
    if (bitstream) mxFree(bitstream);
    return;
  }
  storeHandle(x, handle);
  setHeld(x, true);

  // 6. Publish the handle.
  if (mode == ModePublished) publishHandle(cardIndex, handle);

  // 7. Card information.
  VELKOR2_CARD_INFO info;
  std::memset(&info, 0, sizeof info);
  status = VELKOR2_GetCardInfo(handle, &info);
  if (status != VELKOR2_SUCCESS) {
    failWith(S, "Failed to get card info: %s", statusText(status));
    if (bitstream) mxFree(bitstream);
    releaseCard(x);
    return;
  }

  // 8. Bitstream.
  status = VELKOR2_ConfigureFromFile(handle, bitstream ? bitstream : "");
  if (status != VELKOR2_SUCCESS) {
    failWith(S, "Failed to load the bitstream '%s': %s\n", bitstream ? bitstream : "",
             statusText(status));
    if (bitstream) mxFree(bitstream);
    releaseCard(x);
    return;
  }
  if (bitstream) mxFree(bitstream);

  // 9. Clocks.
  if (!setUpClocks(S, handle, info.boardModel, mhz)) {
    releaseCard(x);
    return;
  }

  // 10. Single-step mode.
  if (sstep != 0) VELKOR2_Write(handle, kSpace, kFlags, kStepControl, kSingleStepMode, kLength);

  // 11. Shared 3 holds the card only within each callback.
  if (mode == ModePerStep) releaseCard(x);
}

static void mdlOutputs(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  const real_T* x = ssGetRealDiscStates(S);
  StepConfig c;
  if (!stepConfig(S, x, &c)) return;
  VELKOR2_HANDLE handle;
  if (!acquireCard(S, x, c.mode, &handle)) return;

  const real_T* triple = &x[PortTriplesElem + 3 * c.inputs];
  uint32_T address = kPortWindow;
  for (int_T k = 0; k < c.outputs; ++k, triple += 3) {
    const PortFormat f = formatAt(triple);
    ssGetOutputPortRealSignal(S, k)[0] = readPort(handle, f, address);
    address += 4 * static_cast<uint32_T>(wordsOf(f));
  }

  finishCard(c.mode, handle);
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid) {
  UNUSED_ARG(tid);
  const real_T* x = ssGetRealDiscStates(S);
  StepConfig c;
  if (!stepConfig(S, x, &c)) return;
  VELKOR2_HANDLE handle;
  if (!acquireCard(S, x, c.mode, &handle)) return;

  const real_T* triple = &x[PortTriplesElem];
  uint32_T address = kPortWindow;
  for (int_T k = 0; k < c.inputs; ++k, triple += 3) {
    const PortFormat f = formatAt(triple);
    writePort(handle, f, ssGetInputPortRealSignal(S, k)[0], address);
    address += 4 * static_cast<uint32_T>(wordsOf(f));
  }

  // The single step comes after the input words.
  if (element(x[SStepElem]) > 0) {
    writeWord(handle, kStepControl, kStepPulse);
    writeWord(handle, kStepControl, kSingleStepMode);
  }

  finishCard(c.mode, handle);
}

static void mdlTerminate(SimStruct* S) {
  real_T* x = ssGetRealDiscStates(S);
  if (!x || ssGetNumDiscStates(S) <= HandleElem) return;
  if (truncated(x[ModeElem]) == ModePublished) publishHandle(truncated(x[CardIndexElem]), 0);
  // Shared 3 holds nothing here; the others close the card if start-up left it open.
  releaseCard(x);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif

// shellgen(boardType, entityName, clockPeriod): builds the top-level wrapper
// VHDL and the two UCF files around a SysGen design.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board_catalogue.h"
#include "entity_reader.h"
#include "location_import.h"
#include "mex.h"
#include "output_file.h"
#include "port_selection.h"
#include "ucf_writer.h"
#include "vhdl_writer.h"

namespace {

using namespace shellgen;

constexpr int kEntityNameMax = 124;  // so that the name with "_cw" fits 127 characters
constexpr int kPathSize = kOutputPathSize;
// The longer ending is "_top": 124 + 4 characters and the NUL take 129 of these 136 bytes.
constexpr int kNameSize = kEntityNameMax + 12;  // entity name and its endings
constexpr double kDefaultClockPeriod = 10.0;

// The only values kept from one call to the next: the entity name of the
// last call that succeeded.
char entityName[kEntityNameMax + 4] = "";
// Set together with the name at the very end of mexFunction, so a call that fails leaves the
// earlier name in force.
bool haveEntityName = false;

// Control goes back to MATLAB from here, so nothing after a call to this function runs. Any
// clean-up, such as discardOutputs, has to be done before it.
[[noreturn, gnu::format(printf, 1, 2)]] void fail(const char* format, ...) {
  char message[640];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  mexErrMsgTxt(message);
  std::abort();  // not reached: mexErrMsgTxt ends the call
}

// An empty array is refused as well, because mxGetScalar needs a first element to read.
bool isNumber(const mxArray* argument) {
  return mxIsNumeric(argument) && mxGetM(argument) * mxGetN(argument) > 0;
}

int readBoardType(const mxArray* argument) {
  if (!isNumber(argument)) fail("Board type must be a number from 0 to %d", kBoardTypeCount - 1);
  const double value = mxGetScalar(argument);
  // Truncation toward zero must land on 0..6; NaN fails both comparisons.
  if (!(value > -1.0 && value < kBoardTypeCount)) fail("%s", "Unsupported board type");
  // The fraction is dropped: 6.9 selects board type 6 and -0.5 selects 0, while 7 and -1 have been
  // refused above.
  return static_cast<int>(value);
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A VHDL basic identifier, so that the name with "_cw" and "_top" is one too.
bool isVhdlIdentifier(const char* name) {
  // An empty name is refused here too, since its first character is the NUL.
  if (!isLetter(name[0])) return false;
  for (const char* p = name + 1; *p != '\0'; ++p) {
    if (*p == '_') {
      // Refuses doubled and trailing underscores: "a_b" passes, "a__b" and "a_" do not. Appending
      // "_cw" to a trailing underscore would make a double one.
      if (p[1] == '_' || p[1] == '\0') return false;
    } else if (!isLetter(*p) && !(*p >= '0' && *p <= '9')) {
      return false;
    }
  }
  return true;
}

// The file names are built from the entity name, so it must stay in the
// current folder.
void readEntityName(const mxArray* argument, char* name, std::size_t size) {
  if (!mxIsChar(argument)) fail("%s", "Entity name must be a character array");
  // A char matrix would be read column by column into one name.
  if (mxGetM(argument) > 1) fail("%s", "Entity name must be one row of characters");
  const std::size_t length = mxGetM(argument) * mxGetN(argument);
  if (length > static_cast<size_t>(kEntityNameMax)) {
    fail("Entity name is longer than %d characters", kEntityNameMax);
  }
  // The length was checked first, so the copy is never cut short: 124 characters and the NUL fit
  // the caller's 128 bytes.
  mxGetString(argument, name, size);
  // A NUL inside the text would end the C string early and hide the rest from the checks below. It
  // shows as a length shorter than the array's.
  if (std::strlen(name) < length) fail("%s", "Entity name must not hold a NUL character");
  // The identifier check would refuse these characters as well; testing them first gives the more
  // exact message.
  if (std::strpbrk(name, "/\\:") != nullptr || std::strstr(name, "..") != nullptr) {
    fail("Entity name '%s' must not contain a path separator or \"..\"", name);
  }
  if (!isVhdlIdentifier(name)) fail("Entity name '%s' is not a VHDL identifier", name);
}

double readClockPeriod(const mxArray* argument) {
  if (!isNumber(argument)) fail("%s", "Clock period must be a number (ns)");
  const double period = mxGetScalar(argument);
  if (!(std::isfinite(period) && period > 0.0)) {
    fail("%s", "Clock period must be a positive finite number (ns)");
  }
  // The UCF writes periods with two decimals: one that shows as 0.00 is 0.
  char shown[32];
  // Uses the same format as the UCF writer, so the test sees what the file would show: 0.004
  // becomes "0.00" and is refused, 0.006 becomes "0.01" and passes.
  std::snprintf(shown, sizeof shown, "%2.2f", period);
  if (std::strcmp(shown, "0.00") == 0) {
    fail("Clock period %g ns would be written as 0.00 ns; it must be at least 0.005 ns", period);
  }
  return period;
}

// Returns only when the entity was read; every other listed result ends the call. What detail
// holds depends on the result: a port name for one that is too wide, a reason for an unreadable
// file.
void readEntity(const char* designEntityName) {
  char detail[kPathSize] = "";
  switch (readDesignEntityFile(designEntityName, detail, sizeof detail)) {
    case ReadEntityOk:
      return;
    case ReadEntityTooManyPorts:
      fail("Design entity %s has more than %d ports", designEntityName, kDesignPortCapacity);
    case ReadEntityTooWide:
      fail("Design port %s is wider than %d bits, the most the wrapper places", detail,
           kMaxPortWidth);
    case ReadEntityNotRegular:
      fail("%s.vhd is not a regular file", designEntityName);
    case ReadEntityUnreadable:
      fail("Cannot read %s.vhd: %s", designEntityName, detail);
  }
}

void importPins(const char* name, int boardType) {
  char detail[kPathSize] = "";
  switch (importLocationsFile(name, boardType, detail, sizeof detail)) {
    case ImportOk:
      return;
    case ImportPoolFull:
      fail("Pin locations in the constraint file exceed %d bytes (at port %s)", kLocationPoolSize,
           detail);
    case ImportPinTooLong:
      fail("Constraint file gives a pin name longer than %d characters: %s", kMaxPinNameLength,
           detail);
    case ImportNotRegular:
      fail("%s_cw.xcf is not a regular file", name);
    case ImportUnreadable:
      fail("Cannot read %s_cw.xcf: %s", name, detail);
  }
}

// The last enumerator is the number of outputs and sizes the arrays below, so a new output must go
// before it and needs its own path and progress message.
enum Output { VhdlOutput, UcfOutput, CurlyUcfOutput, kOutputCount };
OutputFile outputs[kOutputCount];

void discardOutputs() {
  for (OutputFile& output : outputs) discardOutput(output);
}

}  // namespace

// Checks the arguments, reads the entity, selects and checks the ports, imports the pins, and only
// then opens an output. A failure in any of the earlier steps therefore leaves the existing files
// alone.
extern "C" void mexFunction(int /*nlhs*/, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
  if (nrhs > 3) fail("%s", "Too many input arguments.");
  const int boardType = nrhs >= 1 ? readBoardType(prhs[0]) : 0;
  char name[kEntityNameMax + 4];
  if (nrhs >= 2) {
    readEntityName(prhs[1], name, sizeof name);
  } else if (haveEntityName) {
    std::memcpy(name, entityName, sizeof name);
  } else {
    fail("%s", "No entity name given, and no earlier call gave one");
  }
  const double clockPeriod = nrhs >= 3 ? readClockPeriod(prhs[2]) : kDefaultClockPeriod;

  mexPrintf("Clock period %2.2f\n", clockPeriod);
  // These are globals that keep their values between calls of a loaded MEX file, and selection
  // only ever sets them.
  ssramInUse = 0;
  ddrInUse = 0;
  lad32InUse = 0;
  mexPrintf("Entity name : %s\n", name);

  char designEntityName[kNameSize];
  std::snprintf(designEntityName, sizeof designEntityName, "%s_cw", name);
  readEntity(designEntityName);

  char topEntityName[kNameSize];
  char paths[kOutputCount][kPathSize];
  std::snprintf(topEntityName, sizeof topEntityName, "%s_top", name);
  std::snprintf(paths[VhdlOutput], kPathSize, "%s.vhd", topEntityName);
  std::snprintf(paths[UcfOutput], kPathSize, "%s.ucf", topEntityName);
  std::snprintf(paths[CurlyUcfOutput], kPathSize, "%s_curly.ucf", topEntityName);

  const PortRecord* topPortList[kTopPortListSize];
  if (selectTopPorts(boardType, topPortList) == SelectListFull) {
    fail("Design entity %s needs more than %d wrapper ports", designEntityName,
         kTopPortListSize - 1);
  }
  checkWrapperPorts(boardType, topPortList, designEntityName);
  // Must follow selectTopPorts, which empties the location pool and gives tri-state and external
  // ports the placeholder location; pins imported earlier would be lost.
  importPins(name, boardType);

  // Every output is written whole before any target is replaced.
  static const char* const kGenerating[kOutputCount] = {
      "Generating Wrapper VHDL : %s\n", "Generating Wrapper UCF : %s\n",
      "Generating Wrapper UCF (Synplify style): %s\n"};
  // Records which outputs have a finished temporary file. A target that cannot be opened costs
  // only a warning, and the other outputs are still written and put in place.
  bool opened[kOutputCount] = {};
  for (int k = 0; k < kOutputCount; ++k) {
    OutputFile& output = outputs[k];
    mexPrintf(kGenerating[k], paths[k]);
    if (!openOutput(output, paths[k])) {
      char message[kPathSize + 128];
      std::snprintf(message, sizeof message, "Cannot write %s (%s); it is left as it was", paths[k],
                    std::strerror(output.error));
      mexWarnMsgTxt(message);
      continue;
    }
    opened[k] = true;
    if (k == VhdlOutput) {
      writeWrapperVhdl(output.file, topEntityName, designEntityName, topPortList, boardType);
    } else {
      // Both UCF files come from the same function and data and differ only in their bus brackets.
      const bool curly = k == CurlyUcfOutput;
      writeWrapperUcf(output.file, topEntityName, topPortList, boardType, clockPeriod,
                      curly ? '(' : '<', curly ? ')' : '>');
    }
    if (!finishOutput(output)) {
      // The code is saved first because discardOutputs works on the same records; the message then
      // reports the failure that stopped the run.
      const int error = output.error;
      discardOutputs();
      fail("Error writing %s: %s", paths[k], std::strerror(error));
    }
  }
  // Renaming starts only after all outputs have been written and closed, so a write error in the
  // last one still leaves every target untouched.
  for (int k = 0; k < kOutputCount; ++k) {
    if (opened[k] && !commitOutput(outputs[k])) {
      const int error = outputs[k].error;
      discardOutputs();
      fail("Cannot replace %s: %s", paths[k], std::strerror(error));
    }
  }

  // Reached also when an output was skipped with a warning, so such a call still sets the name for
  // the next one.
  std::memcpy(entityName, name, sizeof entityName);
  haveEntityName = true;

  mexPrintf("*************************************************\n");
  mexPrintf("VELKOR Wrapper Builder Completed\n");
  if (opened[VhdlOutput]) mexPrintf("Auto generated VHDL file: %s\n", paths[VhdlOutput]);
  if (opened[UcfOutput]) {
    mexPrintf("Auto generated standard bracket <> delimited UCF file: %s\n", paths[UcfOutput]);
  }
  if (opened[CurlyUcfOutput]) {
    mexPrintf("Auto generated curly bracket () delimited UCF file: %s\n", paths[CurlyUcfOutput]);
  }
  mexPrintf("SysGen VHDL is in : %s.vhd\n", name);
}

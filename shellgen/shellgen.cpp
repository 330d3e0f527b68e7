// shellgen(boardType, entityName, clockPeriod): builds the top-level wrapper
// VHDL and the two UCF files around a SysGen design.
#include <cstdio>
#include <cstring>

#include "board_catalogue.h"
#include "entity_reader.h"
#include "location_import.h"
#include "mex.h"
#include "port_selection.h"
#include "ucf_writer.h"
#include "vhdl_writer.h"

namespace {

using namespace shellgen;

constexpr int kEntityNameMax = 124;  // so that the name with "_cw" fits 127 characters
constexpr int kPathSize = 256;
constexpr int kNameSize = kEntityNameMax + 12;  // entity name and its endings
constexpr double kDefaultClockPeriod = 10.0;

// The only value kept from one call to the next.
char entityName[kEntityNameMax + 4] = "";

[[noreturn]] void fail(const char* format, const char* argument) {
  char message[512];
  std::snprintf(message, sizeof message, format, argument);
  mexErrMsgTxt(message);
}

bool isNumber(const mxArray* argument) {
  return mxIsNumeric(argument) && mxGetM(argument) * mxGetN(argument) > 0;
}

int readBoardType(const mxArray* argument) {
  if (!isNumber(argument)) mexErrMsgTxt("Board type must be a number from 0 to 6");
  const double value = mxGetScalar(argument);
  // Truncation toward zero must land on 0..6; NaN fails both comparisons.
  if (!(value > -1.0 && value < kBoardTypeCount)) mexErrMsgTxt("Unsupported board type");
  return static_cast<int>(value);
}

// The file names are built from the entity name, so it must stay in the
// current folder.
void readEntityName(const mxArray* argument) {
  if (!mxIsChar(argument)) mexErrMsgTxt("Entity name must be a character array");
  if (mxGetM(argument) * mxGetN(argument) > static_cast<size_t>(kEntityNameMax)) {
    mexErrMsgTxt("Entity name is longer than 124 characters");
  }
  char name[kEntityNameMax + 4];
  mxGetString(argument, name, sizeof name);
  if (std::strpbrk(name, "/\\:") != nullptr || std::strstr(name, "..") != nullptr) {
    fail("Entity name '%s' must not contain a path separator or \"..\"", name);
  }
  std::memcpy(entityName, name, sizeof entityName);
}

double readClockPeriod(const mxArray* argument) {
  if (!isNumber(argument)) mexErrMsgTxt("Clock period must be a number (ns)");
  return mxGetScalar(argument);
}

void writeUcfFile(const char* path, const char* topEntityName, const PortRecord* const* topPortList,
                  int boardType, double clockPeriod, char openBracket, char closeBracket) {
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return;
  writeWrapperUcf(file, topEntityName, topPortList, boardType, clockPeriod, openBracket,
                  closeBracket);
  std::fclose(file);
}

}  // namespace

extern "C" void mexFunction(int /*nlhs*/, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
  const int boardType = nrhs >= 1 ? readBoardType(prhs[0]) : 0;
  if (nrhs >= 2) readEntityName(prhs[1]);
  const double clockPeriod = nrhs >= 3 ? readClockPeriod(prhs[2]) : kDefaultClockPeriod;

  mexPrintf("Clock period %2.2f\n", clockPeriod);
  ssramInUse = 0;
  ddrInUse = 0;
  lad32InUse = 0;
  mexPrintf("Entity name : %s\n", entityName);

  char designEntityName[kNameSize];
  std::snprintf(designEntityName, sizeof designEntityName, "%s_cw", entityName);
  if (readDesignEntity(designEntityName) == ReadEntityTooManyPorts) {
    fail("Design entity %s has more than 256 ports", designEntityName);
  }

  char topEntityName[kNameSize];
  char vhdlPath[kPathSize];
  char ucfPath[kPathSize];
  char curlyUcfPath[kPathSize];
  std::snprintf(topEntityName, sizeof topEntityName, "%s_top", entityName);
  std::snprintf(vhdlPath, sizeof vhdlPath, "%s.vhd", topEntityName);
  std::snprintf(ucfPath, sizeof ucfPath, "%s.ucf", topEntityName);
  std::snprintf(curlyUcfPath, sizeof curlyUcfPath, "%s_curly.ucf", topEntityName);

  const PortRecord* topPortList[kTopPortListSize];
  if (selectTopPorts(boardType, topPortList) == SelectListFull) {
    fail("Design entity %s needs more than 255 wrapper ports", designEntityName);
  }

  char detail[kPathSize];
  switch (importLocations(entityName, detail, sizeof detail)) {
    case ImportOk:
      break;
    case ImportPoolFull:
      fail("Pin locations in the constraint file exceed 4096 bytes (at port %s)", detail);
    case ImportNameTooLong:
      fail("Constraint file names a port of 80 characters or more: %s", detail);
    case ImportPinTooLong:
      fail("Constraint file gives a pin name longer than 15 characters: %s", detail);
  }

  mexPrintf("Generating Wrapper VHDL : %s\n", vhdlPath);
  if (std::FILE* file = std::fopen(vhdlPath, "w")) {
    writeWrapperVhdl(file, topEntityName, designEntityName, topPortList, boardType);
    std::fclose(file);
  }
  mexPrintf("Generating Wrapper UCF : %s\n", ucfPath);
  writeUcfFile(ucfPath, topEntityName, topPortList, boardType, clockPeriod, '<', '>');
  mexPrintf("Generating Wrapper UCF (Synplify style): %s\n", curlyUcfPath);
  writeUcfFile(curlyUcfPath, topEntityName, topPortList, boardType, clockPeriod, '(', ')');

  mexPrintf("*************************************************\n");
  mexPrintf("VELKOR Wrapper Builder Completed\n");
  mexPrintf("Auto generated VHDL file: %s\n", vhdlPath);
  mexPrintf("Auto generated standard bracket <> delimited UCF file: %s\n", ucfPath);
  mexPrintf("Auto generated curly bracket () delimited UCF file: %s\n", curlyUcfPath);
  mexPrintf("SysGen VHDL is in : %s.vhd\n", entityName);
}

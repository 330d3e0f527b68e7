#include "host_program.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "bus_target.h"
#include "command_scan.h"

namespace busmodel {
namespace {

constexpr int kFileNameSize = 256;

bool isBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads the file into programText, a CR LF line end as one LF. False, with
// programText unchanged, when the file's text does not fit with its terminator.
bool readProgramFile(BusModelState& state, std::FILE* file) {
  char* text = state.programText;
  int length = 0;
  bool fits = true;
  int c = std::getc(file);
  while (c != EOF) {
    int next = std::getc(file);
    if (c == '\r' && next == '\n') {
      c = next;
      next = std::getc(file);
    }
    if (length >= kProgramTextSize - 1) {
      fits = false;
      break;
    }
    text[length++] = static_cast<char>(c);
    c = next;
  }
  if (!fits) return false;
  std::memset(text + length, 0, static_cast<std::size_t>(kProgramTextSize - length));
  return true;
}

}  // namespace

void loadProgram(BusModelState& state, const mxArray* parameter) {
  if (!mxIsChar(parameter)) return;
  mxGetString(parameter, state.programText, kProgramTextSize);
  if (std::strncmp(state.programText, "load", 4) != 0) return;

  // "load %s": the first word after "load".
  const char* name = state.programText + 4;
  while (*name && isBlank(*name)) ++name;
  std::size_t nameLength = 0;
  while (name[nameLength] && !isBlank(name[nameLength])) ++nameLength;
  if (nameLength == 0) {
    mexPrintf("Error: load request without a program file name\n");
    return;
  }
  if (nameLength >= kFileNameSize) {
    mexPrintf("Error: program file name longer than %d characters: %.*s\n", kFileNameSize - 1,
              static_cast<int>(nameLength), name);
    return;
  }
  char fileName[kFileNameSize];
  std::memcpy(fileName, name, nameLength);
  fileName[nameLength] = '\0';

  mexPrintf("Loading %s\n", fileName);
  std::FILE* file = std::fopen(fileName, "r");
  if (!file) {
    mexPrintf("Error opening program file: %s\n", fileName);
    return;
  }
  bool fits = readProgramFile(state, file);
  std::fclose(file);
  if (!fits) {
    mexPrintf("Error: program file longer than %d characters: %s\n", kProgramTextSize - 1,
              fileName);
    // The program is the load request again, as for a file that cannot be opened.
    mxGetString(parameter, state.programText, kProgramTextSize);
  }
}

void resetProgram(BusModelState& state) {
  state.busTime = 0;
  state.stepCount = 0;
  state.cursor = state.programText;
  state.cycleDone = 0;
  state.currentCommand = fetchCommand(state);
}

CommandKind fetchCommand(BusModelState& state) {
  if (!state.cursor) {
    mexPrintf("No program found\n");
    return Stopped;
  }
  if (*state.cursor == '\0') {
    mexPrintf("End of Program reached\n");
    return Stopped;
  }
  char command[kCommandSize];
  int length = 0;
  const char* p = state.cursor;
  while (length < kCommandSize - 1 && *p && *p != ';' && *p != '\n') command[length++] = *p++;
  while (*p == ';' || *p == '\n' || *p == ' ') ++p;
  state.cursor = p;
  command[length] = '\0';
  if (length > 0) mexPrintf("%s\n", command);
  return parseCommand(command, state);
}

CommandKind parseCommand(const char* text, BusModelState& state) {
  int32_t n[4] = {0, 0, 0, 0};
  char name[kVariableNameSize];

  if (std::strncmp(text, "slave_read", 10) == 0) {
    if (scanCommand(text, "slave_read %i", n, 1, nullptr, 0) != 1) {
      mexPrintf("Incorrect Parameter: %s\n", text);
      return Stopped;
    }
    slaveReadStart(state, static_cast<uint32_t>(n[0]));
    return SlaveRead;
  }

  if (std::strncmp(text, "slave_write", 11) == 0) {
#if BUSMODEL_WIDTH == 64
    int count = scanCommand(text, "slave_write %i %i %i %i", n, 4, nullptr, 0);
    uint32_t address = static_cast<uint32_t>(n[0]);
    if (count == 4 || count == 3) {
      uint32_t byteEnables = count == 4 ? static_cast<uint32_t>(n[3]) : 15u;
      slaveWriteStart(state, address, static_cast<uint32_t>(n[2]), static_cast<uint32_t>(n[1]),
                      byteEnables);
    } else if (count == 2) {
      slaveWriteStart(state, address, static_cast<uint32_t>(n[1]), 0u, 15u);
    } else {
      mexPrintf("Incorrect Parameters: %s\n", text);
      return Stopped;
    }
#else
    int count = scanCommand(text, "slave_write %i %i %i", n, 3, nullptr, 0);
    if (count != 3 && count != 2) {
      mexPrintf("Incorrect Parameters: %s\n", text);
      return Stopped;
    }
    slaveWriteStart(state, static_cast<uint32_t>(n[0]), static_cast<uint32_t>(n[1]),
                    count == 3 ? static_cast<uint32_t>(n[2]) : 15u);
#endif
    return SlaveWrite;
  }

  bool isRead = std::strncmp(text, "dma_read", 8) == 0;
  if (isRead || std::strncmp(text, "dma_write", 9) == 0) {
    int count =
        scanCommand(text, isRead ? "dma_read %i %s" : "dma_write %i %s", n, 1, name, sizeof name);
    // A negative count (or one too large to count in transfers) is a wrong argument.
    if ((count != 1 && count != 2) || !dmaCountValid(n[0])) {
      mexPrintf("Incorrect Parameters: %s\n", text);
      return Stopped;
    }
    const char* variable = count == 2 ? name : nullptr;
    if (isRead) {
      dmaReadStart(state, n[0], variable);
      return DmaRead;
    }
    dmaWriteStart(state, n[0], variable);
    return DmaWrite;
  }

  if (std::strncmp(text, "sleep", 5) == 0) {
    if (scanCommand(text, "sleep %i", n, 1, nullptr, 0) != 1 || n[0] < 0) {
      mexPrintf("Incorrect Parameters: %s\n", text);
      return Stopped;
    }
    sleepStart(state, n[0]);
    return Sleep;
  }

  mexPrintf("Unknown command: %s\n", text);
  return Stopped;
}

void sleepStart(BusModelState& state, int32_t count) {
  state.transferIndex = count;
}

// sleep 0 completes in its first bus cycle.
int sleepCycle(BusModelState& state) {
  --state.transferIndex;
  return state.transferIndex <= 0 ? 1 : 0;
}

namespace {

int runBusCycle(BusModelState& state) {
  switch (state.currentCommand) {
    case SlaveRead:
      return slaveReadCycle(state);
    case SlaveWrite:
      return slaveWriteCycle(state);
    case DmaRead:
      return dmaReadCycle(state);
    case DmaWrite:
      return dmaWriteCycle(state);
    case Sleep:
      return sleepCycle(state);
    default:
      return 0;
  }
}

}  // namespace

#if BUSMODEL_WIDTH == 64
void advanceProgram(BusModelState& state, double readLow, double readHigh, double ready) {
#else
void advanceProgram(BusModelState& state, double readLow, double ready) {
#endif
  auto sample = [&] {
    state.sampledReadLow = readLow;
#if BUSMODEL_WIDTH == 64
    state.sampledReadHigh = readHigh;
#endif
    state.sampledReady = ready;
  };

  state.stepCount += 1;
  state.readStrobe = 0;
  state.writeStrobe = 0;
  if (!isSet(state.sampledReady)) sample();
  while (state.stepCount > state.busTime) {
    state.busTime += state.busPeriod;
    state.cycleDone = runBusCycle(state);
    sample();
    if (state.cycleDone == 1) state.currentCommand = fetchCommand(state);
  }
}

}  // namespace busmodel

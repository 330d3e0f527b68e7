#include "entity_reader.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace shellgen {

PortRecord designPortTable[kDesignPortCapacity];
int designPortCount = 0;
int designPortUsed[kDesignPortCapacity];

namespace {

bool atLineEnd(char c) {
  return c == '\0' || c == '\n' || c == '\r';
}

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Reads the decimal upper bound of "std_logic_vector(N downto ...". Returns
// -4 when no space follows the bound before the line ends, or when the bound
// is not a plain decimal number that fits the width field.
int readUpperBound(const char* p, int32_t* bound) {
  int64_t value = 0;
  int digits = 0;
  for (; *p != ' '; ++p) {
    if (atLineEnd(*p)) return -4;
    if (*p < '0' || *p > '9') return -4;
    value = value * 10 + (*p - '0');
    if (value >= INT32_MAX) return -4;
    ++digits;
  }
  if (digits == 0) return -4;
  *bound = static_cast<int32_t>(value);
  return 0;
}

}  // namespace

int parsePortLine(const char* line, PortRecord* record) {
  const char* p = line;
  while (*p == ' ') ++p;
  if (atLineEnd(*p)) return -1;

  const char* colon = p;
  while (*colon != ':') {
    if (atLineEnd(*colon)) return -2;
    ++colon;
  }
  const std::size_t nameLength = static_cast<std::size_t>(colon - p);
  if (nameLength >= kPortNameSize - 1) return -2;
  std::memcpy(record->name, p, nameLength);
  record->name[nameLength] = '\0';
  record->location = nullptr;

  // The colon and exactly one separator, then the mode.
  if (atLineEnd(colon[1])) return -3;
  const char* mode = colon + 2;
  const char* type;
  if (startsWith(mode, "in")) {
    record->direction = DirIn;
    type = atLineEnd(mode[2]) ? mode + 2 : mode + 3;
  } else if (startsWith(mode, "out")) {
    record->direction = DirOut;
    type = atLineEnd(mode[3]) ? mode + 3 : mode + 4;
  } else {
    return -3;
  }

  if (startsWith(type, "std_logic_vector(")) {
    int32_t bound = 0;
    const int result = readUpperBound(type + std::strlen("std_logic_vector("), &bound);
    if (result != 0) return result;
    record->width = bound + 1;
    record->low = 0;
    return 0;
  }
  if (startsWith(type, "std_logic")) {
    record->width = 0;
    record->low = 0;
    return 0;
  }
  return -5;
}

ReadEntityResult readDesignEntity(const char* designEntityName) {
  designPortCount = 0;
  char path[kLineBufferSize];
  std::snprintf(path, sizeof path, "%s.vhd", designEntityName);
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return ReadEntityOk;

  char startKey[kLineBufferSize];
  char endKey[kLineBufferSize];
  std::snprintf(startKey, sizeof startKey, "entity %s is", designEntityName);
  std::snprintf(endKey, sizeof endKey, "end %s;", designEntityName);

  char line[kLineBufferSize];
  bool started = false;
  while (!started && std::fgets(line, sizeof line, file) != nullptr) {
    started = startsWith(line, startKey);
  }

  ReadEntityResult result = ReadEntityOk;
  int count = 0;
  while (started && std::fgets(line, sizeof line, file) != nullptr) {
    if (startsWith(line, endKey)) break;
    if (std::strchr(line, ':') == nullptr) continue;
    PortRecord parsed;
    if (parsePortLine(line, &parsed) != 0) continue;
    if (count == kDesignPortCapacity) {
      result = ReadEntityTooManyPorts;
      break;
    }
    designPortTable[count] = parsed;
    designPortUsed[count] = 0;
    ++count;
  }
  designPortCount = count;
  std::fclose(file);
  return result;
}

void formatPortDeclaration(const PortRecord& record, char* text, std::size_t size) {
  const char* mode = record.direction == DirIn    ? "in"
                     : record.direction == DirOut ? "out"
                                                  : "inout";
  if (record.width == 0) {
    std::snprintf(text, size, "%s : %s std_logic", record.name, mode);
  } else {
    std::snprintf(text, size, "%s : %s std_logic_vector(%d downto %d)", record.name, mode,
                  record.low + record.width - 1, record.low);
  }
}

}  // namespace shellgen

#include "location_import.h"

#include <cstdio>
#include <cstring>

#include "entity_reader.h"
#include "port_selection.h"

namespace shellgen {

char locationPool[kLocationPoolSize];
int locationPoolLength = 0;

namespace {

constexpr char kPlaceholder[] = "Not Set";

struct LocLine {
  const char* portName;  // up to, not including, the bit index
  std::size_t portNameLength;
  const char* value;  // between the third and fourth double quotes
  std::size_t valueLength;
};

void splitLocLine(const char* line, LocLine* fields) {
  const char* q1 = std::strchr(line, '"');
  const char* q2 = std::strchr(q1 + 1, '"');
  const char* bitIndex = nullptr;
  for (const char* p = q1 + 1; p < q2; ++p) {
    if (*p == '(') bitIndex = p;
  }
  fields->portName = q1 + 1;
  fields->portNameLength = static_cast<std::size_t>((bitIndex ? bitIndex : q2) - (q1 + 1));
  fields->value = "";
  fields->valueLength = 0;
  const char* q3 = std::strchr(q2 + 1, '"');
  if (q3 == nullptr) return;
  const char* q4 = std::strchr(q3 + 1, '"');
  if (q4 == nullptr) return;
  fields->value = q3 + 1;
  fields->valueLength = static_cast<std::size_t>(q4 - (q3 + 1));
}

// The group of LOC lines of one port being collected.
struct Group {
  char name[kGroupNameSize] = "";
  int start = 0;
  bool open = false;
};

void closeGroup(const Group& group) {
  locationPool[locationPoolLength - 1] = '\0';  // the space after the last value
  const char* text = &locationPool[group.start];
  const std::size_t length = std::strlen(group.name);
  if (length >= 2 && std::strcmp(group.name + length - 2, "_t") == 0) {
    char stem[kGroupNameSize];
    std::memcpy(stem, group.name, length - 2);
    stem[length - 2] = '\0';
    const int tristate = findTristatePort(stem);
    if (tristate >= 0) {
      tristateTable[tristate].location = text;
      return;
    }
  }
  const int port = findDesignPort(group.name);
  if (port >= 0) designPortTable[port].location = text;
}

void copyDetail(char* detail, std::size_t detailSize, const char* text, std::size_t length) {
  if (detail == nullptr || detailSize == 0) return;
  const std::size_t n = length < detailSize - 1 ? length : detailSize - 1;
  std::memcpy(detail, text, n);
  detail[n] = '\0';
}

}  // namespace

const char* addPlaceholderLocation() {
  if (locationPoolLength + static_cast<int>(sizeof kPlaceholder) > kLocationPoolSize) {
    return nullptr;
  }
  char* text = &locationPool[locationPoolLength];
  std::memcpy(text, kPlaceholder, sizeof kPlaceholder);
  locationPoolLength += static_cast<int>(sizeof kPlaceholder);
  return text;
}

int isLocLine(const char* line) {
  if (std::strncmp(line, "NET", 3) != 0) return 0;
  const char* q1 = std::strchr(line, '"');
  if (q1 == nullptr) return 0;
  const char* q2 = std::strchr(q1 + 1, '"');
  if (q2 == nullptr) return 0;
  const char* c = std::strchr(q2 + 1, 'C');
  if (c == nullptr) return 0;
  return c[-2] == 'L' && c[-1] == 'O' ? 1 : 0;
}

int findDesignPort(const char* name) {
  for (int i = 0; i < designPortCount; ++i) {
    if (std::strcmp(designPortTable[i].name, name) == 0) return i;
  }
  return -1;
}

int findTristatePort(const char* name) {
  for (int i = 0; i < tristateCount; ++i) {
    if (std::strcmp(tristateTable[i].name, name) == 0) return i;
  }
  return -1;
}

ImportResult importLocations(const char* entityName, char* detail, std::size_t detailSize) {
  char path[kLineBufferSize];
  std::snprintf(path, sizeof path, "%s_cw.xcf", entityName);
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return ImportOk;

  ImportResult result = ImportOk;
  Group group;
  char line[kLineBufferSize];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (!isLocLine(line)) continue;
    LocLine fields;
    splitLocLine(line, &fields);
    if (fields.portNameLength >= kGroupNameSize) {
      copyDetail(detail, detailSize, fields.portName, fields.portNameLength);
      result = ImportNameTooLong;
      break;
    }
    if (fields.valueLength > kMaxPinNameLength) {
      copyDetail(detail, detailSize, fields.value, fields.valueLength);
      result = ImportPinTooLong;
      break;
    }
    if (locationPoolLength + static_cast<int>(fields.valueLength) + 1 > kLocationPoolSize) {
      copyDetail(detail, detailSize, fields.portName, fields.portNameLength);
      result = ImportPoolFull;
      break;
    }

    // A line continues the group when it names the same port.
    const bool continues = group.name[0] != '\0' &&
                           std::strlen(group.name) == fields.portNameLength &&
                           std::strncmp(group.name, fields.portName, fields.portNameLength) == 0;
    if (!continues) {
      if (group.open) closeGroup(group);
      std::memcpy(group.name, fields.portName, fields.portNameLength);
      group.name[fields.portNameLength] = '\0';
      group.start = locationPoolLength;
      group.open = true;
    }
    std::memcpy(&locationPool[locationPoolLength], fields.value, fields.valueLength);
    locationPoolLength += static_cast<int>(fields.valueLength);
    locationPool[locationPoolLength++] = ' ';
  }
  if (result == ImportOk && group.open) closeGroup(group);
  std::fclose(file);
  return result;
}

}  // namespace shellgen

// Imports LOC constraints from the design's constraint file and owns the pool
// in which all location texts of a run live.
#ifndef SHELLGEN_LOCATION_IMPORT_H
#define SHELLGEN_LOCATION_IMPORT_H

#include <cstddef>

namespace shellgen {

constexpr int kLocationPoolSize = 4096;
constexpr int kGroupNameSize = 80;  // 79 characters and the NUL
constexpr int kMaxPinNameLength = 15;

extern char locationPool[kLocationPoolSize];
extern int locationPoolLength;

// Appends the placeholder "Not Set" to the pool; null when the pool is full.
const char* addPlaceholderLocation();

enum ImportResult {
  ImportOk = 0,
  ImportPoolFull,     // the file brings more location text than the pool holds
  ImportNameTooLong,  // a LOC line names a port of kGroupNameSize or more characters
  ImportPinTooLong,   // a LOC value is longer than kMaxPinNameLength
};

// Reads entityName + "_cw.xcf". On a failure other than ImportOk, *detail
// (if given) names the offending port or value.
ImportResult importLocations(const char* entityName, char* detail = nullptr,
                             std::size_t detailSize = 0);

int isLocLine(const char* line);
int findDesignPort(const char* name);
int findTristatePort(const char* name);

}  // namespace shellgen

#endif

// Imports LOC constraints from the design's constraint file and owns the pool
// in which the imported location texts of a run live.
#ifndef SHELLGEN_LOCATION_IMPORT_H
#define SHELLGEN_LOCATION_IMPORT_H

#include <cstddef>
#include <cstdio>

namespace shellgen {

constexpr int kLocationPoolSize = 4096;
constexpr int kMaxPinNameLength = 15;

extern char locationPool[kLocationPoolSize];
extern int locationPoolLength;

// The location of a port without pins: the UCF writer gives every bit of it
// the placeholder "Not Set". Lives outside the pool.
extern const char kUnplacedLocation[];

enum ImportResult {
  ImportOk = 0,
  ImportPoolFull,    // the file brings more location text than the pool holds
  ImportPinTooLong,  // a LOC value is longer than kMaxPinNameLength
  ImportNotRegular,  // the constraint file is not a regular file
  ImportUnreadable,  // it exists but cannot be read
};

// Reads the LOC constraints of file and places the bits they name on the
// external user ports and tri-state ports. Lines that cannot be used are
// reported as warnings naming fileName and the line. On a failure, *detail
// names the offending port or value (or the reason the file cannot be read).
ImportResult importLocations(std::FILE* file, const char* fileName, char* detail,
                             std::size_t detailSize);

// Reads entityName + "_cw.xcf" from the current directory; a missing file
// imports nothing.
ImportResult importLocationsFile(const char* entityName, char* detail, std::size_t detailSize);

// What one line of a constraint file holds.
enum LocLine {
  LocLineOther = 0,     // not a NET ... LOC constraint
  LocLineLoc,           // net and value found
  LocLineUnterminated,  // a quoted net name or value without its closing quote
  LocLineNotOnePin,     // the value is empty or names more than one site
};

struct LocFields {
  const char* net;  // as written, with its bit index
  std::size_t netLength;
  const char* value;
  std::size_t valueLength;
};

LocLine parseLocLine(const char* line, LocFields* fields);

// Index of the design port or tri-state port of exactly this name, or -1.
int findDesignPort(const char* name);
int findTristatePort(const char* name);

}  // namespace shellgen

#endif

// Imports LOC constraints from the design's constraint file and owns the pool
// in which the imported location texts of a run live.
//
// The file is read as UCF statements: a statement ends at ';', whatever the
// line breaks, and a line that starts with NET starts a new one; '#' starts a
// comment that runs to the end of its line; CR, LF and CR LF end lines; a
// UTF-8 byte-order mark is skipped. Every NET ... LOC statement either places
// the bit it names on its pin or is warned about, naming its line.
#ifndef SHELLGEN_LOCATION_IMPORT_H
#define SHELLGEN_LOCATION_IMPORT_H

#include <cstddef>
#include <cstdio>

#include "entity_reader.h"
#include "port_record.h"

namespace shellgen {

// The pins the file gives, each with its separator, take at most this many
// bytes; bits the file leaves unplaced take none of it.
constexpr int kLocationPoolSize = 4096;
constexpr int kMaxPinNameLength = 15;
// Room for the empty tokens of the unplaced bits of placed ports.
constexpr int kUnplacedBitRoom = kDesignPortCapacity * kMaxPortWidth;

extern char locationPool[kLocationPoolSize + kUnplacedBitRoom];
extern int locationPoolLength;  // bytes of locationPool in use, empty tokens included

// The location of a port without pins: the UCF writer gives every bit of it
// the placeholder "Not Set". Lives outside the pool.
extern const char kUnplacedLocation[];

enum ImportResult {
  ImportOk = 0,
  ImportPoolFull,    // the file gives more pins than kLocationPoolSize holds
  ImportPinTooLong,  // a LOC value is longer than kMaxPinNameLength
  ImportNotRegular,  // the constraint file is not a regular file
  ImportUnreadable,  // it exists but cannot be read
};

// Reads the LOC constraints of file and places the bits they name on the
// external user ports and tri-state ports. Statements that cannot be used,
// pins on a ball that another bit or a port of the board's catalogue already
// has, are reported as warnings naming fileName and the line. On a failure,
// *detail names the offending port or value (or the reason the file cannot
// be read).
ImportResult importLocations(std::FILE* file, const char* fileName, int boardType, char* detail,
                             std::size_t detailSize);

// Reads entityName + "_cw.xcf" from the current directory; a missing file
// imports nothing.
ImportResult importLocationsFile(const char* entityName, int boardType, char* detail,
                                 std::size_t detailSize);

// What one statement of a constraint file holds.
enum LocLine {
  LocLineOther = 0,     // not a NET ... LOC constraint
  LocLineLoc,           // net and value found
  LocLineUnterminated,  // a quoted net name or value without its closing quote
  LocLineNotOnePin,     // the value is empty or names more than one site
};

constexpr int kLocFieldSize = 160;

struct LocFields {
  char net[kLocFieldSize];  // as written, with its bit index; cut when netLength says more
  std::size_t netLength;
  char value[kLocFieldSize];
  std::size_t valueLength;
  int line;        // where the statement starts
  bool semicolon;  // ended by ';' rather than by a NET line or the end of the file
};

// Reads the first statement of text.
LocLine parseLocLine(const char* text, LocFields* fields);

// Index of the design port or tri-state port of exactly this name, or -1.
int findDesignPort(const char* name);
int findTristatePort(const char* name);

}  // namespace shellgen

#endif

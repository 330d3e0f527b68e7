// One port or signal of the wrapper builder: catalogue rows, design ports and
// tri-state ports all use this record.
#ifndef SHELLGEN_PORT_RECORD_H
#define SHELLGEN_PORT_RECORD_H

#include <cstdint>

namespace shellgen {

enum PortDirection : int32_t {
  DirIn = 0,
  DirOut = 1,
  DirTristate = 2,  // pin driven through IOBUFs from the design's _o/_i/_t triple
  DirBidir = 3,     // pin the wrapper drives and reads back itself
};

constexpr int kPortNameSize = 128;

struct PortRecord {
  char name[kPortNameSize];  // NUL-terminated; empty name ends a table
  int32_t direction;         // PortDirection
  int32_t width;             // 0: std_logic; n >= 1: std_logic_vector of n bits
  int32_t low;               // lowest bit index of a vector
  // Pin names separated by single spaces, highest bit first; null while unassigned.
  const char* location;
};

}  // namespace shellgen

#endif

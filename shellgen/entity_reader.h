// Reads the port declarations of a SysGen design entity and formats port
// records back into VHDL declarations.
#ifndef SHELLGEN_ENTITY_READER_H
#define SHELLGEN_ENTITY_READER_H

#include <cstddef>
#include <cstdio>

#include "port_record.h"

namespace shellgen {

constexpr int kDesignPortCapacity = 256;
constexpr int kLineBufferSize =
    256;  // a declaration text or a file name: 255 characters and the NUL
// Widest vector port read: beyond any pin count of the boards' packages
// (1517 balls at most), and it keeps a UCF file of 256 ports bounded.
constexpr int kMaxPortWidth = 1024;

extern PortRecord designPortTable[kDesignPortCapacity];
extern int designPortCount;
// 0 for a port nobody took over; otherwise a PortClaim.
extern int designPortUsed[kDesignPortCapacity];

enum PortClaim {
  ClaimNone = 0,
  ClaimBoardPort = 1,       // a board port of that name
  ClaimInternalSignal = 2,  // a wrapper-internal signal of that name
  ClaimTristate = 3,        // a member of a tri-state triple
};

enum ReadEntityResult {
  ReadEntityOk = 0,
  ReadEntityTooManyPorts,  // more than kDesignPortCapacity ports
  ReadEntityTooWide,       // a vector of more than kMaxPortWidth bits; detail: its name
  ReadEntityNotRegular,    // the file is not a regular file
  ReadEntityUnreadable,    // the file exists but cannot be read; detail: the reason
};

// Reads the ports of entity designEntityName from file. Declarations it
// cannot read are reported as warnings naming fileName and their line.
ReadEntityResult readDesignEntity(std::FILE* file, const char* designEntityName,
                                  const char* fileName, char* detail, std::size_t detailSize);

// Reads designEntityName + ".vhd" from the current directory; a missing file
// gives an empty design.
ReadEntityResult readDesignEntityFile(const char* designEntityName, char* detail,
                                      std::size_t detailSize);

// Declaration text without the trailing semicolon, e.g.
// "la : in std_logic_vector(23 downto 2)". Writes at most size bytes.
void formatPortDeclaration(const PortRecord& record, char* text, std::size_t size);

}  // namespace shellgen

#endif

// Reads the port declarations of a SysGen design entity and formats port
// records back into VHDL declarations.
#ifndef SHELLGEN_ENTITY_READER_H
#define SHELLGEN_ENTITY_READER_H

#include <cstddef>

#include "port_record.h"

namespace shellgen {

constexpr int kDesignPortCapacity = 256;
constexpr int kLineBufferSize = 256;  // 255 characters and the NUL

extern PortRecord designPortTable[kDesignPortCapacity];
extern int designPortCount;
extern int designPortUsed[kDesignPortCapacity];

enum ReadEntityResult {
  ReadEntityOk = 0,
  ReadEntityTooManyPorts = 1,  // more than kDesignPortCapacity parseable ports
};

// Reads designEntityName + ".vhd" from the current directory. A missing file
// gives an empty design.
ReadEntityResult readDesignEntity(const char* designEntityName);

// 0 when the line declares a port (stored in *record), otherwise -1..-5.
int parsePortLine(const char* line, PortRecord* record);

// Declaration text without the trailing semicolon, e.g.
// "la : in std_logic_vector(23 downto 2)". Writes at most size bytes.
void formatPortDeclaration(const PortRecord& record, char* text, std::size_t size);

}  // namespace shellgen

#endif

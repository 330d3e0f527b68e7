// Writes the wrapper VHDL file.
#ifndef SHELLGEN_VHDL_WRITER_H
#define SHELLGEN_VHDL_WRITER_H

#include <cstdio>

#include "port_record.h"

namespace shellgen {

// designEntityName is the SysGen entity (component) name, entity name + "_cw".
void writeWrapperVhdl(std::FILE* file, const char* topEntityName, const char* designEntityName,
                      const PortRecord* const* topPortList, int boardType);

}  // namespace shellgen

#endif

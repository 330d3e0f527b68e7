// Writes a UCF constraint file for the wrapper.
#ifndef SHELLGEN_UCF_WRITER_H
#define SHELLGEN_UCF_WRITER_H

#include <cstdio>

#include "port_record.h"

namespace shellgen {

// Location lines for every entry of topPortList, then the board's constraint
// set. Reads ssramInUse, ddrInUse and lad32InUse.
void writeWrapperUcf(std::FILE* file, const char* topEntityName,
                     const PortRecord* const* topPortList, int boardType, double clockPeriod,
                     char openBracket, char closeBracket);

}  // namespace shellgen

#endif

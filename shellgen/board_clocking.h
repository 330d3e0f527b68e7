// Board-specific declarations and statements of the wrapper VHDL: clock
// managers, global buffers, memory clock forwarding, transceiver tie-offs.
#ifndef SHELLGEN_BOARD_CLOCKING_H
#define SHELLGEN_BOARD_CLOCKING_H

#include <cstdio>

namespace shellgen {

// Both read ssramInUse and ddrInUse.
void writeBoardDeclarations(std::FILE* file, int boardType);
void writeBoardStatements(std::FILE* file, int boardType);

}  // namespace shellgen

#endif

// The built-in knowledge of the seven board types: ports, pins and internal
// signals. The tables are generated at build time from boards/board<N>.toml.
#ifndef SHELLGEN_BOARD_CATALOGUE_H
#define SHELLGEN_BOARD_CATALOGUE_H

#include "port_record.h"

namespace shellgen {

constexpr int kBoardTypeCount = 7;

struct BoardTables {
  const PortRecord* memoryPortTable;      // memory banks and their clocks
  const PortRecord* hostPortTable;        // local bus, board clocks, transceivers
  const PortRecord* internalSignalTable;  // wrapper-internal signals
};

// Indexed by board type 0..6; each table ends with a record whose name is empty.
extern const BoardTables boardCatalogue[kBoardTypeCount];

}  // namespace shellgen

#endif

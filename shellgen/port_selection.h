// Chooses the wrapper's ports: claimed board ports, tri-state ports paired from
// _o/_i/_t triples, external user ports and the board clocks.
#ifndef SHELLGEN_PORT_SELECTION_H
#define SHELLGEN_PORT_SELECTION_H

#include <cstdint>

#include "port_record.h"

namespace shellgen {

constexpr int kTopPortListSize = 256;  // references including the null end
constexpr int kTristateCapacity = 256;

extern PortRecord tristateTable[kTristateCapacity];
extern int tristateCount;

// Bank-usage flags; cleared by the driver at the start of every run.
extern int32_t ssramInUse;
extern int32_t ddrInUse;  // board type 2: bit 0 first DDR bank, bit 1 second
extern int32_t lad32InUse;

// Marks the design ports that the record takes over with claim (a
// PortClaim); 1 if there was any.
int claimBoardPort(const PortRecord& record, int claim = 1);

enum SelectResult {
  SelectOk = 0,
  SelectListFull = 1,  // the wrapper would need more than 255 ports
};

// Fills topPortList (kTopPortListSize entries, null-terminated).
SelectResult selectTopPorts(int boardType, const PortRecord** topPortList);

// Warns about every port that keeps the wrapper from compiling: names the
// wrapper declares itself or twice, claimed ports of another width or mode,
// internal signals of a bank the design does not use.
void checkWrapperPorts(int boardType, const PortRecord* const* topPortList,
                       const char* designEntityName);

}  // namespace shellgen

#endif

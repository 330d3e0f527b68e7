// The test bench around a wrapper: the card's clocks, its reset and the bus
// master of the card's bridge, which takes its requests from the plug-in
// through the VHPIDIRECT library.
//
// Bus cycle (one 32-bit word on byte lanes 0 to 3). The master changes its
// outputs at falling lclk edges and samples at rising ones:
//   address phase: lads_l '0', lblast_l '0', lwrite ('1' write, '0' read),
//       byte enables active, the address on lad(31:0) (upper half '0') or
//       la(23:2); the design sees it at the next rising edge (edge 1)
//   data phase, from the falling edge after edge 1: lads_l '1'; a write
//       drives its word on lad/ld, a read releases them. lready_l is sampled
//       at every rising edge from edge 2 on; the edge where it is '0' ends
//       the transfer (a read takes lad/ld(31:0) there). Without it by the
//       64th edge the cycle fails.
//   at the next falling edge: lblast_l '1', lwrite '0', byte enables
//       inactive, lad/ld released; then the master idles IDLE_CYCLES rising
//       edges (the card's clocks_per_call), at least one and never less than
//       two mclk periods, before it takes the next request.
#ifndef VELKOR_HOST_VELKORGHDL_TESTBENCH_WRITER_H
#define VELKOR_HOST_VELKORGHDL_TESTBENCH_WRITER_H

#include <string>

#include "wrapper_ports.h"

namespace velkorghdl {

inline constexpr const char* kTestbenchEntity = "velkorghdl_tb";
// Rising lclk edges a transfer may wait for lready_l.
inline constexpr int kReadyEdges = 64;

// The local-bus and clock pins of a board type, by the names the wrapper
// uses when the design claims them.
struct BoardPins {
  const char* lclk;      // the local bus clock pin
  const char* mclk;      // the main clock pin (the positive one of a pair), or ""
  const char* mclkN;     // the negative pin of a differential pair, or ""
  bool separateAddress;  // address on la(23:2), data on ld; else multiplexed lad
};

BoardPins boardPins(int board);

struct TestbenchTiming {
  long long lclkPs = 20000;  // lclk period at start
  long long mclkPs = 10000;  // mclk period at start
  unsigned idleCycles = 1;   // the card's clocks_per_call
};

// The test bench's VHDL. vhpiLibrary is the absolute path of the bridge
// library; missing pins are reported by throwing WrapperError.
// bridgeDeclarations, when given, declares bridge_next, bridge_arg and
// bridge_answer in VHDL in place of the bridge library's (for a bus master
// fed without the plug-in, as in the benchmark).
std::string writeTestbench(const WrapperEntity& wrapper, int board, const std::string& vhpiLibrary,
                           const TestbenchTiming& timing,
                           const std::string& bridgeDeclarations = "");

}  // namespace velkorghdl

#endif

// Configuration of the simulated velkor driver: a TOML file named by the
// environment variable VELKOR_SIM_CONFIG, read once at the first driver call.
//
//   log = "calls.log"            # optional: every call with arguments and result
//   [[card]]                     # card 0, 1, ... in file order
//   model = 10                   # board model code (card information, byte 8)
//   serial = 1000                # optional serial number
//   held = false                 # true: another program holds it, opening fails
//   design = "adder"             # "adder", "constant" or a design library path
//   design_arg = ""              # text handed to a design library
//   clocks_per_call = 1          # clocks per Read/Write call while free-running
//                                # (a bus design's own meaning, e.g. idle lclk
//                                # cycles after each bus cycle)
//   output_words = [1, 2]        # output words of the "constant" design
//   [card.settings]              # optional: settings of the card's bus design
//   backend = "llvm"             # library, handed to it as name and text
//                                # (the GHDL card's: host/velkorghdl/ghdl_card.h)
//   [[fault]]
//   function = "VELKOR2_Read"    # the function that fails
//   call = 3                     # on its n-th call in the process (from 1)
//   count = 1                    # for this many calls; 0: every call from then on
//   status = 0x9001              # the status returned (not 0)
//   text = "bus parity error"    # what VELKOR2_GetStatusString returns for it
//                                # (default: the driver's own text for status)
//
// Paths are relative to the configuration file's folder. Without the variable
// there is one card of model 10 with the adder design and no log; a file
// without [[card]] tables gets that card too, with a warning.
#ifndef VELKOR_HOST_VELKORSIM_CONFIG_H
#define VELKOR_HOST_VELKORSIM_CONFIG_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "velkor.h"

namespace velkorsim {

inline constexpr const char* kConfigVariable = "VELKOR_SIM_CONFIG";
inline constexpr std::uint32_t kDefaultModel = 10;
inline constexpr std::size_t kMaxCards = 1024;

struct CardConfig {
  std::uint32_t model = kDefaultModel;
  std::uint32_t serial = 0;
  bool held = false;
  std::string design = "adder";
  std::string designArg;
  std::uint32_t clocksPerCall = 1;
  std::vector<std::uint32_t> outputWords;
  // [card.settings] in file order: name, value as text ("true", "12", "x").
  std::vector<std::pair<std::string, std::string>> settings;
};

struct FaultConfig {
  std::string function;
  std::uint64_t call = 1;
  std::uint64_t count = 1;  // 0: unlimited
  VELKOR2_STATUS status = 0;
  std::string text;
};

struct Config {
  std::string logPath;  // empty: no log
  std::vector<CardConfig> cards;
  std::vector<FaultConfig> faults;
  std::vector<std::string> warnings;  // for the user, each naming the file
};

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One card, default settings.
Config defaultConfig();
// Reads and checks the file; throws ConfigError naming the file and the fault.
Config readConfig(const std::string& path);

}  // namespace velkorsim

#endif

// The designs a simulated card can hold: the built-in "adder" and "constant"
// designs, and designs from design libraries.
#ifndef VELKOR_HOST_VELKORSIM_DESIGNS_H
#define VELKOR_HOST_VELKORSIM_DESIGNS_H

#include <cstdint>
#include <memory>

#include "config.h"
#include "design.h"

namespace velkorsim {

// Words of the port data window, for inputs and for outputs.
inline constexpr std::uint32_t kWindowWords = 1024;

// What a card holds: a word-level design or a bus design (exactly one).
struct CardDesign {
  std::unique_ptr<Design> words;
  std::unique_ptr<BusDesign> bus;
};

// The design a card configuration names; throws ConfigError when a design
// library cannot be loaded or refuses its argument.
CardDesign makeDesign(const CardConfig& card);

}  // namespace velkorsim

#endif

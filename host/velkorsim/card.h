// One simulated card: its hold, its FPGA with the design behind the step
// control register and the port data window (or a bus design behind the
// whole local address space), and its clocks. The card keeps
// its design and the design's state while it is closed.
#ifndef VELKOR_HOST_VELKORSIM_CARD_H
#define VELKOR_HOST_VELKORSIM_CARD_H

#include <cstdint>
#include <memory>

#include "config.h"
#include "design.h"
#include "designs.h"
#include "velkor.h"

namespace velkorsim {

inline constexpr std::uint32_t kStepControlAddress = 0x40300;
inline constexpr std::uint32_t kWindowAddress = 0x40400;

// Step control register bits: clock select (single-step mode) and step clock.
inline constexpr std::uint32_t kStepSelect = 2;
inline constexpr std::uint32_t kStepClock = 1;

class Card {
 public:
  Card(std::uint32_t index, const CardConfig& config, CardDesign design);

  // The handle of the open'th open of card index: 0xC0000000, the index in
  // bits 20 to 29 and the open count (modulo 2^20) in bits 0 to 19.
  static VELKOR2_HANDLE handleFor(std::uint32_t index, std::uint32_t open);
  static constexpr std::uint32_t kMaxIndex = 0x3FF;

  enum class HandleState { Live, Closed, Unknown };
  HandleState classify(VELKOR2_HANDLE handle) const;

  VELKOR2_STATUS open(VELKOR2_HANDLE* handle);
  void close() { open_ = false; }
  void info(VELKOR2_CARD_INFO* info) const;
  VELKOR2_STATUS configure(const char* path);
  VELKOR2_STATUS setClock(std::uint32_t clock, double hz);
  VELKOR2_STATUS write(std::uint32_t address, std::uint32_t word);
  VELKOR2_STATUS read(std::uint32_t address, std::uint32_t* word);

  std::uint32_t model() const { return config_.model; }

 private:
  VELKOR2_STATUS checkAccess(std::uint32_t address) const;
  // After each access while the design runs freely.
  void runFree();

  std::uint32_t index_;
  CardConfig config_;
  std::unique_ptr<Design> design_;
  std::unique_ptr<BusDesign> bus_;
  bool open_ = false;
  std::uint32_t opens_ = 0;  // successful opens so far
  VELKOR2_HANDLE live_ = 0;
  bool configured_ = false;
  std::uint32_t stepControl_ = 0;
  double clockHz_[2] = {0.0, 0.0};
};

}  // namespace velkorsim

#endif

/*
 * Carries out the driver's calls on one simulated card and returns a status for each failure.
 * Accesses go to the bus design if there is one, with the address unchanged; otherwise they reach
 * the step control register or a data word of the plain design. Reads and writes are refused until
 * configure has succeeded. They do not look at whether the card is open: that is told by classify,
 * from the handle.
 */
#include "card.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "designs.h"
#include "status.h"

namespace velkorsim {

Card::Card(std::uint32_t index, const CardConfig& config, CardDesign design)
    : index_(index),
      config_(config),
      design_(std::move(design.words)),
      bus_(std::move(design.bus)) {}

VELKOR2_HANDLE Card::handleFor(std::uint32_t index, std::uint32_t open) {
  // Index 2 with open count 5 gives 0xC0200005.
  return 0xC0000000u | ((index & kMaxIndex) << 20) | (open & 0xFFFFFu);
}

Card::HandleState Card::classify(VELKOR2_HANDLE handle) const {
  // live_ keeps its value after a close, so open_ has to be tested too.
  if (open_ && handle == live_) return HandleState::Live;
  if ((handle & 0xFFF00000u) != handleFor(index_, 0)) return HandleState::Unknown;
  // With two opens so far, sequences 0 and 1 count as closed unless live, and 2 as unknown.
  const std::uint32_t sequence = handle & 0xFFFFFu;
  // Once the open count has wrapped every sequence number has been issued.
  if (sequence < opens_ || opens_ > 0xFFFFFu) return HandleState::Closed;
  return HandleState::Unknown;
}

VELKOR2_STATUS Card::open(VELKOR2_HANDLE* handle) {
  if (config_.held) return StatusCardInUse;
  if (open_) return StatusCardAlreadyOpen;
  // The count is taken before it is raised, so the first open gets sequence 0.
  live_ = handleFor(index_, opens_);
  ++opens_;
  open_ = true;
  *handle = live_;
  return StatusOk;
}

void Card::info(VELKOR2_CARD_INFO* info) const {
  std::memset(info, 0, sizeof *info);
  info->cardIndex = index_;
  info->serialNumber = config_.serial;
  info->boardModel = config_.model;
  info->boardRevision = 1;
  info->fpgaDevice = 0;
  info->firmwareVersion = 0x0200;
}

VELKOR2_STATUS Card::configure(const char* path) {
  // A failed configuration leaves the FPGA blank, as on a real card.
  configured_ = false;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    // errno is examined before any other library call can change it.
    if (errno == ENOENT || errno == ENOTDIR) return StatusBitstreamNotFound;
    if (errno == EACCES || errno == EPERM) return StatusBitstreamNoAccess;
    return StatusBitstreamUnreadable;
  }
  char buffer[4096];
  // For a plain design the content is not interpreted; reading it through only finds read errors
  // and an empty file.
  std::size_t total = 0;
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) total += n;
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return StatusBitstreamUnreadable;
  if (total == 0) return StatusBitstreamEmpty;
  if (bus_) {
    const VELKOR2_STATUS s = bus_->configure(path);
    configured_ = s == StatusOk;
    return s;
  }
  // A plain design starts afresh, and a cleared step control puts it back in free-running mode.
  design_->reset();
  stepControl_ = 0;
  configured_ = true;
  return StatusOk;
}

VELKOR2_STATUS Card::setClock(std::uint32_t clock, double hz) {
  if (clock > 1) return StatusNoSuchClock;
  // Written as a negated comparison so that NaN is refused along with zero and negative rates.
  if (!(hz > 0.0) || !std::isfinite(hz)) return StatusBadFrequency;
  clockHz_[clock] = hz;
  return bus_ ? bus_->setClock(clock, hz) : StatusOk;
}

VELKOR2_STATUS Card::checkAccess(std::uint32_t address) const {
  // The order decides which status wins: a misaligned address is reported as such even on a blank
  // card. The lower bound is tested before the subtraction, which would otherwise wrap.
  if (address % 4 != 0) return StatusUnalignedAddress;
  // A bus design decodes every address itself.
  if (!bus_ && address != kStepControlAddress &&
      (address < kWindowAddress || (address - kWindowAddress) / 4 >= kWindowWords))
    return StatusAddressOutOfRange;
  if (!configured_) return StatusNotConfigured;
  return StatusOk;
}

void Card::runFree() {
  if ((stepControl_ & kStepSelect) == 0 && config_.clocksPerCall > 0)
    design_->clock(config_.clocksPerCall);
}

VELKOR2_STATUS Card::write(std::uint32_t address, std::uint32_t word) {
  if (const VELKOR2_STATUS s = checkAccess(address); s != StatusOk) return s;
  if (bus_) return bus_->write(address, word);
  if (address == kStepControlAddress) {
    // The old value is needed to detect the edge: writing 2, then 3, clocks once, and another 3
    // does nothing.
    const std::uint32_t before = stepControl_;
    stepControl_ = word;
    // One clock-enable cycle per rising edge of the step clock in single-step mode.
    if ((word & kStepSelect) && (word & kStepClock) && !(before & kStepClock)) design_->clock(1);
  } else {
    design_->writeWord((address - kWindowAddress) / 4, word);
  }
  // This goes by the value just stored, so the write that clears the select bit is already
  // followed by free-running clocks.
  runFree();
  return StatusOk;
}

VELKOR2_STATUS Card::read(std::uint32_t address, std::uint32_t* word) {
  if (const VELKOR2_STATUS s = checkAccess(address); s != StatusOk) return s;
  if (bus_) return bus_->read(address, word);
  *word = address == kStepControlAddress ? stepControl_
                                         : design_->readWord((address - kWindowAddress) / 4);
  // The design is clocked after the word was taken, so the caller gets the state before these
  // clocks.
  runFree();
  return StatusOk;
}

}  // namespace velkorsim

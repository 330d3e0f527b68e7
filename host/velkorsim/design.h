// A design on a simulated velkor card, as a C++ class.
//
// For a Design the card owns the step control register and the port data
// window; the design sees only input words written, output words read, and
// clock-enable cycles. A BusDesign owns the register map itself. A class derived from Design
// becomes a design library with VELKORSIM_EXPORT_DESIGN(ClassName) in one source of a shared
// library; the class needs a constructor taking the card's design_arg text.
#ifndef VELKOR_HOST_VELKORSIM_DESIGN_H
#define VELKOR_HOST_VELKORSIM_DESIGN_H

#include <cstdint>
#include <exception>
#include <string>

#include "design_plugin.h"
#include "velkor.h"

namespace velkorsim {

class Design {
 public:
  virtual ~Design() = default;
  // Back to the power-up state (a bitstream was loaded).
  virtual void reset() = 0;
  virtual void writeWord(std::uint32_t index, std::uint32_t word) = 0;
  virtual std::uint32_t readWord(std::uint32_t index) = 0;
  // cycles clock cycles with the clock enable active.
  virtual void clock(std::uint32_t cycles) = 0;
};

// A design that owns the card's whole register map: every access reaches it
// as one bus cycle. Each call returns the driver status for the caller.
class BusDesign {
 public:
  virtual ~BusDesign() = default;
  virtual VELKOR2_STATUS configure(const char* path) = 0;
  virtual VELKOR2_STATUS setClock(std::uint32_t clock, double hz) = 0;
  virtual VELKOR2_STATUS write(std::uint32_t address, std::uint32_t word) = 0;
  virtual VELKOR2_STATUS read(std::uint32_t address, std::uint32_t* word) = 0;
};

// Adapts a Design class to the C interface of design libraries.
template <class D>
struct DesignExport {
  static void* create(const char* arg) noexcept {
    try {
      return static_cast<Design*>(new D(std::string(arg ? arg : "")));
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  static Design* self(void* d) { return static_cast<Design*>(d); }
  static void destroy(void* d) noexcept { delete self(d); }
  static void reset(void* d) noexcept { self(d)->reset(); }
  static void writeWord(void* d, std::uint32_t i, std::uint32_t w) noexcept {
    self(d)->writeWord(i, w);
  }
  static std::uint32_t readWord(void* d, std::uint32_t i) noexcept { return self(d)->readWord(i); }
  static void clock(void* d, std::uint32_t n) noexcept { self(d)->clock(n); }
  static constexpr VelkorsimDesignApi api{
      VELKORSIM_DESIGN_ABI, create, destroy, reset, writeWord, readWord, clock};
};

}  // namespace velkorsim

#define VELKORSIM_EXPORT_DESIGN(ClassName)                                                      \
  extern "C" __attribute__((visibility("default"))) const VelkorsimDesignApi* velkorsim_design( \
      void) {                                                                                   \
    return &::velkorsim::DesignExport<ClassName>::api;                                          \
  }

#endif

// A design library for the simulated card: output word k is input word k as
// latched at the last clock-enable cycle, plus the offset given as design_arg.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "design.h"

namespace {

class OffsetDesign : public velkorsim::Design {
 public:
  explicit OffsetDesign(const std::string& arg)
      : offset_(static_cast<std::uint32_t>(std::stoul(arg))) {}
  void reset() override {
    inputs_.assign(64, 0);
    latched_.assign(64, 0);
  }
  void writeWord(std::uint32_t index, std::uint32_t word) override {
    if (index < inputs_.size()) inputs_[index] = word;
  }
  std::uint32_t readWord(std::uint32_t index) override {
    return (index < latched_.size() ? latched_[index] : 0) + offset_;
  }
  void clock(std::uint32_t cycles) override {
    if (cycles > 0) latched_ = inputs_;
  }

 private:
  std::uint32_t offset_;
  std::vector<std::uint32_t> inputs_ = std::vector<std::uint32_t>(64, 0);
  std::vector<std::uint32_t> latched_ = std::vector<std::uint32_t>(64, 0);
};

}  // namespace

VELKORSIM_EXPORT_DESIGN(OffsetDesign)

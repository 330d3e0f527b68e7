#include "designs.h"

#include <dlfcn.h>

#include <vector>

namespace velkorsim {
namespace {

// Output word k is input word k plus the number of clock-enable cycles since
// the bitstream was loaded (modulo 2^32).
class AdderDesign final : public Design {
 public:
  void reset() override {
    inputs_.assign(kWindowWords, 0);
    cycles_ = 0;
  }
  void writeWord(std::uint32_t index, std::uint32_t word) override {
    if (index < inputs_.size()) inputs_[index] = word;
  }
  std::uint32_t readWord(std::uint32_t index) override {
    return (index < inputs_.size() ? inputs_[index] : 0) + cycles_;
  }
  void clock(std::uint32_t cycles) override { cycles_ += cycles; }

 private:
  std::vector<std::uint32_t> inputs_ = std::vector<std::uint32_t>(kWindowWords, 0);
  std::uint32_t cycles_ = 0;
};

// Output words fixed by the configuration (0 past its list); inputs ignored.
class ConstantDesign final : public Design {
 public:
  explicit ConstantDesign(std::vector<std::uint32_t> words) : words_(std::move(words)) {}
  void reset() override {}
  void writeWord(std::uint32_t, std::uint32_t) override {}
  std::uint32_t readWord(std::uint32_t index) override {
    return index < words_.size() ? words_[index] : 0;
  }
  void clock(std::uint32_t) override {}

 private:
  std::vector<std::uint32_t> words_;
};

// A design object of a design library. The library stays loaded for the
// life of the process.
class LibraryDesign final : public Design {
 public:
  LibraryDesign(const VelkorsimDesignApi* api, void* design) : api_(api), design_(design) {}
  ~LibraryDesign() override { api_->destroy(design_); }
  LibraryDesign(const LibraryDesign&) = delete;
  LibraryDesign& operator=(const LibraryDesign&) = delete;
  void reset() override { api_->reset(design_); }
  void writeWord(std::uint32_t index, std::uint32_t word) override {
    api_->writeWord(design_, index, word);
  }
  std::uint32_t readWord(std::uint32_t index) override { return api_->readWord(design_, index); }
  void clock(std::uint32_t cycles) override { api_->clock(design_, cycles); }

 private:
  const VelkorsimDesignApi* api_;
  void* design_;
};

std::unique_ptr<Design> loadLibraryDesign(const CardConfig& card) {
  const std::string where = "design library " + card.design + ": ";
  void* lib = dlopen(card.design.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) throw ConfigError(where + dlerror());
  auto entry = reinterpret_cast<VelkorsimDesignEntry>(dlsym(lib, VELKORSIM_DESIGN_ENTRY));
  if (!entry) throw ConfigError(where + "does not export " VELKORSIM_DESIGN_ENTRY);
  const VelkorsimDesignApi* api = entry();
  if (!api || api->abi != VELKORSIM_DESIGN_ABI || !api->create || !api->destroy || !api->reset ||
      !api->writeWord || !api->readWord || !api->clock)
    throw ConfigError(where + "has an incomplete or different design interface");
  void* design = api->create(card.designArg.c_str());
  if (!design) throw ConfigError(where + "refused design_arg '" + card.designArg + "'");
  return std::make_unique<LibraryDesign>(api, design);
}

}  // namespace

std::unique_ptr<Design> makeDesign(const CardConfig& card) {
  if (card.design == "adder") return std::make_unique<AdderDesign>();
  if (card.design == "constant") return std::make_unique<ConstantDesign>(card.outputWords);
  return loadLibraryDesign(card);
}

}  // namespace velkorsim

/*
 * Turns a card configuration into the design object that the card drives. Two designs are built
 * in; any other name is taken as the path of a shared library, whose C function table is checked
 * once at load time and then wrapped in an adapter that forwards the virtual calls. The result
 * carries either a word-level design or a bus design, and a library that exports both entries is
 * used through the bus one. A library that cannot be used, or that refuses its argument, is
 * reported by throwing ConfigError, so the caller does not receive an empty CardDesign.
 */
#include "designs.h"

#include <vector>

#include "../platform/dynamic_library.h"
#include "status.h"

namespace velkorsim {
namespace {

// Output word k is input word k plus the number of clock-enable cycles since
// the bitstream was loaded (modulo 2^32).
class AdderDesign final : public Design {
 public:
  void reset() override {
    // Restores the full window length together with the zeros, so the bounds checks below keep
    // testing against kWindowWords.
    inputs_.assign(kWindowWords, 0);
    cycles_ = 0;
  }
  void writeWord(std::uint32_t index, std::uint32_t word) override {
    if (index < inputs_.size()) inputs_[index] = word;
  }
  std::uint32_t readWord(std::uint32_t index) override {
    // Unsigned addition wraps: input word 0xFFFFFFFF reads back as 2 after 3 cycles. An index past
    // the window reads as the bare cycle count.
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
  // Nothing to restore, since the words come from the configuration and no call changes them.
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
  // Takes over design, which must come from the create function of the same api, because the
  // destructor hands it back to that api's destroy. The api table is only pointed to and must
  // outlive this object.
  LibraryDesign(const VelkorsimDesignApi* api, void* design) : api_(api), design_(design) {}
  ~LibraryDesign() override { api_->destroy(design_); }
  // A copy would pass the same design pointer to destroy a second time.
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

// A bus design object of a design library; its failure texts become the
// texts of the statuses it returns.
class LibraryBusDesign final : public BusDesign {
 public:
  LibraryBusDesign(const VelkorsimBusDesignApi* api, void* design) : api_(api), design_(design) {}
  ~LibraryBusDesign() override { api_->destroy(design_); }
  LibraryBusDesign(const LibraryBusDesign&) = delete;
  LibraryBusDesign& operator=(const LibraryBusDesign&) = delete;
  VELKOR2_STATUS configure(const char* path) override {
    // Starts as null so that a library that fails without setting a text is still covered:
    // setDesignStatusText then puts in a stock reason.
    const char* text = nullptr;
    const int result = api_->configure(design_, path, &text);
    return status(result, text);
  }
  VELKOR2_STATUS setClock(std::uint32_t clock, double hz) override {
    const char* text = nullptr;
    const int result = api_->setClock(design_, clock, hz, &text);
    return status(result, text);
  }
  VELKOR2_STATUS write(std::uint32_t address, std::uint32_t word) override {
    const char* text = nullptr;
    const int result = api_->write(design_, address, word, &text);
    return status(result, text);
  }
  VELKOR2_STATUS read(std::uint32_t address, std::uint32_t* word) override {
    const char* text = nullptr;
    const int result = api_->read(design_, address, word, &text);
    return status(result, text);
  }

 private:
  // Maps the C result codes to driver statuses. Any code besides OK, NO_DESIGN and REFUSED, even
  // one the interface does not define, counts as a lost design.
  static VELKOR2_STATUS status(int result, const char* text) {
    if (result == VELKORSIM_BUS_OK) return StatusOk;
    const VELKOR2_STATUS s = result == VELKORSIM_BUS_NO_DESIGN ? StatusDesignNotLoaded
                             : result == VELKORSIM_BUS_REFUSED ? StatusDesignRefused
                                                               : StatusDesignLost;
    // Must happen before the next call on the design, because the library keeps its text valid
    // only until then; the callee stores a copy.
    setDesignStatusText(s, text);
    return s;
  }

  const VelkorsimBusDesignApi* api_;
  void* design_;
};

// The loader's text without the library path that it starts with, which the
// message names already (and which would not fit twice into a caller's
// message buffer).
std::string loadError(const std::string& path, std::string text) {
  if (text.empty()) text = "cannot be loaded";
  // With path "a.so", the text "a.so: no such file" becomes "no such file"; the 2 covers the colon
  // and the space.
  if (text.rfind(path + ": ", 0) == 0) text.erase(0, path.size() + 2);
  return text;
}

// The settings as design libraries take them: name, value, ..., null.
std::vector<const char*> settingsArray(const CardConfig& card) {
  // The pointers refer to strings held by card, so the array is usable only while card lives and
  // its settings stay unchanged. One setting x = 5 gives x, 5, null; no settings give just the
  // null.
  std::vector<const char*> a;
  for (const auto& [name, value] : card.settings) {
    a.push_back(name.c_str());
    a.push_back(value.c_str());
  }
  a.push_back(nullptr);
  return a;
}

CardDesign loadLibraryDesign(const CardConfig& card) {
  const std::string where = "design library " + card.design + ": ";
  std::string failure;
  void* lib = platform::openLibrary(card.design, failure);
  if (!lib) throw ConfigError(where + loadError(card.design, failure));
  // The bus entry is looked up first, which is what gives it precedence when a library exports
  // both.
  if (auto bus = reinterpret_cast<VelkorsimBusDesignEntry>(
          platform::librarySymbol(lib, VELKORSIM_BUS_DESIGN_ENTRY))) {
    const VelkorsimBusDesignApi* api = bus();
    // abi is the first field of the table and is tested before the function pointers, so a table
    // of another version is rejected without its later fields being read.
    if (!api || api->abi != VELKORSIM_BUS_DESIGN_ABI || !api->create || !api->destroy ||
        !api->configure || !api->setClock || !api->write || !api->read)
      throw ConfigError(where + "has an incomplete or different bus design interface");
    const char* why = nullptr;
    // The settings array is a temporary that lasts until the end of this statement, so its
    // pointers are good only while create runs.
    void* design =
        api->create(card.designArg.c_str(), card.clocksPerCall, settingsArray(card).data(), &why);
    if (!design)
      throw ConfigError(where +
                        (why ? std::string(why) : "refused design_arg '" + card.designArg + "'"));
    CardDesign d;
    d.bus = std::make_unique<LibraryBusDesign>(api, design);
    return d;
  }
  // Only the bus create function has a parameter for settings; stopping here keeps them from being
  // dropped silently.
  if (!card.settings.empty())
    throw ConfigError(where + "is not a bus design library and takes no settings");
  auto entry =
      reinterpret_cast<VelkorsimDesignEntry>(platform::librarySymbol(lib, VELKORSIM_DESIGN_ENTRY));
  if (!entry) throw ConfigError(where + "does not export " VELKORSIM_DESIGN_ENTRY);
  const VelkorsimDesignApi* api = entry();
  if (!api || api->abi != VELKORSIM_DESIGN_ABI || !api->create || !api->destroy || !api->reset ||
      !api->writeWord || !api->readWord || !api->clock)
    throw ConfigError(where + "has an incomplete or different design interface");
  void* design = api->create(card.designArg.c_str());
  if (!design) throw ConfigError(where + "refused design_arg '" + card.designArg + "'");
  CardDesign d;
  d.words = std::make_unique<LibraryDesign>(api, design);
  return d;
}

}  // namespace

// A name that is not built in is no error in itself but goes to the library loader as a path, so
// "adder" selects the built-in design while "./adder" would be loaded as a file.
CardDesign makeDesign(const CardConfig& card) {
  CardDesign d;
  const bool builtIn = card.design == "adder" || card.design == "constant";
  if (builtIn && !card.settings.empty())
    throw ConfigError("the " + card.design + " design takes no settings");
  if (card.design == "adder") {
    d.words = std::make_unique<AdderDesign>();
  } else if (card.design == "constant") {
    d.words = std::make_unique<ConstantDesign>(card.outputWords);
  } else {
    d = loadLibraryDesign(card);
  }
  return d;
}

}  // namespace velkorsim

// The GHDL card as a bus design library of the simulated velkor driver.
// design_arg names the GHDL executable (default: the one found at build
// time); the card's settings are GhdlCard's (ghdl_card.h). Simulations still
// running when the process exits are ended then.
#include <cstdlib>
#include <exception>
#include <new>
#include <set>
#include <string>

#include "design_plugin.h"
#include "ghdl_card.h"

namespace {

using velkorghdl::GhdlCard;

std::set<GhdlCard*>& liveCards() {
  static auto* cards = new std::set<GhdlCard*>;
  return *cards;
}

void endAll() {
  for (GhdlCard* c : liveCards()) c->shutdown();
}

GhdlCard* self(void* d) {
  return static_cast<GhdlCard*>(d);
}

void* create(const char* arg, uint32_t clocksPerCall, const char* const* settings,
             const char** text) noexcept {
  try {
    static const bool registered = std::atexit(endAll) == 0;
    (void)registered;
    velkorghdl::CardSettings s;
    s.ghdl = arg && *arg ? arg : VELKORGHDL_GHDL;
    static std::string refusal;
    if (!velkorghdl::readSettings(settings, &s, &refusal)) {
      *text = refusal.c_str();
      return nullptr;
    }
    auto* card = new GhdlCard(std::move(s), clocksPerCall);
    liveCards().insert(card);
    return card;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void destroy(void* d) noexcept {
  liveCards().erase(self(d));
  delete self(d);
}

// Calls that throw (out of memory, a file system fault) lose nothing but the call.
template <class F>
int guarded(void* d, const char** text, F f) noexcept {
  int r = VELKORSIM_BUS_REFUSED;
  try {
    r = f(self(d));
  } catch (const std::exception& e) {
    static std::string failure;
    failure = std::string("GHDL card: ") + e.what();
    *text = failure.c_str();
    return VELKORSIM_BUS_REFUSED;
  }
  *text = self(d)->text();
  return r;
}

int configure(void* d, const char* path, const char** text) {
  return guarded(d, text, [&](GhdlCard* c) { return c->configure(path); });
}
int setClock(void* d, uint32_t clock, double hz, const char** text) {
  return guarded(d, text, [&](GhdlCard* c) { return c->setClock(clock, hz); });
}
int writeWord(void* d, uint32_t address, uint32_t word, const char** text) {
  return guarded(d, text, [&](GhdlCard* c) { return c->write(address, word); });
}
int readWord(void* d, uint32_t address, uint32_t* word, const char** text) {
  return guarded(d, text, [&](GhdlCard* c) { return c->read(address, word); });
}

constexpr VelkorsimBusDesignApi kApi{
    VELKORSIM_BUS_DESIGN_ABI, create, destroy, configure, setClock, writeWord, readWord};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VelkorsimBusDesignApi* velkorsim_bus_design(
    void) {
  return &kApi;
}

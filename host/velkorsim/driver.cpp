// The exported functions of the simulated velkor driver library.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "call_log.h"
#include "card.h"
#include "config.h"
#include "designs.h"
#include "status.h"
#include "velkor.h"

namespace velkorsim {
namespace {

// The values index kFunctionNames, the call counters and the fault lists, so a new function goes
// before FnCount and gets its name at the same position in kFunctionNames.
enum Function { FnOpen, FnInfo, FnConfigure, FnClock, FnWrite, FnRead, FnClose, FnCount };

// Not just for display: the Driver constructor compares these strings with the function name of
// each configured fault to decide which calls it applies to.
const char* const kFunctionNames[FnCount] = {
    "VELKOR2_OpenCardByIndex", "VELKOR2_GetCardInfo", "VELKOR2_ConfigureFromFile",
    "VELKOR2_SetClockRate",    "VELKOR2_Write",       "VELKOR2_Read",
    "VELKOR2_CloseCard",
};

// What a failed Read leaves in the caller's word: the value is undefined.
constexpr std::uint32_t kUndefinedWord = 0xBAADF00Du;

// Escapes quotes, backslashes and control bytes so that a path or text cannot break a log entry
// over several lines. A tab becomes \x09; bytes from 0x80 up pass unchanged, which keeps UTF-8
// readable.
std::string quoted(const char* text) {
  if (!text) return "(null)";
  std::string out = "\"";
  for (const char* p = text; *p; ++p) {
    // Where char is signed, bytes from 0x80 up would be negative without this cast and would fall
    // into the c < 0x20 branch.
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The state behind all exported functions, built by the first call that reaches get(). Either the
// configuration was accepted and configError_ is empty, or configError_ holds the reason and there
// are no cards.
class Driver {
 public:
  static Driver& get() {
    // Never destroyed: callers may still reach the driver while the process exits.
    static Driver* driver = new Driver;
    return *driver;
  }

  bool usable() const { return configError_.empty(); }
  CallLog& log() { return log_; }

  // Counts the call; the injected status when a fault fires on it, else 0.
  VELKOR2_STATUS countCall(Function fn) {
    // Calls are numbered from 1 for each function, and calls that end in an injected fault are
    // numbered too.
    const std::uint64_t n = ++calls_[fn];
    // With call = 3 and count = 2, calls 3 and 4 fail, as n - 3 is 0 and 1; count = 0 fails every
    // call from the third on. Testing n >= call first keeps the unsigned subtraction from
    // wrapping. The first matching fault in configuration order wins.
    for (const FaultConfig* f : faults_[fn])
      if (n >= f->call && (f->count == 0 || n - f->call < f->count)) return f->status;
    return StatusOk;
  }

  Card* cardAt(std::uint32_t index) {
    return index < cards_.size() ? cards_[index].get() : nullptr;
  }

  // The card whose live handle this is; else the status that says why not.
  Card* cardFor(VELKOR2_HANDLE handle, VELKOR2_STATUS* status) {
    // A handle has its two top bits set and carries the card index from bit 20 up. For 0xC0300001
    // the shift gives 0xC03, from which the mask takes the index. An index without a card ends as
    // StatusUnknownHandle.
    Card* card =
        (handle & 0xC0000000u) == 0xC0000000u ? cardAt((handle >> 20) & Card::kMaxIndex) : nullptr;
    // The bit pattern only finds the card; the card itself decides whether the handle is live,
    // closed or was never its own.
    const Card::HandleState state = card ? card->classify(handle) : Card::HandleState::Unknown;
    *status = state == Card::HandleState::Live     ? StatusOk
              : state == Card::HandleState::Closed ? StatusHandleClosed
                                                   : StatusUnknownHandle;
    return *status == StatusOk ? card : nullptr;
  }

  const char* statusText(VELKOR2_STATUS status) {
    // The sources are tried from the most specific to the most general: configuration error, fault
    // text, bus design text, built-in text, bare number. A fault text belongs to the status and
    // not to one call, so a genuine failure with the same status shows it as well.
    if (status == StatusConfigError && !configError_.empty()) return configError_.c_str();
    if (status != StatusOk)
      if (const auto it = faultTexts_.find(status); it != faultTexts_.end())
        return it->second.c_str();
    if (const char* text = designStatusText(status)) return text;
    if (const char* text = builtinStatusText(status)) return text;
    // The text lives in a single buffer that the next unknown status overwrites.
    std::snprintf(unknown_, sizeof unknown_, "unknown status %#x", status);
    return unknown_;
  }

 private:
  Driver() {
    const char* path = std::getenv(kConfigVariable);
    try {
      // An unset variable and an empty one both select the default configuration.
      config_ = path && *path ? readConfig(path) : defaultConfig();
      // The driver has no window of its own: warnings go to stderr.
      for (const std::string& w : config_.warnings)
        std::fprintf(stderr, "velkorsim: %s\n", w.c_str());
      // The position in the configuration becomes the card index that callers pass to
      // VELKOR2_OpenCardByIndex.
      for (std::size_t i = 0; i < config_.cards.size(); ++i)
        cards_.push_back(std::make_unique<Card>(static_cast<std::uint32_t>(i), config_.cards[i],
                                                makeDesign(config_.cards[i])));
      if (!config_.logPath.empty() && !log_.open(config_.logPath))
        throw ConfigError("configuration " + std::string(path) + ": cannot write the log " +
                          config_.logPath);
    } catch (const std::exception& e) {
      // The error is kept instead of passed on, since the first caller is a C function. From then
      // on enter answers StatusConfigError and statusText returns this message.
      configError_ = std::string("velkorsim: ") + e.what();
      // Drops the cards built before the failure, so a partly read configuration offers none.
      cards_.clear();
      return;
    }
    // faults_ stores pointers into config_.faults, so that list must not be changed or reassigned
    // after this loop.
    for (const FaultConfig& f : config_.faults) {
      for (int fn = 0; fn < FnCount; ++fn)
        if (f.function == kFunctionNames[fn]) faults_[fn].push_back(&f);
      // emplace keeps the first text when several faults share a status.
      if (!f.text.empty()) faultTexts_.emplace(f.status, f.text);
    }
  }

  Config config_;
  std::string configError_;
  std::vector<std::unique_ptr<Card>> cards_;
  CallLog log_;
  std::array<std::uint64_t, FnCount> calls_{};
  std::array<std::vector<const FaultConfig*>, FnCount> faults_;
  std::map<VELKOR2_STATUS, std::string> faultTexts_;
  char unknown_[40] = {};
};

// " -> 0" or " -> <status> \"<text>\"" for the log.
std::string result(Driver& d, VELKOR2_STATUS status) {
  if (status == StatusOk) return " -> 0";
  char code[16];
  std::snprintf(code, sizeof code, "%#x", status);
  return std::string(" -> ") + code + " " + quoted(d.statusText(status));
}

// The common start of a call: configuration and injected faults.
VELKOR2_STATUS enter(Driver& d, Function fn) {
  // Calls made while the configuration is unusable are not counted.
  if (!d.usable()) return StatusConfigError;
  return d.countCall(fn);
}

}  // namespace
}  // namespace velkorsim

using namespace velkorsim;

extern "C" {

// As in the other calls below, each step runs only while s is still StatusOk, so the first failure
// is the one returned. An injected fault therefore comes before any check of the arguments, and
// the card is not touched.
VELKOR2_STATUS VELKOR2_OpenCardByIndex(uint32_t cardIndex, VELKOR2_HANDLE* handle) {
  Driver& d = Driver::get();
  VELKOR2_STATUS s = enter(d, FnOpen);
  if (s == StatusOk && !handle) s = StatusNullArgument;
  Card* card = s == StatusOk ? d.cardAt(cardIndex) : nullptr;
  if (s == StatusOk && !card) s = StatusNoSuchCard;
  if (s == StatusOk) s = card->open(handle);
  // *handle is read only on success, because on other paths handle may be null.
  if (s == StatusOk)
    d.log().line("VELKOR2_OpenCardByIndex(%u) -> 0 handle=%#x", cardIndex, *handle);
  else
    d.log().line("VELKOR2_OpenCardByIndex(%u)%s", cardIndex, result(d, s).c_str());
  return s;
}

VELKOR2_STATUS VELKOR2_GetCardInfo(VELKOR2_HANDLE handle, VELKOR2_CARD_INFO* info) {
  Driver& d = Driver::get();
  VELKOR2_STATUS s = enter(d, FnInfo);
  Card* card = s == StatusOk ? d.cardFor(handle, &s) : nullptr;
  // The handle is judged before the pointer: a closed handle with a null info gives
  // StatusHandleClosed.
  if (s == StatusOk && !info) s = StatusNullArgument;
  if (s == StatusOk) {
    card->info(info);
    d.log().line("VELKOR2_GetCardInfo(%#x) -> 0 model=%u", handle, info->boardModel);
  } else {
    d.log().line("VELKOR2_GetCardInfo(%#x)%s", handle, result(d, s).c_str());
  }
  return s;
}

VELKOR2_STATUS VELKOR2_ConfigureFromFile(VELKOR2_HANDLE handle, const char* path) {
  Driver& d = Driver::get();
  VELKOR2_STATUS s = enter(d, FnConfigure);
  Card* card = s == StatusOk ? d.cardFor(handle, &s) : nullptr;
  if (s == StatusOk && !path) s = StatusNullArgument;
  if (s == StatusOk) s = card->configure(path);
  // Checked here so that the quoted strings are not built when no log is kept.
  if (d.log().enabled())
    d.log().line("VELKOR2_ConfigureFromFile(%#x, %s)%s", handle, quoted(path).c_str(),
                 result(d, s).c_str());
  return s;
}

VELKOR2_STATUS VELKOR2_SetClockRate(VELKOR2_HANDLE handle, uint32_t clock, double hz,
                                    uint32_t flags) {
  Driver& d = Driver::get();
  VELKOR2_STATUS s = enter(d, FnClock);
  Card* card = s == StatusOk ? d.cardFor(handle, &s) : nullptr;
  // Only the flags are judged here; the clock number and the frequency are left to the card.
  if (s == StatusOk && flags != 0) s = StatusBadAccess;
  if (s == StatusOk) s = card->setClock(clock, hz);
  // %.17g prints enough digits to recover the exact double from the log.
  if (d.log().enabled())
    d.log().line("VELKOR2_SetClockRate(%#x, %u, %.17g, %u)%s", handle, clock, hz, flags,
                 result(d, s).c_str());
  return s;
}

VELKOR2_STATUS VELKOR2_Write(VELKOR2_HANDLE handle, uint32_t space, uint32_t flags,
                             uint32_t address, uint32_t word, uint32_t length) {
  Driver& d = Driver::get();
  VELKOR2_STATUS s = enter(d, FnWrite);
  Card* card = s == StatusOk ? d.cardFor(handle, &s) : nullptr;
  // A transfer is exactly one 32-bit word in the local space; the address is left to the card.
  if (s == StatusOk && (space != VELKOR2_SPACE_LOCAL || flags != 0 || length != 4))
    s = StatusBadAccess;
  if (s == StatusOk) s = card->write(address, word);
  if (d.log().enabled())
    d.log().line("VELKOR2_Write(%#x, %u, %u, %#x, %#x, %u)%s", handle, space, flags, address, word,
                 length, result(d, s).c_str());
  return s;
}

VELKOR2_STATUS VELKOR2_Read(VELKOR2_HANDLE handle, uint32_t space, uint32_t flags, uint32_t address,
                            uint32_t* word, uint32_t length) {
  Driver& d = Driver::get();
  VELKOR2_STATUS s = enter(d, FnRead);
  Card* card = s == StatusOk ? d.cardFor(handle, &s) : nullptr;
  if (s == StatusOk && !word) s = StatusNullArgument;
  if (s == StatusOk && (space != VELKOR2_SPACE_LOCAL || flags != 0 || length != 4))
    s = StatusBadAccess;
  if (s == StatusOk) s = card->read(address, word);
  // Covers every failure, injected faults and configuration errors included, so a caller that
  // ignores the status does not go on with the old content of its variable.
  if (s != StatusOk && word) *word = kUndefinedWord;
  if (!d.log().enabled()) return s;
  if (s == StatusOk)
    d.log().line("VELKOR2_Read(%#x, %u, %u, %#x, %u) -> 0 word=%#x", handle, space, flags, address,
                 length, *word);
  else
    d.log().line("VELKOR2_Read(%#x, %u, %u, %#x, %u)%s", handle, space, flags, address, length,
                 result(d, s).c_str());
  return s;
}

VELKOR2_STATUS VELKOR2_CloseCard(VELKOR2_HANDLE handle) {
  Driver& d = Driver::get();
  VELKOR2_STATUS s = enter(d, FnClose);
  Card* card = s == StatusOk ? d.cardFor(handle, &s) : nullptr;
  // cardFor returns StatusOk only for a live handle, so closing a handle already classed as closed
  // stops before this point.
  if (s == StatusOk) card->close();
  d.log().line("VELKOR2_CloseCard(%#x)%s", handle, result(d, s).c_str());
  return s;
}

// Does not go through enter, so it works after a configuration error and no fault can be injected
// into it. The returned pointer belongs to the driver; a text from a bus design or for an unknown
// status can change with later calls, so a caller that keeps it should copy it.
const char* VELKOR2_GetStatusString(VELKOR2_STATUS status) {
  Driver& d = Driver::get();
  const char* text = d.statusText(status);
  if (d.log().enabled())
    d.log().line("VELKOR2_GetStatusString(%#x) -> %s", status, quoted(text).c_str());
  return text;
}

}  // extern "C"

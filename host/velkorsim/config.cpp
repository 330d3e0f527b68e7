/*
 * Reads the TOML configuration into a Config and stops with a ConfigError at the first thing it
 * cannot accept. Reader keeps the file name, which serves both the error messages and the
 * resolving of relative paths. Its read method parses the file, checks the top-level keys, then
 * builds the cards and after them the faults, in file order. Each table is checked for unknown
 * keys before its values are taken, and an optional key that is absent leaves the default in
 * place.
 */
#include "config.h"

#include <toml++/toml.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <limits>

namespace velkorsim {
namespace {

namespace fs = std::filesystem;

// A fault may name only these functions; fault() refuses others.
const char* const kFunctions[] = {
    "VELKOR2_OpenCardByIndex", "VELKOR2_GetCardInfo", "VELKOR2_ConfigureFromFile",
    "VELKOR2_SetClockRate",    "VELKOR2_Write",       "VELKOR2_Read",
    "VELKOR2_CloseCard",
};

class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // Does not return, so callers may use a pointer or value right after the check that calls this,
  // without an else branch.
  [[noreturn]] void fail(const std::string& what) const {
    throw ConfigError("configuration " + file_ + ": " + what);
  }

  // Without this check a misspelt optional key would go unnoticed and its default would be used.
  // The where text names the table in the message.
  void onlyKeys(const toml::table& t, const std::string& where,
                std::initializer_list<const char*> keys) const {
    for (const auto& [key, value] : t) {
      bool known = false;
      for (const char* k : keys) known = known || key.str() == k;
      if (!known) fail("unknown key '" + std::string(key.str()) + "' in " + where);
    }
  }

  std::uint64_t unsignedValue(const toml::node& n, const std::string& where,
                              std::uint64_t max) const {
    // The type is checked as well as the value, so that a boolean or 2.0 is refused even where the
    // library would convert it. The limit max is itself allowed.
    const auto v = n.value<std::int64_t>();
    if (!n.is_integer() || !v || *v < 0 || static_cast<std::uint64_t>(*v) > max)
      fail(where + " must be an integer from 0 to " + std::to_string(max));
    return static_cast<std::uint64_t>(*v);
  }

  std::uint32_t word(const toml::node& n, const std::string& where) const {
    return static_cast<std::uint32_t>(unsignedValue(n, where, 0xFFFFFFFFu));
  }

  std::string text(const toml::node& n, const std::string& where) const {
    if (!n.is_string()) fail(where + " must be a string");
    return *n.value<std::string>();
  }

  // A path relative to the configuration file's folder.
  std::string path(const std::string& p) const {
    const fs::path given(p);
    if (given.is_absolute()) return p;
    // With the configuration in /etc/sim/a.toml, "../d.so" becomes /etc/d.so. If the file name is
    // itself relative, it is completed from the current directory first.
    return (fs::absolute(fs::path(file_)).parent_path() / given).lexically_normal().string();
  }

  CardConfig card(const toml::table& t, std::size_t index) const {
    const std::string where = "[[card]] " + std::to_string(index);
    onlyKeys(t, where,
             {"model", "serial", "held", "design", "design_arg", "clocks_per_call", "output_words",
              "settings"});
    CardConfig c;
    // Cards without a serial number get different ones by position: card 0 has 1000, card 2 has
    // 1002. An explicit serial replaces this and is not compared with those of other cards.
    c.serial = 1000 + static_cast<std::uint32_t>(index);
    if (const auto* n = t.get("model")) c.model = word(*n, where + " model");
    if (const auto* n = t.get("serial")) c.serial = word(*n, where + " serial");
    if (const auto* n = t.get("held")) {
      if (!n->is_boolean()) fail(where + " held must be true or false");
      c.held = *n->value<bool>();
    }
    if (const auto* n = t.get("design")) {
      c.design = text(*n, where + " design");
      if (c.design.empty()) fail(where + " design must not be empty");
      // The two built-in names are kept as they are, and anything else is taken as a path. A
      // library file that is really called adder can be given as "./adder".
      if (c.design != "adder" && c.design != "constant") c.design = path(c.design);
    }
    if (const auto* n = t.get("design_arg")) c.designArg = text(*n, where + " design_arg");
    if (const auto* n = t.get("clocks_per_call"))
      c.clocksPerCall = word(*n, where + " clocks_per_call");
    if (const auto* n = t.get("output_words")) {
      const auto* a = n->as_array();
      if (!a) fail(where + " output_words must be an array of words");
      for (const auto& w : *a) c.outputWords.push_back(word(w, where + " output_words entry"));
    }
    if (const auto* n = t.get("settings")) c.settings = settings(*n, where + " settings");
    return c;
  }

  // A settings table's values as text; tables and arrays are refused.
  std::vector<std::pair<std::string, std::string>> settings(const toml::node& n,
                                                            const std::string& where) const {
    const auto* t = n.as_table();
    if (!t) fail(where + " must be a table ([card.settings])");
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, value] : *t) {
      const std::string name(key.str());
      std::string text;
      // The value's own TOML type picks the branch, with no conversion between types: the string
      // "12" and the integer 12 both end up as the text 12.
      if (const auto* s = value.as_string()) {
        text = s->get();
      } else if (const auto* b = value.as_boolean()) {
        text = b->get() ? "true" : "false";
      } else if (const auto* i = value.as_integer()) {
        text = std::to_string(i->get());
      } else if (const auto* f = value.as_floating_point()) {
        char buffer[32];
        // Seventeen significant digits are enough to get the same double back, though 0.1 is then
        // written as 0.10000000000000001. The longest result, with sign and exponent, fits the
        // buffer.
        std::snprintf(buffer, sizeof buffer, "%.17g", f->get());
        text = buffer;
      } else {
        // Dates and times end up here too, besides tables and arrays.
        fail(where + " " + name + " must be a string, number or boolean");
      }
      out.emplace_back(name, text);
    }
    return out;
  }

  FaultConfig fault(const toml::table& t, std::size_t index) const {
    const std::string where = "[[fault]] " + std::to_string(index);
    onlyKeys(t, where, {"function", "call", "count", "status", "text"});
    FaultConfig f;
    const auto* fn = t.get("function");
    if (!fn) fail(where + " needs function");
    f.function = text(*fn, where + " function");
    bool known = false;
    for (const char* name : kFunctions) known = known || f.function == name;
    if (!known)
      fail(where + " function '" + f.function + "' is not a driver function that can fail");
    // The largest integer TOML can hold here, so call and count are in effect limited only to not
    // being negative.
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (const auto* n = t.get("call")) f.call = unsignedValue(*n, where + " call", max);
    // Tested outside the lookup because the default of 1 passes anyway; only an explicit 0 is
    // refused. For count, 0 is valid and means no limit.
    if (f.call == 0) fail(where + " call counts from 1");
    if (const auto* n = t.get("count")) f.count = unsignedValue(*n, where + " count", max);
    const auto* st = t.get("status");
    if (!st) fail(where + " needs status");
    f.status = word(*st, where + " status");
    // A fault with the success status would not be a failure to the caller, so it is refused. The
    // key has no default and must be given.
    if (f.status == VELKOR2_SUCCESS) fail(where + " status must not be 0 (success)");
    if (const auto* n = t.get("text")) f.text = text(*n, where + " text");
    return f;
  }

  Config read() const {
    toml::table root;
    try {
      root = toml::parse_file(file_);
    } catch (const toml::parse_error& e) {
      // Turns the library's exception into a ConfigError, so callers have one type to catch. A
      // file that cannot be opened comes this way as well.
      fail(std::string(e.description()) + " at line " + std::to_string(e.source().begin.line));
    }
    onlyKeys(root, "the top level", {"log", "card", "fault"});
    Config config;
    if (const auto* n = root.get("log")) {
      const std::string p = text(*n, "log");
      // An empty text must not go through path(), which would turn it into the folder itself and
      // so request a log there.
      if (!p.empty()) config.logPath = path(p);
    }
    if (const auto* n = root.get("card")) {
      // A single [card] table is not an array and is refused, even if only one card is wanted.
      const auto* cards = n->as_array();
      if (!cards) fail("card must be an array of tables ([[card]])");
      for (std::size_t i = 0; i < cards->size(); ++i) {
        const auto* t = (*cards)[i].as_table();
        // An array of plain values, such as card = [1], gets past the array check and is caught
        // here.
        if (!t) fail("card must be an array of tables ([[card]])");
        config.cards.push_back(card(*t, i));
      }
    }
    // The limit of 1024 matches the ten index bits in a card handle, so that each card's index
    // fits without being cut.
    if (config.cards.size() > kMaxCards) fail("at most " + std::to_string(kMaxCards) + " cards");
    // Also reached with an empty array, card = []. Faults are still read afterwards and apply to
    // the default card.
    if (config.cards.empty()) {
      config.cards.push_back(defaultConfig().cards.front());
      config.warnings.push_back("configuration " + file_ +
                                " has no [[card]] table: using one card of model " +
                                std::to_string(kDefaultModel) + " with the adder design");
    }
    if (const auto* n = root.get("fault")) {
      const auto* faults = n->as_array();
      if (!faults) fail("fault must be an array of tables ([[fault]])");
      for (std::size_t i = 0; i < faults->size(); ++i) {
        const auto* t = (*faults)[i].as_table();
        if (!t) fail("fault must be an array of tables ([[fault]])");
        config.faults.push_back(fault(*t, i));
      }
    }
    return config;
  }

 private:
  std::string file_;
};

}  // namespace

Config defaultConfig() {
  Config config;
  CardConfig card;
  // Set here because the struct's own default is 0; 1000 is what card 0 gets from a file without a
  // serial. The other settings are the struct's defaults.
  card.serial = 1000;
  config.cards.push_back(card);
  return config;
}

Config readConfig(const std::string& path) {
  return Reader(path).read();
}

}  // namespace velkorsim

// Build-time tool: reads the seven board data files, checks them and writes the
// constant catalogue tables as C++ source.
//
//   catalogue_gen <output.cpp> <board0.toml> ... <board6.toml>
//   catalogue_gen --markdown <output.md> <board0.toml> ... <board6.toml>
//
// The second form writes the same data as the board tables of docs/boards.md.
// Any fault in a data file is reported with the file, line and row, and the
// tool exits with status 1 without writing the output.

#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kBoardCount = 7;
constexpr std::size_t kMaxNameLength = 127;
constexpr std::size_t kMaxPinLength = 15;

struct Row {
  std::string name;
  std::string direction;  // enumerator name
  long long width = 0;
  long long low = 0;
  std::vector<std::string> pins;
  uint32_t line = 0;      // where the row starts in its file
  std::string dir{};      // as written: in, out, tri or bidir
  bool fixed = false;     // pins fixed by the board documentation
  std::string aliasOf{};  // the row whose lowest bits this row sits on
};

// What the documentation shows of [package].
struct PackageText {
  std::string name;
  std::vector<std::string> rows;  // in file order
  long long columns = 0;
  std::vector<std::string> padSites;
};

struct Board {
  std::vector<Row> memory;
  std::vector<Row> host;
  std::vector<std::string> internal;
  PackageText package;
  bool memoryUnplaced = false;
  bool hostUnplaced = false;
};

struct Package {
  std::set<std::string> rows;
  long long columns = 0;
  std::set<std::string> padSites;
};

// Thrown with a complete message; caught in main.
struct DataError {
  std::string message;
};

class BoardReader {
 public:
  BoardReader(std::string path, int index) : path_(std::move(path)), index_(index) {}

  Board read() {
    toml::table doc;
    try {
      doc = toml::parse_file(path_);
    } catch (const toml::parse_error& e) {
      std::ostringstream msg;
      msg << path_ << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
          << e.description();
      throw DataError{msg.str()};
    }

    checkKeys(doc, {"board", "unplaced", "internal", "package", "memory", "host"}, "");
    auto board = doc["board"].value<long long>();
    if (!board) fail(doc, "missing integer key 'board'");
    if (*board != index_) {
      fail(*doc.get("board"), "board = " + std::to_string(*board) +
                                  " but this file is given as board " + std::to_string(index_));
    }
    readUnplaced(doc);
    readPackage(doc);

    Board out;
    out.memory = readRows(doc, "memory");
    out.host = readRows(doc, "host");
    out.internal = readInternal(doc);
    out.package = packageText_;
    out.memoryUnplaced = unplaced_.count("memory") != 0;
    out.hostUnplaced = unplaced_.count("host") != 0;
    checkNames(out);
    checkBalls(out);
    return out;
  }

 private:
  [[noreturn]] void fail(const toml::node& at, const std::string& what) const {
    std::ostringstream msg;
    msg << path_;
    if (at.source().begin.line != 0) msg << ":" << at.source().begin.line;
    msg << ": " << what;
    throw DataError{msg.str()};
  }

  static std::string rowLabel(std::string_view table, std::size_t position,
                              const std::string& name) {
    std::string label = std::string(table) + " row " + std::to_string(position);
    if (!name.empty()) label += " (" + name + ")";
    return label;
  }

  void checkKeys(const toml::table& t, std::initializer_list<std::string_view> allowed,
                 const std::string& where) const {
    for (const auto& [key, value] : t) {
      bool known = false;
      for (auto a : allowed) known = known || key.str() == a;
      if (!known) {
        fail(value, (where.empty() ? std::string() : where + ": ") + "unknown key '" +
                        std::string(key.str()) + "'");
      }
    }
  }

  void readUnplaced(const toml::table& doc) {
    const toml::node* node = doc.get("unplaced");
    if (node == nullptr) return;
    const toml::array* list = node->as_array();
    if (list == nullptr) fail(*node, "'unplaced' must be a list of table names");
    for (const auto& item : *list) {
      auto name = item.value<std::string>();
      if (!name || (*name != "memory" && *name != "host")) {
        fail(item, "'unplaced' entries must be \"memory\" or \"host\"");
      }
      unplaced_.insert(*name);
    }
  }

  void readPackage(const toml::table& doc) {
    const toml::node* node = doc.get("package");
    if (node == nullptr || !node->is_table()) fail(doc, "missing [package] table");
    const toml::table& pkg = *node->as_table();
    checkKeys(pkg, {"name", "rows", "columns", "pad_sites"}, "[package]");
    if (!pkg["name"].is_string()) fail(pkg, "[package]: missing string key 'name'");
    packageText_.name = *pkg["name"].value<std::string>();
    const toml::array* rows = pkg["rows"].as_array();
    if (rows == nullptr || rows->empty()) fail(pkg, "[package]: missing list 'rows'");
    for (const auto& r : *rows) {
      auto letters = r.value<std::string>();
      if (!letters || letters->empty() ||
          letters->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
        fail(r, "[package]: row names must be upper-case letters");
      }
      package_.rows.insert(*letters);
      packageText_.rows.push_back(*letters);
    }
    auto columns = pkg["columns"].value<long long>();
    if (!columns || *columns < 1) fail(pkg, "[package]: 'columns' must be a positive integer");
    package_.columns = *columns;
    packageText_.columns = *columns;
    if (const toml::node* sites = pkg.get("pad_sites")) {
      if (!sites->is_array()) fail(*sites, "[package]: 'pad_sites' must be a list");
      for (const auto& s : *sites->as_array()) {
        auto prefix = s.value<std::string>();
        if (!prefix || prefix->empty()) fail(s, "[package]: pad site prefixes must be names");
        package_.padSites.insert(*prefix);
        packageText_.padSites.push_back(*prefix);
      }
    }
  }

  static bool isPinCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  }

  static bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  }

  static bool allDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  }

  // A ball "<row><column>" of the package, or a pad site "<prefix>_X<x>Y<y>".
  bool isPackagePin(const std::string& pin) const {
    std::size_t split = pin.find_first_of("0123456789");
    if (split != std::string::npos && split > 0 && allDigits(std::string_view(pin).substr(split)) &&
        package_.rows.count(pin.substr(0, split)) != 0 && pin[split] != '0') {
      long long column = std::stoll(pin.substr(split));
      return column <= package_.columns;
    }
    std::size_t underscore = pin.find('_');
    if (underscore == std::string::npos ||
        package_.padSites.count(pin.substr(0, underscore)) == 0) {
      return false;
    }
    std::string_view site = std::string_view(pin).substr(underscore + 1);
    if (site.empty() || site[0] != 'X') return false;
    std::size_t y = site.find('Y');
    return y != std::string_view::npos && allDigits(site.substr(1, y - 1)) &&
           allDigits(site.substr(y + 1));
  }

  std::string readName(const toml::table& t, const std::string& label) const {
    auto name = t["name"].value<std::string>();
    if (!name) fail(t, label + ": missing string key 'name'");
    if (name->empty() || name->size() > kMaxNameLength) {
      fail(t, label + ": name must have 1 to " + std::to_string(kMaxNameLength) + " characters");
    }
    for (char c : *name) {
      if (!isNameCharacter(c)) {
        fail(t, label + ": name '" + *name + "' may hold only a-z, 0-9 and _");
      }
    }
    return *name;
  }

  std::vector<Row> readRows(const toml::table& doc, std::string_view table) {
    std::vector<Row> rows;
    const toml::node* node = doc.get(table);
    if (node == nullptr) return rows;
    const toml::array* list = node->as_array();
    if (list == nullptr) fail(*node, "'" + std::string(table) + "' must be an array of tables");
    bool unplaced = unplaced_.count(std::string(table)) != 0;

    for (std::size_t position = 0; position < list->size(); ++position) {
      const toml::node& item = *list->get(position);
      const toml::table* t = item.as_table();
      if (t == nullptr) fail(item, rowLabel(table, position, "") + ": not a table");
      std::string label = rowLabel(table, position, "");
      Row row;
      row.line = t->source().begin.line;
      row.name = readName(*t, label);
      label = rowLabel(table, position, row.name);
      checkKeys(*t, {"name", "dir", "width", "low", "pins", "fixed", "alias_of"}, label);

      auto dir = (*t)["dir"].value<std::string>();
      if (!dir) fail(*t, label + ": missing string key 'dir'");
      static const std::map<std::string, std::string> kDirections = {
          {"in", "DirIn"}, {"out", "DirOut"}, {"tri", "DirTristate"}, {"bidir", "DirBidir"}};
      auto known = kDirections.find(*dir);
      if (known == kDirections.end()) {
        fail(*t, label + ": unknown dir '" + *dir + "' (in, out, tri or bidir)");
      }
      row.direction = known->second;
      row.dir = *dir;

      auto width = (*t)["width"].value<long long>();
      if (!width) fail(*t, label + ": missing integer key 'width'");
      if (*width < 0) fail(*t, label + ": width " + std::to_string(*width) + " is negative");
      row.width = *width;
      if (const toml::node* low = t->get("low")) {
        auto value = low->value<long long>();
        if (!value || *value < 0) fail(*low, label + ": low must be a non-negative integer");
        row.low = *value;
      }
      if (const toml::node* fixed = t->get("fixed"); fixed != nullptr) {
        if (!fixed->is_boolean()) fail(*fixed, label + ": 'fixed' must be true or false");
        row.fixed = *fixed->value<bool>();
      }

      const toml::node* pinsNode = t->get("pins");
      if (pinsNode == nullptr || !pinsNode->is_array()) {
        fail(*t, label + ": missing list 'pins'");
      }
      for (const auto& p : *pinsNode->as_array()) {
        auto pin = p.value<std::string>();
        if (!pin) fail(p, label + ": pins must be strings");
        if (pin->empty() || pin->size() > kMaxPinLength) {
          fail(p, label + ": pin '" + *pin + "' must have 1 to " + std::to_string(kMaxPinLength) +
                      " characters");
        }
        for (char c : *pin) {
          if (!isPinCharacter(c))
            fail(p, label + ": pin '" + *pin + "' has a character other than A-Z, a-z, 0-9, _");
        }
        if (!isPackagePin(*pin)) {
          fail(p, label + ": pin '" + *pin + "' is not a ball or pad site of [package]");
        }
        row.pins.push_back(*pin);
      }
      std::size_t expected = row.width == 0 ? 1 : static_cast<std::size_t>(row.width);
      if (unplaced) {
        if (!row.pins.empty())
          fail(*pinsNode,
               label + ": the " + std::string(table) + " table is unplaced, pins must be empty");
      } else if (row.pins.size() != expected) {
        fail(*pinsNode, label + ": " + std::to_string(row.pins.size()) + " pins for width " +
                            std::to_string(row.width) + ", expected " + std::to_string(expected));
      }

      if (const toml::node* alias = t->get("alias_of")) {
        checkAlias(*alias, rows, row, label);
        row.aliasOf = *alias->value<std::string>();
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // An aliased row sits on the lowest bits of an earlier row of the same table.
  void checkAlias(const toml::node& alias, const std::vector<Row>& earlier, const Row& row,
                  const std::string& label) {
    auto target = alias.value<std::string>();
    if (!target) fail(alias, label + ": 'alias_of' must name an earlier row");
    const Row* base = nullptr;
    for (const Row& r : earlier) {
      if (r.name == *target) base = &r;
    }
    if (base == nullptr) fail(alias, label + ": 'alias_of' names no earlier row '" + *target + "'");
    if (row.pins.size() > base->pins.size() ||
        !std::equal(row.pins.rbegin(), row.pins.rend(), base->pins.rbegin())) {
      fail(alias, label + ": pins must equal the lowest " + std::to_string(row.pins.size()) +
                      " bits of '" + *target + "'");
    }
    aliases_.insert(row.name);
  }

  std::vector<std::string> readInternal(const toml::table& doc) const {
    std::vector<std::string> names;
    const toml::node* node = doc.get("internal");
    if (node == nullptr) return names;
    if (!node->is_array()) fail(*node, "'internal' must be a list of names");
    const toml::array& list = *node->as_array();
    for (std::size_t position = 0; position < list.size(); ++position) {
      auto name = list[position].value<std::string>();
      std::string label = rowLabel("internal", position, name.value_or(""));
      if (!name || name->empty() || name->size() > kMaxNameLength) {
        fail(list[position],
             label + ": must be a name of 1 to " + std::to_string(kMaxNameLength) + " characters");
      }
      for (char c : *name) {
        if (!isNameCharacter(c)) fail(list[position], label + ": may hold only a-z, 0-9 and _");
      }
      names.push_back(*name);
    }
    return names;
  }

  [[noreturn]] void failAt(uint32_t line, const std::string& what) const {
    std::string where = path_;
    if (line != 0) where += ":" + std::to_string(line);
    throw DataError{where + ": " + what};
  }

  // Port selection looks names up across all three tables of a board.
  void checkNames(const Board& board) const {
    std::map<std::string, std::string> seen;
    auto note = [&](const std::string& name, const std::string& label, uint32_t line) {
      auto [it, fresh] = seen.emplace(name, label);
      if (!fresh) failAt(line, label + ": name '" + name + "' already used by " + it->second);
    };
    for (std::size_t i = 0; i < board.memory.size(); ++i) {
      note(board.memory[i].name, rowLabel("memory", i, ""), board.memory[i].line);
    }
    for (std::size_t i = 0; i < board.host.size(); ++i) {
      note(board.host[i].name, rowLabel("host", i, ""), board.host[i].line);
    }
    for (std::size_t i = 0; i < board.internal.size(); ++i) {
      note(board.internal[i], rowLabel("internal", i, ""), 0);
    }
  }

  // Every ball serves one port, apart from the rows declared as aliases.
  void checkBalls(const Board& board) const {
    std::map<std::string, std::string> seen;
    auto walk = [&](const std::vector<Row>& rows, std::string_view table) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (aliases_.count(rows[i].name) != 0) continue;
        std::string label = rowLabel(table, i, rows[i].name);
        for (const std::string& pin : rows[i].pins) {
          auto [it, fresh] = seen.emplace(pin, label);
          if (!fresh)
            failAt(rows[i].line, label + ": pin '" + pin + "' already used by " + it->second);
        }
      }
    };
    walk(board.memory, "memory");
    walk(board.host, "host");
  }

  std::string path_;
  int index_;
  std::set<std::string> unplaced_;
  std::set<std::string> aliases_;
  Package package_;
  PackageText packageText_;
};

std::string joinPins(const std::vector<std::string>& pins) {
  std::string text;
  for (const std::string& pin : pins) {
    if (!text.empty()) text += ' ';
    text += pin;
  }
  return text;
}

void writeTable(std::ostream& out, const std::string& symbol, const std::vector<Row>& rows) {
  out << "const PortRecord " << symbol << "[] = {\n";
  for (const Row& r : rows) {
    out << "    {\"" << r.name << "\", " << r.direction << ", " << r.width << ", " << r.low
        << ", \"" << joinPins(r.pins) << "\"},\n";
  }
  out << "    {\"\", DirIn, 0, 0, \"\"},\n};\n\n";
}

std::string generate(const std::vector<Board>& boards) {
  std::ostringstream out;
  out << "// Generated by catalogue_gen from the board data files; do not edit.\n"
         "#include \"board_catalogue.h\"\n\n"
         "namespace shellgen {\n"
         "namespace {\n\n";
  for (std::size_t b = 0; b < boards.size(); ++b) {
    std::string prefix = "board" + std::to_string(b);
    writeTable(out, prefix + "MemoryPorts", boards[b].memory);
    writeTable(out, prefix + "HostPorts", boards[b].host);
    std::vector<Row> internal;
    for (const std::string& name : boards[b].internal)
      internal.push_back(Row{name, "DirIn", 0, 0, {}});
    writeTable(out, prefix + "InternalSignals", internal);
  }
  out << "}  // namespace\n\n"
         "const BoardTables boardCatalogue[kBoardTypeCount] = {\n";
  for (std::size_t b = 0; b < boards.size(); ++b) {
    std::string prefix = "board" + std::to_string(b);
    out << "    {" << prefix << "MemoryPorts, " << prefix << "HostPorts, " << prefix
        << "InternalSignals},\n";
  }
  out << "};\n\n"
         "}  // namespace shellgen\n";
  return out.str();
}

// ---------------------------------------------------------------------------
// docs/boards.md: the same data as tables for the reader, one section per
// board in output order: package, clocks, host ports, memory banks, internal
// signals. Banks are grouped by name as the wrapper's internal signals name
// them: ra<N>, rd<N>, rc<N> form SSRAM bank r<N>; rows <stem>_... with a
// <stem>_dq row form DDR bank <stem>.

std::string directionText(const std::string& dir) {
  return dir == "tri" ? "tri-state" : dir;
}

std::string bitsText(const Row& r) {
  if (r.width == 0) return "scalar";
  return std::to_string(r.low + r.width - 1) + " downto " + std::to_string(r.low);
}

std::string widthText(const Row& r) {
  return std::to_string(r.width == 0 ? 1 : r.width);
}

std::string pinsText(const Row& r, bool unplaced) {
  if (unplaced) return "none in the data";
  return "`" + joinPins(r.pins) + "`";
}

std::string noteText(const Row& r) {
  std::string note;
  if (r.fixed) note = "fixed";
  if (!r.aliasOf.empty()) {
    if (!note.empty()) note += "; ";
    note += "bits " + std::to_string(r.width - 1) + " downto 0 of `" + r.aliasOf + "`";
  }
  return note;
}

// The bank stem of a memory row or internal signal name, or "".
std::string bankStem(const std::string& name) {
  if (name.size() > 2 && name[0] == 'r' && (name[1] == 'a' || name[1] == 'd' || name[1] == 'c') &&
      name.find_first_not_of("0123456789", 2) == std::string::npos) {
    return "r" + name.substr(2);
  }
  std::size_t underscore = name.find('_');
  return underscore == std::string::npos ? std::string() : name.substr(0, underscore);
}

struct Bank {
  std::string stem;
  bool ssram = false;
  std::vector<std::size_t> rows;  // positions in the memory table
};

std::vector<Bank> memoryBanks(const Board& board) {
  std::vector<Bank> banks;
  std::set<std::string> names;
  for (const Row& r : board.memory) names.insert(r.name);
  for (std::size_t i = 0; i < board.memory.size(); ++i) {
    const std::string stem = bankStem(board.memory[i].name);
    bool ssram = stem.size() > 1 && stem[0] == 'r' &&
                 stem.find_first_not_of("0123456789", 1) == std::string::npos;
    if (stem.empty() || (!ssram && names.count(stem + "_dq") == 0)) continue;
    auto bank =
        std::find_if(banks.begin(), banks.end(), [&](const Bank& b) { return b.stem == stem; });
    if (bank == banks.end()) bank = banks.insert(banks.end(), Bank{stem, ssram, {}});
    bank->rows.push_back(i);
  }
  return banks;
}

bool isClock(const std::string& name) {
  return name.find("clk") != std::string::npos && name.find("_sel") == std::string::npos;
}

std::string nameList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "`" : ", `") + name + "`";
  return text.empty() ? "none" : text;
}

void writeRowTable(std::ostream& out, const std::vector<Row>& rows,
                   const std::vector<std::size_t>& positions, bool unplaced) {
  out << "| # | Port | Direction | Width | Bits | Pins, highest bit first | Note |\n"
         "|---|---|---|---|---|---|---|\n";
  for (std::size_t i : positions) {
    const Row& r = rows[i];
    out << "| " << i << " | `" << r.name << "` | " << directionText(r.dir) << " | " << widthText(r)
        << " | " << bitsText(r) << " | " << pinsText(r, unplaced) << " | " << noteText(r) << " |\n";
  }
  out << "\n";
}

void writeDocumentHeader(std::ostream& out, std::size_t boardCount) {
  out << "# Board tables\n\n"
         "<!-- Generated by catalogue_gen --markdown from shellgen/boards/board*.toml;"
         " do not edit. -->\n\n"
         "What `shellgen` knows of each board type, generated from the board data files\n"
         "`shellgen/boards/board<N>.toml` (edit those, then run\n"
         "`scripts/update-boards-doc.sh`). A design port named like a port below becomes\n"
         "that board port of the wrapper, with its pins; a port named like a\n"
         "wrapper-internal signal connects to the wrapper's own signal.\n\n"
         "- `#` is the row's position in its table, which port selection and the UCF\n"
         "  writer rely on.\n"
         "- Pins are listed highest bit first, one per bit. Only pins marked *fixed*\n"
         "  come from the board documentation; all others are placeholders of the right\n"
         "  form (see [shellgen.md](shellgen.md#board-data-which-pins-are-real)).\n"
         "- Memory banks are grouped by name: `ra<N>`, `rd<N>`, `rc<N>` form SSRAM bank\n"
         "  `r<N>`, and the `<stem>_...` rows with a `<stem>_dq` form DDR bank `<stem>`;\n"
         "  the wrapper's internal signals of a bank carry the same stem.\n"
         "- Clocks are the ports and internal signals with `clk` in their name.\n\n"
         "Board types:";
  for (std::size_t b = 0; b < boardCount; ++b) {
    out << (b == 0 ? " " : ", ") << "[" << b << "](#board-type-" << b << ")";
  }
  out << ".\n\n";
}

void writePackage(std::ostream& out, const Board& board) {
  const PackageText& p = board.package;
  out << "Package `" << p.name << "`: balls of rows " << p.rows.front() << " to " << p.rows.back()
      << " and columns 1 to " << p.columns;
  if (!p.padSites.empty()) {
    out << ", and pad sites";
    for (std::size_t i = 0; i < p.padSites.size(); ++i) {
      out << (i == 0 ? " `" : ", `") << p.padSites[i] << "_X<x>Y<y>`";
    }
  }
  out << ". " << board.host.size() << " host ports, " << board.memory.size() << " memory ports, "
      << board.internal.size() << " wrapper-internal signals.\n\n";
}

void writeClocks(std::ostream& out, const Board& board) {
  out << "### Clocks\n\n"
         "| Port | Table | Direction | Width | Pins, highest bit first |\n"
         "|---|---|---|---|---|\n";
  auto walk = [&](const std::vector<Row>& rows, const char* table, bool unplaced) {
    for (const Row& r : rows) {
      if (!isClock(r.name)) continue;
      out << "| `" << r.name << "` | " << table << " | " << directionText(r.dir) << " | "
          << widthText(r) << " | " << pinsText(r, unplaced) << " |\n";
    }
  };
  walk(board.host, "host", board.hostUnplaced);
  walk(board.memory, "memory", board.memoryUnplaced);
  std::vector<std::string> internal;
  for (const std::string& name : board.internal) {
    if (isClock(name)) internal.push_back(name);
  }
  out << "\nWrapper-internal clocks: " << nameList(internal) << ".\n\n";
}

void writeHostPorts(std::ostream& out, const Board& board) {
  out << "### Host ports\n\n";
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < board.host.size(); ++i) all.push_back(i);
  writeRowTable(out, board.host, all, board.hostUnplaced);
}

void writeMemoryBanks(std::ostream& out, const Board& board) {
  out << "### Memory banks\n\n";
  std::vector<Bank> banks = memoryBanks(board);
  if (banks.empty()) out << "None.\n\n";
  std::set<std::size_t> inBank;
  for (const Bank& bank : banks) {
    out << "#### " << (bank.ssram ? "SSRAM" : "DDR") << " bank `" << bank.stem << "`\n\n";
    writeRowTable(out, board.memory, bank.rows, board.memoryUnplaced);
    std::vector<std::string> internal;
    for (const std::string& name : board.internal) {
      if (bankStem(name) == bank.stem) internal.push_back(name);
    }
    if (!internal.empty()) out << "Its wrapper-internal signals: " << nameList(internal) << ".\n\n";
    inBank.insert(bank.rows.begin(), bank.rows.end());
  }
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < board.memory.size(); ++i) {
    if (inBank.count(i) == 0) others.push_back(i);
  }
  if (!others.empty()) {
    out << "#### Other memory ports\n\n";
    writeRowTable(out, board.memory, others, board.memoryUnplaced);
  }
}

void writeInternalSignals(std::ostream& out, const Board& board) {
  out << "### Wrapper-internal signals\n\n"
         "In table order. A design port of such a name connects to that signal of the\n"
         "wrapper; it gets no pins.\n\n"
      << nameList(board.internal) << "\n\n";
}

std::string generateMarkdown(const std::vector<Board>& boards) {
  std::ostringstream out;
  writeDocumentHeader(out, boards.size());
  for (std::size_t b = 0; b < boards.size(); ++b) {
    out << "## Board type " << b << "\n\n";
    writePackage(out, boards[b]);
    writeClocks(out, boards[b]);
    writeHostPorts(out, boards[b]);
    writeMemoryBanks(out, boards[b]);
    writeInternalSignals(out, boards[b]);
  }
  std::string text = out.str();
  text.pop_back();  // one newline at the end
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  bool markdown = argc > 1 && std::string_view(argv[1]) == "--markdown";
  int first = markdown ? 2 : 1;  // the output file's argument
  if (argc != first + 1 + kBoardCount) {
    std::cerr << "usage: catalogue_gen [--markdown] <output> <board0.toml> ... <board6.toml>\n";
    return 2;
  }
  std::vector<Board> boards;
  try {
    for (int b = 0; b < kBoardCount; ++b) {
      boards.push_back(BoardReader(argv[first + 1 + b], b).read());
    }
  } catch (const DataError& e) {
    std::cerr << "catalogue_gen: " << e.message << "\n";
    return 1;
  }

  std::string text = markdown ? generateMarkdown(boards) : generate(boards);
  std::ofstream file(argv[first], std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    std::cerr << "catalogue_gen: cannot write " << argv[first] << "\n";
    return 1;
  }
  return 0;
}

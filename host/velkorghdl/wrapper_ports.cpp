/*
 * Picks the first entity out of VHDL text by scanning characters instead of parsing the whole
 * language. Comments are stripped first, then a lower-case copy of the same length serves for the
 * keyword search, so a position found in it also fits the text that keeps its case. The port list
 * is cut at its semicolons, and each piece becomes one or more ports. Unreadable input ends in a
 * WrapperError whose message does not name the file.
 */
#include "wrapper_ports.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace velkorghdl {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The text without comments, line breaks as spaces.
std::string withoutComments(const std::string& vhdl) {
  std::string out;
  bool comment = false;
  bool quoted = false;
  for (std::size_t i = 0; i < vhdl.size(); ++i) {
    const char c = vhdl[i];
    // A line end closes both a comment and a string, as neither spans lines in VHDL. The space
    // keeps the words on either side apart.
    if (c == '\n') {
      comment = false;
      quoted = false;
      out += ' ';
    } else if (comment) {
    } else if (c == '"') {
      quoted = !quoted;
      out += c;
    } else if (!quoted && c == '-' && i + 1 < vhdl.size() && vhdl[i + 1] == '-') {
      // Two hyphens inside a string literal do not reach this branch and stay in the text.
      comment = true;
    } else {
      out += c;
    }
  }
  return out;
}

bool isWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Position of the whole word w (lower case) in text (lower case) from pos.
std::size_t findWord(const std::string& text, const std::string& w, std::size_t pos = 0) {
  // A hit inside a longer name is skipped: looking for "port" in "my_port port" rejects position
  // 3, after the underscore, and returns 8.
  for (std::size_t at = text.find(w, pos); at != std::string::npos; at = text.find(w, at + 1)) {
    const bool before = at == 0 || !isWordChar(text[at - 1]);
    const bool after = at + w.size() >= text.size() || !isWordChar(text[at + w.size()]);
    if (before && after) return at;
  }
  return std::string::npos;
}

}  // namespace

const WrapperPort* WrapperEntity::port(const std::string& n) const {
  // Names are compared exactly, so n must be lower case. The pointer refers into ports and lasts
  // only until that vector changes.
  for (const WrapperPort& p : ports)
    if (p.name == n) return &p;
  return nullptr;
}

WrapperEntity parseWrapperEntity(const std::string& vhdl) {
  const std::string text = withoutComments(vhdl);
  const std::string low = lower(text);
  const std::size_t entity = findWord(low, "entity");
  if (entity == std::string::npos) throw WrapperError("declares no entity");
  std::istringstream head(low.substr(entity + 6));
  WrapperEntity e;
  head >> e.name;
  const std::size_t is = findWord(low, "is", entity);
  const std::size_t end = findWord(low, "end", entity);
  std::size_t port = findWord(low, "port", entity);
  if (e.name.empty() || is == std::string::npos) throw WrapperError("has no readable entity");
  // A "port" beyond the first "end" belongs to a later declaration, not to this entity.
  if (port == std::string::npos || (end != std::string::npos && port > end))
    throw WrapperError("entity " + e.name + " has no ports");
  std::size_t open = low.find('(', port);
  if (open == std::string::npos) throw WrapperError("entity " + e.name + ": no port list");
  // Declarations up to the parenthesis that closes the port clause.
  int depth = 0;
  std::string decl;
  std::vector<std::string> decls;
  std::size_t i = open + 1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') ++depth;
    // The depth is tested before it is lowered. In "(63 downto 0))" the first closing parenthesis
    // finds depth 1 and goes on, the second finds 0 and ends the list.
    if (c == ')' && depth-- == 0) break;
    if (c == ';' && depth == 0) {
      decls.push_back(decl);
      decl.clear();
    } else {
      decl += c;
    }
  }
  if (i >= text.size()) throw WrapperError("entity " + e.name + ": the port list is not closed");
  // The last declaration has no semicolon after it, so it is added here. An empty list gives an
  // empty piece, refused below for lack of a colon.
  decls.push_back(decl);
  for (const std::string& d : decls) {
    const std::size_t colon = d.find(':');
    if (colon == std::string::npos)
      throw WrapperError("entity " + e.name + ": port '" + trim(d) + "' has no mode");
    std::istringstream rest(d.substr(colon + 1));
    std::string mode;
    rest >> mode;
    mode = lower(mode);
    // The mode must be written out: "a : std_logic" takes std_logic for the mode and is refused.
    if (mode != "in" && mode != "out" && mode != "inout" && mode != "buffer")
      throw WrapperError("entity " + e.name + ": port '" + trim(d) + "' has no mode");
    std::string type;
    std::getline(rest, type);
    type = trim(type);
    // Defaults are dropped: the test bench declares its own signals.
    if (const std::size_t assign = type.find(":="); assign != std::string::npos)
      type = trim(type.substr(0, assign));
    // Names declared together share mode and type: "a, b : in std_logic" gives two ports.
    std::stringstream names(d.substr(0, colon));
    for (std::string n; std::getline(names, n, ',');)
      if (!trim(n).empty()) e.ports.push_back({lower(trim(n)), mode, type});
  }
  return e;
}

WrapperEntity readWrapperEntity(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw WrapperError("cannot be read");
  std::stringstream s;
  s << in.rdbuf();
  return parseWrapperEntity(s.str());
}

}  // namespace velkorghdl

// A constraint file generated from a recipe of bytes, as editors, scripts and
// other tools write them (quoted or bare names, () or <> indexes, any case,
// statements split over lines or sharing one, CR, LF or CR LF line ends,
// comments, a byte-order mark, NUL bytes, long lines, a missing ';', other
// constraints between), imported for a fixed design on board type 0. The
// property: every NET ... LOC statement either places its bit on exactly
// the ball it names, or yields a warning naming its line.
#ifndef VELKOR_FUZZ_LOCATION_PROPERTY_H
#define VELKOR_FUZZ_LOCATION_PROPERTY_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "entity_reader.h"
#include "location_import.h"
#include "mexhost.h"
#include "port_selection.h"

namespace locationproperty {

using namespace shellgen;

// External user ports of every shape, a tri-state triple, a board port and
// an internal signal.
inline const PortRecord kDesign[] = {
    {"din", DirIn, 8, 0, nullptr},    {"led", DirOut, 4, 4, nullptr},
    {"s", DirOut, 0, 0, nullptr},     {"io_o", DirOut, 3, 0, nullptr},
    {"io_i", DirIn, 3, 0, nullptr},   {"io_t", DirOut, 3, 0, nullptr},
    {"lads_l", DirIn, 0, 0, nullptr}, {"clk", DirIn, 0, 0, nullptr},
};

// The design above, selected on board type 0 into topPortList.
inline void selectDesign(const PortRecord** topPortList) {
  designPortCount = 0;
  for (const PortRecord& port : kDesign) {
    designPortUsed[designPortCount] = 0;
    designPortTable[designPortCount++] = port;
  }
  ssramInUse = ddrInUse = lad32InUse = 0;
  selectTopPorts(0, topPortList);
}

class Recipe {
 public:
  Recipe(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned next(unsigned range) { return at_ < size_ ? data_[at_++] % range : 0; }
  bool done() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Statement {
  std::size_t offset;  // of its NET keyword
  const char* port;    // design port or tri-state port it places; null when it must be warned
  int bit;
  std::string pin;
};

// Line number of offset: CR, LF and CR LF each end a line.
inline int lineAt(const std::string& text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
    }
  }
  return line;
}

inline std::string generate(Recipe& recipe, std::vector<Statement>* statements) {
  static const char* const kGaps[] = {" ", "\t", "\n", "\r", "\r\n", " # note\n", "  \n  "};
  static const char* const kBetween[] = {"",
                                         " ",
                                         "\n",
                                         "\r",
                                         "\r\n",
                                         "(a NUL, below)",
                                         "\n# NET \"s\" LOC = Z9;\n",
                                         "\nNET \"clk\" TNM_NET = \"clk_1\";\n",
                                         "\nTIMESPEC \"TS_1\" = PERIOD \"clk_1\" 8 ns;\n"};
  std::string text;
  if (recipe.next(4) == 0) text += "\xEF\xBB\xBF";
  bool needLineEnd = false;
  while (!recipe.done() && statements->size() < 64) {
    if (!statements->empty()) {
      const unsigned between = recipe.next(9);
      if (between == 5) {
        text.append("\0\n", 2);
      } else if (needLineEnd && between <= 1) {
        text += "\n";
      } else {
        text += kBetween[between];
      }
    }
    auto gap = [&] {
      const unsigned k = recipe.next(9);
      text += k < 7 ? kGaps[k] : k == 7 ? std::string(300, ' ') : std::string(" ");
    };
    Statement statement{text.size(), nullptr, 0, ""};
    text += recipe.next(2) == 0 ? "NET" : "net";
    gap();

    std::string net;
    const char* open = recipe.next(2) == 0 ? "(" : "<";
    const char* close = open[0] == '(' ? ")" : ">";
    switch (recipe.next(8)) {
      case 0:
        statement.port = "din";
        statement.bit = static_cast<int>(recipe.next(8));
        break;
      case 1:
        statement.port = "led";
        statement.bit = 4 + static_cast<int>(recipe.next(4));
        break;
      case 2:
        statement.port = "s";
        break;
      case 3:
        statement.port = "io";
        statement.bit = static_cast<int>(recipe.next(3));
        break;
      case 4:
        net = "nothere";
        break;
      case 5:
        net = "lads_l";
        break;
      case 6:
        net = "din";
        break;
      default:
        net = std::string("din") + open + "9" + close;
        break;
    }
    if (statement.port != nullptr) {
      net = std::strcmp(statement.port, "io") == 0 ? "io_t" : statement.port;
      if (std::strcmp(statement.port, "s") != 0) {
        net += open + std::to_string(statement.bit) + close;
      }
    }
    text += recipe.next(2) == 0 ? "\"" + net + "\"" : net;
    gap();
    text += recipe.next(2) == 0 ? "LOC" : "loc";
    gap();
    text += "=";
    gap();
    const unsigned pinKind = recipe.next(16);
    if (pinKind == 0) {
      text += "\"A1,A2\"";
      statement.port = nullptr;
    } else if (pinKind == 1) {
      text += "\"\"";
      statement.port = nullptr;
    } else {
      statement.pin = pinKind == 2 ? "AG18" : "Z" + std::to_string(recipe.next(40) + 1);
      text += recipe.next(2) == 0 ? "\"" + statement.pin + "\"" : statement.pin;
    }
    needLineEnd = recipe.next(8) == 0;
    if (!needLineEnd) text += ";";
    statements->push_back(statement);
  }
  return text;
}

// The pin the imported location gives the bit, or "" when it has none.
inline std::string placedPin(const char* portName, int bit) {
  const PortRecord* port = nullptr;
  if (std::strcmp(portName, "io") == 0) {
    port = tristateCount > 0 ? &tristateTable[0] : nullptr;
  } else {
    const int index = findDesignPort(portName);
    port = index >= 0 ? &designPortTable[index] : nullptr;
  }
  if (port == nullptr || port->location == nullptr || port->location == kUnplacedLocation) {
    return "";
  }
  const std::string text = port->location;
  if (port->width == 0) return text;
  int token = port->low + port->width - 1 - bit;
  std::size_t start = 0;
  for (; token > 0; --token) {
    start = text.find(' ', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  return text.substr(start, text.find(' ', start) - start);
}

// Generates, imports and checks; on a failure, *failure says what and
// holds the file.
inline bool check(const uint8_t* data, std::size_t size, std::string* failure) {
  Recipe recipe(data, size);
  std::vector<Statement> statements;
  std::string text = generate(recipe, &statements);

  const PortRecord* topPortList[kTopPortListSize];
  selectDesign(topPortList);
  mexhost::takeOutput();
  mexhost::takeWarnings();
  std::FILE* file = fmemopen(text.empty() ? const_cast<char*>(" ") : text.data(),
                             text.empty() ? 1 : text.size(), "r");
  if (file == nullptr) return true;
  char detail[256];
  const ImportResult result = importLocations(file, "d_cw.xcf", 0, detail, sizeof detail);
  std::fclose(file);
  const std::vector<std::string> warnings = mexhost::takeWarnings();
  mexhost::takeOutput();
  if (result != ImportOk) {
    *failure = "import failed: " + std::string(detail) + "\n" + text;
    return false;
  }
  for (const Statement& statement : statements) {
    const int line = lineAt(text, statement.offset);
    const std::string prefix = "d_cw.xcf line " + std::to_string(line) + ": ";
    bool warned = false;
    for (const std::string& warning : warnings) warned = warned || warning.rfind(prefix, 0) == 0;
    if (warned) continue;
    if (statement.port == nullptr) {
      *failure = "no warning for line " + std::to_string(line) + "\n" + text;
      return false;
    }
    const std::string pin = placedPin(statement.port, statement.bit);
    if (pin != statement.pin) {
      *failure = "line " + std::to_string(line) + " places " + statement.port + " bit " +
                 std::to_string(statement.bit) + " on \"" + pin + "\", not on " + statement.pin +
                 ", without a warning\n" + text;
      return false;
    }
  }
  return true;
}

}  // namespace locationproperty

#endif

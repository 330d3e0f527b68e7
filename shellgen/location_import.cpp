#include "location_import.h"

#include <strings.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "entity_reader.h"
#include "input_file.h"
#include "mex.h"
#include "port_selection.h"

namespace shellgen {

char locationPool[kLocationPoolSize];
int locationPoolLength = 0;
const char kUnplacedLocation[] = "Not Set";

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* skipBlanks(const char* p) {
  while (isBlank(*p)) ++p;
  return p;
}

// An unquoted word ends at white space or at a constraint separator.
const char* wordEnd(const char* p) {
  while (*p != '\0' && !isBlank(*p) && *p != ';' && *p != '|' && *p != '#' && *p != '"') ++p;
  return p;
}

// A quoted or unquoted field at p; null when a quote is not closed.
const char* readField(const char* p, const char** text, std::size_t* length) {
  if (*p == '"') {
    const char* close = std::strchr(p + 1, '"');
    if (close == nullptr) return nullptr;
    *text = p + 1;
    *length = static_cast<std::size_t>(close - (p + 1));
    return close + 1;
  }
  const char* end = wordEnd(p);
  *text = p;
  *length = static_cast<std::size_t>(end - p);
  return end;
}

// One pin for one bit of a port, as the file gives it.
struct Assignment {
  PortRecord* port;
  int bit;
  int line;
  char pin[kMaxPinNameLength + 1];
};

constexpr int kAssignmentCapacity = kLocationPoolSize / 2;  // a pin and its separator at least
Assignment assignments[kAssignmentCapacity];

class Importer {
 public:
  Importer(const char* fileName, char* detail, std::size_t detailSize)
      : fileName_(fileName), detail_(detail), detailSize_(detailSize) {}

  ImportResult line(const char* text, int number) {
    LocFields fields;
    switch (parseLocLine(text, &fields)) {
      case LocLineOther:
        return ImportOk;
      case LocLineUnterminated:
        warn(number, "unterminated quote in a NET constraint");
        return ImportOk;
      case LocLineNotOnePin:
        warn(number, "the LOC value is not a single pin");
        return ImportOk;
      case LocLineLoc:
        break;
    }
    if (fields.valueLength > kMaxPinNameLength) {
      setDetail(fields.value, fields.valueLength);
      return ImportPinTooLong;
    }

    char net[kPortNameSize];
    if (fields.netLength >= sizeof net) {
      warn(number, "the design has no port named %.*s", static_cast<int>(fields.netLength),
           fields.net);
      return ImportOk;
    }
    std::memcpy(net, fields.net, fields.netLength);
    net[fields.netLength] = '\0';
    char written[kPortNameSize];
    std::memcpy(written, net, sizeof written);

    // NET "x(N)" and NET "x<N>" name bit N.
    int bit = -1;
    const std::size_t length = fields.netLength;
    if (length > 0 && (net[length - 1] == ')' || net[length - 1] == '>')) {
      char* open = std::strrchr(net, net[length - 1] == ')' ? '(' : '<');
      long value = 0;
      bool digits = open != nullptr && open + 1 < net + length - 1;
      for (const char* p = open != nullptr ? open + 1 : net; digits && p < net + length - 1; ++p) {
        digits = *p >= '0' && *p <= '9' && value < 100000000;
        value = value * 10 + (*p - '0');
      }
      if (!digits) {
        warn(number, "cannot read the bit index of %s", net);
        return ImportOk;
      }
      *open = '\0';
      bit = static_cast<int>(value);
    }

    if (net[0] == '\0') {
      warn(number, "the LOC constraint names no net");
      return ImportOk;
    }
    PortRecord* port = findPort(net, number);
    if (port == nullptr) return ImportOk;
    if (port->width == 0) {
      if (bit >= 0) {
        warn(number, "%s is std_logic and has no bit %d", port->name, bit);
        return ImportOk;
      }
      bit = 0;
    } else if (bit < 0) {
      warn(number, "%s is a vector; the line names no bit of it", port->name);
      return ImportOk;
    } else if (bit < port->low || bit > port->low + port->width - 1) {
      warn(number, "bit %d is outside %s(%d downto %d)", bit, port->name,
           port->low + port->width - 1, port->low);
      return ImportOk;
    }
    for (int i = 0; i < count_; ++i) {
      if (assignments[i].port == port && assignments[i].bit == bit) {
        warn(number, "%s is already placed by line %d", written, assignments[i].line);
        return ImportOk;
      }
    }
    if (count_ == kAssignmentCapacity) {
      setDetail(port->name, std::strlen(port->name));
      return ImportPoolFull;
    }
    Assignment& a = assignments[count_++];
    a.port = port;
    a.bit = bit;
    a.line = number;
    std::memcpy(a.pin, fields.value, fields.valueLength);
    a.pin[fields.valueLength] = '\0';
    return ImportOk;
  }

  // Writes each placed port's location text into the pool: one pin a bit,
  // highest bit first, an empty token for a bit the file left unplaced.
  ImportResult finish() {
    for (int i = 0; i < count_; ++i) {
      PortRecord* port = assignments[i].port;
      bool done = false;
      for (int j = 0; j < i && !done; ++j) done = assignments[j].port == port;
      if (done) continue;

      const int bits = port->width == 0 ? 1 : port->width;
      std::size_t size = static_cast<std::size_t>(bits);  // separators and the NUL
      for (int j = i; j < count_; ++j) {
        if (assignments[j].port == port) size += std::strlen(assignments[j].pin);
      }
      if (static_cast<std::size_t>(kLocationPoolSize - locationPoolLength) < size) {
        setDetail(port->name, std::strlen(port->name));
        return ImportPoolFull;
      }
      char* text = &locationPool[locationPoolLength];
      char* out = text;
      for (int n = bits - 1; n >= 0; --n) {
        const int bit = port->width == 0 ? 0 : port->low + n;
        for (int j = i; j < count_; ++j) {
          if (assignments[j].port != port || assignments[j].bit != bit) continue;
          const std::size_t pinLength = std::strlen(assignments[j].pin);
          std::memcpy(out, assignments[j].pin, pinLength);
          out += pinLength;
          break;
        }
        if (n > 0) *out++ = ' ';
      }
      *out++ = '\0';
      locationPoolLength += static_cast<int>(out - text);
      port->location = text;
    }
    return ImportOk;
  }

 private:
  // The wrapper port that a net of the file names, or null after a warning.
  PortRecord* findPort(const char* net, int number) {
    const std::size_t length = std::strlen(net);
    if (length > 2 && std::strcmp(net + length - 2, "_t") == 0) {
      char stem[kPortNameSize];
      std::memcpy(stem, net, length - 2);
      stem[length - 2] = '\0';
      const int tristate = findTristatePort(stem);
      if (tristate >= 0) return &tristateTable[tristate];
    }
    const int index = findDesignPort(net);
    if (index < 0) {
      warn(number, "the design has no port named %s", net);
      return nullptr;
    }
    switch (designPortUsed[index]) {
      case ClaimBoardPort:
        warn(number, "%s is a board port; the board's pins are used", net);
        return nullptr;
      case ClaimInternalSignal:
        warn(number, "%s is a signal inside the wrapper and has no pins", net);
        return nullptr;
      case ClaimTristate:
        warn(number, "%s is part of a tri-state port, which takes its pins from its _t port",
             net);
        return nullptr;
      default:
        return &designPortTable[index];
    }
  }

  [[gnu::format(printf, 3, 4)]] void warn(int number, const char* format, ...) {
    char reason[384];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    char message[512];
    std::snprintf(message, sizeof message, "%s line %d: %s", fileName_, number, reason);
    mexWarnMsgTxt(message);
  }

  void setDetail(const char* text, std::size_t length) {
    if (detail_ == nullptr || detailSize_ == 0) return;
    const std::size_t n = length < detailSize_ - 1 ? length : detailSize_ - 1;
    std::memcpy(detail_, text, n);
    detail_[n] = '\0';
  }

  const char* fileName_;
  char* detail_;
  std::size_t detailSize_;
  int count_ = 0;
};

}  // namespace

LocLine parseLocLine(const char* line, LocFields* fields) {
  const char* p = skipBlanks(line);
  if (strncasecmp(p, "NET", 3) != 0 || !(isBlank(p[3]) || p[3] == '"')) return LocLineOther;
  p = skipBlanks(p + 3);
  p = readField(p, &fields->net, &fields->netLength);
  if (p == nullptr) return LocLineUnterminated;

  // Constraints separated by '|', up to ';' or a comment.
  for (;;) {
    p = skipBlanks(p);
    if (*p == '|') p = skipBlanks(p + 1);
    if (*p == '\0' || *p == ';' || *p == '#') return LocLineOther;
    const char* keyword = p;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || *p == '_') ++p;
    const bool loc = p - keyword == 3 && strncasecmp(keyword, "LOC", 3) == 0;
    p = skipBlanks(p);
    if (loc && *p == '=') {
      p = readField(skipBlanks(p + 1), &fields->value, &fields->valueLength);
      if (p == nullptr) return LocLineUnterminated;
      if (fields->valueLength == 0) return LocLineNotOnePin;
      for (std::size_t i = 0; i < fields->valueLength; ++i) {
        if (isBlank(fields->value[i]) || fields->value[i] == ',') return LocLineNotOnePin;
      }
      return LocLineLoc;
    }
    // Skip this constraint, quotes included.
    while (*p != '\0' && *p != '|' && *p != ';') {
      if (*p == '"') {
        p = std::strchr(p + 1, '"');
        if (p == nullptr) return LocLineOther;
      }
      ++p;
    }
  }
}

int findDesignPort(const char* name) {
  for (int i = 0; i < designPortCount; ++i) {
    if (std::strcmp(designPortTable[i].name, name) == 0) return i;
  }
  return -1;
}

int findTristatePort(const char* name) {
  for (int i = 0; i < tristateCount; ++i) {
    if (std::strcmp(tristateTable[i].name, name) == 0) return i;
  }
  return -1;
}

ImportResult importLocations(std::FILE* file, const char* fileName, char* detail,
                             std::size_t detailSize) {
  Importer importer(fileName, detail, detailSize);
  char line[kLineBufferSize];
  int number = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    ++number;
    const std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] != '\n') {
      // The rest of an overlong line is not a line of its own.
      int c;
      while ((c = std::getc(file)) != EOF && c != '\n') {
      }
    }
    const ImportResult result = importer.line(line, number);
    if (result != ImportOk) return result;
  }
  return importer.finish();
}

ImportResult importLocationsFile(const char* entityName, char* detail, std::size_t detailSize) {
  char path[kLineBufferSize];
  std::snprintf(path, sizeof path, "%s_cw.xcf", entityName);
  std::FILE* file = nullptr;
  int error = 0;
  switch (openInputFile(path, &file, &error)) {
    case InputOpened:
      break;
    case InputMissing:
      return ImportOk;
    case InputNotRegular:
      return ImportNotRegular;
    case InputFailed:
      std::snprintf(detail, detailSize, "%s", std::strerror(error));
      return ImportUnreadable;
  }
  ImportResult result = importLocations(file, path, detail, detailSize);
  if (result == ImportOk && std::ferror(file)) {
    std::snprintf(detail, detailSize, "%s", std::strerror(errno != 0 ? errno : EIO));
    result = ImportUnreadable;
  }
  std::fclose(file);
  return result;
}

}  // namespace shellgen

/*
 * Turns the LOC constraints of a text into location strings on the design's port records. Tokens
 * splits the characters into tokens, Statements groups those into one classified LocFields per
 * statement, and Importer checks each against the port tables and records the accepted ones in
 * assignments. No port changes until finish runs after the last statement; it packs the pins of
 * each port into locationPool and points the record there. The port tables and designPortUsed must
 * therefore be filled before an import. A statement that cannot be used is dropped, while a result
 * other than ImportOk ends the import.
 */
#include "location_import.h"

#include <strings.h>

#include <cstdarg>
#include <cstring>
#include <initializer_list>

#include "board_catalogue.h"
#include "input_file.h"
#include "mex.h"
#include "port_selection.h"

namespace shellgen {

// Port records point straight into this array, so a text in it must stay unchanged for as long as
// its record is in use.
char locationPool[kLocationPoolSize + kUnplacedBitRoom];
int locationPoolLength = 0;
const char kUnplacedLocation[] = "Not Set";

namespace {

enum TokenKind { TokEnd, TokWord, TokQuoted, TokEquals, TokBar, TokSemicolon };

// One token of the input. text keeps the first 159 characters while length counts on, so a length
// above 159 shows that text was cut.
struct Token {
  TokenKind kind = TokEnd;
  char text[kLocFieldSize] = "";
  std::size_t length = 0;  // may exceed what text holds
  bool unterminated = false;
  bool startsLine = false;  // nothing but blanks before it on its line
  int line = 0;

  void append(int c) {
    if (length + 1 < sizeof text) {
      text[length] = static_cast<char>(c);
      text[length + 1] = '\0';
    }
    ++length;
  }
};

// NUL counts as a blank: a stray NUL byte hides nothing after it.
bool isBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\0' || c == '\f' || c == '\v';
}

bool isWordCharacter(int c) {
  return c != EOF && !isBlank(c) && c != ';' && c != '|' && c != '#' && c != '"' && c != '=';
}

// Splits a constraint file into UCF tokens. CR, LF and CR LF all read as one
// '\n'; comments and a leading byte-order mark are dropped.
class Tokens {
 public:
  // Looks for the three mark bytes and gives back what does not match. pending_ is a stack, so the
  // bytes go in last first: for EF 41, the 41 is pushed and then EF, and EF is read again first.
  Tokens(std::FILE* file, const char* text) : file_(file), text_(text) {
    static const int kBom[] = {0xEF, 0xBB, 0xBF};
    int read[3];
    int n = 0;
    while (n < 3 && (read[n] = raw()) == kBom[n]) ++n;
    if (n == 3) return;
    // Not a mark: what was read is the start of the text, read[n] included.
    for (int k = n; k >= 0; --k) {
      if (read[k] != EOF) pushBack(read[k]);
    }
  }

  // Skips blanks and comments, then reads one token. A '#' starts a comment only here or right
  // after a word; inside quotes it is plain text.
  Token next() {
    Token token;
    int c;
    for (;;) {
      c = take();
      if (c == '#') {
        while (peek() != '\n' && peek() != EOF) take();
        continue;
      }
      if (c == EOF || !isBlank(c)) break;
    }
    // The first character is already taken, but it is no line end, so line_ is still the line on
    // which the token starts.
    token.line = line_;
    token.startsLine = lineStart_;
    lineStart_ = false;
    switch (c) {
      case EOF:
        break;
      case ';':
        token.kind = TokSemicolon;
        break;
      case '|':
        token.kind = TokBar;
        break;
      case '=':
        token.kind = TokEquals;
        break;
      case '"':
        // A quoted text ends at its closing quote, or unterminated at the end of its line.
        token.kind = TokQuoted;
        for (;;) {
          // The line end is only peeked at, not taken. The following call then consumes it and
          // sets lineStart_, so a NET on the next line still starts its own statement after a
          // broken quote.
          c = peek();
          if (c == EOF || c == '\n') {
            token.unterminated = true;
            break;
          }
          take();
          if (c == '"') break;
          token.append(c);
        }
        break;
      default:
        token.kind = TokWord;
        token.append(c);
        while (isWordCharacter(peek())) token.append(take());
        break;
    }
    return token;
  }

 private:
  int raw() {
    if (file_ != nullptr) return std::getc(file_);
    if (*text_ == '\0') return EOF;
    // The cast keeps bytes from 0x80 up positive, as getc returns them; otherwise 0xEF would not
    // equal the mark byte and 0xFF could pass for EOF.
    return static_cast<unsigned char>(*text_++);
  }
  void pushBack(int c) { pending_[pendingCount_++] = c; }
  int rawPending() { return pendingCount_ > 0 ? pending_[--pendingCount_] : raw(); }

  int peek() {
    if (!havePeek_) {
      peek_ = rawPending();
      // A CR needs one character of lookahead: a following LF belongs to the same line end and is
      // swallowed, anything else is given back. CR CR LF thus counts as two line ends.
      if (peek_ == '\r') {
        const int after = rawPending();
        if (after != '\n' && after != EOF) pushBack(after);
        peek_ = '\n';
      }
      havePeek_ = true;
    }
    return peek_;
  }
  // The line count moves only when a line end is consumed, so peeking at one leaves line_ and
  // lineStart_ unchanged.
  int take() {
    const int c = peek();
    havePeek_ = false;
    if (c == '\n') {
      ++line_;
      lineStart_ = true;
    }
    return c;
  }

  std::FILE* file_;        // the input, or null for text_
  const char* text_;       // the input as a string
  int pending_[4] = {};    // characters given back, the last one read first
  int pendingCount_ = 0;   // of pending_
  int peek_ = EOF;         // the next character, line ends as '\n'
  bool havePeek_ = false;  // peek_ holds it
  int line_ = 1;           // line of the next character
  bool lineStart_ = true;  // only blanks read since the last line end
};

// Keywords match in either case but never when quoted, so a net called "NET" or "LOC" in quotes is
// not taken for one.
bool isKeyword(const Token& token, const char* word) {
  return token.kind == TokWord && strcasecmp(token.text, word) == 0;
}

// Copies the full 160-byte buffer with its NUL, so text must have room for kLocFieldSize bytes.
// length is the uncut length.
void copyField(const Token& token, char* text, std::size_t* length) {
  std::memcpy(text, token.text, sizeof token.text);
  *length = token.length;
}

// A pin is one site name: printable, without blanks or commas.
bool isOnePin(const LocFields& fields) {
  // An empty value, such as a pair of quotes with nothing inside, names no pin. For a cut value
  // only the stored characters are checked.
  if (fields.valueLength == 0) return false;
  for (std::size_t i = 0; i < fields.valueLength && i < sizeof fields.value - 1; ++i) {
    const char c = fields.value[i];
    if (c <= ' ' || c > '~' || c == ',') return false;
  }
  return true;
}

// Reads statements: up to ';', up to a line that starts with NET, or up to
// the end of the file.
class Statements {
 public:
  Statements(std::FILE* file, const char* text) : tokens_(file, text) {}

  // False at the end of the input.
  bool next(LocFields* fields, LocLine* kind) {
    // Each token moves this state machine one step. NET "led" LOC = A1 | SLEW = FAST; goes First,
    // Net, Constraint, Equals, Value, AfterValue, Constraint and then SkipConstraint until the
    // ';', leaving net led and value A1.
    enum State { First, Net, Constraint, SkipConstraint, Equals, Value, AfterValue, NotNet };
    Token token = havePending_ ? pending_ : tokens_.next();
    havePending_ = false;
    while (token.kind == TokSemicolon) token = tokens_.next();  // empty statements
    if (token.kind == TokEnd) return false;

    *fields = LocFields{};
    fields->line = token.line;
    State state = First;
    bool loc = false;
    bool unterminated = false;
    bool notOnePin = false;
    for (bool first = true;; first = false, token = tokens_.next()) {
      if (token.kind == TokEnd) break;
      if (token.kind == TokSemicolon) {
        fields->semicolon = true;
        break;
      }
      // The NET that opens the next statement is kept in pending_ for the following call. first
      // exempts the opening token, which starts a line itself when it comes from pending_; without
      // that, the call would put it back and never get past it.
      if (!first && token.startsLine && isKeyword(token, "NET")) {
        pending_ = token;
        havePending_ = true;
        break;
      }
      if (token.unterminated) unterminated = true;
      switch (state) {
        case First:
          state = isKeyword(token, "NET") ? Net : NotNet;
          break;
        case Net:
          if (token.kind == TokWord || token.kind == TokQuoted) {
            copyField(token, fields->net, &fields->netLength);
            state = Constraint;
            break;
          }
          [[fallthrough]];  // no net name: read the constraint
        case Constraint:
          if (token.kind == TokBar) break;
          state = isKeyword(token, "LOC") ? Equals : SkipConstraint;
          break;
        case SkipConstraint:
          if (token.kind == TokBar) state = Constraint;
          break;
        case Equals:
          if (token.kind == TokEquals) {
            state = Value;
          } else {
            loc = true;  // LOC without "="
            notOnePin = true;
            state = SkipConstraint;
          }
          break;
        case Value:
          if (token.kind == TokWord || token.kind == TokQuoted) {
            // The later value overwrites the earlier one, but the flag keeps the statement from
            // being used, so two LOCs in one statement place nothing.
            if (loc) notOnePin = true;  // a second LOC
            loc = true;
            copyField(token, fields->value, &fields->valueLength);
            state = AfterValue;
          } else {
            loc = true;  // LOC = without a value
            notOnePin = true;
            state = token.kind == TokBar ? Constraint : SkipConstraint;
          }
          break;
        case AfterValue:
          if (token.kind == TokBar) {
            state = Constraint;
          } else {
            notOnePin = true;  // more than one word
          }
          break;
        case NotNet:
          break;
      }
    }
    // The statement stopped in the middle of a LOC, as NET "a" LOC = ; does in state Value.
    // Marking it makes it a warning instead of a statement without LOC.
    if (state == Equals || state == Value) {
      loc = true;  // LOC without "= value"
      notOnePin = true;
    }
    // The order matters: statements that do not begin with NET are ignored whatever they hold, and
    // a broken quote is reported before LOC is considered, since it may have swallowed the rest of
    // the line.
    if (state == First || state == NotNet) {
      *kind = LocLineOther;
    } else if (unterminated) {
      *kind = LocLineUnterminated;
    } else if (!loc) {
      *kind = LocLineOther;
    } else if (notOnePin || !isOnePin(*fields)) {
      *kind = LocLineNotOnePin;
    } else {
      *kind = LocLineLoc;
    }
    return true;
  }

 private:
  Tokens tokens_;
  Token pending_;
  bool havePending_ = false;
};

// One pin for one bit of a port, as the file gives it.
struct Assignment {
  // Points into designPortTable or tristateTable; comparing pointers is how two assignments are
  // found to share a port.
  PortRecord* port;
  // Numbered as in the declaration, from low up to low + width - 1; 0 for a scalar.
  int bit;
  int line;
  char pin[kMaxPinNameLength + 1];
};

constexpr int kAssignmentCapacity = kLocationPoolSize / 2;  // a pin and its separator at least
// Shared by all imports. The entries in use are those below the current Importer's count_, which
// starts at 0, so leftovers of an earlier import are not looked at.
Assignment assignments[kAssignmentCapacity];

// "din(7)", "io_t(3)", "led": a bit as a constraint file names it.
void describeBit(const Assignment& a, char* text, std::size_t size) {
  // The record of a tri-state port holds the bare name, while the file addresses it through its _t
  // net, so the ending is put back for messages.
  const char* ending = a.port->direction == DirTristate ? "_t" : "";
  if (a.port->width == 0) {
    std::snprintf(text, size, "%s%s", a.port->name, ending);
  } else {
    std::snprintf(text, size, "%s%s(%d)", a.port->name, ending, a.bit);
  }
}

// The catalogue port and bit that the board wires to a ball, if any.
bool findBoardBall(int boardType, const char* pin, char* user, std::size_t size) {
  const BoardTables& board = boardCatalogue[boardType];
  // Both tables end at a row with an empty name. A location lists its pins separated by blanks,
  // highest bit first.
  for (const PortRecord* table : {board.hostPortTable, board.memoryPortTable}) {
    for (const PortRecord* row = table; row->name[0] != '\0'; ++row) {
      const char* p = row->location;
      for (int index = 0; p != nullptr && *p != '\0'; ++index) {
        const std::size_t length = std::strcspn(p, " ");
        // Comparing the lengths first keeps A1 from matching the start of A10. Case is ignored.
        if (length == std::strlen(pin) && strncasecmp(p, pin, length) == 0) {
          if (row->width == 0) {
            std::snprintf(user, size, "%s", row->name);
          } else {
            // The first pin belongs to the top bit: with low 2 and width 4, index 0 gives bit 5
            // and index 3 gives bit 2.
            std::snprintf(user, size, "%s(%d)", row->name, row->low + row->width - 1 - index);
          }
          return true;
        }
        p += length;
        while (*p == ' ') ++p;
      }
    }
  }
  return false;
}

// Collects the assignments of one import and then writes them out. statement is called once per
// statement in file order, and finish once after the last.
class Importer {
 public:
  Importer(const char* fileName, int boardType, char* detail, std::size_t detailSize)
      : fileName_(fileName), boardType_(boardType), detail_(detail), detailSize_(detailSize) {}

  // Returns ImportOk for a statement that is merely skipped, so reading goes on. A too long pin or
  // a full pool ends the import before finish, with no port location changed.
  ImportResult statement(const LocFields& fields, LocLine kind) {
    const int number = fields.line;
    switch (kind) {
      case LocLineOther:
        // Another constraint on a net is no concern of the import, but a missing ';' is worth a
        // warning. netLength is 0 for statements that are not about a net, and those stay silent.
        if (!fields.semicolon && fields.netLength > 0) warnNoSemicolon(number);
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
    // Besides giving the warning, this bounds the copy below: at most kPortNameSize - 1 characters
    // and the NUL go into net.
    if (fields.netLength >= kPortNameSize) {
      warn(number, "the design has no port named %.*s", kPortNameSize - 1, fields.net);
      return ImportOk;
    }
    char net[kPortNameSize];
    std::memcpy(net, fields.net, fields.netLength);
    net[fields.netLength] = '\0';
    // splitBitIndex cuts the index off net, so messages use this copy to show the name as the file
    // has it.
    char written[kPortNameSize];
    std::memcpy(written, net, sizeof written);

    int bit = -1;
    if (!splitBitIndex(net, &bit, number)) return ImportOk;
    if (net[0] == '\0') {
      warn(number, "the LOC constraint names no net");
      return ImportOk;
    }
    PortRecord* port = findPort(net, number);
    if (port == nullptr || !checkBit(*port, &bit, number)) return ImportOk;
    // The first placement of a bit wins; a later one is dropped with a warning that names the
    // earlier line.
    for (int i = 0; i < count_; ++i) {
      if (assignments[i].port == port && assignments[i].bit == bit) {
        warn(number, "%s is already placed by line %d", written, assignments[i].line);
        return ImportOk;
      }
    }
    // The extra byte is the pin's separator or the final NUL. Pins of two characters cost 3 bytes
    // each, so 1365 of them fit into 4096.
    const int charge = static_cast<int>(fields.valueLength) + 1;
    if (count_ == kAssignmentCapacity || pinBytes_ + charge > kLocationPoolSize) {
      setDetail(port->name, std::strlen(port->name));
      return ImportPoolFull;
    }
    pinBytes_ += charge;
    Assignment& a = assignments[count_++];
    a.port = port;
    a.bit = bit;
    a.line = number;
    std::memcpy(a.pin, fields.value, fields.valueLength);
    a.pin[fields.valueLength] = '\0';
    // Runs after the entry is stored and only warns: the bit stays on the shared ball.
    warnSharedBall(a, written);
    if (!fields.semicolon) warnNoSemicolon(number);
    return ImportOk;
  }

  // Writes each placed port's location text into the pool: one pin a bit,
  // highest bit first, an empty token for a bit the file left unplaced.
  ImportResult finish() {
    // Handles a port at its first assignment and skips it at later ones. The inner loops can
    // therefore start at i, as no earlier entry belongs to it.
    for (int i = 0; i < count_; ++i) {
      PortRecord* port = assignments[i].port;
      bool done = false;
      for (int j = 0; j < i && !done; ++j) done = assignments[j].port == port;
      if (done) continue;

      const int bits = port->width == 0 ? 1 : port->width;
      // bits - 1 separators and one NUL make exactly bits bytes, to which the pin lengths are
      // added. Four bits with A1 and B2 placed need 4 + 4 = 8.
      std::size_t size = static_cast<std::size_t>(bits);  // separators and the NUL
      for (int j = i; j < count_; ++j) {
        if (assignments[j].port == port) size += std::strlen(assignments[j].pin);
      }
      if (sizeof locationPool - static_cast<std::size_t>(locationPoolLength) < size) {
        setDetail(port->name, std::strlen(port->name));
        return ImportPoolFull;
      }
      char* text = &locationPool[locationPoolLength];
      char* out = text;
      // With bits 3 and 0 of a four-bit port on A1 and B2, this writes A1, three blanks and B2.
      // The separators of unplaced bits must stay, since a pin's position in the text is what ties
      // it to its bit.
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
      // Advances past the NUL, so the next port's text starts right behind this one.
      locationPoolLength += static_cast<int>(out - text);
      port->location = text;
    }
    return ImportOk;
  }

 private:
  // NET "x(N)" and NET "x<N>" name bit N of x; *bit stays -1 without an index.
  bool splitBitIndex(char* net, int* bit, int number) {
    // A name without a closing bracket is left whole. din(7) becomes din with bit 7, while x() and
    // x(3> are refused because no digits or no matching opening bracket is found.
    const std::size_t length = std::strlen(net);
    if (length == 0 || (net[length - 1] != ')' && net[length - 1] != '>')) return true;
    char* open = std::strrchr(net, net[length - 1] == ')' ? '(' : '<');
    long value = 0;
    bool digits = open != nullptr && open + 1 < net + length - 1;
    for (const char* p = open != nullptr ? open + 1 : net; digits && p < net + length - 1; ++p) {
      // The limit is tested before the next digit is added, so the largest accepted index is
      // 999999999, which fits an int.
      digits = *p >= '0' && *p <= '9' && value < 100000000;
      value = value * 10 + (*p - '0');
    }
    if (!digits) {
      warn(number, "cannot read the bit index of %s", net);
      return false;
    }
    *open = '\0';
    *bit = static_cast<int>(value);
    return true;
  }

  // The bit must exist: a scalar has none to name, a vector needs one in range.
  bool checkBit(const PortRecord& port, int* bit, int number) {
    // Width 0 marks a scalar. Its bit is set to 0 so that the duplicate check and finish can treat
    // it like a vector of one bit.
    if (port.width == 0) {
      if (*bit >= 0) {
        warn(number, "%s is std_logic and has no bit %d", port.name, *bit);
        return false;
      }
      *bit = 0;
      return true;
    }
    if (*bit < 0) {
      warn(number, "%s is a vector; the line names no bit of it", port.name);
      return false;
    }
    // For 23 downto 2, low is 2 and width 22, so the top bit is 2 + 22 - 1 = 23 and an index of 24
    // or 1 is refused.
    if (*bit < port.low || *bit > port.low + port.width - 1) {
      warn(number, "bit %d is outside %s(%d downto %d)", *bit, port.name, port.low + port.width - 1,
           port.low);
      return false;
    }
    return true;
  }

  // The wrapper port that a net of the file names, or null after a warning.
  PortRecord* findPort(const char* net, int number) {
    const std::size_t length = std::strlen(net);
    // A net ending in _t is first looked up as a tri-state port under its stem. If there is none,
    // the full name may still be an ordinary port that happens to end that way.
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
    // designPortUsed runs parallel to designPortTable. Only an unclaimed port may take pins from
    // the file.
    switch (designPortUsed[index]) {
      case ClaimBoardPort:
        warn(number, "%s is a board port; the board's pins are used", net);
        return nullptr;
      case ClaimInternalSignal:
        warn(number, "%s is a signal inside the wrapper and has no pins", net);
        return nullptr;
      case ClaimTristate:
        warn(number, "%s is part of a tri-state port, which takes its pins from its _t port", net);
        return nullptr;
      default:
        return &designPortTable[index];
    }
  }

  // A ball carries one bit: another bit of the file, or a port of the board.
  void warnSharedBall(const Assignment& a, const char* written) {
    // The newest entry is a itself, hence count_ - 1. Pins are compared without regard to case,
    // and the first match ends the search, so one statement gives at most one shared-ball warning.
    for (int i = 0; i < count_ - 1; ++i) {
      if (strcasecmp(assignments[i].pin, a.pin) != 0) continue;
      char other[kPortNameSize + 16];
      describeBit(assignments[i], other, sizeof other);
      warn(a.line, "%s is placed on ball %s, which line %d gives to %s", written, a.pin,
           assignments[i].line, other);
      return;
    }
    char user[kPortNameSize + 16];
    if (findBoardBall(boardType_, a.pin, user, sizeof user)) {
      warn(a.line, "%s is placed on ball %s, which the board wires to its port %s", written, a.pin,
           user);
    }
  }

  void warnNoSemicolon(int number) { warn(number, "the NET constraint does not end in ';'"); }

  // The attribute counts the implicit this as argument 1, which makes format the third and the
  // variable arguments start at the fourth.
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

  // length may be the uncut length of a token, so the copy is limited by the caller's buffer and
  // also by the 159 characters that a field really holds.
  void setDetail(const char* text, std::size_t length) {
    if (detail_ == nullptr || detailSize_ == 0) return;
    std::size_t n = length < detailSize_ - 1 ? length : detailSize_ - 1;
    if (n > kLocFieldSize - 1) n = kLocFieldSize - 1;
    std::memcpy(detail_, text, n);
    detail_[n] = '\0';
  }

  const char* fileName_;
  int boardType_;
  char* detail_;
  std::size_t detailSize_;
  int count_ = 0;
  int pinBytes_ = 0;  // room the given pins take in the pool
};

}  // namespace

// Input without a statement, such as blanks or a lone ';', gives LocLineOther and zeroed fields.
LocLine parseLocLine(const char* text, LocFields* fields) {
  Statements statements(nullptr, text);
  LocLine kind = LocLineOther;
  if (!statements.next(fields, &kind)) *fields = LocFields{};
  return kind;
}

int findDesignPort(const char* name) {
  // The comparison is case-sensitive, so a net must be spelled exactly as the port record has it.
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

ImportResult importLocations(std::FILE* file, const char* fileName, int boardType, char* detail,
                             std::size_t detailSize) {
  Importer importer(fileName, boardType, detail, detailSize);
  Statements statements(file, nullptr);
  LocFields fields;
  LocLine kind;
  // Passes every statement on before finish writes any location, because the pins of one port may
  // be scattered over the file.
  while (statements.next(&fields, &kind)) {
    const ImportResult result = importer.statement(fields, kind);
    if (result != ImportOk) return result;
  }
  return importer.finish();
}

ImportResult importLocationsFile(const char* entityName, int boardType, char* detail,
                                 std::size_t detailSize) {
  char path[kLineBufferSize];
  std::snprintf(path, sizeof path, "%s_cw.xcf", entityName);
  ImportResult result = ImportOk;
  int error = 0;
  // Returning false for a failed import makes readInputFile report InputOpened, so result and the
  // detail already set survive. A read error looks like the end of the file to the tokenizer and
  // shows up only afterwards, as InputFailed.
  const InputStatus status = readInputFile(path, &error, [&](std::FILE* file) {
    result = importLocations(file, path, boardType, detail, detailSize);
    return result == ImportOk;
  });
  switch (status) {
    case InputOpened:
    // The callback did not run for a missing file, so result is still ImportOk.
    case InputMissing:
      return result;
    case InputNotRegular:
      return ImportNotRegular;
    case InputFailed:
      std::snprintf(detail, detailSize, "%s", std::strerror(error));
      return ImportUnreadable;
  }
  return result;
}

}  // namespace shellgen

#include "entity_reader.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "input_file.h"
#include "mex.h"

namespace shellgen {

PortRecord designPortTable[kDesignPortCapacity];
int designPortCount = 0;
int designPortUsed[kDesignPortCapacity];

namespace {

enum TokenKind {
  TokEnd,
  TokIdent,
  TokNumber,  // an abstract literal; plain decimal or not
  TokColon,
  TokAssign,
  TokSemicolon,
  TokComma,
  TokLParen,
  TokRParen,
  TokOther,  // character and string literals, operators, extended identifiers
};

struct Token {
  TokenKind kind = TokEnd;
  char text[kPortNameSize] = "";
  bool truncated = false;  // text did not fit
  int line = 0;
};

bool isLetter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(int c) {
  return c >= '0' && c <= '9';
}
bool isSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isKeyword(const Token& token, const char* word) {
  return token.kind == TokIdent && strcasecmp(token.text, word) == 0;
}

// Splits VHDL text into tokens, dropping comments. Optionally keeps the text
// of the tokens read since startRecording (for messages), with one space
// wherever the source had white space or a comment.
class Lexer {
 public:
  explicit Lexer(std::FILE* file) : file_(file) {}

  Token next() {
    Token token;
    bool minus = false;
    const bool space = skipSpaceAndComments(&minus);
    token.line = line_;
    const int c = minus ? '-' : take();
    if (c == EOF) return token;
    append(token, c);
    if (minus) {
      token.kind = TokOther;
    } else if (isLetter(c)) {
      token.kind = TokIdent;
      while (isLetter(peek()) || isDigit(peek()) || peek() == '_') append(token, take());
    } else if (isDigit(c)) {
      token.kind = TokNumber;
      while (isLetter(peek()) || isDigit(peek()) || peek() == '_' || peek() == '#' ||
             peek() == '.') {
        append(token, take());
      }
    } else if (c == ':') {
      token.kind = TokColon;
      if (peek() == '=') {
        append(token, take());
        token.kind = TokAssign;
      }
    } else if (c == ';') {
      token.kind = TokSemicolon;
    } else if (c == ',') {
      token.kind = TokComma;
    } else if (c == '(') {
      token.kind = TokLParen;
    } else if (c == ')') {
      token.kind = TokRParen;
    } else if (c == '"' || c == '\\') {
      token.kind = TokOther;
      while (peek() != EOF && peek() != '\n') {
        const int d = take();
        append(token, d);
        if (d == c) break;
      }
    } else if (c == '\'') {
      token.kind = TokOther;
      // A character literal, unless the tick follows a name (an attribute).
      if (previous_ != TokIdent && previous_ != TokRParen && peek() != EOF && peek() != '\n') {
        append(token, take());
        if (peek() == '\'') append(token, take());
      }
    } else {
      token.kind = TokOther;
    }
    previous_ = token.kind;
    record(token, space);
    return token;
  }

  void startRecording() {
    recording_ = true;
    recordedLength_ = 0;
    lastStart_ = 0;
    recorded_[0] = '\0';
  }
  // Starts with a token already read.
  void startRecording(const Token& token) {
    startRecording();
    record(token, false);
  }
  // Forgets the last token recorded, and the space before it.
  void dropLastRecorded() {
    recordedLength_ = lastStart_;
    while (recordedLength_ > 0 && recorded_[recordedLength_ - 1] == ' ') --recordedLength_;
    recorded_[recordedLength_] = '\0';
  }
  void stopRecording() { recording_ = false; }
  const char* recorded() const { return recorded_; }

 private:
  int peek() {
    if (!havePeek_) {
      peek_ = std::getc(file_);
      havePeek_ = true;
    }
    return peek_;
  }
  int take() {
    const int c = peek();
    havePeek_ = false;
    if (c == '\n') ++line_;
    return c;
  }

  // True if anything was skipped. A lone '-' has been taken when *minus is set.
  bool skipSpaceAndComments(bool* minus) {
    bool skipped = false;
    for (;;) {
      if (isSpace(peek())) {
        take();
        skipped = true;
        continue;
      }
      if (peek() != '-') return skipped;
      take();
      if (peek() != '-') {
        *minus = true;
        return skipped;
      }
      while (peek() != EOF && peek() != '\n') take();
      skipped = true;
    }
  }

  void append(Token& token, int c) {
    const std::size_t length = std::strlen(token.text);
    if (length + 1 < sizeof token.text) {
      token.text[length] = static_cast<char>(c);
      token.text[length + 1] = '\0';
    } else {
      token.truncated = true;
    }
  }

  void record(const Token& token, bool space) {
    if (!recording_) return;
    lastStart_ = recordedLength_;
    if (space && recordedLength_ > 0) put(' ');
    for (const char* p = token.text; *p != '\0'; ++p) put(*p);
  }
  void put(char c) {
    if (recordedLength_ + 1 >= sizeof recorded_) return;
    recorded_[recordedLength_++] = c;
    recorded_[recordedLength_] = '\0';
  }

  std::FILE* file_;
  int peek_ = EOF;
  bool havePeek_ = false;
  int line_ = 1;
  TokenKind previous_ = TokEnd;
  bool recording_ = false;
  char recorded_[160] = "";
  std::size_t recordedLength_ = 0;
  std::size_t lastStart_ = 0;  // where the last recorded token begins
};

// Tokens of a declaration after its names: mode, type, range and ":=";
// what follows ":=" (a default value) is not kept.
constexpr int kDeclarationTail = 12;

// One interface declaration of the port clause, up to its ';' or the
// clause's closing parenthesis. Its names go straight into the free records
// of designPortTable, so a declaration may name as many ports as the table
// holds.
struct Declaration {
  int line = 0;                        // of its first token
  bool empty = true;                   // no token yet
  int names = 0;                       // names read, in designPortTable from designPortCount
  bool namesBad = false;               // not "name {, name} :"
  bool nameTooLong = false;            // a name longer than kPortNameSize - 2
  bool tooManyNames = false;           // more than the free records of designPortTable
  bool expectName = true;              // a name must come next
  bool inNames = true;                 // the colon is still to come
  Token tail[kDeclarationTail];        // the tokens after the colon
  int count = 0;                       // of tail
  bool defaultValue = false;           // ":=" read: the rest is not kept
  char firstName[kPortNameSize] = "";  // for messages

  void add(const Token& token) {
    if (empty) {
      line = token.line;
      empty = false;
      if (isKeyword(token, "signal")) return;
    }
    if (inNames) {
      addToNames(token);
    } else if (!defaultValue) {
      // A longer tail holds text after the type, which the first ones show.
      if (count < kDeclarationTail) tail[count++] = token;
      defaultValue = token.kind == TokAssign;
    }
  }

 private:
  void addToNames(const Token& token) {
    if (expectName) {
      if (token.kind != TokIdent) {
        namesBad = true;
        inNames = false;
        return;
      }
      if (token.truncated || std::strlen(token.text) > kPortNameSize - 2) nameTooLong = true;
      if (names == 0) std::snprintf(firstName, sizeof firstName, "%s", token.text);
      const int slot = designPortCount + names;
      if (slot < kDesignPortCapacity) {
        std::snprintf(designPortTable[slot].name, kPortNameSize, "%s", token.text);
      } else {
        tooManyNames = true;
      }
      ++names;
      expectName = false;
      return;
    }
    if (token.kind == TokComma) {
      expectName = true;
      return;
    }
    namesBad = token.kind != TokColon;
    inNames = false;
  }
};

// The mode, type and range of a declaration, as store() reads them.
struct PortShape {
  int32_t direction = DirIn;  // a port without a mode is an input
  int32_t width = 0;
  int32_t low = 0;
};

class EntityReader {
 public:
  EntityReader(std::FILE* file, const char* fileName, char* detail, std::size_t detailSize)
      : tokens_(file), fileName_(fileName), detail_(detail), detailSize_(detailSize) {}

  ReadEntityResult read(const char* entityName) {
    if (!findEntity(entityName)) {
      char message[512];
      std::snprintf(message, sizeof message, "%s holds no entity %s", fileName_, entityName);
      mexWarnMsgTxt(message);
      return ReadEntityOk;
    }
    bool portClauseRead = false;
    Token token = tokens_.next();
    for (;;) {
      if (token.kind == TokEnd || isKeyword(token, "end") || isKeyword(token, "begin")) break;
      if (isKeyword(token, "generic")) {
        warnGenerics(token.line, entityName);
        skipParenthesised();
      } else if (isKeyword(token, "port")) {
        token = tokens_.next();
        if (token.kind != TokLParen) continue;
        const ReadEntityResult result = readPortList();
        if (result != ReadEntityOk) return result;
        portClauseRead = true;
      } else if (!portClauseRead && token.kind != TokSemicolon) {
        token = skipOutsideText(token);
        continue;
      }
      token = tokens_.next();
    }
    return ReadEntityOk;
  }

 private:
  // Reads up to "entity NAME is"; false when the file has no such entity.
  bool findEntity(const char* entityName) {
    Token token = tokens_.next();
    while (token.kind != TokEnd) {
      if (!isKeyword(token, "entity")) {
        token = tokens_.next();
        continue;
      }
      token = tokens_.next();
      if (token.kind != TokIdent || token.truncated || strcasecmp(token.text, entityName) != 0) {
        continue;
      }
      token = tokens_.next();
      if (isKeyword(token, "is")) return true;
    }
    return false;
  }

  void skipParenthesised() {
    Token token = tokens_.next();
    if (token.kind != TokLParen) return;
    for (int depth = 1; depth > 0;) {
      token = tokens_.next();
      if (token.kind == TokEnd) return;
      if (token.kind == TokLParen) ++depth;
      if (token.kind == TokRParen) --depth;
    }
  }

  // Text in the entity before its port clause, or in place of one: warned
  // up to its ';' or the next keyword that opens a clause or ends the entity.
  // Returns the token after it.
  Token skipOutsideText(Token token) {
    const int line = token.line;
    tokens_.startRecording(token);
    int depth = 0;
    for (;;) {
      token = tokens_.next();
      if (token.kind == TokEnd) break;
      if (depth == 0 && (isKeyword(token, "end") || isKeyword(token, "begin") ||
                         isKeyword(token, "port") || isKeyword(token, "generic"))) {
        tokens_.dropLastRecorded();
        break;
      }
      if (token.kind == TokLParen) ++depth;
      if (token.kind == TokRParen && depth > 0) --depth;
      if (token.kind == TokSemicolon && depth == 0) break;
    }
    tokens_.stopRecording();
    warn(line, "outside the entity's port clause");
    return token.kind == TokSemicolon ? tokens_.next() : token;
  }

  // After "port (": declarations up to the closing parenthesis (or the end
  // of the file).
  ReadEntityResult readPortList() {
    Declaration declaration;
    int depth = 1;
    tokens_.startRecording();
    for (;;) {
      const Token token = tokens_.next();
      bool ends = false;
      if (token.kind == TokEnd) {
        ends = true;
        depth = 0;
      } else if (token.kind == TokLParen) {
        ++depth;
      } else if (token.kind == TokRParen) {
        ends = --depth == 0;
      } else if (token.kind == TokSemicolon && depth == 1) {
        ends = true;
      }
      if (!ends) {
        declaration.add(token);
        continue;
      }
      const ReadEntityResult result = store(declaration);
      if (result != ReadEntityOk || depth == 0) {
        tokens_.stopRecording();
        return result;
      }
      declaration = Declaration();
      tokens_.startRecording();
    }
  }

  void warn(int line, const char* reason) {
    char text[256];
    std::snprintf(text, sizeof text, "%s", tokens_.recorded());
    // Drop the terminator that ended the declaration.
    std::size_t length = std::strlen(text);
    if (length > 0 && (text[length - 1] == ';' || text[length - 1] == ')')) text[--length] = '\0';
    while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
    char message[512];
    std::snprintf(message, sizeof message, "%s line %d: cannot read port declaration \"%s\" (%s)",
                  fileName_, line, text, reason);
    mexWarnMsgTxt(message);
  }

  void warnGenerics(int line, const char* entityName) {
    char message[512];
    std::snprintf(message, sizeof message,
                  "%s line %d: the generics of %s are not read; the wrapper instantiates it with "
                  "their defaults",
                  fileName_, line, entityName);
    mexWarnMsgTxt(message);
  }

  // A plain decimal literal (underscores allowed), capped above INT32_MAX.
  static bool readBound(const Token& token, int64_t* value) {
    if (token.kind != TokNumber) return false;
    int64_t v = 0;
    for (const char* p = token.text; *p != '\0'; ++p) {
      if (*p == '_') continue;
      if (!isDigit(*p)) return false;
      v = v * 10 + (*p - '0');
      if (v > INT32_MAX) v = int64_t{INT32_MAX} + 1;
    }
    *value = token.truncated ? int64_t{INT32_MAX} + 1 : v;
    return true;
  }

  // "in", "out", "inout" or none (an input); *i moves past it.
  static const char* readMode(const Declaration& d, int* i, PortShape* shape) {
    if (*i >= d.count) return nullptr;
    const Token& mode = d.tail[*i];
    if (isKeyword(mode, "in")) {
      ++*i;
    } else if (isKeyword(mode, "out")) {
      shape->direction = DirOut;
      ++*i;
    } else if (isKeyword(mode, "inout")) {
      shape->direction = DirBidir;
      ++*i;
    } else if (isKeyword(mode, "buffer") || isKeyword(mode, "linkage")) {
      return "only the modes in, out and inout are read";
    }
    return nullptr;
  }

  // "(H downto L)" after std_logic_vector; *i moves past it.
  const char* readRange(const Declaration& d, int* i, PortShape* shape, ReadEntityResult* result) {
    int64_t high = 0;
    int64_t lowBound = 0;
    if (*i >= d.count || d.tail[*i].kind != TokLParen) return "the vector has no range";
    const int at = *i + 1;
    const bool first = at < d.count && readBound(d.tail[at], &high);
    const bool ascending = at + 1 < d.count && isKeyword(d.tail[at + 1], "to");
    const bool descending = at + 1 < d.count && isKeyword(d.tail[at + 1], "downto");
    const bool second = at + 2 < d.count && readBound(d.tail[at + 2], &lowBound);
    const bool closed = at + 3 < d.count && d.tail[at + 3].kind == TokRParen;
    if (first && ascending && second && closed) return "only ranges H downto L are read";
    if (!(first && descending && second && closed)) {
      return "the range must be H downto L with decimal bounds";
    }
    *i = at + 4;
    if (high < lowBound) return "the range is empty";
    if (high - lowBound + 1 > kMaxPortWidth) {
      std::snprintf(detail_, detailSize_, "%s", d.firstName);
      *result = ReadEntityTooWide;
      return nullptr;
    }
    if (high > INT32_MAX - 1) return "the bounds are too large";
    shape->width = static_cast<int32_t>(high - lowBound + 1);
    shape->low = static_cast<int32_t>(lowBound);
    return nullptr;
  }

  // std_logic or std_logic_vector with its range; *i moves past it.
  const char* readType(const Declaration& d, int* i, PortShape* shape, ReadEntityResult* result) {
    if (*i >= d.count) return "no type";
    const Token& type = d.tail[(*i)++];
    if (isKeyword(type, "std_logic_vector")) return readRange(d, i, shape, result);
    if (!isKeyword(type, "std_logic")) return "only std_logic and std_logic_vector are read";
    return nullptr;
  }

  // Counts the records that the declaration's names already fill.
  static void addPorts(const Declaration& d, const PortShape& shape) {
    for (int k = 0; k < d.names; ++k) {
      PortRecord& record = designPortTable[designPortCount];
      record.direction = shape.direction;
      record.width = shape.width;
      record.low = shape.low;
      record.location = nullptr;
      designPortUsed[designPortCount] = ClaimNone;
      ++designPortCount;
    }
  }

  ReadEntityResult store(const Declaration& d) {
    if (d.empty) return ReadEntityOk;
    // The names, up to and with the colon.
    const char* reason = d.namesBad || d.inNames ? "not a port declaration" : nullptr;
    char tooLong[64];
    if (reason == nullptr && d.nameTooLong) {
      std::snprintf(tooLong, sizeof tooLong, "the name is longer than %d characters",
                    kPortNameSize - 2);
      reason = tooLong;
    }
    PortShape shape;
    ReadEntityResult result = ReadEntityOk;
    int i = 0;
    if (reason == nullptr) reason = readMode(d, &i, &shape);
    if (reason == nullptr) reason = readType(d, &i, &shape, &result);
    if (result != ReadEntityOk) return result;
    // A default value may follow; nothing else.
    if (reason == nullptr && i < d.count && d.tail[i].kind != TokAssign) {
      reason = "unexpected text after the type";
    }
    if (reason != nullptr) {
      warn(d.line, reason);
      return ReadEntityOk;
    }
    if (d.tooManyNames) return ReadEntityTooManyPorts;
    addPorts(d, shape);
    return ReadEntityOk;
  }

  Lexer tokens_;
  const char* fileName_;
  char* detail_;
  std::size_t detailSize_;
};

bool endsWith(const char* text, const char* ending) {
  const std::size_t length = std::strlen(text);
  const std::size_t n = std::strlen(ending);
  return length >= n && std::strcmp(text + length - n, ending) == 0;
}

bool isFile(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// What the folder holds that the user may have meant: the file in another
// case, the name given with its "_cw", the plain entity file, or the other
// design files. Empty when there is nothing to say.
void missingDesignHint(const char* designEntityName, const char* path, char* hint,
                       std::size_t size) {
  hint[0] = '\0';
  char entityName[kLineBufferSize];
  std::snprintf(entityName, sizeof entityName, "%s", designEntityName);
  if (endsWith(entityName, "_cw")) entityName[std::strlen(entityName) - 3] = '\0';
  char plain[kLineBufferSize + 8];
  std::snprintf(plain, sizeof plain, "%s.vhd", entityName);

  char otherCase[256] = "";
  char others[160] = "";
  int otherCount = 0;
  if (DIR* folder = opendir(".")) {
    while (const dirent* entry = readdir(folder)) {
      if (strcasecmp(entry->d_name, path) == 0) {
        std::snprintf(otherCase, sizeof otherCase, "%s", entry->d_name);
      } else if (endsWith(entry->d_name, "_cw.vhd") && otherCount++ < 3) {
        const std::size_t used = std::strlen(others);
        std::snprintf(others + used, sizeof others - used, "%s%s", used > 0 ? ", " : "",
                      entry->d_name);
      }
    }
    closedir(folder);
  }
  if (otherCase[0] != '\0') {
    std::snprintf(hint, size, " (the folder holds %s: names are case-sensitive)", otherCase);
  } else if (endsWith(entityName, "_cw") && isFile(plain)) {
    std::snprintf(hint, size, " (the folder holds %s: give the name without _cw, '%.*s')", plain,
                  static_cast<int>(std::strlen(entityName) - 3), entityName);
  } else if (isFile(plain)) {
    std::snprintf(hint, size, " (the folder holds %s, but the wrapper is built around SysGen's %s)",
                  plain, path);
  } else if (otherCount > 0) {
    std::snprintf(hint, size, " (the folder holds %s%s)", others, otherCount > 3 ? ", ..." : "");
  }
}

void warnMissingDesign(const char* designEntityName, const char* path) {
  char folder[4096];
  if (getcwd(folder, sizeof folder) == nullptr) std::snprintf(folder, sizeof folder, ".");
  char hint[512];
  missingDesignHint(designEntityName, path, hint, sizeof hint);
  char message[5120];
  std::snprintf(message, sizeof message, "No %s in %s; the wrapper has no design ports%s", path,
                folder, hint);
  mexWarnMsgTxt(message);
}

}  // namespace

ReadEntityResult readDesignEntity(std::FILE* file, const char* designEntityName,
                                  const char* fileName, char* detail, std::size_t detailSize) {
  designPortCount = 0;
  EntityReader reader(file, fileName, detail, detailSize);
  return reader.read(designEntityName);
}

ReadEntityResult readDesignEntityFile(const char* designEntityName, char* detail,
                                      std::size_t detailSize) {
  designPortCount = 0;
  char path[kLineBufferSize];
  std::snprintf(path, sizeof path, "%s.vhd", designEntityName);
  ReadEntityResult result = ReadEntityOk;
  int error = 0;
  const InputStatus status = readInputFile(path, &error, [&](std::FILE* file) {
    result = readDesignEntity(file, designEntityName, path, detail, detailSize);
    return result == ReadEntityOk;
  });
  switch (status) {
    case InputOpened:
      return result;
    case InputMissing:
      warnMissingDesign(designEntityName, path);
      return ReadEntityOk;
    case InputNotRegular:
      return ReadEntityNotRegular;
    case InputFailed:
      std::snprintf(detail, detailSize, "%s", std::strerror(error));
      return ReadEntityUnreadable;
  }
  return result;
}

void formatPortDeclaration(const PortRecord& record, char* text, std::size_t size) {
  const char* mode = record.direction == DirIn    ? "in"
                     : record.direction == DirOut ? "out"
                                                  : "inout";
  if (record.width == 0) {
    std::snprintf(text, size, "%s : %s std_logic", record.name, mode);
  } else {
    std::snprintf(text, size, "%s : %s std_logic_vector(%d downto %d)", record.name, mode,
                  record.low + record.width - 1, record.low);
  }
}

}  // namespace shellgen

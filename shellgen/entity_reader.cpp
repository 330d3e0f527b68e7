#include "entity_reader.h"

#include <strings.h>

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
    recorded_[0] = '\0';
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
};

constexpr int kDeclarationTokens = 24;

// One interface declaration of the port clause, up to its ';' or the
// clause's closing parenthesis.
struct Declaration {
  Token tokens[kDeclarationTokens];
  int count = 0;
  bool overflow = false;
  int line = 0;

  void add(const Token& token) {
    if (count == 0) line = token.line;
    if (count < kDeclarationTokens) {
      tokens[count++] = token;
    } else {
      overflow = true;
    }
  }
};

class EntityReader {
 public:
  EntityReader(std::FILE* file, const char* fileName, char* detail, std::size_t detailSize)
      : tokens_(file), fileName_(fileName), detail_(detail), detailSize_(detailSize) {}

  ReadEntityResult read(const char* entityName) {
    if (!findEntity(entityName)) return ReadEntityOk;
    for (;;) {
      const Token token = tokens_.next();
      if (token.kind == TokEnd || isKeyword(token, "end") || isKeyword(token, "begin")) break;
      if (isKeyword(token, "generic")) {
        warnGenerics(token.line, entityName);
        skipParenthesised();
      } else if (isKeyword(token, "port")) {
        if (tokens_.next().kind != TokLParen) continue;
        const ReadEntityResult result = readPortList();
        if (result != ReadEntityOk) return result;
      }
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

  void warn(const Declaration& declaration, const char* reason) {
    char text[256];
    std::snprintf(text, sizeof text, "%s", tokens_.recorded());
    // Drop the terminator that ended the declaration.
    std::size_t length = std::strlen(text);
    if (length > 0 && (text[length - 1] == ';' || text[length - 1] == ')')) text[--length] = '\0';
    while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
    char message[512];
    std::snprintf(message, sizeof message, "%s line %d: cannot read port declaration \"%s\" (%s)",
                  fileName_, declaration.line, text, reason);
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

  ReadEntityResult store(const Declaration& d) {
    if (d.count == 0) return ReadEntityOk;
    if (d.overflow) {
      warn(d, "too long to be a port of std_logic or std_logic_vector");
      return ReadEntityOk;
    }
    int i = 0;
    if (isKeyword(d.tokens[0], "signal")) ++i;

    // Names, separated by commas.
    int firstName = i;
    int names = 0;
    for (;;) {
      if (i >= d.count || d.tokens[i].kind != TokIdent) {
        warn(d, "not a port declaration");
        return ReadEntityOk;
      }
      if (d.tokens[i].truncated || std::strlen(d.tokens[i].text) > kPortNameSize - 2) {
        warn(d, "the name is longer than 126 characters");
        return ReadEntityOk;
      }
      ++names;
      ++i;
      if (i < d.count && d.tokens[i].kind == TokComma) {
        ++i;
        continue;
      }
      break;
    }
    if (i >= d.count || d.tokens[i].kind != TokColon) {
      warn(d, "not a port declaration");
      return ReadEntityOk;
    }
    ++i;

    int32_t direction = DirIn;  // a port without a mode is an input
    if (i < d.count) {
      const Token& mode = d.tokens[i];
      if (isKeyword(mode, "in")) {
        ++i;
      } else if (isKeyword(mode, "out")) {
        direction = DirOut;
        ++i;
      } else if (isKeyword(mode, "inout")) {
        direction = DirBidir;
        ++i;
      } else if (isKeyword(mode, "buffer") || isKeyword(mode, "linkage")) {
        warn(d, "only the modes in, out and inout are read");
        return ReadEntityOk;
      }
    }

    if (i >= d.count) {
      warn(d, "no type");
      return ReadEntityOk;
    }
    int32_t width = 0;
    int32_t low = 0;
    const Token& type = d.tokens[i++];
    if (isKeyword(type, "std_logic_vector")) {
      int64_t high = 0;
      int64_t lowBound = 0;
      if (i >= d.count || d.tokens[i].kind != TokLParen) {
        warn(d, "the vector has no range");
        return ReadEntityOk;
      }
      ++i;
      const bool first = i < d.count && readBound(d.tokens[i], &high);
      const bool ascending = i + 1 < d.count && isKeyword(d.tokens[i + 1], "to");
      const bool descending = i + 1 < d.count && isKeyword(d.tokens[i + 1], "downto");
      const bool second = i + 2 < d.count && readBound(d.tokens[i + 2], &lowBound);
      const bool closed = i + 3 < d.count && d.tokens[i + 3].kind == TokRParen;
      if (first && ascending && second && closed) {
        warn(d, "only ranges H downto L are read");
        return ReadEntityOk;
      }
      if (!(first && descending && second && closed)) {
        warn(d, "the range must be H downto L with decimal bounds");
        return ReadEntityOk;
      }
      i += 4;
      if (high < lowBound) {
        warn(d, "the range is empty");
        return ReadEntityOk;
      }
      if (high - lowBound + 1 > kMaxPortWidth) {
        std::snprintf(detail_, detailSize_, "%s", d.tokens[firstName].text);
        return ReadEntityTooWide;
      }
      if (high > INT32_MAX - 1) {
        warn(d, "the bounds are too large");
        return ReadEntityOk;
      }
      width = static_cast<int32_t>(high - lowBound + 1);
      low = static_cast<int32_t>(lowBound);
    } else if (!isKeyword(type, "std_logic")) {
      warn(d, "only std_logic and std_logic_vector are read");
      return ReadEntityOk;
    }
    // A default value may follow; nothing else.
    if (i < d.count && d.tokens[i].kind != TokAssign) {
      warn(d, "unexpected text after the type");
      return ReadEntityOk;
    }

    for (int k = firstName; names > 0; k += 2, --names) {
      if (designPortCount == kDesignPortCapacity) return ReadEntityTooManyPorts;
      PortRecord& record = designPortTable[designPortCount];
      std::snprintf(record.name, sizeof record.name, "%s", d.tokens[k].text);
      record.direction = direction;
      record.width = width;
      record.low = low;
      record.location = nullptr;
      designPortUsed[designPortCount] = ClaimNone;
      ++designPortCount;
    }
    return ReadEntityOk;
  }

  Lexer tokens_;
  const char* fileName_;
  char* detail_;
  std::size_t detailSize_;
};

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
  std::FILE* file = nullptr;
  int error = 0;
  switch (openInputFile(path, &file, &error)) {
    case InputOpened:
      break;
    case InputMissing:
      return ReadEntityOk;
    case InputNotRegular:
      return ReadEntityNotRegular;
    case InputFailed:
      std::snprintf(detail, detailSize, "%s", std::strerror(error));
      return ReadEntityUnreadable;
  }
  ReadEntityResult result = readDesignEntity(file, designEntityName, path, detail, detailSize);
  if (result == ReadEntityOk && std::ferror(file)) {
    std::snprintf(detail, detailSize, "%s", std::strerror(errno != 0 ? errno : EIO));
    result = ReadEntityUnreadable;
  }
  std::fclose(file);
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

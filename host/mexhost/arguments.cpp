// MATLAB literal parsing for call arguments.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "mexhost.h"

namespace mexhost {
namespace {

// Turns the text of a call's arguments into arrays in one left-to-right pass. The parsing methods
// share the cursor pos_: each starts at it and leaves it just past what it consumed, and fail
// reports it as a 1-based column. parseList takes values separated by commas, parseValue picks the
// form from the first character, and both scalars and bracketed rows go through parseNumber. An
// instance is good for one parseList call, because pos_ is not set back to the start.
class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  std::vector<mxArray*> parseList() {
    std::vector<mxArray*> out;
    try {
      skipSpace();
      // Blank text is a call without arguments and gives an empty list, whereas a comma must be
      // followed by another value.
      if (atEnd()) return out;
      for (;;) {
        out.push_back(parseValue());
        skipSpace();
        if (atEnd()) break;
        expect(',');
        skipSpace();
        if (atEnd()) fail("argument expected after ','");
      }
    } catch (...) {
      // The vector holds raw pointers, so its destructor would not release the arrays already
      // built when a later argument is malformed.
      destroyArrays(out);
      throw;
    }
    return out;
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  // The '\0' at the end matches no token, so callers can test the next character without a bounds
  // check.
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static bool isSpace(char c) { return c == ' ' || c == '\t'; }

  void skipSpace() {
    while (isSpace(peek())) ++pos_;
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("malformed argument list \"" + text_ + "\" at column " +
                                std::to_string(pos_ + 1) + ": " + what);
  }

  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }

  mxArray* parseValue() {
    const char c = peek();
    if (c == '\'') return createString(parseChars());
    if (c == '[') return parseBrackets();
    if (c == '"') fail("double-quoted strings are not supported; use 'text'");
    return createScalar(parseNumber());
  }

  std::string parseChars() {
    expect('\'');
    std::string s;
    for (;;) {
      if (atEnd()) fail("unterminated character array");
      const char c = text_[pos_++];
      if (c != '\'') {
        // A doubled quote stands for one quote and a single one ends the text: 'it''s' gives it's.
        s += c;
      } else if (peek() == '\'') {
        s += '\'';
        ++pos_;
      } else {
        return s;
      }
    }
  }

  // [a b, c; d e f]: rows of equal length; stored column-major.
  mxArray* parseBrackets() {
    expect('[');
    std::vector<std::vector<double>> rows(1);
    for (;;) {
      skipSpace();
      const char c = peek();
      if (c == ']') {
        ++pos_;
        break;
      }
      if (c == ';') {
        ++pos_;
        rows.emplace_back();
        continue;
      }
      // A comma must stand between two numbers of the same row, so [,1], [1,,2] and [1,;2] are all
      // refused.
      if (c == ',') {
        if (rows.back().empty()) fail("number expected before ','");
        ++pos_;
        skipSpace();
        if (peek() == ']' || peek() == ';' || peek() == ',') fail("number expected after ','");
        continue;
      }
      if (atEnd()) fail("missing ']'");
      rows.back().push_back(parseNumber());
      // Without this check [1-2] would be read as the two numbers 1 and -2; [1 -2] is the accepted
      // form for that.
      if (!atEnd() && !isSpace(peek()) && peek() != ',' && peek() != ';' && peek() != ']') {
        fail("separator expected between numbers");
      }
    }
    // Empty rows (as in [1 2;] or [;]) are dropped, as MATLAB does.
    std::vector<std::vector<double>> filled;
    for (auto& r : rows) {
      if (!r.empty()) filled.push_back(std::move(r));
    }
    if (filled.empty()) return createMatrix(0, 0, {});
    const size_t n = filled.front().size();
    for (const auto& r : filled) {
      if (r.size() != n) fail("rows of different lengths");
    }
    std::vector<double> values;
    values.reserve(filled.size() * n);
    // Walks down each column in turn: [1 2; 3 4] is stored as 1, 3, 2, 4.
    for (size_t j = 0; j < n; ++j) {
      for (const auto& r : filled) values.push_back(r[j]);
    }
    return createMatrix(filled.size(), n, values);
  }

  double parseNumber() {
    const size_t start = pos_;
    bool negative = false;
    if (peek() == '+' || peek() == '-') {
      negative = peek() == '-';
      ++pos_;
    }
    if (text_.compare(pos_, 3, "Inf") == 0 || text_.compare(pos_, 3, "inf") == 0 ||
        text_.compare(pos_, 3, "NaN") == 0 || text_.compare(pos_, 3, "nan") == 0) {
      const bool inf = text_[pos_] == 'I' || text_[pos_] == 'i';
      pos_ += 3;
      // A longer word such as Info is not a number. The cursor goes back first so that the
      // reported column is where the word starts.
      if (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_') {
        pos_ = start;
        fail("number expected");
      }
      if (!inf) return std::numeric_limits<double>::quiet_NaN();
      const double v = std::numeric_limits<double>::infinity();
      return negative ? -v : v;
    }
    // The sign is left out of the range given to std::from_chars, which does not accept a leading
    // '+'; it is applied to the result at the end.
    const size_t mantissa = pos_;
    size_t digits = 0;
    while (isDigit(peek())) ++pos_, ++digits;
    if (peek() == '.') {
      ++pos_;
      while (isDigit(peek())) ++pos_, ++digits;
    }
    // Digits are counted on both sides of the point, so 5. and .5 pass while a lone point does
    // not.
    if (digits == 0) {
      pos_ = start;
      const std::string word = wordAt(start);
      if (!word.empty()) fail(word + " is not a number; text arguments are quoted: '" + word + "'");
      fail("number expected");
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!isDigit(peek())) fail("exponent digits expected");
      while (isDigit(peek())) ++pos_;
    }
    // Refuses text glued to a number, such as 2x or 1.2.3, instead of stopping quietly in the
    // middle of it.
    if (std::isalpha(static_cast<unsigned char>(peek())) || peek() == '_' || peek() == '.') {
      fail("unexpected character in number");
    }
    double v = 0.0;
    const char* first = text_.data() + mantissa;
    const char* last = text_.data() + pos_;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ptr != last) fail("number expected");
    // std::from_chars reports overflow and underflow with the same code and leaves v unmodified,
    // so the literal itself has to tell them apart: 1e999 becomes Inf and 1e-999 becomes 0.
    if (ec == std::errc::result_out_of_range) {
      // Overflow reads as Inf and underflow as 0, as in MATLAB.
      v = decimalExponent(first, last) < 0 ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -v : v;
  }

  // The name-like word (a letter, then letters, digits and '_') at pos, or "".
  std::string wordAt(size_t pos) const {
    if (pos >= text_.size() || !std::isalpha(static_cast<unsigned char>(text_[pos]))) return {};
    size_t end = pos;
    while (end < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_')) {
      ++end;
    }
    return text_.substr(pos, end - pos);
  }

  // The power of ten of the literal's first significant digit: 0.001 gives
  // -3, 1.5e2 gives 2. Only its sign matters, so large exponents are capped.
  static long decimalExponent(const char* first, const char* last) {
    long exponent = 0;
    const char* e = std::find_if(first, last, [](char c) { return c == 'e' || c == 'E'; });
    if (e != last) {
      const char* p = e + 1;
      const bool minus = p < last && *p == '-';
      if (p < last && (*p == '+' || *p == '-')) ++p;
      // The loop stops once the value reaches a million, which keeps the multiplication from
      // overflowing however many exponent digits are given.
      for (; p < last && exponent < 1000000; ++p) exponent = exponent * 10 + (*p - '0');
      if (minus) exponent = -exponent;
    }
    long integerDigits = 0;  // significant digits before the point
    long zerosAfterPoint = 0;
    bool point = false;
    for (const char* p = first; p < e; ++p) {
      if (*p == '.') {
        point = true;
      } else if (!point) {
        // Leading zeros are not significant: 0012 counts two digits.
        if (integerDigits > 0 || *p != '0') ++integerDigits;
      } else if (integerDigits > 0) {
        break;
      } else if (*p == '0') {
        ++zerosAfterPoint;
      } else {
        // For 0.001 two zeros follow the point, so the result is 0 - 2 - 1 = -3.
        return exponent - zerosAfterPoint - 1;
      }
    }
    return integerDigits > 0 ? exponent + integerDigits - 1 : exponent;
  }

  // Held by reference, so the text must outlive the parser.
  const std::string& text_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<mxArray*> parseArguments(const std::string& text) {
  return Parser(text).parseList();
}

}  // namespace mexhost

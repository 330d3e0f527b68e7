/*
 * Matches a command text against a small sscanf-like format, walking both strings side by side and
 * stopping at the first mismatch. Integers are stored in the order found and %s fills the one word
 * buffer. The result counts conversions alone, so "f(5" against "f(%i)" still gives 1.
 */
#include "command_scan.h"

#include <cctype>

namespace busmodel {
namespace {

bool isBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

const char* skipBlanks(const char* p) {
  while (*p && isBlank(*p)) ++p;
  return p;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above every base used, so a NUL or other non-digit ends the loop in readInteger.
  return 99;
}

// Reads an integer at p; returns the position after it, or null if none.
const char* readInteger(const char* p, int32_t& value) {
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  int base = 10;
  // The prefix needs a hex digit after it: 0x1F gives 31, while 0xg yields 0 and stops at the x.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  if (digitValue(*p) >= base) return nullptr;
  uint32_t magnitude = 0;
  while (digitValue(*p) < base) {
    // Unsigned arithmetic wraps modulo 2^32, so 0xFFFFFFFF is returned as -1.
    magnitude = magnitude * static_cast<uint32_t>(base) + static_cast<uint32_t>(digitValue(*p));
    ++p;
  }
  if (negative) magnitude = 0u - magnitude;
  value = static_cast<int32_t>(magnitude);
  return p;
}

}  // namespace

int scanCommand(const char* text, const char* format, int32_t* integers, int maxIntegers,
                char* word, std::size_t wordSize) {
  int converted = 0;
  int integerCount = 0;
  const char* p = text;
  for (const char* f = format; *f;) {
    if (isBlank(*f)) {
      p = skipBlanks(p);
      ++f;
    } else if (f[0] == '%' && f[1] == 'i') {
      if (integerCount >= maxIntegers) break;
      int32_t value = 0;
      const char* after = readInteger(skipBlanks(p), value);
      if (!after) break;
      integers[integerCount++] = value;
      ++converted;
      p = after;
      f += 2;
    } else if (f[0] == '%' && f[1] == 's') {
      p = skipBlanks(p);
      if (!*p || wordSize == 0) break;
      std::size_t length = 0;
      while (*p && !isBlank(*p)) {
        // Characters that do not fit are consumed but dropped: with wordSize 4, abcdef leaves abc.
        if (length + 1 < wordSize) word[length++] = *p;
        ++p;
      }
      word[length] = '\0';
      ++converted;
      f += 2;
    } else {
      if (*p != *f) break;
      ++p;
      ++f;
    }
  }
  return converted;
}

}  // namespace busmodel

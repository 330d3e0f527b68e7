// Reading a command's arguments against a format, the way the C library's
// scanf family reads them: literal characters must match, a blank matches
// any run of white space (or none), "%i" reads an integer (decimal, 0x/0X
// hexadecimal or 0-led octal, optional sign) and "%s" one word.
#ifndef BUSMODEL_COMMAND_SCAN_H
#define BUSMODEL_COMMAND_SCAN_H

#include <cstddef>
#include <cstdint>

namespace busmodel {

// Scans text against format and returns the number of conversions made;
// scanning stops at the first mismatch. Each "%i" fills the next element of
// integers (at most maxIntegers) with its value as a 32-bit pattern; "%s"
// fills word (wordSize bytes, NUL-terminated, the word cut to fit).
int scanCommand(const char* text, const char* format, int32_t* integers, int maxIntegers,
                char* word, std::size_t wordSize);

}  // namespace busmodel

#endif

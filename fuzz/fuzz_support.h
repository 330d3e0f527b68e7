// Shared by the fuzz targets: fuzz data as a read-only stream.
#ifndef VELKOR_FUZZ_SUPPORT_H
#define VELKOR_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "mexhost.h"

// A stream over the bytes; fmemopen needs a non-zero size.
inline std::FILE* openBytes(const uint8_t* data, std::size_t size) {
  static const char empty[1] = "";
  if (size == 0) return fmemopen(const_cast<char*>(empty), 1, "r");
  return fmemopen(const_cast<uint8_t*>(data), size, "r");
}

// Drops the command window text of the last input.
inline void clearCommandWindow() {
  mexhost::takeOutput();
  mexhost::takeWarnings();
}

#endif

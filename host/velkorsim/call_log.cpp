#include "call_log.h"

#include <cstdarg>

namespace velkorsim {

CallLog::~CallLog() {
  if (file_) std::fclose(file_);
}

bool CallLog::open(const std::string& path) {
  // Binary: the same bytes on every system (no CR before LF on Windows).
  file_ = std::fopen(path.c_str(), "wb");
  return file_ != nullptr;
}

void CallLog::line(const char* format, ...) {
  if (!file_) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace velkorsim

// The running program's own file, asked of the system (not argv[0], which
// the caller chooses and may be a bare name found on PATH).
#ifndef VELKOR_HOST_PLATFORM_EXECUTABLE_PATH_H
#define VELKOR_HOST_PLATFORM_EXECUTABLE_PATH_H

#include <filesystem>
#include <string>
#include <system_error>

#include "windows_api.h"

namespace platform {

// The executable's full path; empty when the system cannot tell.
inline std::filesystem::path executablePath() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size == 0) return {};
    if (size < buffer.size()) {
      buffer.resize(size);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return {};  // the longest path Windows allows
    buffer.resize(buffer.size() * 2);
  }
#else
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : exe;
#endif
}

}  // namespace platform

#endif

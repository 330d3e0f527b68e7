// Loading a shared library by its path and finding its symbols.
//
// The library's own dependencies are looked for first in the library's folder
// on both systems: on Linux by the RUNPATH the build gives it, on Windows by
// LoadLibraryEx with LOAD_WITH_ALTERED_SEARCH_PATH (plain LoadLibrary would
// search the program's folder instead). The other folders of the search
// (LD_LIBRARY_PATH, PATH) still come after, so a vendor's library put there
// can take the place of a simulated one the block was not built beside.
#ifndef VELKOR_HOST_PLATFORM_DYNAMIC_LIBRARY_H
#define VELKOR_HOST_PLATFORM_DYNAMIC_LIBRARY_H

#include "windows_api.h"
#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

// Loads the library at path (a path without a folder is taken from the
// current folder, never searched for). Null on failure, with why set.
inline void* openLibrary(const std::string& path, std::string& why) {
#ifdef _WIN32
  // LOAD_WITH_ALTERED_SEARCH_PATH needs an absolute path with backslashes.
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), error);
  if (error) full = std::filesystem::path(path);
  full.make_preferred();
  HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    const DWORD code = GetLastError();
    char text[512] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
      message.pop_back();
    }
    why = (message.empty() ? std::string("cannot load the library") : message) +
          " (Windows error " + std::to_string(code) + ")";
  }
  return reinterpret_cast<void*>(module);
#else
  // dlopen searches the library path for names without '/'.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = dlerror();
    why = text ? text : "unknown error";
  }
  return handle;
#endif
}

// The address of the exported symbol name, or null.
inline void* librarySymbol(void* library, const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
  dlerror();
  return dlsym(library, name);
#endif
}

inline void closeLibrary(void* library) {
#ifdef _WIN32
  FreeLibrary(reinterpret_cast<HMODULE>(library));
#else
  dlclose(library);
#endif
}

}  // namespace platform

#endif

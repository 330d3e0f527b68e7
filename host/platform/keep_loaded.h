// Keeping a library loaded until the process ends, even after its last
// FreeLibrary or dlclose. ELF libraries get this from the linker (-z
// nodelete); on Windows the library pins itself when it is loaded.
#ifndef VELKOR_HOST_PLATFORM_KEEP_LOADED_H
#define VELKOR_HOST_PLATFORM_KEEP_LOADED_H

#include "windows_api.h"

namespace platform {

// Pins the library holding address; true on success (always on Linux,
// where the linker option does it).
inline bool keepLoaded(const void* address) {
#ifdef _WIN32
  HMODULE module = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCWSTR>(address), &module) != 0;
#else
  (void)address;
  return true;
#endif
}

}  // namespace platform

#endif

// Replacing a file by another in one step: readers see the old file or the
// new one, never neither. On both systems the target may already exist (on
// Windows std::rename refuses that).
#ifndef VELKOR_HOST_PLATFORM_REPLACE_FILE_H
#define VELKOR_HOST_PLATFORM_REPLACE_FILE_H

#include <cerrno>
#include <cstdio>

#include "windows_api.h"

namespace platform {

#ifdef _WIN32
// The errno value nearest to a Windows error code.
inline int errnoFromWindows(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    default:
      return EIO;
  }
}
#endif

// Moves from over to, replacing to if it exists. 0 on success, else an errno
// value; from is left in place on failure.
inline int replaceFile(const char* from, const char* to) {
#ifdef _WIN32
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  return errnoFromWindows(GetLastError());
#else
  return std::rename(from, to) == 0 ? 0 : errno;
#endif
}

}  // namespace platform

#endif

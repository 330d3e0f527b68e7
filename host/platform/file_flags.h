// open() flags and file status calls that differ between the systems, for
// code written on POSIX file descriptors.
#ifndef VELKOR_HOST_PLATFORM_FILE_FLAGS_H
#define VELKOR_HOST_PLATFORM_FILE_FLAGS_H

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

#ifdef _WIN32
// Binary: bytes as written, with no CR added before LF, as on Linux.
inline constexpr int kOpenPrivate = O_NOINHERIT | O_BINARY;
// Windows has no FIFOs that an open could wait on.
inline constexpr int kOpenNoWait = 0;
inline void clearNoWait(int) {}
// Windows' stat reports the target of a link; there is nothing to replace.
inline int statNoFollow(const char* path, struct stat* st) {
  return stat(path, st);
}
inline bool isSymbolicLink(const struct stat&) {
  return false;
}
#else
inline constexpr int kOpenPrivate = O_CLOEXEC;
inline constexpr int kOpenNoWait = O_NONBLOCK;
inline void clearNoWait(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
inline int statNoFollow(const char* path, struct stat* st) {
  return lstat(path, st);
}
inline bool isSymbolicLink(const struct stat& st) {
  return S_ISLNK(st.st_mode);
}
#endif

}  // namespace platform

#endif

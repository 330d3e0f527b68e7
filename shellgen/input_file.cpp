/*
 * Opens an input file so that the caller can tell a missing one, a non-regular one and another
 * failure apart, and gets a stream only on success.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "../host/platform/file_flags.h"

namespace shellgen {

InputStatus openInputFile(const char* path, std::FILE** file, int* error) {
  *file = nullptr;
  *error = 0;
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = open(path, O_RDONLY | platform::kOpenNoWait | platform::kOpenPrivate);
  if (fd < 0) {
    if (errno == ENOENT) return InputMissing;
    *error = errno;
    return InputFailed;
  }
  // Checks the open descriptor rather than the path, which could name another file by now.
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *error = errno;
    close(fd);
    return InputFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return InputNotRegular;
  }
  platform::clearNoWait(fd);
  *file = fdopen(fd, "rb");
  if (*file == nullptr) {
    *error = errno;
    close(fd);
    return InputFailed;
  }
  return InputOpened;
}

}  // namespace shellgen

/*
 * Writes an output file under a temporary name beside its target and swaps it in only once
 * complete, so a failed run leaves the old file in place. The order is openOutput, writing to
 * file, finishOutput, then commitOutput; discardOutput cleans up after a failure. Each step
 * records its errno value in output.error.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../host/platform/file_flags.h"
#include "../host/platform/replace_file.h"

namespace shellgen {

bool openOutput(OutputFile& output, const char* path) {
  std::snprintf(output.path, sizeof output.path, "%s", path);
  output.temporaryPath[0] = '\0';
  output.file = nullptr;
  output.error = 0;

  // A symlink is replaced, not followed; an existing file must be writable,
  // as it would have to be for writing it in place.
  struct stat st;
  if (platform::statNoFollow(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      output.error = EISDIR;
      return false;
    }
    if (!platform::isSymbolicLink(st) && (!S_ISREG(st.st_mode) || access(path, W_OK) != 0)) {
      // For a regular file access has just failed and set errno; for other types it was not
      // called, hence the fixed code.
      output.error = S_ISREG(st.st_mode) ? errno : EINVAL;
      return false;
    }
  } else if (errno != ENOENT) {
    output.error = errno;
    return false;
  }

  // O_EXCL: never reuse or follow whatever already has the temporary name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(output.temporaryPath, sizeof output.temporaryPath, "%s.%ld-%d.tmp", path,
                  static_cast<long>(getpid()), attempt);
    const int fd =
        open(output.temporaryPath, O_WRONLY | O_CREAT | O_EXCL | platform::kOpenPrivate, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      output.error = errno;
      output.temporaryPath[0] = '\0';
      return false;
    }
    output.file = fdopen(fd, "wb");
    if (output.file == nullptr) {
      output.error = errno;
      close(fd);
      unlink(output.temporaryPath);
      output.temporaryPath[0] = '\0';
      return false;
    }
    return true;
  }
  output.error = EEXIST;
  output.temporaryPath[0] = '\0';
  return false;
}

bool finishOutput(OutputFile& output) {
  // Cleared first so that a failure which sets no errno reports EIO rather than a stale value.
  errno = 0;
  bool ok = std::fflush(output.file) == 0 && std::ferror(output.file) == 0;
  if (!ok) output.error = errno != 0 ? errno : EIO;
  errno = 0;
  if (std::fclose(output.file) != 0 && ok) {
    output.error = errno != 0 ? errno : EIO;
    ok = false;
  }
  output.file = nullptr;
  return ok;
}

bool commitOutput(OutputFile& output) {
  // On failure temporaryPath is kept, so discardOutput can still delete the file.
  if (const int error = platform::replaceFile(output.temporaryPath, output.path)) {
    output.error = error;
    return false;
  }
  output.temporaryPath[0] = '\0';
  return true;
}

// A null file and an empty temporaryPath mark what is already done, so this also works after a
// failed open or a commit.
void discardOutput(OutputFile& output) {
  if (output.file != nullptr) {
    std::fclose(output.file);
    output.file = nullptr;
  }
  if (output.temporaryPath[0] != '\0') {
    unlink(output.temporaryPath);
    output.temporaryPath[0] = '\0';
  }
}

}  // namespace shellgen

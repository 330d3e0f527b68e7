// Opening and reading the design's input files: a missing file is no error,
// anything else that cannot be read is.
#ifndef SHELLGEN_INPUT_FILE_H
#define SHELLGEN_INPUT_FILE_H

#include <cerrno>
#include <cstdio>

namespace shellgen {

enum InputStatus {
  InputOpened = 0,
  InputMissing,     // no such file
  InputNotRegular,  // a folder, FIFO, device, ...
  InputFailed,      // exists but cannot be opened or read; see error
};

// Opens path for reading without blocking on a FIFO. *file is set only for
// InputOpened; *error holds errno for InputFailed.
InputStatus openInputFile(const char* path, std::FILE** file, int* error);

// Opens path, hands the stream to read and closes it. read returns false when
// it stopped on a failure of its own; otherwise a read error of the stream
// makes the result InputFailed, with errno in *error. InputOpened means read
// ran over the whole file.
template <class Read>
InputStatus readInputFile(const char* path, int* error, Read read) {
  std::FILE* file = nullptr;
  const InputStatus status = openInputFile(path, &file, error);
  if (status != InputOpened) return status;
  const bool failed = read(file) && std::ferror(file) != 0;
  if (failed) *error = errno != 0 ? errno : EIO;
  std::fclose(file);
  return failed ? InputFailed : InputOpened;
}

}  // namespace shellgen

#endif

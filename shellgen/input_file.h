// Opening the design's input files: a missing file is no error, anything else
// that cannot be read is.
#ifndef SHELLGEN_INPUT_FILE_H
#define SHELLGEN_INPUT_FILE_H

#include <cstdio>

namespace shellgen {

enum InputStatus {
  InputOpened = 0,
  InputMissing,     // no such file
  InputNotRegular,  // a folder, FIFO, device, ...
  InputFailed,      // exists but cannot be opened; see error
};

// Opens path for reading without blocking on a FIFO. *file is set only for
// InputOpened; *error holds errno for InputFailed.
InputStatus openInputFile(const char* path, std::FILE** file, int* error);

}  // namespace shellgen

#endif

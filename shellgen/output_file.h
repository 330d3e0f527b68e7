// Output files written whole or not at all: each is written to a new file in
// the same folder and renamed over its target once every output is complete.
#ifndef SHELLGEN_OUTPUT_FILE_H
#define SHELLGEN_OUTPUT_FILE_H

#include <cstdio>

namespace shellgen {

constexpr int kOutputPathSize = 256;

struct OutputFile {
  char path[kOutputPathSize] = "";
  char temporaryPath[kOutputPathSize + 32] = "";
  std::FILE* file = nullptr;  // open while being written
  int error = 0;              // errno of the last failure
};

// Creates the temporary file for path. False (with output.error set) when the
// target may not be replaced: a read-only file, a folder, a folder that
// cannot be written.
bool openOutput(OutputFile& output, const char* path);

// Flushes and closes the temporary file; false on any write error.
bool finishOutput(OutputFile& output);

// Renames the finished temporary file over the target; false on failure.
bool commitOutput(OutputFile& output);

// Closes and removes the temporary file, if any.
void discardOutput(OutputFile& output);

}  // namespace shellgen

#endif

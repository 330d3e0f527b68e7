// A whole shellgen call on a fuzzed entity file and constraint file, in a
// scratch folder. Input: one byte for the board type, then the entity text,
// then "\n%%\n" and the constraint text.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

void writeWhole(const char* path, const uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

char scratch[] = "/tmp/shellgen-fuzz-XXXXXX";

void removeScratch() {
  std::filesystem::remove_all(scratch);
}

}  // namespace

// Corpus folders must be given as absolute paths: the run changes folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) std::abort();
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int board = data[0] % 7;
  const uint8_t* text = data + 1;
  const std::size_t length = size - 1;
  const char kSeparator[] = "\n%%\n";
  const void* split = memmem(text, length, kSeparator, sizeof kSeparator - 1);
  const std::size_t entityLength =
      split != nullptr ? static_cast<std::size_t>(static_cast<const uint8_t*>(split) - text)
                       : length;
  writeWhole("d_cw.vhd", text, entityLength);
  if (split != nullptr) {
    const std::size_t skip = entityLength + sizeof kSeparator - 1;
    writeWhole("d_cw.xcf", text + skip, length - skip);
  } else {
    unlink("d_cw.xcf");
  }

  std::vector<mxArray*> args = {mexhost::createScalar(board), mexhost::createString("d"),
                                mexhost::createScalar(10.0)};
  std::vector<const mxArray*> prhs(args.begin(), args.end());
  mxArray* plhs[1];
  mexhost::callMexFunction(mexFunction, 0, plhs, 3, prhs.data());
  mexhost::destroyArrays(args);
  clearCommandWindow();
  return 0;
}

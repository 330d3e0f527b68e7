// A MAT file load on arbitrary bytes, as simrun --load does it: every input
// is either loaded or refused with a message, within bounded memory and
// without leaks. Inputs that claim to be -v7.3 (HDF5) are passed over: that
// path is libmatio's and HDF5's.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "mat_workspace.h"

namespace {

const std::string& inputPath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/mat_load_fuzz_" +
                    std::to_string(getpid()) + ".mat";
    return p;
  }();
  return path;
}

bool claimsV73(const uint8_t* data, std::size_t size) {
  return size >= 128 && ((data[124] == 0 && data[125] == 2) || (data[124] == 2 && data[125] == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (claimsV73(data, size)) return 0;
  std::FILE* file = std::fopen(inputPath().c_str(), "wb");
  if (!file) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;
  // libFuzzer ends without running atexit handlers: the file goes each time.
  try {
    simhost::loadMatFile(inputPath());
  } catch (const std::runtime_error& e) {
    std::remove(inputPath().c_str());
    if (std::strncmp(e.what(), inputPath().c_str(), inputPath().size()) != 0) __builtin_trap();
  }
  std::remove(inputPath().c_str());
  mexhost::clearWorkspace();
  if (mexhost::liveArrays() != 0) __builtin_trap();
  clearCommandWindow();
  return 0;
}

// MAT files in a build without libmatio (the Windows cross build): every
// load and save is refused with the reason, before anything is read or written.
#include <stdexcept>

#include "mat_workspace.h"

namespace simhost {

[[noreturn]] static void refuse(const std::string& path) {
  throw std::runtime_error(path + ": MAT files are not supported by this build (no libmatio)");
}

std::vector<std::string> loadMatFile(const std::string& path) {
  refuse(path);
}

void saveMatFile(const std::string& path) {
  refuse(path);
}

}  // namespace simhost

// File names as each system spells them: the folder separators ('/' only on
// Linux, '/' and '\' on Windows) and the MEX file suffix.
#ifndef VELKOR_HOST_PLATFORM_PATH_NAMES_H
#define VELKOR_HOST_PLATFORM_PATH_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

#ifdef _WIN32
#define PLATFORM_MEX_SUFFIX ".mexw64"
inline constexpr std::string_view kSeparators = "/\\";
#else
#define PLATFORM_MEX_SUFFIX ".mexa64"
inline constexpr std::string_view kSeparators = "/";
#endif
// The suffix as a literal (PLATFORM_MEX_SUFFIX) for texts put together at
// compile time.
inline constexpr char kMexSuffix[] = PLATFORM_MEX_SUFFIX;

inline bool isSeparator(char c) {
  return kSeparators.find(c) != std::string_view::npos;
}

// True when path names a folder as well as a file ("dir/x", "./x", "C:\x").
inline bool hasFolder(std::string_view path) {
  return path.find_first_of(kSeparators) != std::string_view::npos;
}

// The last part of path: what follows its last separator.
inline std::string fileName(std::string_view path) {
  const std::size_t slash = path.find_last_of(kSeparators);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// dir and name joined by one separator ("dir/" and "dir" give the same).
inline std::string joinPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && !isSeparator(path.back())) path += '/';
  path += name;
  return path;
}

}  // namespace platform

#endif

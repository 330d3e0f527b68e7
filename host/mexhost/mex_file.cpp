// Loading MEX files.
#include <stdexcept>
#include <string>
#include <utility>

#include "../platform/dynamic_library.h"
#include "../platform/path_names.h"
#include "mexhost.h"

namespace mexhost {
namespace {

// Loads a MEX file as a shared library, looks up its mexFunction and ties the library's lifetime
// to a MexFile object. The handle has one owner at a time: moves hand it over and leave nullptr
// behind, which the destructor skips. The function name is derived from the path.
std::string functionName(const std::string& path) {
  std::string name = platform::fileName(path);
  const std::string ext = platform::kMexSuffix;
  // The strict comparison keeps a file named just like the suffix from ending up with an empty
  // name.
  if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
    name.resize(name.size() - ext.size());
  }
  return name;
}

}  // namespace

MexFile::MexFile(const std::string& path) : name_(functionName(path)), path_(path) {
  // A MEX file is a file: a bare name is never searched for on a library path.
  std::string why;
  handle_ = platform::openLibrary(path, why);
  if (!handle_) throw std::runtime_error("cannot load MEX file '" + path + "': " + why);
  void* sym = platform::librarySymbol(handle_, "mexFunction");
  if (!sym) {
    // The destructor does not run when a constructor throws, so the library must be closed here.
    platform::closeLibrary(handle_);
    handle_ = nullptr;
    throw std::runtime_error("MEX file '" + path + "' does not export mexFunction");
  }
  entry_ = reinterpret_cast<MexFunction>(sym);
}

MexFile::~MexFile() {
  if (handle_) platform::closeLibrary(handle_);
}

MexFile::MexFile(MexFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      entry_(std::exchange(other.entry_, nullptr)),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)) {}

MexFile& MexFile::operator=(MexFile&& other) noexcept {
  if (this != &other) {
    // The library held so far is closed before its handle is overwritten; entry pointers taken
    // from it must not be used afterwards.
    if (handle_) platform::closeLibrary(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    entry_ = std::exchange(other.entry_, nullptr);
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
  }
  return *this;
}

}  // namespace mexhost

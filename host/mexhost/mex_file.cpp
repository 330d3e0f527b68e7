// Loading MEX files.
#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "mexhost.h"

namespace mexhost {
namespace {

std::string functionName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string ext = ".mexa64";
  if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
    name.resize(name.size() - ext.size());
  }
  return name;
}

}  // namespace

MexFile::MexFile(const std::string& path) : name_(functionName(path)), path_(path) {
  // dlopen searches the library path for names without '/'; a MEX file is a file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    throw std::runtime_error("cannot load MEX file '" + path +
                             "': " + (why ? why : "unknown error"));
  }
  dlerror();
  void* sym = dlsym(handle_, "mexFunction");
  if (!sym) {
    dlclose(handle_);
    handle_ = nullptr;
    throw std::runtime_error("MEX file '" + path + "' does not export mexFunction");
  }
  entry_ = reinterpret_cast<MexFunction>(sym);
}

MexFile::~MexFile() {
  if (handle_) dlclose(handle_);
}

MexFile::MexFile(MexFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      entry_(std::exchange(other.entry_, nullptr)),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)) {}

MexFile& MexFile::operator=(MexFile&& other) noexcept {
  if (this != &other) {
    if (handle_) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    entry_ = std::exchange(other.entry_, nullptr);
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
  }
  return *this;
}

}  // namespace mexhost

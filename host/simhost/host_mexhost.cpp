// Host services on the project's own mx/mex runtime.
#include <exception>
#include <stdexcept>

#include "../platform/path_names.h"
#include "host_services.h"
#include "mat_workspace.h"
#include "mexhost.h"

namespace simhost {
namespace {

class Library : public MexLibrary {
 public:
  explicit Library(const std::string& path) : file_(path) {}
  MexEntry entry() const override { return file_.entry(); }

 private:
  mexhost::MexFile file_;
};

}  // namespace

namespace host {

const char* mexSuffix() {
  return platform::kMexSuffix;
}

std::unique_ptr<MexLibrary> loadMex(const std::string& path) {
  return std::make_unique<Library>(path);
}

std::string matlabErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const mexhost::MexError& e) {
    return e.what();
  } catch (...) {
  }
  return {};
}

mxArray* literal(const std::string& text) {
  std::vector<mxArray*> values = mexhost::parseArguments(text);
  if (values.size() != 1) {
    mexhost::destroyArrays(values);
    throw std::invalid_argument("\"" + text + "\" must hold exactly one value");
  }
  return values[0];
}

std::vector<std::string> loadWorkspace(const std::string& path) {
  return loadMatFile(path);
}

void saveWorkspace(const std::string& path) {
  saveMatFile(path);
}

}  // namespace host
}  // namespace simhost

// Host services on the project's own mx/mex runtime.
#include <csignal>
#include <exception>
#include <stdexcept>

#include "../platform/interrupt.h"
#include "../platform/path_names.h"
#include "host_services.h"
#include "mat_workspace.h"
#include "mexhost.h"

namespace simhost {
namespace {

// Serves the engine's host needs on the project's own runtime. MEX loading and literals go to
// mexhost, and workspace files go to the MAT file functions. Ctrl-C is handled here through two
// globals: the signal handler writes the flag and lowers the step loop's look, and takeInterrupt
// reads the flag between steps.
class Library : public MexLibrary {
 public:
  explicit Library(const std::string& path) : file_(path) {}
  MexEntry entry() const override { return file_.entry(); }

 private:
  mexhost::MexFile file_;
};

// The flag is not cleared here, so takeInterrupt keeps answering true once a Ctrl-C has come.
volatile std::sig_atomic_t gInterrupted = 0;
std::atomic<long>* gLook = nullptr;

// The first Ctrl-C: remembered, and the step loop told; SA_RESETHAND leaves
// the second to the default action, which ends the process.
extern "C" void onInterrupt(int) {
  gInterrupted = 1;
  if (gLook) gLook->store(0, std::memory_order_relaxed);
}

}  // namespace

namespace host {

void catchInterrupts(std::atomic<long>* look) {
  static_assert(std::atomic<long>::is_always_lock_free, "stored from a signal handler");
  // Set before the handler is installed, so that a signal arriving at once already finds the loop
  // to wake.
  gLook = look;
  platform::catchFirstInterrupt(onInterrupt);
}

bool takeInterrupt() {
  return gInterrupted != 0;
}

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
    // The parsed arrays are owned here until one is returned, so none may be left behind by the
    // throw.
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

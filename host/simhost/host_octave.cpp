// Host services inside GNU Octave, for the engine built as the Octave MEX
// function simrun. Blocks are Octave MEX files; everything they allocate
// belongs to the running simrun call, which Octave cleans up when it ends.
#include <dlfcn.h>
#include <fcntl.h>
#include <octave/quit.h>  // octave::execution_exception, what Octave's error() throws
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <stdexcept>

#include "../platform/replace_file.h"
#include "host_services.h"
#include "mat_level5.h"

namespace simhost {
namespace {

class Library : public MexLibrary {
 public:
  explicit Library(const std::string& path) {
    // A bare file name would make dlopen search the library path.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error("cannot load MEX file " + path + ": " + dlerror());
    entry_ = reinterpret_cast<MexEntry>(dlsym(handle_, "mexFunction"));
    if (!entry_) {
      dlclose(handle_);
      throw std::runtime_error("MEX file " + path + " has no mexFunction");
    }
  }
  ~Library() override { dlclose(handle_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  MexEntry entry() const override { return entry_; }

 private:
  void* handle_ = nullptr;
  MexEntry entry_ = nullptr;
};

// Octave prefixes the text of mexErrMsgTxt with the running MEX function's
// name: while the engine runs, that is simrun, not the block.
std::string withoutFunctionName(std::string text) {
  const std::string prefix = std::string(mexFunctionName()) + ": ";
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  return text;
}

// Runs an Octave function; its error comes back as a C++ exception of type E.
template <typename E>
void call(int nlhs, mxArray** plhs, std::initializer_list<const char*> args, const char* function,
          const std::string& context) {
  mxArray* argv[4] = {};
  int argc = 0;
  for (const char* arg : args) argv[argc++] = mxCreateString(arg);
  std::string error;
  try {
    if (mexCallMATLAB(nlhs, plhs, argc, argv, function) != 0) error = "failed";
  } catch (const octave::execution_exception& e) {
    error = e.message();
  }
  for (int i = 0; i < argc; ++i) mxDestroyArray(argv[i]);
  if (!error.empty()) throw E(context + ": " + error);
}

// text as an Octave single-quoted string literal.
std::string quoted(const std::string& text) {
  if (text.find_first_of("\n\r") != std::string::npos) {
    throw std::runtime_error("file names with line breaks are not supported: " + text);
  }
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// eval and evalin leave their value in `ans` of the workspace they run in
// ("caller" for eval); this puts back what that workspace held, so that the
// engine's evaluations leave it as it was.
class KeepAns {
 public:
  explicit KeepAns(const char* workspace)
      : workspace_(workspace), saved_(mexGetVariable(workspace, "ans")) {}
  ~KeepAns() {
    if (saved_) {
      mexPutVariable(workspace_, "ans", saved_);
      mxDestroyArray(saved_);
      return;
    }
    mxArray* args[2] = {mxCreateString(workspace_), mxCreateString("clear ans")};
    mexCallMATLAB(0, nullptr, 2, args, "evalin");
    for (mxArray* a : args) mxDestroyArray(a);
  }
  KeepAns(const KeepAns&) = delete;
  KeepAns& operator=(const KeepAns&) = delete;

 private:
  const char* workspace_;
  mxArray* saved_;
};

// Why a write at the end of a file that was cut short fails now (a full
// disk, a file-size limit), or "" when it does not fail.
std::string writeFailure(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) return std::strerror(errno);
  const off_t end = lseek(fd, 0, SEEK_END);
  std::string why;
  if (write(fd, "", 1) != 1) why = std::strerror(errno);
  if (why.empty() && end >= 0 && ftruncate(fd, end) != 0) why = std::strerror(errno);
  close(fd);
  return why;
}

// The variables of the base workspace, as `who` lists them.
std::vector<std::string> baseVariables() {
  std::vector<std::string> names;
  mxArray* list = nullptr;
  mxArray* args[2] = {mxCreateString("base"), mxCreateString("who")};
  int failed;
  {
    KeepAns keep("base");
    failed = mexCallMATLAB(1, &list, 2, args, "evalin");
  }
  for (mxArray* a : args) mxDestroyArray(a);
  if (failed || !list) return names;
  for (std::size_t i = 0; i < mxGetNumberOfElements(list); ++i) {
    char* name = mxArrayToString(mxGetCell(list, i));
    if (name) names.push_back(name);
    mxFree(name);
  }
  mxDestroyArray(list);
  return names;
}

// Octave's save reports no write errors: the file it wrote must hold every
// variable, each whole, or the save failed.
void checkSaved(const std::string& path, const std::string& partial) {
  std::string problem;
  try {
    if (mat::checkFile(partial).size() != baseVariables().size()) {
      problem = "the file written holds fewer variables than the workspace";
    }
  } catch (const mat::MatError&) {
    problem = "the file written is cut short";
  }
  if (problem.empty()) return;
  const std::string why = writeFailure(partial);
  throw std::runtime_error(path + ": cannot write the MAT file: " + (why.empty() ? problem : why));
}

}  // namespace

namespace host {

const char* mexSuffix() {
  return ".mex";
}

std::unique_ptr<MexLibrary> loadMex(const std::string& path) {
  return std::make_unique<Library>(path);
}

// Octave's own SIGINT handler notes a Ctrl-C; OCTAVE_QUIT, the documented
// check for a long-running function, turns it into an interrupt exception.
void catchInterrupts(std::atomic<long>*) {}

bool takeInterrupt() {
  if (!octave_signal_caught) return false;
  try {
    OCTAVE_QUIT;
  } catch (const octave::interrupt_exception&) {
    octave_interrupt_state = 0;  // taken: the caller ends the run and reports it
    return true;
  }
  return false;
}

// Octave frees what a MEX call allocated when the call (simrun) ends.
CallbackScope::CallbackScope() = default;
CallbackScope::~CallbackScope() = default;

std::string matlabErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const octave::execution_exception& e) {
    // Octave's own try/catch reports an empty text as a space as well.
    std::string text = withoutFunctionName(e.message());
    return text.empty() ? std::string(" ") : text;
  } catch (...) {
  }
  return {};
}

mxArray* literal(const std::string& text) {
  mxArray* value = nullptr;
  KeepAns keep("caller");
  call<std::invalid_argument>(1, &value, {text.c_str()}, "eval", "\"" + text + "\"");
  if (!value) throw std::invalid_argument("\"" + text + "\" gives no value");
  return value;
}

std::vector<std::string> loadWorkspace(const std::string& path) {
  // The kit's own checks first, so that a broken file is refused with the
  // same message as in the command-line simrun.
  std::FILE* file = nullptr;
  std::uint64_t bytes = 0;
  const mat::Format format = mat::openMatFile(path, file, bytes);
  std::fclose(file);
  if (format == mat::Format::Level5) mat::checkFile(path);
  mxArray* contents = nullptr;
  // Octave reads -v7.3 (HDF5) files only when it recognises them itself.
  if (format == mat::Format::V73) {
    call<std::runtime_error>(1, &contents, {path.c_str()}, "load", path);
  } else {
    call<std::runtime_error>(1, &contents, {"-mat", path.c_str()}, "load", path);
  }
  std::vector<std::string> notices;
  if (!contents || !mxIsStruct(contents)) {
    if (contents) mxDestroyArray(contents);
    throw std::runtime_error(path + ": cannot open as a MAT file");
  }
  const int fields = mxGetNumberOfFields(contents);
  for (int i = 0; i < fields; ++i) {
    const char* name = mxGetFieldNameByNumber(contents, i);
    const mxArray* value = mxGetFieldByNumber(contents, 0, i);
    if (!value || mexPutVariable("base", name, value) != 0) {
      notices.push_back(path + ": variable " + name + " is skipped");
    }
  }
  mxDestroyArray(contents);
  return notices;
}

void saveWorkspace(const std::string& path) {
  // Written beside the target and renamed over it, so that a failed save
  // leaves an earlier file as it was.
  const std::string partial = path + ".partial";
  const std::string command = "save('-v7', " + quoted(partial) + ")";
  try {
    call<std::runtime_error>(0, nullptr, {"base", command.c_str()}, "evalin", path);
    checkSaved(path, partial);
  } catch (...) {
    std::remove(partial.c_str());
    throw;
  }
  if (const int why = platform::replaceFile(partial.c_str(), path.c_str())) {
    std::remove(partial.c_str());
    throw std::runtime_error(path + ": cannot replace the file: " + std::strerror(why));
  }
}

}  // namespace host
}  // namespace simhost

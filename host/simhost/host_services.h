// What the engine needs from the MEX host it runs in, beyond the mx/mex API:
// loading MEX files, the frame around each callback, MATLAB literals and the
// workspace's MAT files. The project's runtime (host_mexhost.cpp) is one
// implementation; a MATLAB-compatible host running the engine as a MEX
// function is another.
#ifndef VELKOR_HOST_SIMHOST_HOST_SERVICES_H
#define VELKOR_HOST_SIMHOST_HOST_SERVICES_H

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "mex.h"
#ifdef SIMHOST_ON_MEXHOST
#include "mexhost.h"
#endif

namespace simhost {

using MexEntry = void (*)(int, mxArray**, int, const mxArray**);

// A loaded MEX file; it stays loaded while this lives.
class MexLibrary {
 public:
  virtual ~MexLibrary() = default;
  virtual MexEntry entry() const = 0;
};

namespace host {

// File name suffix of MEX files on this host, e.g. ".mexa64".
const char* mexSuffix();

// Loads the MEX file at path; throws std::runtime_error saying why not.
std::unique_ptr<MexLibrary> loadMex(const std::string& path);

// Lives around each block callback: what the callback allocated and did not
// make persistent is released when it ends (where the host can). On the
// project's runtime it is the runtime's own inline call frame.
//
// CallbackFrames does the same for a loop of callbacks at the cost of a
// compare per callback: it lives around the loop, and released() follows
// each callback.
#ifdef SIMHOST_ON_MEXHOST
class CallbackScope : public mexhost::CallScope {};

class CallbackFrames {
 public:
  CallbackFrames() : outer_(mexhost::detail::callDepth++) {}
  [[gnu::always_inline]] ~CallbackFrames() {
    if (mexhost::detail::framesMade > --mexhost::detail::callDepth) mexhost::detail::closeFrames();
  }
  CallbackFrames(const CallbackFrames&) = delete;
  CallbackFrames& operator=(const CallbackFrames&) = delete;
  void released() {
    if (mexhost::detail::framesMade > outer_) [[unlikely]] {
      --mexhost::detail::callDepth;
      mexhost::detail::closeFrames();
      ++mexhost::detail::callDepth;
    }
  }

 private:
  std::size_t outer_;  // the call depth outside the loop
};
#else
class CallbackScope {
 public:
  CallbackScope();
  ~CallbackScope();
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
};

// The host releases a callback's memory when the whole MEX call ends.
class CallbackFrames {
 public:
  void released() {}
};
#endif

// The text of a MATLAB error caught as a C++ exception from a callback, or
// "" when the exception is not a MATLAB error of this host (then rethrown).
std::string matlabErrorText(const std::exception_ptr& error);

// One MATLAB literal ("[8 16]", "'text'", "uint32(5)" where the host reads
// it); throws std::invalid_argument for malformed text.
mxArray* literal(const std::string& text);

// Ctrl-C. After catchInterrupts, the host's Ctrl-C (SIGINT) no longer ends
// the process: it is remembered, and look (a run monitor's) is set to 0 from
// the signal handler so that the step loop hears of it at once; a second
// Ctrl-C ends the process at once. On Octave, which catches Ctrl-C itself,
// catchInterrupts does nothing. takeInterrupt is true when a Ctrl-C came
// (on Octave it is taken, so that Octave does not act on it again).
void catchInterrupts(std::atomic<long>* look);
bool takeInterrupt();

// Moves variables of a MAT file into the base workspace; returns notices of
// variables skipped. Throws std::runtime_error.
std::vector<std::string> loadWorkspace(const std::string& path);
// Saves the base workspace; throws std::runtime_error.
void saveWorkspace(const std::string& path);

}  // namespace host
}  // namespace simhost

#endif

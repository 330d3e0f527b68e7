// C++ side of the mx/mex runtime: what hosts and tests use to load MEX files,
// run calls, build arguments and look at the command window and workspace.
// MEX files themselves see only mex.h.
//
// Runtime behaviour worth knowing when writing a MEX file against it:
// - mxGetPr returns nullptr for any array that is not of class double (and for
//   empty arrays); mxGetData returns the raw data, nullptr when empty.
// - Null array pointers read as empty, non-char, non-numeric arrays.
// - mxCreateNumericMatrix returns nullptr for a class that is not numeric.
// - mxMalloc/mxCalloc return nullptr when out of memory (or when made to fail
//   with failAllocationsAfter); mxMalloc(0) returns a valid block.
// - Memory and arrays allocated while a call runs (runCall/callMexFunction)
//   are released when it ends unless made persistent or returned in plhs.
//   Outside a call nothing is released automatically.
// - mxFree, mxDestroyArray and the persistence functions abort the process
//   with a message when given a pointer the runtime did not hand out or has
//   already released.
// - The workspaces "base", "caller" and "global" are one and the same.
//   mexPutVariable returns 1 for another workspace, a null array or an
//   invalid MATLAB variable name.
#ifndef VELKOR_HOST_MEXHOST_H
#define VELKOR_HOST_MEXHOST_H

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mex.h"

namespace mexhost {

// Thrown by mexErrMsgTxt; what() is the error text.
class MexError : public std::runtime_error {
 public:
  explicit MexError(const std::string& message) : std::runtime_error(message) {}
};

using MexFunction = void (*)(int, mxArray**, int, const mxArray**);

// A loaded MEX file; it stays loaded (with its global state) while this lives.
class MexFile {
 public:
  // Loads the shared library at path and resolves mexFunction; throws
  // std::runtime_error on failure. A path without a folder is taken relative to
  // the current directory.
  explicit MexFile(const std::string& path);
  ~MexFile();
  MexFile(const MexFile&) = delete;
  MexFile& operator=(const MexFile&) = delete;
  MexFile(MexFile&& other) noexcept;
  MexFile& operator=(MexFile&& other) noexcept;

  MexFunction entry() const { return entry_; }
  // The function name: the file name without folder and ".mexa64" (".mexw64"
  // on Windows, where a folder may end in '\' as well as '/').
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }

 private:
  void* handle_ = nullptr;
  MexFunction entry_ = nullptr;
  std::string name_;
  std::string path_;
};

struct CallResult {
  bool ok;
  std::string error;  // the mexErrMsgTxt text when !ok
};

// Runs body as one MEX call: a MexError ends it (ok = false), and memory and
// arrays it allocated that were not made persistent are released afterwards.
// Other exceptions propagate after the same clean-up. Calls may nest.
CallResult runCall(const std::function<void()>& body);

// Runs one MEX call of fn. plhs must have room for max(nlhs, 1) entries; they
// are set to nullptr before the call. Arrays left in them belong to the
// caller afterwards (to the enclosing call, when nested); after an error they
// are released and set to nullptr.
CallResult callMexFunction(MexFunction fn, int nlhs, mxArray** plhs, int nrhs,
                           const mxArray** prhs);

// Command window. takeOutput returns and clears everything shown since the
// last take: mexPrintf text and warnings as "Warning: <text>\n".
std::string takeOutput();
// Returns and clears the warning texts issued since the last take.
std::vector<std::string> takeWarnings();
// When on, command window text is written to stdout as it is produced
// instead of being kept for takeOutput and takeWarnings, so that memory stays
// flat however much a long run prints.
void setEcho(bool on);

// Argument helpers; the arrays belong to the caller (mxDestroyArray). Made
// inside a call, they are released with it like any other array.
mxArray* createString(const std::string& text);  // 1xN char, 0x0 when empty
mxArray* createScalar(double value);
mxArray* createRow(const std::vector<double>& values);  // 1xN double, 0x0 when empty
mxArray* createMatrix(std::size_t m, std::size_t n,
                      const std::vector<double>& columnMajor);  // m*n values
// Parses a comma-separated list of MATLAB literals: numbers (2, -0.5, 1e-3,
// Inf, NaN), 'char' with '' for a quote, [rows; separated by semicolons] of
// numbers separated by spaces or commas, [] and ''. Throws
// std::invalid_argument for malformed text (nothing is leaked).
std::vector<mxArray*> parseArguments(const std::string& text);
void destroyArrays(std::vector<mxArray*>& arrays);  // destroys and clears
// A numeric, logical or char matrix whose data are left uninitialised, for a
// caller that fills every element at once (a MAT file load); nullptr for
// another class or when out of memory.
mxArray* createUnfilled(mxClassID classId, std::size_t m, std::size_t n, bool complex);

// A call frame without the rest of runCall: what is allocated while it lives
// and not made persistent is released when it ends. For hosts that call into
// MEX files through other entry points (S-function callbacks).
namespace detail {
extern std::size_t callDepth;   // calls running
extern std::size_t framesMade;  // call frames holding allocations
void closeFrames();             // releases the frames deeper than callDepth
}  // namespace detail

class CallScope {
 public:
  CallScope() { ++detail::callDepth; }
  ~CallScope() {
    if (detail::framesMade > --detail::callDepth) detail::closeFrames();
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
};

// Workspace.
void clearWorkspace();
// Names of the base workspace's variables, in sorted order.
std::vector<std::string> variableNames();
// Stores pa under name without copying; the workspace takes the array over.
// False (pa still the caller's) for an invalid variable name.
bool putVariable(const std::string& name, mxArray* pa);
// The variable's array (owned by the workspace), or nullptr.
const mxArray* getVariable(const std::string& name);

// Bookkeeping for tests.
std::size_t liveMemoryBlocks();  // mxMalloc/mxCalloc blocks not yet freed
std::size_t liveArrays();        // created arrays not yet destroyed (workspace excluded)
// After count more successful mxMalloc/mxCalloc calls, the following ones
// return nullptr; a negative count turns this off.
void failAllocationsAfter(long count);

}  // namespace mexhost

#endif

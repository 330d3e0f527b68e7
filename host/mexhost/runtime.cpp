// The mx and mex functions of mex.h: arrays, memory with per-call clean-up,
// the base workspace and the command window.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "mex.h"
#include "mexhost.h"

// Creates arrays and memory blocks for MEX functions and releases what a call leaves behind when
// it ends. Arrays and blocks from the creation functions are registered in one global Runtime and,
// while a call runs, also in that call's Frame. runCall raises the call depth, runs the body and
// lowers the depth again; closeFrames then frees whatever the ended call's frame still lists.
// Making something persistent takes it out of the frames alone, while callMexFunction moves
// returned arrays to the enclosing call. Workspace variables belong to the workspace map and are
// in neither register.
struct mxArray_tag {
  mxClassID classId;
  size_t m;
  size_t n;
  bool complex;
  void* real;  // m*n elements, nullptr when empty
  void* imag;  // the same for the imaginary part of a complex array
};

namespace {

// The data comes from malloc or calloc and the header from new, so each is released by its own
// counterpart. A null real or imag is fine, as free ignores it.
struct ArrayDeleter {
  void operator()(mxArray* pa) const {
    std::free(pa->real);
    std::free(pa->imag);
    delete pa;
  }
};
using ArrayPtr = std::unique_ptr<mxArray, ArrayDeleter>;

// What one running call has allocated and must release when it ends.
struct Frame {
  // A frame lists a subset of the Runtime's sets. Whatever is freed or given away must leave the
  // frames too, or closeFrames would free it a second time.
  std::unordered_set<void*> blocks;
  std::unordered_set<mxArray*> arrays;
};

struct Runtime {
  std::unordered_set<void*> blocks;
  std::unordered_set<mxArray*> arrays;
  // frames[i] holds what the call at depth i + 1 allocated. Frames are made
  // on a call's first allocation only, so a call that allocates nothing
  // costs two counter updates.
  std::vector<Frame> frames;
  std::map<std::string, ArrayPtr> workspace;
  std::string window;                 // command window text since the last take
  std::vector<std::string> warnings;  // warning texts since the last take
  bool echo = false;                  // text goes to stdout instead of window/warnings
  // Negative means no limit; otherwise the number of mxMalloc and mxCalloc calls that may still
  // succeed.
  long allocationsLeft = -1;
};

// Made when the runtime is loaded, before any MEX file that links it, and
// never destroyed: MEX files may outlive statics.
Runtime* const gRuntime = new Runtime;

inline Runtime& rt() {
  return *gRuntime;
}

// The frame of the innermost running call, made on demand; null outside calls.
Frame* innermostFrame(Runtime& r) {
  const size_t depth = mexhost::detail::callDepth;
  if (depth == 0) return nullptr;
  // Frames skipped by outer calls are filled in empty: at depth 3 with one frame made, the resize
  // adds those for depths 2 and 3. Growing the vector can move the frames, so a returned pointer
  // is good only until the next frame is made.
  if (r.frames.size() < depth) {
    r.frames.resize(depth);
    mexhost::detail::framesMade = depth;
  }
  return &r.frames[depth - 1];
}

// Ends the process, because a pointer the registers don't know means the bookkeeping can no longer
// be relied on. Flushing stdout first keeps the printed text ahead of the message.
[[noreturn]] void fatal(const char* what) {
  std::fflush(stdout);
  std::fprintf(stderr, "mexhost: %s\n", what);
  std::abort();
}

size_t elementSize(mxClassID id) {
  switch (id) {
    case mxLOGICAL_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
      return 1;
    case mxCHAR_CLASS:
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
      return 2;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return 4;
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
      return 8;
    default:
      return 0;
  }
}

bool isNumericClass(mxClassID id) {
  return id == mxDOUBLE_CLASS || id == mxSINGLE_CLASS ||
         (id >= mxINT8_CLASS && id <= mxUINT64_CLASS);
}

size_t count(const mxArray* pa) {
  return pa ? pa->m * pa->n : 0;
}

// A zero-filled array not registered anywhere; nullptr if out of memory.
// zeroed false leaves the data uninitialised, for callers that fill all of it.
mxArray* newArray(mxClassID id, size_t m, size_t n, bool complex, bool zeroed = true) {
  const size_t size = elementSize(id);
  // Both products are checked by division before they are formed, so an oversized request gives
  // nullptr instead of a wrapped, too small buffer.
  if (n != 0 && m > SIZE_MAX / n) return nullptr;
  const size_t elements = m * n;
  if (size != 0 && elements > SIZE_MAX / size) return nullptr;
  auto pa = new mxArray{id, m, n, complex, nullptr, nullptr};
  if (elements != 0) {
    pa->real = zeroed ? std::calloc(elements, size) : std::malloc(elements * size);
    if (complex) pa->imag = zeroed ? std::calloc(elements, size) : std::malloc(elements * size);
    // One of the two buffers may have been obtained when the other failed; the deleter copes with
    // either being null.
    if (!pa->real || (complex && !pa->imag)) {
      ArrayDeleter()(pa);
      return nullptr;
    }
  }
  return pa;
}

// Passes null through, so creators can wrap newArray directly. Outside calls the array enters the
// global register alone and lives until it is destroyed or handed to the workspace.
mxArray* track(mxArray* pa) {
  if (!pa) return nullptr;
  Runtime& r = rt();
  r.arrays.insert(pa);
  if (Frame* f = innermostFrame(r)) f->arrays.insert(pa);
  return pa;
}

void* trackBlock(void* p) {
  Runtime& r = rt();
  r.blocks.insert(p);
  if (Frame* f = innermostFrame(r)) f->blocks.insert(p);
  return p;
}

// With allocationsLeft at 2, two requests succeed and bring it to 0; from then on each one fails
// until failAllocationsAfter sets a new value.
bool takeAllocation() {
  Runtime& r = rt();
  if (r.allocationsLeft < 0) return true;
  if (r.allocationsLeft == 0) return false;
  --r.allocationsLeft;
  return true;
}

void destroyTracked(mxArray* pa) {
  Runtime& r = rt();
  r.arrays.erase(pa);
  // All frames are searched, since an inner call may destroy an array that an outer call created.
  for (Frame& f : r.frames) f.arrays.erase(pa);
  ArrayDeleter()(pa);
}

// Echoed text goes to stdout only: a long run that prints every step keeps
// nothing of it.
void show(const std::string& text) {
  Runtime& r = rt();
  if (!r.echo) {
    r.window += text;
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The three names lead to the same single workspace; a different name or null is refused.
bool isBaseWorkspace(const char* ws) {
  return ws && (std::strcmp(ws, "base") == 0 || std::strcmp(ws, "caller") == 0 ||
                std::strcmp(ws, "global") == 0);
}

bool isValidVariableName(const char* name) {
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // An empty name fails here too, as its first character is the terminator.
  if (!name || !alpha(name[0])) return false;
  size_t len = 1;
  for (; name[len]; ++len) {
    if (!alpha(name[len]) && !digit(name[len]) && name[len] != '_') return false;
  }
  return len <= 63;
}

void beginFrame() {
  ++mexhost::detail::callDepth;
}

void endFrame() {
  // The depth is lowered first, then compared. Leaving depth 2 with two frames made gives 2 > 1
  // and closes one; if only the outer call had allocated, 1 > 1 is false and nothing is done.
  if (mexhost::detail::framesMade > --mexhost::detail::callDepth) mexhost::detail::closeFrames();
}

}  // namespace

extern "C" {

double* mxGetPr(const mxArray* pa) {
  if (!pa || pa->classId != mxDOUBLE_CLASS) return nullptr;
  return static_cast<double*>(pa->real);
}

size_t mxGetM(const mxArray* pa) {
  return pa ? pa->m : 0;
}

size_t mxGetN(const mxArray* pa) {
  return pa ? pa->n : 0;
}

void* mxGetData(const mxArray* pa) {
  return pa ? pa->real : nullptr;
}

// Reads the first element according to its class and converts it to double. Null and empty arrays
// give 0.0, and 64-bit integers beyond 2^53 may be rounded.
double mxGetScalar(const mxArray* pa) {
  if (count(pa) == 0) return 0.0;
  const void* d = pa->real;
  switch (pa->classId) {
    case mxDOUBLE_CLASS:
      return *static_cast<const double*>(d);
    case mxSINGLE_CLASS:
      return *static_cast<const float*>(d);
    case mxLOGICAL_CLASS:
    case mxUINT8_CLASS:
      return *static_cast<const uint8_t*>(d);
    case mxINT8_CLASS:
      return *static_cast<const int8_t*>(d);
    case mxCHAR_CLASS:
    case mxUINT16_CLASS:
      return *static_cast<const uint16_t*>(d);
    case mxINT16_CLASS:
      return *static_cast<const int16_t*>(d);
    case mxUINT32_CLASS:
      return *static_cast<const uint32_t*>(d);
    case mxINT32_CLASS:
      return *static_cast<const int32_t*>(d);
    case mxUINT64_CLASS:
      return static_cast<double>(*static_cast<const uint64_t*>(d));
    case mxINT64_CLASS:
      return static_cast<double>(*static_cast<const int64_t*>(d));
    default:
      return 0.0;
  }
}

// Also null for a real double array, whose imag is never allocated.
double* mxGetPi(const mxArray* pa) {
  if (!pa || pa->classId != mxDOUBLE_CLASS) return nullptr;
  return static_cast<double*>(pa->imag);
}

void* mxGetImagData(const mxArray* pa) {
  return pa ? pa->imag : nullptr;
}

size_t mxGetNumberOfElements(const mxArray* pa) {
  return count(pa);
}

size_t mxGetElementSize(const mxArray* pa) {
  return pa ? elementSize(pa->classId) : 0;
}

mxClassID mxGetClassID(const mxArray* pa) {
  return pa ? pa->classId : mxUNKNOWN_CLASS;
}

bool mxIsDouble(const mxArray* pa) {
  return pa && pa->classId == mxDOUBLE_CLASS;
}

bool mxIsLogical(const mxArray* pa) {
  return pa && pa->classId == mxLOGICAL_CLASS;
}

bool mxIsEmpty(const mxArray* pa) {
  return count(pa) == 0;
}

bool mxIsChar(const mxArray* pa) {
  return pa && pa->classId == mxCHAR_CLASS;
}

bool mxIsNumeric(const mxArray* pa) {
  return pa && isNumericClass(pa->classId);
}

bool mxIsComplex(const mxArray* pa) {
  return pa && pa->complex;
}

int mxGetString(const mxArray* pa, char* buf, mwSize buflen) {
  if (!buf || buflen == 0) return 1;
  if (!mxIsChar(pa)) {
    buf[0] = '\0';
    return 1;
  }
  const size_t n = count(pa);
  // One byte is kept for the terminator. Five characters into a buffer of 4 copy three, end with
  // '\0' and return 1 to report the cut.
  const size_t copied = n < buflen - 1 ? n : buflen - 1;
  const auto* chars = static_cast<const uint16_t*>(pa->real);
  for (size_t i = 0; i < copied; ++i) buf[i] = chars[i] < 256 ? static_cast<char>(chars[i]) : '?';
  buf[copied] = '\0';
  return copied < n ? 1 : 0;
}

char* mxArrayToString(const mxArray* pa) {
  if (!mxIsChar(pa)) return nullptr;
  const size_t n = count(pa);
  // The text is an mxMalloc block, so it is released with the running call unless it is freed or
  // made persistent earlier.
  auto* text = static_cast<char*>(mxMalloc(n + 1));
  if (text) mxGetString(pa, text, n + 1);
  return text;
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag) {
  return track(newArray(mxDOUBLE_CLASS, m, n, flag == mxCOMPLEX));
}

mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity flag) {
  if (!isNumericClass(classid)) return nullptr;
  return track(newArray(classid, m, n, flag == mxCOMPLEX));
}

mxArray* mxCreateDoubleScalar(double value) {
  mxArray* pa = track(newArray(mxDOUBLE_CLASS, 1, 1, false));
  if (pa) *static_cast<double*>(pa->real) = value;
  return pa;
}

mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n) {
  return track(newArray(mxLOGICAL_CLASS, m, n, false));
}

mxArray* mxCreateString(const char* str) {
  const std::string text = str ? str : "";
  mxArray* pa = track(newArray(mxCHAR_CLASS, 1, text.size(), false));
  if (!pa) return nullptr;
  auto* chars = static_cast<uint16_t*>(pa->real);
  // Going through unsigned char stops sign extension: byte 0xE9 is stored as 233, not 65513.
  for (size_t i = 0; i < text.size(); ++i) chars[i] = static_cast<unsigned char>(text[i]);
  return pa;
}

mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims) {
  if (ndim > 2 || (ndim && !dims)) return nullptr;  // the runtime holds matrices only
  // No dimensions give 0x0, and a single dimension of 5 gives a 5x1 column.
  const size_t m = ndim > 0 ? dims[0] : 0, n = ndim > 1 ? dims[1] : 1;
  return track(newArray(mxCHAR_CLASS, m, ndim ? n : 0, false));
}

void mxDestroyArray(mxArray* pa) {
  if (!pa) return;
  // This catches a second destroy as well as pointers from mexGetVariablePtr, which the workspace
  // owns.
  if (!rt().arrays.count(pa)) fatal("mxDestroyArray: not a live array created by mxCreate*");
  destroyTracked(pa);
}

void* mxMalloc(size_t n) {
  if (!takeAllocation()) return nullptr;
  // A request for 0 bytes still gets a block, so null always means failure.
  void* p = std::malloc(n ? n : 1);
  return p ? trackBlock(p) : nullptr;
}

void* mxCalloc(size_t n, size_t size) {
  // An overflowing size is refused before takeAllocation, so it doesn't use up one of the
  // permitted allocations.
  if (size != 0 && n > SIZE_MAX / size) return nullptr;
  if (!takeAllocation()) return nullptr;
  void* p = (n && size) ? std::calloc(n, size) : std::malloc(1);
  return p ? trackBlock(p) : nullptr;
}

void mxFree(void* ptr) {
  if (!ptr) return;
  Runtime& r = rt();
  if (!r.blocks.erase(ptr)) fatal("mxFree: not a live block from mxMalloc/mxCalloc");
  for (Frame& f : r.frames) f.blocks.erase(ptr);
  std::free(ptr);
}

void mexMakeMemoryPersistent(void* ptr) {
  if (!ptr) return;
  Runtime& r = rt();
  if (!r.blocks.count(ptr))
    fatal("mexMakeMemoryPersistent: not a live block from mxMalloc/mxCalloc");
  // The block stays in the global register, so it outlives the call but is still counted and can
  // still be passed to mxFree.
  for (Frame& f : r.frames) f.blocks.erase(ptr);
}

void mexMakeArrayPersistent(mxArray* pa) {
  if (!pa) return;
  Runtime& r = rt();
  if (!r.arrays.count(pa)) fatal("mexMakeArrayPersistent: not a live array created by mxCreate*");
  for (Frame& f : r.frames) f.arrays.erase(pa);
}

const mxArray* mexGetVariablePtr(const char* workspace, const char* name) {
  if (!isBaseWorkspace(workspace) || !name) return nullptr;
  auto& ws = rt().workspace;
  auto it = ws.find(name);
  // The workspace keeps ownership. The pointer goes stale once the variable is replaced or the
  // workspace is cleared.
  return it == ws.end() ? nullptr : it->second.get();
}

int mexPutVariable(const char* workspace, const char* name, const mxArray* pa) {
  if (!isBaseWorkspace(workspace) || !pa || !isValidVariableName(name)) return 1;
  // The copy is left untracked because the workspace will own it, and the end of the call must not
  // free it.
  ArrayPtr copy(newArray(pa->classId, pa->m, pa->n, pa->complex));
  if (!copy) return 1;
  const size_t bytes = count(pa) * elementSize(pa->classId);
  if (bytes) {
    std::memcpy(copy->real, pa->real, bytes);
    if (pa->complex) std::memcpy(copy->imag, pa->imag, bytes);
  }
  // Replacing frees the old value. The copy is complete by then, so pa may itself be the variable
  // being replaced.
  rt().workspace[name] = std::move(copy);
  return 0;
}

int mexPrintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The measuring pass uses up args, so the formatting pass needs its own copy.
  va_copy(again, args);
  const int len = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  if (len < 0) {
    va_end(again);
    return len;
  }
  std::string text(static_cast<size_t>(len) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), fmt, again);
  va_end(again);
  text.resize(static_cast<size_t>(len));
  show(text);
  return len;
}

void mexWarnMsgTxt(const char* msg) {
  const std::string text = msg ? msg : "";
  // With echo off a warning lands in both the list and the window; with echo on it is only
  // printed.
  if (!rt().echo) rt().warnings.push_back(text);
  show("Warning: " + text + "\n");
}

void mexErrMsgTxt(const char* msg) {
  // The exception unwinds the MEX function up to runCall, which turns it into a failed CallResult.
  throw mexhost::MexError(msg ? msg : "");
}

}  // extern "C"

namespace mexhost {

CallResult runCall(const std::function<void()>& body) {
  beginFrame();
  // The guard ends the frame on a normal return, on MexError and on other exceptions that pass
  // through, so the depth stays balanced.
  struct FrameGuard {
    ~FrameGuard() { endFrame(); }
  } guard;
  try {
    body();
  } catch (const MexError& e) {
    return {false, e.what()};
  }
  return {true, {}};
}

CallResult callMexFunction(MexFunction fn, int nlhs, mxArray** plhs, int nrhs,
                           const mxArray** prhs) {
  // plhs needs room for one output even when nlhs is 0, as a MEX function may still set the first.
  const int outputs = nlhs > 1 ? nlhs : 1;
  for (int i = 0; i < outputs; ++i) plhs[i] = nullptr;
  CallResult result;
  try {
    result = runCall([&] {
      fn(nlhs, plhs, nrhs, prhs);
      // Returned arrays pass to the caller: out of this call's frame, into the
      // enclosing call's when there is one.
      Runtime& r = rt();
      const size_t depth = detail::callDepth;
      for (int i = 0; i < outputs; ++i) {
        // Only arrays in this call's own frame are moved. Persistent arrays, arrays owned by outer
        // calls and a repeated output are left where they are.
        if (!plhs[i] || r.frames.size() < depth || !r.frames[depth - 1].arrays.erase(plhs[i]))
          continue;
        if (depth > 1) {
          // Lowering the depth for a moment makes innermostFrame return the enclosing call's
          // frame. At depth 1 there is none, and the array stays registered globally for the host
          // to destroy.
          --detail::callDepth;
          innermostFrame(r)->arrays.insert(plhs[i]);
          ++detail::callDepth;
        }
      }
    });
  } catch (...) {
    // The frame has already been closed here, so the outputs would point to freed arrays.
    for (int i = 0; i < outputs; ++i) plhs[i] = nullptr;
    throw;
  }
  if (!result.ok) {
    // The call's arrays, outputs included, were released with its frame.
    for (int i = 0; i < outputs; ++i) plhs[i] = nullptr;
  }
  return result;
}

std::string takeOutput() {
  std::string out;
  out.swap(rt().window);
  return out;
}

std::vector<std::string> takeWarnings() {
  std::vector<std::string> out;
  out.swap(rt().warnings);
  return out;
}

void setEcho(bool on) {
  rt().echo = on;
}

mxArray* createString(const std::string& text) {
  // Empty text makes a 0x0 array here, whereas mxCreateString makes 1x0.
  mxArray* pa = track(newArray(mxCHAR_CLASS, text.empty() ? 0 : 1, text.size(), false));
  if (!pa) throw std::bad_alloc();
  auto* chars = static_cast<uint16_t*>(pa->real);
  for (size_t i = 0; i < text.size(); ++i) chars[i] = static_cast<unsigned char>(text[i]);
  return pa;
}

mxArray* createMatrix(std::size_t m, std::size_t n, const std::vector<double>& columnMajor) {
  if (columnMajor.size() != m * n) throw std::invalid_argument("createMatrix: need m*n values");
  mxArray* pa = track(newArray(mxDOUBLE_CLASS, m, n, false));
  if (!pa) throw std::bad_alloc();
  if (!columnMajor.empty()) {
    std::memcpy(pa->real, columnMajor.data(), columnMajor.size() * sizeof(double));
  }
  return pa;
}

mxArray* createScalar(double value) {
  return createMatrix(1, 1, {value});
}

mxArray* createRow(const std::vector<double>& values) {
  return createMatrix(values.empty() ? 0 : 1, values.size(), values);
}

// The caller must write every element, imaginary part included, before it is read.
mxArray* createUnfilled(mxClassID classId, std::size_t m, std::size_t n, bool complex) {
  if (!isNumericClass(classId) && classId != mxLOGICAL_CLASS && classId != mxCHAR_CLASS)
    return nullptr;
  return track(newArray(classId, m, n, complex, false));
}

void destroyArrays(std::vector<mxArray*>& arrays) {
  // Null entries are skipped, but an array listed twice ends the process at its second destroy.
  for (mxArray* pa : arrays) mxDestroyArray(pa);
  arrays.clear();
}

void clearWorkspace() {
  rt().workspace.clear();
}

std::vector<std::string> variableNames() {
  std::vector<std::string> names;
  for (const auto& entry : rt().workspace) names.push_back(entry.first);
  return names;
}

bool putVariable(const std::string& name, mxArray* pa) {
  Runtime& r = rt();
  if (!pa || !r.arrays.count(pa)) fatal("putVariable: not a live array created by mxCreate*");
  // On false the caller still owns pa; ownership passes only after this check, and without a copy.
  if (!isValidVariableName(name.c_str())) return false;
  r.arrays.erase(pa);
  for (Frame& f : r.frames) f.arrays.erase(pa);
  r.workspace[name] = ArrayPtr(pa);
  return true;
}

namespace detail {

std::size_t callDepth = 0;
// Mirrors the size of the frames vector, so endFrame can tell that there is nothing to release
// without touching the Runtime.
std::size_t framesMade = 0;

void closeFrames() {
  Runtime& r = rt();
  while (r.frames.size() > callDepth) {
    Frame& frame = r.frames.back();
    for (mxArray* pa : frame.arrays) {
      // Entries leave the global register before being freed, so it lists live pointers only.
      r.arrays.erase(pa);
      ArrayDeleter()(pa);
    }
    for (void* p : frame.blocks) {
      r.blocks.erase(p);
      std::free(p);
    }
    r.frames.pop_back();
  }
  framesMade = r.frames.size();
}

}  // namespace detail

const mxArray* getVariable(const std::string& name) {
  return mexGetVariablePtr("base", name.c_str());
}

std::size_t liveMemoryBlocks() {
  return rt().blocks.size();
}

// Workspace variables are not included.
std::size_t liveArrays() {
  return rt().arrays.size();
}

void failAllocationsAfter(long count) {
  rt().allocationsLeft = count < 0 ? -1 : count;
}

}  // namespace mexhost

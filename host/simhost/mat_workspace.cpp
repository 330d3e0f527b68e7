// MAT file load and save: level-5 files with the kit's own reader and
// writer (mat_level5.h), MATLAB -v7.3 (HDF5) files through libmatio. A build
// without libmatio (SIMHOST_MAT_V73 undefined: Windows) refuses -v7.3 files.
#include "mat_workspace.h"

#ifdef SIMHOST_MAT_V73
#include <hdf5.h>
#include <matio.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "../platform/replace_file.h"
#include "mat_level5.h"
#include "mex.h"
#include "mexhost.h"

namespace simhost {
namespace {

// Loading sends a file down one of two paths by its detected format. Both turn each variable's
// class into a level-5 number, let one shared test decide whether to skip it with a notice, and
// collect the arrays in a holder that hands them to the workspace only after the last variable has
// been read. An exception on the way therefore frees the arrays and leaves the workspace as it
// was. Saving goes the other way: it describes the workspace arrays without copying them, writes a
// temporary file beside the target and then puts it in the target's place.
struct ClassPair {
  int level5;
  mxClassID mx;
};

// Logical has no row because level 5 stores it as a numeric class plus a flag; loading and saving
// each handle that flag themselves. A class missing here counts as unsupported in both directions.
const ClassPair kClasses[] = {
    {mat::kDouble, mxDOUBLE_CLASS}, {mat::kSingle, mxSINGLE_CLASS}, {mat::kInt8, mxINT8_CLASS},
    {mat::kUInt8, mxUINT8_CLASS},   {mat::kInt16, mxINT16_CLASS},   {mat::kUInt16, mxUINT16_CLASS},
    {mat::kInt32, mxINT32_CLASS},   {mat::kUInt32, mxUINT32_CLASS}, {mat::kInt64, mxINT64_CLASS},
    {mat::kUInt64, mxUINT64_CLASS}, {mat::kChar, mxCHAR_CLASS},
};

// Null means the class cannot be loaded. The loaders dereference the result unchecked, which holds
// only because skipNotice has already turned such classes away.
const ClassPair* byLevel5(int c) {
  for (const ClassPair& p : kClasses) {
    if (p.level5 == c) return &p;
  }
  return nullptr;
}

const ClassPair* byMx(mxClassID c) {
  for (const ClassPair& p : kClasses) {
    if (p.mx == c) return &p;
  }
  return nullptr;
}

const char* className(int level5) {
  switch (level5) {
    case mat::kCell:
      return "a cell array";
    case mat::kStruct:
      return "a struct";
    case mat::kObject:
    case mat::kOpaque:
      return "an object";
    case mat::kSparse:
      return "a sparse matrix";
    case mat::kFunction:
      return "a function handle";
    default:
      return "of an unsupported class";
  }
}

// The notice for a variable that is not loaded; "" when it is loaded.
std::string skipNotice(const std::string& where, std::size_t rank, int classId) {
  // The class is tested before the rank because some classes are stored without dimensions; a rank
  // test first would report those as having 0 dimensions.
  if (!byLevel5(classId)) {
    return where + " is " + className(classId) +
           " and is skipped: only numeric, char and logical matrices are supported";
  }
  // Passing this test is what lets the loaders index dims[0] and dims[1]. A 2x3x4 array is
  // reported as having 3 dimensions.
  if (rank != 2) {
    return where + " has " + std::to_string(rank) +
           " dimensions and is skipped: only matrices are supported";
  }
  return {};
}

[[noreturn]] void refuse(const std::string& path, const std::string& what) {
  throw std::runtime_error(path + ": " + what);
}

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Arrays read from one file, moved into the workspace only when the whole
// file has been read.
class Loaded {
 public:
  // Frees what the workspace did not take: everything when loading threw, otherwise the arrays
  // whose names were refused.
  ~Loaded() {
    for (auto& [name, pa] : arrays_) mxDestroyArray(pa);
  }
  // Takes over ownership of the array, so callers add it before any step that may throw.
  void add(const std::string& name, mxArray* pa) { arrays_.emplace_back(name, pa); }
  void moveToWorkspace(const std::string& path, std::vector<std::string>& notices) {
    for (auto& [name, pa] : arrays_) {
      if (mexhost::putVariable(name, pa)) {
        // The workspace owns the array now; forgetting it here keeps the destructor from
        // destroying it a second time.
        pa = nullptr;
      } else if (!name.empty()) {  // nameless: MATLAB's subsystem data
        notices.push_back(path + ": variable '" + name + "' is skipped: not a valid variable name");
      }
    }
  }

 private:
  std::vector<std::pair<std::string, mxArray*>> arrays_;
};

mxArray* createFor(const std::string& where, mxClassID id, std::uint64_t m, std::uint64_t n,
                   bool complex) {
  mxArray* pa = mexhost::createUnfilled(id, m, n, complex);
  if (!pa) {
    refuse(where,
           "out of memory for its " + std::to_string(m) + "x" + std::to_string(n) + " elements");
  }
  return pa;
}

void loadLevel5(std::FILE* file, const std::string& path, std::vector<std::string>& notices) {
  Loaded loaded;
  mat::Reader reader(file, path);
  mat::Variable var;
  while (reader.next(var)) {
    const std::string where = path + ": variable '" + var.name + "'";
    const std::string notice = skipNotice(where, var.dims.size(), var.classId);
    if (!notice.empty()) {
      notices.push_back(notice);
      // The data need not be consumed first: the reader's next call passes over whatever was left
      // unread.
      continue;
    }
    // A logical variable keeps its storage class in classId, so the flag has to win over the
    // table, or it would load as plain numbers.
    const mxClassID id = var.logical ? mxLOGICAL_CLASS : byLevel5(var.classId)->mx;
    mxArray* pa = createFor(where, id, var.dims[0], var.dims[1], var.complex);
    loaded.add(var.name, pa);
    reader.read(mxGetData(pa), mxGetImagData(pa));
  }
  // Reached only when no read threw, so damage in the last variable also keeps the earlier ones
  // out of the workspace.
  loaded.moveToWorkspace(path, notices);
}

#ifdef SIMHOST_MAT_V73
// libmatio's class of a -v7.3 variable, as a level-5 class (0 for none).
int level5Class(matio_classes c) {
  // Mapping to level-5 numbers lets -v7.3 variables share skipNotice and the class table. The 0
  // for unknown classes has no table row, so such variables are skipped with a notice.
  switch (c) {
    case MAT_C_CELL:
      return mat::kCell;
    case MAT_C_STRUCT:
      return mat::kStruct;
    case MAT_C_OBJECT:
      return mat::kObject;
    case MAT_C_SPARSE:
      return mat::kSparse;
    case MAT_C_FUNCTION:
      return mat::kFunction;
    case MAT_C_DOUBLE:
      return mat::kDouble;
    case MAT_C_SINGLE:
      return mat::kSingle;
    case MAT_C_INT8:
      return mat::kInt8;
    case MAT_C_UINT8:
      return mat::kUInt8;
    case MAT_C_INT16:
      return mat::kInt16;
    case MAT_C_UINT16:
      return mat::kUInt16;
    case MAT_C_INT32:
      return mat::kInt32;
    case MAT_C_UINT32:
      return mat::kUInt32;
    case MAT_C_INT64:
      return mat::kInt64;
    case MAT_C_UINT64:
      return mat::kUInt64;
    case MAT_C_CHAR:
      return mat::kChar;
    default:
      return 0;
  }
}

struct MatClose {
  void operator()(mat_t* mat) const { Mat_Close(mat); }
};
// Frees the variable's data along with it, so the copy into the mxArray must be finished before
// the owner goes out of scope.
struct VarFree {
  void operator()(matvar_t* var) const { Mat_VarFree(var); }
};
using MatFile = std::unique_ptr<mat_t, MatClose>;
using MatVar = std::unique_ptr<matvar_t, VarFree>;

// Copies one -v7.3 variable that libmatio has read whole.
void copyV73(const std::string& where, const matvar_t* var, mxArray* pa) {
  // Size of one part, real or imaginary: a 2x3 double gives 6 * 8 = 48 bytes, copied twice when
  // complex.
  const std::size_t bytes = mxGetNumberOfElements(pa) * mxGetElementSize(pa);
  // Must precede the null check, so that an empty matrix without a data buffer is accepted.
  if (bytes == 0) return;
  if (!var->data) refuse(where, "cannot read the data");
  if (mxIsChar(pa)) {
    auto* out = static_cast<std::uint16_t*>(mxGetData(pa));
    const std::size_t count = mxGetNumberOfElements(pa);
    // Each byte is widened to one 16-bit code unit, so 65 stays 65; a memcpy would pack two
    // characters into one unit.
    if (var->data_size == 1) {
      const auto* in = static_cast<const std::uint8_t*>(var->data);
      for (std::size_t i = 0; i < count; ++i) out[i] = in[i];
      return;
    }
    if (var->data_size != 2) refuse(where, "unsupported character data");
    std::memcpy(out, var->data, bytes);
    return;
  }
  // The copy length comes from the destination, so a narrower source element would make memcpy
  // read past libmatio's buffer.
  if (static_cast<std::size_t>(var->data_size) != mxGetElementSize(pa)) {
    refuse(where, "unsupported data");
  }
  // For complex variables data points to a pair of pointers, not to elements, so both parts are
  // copied from their own buffers.
  if (var->isComplex) {
    const auto* split = static_cast<const mat_complex_split_t*>(var->data);
    if (!split->Re || !split->Im) refuse(where, "no complex data");
    std::memcpy(mxGetData(pa), split->Re, bytes);
    std::memcpy(mxGetImagData(pa), split->Im, bytes);
    return;
  }
  std::memcpy(mxGetData(pa), var->data, bytes);
}

herr_t countVariable(hid_t, const char* name, const H5L_info_t*, void* count) {
  if (name[0] != '#') ++*static_cast<std::size_t*>(count);
  return 0;
}

// The variables of a -v7.3 file: the links of its HDF5 root group but
// MATLAB's own ("#refs#", "#subsystem#"). libmatio opens a file that HDF5
// cannot read and then finds no variables in it, so HDF5 is asked first.
std::size_t v73Variables(const std::string& path) {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // failures come back as values, unprinted
  const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  if (file < 0) {
    refuse(path,
           "cannot read the MATLAB -v7.3 (HDF5) file: HDF5 cannot open it (cut short or "
           "damaged)");
  }
  std::size_t count = 0;
  hsize_t index = 0;
  const herr_t listed =
      H5Literate(file, H5_INDEX_NAME, H5_ITER_NATIVE, &index, countVariable, &count);
  // Closed before the result is examined, so that the refusal below does not leak the handle.
  H5Fclose(file);
  if (listed < 0) {
    refuse(path, "cannot read the MATLAB -v7.3 (HDF5) file: HDF5 cannot list its variables");
  }
  return count;
}

void loadV73(const std::string& path, std::uint64_t fileBytes, std::vector<std::string>& notices) {
  const std::size_t expected = v73Variables(path);
  MatFile mat(Mat_Open(path.c_str(), MAT_ACC_RDONLY));
  if (!mat || Mat_GetVersion(mat.get()) != MAT_FT_MAT73) {
    refuse(path, "cannot open as a MATLAB -v7.3 MAT file");
  }
  Loaded loaded;
  std::size_t seen = 0;
  // The increment also runs on continue, so skipped variables count as seen; the break at the end
  // does not add one.
  for (;; ++seen) {
    MatVar info(Mat_VarReadNextInfo(mat.get()));
    // Null may mean the end or a failure; the comparison with the expected count after the loop
    // tells them apart.
    if (!info) break;
    const std::string name = info->name ? info->name : "";
    const std::string where = path + ": variable '" + name + "'";
    const std::string notice =
        skipNotice(where, static_cast<std::size_t>(info->rank), level5Class(info->class_type));
    if (!notice.empty()) {
      notices.push_back(notice);
      continue;
    }
    const std::uint64_t m = info->dims[0], n = info->dims[1];
    const ClassPair* cls = byLevel5(level5Class(info->class_type));
    const mxClassID id = info->isLogical ? mxLOGICAL_CLASS : cls->mx;
    // Nonzero for every class in the table, so it can divide. The division form runs first, so the
    // product in the second test cannot wrap. For a 1000-byte file the limit is 1,032,000 bytes:
    // with 1000 rows of doubles, 1032000 / 1000 / 8 = 129 columns pass and 130 are refused.
    const std::uint64_t elementBytes = mat::elementBytes(cls->level5);
    // HDF5 data, compressed or not, cannot hold more than deflate can give.
    if ((m != 0 && n > mat::kMaxInflateRatio * fileBytes / m / elementBytes) ||
        (m * n * elementBytes > mat::kMaxInflateRatio * fileBytes)) {
      refuse(where, "its " + std::to_string(m) + "x" + std::to_string(n) +
                        " elements are more than the file can hold");
    }
    MatVar var(Mat_VarRead(mat.get(), name.c_str()));
    if (!var) refuse(where, "cannot read the data");
    mxArray* pa = createFor(where, id, m, n, info->isComplex != 0);
    loaded.add(name, pa);
    copyV73(where, var.get(), pa);
  }
  // If HDF5 listed 3 variables and libmatio walked only 2, the whole load is refused rather than
  // delivering a partial workspace.
  if (seen < expected) {
    refuse(path, "cannot read the MATLAB -v7.3 (HDF5) file: libmatio read " + std::to_string(seen) +
                     " of its " + std::to_string(expected) + " variables");
  }
  loaded.moveToWorkspace(path, notices);
}
#else
void loadV73(const std::string& path, std::uint64_t, std::vector<std::string>&) {
  refuse(path, "cannot read the MATLAB -v7.3 (HDF5) file: this build has no libmatio");
}
#endif

}  // namespace

std::vector<std::string> loadMatFile(const std::string& path) {
  std::FILE* opened = nullptr;
  std::uint64_t bytes = 0;
  const mat::Format format = mat::openMatFile(path, opened, bytes);
  // Takes ownership at once, so the file is closed even when a loader throws.
  File file(opened);
  std::vector<std::string> notices;
  if (format == mat::Format::V73) {
    // The -v7.3 path reopens the file by name through HDF5 and libmatio, so this handle is no
    // longer needed.
    file.reset();
    loadV73(path, bytes, notices);
  } else {
    loadLevel5(file.get(), path, notices);
  }
  return notices;
}

namespace {

// The workspace's variables as level-5 matrices (pointing into the arrays).
std::vector<mat::Matrix> workspaceMatrices(const std::string& path) {
  // Compared with real and imaginary data together: a real 23170x23170 double matrix
  // (4,294,791,200 bytes) passes, 23171x23171 (4,295,161,928) is refused.
  constexpr std::uint64_t kMaxLevel5Bytes = 0xffffff00;  // an element's size is 32 bits
  std::vector<mat::Matrix> matrices;
  for (const std::string& name : mexhost::variableNames()) {
    const mxArray* pa = mexhost::getVariable(name);
    const mxClassID id = mxGetClassID(pa);
    const ClassPair* cls = id == mxLOGICAL_CLASS ? byMx(mxUINT8_CLASS) : byMx(id);
    if (!cls) refuse(path, "variable '" + name + "' has a class that cannot be saved");
    const std::uint64_t bytes =
        std::uint64_t{mxGetNumberOfElements(pa)} * mxGetElementSize(pa) * (mxIsComplex(pa) ? 2 : 1);
    if (bytes > kMaxLevel5Bytes) {
      refuse(path, "variable '" + name + "' is too large for a level-5 MAT file (4 GB or more)");
    }
    // The data pointers are borrowed, so the workspace arrays must stay unchanged until the
    // matrices have been written.
    matrices.push_back({name, cls->level5, id == mxLOGICAL_CLASS, mxIsComplex(pa), mxGetM(pa),
                        mxGetN(pa), mxGetData(pa), mxGetImagData(pa)});
  }
  return matrices;
}

}  // namespace

void saveMatFile(const std::string& path) {
  // Runs before any file is created, so a variable that cannot be saved leaves nothing on disk to
  // clean up.
  const std::vector<mat::Matrix> matrices = workspaceMatrices(path);
  // The process id keeps two processes saving to the same path from sharing a temporary file.
  const std::string temp = path + ".part" + std::to_string(getpid());
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) refuse(path, std::string("cannot create the MAT file: ") + std::strerror(errno));
  // Flushing here brings out errors of data still buffered while errno can be read directly.
  bool ok = mat::write(file, matrices) && std::fflush(file) == 0;
  // Saved at once because fclose and remove may change errno; it has meaning only when ok is
  // false.
  int why = errno;
  // The fclose call stands first so that it runs even after a failed write; its own error is kept
  // only if nothing failed earlier.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    why = errno;
  }
  if (!ok) {
    std::remove(temp.c_str());
    refuse(path, std::string("cannot write the MAT file: ") + std::strerror(why));
  }
  // Until this succeeds an existing file at path keeps its old contents. The error arrives as the
  // return value, 0 for success, not through errno.
  if (const int error = platform::replaceFile(temp.c_str(), path.c_str())) {
    why = error;
    std::remove(temp.c_str());
    refuse(path, std::string("cannot replace the file: ") + std::strerror(why));
  }
}

}  // namespace simhost

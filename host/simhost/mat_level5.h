// Level-5 MAT files (MATLAB's and GNU Octave's save -v6 and -v7), read and
// written without the mx API. The reader checks every size against what the
// file can hold before it allocates or reads: a variable cut short, a claim
// larger than its bytes (or than its compressed bytes can inflate to) or a
// damaged compressed element is an error naming the file and the variable.
// Variables the caller does not read (cells, structs, ...) are passed over
// without being read whole. Errors are thrown as MatError, "FILE: ...".
#ifndef VELKOR_HOST_SIMHOST_MAT_LEVEL5_H
#define VELKOR_HOST_SIMHOST_MAT_LEVEL5_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace simhost::mat {

class MatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the first bytes of a file say it is.
enum class Format { Empty, Level5, V73, OctaveHdf5, OctaveBinary, Other };
Format detectFormat(std::FILE* file);

// The MAT files read, for messages about files that are none of them.
extern const char kFormatsRead[];

// Opens path for reading: a regular file, level 5 or -v7.3. Anything else is
// refused (MatError) with the reason: the system's, or what the file is
// instead and which files are read. The file is the caller's to close.
Format openMatFile(const std::string& path, std::FILE*& file, std::uint64_t& bytes);

// Array classes as level-5 files number them.
enum ClassId : int {
  kCell = 1,
  kStruct = 2,
  kObject = 3,
  kChar = 4,
  kSparse = 5,
  kDouble = 6,
  kSingle = 7,
  kInt8 = 8,
  kUInt8 = 9,
  kInt16 = 10,
  kUInt16 = 11,
  kInt32 = 12,
  kUInt32 = 13,
  kInt64 = 14,
  kUInt64 = 15,
  kFunction = 16,
  kOpaque = 17,
};

// Bytes of one element of a readable class (char: UTF-16 code units), 0 for
// the others.
std::size_t elementBytes(int classId);

// Compressed data never inflate to more than this many times their size
// (deflate codes at most 258 bytes in two bits).
constexpr std::uint64_t kMaxInflateRatio = 1032;

// What a variable's header says.
struct Variable {
  std::string name;
  int classId = 0;
  bool complex = false;
  bool logical = false;
  std::vector<std::uint64_t> dims;  // empty for classes stored without them
  // Elements of a matrix (two dimensions, readable class), else 0.
  std::uint64_t count() const;
  bool readable() const;  // numeric, char or logical with two dimensions
};

class Reader {
 public:
  // Reads the header of the level-5 file open in file (positioned anywhere);
  // label names it in errors. The file stays the caller's.
  Reader(std::FILE* file, std::string label);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next variable's header; false at the end of the file. Whatever of
  // the previous variable was not read is passed over.
  bool next(Variable& var);
  // Reads a readable variable's data, converted to its class: count()
  // elements of elementBytes() each into real, and into imag when complex.
  // Char data arrive as UTF-16 code units, logical as 0 or 1 bytes.
  void read(void* real, void* imag);
  // Reads the data into a scratch buffer and drops them: the checks of read
  // without a destination (a whole-file check).
  void check();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Walks the whole level-5 file at path: every variable must fit in the file,
// and readable ones are checked as read checks them. Returns the variables'
// names in file order; throws MatError on the first fault.
std::vector<std::string> checkFile(const std::string& path);

// One matrix to save.
struct Matrix {
  std::string name;
  int classId;  // numeric or char; logical is kUInt8 with logical set
  bool logical;
  bool complex;
  std::size_t m, n;
  const void* real;  // m*n elements of elementBytes(classId), null when empty
  const void* imag;  // the same when complex
};

// Writes an uncompressed level-5 file of the matrices to file. False on a
// write error, errno telling why; an EFBIG errno (and false) for a matrix of
// more bytes than level 5 can hold.
bool write(std::FILE* file, const std::vector<Matrix>& matrices);

}  // namespace simhost::mat

#endif

// Level-5 MAT files: a 128-byte header, then one tagged element per variable,
// miMATRIX, or in -v7 files miCOMPRESSED holding a zlib stream of one
// miMATRIX element. A matrix element holds sub-elements in this order: array
// flags, dimensions, name, real part, imaginary part (when complex). Data
// may be stored in a narrower type than the class (a double array of small
// whole numbers as miUINT8), and in either byte order.
#include "mat_level5.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <type_traits>
#include <utility>

namespace simhost::mat {

// Reads level-5 MAT files one variable at a time and writes them uncompressed. openMatFile sorts
// out foreign formats; a Reader then alternates next(), which reads a variable's header and checks
// its sizes before the caller allocates, with read() or check(), which take the data and convert
// them to the variable's class. Both halves share one State: left counts down the bytes of the
// current element, so that no part runs past it, and nextAt holds where the next variable starts.
// Reading reports trouble by throwing MatError, writing by returning false.
const char kFormatsRead[] = "MAT files read: level 5 (save -v6, -v7) and MATLAB -v7.3 (HDF5)";

namespace {

enum DataType : std::uint32_t {
  miINT8 = 1,
  miUINT8 = 2,
  miINT16 = 3,
  miUINT16 = 4,
  miINT32 = 5,
  miUINT32 = 6,
  miSINGLE = 7,
  miDOUBLE = 9,
  miINT64 = 12,
  miUINT64 = 13,
  miMATRIX = 14,
  miCOMPRESSED = 15,
  miUTF8 = 16,
  miUTF16 = 17,
  miUTF32 = 18,
};

constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kTagBytes = 8;
constexpr std::size_t kTextBytes = 116;         // descriptive text at the start of the header
constexpr std::uint16_t kVersion5 = 0x0100;     // level 5
constexpr std::uint16_t kVersion73 = 0x0200;    // MATLAB -v7.3, an HDF5 file behind the header
constexpr std::uint32_t kComplexFlag = 0x0800;  // bits of the array flags word
constexpr std::uint32_t kLogicalFlag = 0x0200;
constexpr std::uint32_t kClassMask = 0xff;
constexpr std::size_t kScratchBytes = 64 * 1024;  // conversions and discarded data

// Bytes of one value of a numeric data type, 0 for the others.
std::size_t typeBytes(std::uint32_t type) {
  switch (type) {
    case miINT8:
    case miUINT8:
    case miUTF8:
      return 1;
    case miINT16:
    case miUINT16:
    case miUTF16:
      return 2;
    case miINT32:
    case miUINT32:
    case miSINGLE:
    case miUTF32:
      return 4;
    case miDOUBLE:
    case miINT64:
    case miUINT64:
      return 8;
    default:
      // Also the answer for miMATRIX, miCOMPRESSED and unknown codes. checkData refuses a part of
      // size 0, which keeps readData from dividing by it.
      return 0;
  }
}

// The data type that holds a class's values unconverted.
std::uint32_t naturalType(int classId) {
  switch (classId) {
    case kDouble:
      return miDOUBLE;
    case kSingle:
      return miSINGLE;
    case kInt8:
      return miINT8;
    case kUInt8:
      return miUINT8;
    case kInt16:
      return miINT16;
    case kUInt16:
    case kChar:
      return miUINT16;
    case kInt32:
      return miINT32;
    case kUInt32:
      return miUINT32;
    case kInt64:
      return miINT64;
    case kUInt64:
      return miUINT64;
    default:
      // Doubles as the sign that a class has no plain numeric data: readable() is false for it and
      // next() then leaves its data alone.
      return 0;
  }
}

// Rounds up to a multiple of 8, the alignment of parts in the file: 5 gives 8, while 0 and 8 stay
// as they are. The sum is made in 64 bits, so the largest 32-bit size a tag can hold does not
// wrap.
std::uint64_t padded(std::uint64_t bytes) {
  return (bytes + 7) & ~std::uint64_t{7};
}

void swapEach(void* data, std::size_t count, std::size_t size) {
  auto* p = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < count; ++i, p += size) std::reverse(p, p + size);
}

template <class T>
T load(const unsigned char* p, bool swap) {
  T value;
  // Copied rather than read through a cast pointer, because p may point anywhere in a byte buffer
  // and need not be aligned for T.
  std::memcpy(&value, p, sizeof value);
  if (swap) swapEach(&value, 1, sizeof value);
  return value;
}

// One value converted as MATLAB converts between classes: integers saturate,
// floating point to integer rounds to nearest and NaN becomes 0.
// std::cmp_less, which the C++17 builds (Octave's mex) lack.
template <class A, class B>
constexpr bool lessThan(A a, B b) {
  // A plain compare of mixed signedness would turn -1 into a huge unsigned number. The sign is
  // therefore settled first: -1 as int8 against 0 as uint8 is less, and convertValue then
  // saturates it to 0.
  if constexpr (std::is_signed_v<A> == std::is_signed_v<B>) {
    return a < b;
  } else if constexpr (std::is_signed_v<A>) {
    return a < 0 || static_cast<std::make_unsigned_t<A>>(a) < b;
  } else {
    return b >= 0 && a < static_cast<std::make_unsigned_t<B>>(b);
  }
}

template <class D, class S>
D convertValue(S v) {
  if constexpr (std::is_floating_point_v<D>) {
    // A plain cast without saturation; an int64 beyond 2^53 may lose its low bits in a double.
    return static_cast<D>(v);
  } else if constexpr (std::is_floating_point_v<S>) {
    // Only NaN differs from itself.
    if (v != v) return 0;
    // Halves round away from zero, by rounding the magnitude and putting the sign back: 2.5 gives
    // 3 and -2.5 gives -3.
    const long double r = v < 0 ? -std::floor(-static_cast<long double>(v) + 0.5L)
                                : std::floor(static_cast<long double>(v) + 0.5L);
    // The limits are tested before the cast, since casting a floating-point value outside D's
    // range is undefined. For uint8, 300.0 gives 255 and -3.0 gives 0.
    if (r <= static_cast<long double>(std::numeric_limits<D>::min()))
      return std::numeric_limits<D>::min();
    if (r >= static_cast<long double>(std::numeric_limits<D>::max()))
      return std::numeric_limits<D>::max();
    return static_cast<D>(r);
  } else {
    if (lessThan(v, std::numeric_limits<D>::min())) return std::numeric_limits<D>::min();
    if (lessThan(std::numeric_limits<D>::max(), v)) return std::numeric_limits<D>::max();
    return static_cast<D>(v);
  }
}

template <class D, class S>
void convertRun(D* out, const unsigned char* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    S v;
    // The input is a packed byte buffer with no alignment promised for S, hence the copy of each
    // value.
    std::memcpy(&v, in + i * sizeof(S), sizeof(S));
    out[i] = convertValue<D>(v);
  }
}

// count values of type `type` (already in host byte order) into out, of the
// class's element type.
template <class D>
void convertFrom(std::uint32_t type, D* out, const unsigned char* in, std::size_t count) {
  switch (type) {
    case miINT8:
      return convertRun<D, std::int8_t>(out, in, count);
    case miUINT8:
    case miUTF8:
      return convertRun<D, std::uint8_t>(out, in, count);
    case miINT16:
      return convertRun<D, std::int16_t>(out, in, count);
    case miUINT16:
    case miUTF16:
      return convertRun<D, std::uint16_t>(out, in, count);
    case miINT32:
      return convertRun<D, std::int32_t>(out, in, count);
    case miUINT32:
    case miUTF32:
      return convertRun<D, std::uint32_t>(out, in, count);
    case miSINGLE:
      return convertRun<D, float>(out, in, count);
    case miDOUBLE:
      return convertRun<D, double>(out, in, count);
    case miINT64:
      return convertRun<D, std::int64_t>(out, in, count);
    case miUINT64:
      return convertRun<D, std::uint64_t>(out, in, count);
    default:
      return;
  }
}

// Turns two run-time codes into one template instance: the class picks the output type here and
// convertFrom picks the input type. Char elements are handled as 16-bit units. A class or type
// outside the lists writes nothing, so callers check both beforehand.
void convertInto(int classId, void* out, std::uint32_t type, const unsigned char* in,
                 std::size_t count) {
  switch (classId) {
    case kDouble:
      return convertFrom(type, static_cast<double*>(out), in, count);
    case kSingle:
      return convertFrom(type, static_cast<float*>(out), in, count);
    case kInt8:
      return convertFrom(type, static_cast<std::int8_t*>(out), in, count);
    case kUInt8:
      return convertFrom(type, static_cast<std::uint8_t*>(out), in, count);
    case kInt16:
      return convertFrom(type, static_cast<std::int16_t*>(out), in, count);
    case kUInt16:
    case kChar:
      return convertFrom(type, static_cast<std::uint16_t*>(out), in, count);
    case kInt32:
      return convertFrom(type, static_cast<std::int32_t*>(out), in, count);
    case kUInt32:
      return convertFrom(type, static_cast<std::uint32_t*>(out), in, count);
    case kInt64:
      return convertFrom(type, static_cast<std::int64_t*>(out), in, count);
    case kUInt64:
      return convertFrom(type, static_cast<std::uint64_t*>(out), in, count);
    default:
      return;
  }
}

// UTF-8 text as UTF-16 code units; false for malformed text.
bool decodeUtf8(const unsigned char* in, std::size_t bytes, std::vector<std::uint16_t>& out) {
  for (std::size_t i = 0; i < bytes;) {
    const unsigned char c = in[i];
    // The lead byte tells how many continuation bytes follow: 0xxxxxxx none, 110xxxxx one,
    // 1110xxxx two, 11110xxx three. Anything else, a stray continuation byte included, gives 4,
    // which marks malformed text.
    const std::size_t more = c < 0x80         ? 0
                             : (c >> 5) == 6  ? 1
                             : (c >> 4) == 14 ? 2
                             : (c >> 3) == 30 ? 3
                                              : 4;
    // i is below bytes here, so the difference cannot wrap; a sequence that would run past the end
    // is refused before its bytes are touched.
    if (more == 4 || more >= bytes - i) return false;
    // Keeps the payload bits of the lead byte. For E2 82 AC, more is 2 and the mask 0x0f leaves 2;
    // the two continuation bytes then add 6 bits each, giving 0x20AC.
    std::uint32_t code = more ? c & (0x3f >> more) : c;
    for (std::size_t k = 1; k <= more; ++k) {
      if ((in[i + k] & 0xc0) != 0x80) return false;
      code = (code << 6) | (in[i + k] & 0x3f);
    }
    i += more + 1;
    if (code > 0xffff) {
      // A code beyond 16 bits becomes a surrogate pair: 0x1F600 leaves 0xF600, which splits into
      // 0xD83D and 0xDE00. Such a character thus counts as two elements of the char array.
      code -= 0x10000;
      out.push_back(static_cast<std::uint16_t>(0xd800 + (code >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xdc00 + (code & 0x3ff)));
    } else {
      out.push_back(static_cast<std::uint16_t>(code));
    }
  }
  return true;
}

std::string dimsText(const std::vector<std::uint64_t>& dims) {
  std::string text;
  for (std::uint64_t d : dims) {
    if (!text.empty()) text += 'x';
    text += std::to_string(d);
  }
  return text;
}

// A sub-element's tag; small elements carry up to 4 bytes in the tag itself.
struct Part {
  std::uint32_t type = 0;
  std::uint32_t bytes = 0;
  bool small = false;
  // Still in the file's byte order; readData swaps them after copying them out.
  unsigned char inTag[4] = {};
};

}  // namespace

// Bytes of one element in memory, whatever narrower type the file stores it in; 0 for a class
// without plain numeric data. Callers size the buffers they hand to Reader::read with it.
std::size_t elementBytes(int classId) {
  return classId == kChar ? 2 : typeBytes(naturalType(classId));
}

// Gives 0 for an unreadable variable as well as for an empty one, so readable() must tell the two
// apart. readDims keeps each dimension below 2^31, so the product fits 64 bits.
std::uint64_t Variable::count() const {
  if (!readable()) return 0;
  return dims[0] * dims[1];
}

bool Variable::readable() const {
  // Arrays with more than two dimensions fail here, and so do opaque ones, whose dims stay empty.
  // Their names can still be listed.
  return dims.size() == 2 && (classId == kChar || naturalType(classId) != 0);
}

Format detectFormat(std::FILE* file) {
  unsigned char h[kHeaderBytes];
  std::rewind(file);
  const std::size_t n = std::fread(h, 1, sizeof h, file);
  std::rewind(file);
  if (n == 0) return Format::Empty;
  // The foreign signatures are tested before the length, because such files may be shorter than a
  // MAT header and still deserve their own message.
  if (n >= 8 && std::memcmp(h, "\x89HDF\r\n\x1a\n", 8) == 0) return Format::OctaveHdf5;
  if (n >= 9 && std::memcmp(h, "Octave-1-", 9) == 0) return Format::OctaveBinary;
  if (n < kHeaderBytes) return Format::Other;
  std::uint16_t version;
  // The last two header bytes show the byte order of the writer. With "IM" the low byte comes
  // first, so 00 01 at bytes 124 and 125 means version 0x0100; with "MI" the same version is
  // stored as 01 00.
  if (h[126] == 'I' && h[127] == 'M') {
    version = static_cast<std::uint16_t>(h[124] | h[125] << 8);
  } else if (h[126] == 'M' && h[127] == 'I') {
    version = static_cast<std::uint16_t>(h[124] << 8 | h[125]);
  } else {
    return Format::Other;
  }
  if (version == kVersion5) return Format::Level5;
  if (version == kVersion73) return Format::V73;
  return Format::Other;
}

namespace {

// Closes the file and clears the caller's pointer, so that nobody closes it twice. Callers build
// the text, with its errno, before the call, and so before fclose can change errno.
[[noreturn]] void refuseOpen(std::FILE*& file, const std::string& path, const std::string& what) {
  if (file) std::fclose(file);
  file = nullptr;
  throw MatError(path + ": " + what);
}

}  // namespace

// On return the file is open at its start and the caller must close it, for Level5 and V73 alike.
// When this throws, the file is already closed and the pointer null.
Format openMatFile(const std::string& path, std::FILE*& file, std::uint64_t& bytes) {
  file = std::fopen(path.c_str(), "rb");
  if (!file)
    refuseOpen(file, path, std::string("cannot open as a MAT file: ") + std::strerror(errno));
  struct stat st;
  if (fstat(fileno(file), &st) != 0) {
    refuseOpen(file, path, std::string("cannot open as a MAT file: ") + std::strerror(errno));
  }
  // Opening a directory for reading can succeed on Linux and fail only at the first read, so it is
  // refused here with the matching system text.
  if (S_ISDIR(st.st_mode))
    refuseOpen(file, path, std::string("cannot open as a MAT file: ") + std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) refuseOpen(file, path, "cannot open as a MAT file: not a regular file");
  bytes = static_cast<std::uint64_t>(st.st_size);
  const Format format = detectFormat(file);
  switch (format) {
    case Format::Level5:
    case Format::V73:
      return format;
    case Format::Empty:
      refuseOpen(file, path, std::string("not a MAT file: the file is empty; ") + kFormatsRead);
    case Format::OctaveHdf5:
      refuseOpen(
          file, path,
          std::string("not a MAT file but Octave's own HDF5 format (save -hdf5); ") + kFormatsRead);
    case Format::OctaveBinary:
      refuseOpen(file, path,
                 std::string("not a MAT file but Octave's own binary format (save -binary); ") +
                     kFormatsRead);
    case Format::Other:
      break;
  }
  refuseOpen(file, path, std::string("not a MAT file; ") + kFormatsRead);
}

// Everything a Reader remembers between next() and read(). The stream, the data tag read ahead and
// the unread flag belong to the current variable, and openElement starts them over for the next
// one.
struct Reader::State {
  std::FILE* file;
  std::string label;
  bool swap = false;
  std::uint64_t fileBytes = 0;
  std::uint64_t nextAt = kHeaderBytes;  // file offset of the next variable's tag
  // The current variable.
  int index = 0;                      // its number in the file, from 1
  std::uint64_t at = 0;               // file offset of its tag
  std::string name;                   // its name once read
  bool compressed = false;            // its matrix element comes from an inflating stream
  std::uint64_t left = 0;             // bytes of the matrix element's body not yet taken
  std::vector<unsigned char> packed;  // a compressed variable's compressed bytes
  // Zero-initialised, which makes zlib use its default memory functions.
  z_stream z{};
  bool zOpen = false;
  Variable var;         // its header
  Part data;            // the tag of its real part, read ahead by next()
  bool unread = false;  // its data have not been read
  bool noData = false;  // an empty matrix stored without data parts
  std::vector<unsigned char> scratch;

  ~State() { closeStream(); }

  // May be called at any time and more than once: zOpen lets inflateEnd run once for each stream
  // that was really started.
  void closeStream() {
    if (zOpen) inflateEnd(&z);
    zOpen = false;
  }

  // Names the variable when its header has been read, otherwise gives its number and byte
  // position. openElement clears the name, so an error is not blamed on the previous variable.
  [[noreturn]] void fail(const std::string& what) const {
    if (!name.empty()) throw MatError(label + ": variable '" + name + "': " + what);
    throw MatError(label + ": variable " + std::to_string(index) + " (at byte " +
                   std::to_string(at) + "): " + what);
  }

  void readFile(void* out, std::size_t bytes) {
    if (std::fread(out, 1, bytes, file) != bytes) {
      // A short read has two causes: ferror tells a failing device from a file that simply ends
      // too early.
      if (std::ferror(file)) fail(std::string("cannot read the file: ") + std::strerror(errno));
      fail("the file ends inside the variable");
    }
  }

  // The next bytes of the variable's body.
  void take(void* out, std::size_t bytes) {
    // The one guard that keeps nested parts inside their variable. For a compressed variable left
    // counts inflated bytes, not bytes of the file.
    if (bytes > left) fail("its parts run past the end of the variable");
    left -= bytes;
    if (!compressed) return readFile(out, bytes);
    inflateInto(out, bytes);
  }

  void inflateInto(void* out, std::size_t bytes) {
    z.next_out = static_cast<Bytef*>(out);
    while (bytes > 0) {
      // zlib counts output in a uInt, so large requests go in chunks of at most 1 GiB. inflate
      // moves next_out along itself, so it is set just once, before the loop.
      const uInt chunk = static_cast<uInt>(std::min<std::size_t>(bytes, 1u << 30));
      z.avail_out = chunk;
      const int r = inflate(&z, Z_NO_FLUSH);
      bytes -= chunk - z.avail_out;
      // The end of the stream is an error only while bytes are still missing; it may well coincide
      // with the last byte asked for.
      if (r == Z_STREAM_END && bytes > 0) fail("the compressed data end before the variable does");
      if (r == Z_NEED_DICT || r == Z_DATA_ERROR || r == Z_STREAM_ERROR) {
        fail(std::string("the compressed data do not inflate (zlib: ") +
             (z.msg ? z.msg : "damaged data") + ")");
      }
      if (r == Z_MEM_ERROR) fail("out of memory inflating the compressed data");
      // Z_BUF_ERROR means no progress was possible. With input used up nothing more can come, and
      // without this test the loop would not end.
      if (r == Z_BUF_ERROR && z.avail_in == 0) fail("the compressed data are cut short");
    }
  }

  void discard(std::uint64_t bytes) {
    scratch.resize(kScratchBytes);
    while (bytes > 0) {
      const std::size_t chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kScratchBytes));
      take(scratch.data(), chunk);
      bytes -= chunk;
    }
  }

  std::uint32_t word(const unsigned char* p) const { return load<std::uint32_t>(p, swap); }

  Part part() {
    unsigned char tag[kTagBytes];
    take(tag, sizeof tag);
    Part p;
    const std::uint32_t first = word(tag);
    // A nonzero upper half marks a small element, with the size above and the type below:
    // 0x00030001 is 3 bytes of miINT8 held in the tag. An ordinary tag has its type alone in this
    // word.
    if (first >> 16) {
      p.small = true;
      p.type = first & 0xffff;
      p.bytes = first >> 16;
      if (p.bytes > 4) fail("a small data element claims more than 4 bytes");
      std::memcpy(p.inTag, tag + 4, 4);
      return p;
    }
    p.type = first;
    p.bytes = word(tag + 4);
    // Checked before the size is used, since partBytes allocates as much as the tag claims.
    if (p.bytes > left) {
      fail("a part of it claims " + std::to_string(p.bytes) + " bytes, more than the " +
           std::to_string(left) + " bytes left in the variable");
    }
    return p;
  }

  // A part's bytes into out (bytes() of them), then its padding.
  void partData(const Part& p, void* out) {
    // A small part's bytes were already taken with its tag, and the tag's own 8 bytes need no
    // padding.
    if (p.small) {
      std::memcpy(out, p.inTag, std::min<std::size_t>(p.bytes, sizeof p.inTag));
      return;
    }
    take(out, p.bytes);
    skipPadding(p);
  }

  void skipPadding(const Part& p) {
    if (p.small) return;
    // Limited to what is left, so a variable whose claimed size leaves out the padding of its last
    // part is still accepted.
    const std::uint64_t pad = std::min<std::uint64_t>(padded(p.bytes) - p.bytes, left);
    unsigned char none[8];
    take(none, static_cast<std::size_t>(pad));
  }

  std::vector<unsigned char> partBytes(const Part& p) {
    std::vector<unsigned char> bytes(p.bytes);
    partData(p, bytes.data());
    return bytes;
  }

  // Opens the next top-level element; false at the end of the file.
  bool openElement() {
    closeStream();
    packed.clear();
    name.clear();
    if (nextAt >= fileBytes) return false;
    ++index;
    at = nextAt;
    if (fileBytes - at < kTagBytes) fail("the file ends inside the variable's tag");
    // Seeks instead of reading on, because the caller may have skipped the previous variable's
    // data.
    if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0) {
      fail(std::string("cannot read the file: ") + std::strerror(errno));
    }
    unsigned char tag[kTagBytes];
    compressed = false;
    left = kTagBytes;
    readFile(tag, sizeof tag);
    const std::uint32_t type = word(tag), claimed = word(tag + 4);
    if (type != miMATRIX && type != miCOMPRESSED) {
      fail("an element of type " + std::to_string(type) +
           " where a variable (miMATRIX or miCOMPRESSED) must be");
    }
    // Cannot wrap: the test above has made sure that a whole tag fits.
    const std::uint64_t room = fileBytes - at - kTagBytes;
    std::uint64_t bytes = claimed;
    // Octave claims 4 bytes too many for char data of exactly 4 bytes; the
    // parts' own sizes tell whether anything is missing.
    if (type == miMATRIX && bytes > room && bytes - room < kTagBytes) bytes = room;
    if (bytes > room) {
      // Tries to learn the name first, so that the message below can give it instead of a number
      // and position.
      peekName(type, room);
      fail("it claims " + std::to_string(bytes) + " bytes but the file holds only " +
           std::to_string(room) + " more: the file is cut short");
    }
    // Settled before the body is read, so next() can move on even when this variable is unreadable
    // or left unread. finishStream may still correct it.
    nextAt = at + kTagBytes + bytes;
    startBody(type, bytes);
    return true;
  }

  // Makes the element's body of `bytes` the source of what follows.
  void startBody(std::uint32_t type, std::uint64_t bytes) {
    if (type == miMATRIX) {
      left = bytes;
      return;
    }
    // The compressed bytes are loaded whole and bypass take(), because left is about to count
    // inflated bytes instead.
    packed.resize(static_cast<std::size_t>(bytes));
    readFile(packed.data(), packed.size());
    if (inflateInit(&z) != Z_OK) fail("cannot start inflating the compressed data");
    zOpen = true;
    z.next_in = packed.data();
    z.avail_in = static_cast<uInt>(packed.size());
    // Must be set before the take() below, which otherwise would read the inner tag from the file
    // rather than from the stream.
    compressed = true;
    unsigned char tag[kTagBytes];
    left = kTagBytes;
    take(tag, sizeof tag);
    if (word(tag) != miMATRIX) fail("its compressed data do not hold a variable");
    // The size claimed inside the stream now rules. It is tested against the compressed size in
    // checkClaim, once the header is read.
    left = word(tag + 4);
  }

  // The name of a variable cut short, as far as the file holds it.
  void peekName(std::uint32_t type, std::uint64_t room) {
    try {
      // room replaces the claimed size, so just the bytes really present are read. A failure on
      // the way is dropped, since the caller reports the cut anyway; a name found before it is
      // kept.
      startBody(type, room);
      readHeader();
    } catch (const MatError&) {
    }
  }

  // A compressed variable cannot claim more than its bytes inflate to.
  void checkClaim() {
    if (!compressed) return;
    // Bytes still to take plus bytes already inflated give the whole claim with its inner tag. A
    // claim of 1000 with 56 bytes of header taken has left 944 and total_out 64, together 1008.
    // This stops a few compressed bytes from making the caller allocate a huge array.
    const std::uint64_t claimed = left + z.total_out;
    if (claimed > kMaxInflateRatio * packed.size() + kTagBytes) {
      fail("it claims " + std::to_string(claimed - kTagBytes) + " bytes, more than its " +
           std::to_string(packed.size()) + " compressed bytes can inflate to");
    }
  }

  void readHeader() {
    var = Variable();
    const Part flags = part();
    if (flags.type != miUINT32 || flags.bytes != 8) fail("its array flags are malformed");
    unsigned char f[8];
    partData(flags, f);
    const std::uint32_t w = word(f);
    // The low byte is the class and the flags sit above it: 0x0806 is class 6, complex.
    var.classId = static_cast<int>(w & kClassMask);
    var.complex = (w & kComplexFlag) != 0;
    var.logical = (w & kLogicalFlag) != 0;
    // Logical values arrive as bytes, whatever class stored them.
    if (var.logical && naturalType(var.classId) != 0) var.classId = kUInt8;
    // An opaque element has no dimensions part; reading one would swallow its name.
    if (var.classId != kOpaque) readDims();
    const Part namePart = part();
    if (typeBytes(namePart.type) != 1) fail("its name is malformed");
    const std::vector<unsigned char> n = partBytes(namePart);
    var.name.assign(n.begin(), std::find(n.begin(), n.end(), '\0'));
    name = var.name;
    // For messages only: fail() takes an empty name as not yet read. var.name stays empty for the
    // caller.
    if (name.empty()) name = "(no name)";
  }

  void readDims() {
    const Part dims = part();
    // At least two dimensions of 4 bytes each are required.
    if ((dims.type != miINT32 && dims.type != miUINT32) || dims.bytes % 4 || dims.bytes < 8) {
      fail("its dimensions are malformed");
    }
    const std::vector<unsigned char> d = partBytes(dims);
    for (std::size_t i = 0; i < d.size(); i += 4) {
      // Read as signed even when stored unsigned, so a value of 2^31 or more shows up as negative
      // and is refused.
      const std::int32_t v = load<std::int32_t>(&d[i], swap);
      if (v < 0) fail("it has a negative dimension");
      var.dims.push_back(static_cast<std::uint64_t>(v));
    }
  }

  // Checks a data part's size against the variable's dimensions.
  void checkData(const Part& p, const char* which) {
    const std::uint64_t count = var.count();
    const std::size_t size = typeBytes(p.type);
    const bool text = var.classId == kChar && p.type == miUTF8;
    if (size == 0) {
      fail(std::string("its ") + which + " part has data type " + std::to_string(p.type) +
           ", not a number type");
    }
    // Sizes must match exactly: a 2x3 matrix takes 6 bytes as miUINT8 and 48 as miDOUBLE. UTF-8
    // text can only be held to a minimum here, as a character may take several bytes; readUtf8
    // compares the real length.
    if (text ? p.bytes < count : p.bytes != count * size) {
      fail(std::string("its ") + which + " part holds " + std::to_string(p.bytes) +
           " bytes where its " + dimsText(var.dims) + " elements need " +
           std::to_string(count * size));
    }
  }

  // A checked data part converted into out (null: read and dropped).
  void readData(const Part& p, void* out) {
    const std::size_t count = static_cast<std::size_t>(var.count());
    if (var.classId == kChar && p.type == miUTF8) return readUtf8(p, out);
    const std::size_t size = typeBytes(p.type);
    // Bytes may go straight into the caller's array when the file stores the class's own type.
    // Logical values take the longer way because they must be brought to 0 or 1.
    const bool direct = out && p.type == naturalType(var.classId) && !var.logical;
    if (p.small || !direct) {
      const std::size_t outBytes = elementBytes(var.classId);
      std::size_t done = 0;
      // A small part holds at most 4 bytes and checkData has matched them to the count, so a
      // single pass empties it. Larger parts go through the buffer in pieces, 8192 doubles at a
      // time.
      scratch.resize(p.small ? 4 : kScratchBytes);
      while (done < count) {
        const std::size_t n = std::min(count - done, scratch.size() / size);
        if (p.small) {
          std::memcpy(scratch.data(), p.inTag, std::min<std::size_t>(p.bytes, sizeof p.inTag));
        } else {
          take(scratch.data(), n * size);
        }
        // Before the conversion, which expects values in host byte order.
        if (swap) swapEach(scratch.data(), n, size);
        // Without a target the bytes have still been taken, so the position stays right for the
        // parts that follow.
        if (out) {
          void* dst = static_cast<unsigned char*>(out) + done * outBytes;
          convertInto(var.classId, dst, p.type, scratch.data(), n);
          if (var.logical) {
            auto* b = static_cast<unsigned char*>(dst);
            for (std::size_t i = 0; i < n * outBytes; ++i) b[i] = b[i] != 0;
          }
        }
        done += n;
      }
      skipPadding(p);
      return;
    }
    // From here out is not null and already has the stored type, so the values are read in place
    // and swapped there if need be.
    take(out, p.bytes);
    if (swap) swapEach(out, count, size);
    skipPadding(p);
  }

  void readUtf8(const Part& p, void* out) {
    std::vector<std::uint16_t> units;
    const std::vector<unsigned char> bytes = partBytes(p);
    if (!decodeUtf8(bytes.data(), bytes.size(), units)) fail("its text is not valid UTF-8");
    // The length counts UTF-16 units, the elements of a char array. UTF-8 has no byte order, so
    // nothing is swapped on this path.
    if (units.size() != var.count()) {
      fail("its text has " + std::to_string(units.size()) + " characters where its " +
           dimsText(var.dims) + " elements need " + std::to_string(var.count()));
    }
    if (out && !units.empty()) std::memcpy(out, units.data(), units.size() * 2);
  }

  // After the last part of a variable. Fewer than 8 bytes of its claim left
  // are Octave's overclaim (see openElement): the next variable follows the
  // parts. A compressed stream must end there, its checksum intact.
  void finishStream() {
    if (!compressed) {
      // If 4 bytes of the claim are left over, the next variable starts 4 bytes earlier than
      // claimed. Only read() and check() lead here, so a readable variable must go through one of
      // them for this correction to happen.
      if (left < kTagBytes) nextAt -= left;
      left = 0;
      return;
    }
    unsigned char rest[256];
    std::uint64_t more = 0;
    // Runs the stream to its end even when all data have been taken, since zlib compares the
    // checksum only there. The output is just counted.
    for (;;) {
      z.next_out = rest;
      z.avail_out = sizeof rest;
      const int r = inflate(&z, Z_NO_FLUSH);
      more += sizeof rest - z.avail_out;
      if (r == Z_STREAM_END) break;
      if (r == Z_BUF_ERROR && z.avail_in == 0) fail("the compressed data are cut short");
      if (r != Z_OK && r != Z_BUF_ERROR) {
        fail(std::string("the compressed data do not inflate (zlib: ") +
             (z.msg ? z.msg : "damaged data") + ")");
      }
    }
    // Allows the same overclaim of less than a tag: with nothing more inflated, 4 bytes left pass
    // and 8 bytes left fail.
    if (more + kTagBytes <= left) fail("the compressed data end before the variable does");
    left = 0;
  }
};

// The reader borrows the file: it moves its position but does not close it, so the file must stay
// open as long as the reader is used.
Reader::Reader(std::FILE* file, std::string label) : s_(std::make_unique<State>()) {
  s_->file = file;
  s_->label = std::move(label);
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
    // A stream without a file behind it (fmemopen): its size by seeking.
    if (fseeko(file, 0, SEEK_END) != 0) throw MatError(s_->label + ": cannot read the file");
    s_->fileBytes = static_cast<std::uint64_t>(ftello(file));
  } else {
    s_->fileBytes = static_cast<std::uint64_t>(st.st_size);
  }
  unsigned char h[kHeaderBytes];
  std::rewind(file);
  if (std::fread(h, 1, sizeof h, file) != sizeof h) {
    throw MatError(s_->label + ": the file ends inside the MAT file header");
  }
  // Values are swapped for files marked big-endian, which takes the host to be little-endian. The
  // version is not looked at here; that is detectFormat's task.
  s_->swap = h[126] == 'M' && h[127] == 'I';
}

Reader::~Reader() = default;

bool Reader::next(Variable& var) {
  State& s = *s_;
  if (!s.openElement()) return false;
  s.readHeader();
  // Has to come before the element count is compared with left, because for a compressed variable
  // left is itself just a claim until this passes.
  s.checkClaim();
  s.unread = s.var.readable();
  // An empty matrix may end after its name. Too little is left for even one tag then, and part()
  // would fail.
  s.noData = s.unread && s.var.count() == 0 && s.left < kTagBytes;
  // Every element takes a byte at least: this bounds what the caller
  // allocates before any size is multiplied.
  if (s.unread && s.var.count() > s.left) {
    s.fail("its " + dimsText(s.var.dims) + " elements are more than its " + std::to_string(s.left) +
           " bytes can hold");
  }
  if (s.unread && !s.noData) {
    // The tag is read ahead so that a wrong type or size is reported by next(), before the caller
    // has allocated anything for the data.
    s.data = s.part();
    s.checkData(s.data, "real");
    // After the real part, the imaginary part needs a tag and a byte per
    // element (up to 4 bytes fit in the tag).
    const std::uint64_t realBytes = s.data.small ? 0 : padded(s.data.bytes);
    const std::uint64_t count = s.var.count();
    // Five doubles need 40 bytes for the real part, 8 for the imaginary tag and at least 5 for its
    // values, so 53 in all. A smaller remainder fails here rather than halfway through read().
    if (s.var.complex && s.left < realBytes + kTagBytes + (count > 4 ? count : 0)) {
      s.fail("it is complex but holds no room for an imaginary part");
    }
  }
  var = s.var;
  return true;
}

// Call once after a next() that gave a readable variable. Each target needs count() times
// elementBytes() bytes, or may be null to drop that part; imag is used only when the variable is
// complex.
void Reader::read(void* real, void* imag) {
  State& s = *s_;
  if (!s.unread) s.fail("internal: no data to read");
  // Cleared before the reading starts, so that a read that failed halfway cannot be repeated from
  // the wrong position.
  s.unread = false;
  if (s.noData) return s.finishStream();
  s.readData(s.data, real);
  if (s.var.complex) {
    const Part im = s.part();
    s.checkData(im, "imaginary");
    s.readData(im, imag);
  }
  s.finishStream();
}

void Reader::check() {
  read(nullptr, nullptr);
}

std::vector<std::string> checkFile(const std::string& path) {
  std::FILE* file = nullptr;
  std::uint64_t bytes = 0;
  if (openMatFile(path, file, bytes) != Format::Level5) {
    // A -v7.3 file also comes back open from openMatFile, so it must be closed here before it is
    // refused.
    std::fclose(file);
    throw MatError(path + ": not a level-5 MAT file");
  }
  std::vector<std::string> names;
  try {
    Reader reader(file, path);
    Variable var;
    while (reader.next(var)) {
      // Unreadable variables are listed by name, but their data are not examined.
      if (var.readable()) reader.check();
      names.push_back(var.name);
    }
  } catch (...) {
    // The reader does not own the file, and it is already destroyed here, as it lives inside the
    // try block.
    std::fclose(file);
    throw;
  }
  std::fclose(file);
  return names;
}

namespace {

bool put(std::FILE* file, const void* data, std::size_t bytes) {
  // Zero bytes succeed without touching data, which may be null for an empty matrix.
  return bytes == 0 || std::fwrite(data, 1, bytes, file) == bytes;
}

bool putTag(std::FILE* file, std::uint32_t type, std::uint32_t bytes) {
  const std::uint32_t tag[2] = {type, bytes};
  return put(file, tag, sizeof tag);
}

bool putPadding(std::FILE* file, std::uint64_t bytes) {
  static const unsigned char zeros[8] = {};
  // Writes 0 to 7 zero bytes: after 5 bytes come 3, after 8 none.
  return put(file, zeros, static_cast<std::size_t>(padded(bytes) - bytes));
}

bool putHeader(std::FILE* file) {
  // One byte more than the field for the terminator snprintf writes; the terminator itself is not
  // copied into the header.
  char text[kTextBytes + 1];
  const std::time_t now = std::time(nullptr);
  char when[64] = "";
  std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", std::localtime(&now));
  // MATLAB's names of the two platforms.
#ifdef _WIN32
  const char* platform = "PCWIN64";
#else
  const char* platform = "GLNXA64";
#endif
  std::snprintf(text, sizeof text, "MATLAB 5.0 MAT-file, Platform: %s, Created on: %s", platform,
                when);
  unsigned char header[kHeaderBytes];
  std::memset(header, ' ', kTextBytes);
  std::memcpy(header, text, std::strlen(text));
  std::memset(header + kTextBytes, 0, 8);  // no subsystem data
  // Low byte first, in agreement with the "IM" mark below. The numbers that follow are written in
  // host order, so the mark holds on a little-endian host.
  header[124] = kVersion5 & 0xff;
  header[125] = kVersion5 >> 8;
  header[126] = 'I';
  header[127] = 'M';
  return put(file, header, sizeof header);
}

bool putMatrix(std::FILE* file, const Matrix& x) {
  const std::uint64_t dataBytes = std::uint64_t{x.m} * x.n * elementBytes(x.classId);
  const std::uint64_t nameBytes = x.name.size() <= 4 ? 0 : padded(x.name.size());
  // The outer tag comes first, so the size is worked out ahead. A real 2x3 double matrix named "x"
  // has 32 bytes of flags and dimensions with their tags, 8 for the name and 8 + 48 for the data,
  // 96 in all. The name "speed" would add 8.
  const std::uint64_t body = 2 * (kTagBytes + 8) + kTagBytes + nameBytes +
                             (x.complex ? 2 : 1) * (kTagBytes + padded(dataBytes));
  // Sizes are stored in 32 bits and dimensions as signed 32-bit numbers. A matrix beyond that is
  // refused before any of it is written, with errno set so that the caller has a reason to show.
  if (body > std::numeric_limits<std::uint32_t>::max() || x.m > 0x7fffffff || x.n > 0x7fffffff) {
    errno = EFBIG;
    return false;
  }
  const std::uint32_t flags[2] = {static_cast<std::uint32_t>(x.classId) |
                                      (x.complex ? kComplexFlag : 0) |
                                      (x.logical ? kLogicalFlag : 0),
                                  0};
  const std::int32_t dims[2] = {static_cast<std::int32_t>(x.m), static_cast<std::int32_t>(x.n)};
  if (!putTag(file, miMATRIX, static_cast<std::uint32_t>(body)) ||
      !putTag(file, miUINT32, sizeof flags) || !put(file, flags, sizeof flags) ||
      !putTag(file, miINT32, sizeof dims) || !put(file, dims, sizeof dims)) {
    return false;
  }
  const std::uint32_t nameLength = static_cast<std::uint32_t>(x.name.size());
  if (nameLength <= 4) {
    unsigned char small[8] = {};
    // Up to 4 characters go into the tag: "abc" gives the word 0x00030001. An empty name gives
    // plain miINT8, which reads back as an ordinary tag with 0 bytes.
    const std::uint32_t first = miINT8 | nameLength << 16;
    std::memcpy(small, &first, 4);
    std::memcpy(small + 4, x.name.data(), nameLength);
    if (!put(file, small, sizeof small)) return false;
  } else if (!putTag(file, miINT8, nameLength) || !put(file, x.name.data(), nameLength) ||
             !putPadding(file, nameLength)) {
    return false;
  }
  // Data are stored in the class's own type without narrowing, so the bytes are written as they
  // lie in memory.
  const std::uint32_t type = naturalType(x.classId);
  const void* parts[2] = {x.real, x.imag};
  for (int i = 0; i < (x.complex ? 2 : 1); ++i) {
    const void* part = parts[i];
    if (!putTag(file, type, static_cast<std::uint32_t>(dataBytes)) ||
        !put(file, part, static_cast<std::size_t>(dataBytes)) || !putPadding(file, dataBytes)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Stops at the first failure and leaves what was written so far in the file. The stream is not
// flushed here, so an error in buffered data may show up only when the caller flushes or closes
// it.
bool write(std::FILE* file, const std::vector<Matrix>& matrices) {
  if (!putHeader(file)) return false;
  for (const Matrix& x : matrices) {
    if (!putMatrix(file, x)) return false;
  }
  return true;
}

}  // namespace simhost::mat

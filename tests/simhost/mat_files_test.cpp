// MAT workspace files through simrun: files GNU Octave and libmatio wrote,
// loaded and saved and read back by them; broken and hostile files refused
// before anything runs, with bounded memory; saves that fail leaving the old
// file whole.
#include <gtest/gtest.h>
#include <matio.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "scratch_run.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::RunOutput;
using Bytes = std::string;

// Builds MAT files byte by byte, or has Octave or libmatio write them, runs simrun on them in a
// scratch folder, and checks its exit status, its messages and the file it saved. The byte
// builders nest: raw values go into matrix(), whose result may go through compressed(), and
// header() must come first in the file. MatFiles supplies the folder, a one-step model and the
// command runners, and the parameterised fixtures add tables of cases. Most messages are compared
// whole, so a changed wording or byte count fails here; this constant is the tail three of them
// share.
const char kFormats[] = "MAT files read: level 5 (save -v6, -v7) and MATLAB -v7.3 (HDF5)";

// Level-5 bytes built by hand from the format's layout, little-endian.
Bytes u32(std::uint32_t v) {
  // Copies the host's own byte order, so the result is little-endian, as header() declares, only
  // on a little-endian host.
  return Bytes(reinterpret_cast<const char*>(&v), 4);
}

// The size is written as given and not checked against what follows, which lets hostileFiles()
// claim gigabytes in a few bytes.
Bytes tag(std::uint32_t type, std::uint32_t bytes) {
  return u32(type) + u32(bytes);
}

// The outer modulo keeps a length that is already a multiple of 8 unchanged: 3 bytes gain 5 zeros,
// 8 bytes gain none.
Bytes pad8(Bytes b) {
  b.append((8 - b.size() % 8) % 8, '\0');
  return b;
}

Bytes header() {
  Bytes text = "MATLAB 5.0 MAT-file, written by hand for a test";
  text.resize(116, ' ');
  // 116 + 8 + 4 makes 128 bytes, so the first element starts at byte 128, the offset the expected
  // messages name. The explicit length 4 is needed because the literal starts with a NUL, which
  // would otherwise end the string at once.
  return text + Bytes(8, '\0') + Bytes("\x00\x01IM", 4);
}

// A miMATRIX element: flags, 2 dimensions, name and one data part given as
// its type and bytes (the part's tag may claim another size).
Bytes matrix(const std::string& name, std::uint32_t classId, std::uint32_t m, std::uint32_t n,
             std::uint32_t dataType, const Bytes& data, std::uint32_t claimed = ~0u) {
  // With a one-letter name, flags, dimensions and name take 16 bytes each and the data tag 8, so
  // the body is 56 bytes plus the padded data. The default ~0u for claimed means the data's real
  // size, taken before padding.
  Bytes body = tag(6, 8) + u32(classId) + u32(0) + tag(5, 8) + u32(m) + u32(n) +
               tag(1, static_cast<std::uint32_t>(name.size())) + pad8(name) +
               tag(dataType, claimed == ~0u ? static_cast<std::uint32_t>(data.size()) : claimed) +
               pad8(data);
  // The outer size is the body's true length even when claimed is false, so a false claim sits in
  // the data tag alone.
  return tag(14, static_cast<std::uint32_t>(body.size())) + body;
}

Bytes compressed(const Bytes& element) {
  // compressBound gives the largest size the output can need; compress2 then overwrites size with
  // the length it really used.
  uLongf size = compressBound(element.size());
  Bytes out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(element.data()), element.size(), 9);
  // Drops the unused tail, so that the tag carries the true compressed length. No padding is
  // added: the next element follows directly, which the offset 128 + cA.size() in brokenFiles()
  // relies on.
  out.resize(size);
  return tag(15, static_cast<std::uint32_t>(out.size())) + out;
}

// Eight raw bytes for each value in host order; the caller puts them in column-major order and
// tags them as type 9.
Bytes doubles(std::initializer_list<double> values) {
  Bytes out;
  for (double v : values) out += Bytes(reinterpret_cast<const char*>(&v), 8);
  return out;
}

const Bytes kA = matrix("a", 6, 1, 2, 9, doubles({1, 2}));            // 80 bytes
// Three 4-byte values are 12 bytes, padded to 16, so the element is an 8-byte tag and a 72-byte
// body. The case cut_inside_a_variable depends on these sizes.
const Bytes kB = matrix("b", 13, 1, 3, 6, u32(7) + u32(8) + u32(9));  // 80 bytes

class MatFiles : public ::testing::Test {
 protected:
  // The model runs a single step of a block that prints, so an empty standard output shows that a
  // refusal came before the run began.
  void SetUp() override {
    dir_ = testsupport::scratchFolder("matfiles");
    write("m.toml",
          "steps = 1\n[[block]]\nname = \"p\"\nsfunction = \"probe_block\"\n"
          "params = [\"P\", \"\", \"\", 0]\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const Bytes& bytes) {
    testsupport::writeFile(dir_ / name, bytes);
  }

  // The text in before goes directly ahead of the command in the same shell line, so it must end
  // in a separator such as "&& ", or be a variable assignment followed by a space. Limits set
  // there are inherited by simrun.
  RunOutput simrun(const std::string& args, const std::string& before = "") {
    return testsupport::runIn(dir_, before + "'" SIMRUN "' -p '" PROBE_DIR "' " + args);
  }

  // The code stands inside double quotes on a shell command line, so it must use Octave's
  // single-quoted strings; a double quote, dollar sign or backtick would be taken by the shell.
  RunOutput octave(const std::string& code) {
    return testsupport::runIn(
        dir_, "'" OCTAVE_CLI "' --no-history --norc --quiet --eval \"" + code + "\"");
  }

  fs::path dir_;
};

// -- Files Octave wrote ------------------------------------------------------

struct OctaveFormat {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
  // must be unique in the table.
  const char* name;
  const char* option;
};

class OctaveFiles : public MatFiles, public ::testing::WithParamInterface<OctaveFormat> {};

TEST_P(OctaveFiles, LoadWithEveryVariableAndSaveWhatOctaveReadsBackUnchanged) {
  if (std::string(OCTAVE_CLI).empty()) GTEST_SKIP() << "octave-cli not installed";
  // This text is run twice, once to write the file and once to rebuild the originals for
  // comparison, so its values must be the same each time. It includes edge cases: a 0x3 matrix
  // that is empty but has a column count, 4000000000, which is beyond int32, and complex values.
  const std::string values =
      "a = [1 2 3; 4 5 6.5]; b = int16([-5 3 -32768 7]); c = 'hello'; d = logical([1 0; 0 1]); "
      "e = single(-2.5); f = uint32(4000000000); g = [1+2i, 3-4i]; h = uint8(0:255); "
      "k = zeros(0, 3); s = ['ab'; 'cd']; w = int64(-9007199254740993); q = 3 - 1i; ";
  const RunOutput saved = octave(values + "save('" + GetParam().option + "', 'in.mat');");
  ASSERT_EQ(saved.status, 0) << saved.err;
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The names must match exactly, so a lost or an added variable fails. The class is checked apart
  // from the value because isequal treats int16(1) and 1 as equal.
  const RunOutput back = octave(
      values +
      "x = load('out.mat'); n = fieldnames(x)'; assert(sort(n), sort({'a','b','c','d','e','f',"
      "'g','h','k','q','s','w'})); for v = n, assert(strcmp(class(x.(v{1})), class(eval(v{1}))), "
      "v{1}); assert(isequal(x.(v{1}), eval(v{1})), v{1}); end");
  EXPECT_EQ(back.status, 0) << back.err;
}

INSTANTIATE_TEST_SUITE_P(Simhost, OctaveFiles,
                         ::testing::Values(OctaveFormat{"uncompressed", "-v6"},
                                           OctaveFormat{"compressed", "-v7"}),
                         [](const ::testing::TestParamInfo<OctaveFormat>& info) {
                           return info.param.name;
                         });

TEST_F(MatFiles, CellsAndStructsOctaveWroteAreSkippedWithANoticeAndTheRestLoads) {
  if (std::string(OCTAVE_CLI).empty()) GTEST_SKIP() << "octave-cli not installed";
  // The variable z follows the two unsupported ones, so loading it shows that the reader steps
  // over them to the right place. The notices are expected in the order of the file.
  const RunOutput saved =
      octave("a = 1; c = {1, 'x'}; s.f = 2; z = 3; save('-v7', 'in.mat', 'a', 'c', 's', 'z');");
  ASSERT_EQ(saved.status, 0) << saved.err;
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "simrun: in.mat: variable 'c' is a cell array and is skipped: only numeric, char "
            "and logical matrices are supported\n"
            "simrun: in.mat: variable 's' is a struct and is skipped: only numeric, char and "
            "logical matrices are supported\n");
  // The skipped variables must also be absent from the save, not written as empty ones.
  EXPECT_EQ(
      octave("x = load('out.mat'); assert(fieldnames(x)', {'a', 'z'}); assert(x.z, 3)").status, 0);
}

// -- -v7.3 (HDF5) through libmatio -------------------------------------------

TEST_F(MatFiles, MatlabV73FilesLibmatioWroteLoadEveryVariableAndCutOnesAreRefused) {
  const std::string in = (dir_ / "in.mat").string();
  // MAT_FT_MAT73 works only when libmatio was built with HDF5; otherwise no file is created and
  // the next assertion stops the test.
  mat_t* mat = Mat_CreateVer(in.c_str(), nullptr, MAT_FT_MAT73);
  ASSERT_NE(mat, nullptr);
  double m[6] = {1, 2, 3, 4, 5, 6};
  uint32_t h[1] = {4000000000u};
  int16_t k[3] = {-1, 0, 1};
  size_t d23[2] = {2, 3}, d11[2] = {1, 1}, d13[2] = {1, 3};
  for (matvar_t* v : {Mat_VarCreate("m", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, d23, m, 0),
                      Mat_VarCreate("h", MAT_C_UINT32, MAT_T_UINT32, 2, d11, h, 0),
                      Mat_VarCreate("k", MAT_C_INT16, MAT_T_INT16, 2, d13, k, 0)}) {
    ASSERT_EQ(Mat_VarWrite(mat, v, MAT_COMPRESSION_ZLIB), 0);
    Mat_VarFree(v);
  }
  Mat_Close(mat);
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  mat = Mat_Open((dir_ / "out.mat").c_str(), MAT_ACC_RDONLY);
  ASSERT_NE(mat, nullptr);
  matvar_t* mv = Mat_VarRead(mat, "m");
  matvar_t* hv = Mat_VarRead(mat, "h");
  matvar_t* kv = Mat_VarRead(mat, "k");
  ASSERT_TRUE(mv && hv && kv);
  EXPECT_EQ(mv->dims[0], 2u);
  // Compares the storage itself, which is column-major on both sides, so a transposed load would
  // fail although it holds the same six numbers.
  EXPECT_EQ(std::memcmp(mv->data, m, sizeof m), 0);
  EXPECT_EQ(hv->class_type, MAT_C_UINT32);
  EXPECT_EQ(static_cast<uint32_t*>(hv->data)[0], 4000000000u);
  EXPECT_EQ(kv->class_type, MAT_C_INT16);
  EXPECT_EQ(std::memcmp(kv->data, k, sizeof k), 0);
  for (matvar_t* v : {mv, hv, kv}) Mat_VarFree(v);
  Mat_Close(mat);

  const Bytes whole = readFile(dir_ / "in.mat");
  // The first half keeps the start of the file, so it is still recognised as -v7.3 and the message
  // comes from the HDF5 branch rather than the general "not a MAT file" one.
  write("cut.mat", whole.substr(0, whole.size() / 2));
  const RunOutput cut = simrun("--load cut.mat m.toml");
  EXPECT_EQ(cut.status, 2);
  EXPECT_EQ(cut.out, "");
  EXPECT_EQ(cut.err,
            "simrun: cut.mat: cannot read the MATLAB -v7.3 (HDF5) file: HDF5 cannot open it (cut "
            "short or damaged)\n");
}

// -- Byte order, narrow storage and UTF-8 text, as other writers store them --

Bytes be32(std::uint32_t v) {
  Bytes b(4, '\0');
  // Shifts by 24, 16, 8 and 0 put the highest byte first whatever the host's order: 300 becomes 00
  // 00 01 2c.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (24 - 8 * i));
  return b;
}

// Builds a 1 x n element as matrix() does, but with every header word big-endian. The data are
// copied as they are, so the caller must give multi-byte values already in big-endian order.
Bytes beMatrix(const std::string& name, std::uint32_t classId, std::uint32_t n,
               std::uint32_t dataType, const Bytes& data) {
  const Bytes body = be32(6) + be32(8) + be32(classId) + be32(0) + be32(5) + be32(8) + be32(1) +
                     be32(n) + be32(1) + be32(static_cast<std::uint32_t>(name.size())) +
                     pad8(name) + be32(dataType) + be32(static_cast<std::uint32_t>(data.size())) +
                     pad8(data);
  return be32(14) + be32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST_F(MatFiles, BigEndianFilesNarrowStorageAndUtf8TextLoadInTheirClass) {
  Bytes text = "MATLAB 5.0 MAT-file, big-endian, by hand";
  text.resize(116, ' ');
  // The last four bytes of the header are those of header() with each pair swapped, which marks
  // the file as big-endian. Explicit lengths keep the NULs inside the literals. In "t" the
  // dimensions count 2 characters while the data hold 3 bytes, since the second character takes
  // two in UTF-8.
  const Bytes file = text + Bytes(8, '\0') + Bytes("\x01\x00MI", 4) +
                     beMatrix("a", 6, 2, 9, Bytes("\x3f\xf8\0\0\0\0\0\0\xc0\0\0\0\0\0\0\0", 16)) +
                     beMatrix("n", 6, 3, 2, Bytes("\x01\x02\xff", 3)) +      // doubles as bytes
                     beMatrix("t", 4, 2, 16, Bytes("h\xc3\xa9", 3)) +        // UTF-8 text
                     beMatrix("i", 10, 2, 3, Bytes("\xff\xfd\x01\x2c", 4));  // int16 -3, 300
  // A complex int8 scalar, both parts in small elements: 5 - 2i.
  const Bytes cBody = be32(6) + be32(8) + be32(0x0808) + be32(0) + be32(5) + be32(8) + be32(1) +
                      be32(1) + be32(0x10001) + Bytes("c\0\0\0", 4) + be32(0x10001) +
                      Bytes("\x05\0\0\0", 4) + be32(0x10001) + Bytes("\xfe\0\0\0", 4);
  // In a small element one word holds both size and type: 0x10001 is 1 byte of type 1, and the
  // data fill the next four bytes. Name and both parts thus take 8 bytes each and need no padding.
  // In 0x0808 the low byte is class 8 and the bit 0x0800 marks it complex; 0xfe read as signed is
  // -2.
  write("be.mat", file + be32(14) + be32(static_cast<std::uint32_t>(cBody.size())) + cBody);
  const RunOutput r = simrun("--load be.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  mat_t* mat = Mat_Open((dir_ / "out.mat").c_str(), MAT_ACC_RDONLY);
  ASSERT_NE(mat, nullptr);
  matvar_t* a = Mat_VarRead(mat, "a");
  matvar_t* n = Mat_VarRead(mat, "n");
  matvar_t* t = Mat_VarRead(mat, "t");
  matvar_t* i = Mat_VarRead(mat, "i");
  ASSERT_TRUE(a && n && t && i);
  const double* av = static_cast<const double*>(a->data);
  EXPECT_EQ(av[0], 1.5);
  EXPECT_EQ(av[1], -2.0);
  ASSERT_EQ(n->class_type, MAT_C_DOUBLE);
  const double* nv = static_cast<const double*>(n->data);
  EXPECT_EQ(nv[0], 1.0);
  // The stored byte 0xff must widen as unsigned; read as signed it would give -1.
  EXPECT_EQ(nv[2], 255.0);
  ASSERT_EQ(t->class_type, MAT_C_CHAR);
  // Counts characters after decoding, not the three stored bytes.
  ASSERT_EQ(t->dims[1], 2u);
  EXPECT_EQ(static_cast<const uint16_t*>(t->data)[1], 0xe9);
  ASSERT_EQ(i->class_type, MAT_C_INT16);
  EXPECT_EQ(static_cast<const int16_t*>(i->data)[0], -3);
  EXPECT_EQ(static_cast<const int16_t*>(i->data)[1], 300);
  matvar_t* c = Mat_VarRead(mat, "c");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->class_type, MAT_C_INT8);
  ASSERT_TRUE(c->isComplex);
  // libmatio keeps a complex variable as two separate arrays behind this struct, so data may be
  // cast to it only once isComplex is known to be true.
  const auto* split = static_cast<const mat_complex_split_t*>(c->data);
  EXPECT_EQ(static_cast<const int8_t*>(split->Re)[0], 5);
  EXPECT_EQ(static_cast<const int8_t*>(split->Im)[0], -2);
  for (matvar_t* v : {a, n, t, i, c}) Mat_VarFree(v);
  Mat_Close(mat);
}

// -- Files refused before anything runs --------------------------------------

struct Broken {
  const char* name;
  Bytes bytes;  // written as bad.mat; "" with folder: a folder
  // When true, the test makes bad.mat a directory and ignores bytes.
  bool folder;
  std::string message;  // after "simrun: "
};

std::vector<Broken> brokenFiles() {
  const Bytes cA = compressed(kA), cB = compressed(kB);
  Bytes noInflate = cB;
  // Index 8 is the first byte after the element's own tag. A zlib stream's first two bytes, read
  // as a big-endian number, must be a multiple of 31; at level 9 they become 0x55da = 21978, which
  // leaves 30. Nothing can be inflated, so the message gives the variable's position instead of
  // its name.
  noInflate[8] = 0x55;  // the zlib header's first byte
  // Takes off the 8-byte tag and the 10 bytes cut from the end, leaving the compressed bytes that
  // are really in the file.
  const std::string cutB = std::to_string(cB.size() - 8 - 10);
  // Sizes in the messages follow from the builders. The first 56 bytes of kB are its tag, flags,
  // dimensions and name, so the name is still readable and 48 of the 72 claimed bytes remain.
  // Sizes of compressed elements are computed, as they depend on zlib's output. A 2x2 double
  // matrix needs 4 x 8 = 32 bytes and is given 16.
  return {
      {"cut_inside_a_variable", header() + kA + kB.substr(0, 56), false,
       "bad.mat: variable 'b': it claims 72 bytes but the file holds only 48 more: the file "
       "is cut short"},
      {"cut_compressed_variable", header() + cA + cB.substr(0, cB.size() - 10), false,
       "bad.mat: variable 'b': it claims " + std::to_string(cB.size() - 8) +
           " bytes but the file holds only " + cutB + " more: the file is cut short"},
      {"element_that_does_not_inflate", header() + cA + noInflate, false,
       "bad.mat: variable 2 (at byte " + std::to_string(128 + cA.size()) +
           "): the compressed data do not inflate (zlib: incorrect header check)"},
      {"data_shorter_than_dimensions", header() + matrix("a", 6, 2, 2, 9, doubles({1, 2})), false,
       "bad.mat: variable 'a': its real part holds 16 bytes where its 2x2 elements need 32"},
      {"not_a_variable", header() + tag(9, 8) + doubles({1}), false,
       "bad.mat: variable 1 (at byte 128): an element of type 9 where a variable (miMATRIX or "
       "miCOMPRESSED) must be"},
      {"empty_file", "", false,
       std::string("bad.mat: not a MAT file: the file is empty; ") + kFormats},
      {"text_file", "a = 1\nb = 2\n", false, std::string("bad.mat: not a MAT file; ") + kFormats},
      {"octave_hdf5", Bytes("\x89HDF\r\n\x1a\n", 8) + Bytes(600, '\0'), false,
       std::string("bad.mat: not a MAT file but Octave's own HDF5 format (save -hdf5); ") +
           kFormats},
      {"folder", "", true, "bad.mat: cannot open as a MAT file: Is a directory"},
  };
}

class BrokenFiles : public MatFiles, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenFiles, AreRefusedWithFileVariableAndWhatIsWrongBeforeAnythingRuns) {
  const Broken& b = GetParam();
  if (b.folder) {
    fs::create_directory(dir_ / "bad.mat");
  } else {
    write("bad.mat", b.bytes);
  }
  write("good.mat", header() + kA);
  // The good file is loaded first, so the test also shows that a later bad file stops the run
  // after an earlier one was accepted.
  const RunOutput r = simrun("--load good.mat --load bad.mat --save out.mat m.toml");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");  // the probe block never started
  EXPECT_EQ(r.err, "simrun: " + b.message + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "out.mat"));
}

INSTANTIATE_TEST_SUITE_P(Simhost, BrokenFiles, ::testing::ValuesIn(brokenFiles()),
                         [](const ::testing::TestParamInfo<Broken>& info) {
                           return info.param.name;
                         });

TEST_F(MatFiles, AMissingLoadFileIsNamedWithTheReason) {
  const RunOutput r = simrun("--load nowhere.mat m.toml");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "simrun: nowhere.mat: cannot open as a MAT file: No such file or directory\n");
}

TEST_F(MatFiles, ACutOctaveFileIsRefused) {
  if (std::string(OCTAVE_CLI).empty()) GTEST_SKIP() << "octave-cli not installed";
  for (const char* option : {"-v6", "-v7"}) {
    ASSERT_EQ(
        octave("a = 1:100; b = rand(50); save('" + std::string(option) + "', 'in.mat');").status,
        0);
    const Bytes whole = readFile(dir_ / "in.mat");
    // b is saved last and its 2500 random doubles take far more than 100 bytes even when
    // compressed, so the cut falls inside b and leaves its name readable.
    write("in.mat", whole.substr(0, whole.size() - 100));
    const RunOutput r = simrun("--load in.mat m.toml");
    EXPECT_EQ(r.status, 2) << option;
    // rfind with position 0 tests for a prefix. The rest of the message holds sizes that vary with
    // the random data.
    EXPECT_EQ(r.err.rfind("simrun: in.mat: variable 'b': it claims ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// -- Hostile sizes: refused or skipped quickly, in a bounded address space ----

struct Hostile {
  const char* name;
  Bytes bytes;
  // 0 where the variable is skipped with a notice and the run goes on, 2 where the file is
  // refused.
  int status;
  std::string err;
};

std::vector<Hostile> hostileFiles() {
  // A compressed cell claiming 8192 x 8192 elements, and a compressed double
  // row claiming 4 GB of data, each a few dozen bytes.
  const Bytes cellHeader =
      tag(6, 8) + u32(1) + u32(0) + tag(5, 8) + u32(8192) + u32(8192) + tag(1, 1) + pad8("c");
  // The element ends after its name, with none of the 8192 x 8192 = 2^26 cells present, and its
  // outer size is true. Only a reader that makes room for the cells before skipping them would run
  // out of memory.
  const Bytes cell =
      compressed(tag(14, static_cast<std::uint32_t>(cellHeader.size())) + cellHeader);
  // 536870910 elements of 8 bytes are 4294967280 = 0xfffffff0, so dimensions and data size agree
  // with each other. The claim is exposed only by comparing it with the bytes in the file.
  const Bytes rowHeader = tag(6, 8) + u32(6) + u32(0) + tag(5, 8) + u32(1) + u32(536870910) +
                          tag(1, 1) + pad8("x") + tag(9, 0xfffffff0);
  // 0xfffffff8 is the 4294967288 in the expected message. Deflate can expand its input only about
  // a thousandfold, so so few compressed bytes cannot yield that much.
  const Bytes row = compressed(tag(14, 0xfffffff8) + rowHeader);
  // Here the outer size is true: after flags, dimensions and name, 16 bytes are left for the data
  // tag and one double, the 16 in the message.
  const Bytes plainRow = matrix("y", 6, 1, 536870910, 9, doubles({1}), 0xfffffff0);
  return {
      {"compressed_cell_of_2_26_elements", header() + cell + kA, 0,
       "simrun: bad.mat: variable 'c' is a cell array and is skipped: only numeric, char and "
       "logical matrices are supported\n"},
      {"compressed_row_claiming_4_GB", header() + row, 2,
       "simrun: bad.mat: variable 'x': it claims 4294967288 bytes, more than its " +
           std::to_string(row.size() - 8) + " compressed bytes can inflate to\n"},
      {"uncompressed_row_claiming_4_GB", header() + plainRow, 2,
       "simrun: bad.mat: variable 'y': its 1x536870910 elements are more than its 16 bytes can "
       "hold\n"},
  };
}

// 256 MB at most: a 4 GB allocation (or 2^26 cells) cannot happen. ASan
// reserves more address space than that for itself, so under ASan the bound
// is its allocator's.
#ifdef __SANITIZE_ADDRESS__
const char kBoundedMemory[] =
    "ASAN_OPTIONS=$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=256 ";
#else
// ulimit -v counts in KiB, so 262144 is 256 MB; && keeps simrun from starting if the limit cannot
// be set.
const char kBoundedMemory[] = "ulimit -v 262144 && ";
#endif

class HostileFiles : public MatFiles, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileFiles, TakeNoMoreMemoryThanTheFileCanHold) {
  const Hostile& h = GetParam();
  write("bad.mat", h.bytes);
  const RunOutput r = simrun("--load bad.mat m.toml", kBoundedMemory);
  // A reader that tried the claimed allocation would fail under the limit with another status or
  // message, so these two exact comparisons are what test the memory bound.
  EXPECT_EQ(r.status, h.status);
  EXPECT_EQ(r.err, h.err);
}

INSTANTIATE_TEST_SUITE_P(Simhost, HostileFiles, ::testing::ValuesIn(hostileFiles()),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                           return info.param.name;
                         });

// -- Saves that fail ---------------------------------------------------------

TEST_F(MatFiles, ASaveOverTheFileSizeLimitFailsAndLeavesTheOldFileWhole) {
  // 1 MB of doubles to save; writes limited to 64 KiB, SIGXFSZ ignored.
  Bytes big;
  // 131072 x 8 bytes is 1048576, well above the write limit, while the model's own output stays
  // small.
  for (int i = 0; i < 131072; ++i) big += doubles({static_cast<double>(i)});
  write("in.mat", header() + matrix("big", 6, 1, 131072, 9, big));
  const Bytes old = header() + kB;
  write("out.mat", old);
  // An ignored signal stays ignored in the programs a shell starts, so the write returns an error
  // that simrun can report; otherwise SIGXFSZ would kill it before it could print the message.
  const RunOutput r =
      simrun("--load in.mat --save out.mat m.toml", "trap '' XFSZ; ulimit -f 64 && ");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "simrun: out.mat: cannot write the MAT file: File too large\n");
  EXPECT_EQ(readFile(dir_ / "out.mat"), old);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename());
  // No file with .part in its name may remain in the folder after the failed save.
  for (const std::string& name : left) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

TEST_F(MatFiles, ASaveIntoAMissingFolderSaysWhy) {
  write("in.mat", header() + kA);
  // The message says "create" where the size limit test says "write": here the file cannot even be
  // opened, as the parent folder is not made for the user.
  const RunOutput r = simrun("--load in.mat --save nofolder/out.mat m.toml");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "simrun: nofolder/out.mat: cannot create the MAT file: No such file or directory\n");
}

}  // namespace

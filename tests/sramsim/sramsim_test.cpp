// sramsim through simrun: pipeline timing, byte enables, loading from and
// writing back to the bank variable (value by value through MAT files), the
// messages, several banks, addresses out of range and variables of other
// classes; and the example model with its client.
#include <gtest/gtest.h>
#include <matio.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "bank_drive.h"
#include "engine.h"
#include "mexhost.h"
#include "scratch_run.h"

namespace fs = std::filesystem;

namespace {

using banktest::Drive;
using banktest::kInf;
using banktest::kNaN;
using banktest::number;

using testsupport::readFile;
using testsupport::RunOutput;

// The data and byte enables stay 0, so a step built here leaves the memory alone. Its word and tag
// show up in the recorded row four steps later: a read in step 1 is found in rows[5].
Drive read(double address, double tag) {
  return {0, address, 0, tag, 0};
}
// A write step also reads: four steps later the outputs carry its tag and the word the address
// held before the write. Bit n of byteEnables selects byte lane n, lane 0 being the lowest byte,
// so 15 writes the whole word and 0 writes nothing.
Drive write(double address, double data, double byteEnables, double tag = 0) {
  return {data, address, 1, tag, byteEnables};
}

// A variable of a MAT file: class, dimensions and the values as doubles
// (real part; imag for complex ones).
struct MatVariable {
  // The class the file declares, which decides the element type writeMat converts the values to.
  matio_classes cls = MAT_C_DOUBLE;
  // writeMat passes a rank of 2 to matio, so there must be two entries here, and their product
  // must equal values.size().
  std::vector<size_t> dims;
  std::vector<double> values;
  // When filled for writeMat it needs as many elements as values, because both parts share the
  // same dims.
  std::vector<double> imag;  // non-empty: complex
  // The class stays MAT_C_UINT8 for a logical array; this flag alone tells it from a plain uint8
  // one. writeMat looks at it for that class only.
  bool logical = false;
};

// The cast neither rounds nor saturates, and converting a double that T cannot represent to an
// integer type is undefined in C++. Test values therefore have to fit the class they are given:
// 1.75 may go into a single variable but would lose its fraction in an int32 one.
template <typename T>
std::vector<T> convertTo(const std::vector<double>& values) {
  std::vector<T> out;
  for (double v : values) out.push_back(static_cast<T>(v));
  return out;
}

// Each variable is converted from doubles to its own class and written in the order of vars. The
// ASSERT macros only return from this function, so a failure in here marks the test as failed but
// the calling test carries on.
void writeMat(const fs::path& path, const std::vector<std::pair<std::string, MatVariable>>& vars) {
  mat_t* mat = Mat_CreateVer(path.c_str(), nullptr, MAT_FT_MAT5);
  ASSERT_NE(mat, nullptr);
  for (const auto& [name, v] : vars) {
    std::vector<size_t> dims = v.dims;
    matvar_t* mv = nullptr;
    std::vector<double> d = v.values;
    std::vector<double> im = v.imag;
    // One buffer per element type, declared before the switch because C++ does not let a case
    // label jump over the initialisation of a vector. It also keeps the converted data alive until
    // the variable has been written.
    std::vector<float> f;
    std::vector<int8_t> i8;
    std::vector<int16_t> i16;
    std::vector<uint8_t> u8;
    std::vector<uint16_t> u16;
    std::vector<int32_t> i32;
    std::vector<uint32_t> u32;
    std::vector<int64_t> i64;
    std::vector<uint64_t> u64;
    // matio takes complex data as two separate arrays through non-const pointers, which is why d
    // and im are copies of the const input. This is used only when imag is not empty.
    mat_complex_split_t split{d.data(), im.data()};
    switch (v.cls) {
      case MAT_C_DOUBLE:
        mv = v.imag.empty() ? Mat_VarCreate(name.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2,
                                            dims.data(), d.data(), 0)
                            : Mat_VarCreate(name.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2,
                                            dims.data(), &split, MAT_F_COMPLEX);
        break;
      case MAT_C_SINGLE:
        f = convertTo<float>(v.values);
        mv = Mat_VarCreate(name.c_str(), MAT_C_SINGLE, MAT_T_SINGLE, 2, dims.data(), f.data(), 0);
        break;
      case MAT_C_INT8:
        i8 = convertTo<int8_t>(v.values);
        mv = Mat_VarCreate(name.c_str(), MAT_C_INT8, MAT_T_INT8, 2, dims.data(), i8.data(), 0);
        break;
      case MAT_C_UINT8:
        u8 = convertTo<uint8_t>(v.values);
        // matio has no class of its own for logical arrays here: the flag is added to uint8 data.
        // Without it the file would hold an ordinary uint8 variable, which the bank accepts.
        mv = Mat_VarCreate(name.c_str(), MAT_C_UINT8, MAT_T_UINT8, 2, dims.data(), u8.data(),
                           v.logical ? MAT_F_LOGICAL : 0);
        break;
      case MAT_C_INT16:
        i16 = convertTo<int16_t>(v.values);
        mv = Mat_VarCreate(name.c_str(), MAT_C_INT16, MAT_T_INT16, 2, dims.data(), i16.data(), 0);
        break;
      case MAT_C_UINT16:
        u16 = convertTo<uint16_t>(v.values);
        mv = Mat_VarCreate(name.c_str(), MAT_C_UINT16, MAT_T_UINT16, 2, dims.data(), u16.data(), 0);
        break;
      case MAT_C_INT32:
        i32 = convertTo<int32_t>(v.values);
        mv = Mat_VarCreate(name.c_str(), MAT_C_INT32, MAT_T_INT32, 2, dims.data(), i32.data(), 0);
        break;
      case MAT_C_UINT32:
        u32 = convertTo<uint32_t>(v.values);
        mv = Mat_VarCreate(name.c_str(), MAT_C_UINT32, MAT_T_UINT32, 2, dims.data(), u32.data(), 0);
        break;
      case MAT_C_INT64:
        i64 = convertTo<int64_t>(v.values);
        mv = Mat_VarCreate(name.c_str(), MAT_C_INT64, MAT_T_INT64, 2, dims.data(), i64.data(), 0);
        break;
      case MAT_C_UINT64:
        u64 = convertTo<uint64_t>(v.values);
        mv = Mat_VarCreate(name.c_str(), MAT_C_UINT64, MAT_T_UINT64, 2, dims.data(), u64.data(), 0);
        break;
      case MAT_C_CHAR:
        u16 = convertTo<uint16_t>(v.values);  // UTF-16 code units, as MATLAB writes text
        mv = Mat_VarCreate(name.c_str(), MAT_C_CHAR, MAT_T_UINT16, 2, dims.data(), u16.data(), 0);
        break;
      default:
        FAIL() << "class not handled by the test";
    }
    ASSERT_NE(mv, nullptr) << name;
    // Written uncompressed, so the file does not depend on matio having been built with zlib.
    ASSERT_EQ(Mat_VarWrite(mat, mv, MAT_COMPRESSION_NONE), 0) << name;
    Mat_VarFree(mv);
  }
  Mat_Close(mat);
}

// Values wider than 53 bits would be rounded on the way to double. The 64-bit test values, such as
// 2^63 and 5 * 2^32, are exact in a double, so comparing them as doubles loses nothing.
template <typename T>
void appendValues(const void* data, size_t n, std::vector<double>& out) {
  const T* p = static_cast<const T*>(data);
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<double>(p[i]));
}

// The choice follows the element type of matio's buffer, not the class of the variable, since the
// two are separate fields: text has class char while its data may be uint16. A type without a case
// adds a test failure and leaves out unchanged.
void appendData(matio_types type, const void* data, size_t n, std::vector<double>& out) {
  switch (type) {
    case MAT_T_DOUBLE:
      appendValues<double>(data, n, out);
      break;
    case MAT_T_SINGLE:
      appendValues<float>(data, n, out);
      break;
    case MAT_T_INT8:
      appendValues<int8_t>(data, n, out);
      break;
    case MAT_T_UINT8:
      appendValues<uint8_t>(data, n, out);
      break;
    case MAT_T_INT16:
      appendValues<int16_t>(data, n, out);
      break;
    case MAT_T_UINT16:
      appendValues<uint16_t>(data, n, out);
      break;
    case MAT_T_INT32:
      appendValues<int32_t>(data, n, out);
      break;
    case MAT_T_UINT32:
      appendValues<uint32_t>(data, n, out);
      break;
    case MAT_T_INT64:
      appendValues<int64_t>(data, n, out);
      break;
    case MAT_T_UINT64:
      appendValues<uint64_t>(data, n, out);
      break;
    default:
      ADD_FAILURE() << "data type " << type << " not handled by the test";
  }
}

// The variable from a MAT file; found = false when it is not there.
MatVariable readMat(const fs::path& path, const std::string& name, bool* found = nullptr) {
  // A file that cannot be opened is a test failure in either case. A missing variable is one only
  // when the caller passed no found pointer; with a pointer it is an ordinary answer. Both give
  // back an empty MatVariable.
  MatVariable v;
  if (found) *found = false;
  mat_t* mat = Mat_Open(path.c_str(), MAT_ACC_RDONLY);
  if (!mat) {
    ADD_FAILURE() << "cannot open " << path;
    return v;
  }
  matvar_t* mv = Mat_VarRead(mat, name.c_str());
  if (mv) {
    if (found) *found = true;
    v.cls = mv->class_type;
    v.logical = mv->isLogical != 0;
    // The element count is the product of the dimensions, so a 2x5 variable gives 10 and one zero
    // dimension gives 0.
    size_t n = 1;
    for (int i = 0; i < mv->rank; ++i) {
      v.dims.push_back(mv->dims[i]);
      n *= mv->dims[i];
    }
    if (mv->isComplex) {
      // For a complex variable data points to a pair of arrays, real and imaginary, each of n
      // elements. Reading it as a plain array would take the pointers themselves for numbers.
      const auto* split = static_cast<const mat_complex_split_t*>(mv->data);
      appendData(mv->data_type, split->Re, n, v.values);
      appendData(mv->data_type, split->Im, n, v.imag);
    } else if (n != 0) {
      // Reached only with at least one element, so an empty variable needs neither a data buffer
      // nor a known element type.
      appendData(mv->data_type, mv->data, n, v.values);
    }
    Mat_VarFree(mv);
  } else if (!found) {
    ADD_FAILURE() << name << " not in " << path;
  }
  Mat_Close(mat);
  return v;
}

// Makes a 1xN row of class double. The size has to be taken before values is moved from, or the
// dimensions could come out as 1x0.
MatVariable doubles(std::vector<double> values) {
  MatVariable v;
  v.dims = {1, values.size()};
  v.values = std::move(values);
  return v;
}

// A real variable of class cls and the given shape.
MatVariable ofClass(matio_classes cls, std::vector<size_t> dims, std::vector<double> values) {
  MatVariable v;
  v.cls = cls;
  v.dims = std::move(dims);
  v.values = std::move(values);
  return v;
}

class SramsimRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::scratchFolder("sramsim"); }
  // Runs after a failed test too, so the files of a failing run are gone unless this line is
  // disabled while looking into it.
  void TearDown() override { fs::remove_all(dir_); }

  void writeText(const std::string& name, const std::string& text) {
    testsupport::writeFile(dir_ / name, text);
  }

  // A table source named after the block, driving its five inputs.
  std::string stimulus(const std::string& block, const std::vector<Drive>& steps) {
    // The columns must keep this order: wires connects column i to input i of the bank. The table
    // is written to disk at once, while the model text that refers to it is only returned, so the
    // caller must put that text into the model.
    std::string csv = "data,address,we,tag,be\n";
    for (const Drive& d : steps) {
      // number prints 17 significant digits, enough for a double to survive the trip through text,
      // so 1e300, 0.25 or 9.99 reach the bank unchanged. NaN and the infinities go out as words.
      csv += number(d.data) + "," + number(d.address) + "," + number(d.writeEnable) + "," +
             number(d.tag) + "," + number(d.byteEnables) + "\n";
    }
    writeText(block + "_stim.csv", csv);
    // This text opens a [[source]] table, so in the model it must come after the top-level keys
    // steps and wires; TOML would otherwise make those keys part of the source.
    std::string toml =
        "[[source]]\nname = \"" + block + "_stim\"\ntable = \"" + block + "_stim.csv\"\n";
    return toml;
  }

  // Gives entries such as "a_stim.0 -> a.0", each followed by a comma. TOML allows a comma after
  // the last array element, so the results for two blocks can simply be joined.
  static std::string wires(const std::string& block) {
    std::string w;
    for (int i = 0; i < 5; ++i) {
      w += "\"" + block + "_stim." + std::to_string(i) + " -> " + block + "." + std::to_string(i) +
           "\", ";
    }
    return w;
  }

  // param is pasted in as TOML text, not quoted or checked. That lets a test pass "0, 1" for two
  // parameters, "\"0\"" for a text, or an inline table for a MATLAB expression.
  static std::string bank(const std::string& block, const std::string& param) {
    return "[[block]]\nname = \"" + block + "\"\nsfunction = \"sramsim\"\nparams = [" + param +
           "]\n";
  }

  // A model of one bank driven by steps; its outputs go to out.csv.
  void oneBank(const std::vector<Drive>& steps, const std::string& param = "0",
               long extraSteps = 0) {
    // The block name fixes the file name sram_stim.csv and the source name sram_stim, which
    // wires("sram") relies on.
    const std::string src = stimulus("sram", steps);
    // A read needs four more steps to reach the outputs, so a test that checks its last read asks
    // for at least 4 extraSteps: 4 table rows with 4 extra steps record 8 rows, the last one for
    // the fourth step. Writes need no extra steps. The steps and wires keys stand before the first
    // [[block]] because they are top-level keys.
    writeText("m.toml", "steps = " + std::to_string(static_cast<long>(steps.size()) + extraSteps) +
                            "\nwires = [" + wires("sram") + "]\n" + bank("sram", param) + src +
                            "[[record]]\ncsv = \"out.csv\"\nsignals = [\"sram.0\", \"sram.1\"]\n");
  }

  RunOutput simrun(const std::string& args) {
    // SIMRUN and the two folders are string literals joined to the command at compile time; the
    // single quotes keep paths with spaces whole in the shell. The command runs in dir_, so file
    // names in args and in the model are relative to it.
    return testsupport::runIn(dir_,
                              "'" SIMRUN "' -p '" SRAMSIM_DIR "' -p '" CLIENT_DIR "' " + args);
  }

  // The recorded rows without the step column.
  std::vector<std::vector<double>> recorded(const std::string& file = "out.csv") {
    // Row k of the result belongs to step k, and its columns follow the order of signals in the
    // model.
    std::istringstream in(readFile(dir_ / file));
    std::string line;
    std::getline(in, line);  // header
    std::vector<std::vector<double>> rows;
    long step = 0;
    while (std::getline(in, line)) {
      std::vector<double> row;
      std::istringstream fields(line);
      std::string field;
      std::getline(fields, field, ',');
      // The step column must count up from 0 without gaps, since the tests find a result by its
      // row index. gtest evaluates the arguments once, so step goes up by one per row.
      EXPECT_EQ(std::stol(field), step++);
      while (std::getline(fields, field, ',')) row.push_back(std::strtod(field.c_str(), nullptr));
      rows.push_back(row);
    }
    return rows;
  }

  fs::path dir_;
};

// n is the element count of the whole variable, even where it is larger than the bank: a variable
// of 2000000 elements is reported with that number.
std::string readInfo(int bank, long n, const std::string& name) {
  return "Info: SRAMSIM(" + std::to_string(bank) + ") read " + std::to_string(n) +
         " words from memory variable " + name + " in workspace\n";
}
std::string wroteInfo(int bank, long n, const std::string& name) {
  return "Info: SRAMSIM(" + std::to_string(bank) + ") wrote " + std::to_string(n) +
         " words to memory variable " + name + " in workspace\n";
}

// The two words differ in every byte lane, and the four bytes within each differ too, so a result
// shows which lanes were written: lane 3 alone turns kOld into 0xAA223344, lanes 0 and 2 give
// 0x11BB33DD.
constexpr double kOld = 0x11223344;
constexpr double kNew = 0xAABBCCDD;

// Reads four steps late with their tags, reads before writes, byte lanes,
// conversions of the inputs; the variable gets exactly the words written.
TEST_F(SramsimRun, PipelineByteEnablesAndWriteBack) {
  std::vector<double> image(16, kOld);
  // Word 0 differs from the others so that reads of address 0 can be told from reads of a wrong
  // address.
  image[0] = 7;
  writeMat(dir_ / "in.mat", {{"sram0", doubles(image)}});
  const std::vector<Drive> steps = {
      write(1, kNew, 8, 10),                     // 0: reads the old word, then writes lane 3
      read(1, 11),                               // 1: 0xAA223344
      write(2, kNew, 0, 12),                     // 2: byte enables 0: unchanged
      read(2, 13),                               // 3
      write(3, kNew, 15, 14),                    // 4: whole word
      read(3, 15),                               // 5
      write(4, kNew, 5, 16),                     // 6: lanes 0 and 2
      read(4, 17),                               // 7
      write(5, 4294967295.0, 15, 18),            // 8: 0xFFFFFFFF
      read(5, 19),                               // 9
      write(6, kNew, 0xF5, 20),                  // 10: bits above bit 3 ignored: lanes 0 and 2
      read(6, 21),                               // 11
      {kNew, 7, 0.5, 22, 15},                    // 12: write enable 0.5 truncates to 0
      read(7, 23),                               // 13
      write(8, -1, 3, -2.5),                     // 14: -1 is 0xFFFFFFFF; lanes 0 and 1
      read(8, 0.25),                             // 15
      write(9.99, 4294967296.0 + 7, 15, 1e300),  // 16: address 9; the low 32 bits: 7
      read(9, kNaN),                             // 17: a tag comes out unchanged
      read(0.75, -0.0),                          // 18: address 0
  };
  // Four extra steps bring out the reads of the last table row; the fifth checks what comes after
  // the table has ended.
  oneBank(steps, "0", 5);
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The exact comparison also shows that fractional addresses, negative data and data above 32
  // bits cause no warning.
  EXPECT_EQ(r.out, readInfo(0, 16, "sram0") + wroteInfo(0, 16, "sram0"));

  // One entry for each step, write steps included: those show the word before the write. Step 6
  // writes lanes 0 and 2 of address 4 and still reads kOld, and step 7 then reads 0x11BB33DD.
  const std::vector<double> reads = {
      kOld, 0xAA223344, kOld, kOld, kOld, kNew,       kOld, 0x11BB33DD, kOld, 4294967295.0,
      kOld, 0x11BB33DD, kOld, kOld, kOld, 0x1122FFFF, kOld, 7,          7};
  const auto rows = recorded();
  ASSERT_EQ(rows.size(), steps.size() + 5);
  // k is unsigned, so the checks for k < 4 have to come before any use of k - 4, which would wrap
  // around to a huge index in the first four rows.
  for (size_t k = 0; k < rows.size(); ++k) {
    ASSERT_EQ(rows[k].size(), 2u);
    // After the table the last row holds: address 0 again.
    const double data = k < 4 ? 0.0 : k - 4 < reads.size() ? reads[k - 4] : 7.0;
    EXPECT_EQ(rows[k][0], data) << "read data at step " << k;
    if (k < 4) {
      EXPECT_EQ(rows[k][1], 0.0) << "tag at step " << k;
    } else if (k - 4 < steps.size() && std::isnan(steps[k - 4].tag)) {
      // NaN is not equal to itself, so the NaN tag of step 17 needs this separate branch;
      // EXPECT_EQ would fail on a correct result.
      EXPECT_TRUE(std::isnan(rows[k][1])) << "tag at step " << k;
    } else {
      // The last tag in the table is -0.0, which compares equal to 0.0, so the sign of that zero
      // is not checked here.
      const double tag = k - 4 < steps.size() ? steps[k - 4].tag : 0.0;
      EXPECT_EQ(rows[k][1], tag) << "tag at step " << k;
    }
  }

  // Words 2 and 7 stay as loaded: the write to 2 had no byte enabled, and the one to 7 had a write
  // enable of 0.5.
  std::vector<double> expected = image;
  expected[1] = 0xAA223344;
  expected[3] = kNew;
  expected[4] = 0x11BB33DD;
  expected[5] = 4294967295.0;
  expected[6] = 0x11BB33DD;
  expected[8] = 0x1122FFFF;
  expected[9] = 7;
  const MatVariable out = readMat(dir_ / "out.mat", "sram0");
  EXPECT_EQ(out.cls, MAT_C_DOUBLE);
  EXPECT_EQ(out.dims, (std::vector<size_t>{1, 16}));
  EXPECT_EQ(out.values, expected);
}

// A read and a write of one address in one step: the read gets the old word;
// the next step's read the new one.
TEST_F(SramsimRun, ReadsComeBeforeTheWriteOfTheSameStep) {
  writeMat(dir_ / "in.mat", {{"sram0", doubles({kOld, kOld, kOld})}});
  // The third step enables lane 0 only: it reads 0xAABBCCDD and puts the 5 into the lowest byte,
  // so the fourth step reads 0xAABBCC05.
  oneBank({write(2, kNew, 15, 1), read(2, 2), write(2, 5, 1, 3), read(2, 4)}, "0", 4);
  const RunOutput r = simrun("--load in.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = recorded();
  const std::vector<std::vector<double>> expected = {
      {0, 0}, {0, 0}, {0, 0}, {0, 0}, {kOld, 1}, {kNew, 2}, {kNew, 3}, {0xAABBCC05, 4}};
  EXPECT_EQ(rows, expected);
}

TEST_F(SramsimRun, BankNumberIsTruncatedToNameTheVariable) {
  // sram3 is there to catch rounding of 2.7 to the nearest integer, and sram0 to catch a bank
  // number that is ignored. Their values differ from those of sram2, so a wrong choice shows in
  // the data as well as in the messages.
  writeMat(dir_ / "in.mat", {{"sram0", doubles({1, 1, 1})},
                             {"sram2", doubles({4, 5, 6})},
                             {"sram3", doubles({9, 9, 9})}});
  oneBank({read(2, 1), write(0, 77, 15)}, "2.7", 4);
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, readInfo(2, 3, "sram2") + wroteInfo(2, 3, "sram2"));
  // The word at address 2 of sram2 is 6, and the read of step 0 appears in row 4.
  EXPECT_EQ(recorded()[4], (std::vector<double>{6, 1}));
  EXPECT_EQ(readMat(dir_ / "out.mat", "sram2").values, (std::vector<double>{77, 5, 6}));
  // Variables that no bank uses go through the run and are saved with their values unchanged.
  EXPECT_EQ(readMat(dir_ / "out.mat", "sram0").values, (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(readMat(dir_ / "out.mat", "sram3").values, (std::vector<double>{9, 9, 9}));
}

// Ten elements: words 0 to 9 come from the variable, the rest of the bank
// starts as 0, and only the ten elements are written back.
TEST_F(SramsimRun, ShortVariableCoversTheFirstWordsAndTheRestStartsAtZero) {
  MatVariable v;
  v.dims = {2, 5};
  for (int i = 0; i < 10; ++i) v.values.push_back(100 + i);
  writeMat(dir_ / "in.mat", {{"sram0", v}});
  // Address 9 is the last word backed by the variable, 10 the first one without, and 1048575 the
  // last of the bank. Address 10 can still be written and read, though it has no element to be
  // saved in.
  oneBank(
      {read(9, 1), read(10, 2), read(1048575, 3), write(3, 33, 15), write(10, 44, 15), read(10, 4)},
      "0", 4);
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, readInfo(0, 10, "sram0") + wroteInfo(0, 10, "sram0"));
  const auto rows = recorded();
  EXPECT_EQ(rows[4], (std::vector<double>{109, 1}));
  EXPECT_EQ(rows[5], (std::vector<double>{0, 2}));
  EXPECT_EQ(rows[6], (std::vector<double>{0, 3}));
  // Row 9 belongs to step 5, which reads back the 44 written to address 10 one step earlier.
  EXPECT_EQ(rows[9], (std::vector<double>{44, 4}));
  const MatVariable out = readMat(dir_ / "out.mat", "sram0");
  // The 2x5 shape must survive; words are numbered through the elements in storage order, so
  // address 3 is the fourth stored element.
  EXPECT_EQ(out.dims, (std::vector<size_t>{2, 5}));
  std::vector<double> expected = v.values;
  expected[3] = 33;
  EXPECT_EQ(out.values, expected);
}

// 2,000,000 elements: the first 1,048,576 are the bank, the rest keep their
// values, and both messages give the full count.
TEST_F(SramsimRun, LongVariableFillsTheBankAndKeepsItsTail) {
  std::vector<double> image(2000000);
  // The values are all different and stay below 2^32 (the largest is 5999998), so a shifted or cut
  // image cannot pass as a correct one.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<double>(i * 3 + 1);
  writeMat(dir_ / "in.mat", {{"sram0", doubles(image)}});
  oneBank({read(1048575, 1), write(1048575, 5, 15), write(0, 6, 15), read(1048575, 2)}, "0", 4);
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, readInfo(0, 2000000, "sram0") + wroteInfo(0, 2000000, "sram0"));
  const auto rows = recorded();
  // The last address of the bank, 1048575, holds 1048575 * 3 + 1 = 3145726.
  EXPECT_EQ(rows[4], (std::vector<double>{1048575.0 * 3 + 1, 1}));
  EXPECT_EQ(rows[7], (std::vector<double>{5, 2}));
  std::vector<double> expected = image;
  expected[0] = 6;
  expected[1048575] = 5;
  const MatVariable out = readMat(dir_ / "out.mat", "sram0");
  EXPECT_EQ(out.dims, (std::vector<size_t>{1, 2000000}));
  // Fatal on purpose: the loop below indexes out.values up to the expected size.
  ASSERT_EQ(out.values.size(), expected.size());
  // Counting the differences reduces a failure over two million elements to one number.
  size_t differing = 0;
  for (size_t i = 0; i < expected.size(); ++i) differing += out.values[i] != expected[i];
  EXPECT_EQ(differing, 0u);
}

TEST_F(SramsimRun, MissingVariableIsReportedAndNothingIsWrittenBack) {
  writeMat(dir_ / "in.mat", {{"other", doubles({1})}});
  oneBank({write(4, 9, 15), read(4, 1)}, "0", 4);
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  // This is the whole output: the missing variable is mentioned once, at the start, and no message
  // about writing follows at the end.
  EXPECT_EQ(r.out, "Info: could not find memory variable sram0 in workspace\n");
  // The bank works without a variable: the 9 written in step 0 is read back in step 1 and recorded
  // in row 5.
  EXPECT_EQ(recorded()[5], (std::vector<double>{9, 1}));
  // Starts as true so that the check below passes only if readMat has cleared it.
  bool found = true;
  readMat(dir_ / "out.mat", "sram0", &found);
  EXPECT_FALSE(found);
}

// Two banks keep their own images; messages come in block order.
TEST_F(SramsimRun, TwoBanksHaveTheirOwnImages) {
  writeMat(dir_ / "in.mat", {{"sram0", doubles({10, 11, 12, 13})}, {"sram1", doubles({20, 21})}});
  const std::string a = stimulus("a", {write(1, 100, 15), read(1, 1), read(3, 2)});
  // Only lane 0 is written. Word 1 of sram1 is 21, whose upper bytes are 0, so it becomes exactly
  // 200. Address 3 lies beyond the two elements of sram1 and reads 0, while the same address in
  // bank a reads 13.
  const std::string b = stimulus("b", {write(1, 200, 1), read(1, 1), read(3, 2)});
  writeText("m.toml", "steps = 7\nwires = [" + wires("a") + wires("b") + "]\n" + bank("a", "0") +
                          bank("b", "1") + a + b +
                          "[[record]]\ncsv = \"out.csv\"\nsignals = [\"a.0\", \"a.1\", \"b.0\", "
                          "\"b.1\"]\n");
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  // Both banks load before either writes back, so the two read messages come first.
  EXPECT_EQ(r.out, readInfo(0, 4, "sram0") + readInfo(1, 2, "sram1") + wroteInfo(0, 4, "sram0") +
                       wroteInfo(1, 2, "sram1"));
  const auto rows = recorded();
  EXPECT_EQ(rows[5], (std::vector<double>{100, 1, 200, 1}));
  EXPECT_EQ(rows[6], (std::vector<double>{13, 2, 0, 2}));
  EXPECT_EQ(readMat(dir_ / "out.mat", "sram0").values, (std::vector<double>{10, 100, 12, 13}));
  EXPECT_EQ(readMat(dir_ / "out.mat", "sram1").values, (std::vector<double>{20, 200}));
}

// Addresses outside the bank use their low 20 bits, as on the board's address
// lines; the first one of a run is reported, later ones are not.
struct OutOfRange {
  const char* name;
  double address;
  // The address the low 20 bits give after truncation towards zero, used both to place the marker
  // word and to check the warning. For -1048583 it is -1048583 + 2 * 1048576 = 1048569.
  double wrapped;
  // The address as the warning prints it, before truncation: "1049576.5" keeps its fraction.
  const char* shown;
};
// gtest finds this overload through the namespace of the type and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const OutOfRange& c, std::ostream* os) {
  *os << c.name;
}

// Joins the scratch folder and helpers of SramsimRun with a parameter; gtest runs the TEST_P once
// per listed case, each time with a fresh folder.
class OutOfRangeAddresses : public SramsimRun, public ::testing::WithParamInterface<OutOfRange> {};

TEST_P(OutOfRangeAddresses, UseTheLowTwentyBitsAndAreReportedOnce) {
  const OutOfRange& c = GetParam();
  std::vector<double> image(1048576, 0);
  image[static_cast<size_t>(c.wrapped)] = 55;
  writeMat(dir_ / "in.mat", {{"sram0", doubles(image)}});
  // The first step uses the odd address, the second reads the same word through its wrapped
  // address. The last two steps are out of range as well, but must add no second warning; the
  // write to -5 has no byte enabled and so changes nothing.
  oneBank({write(c.address, 66, 15, 1), read(c.wrapped, 2), write(-5, 1, 0), read(2e6, 3)}, "0", 4);
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, readInfo(0, 1048576, "sram0") + "Warning: SRAMSIM(0) address " + c.shown +
                       " is outside 0 to 1048575: the low 20 bits are used (address " +
                       number(c.wrapped) + "); further addresses out of range are not reported\n" +
                       wroteInfo(0, 1048576, "sram0"));
  const auto rows = recorded();
  // 55 shows that the read went to the wrapped address, and the 66 in the next row that the write
  // did too.
  EXPECT_EQ(rows[4], (std::vector<double>{55, 1}));
  EXPECT_EQ(rows[5], (std::vector<double>{66, 2}));
  std::vector<double> expected = image;
  expected[static_cast<size_t>(c.wrapped)] = 66;
  const MatVariable out = readMat(dir_ / "out.mat", "sram0");
  size_t differing = 0;
  // The bound on both sizes keeps the loop inside a shorter result, because the size check below
  // does not stop the test.
  for (size_t i = 0; i < expected.size() && i < out.values.size(); ++i) {
    differing += out.values[i] != expected[i];
  }
  EXPECT_EQ(out.values.size(), expected.size());
  EXPECT_EQ(differing, 0u);
}

// The cases cover the first address past the end, a fraction, negative addresses, one above 32
// bits (3 * 2^32 + 12 keeps only the 12) and the values that have no integer form: NaN and both
// infinities use address 0.
INSTANTIATE_TEST_SUITE_P(
    Sramsim, OutOfRangeAddresses,
    ::testing::Values(OutOfRange{"JustAbove", 1048576, 0, "1048576"},
                      OutOfRange{"Above", 1048576 + 1000.5, 1000, "1049576.5"},
                      OutOfRange{"MinusOne", -1, 1048575, "-1"},
                      OutOfRange{"Negative", -1048576 - 7, 1048569, "-1048583"},
                      OutOfRange{"Beyond32Bits", 4294967296.0 * 3 + 12, 12, "12884901900"},
                      OutOfRange{"NaN", kNaN, 0, "NaN"}, OutOfRange{"Inf", kInf, 0, "Inf"},
                      OutOfRange{"MinusInf", -kInf, 0, "-Inf"}),
    [](const ::testing::TestParamInfo<OutOfRange>& info) { return info.param.name; });

// Real numeric variables of other classes are converted, and written back in
// their own class and shape; words a class cannot hold saturate (or round,
// for single) with a warning that counts them.
struct ClassCase {
  const char* name;
  matio_classes cls;
  std::vector<double> initial;  // 4 elements, 2x2
  // Elements are truncated towards zero and reduced to their low 32 bits: int8 -128 reads as
  // 4294967168, single 1.75 as 1.
  std::vector<double> loaded;   // the words read from them
  std::vector<double> words;    // written to elements 0..3
  // Elements equal to or above the class limit end at that limit: int8 200 becomes 127.
  std::vector<double> final;    // what the variable holds afterwards
  // Empty when all four words fit the class, so the same comparison then also checks that no
  // warning is printed.
  const char* warning;          // extra message after the wrote line
};
void PrintTo(const ClassCase& c, std::ostream* os) {
  *os << c.name;
}

class OtherClasses : public SramsimRun, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(OtherClasses, AreConvertedAndKeepClassAndShape) {
  const ClassCase& c = GetParam();
  writeMat(dir_ / "in.mat", {{"sram0", ofClass(c.cls, {2, 2}, c.initial)}});
  std::vector<Drive> steps;
  // All four reads come before the first write, so they see the converted elements. They appear in
  // rows 4 to 7, the last rows of this 8-step run, and therefore oneBank needs no extra steps.
  for (int i = 0; i < 4; ++i) steps.push_back(read(i, i + 1));
  for (int i = 0; i < 4; ++i) steps.push_back(write(i, c.words[i], 15));
  oneBank(steps, "0");
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, readInfo(0, 4, "sram0") + wroteInfo(0, 4, "sram0") + c.warning);
  const auto rows = recorded();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[4 + i][0], c.loaded[i]) << "word " << i;
  const MatVariable out = readMat(dir_ / "out.mat", "sram0");
  EXPECT_EQ(out.cls, c.cls);
  EXPECT_EQ(out.dims, (std::vector<size_t>{2, 2}));
  // For the int8 case the words 200, 5, 127, 128 must come back as 127, 5, 127, 127.
  EXPECT_EQ(out.values, c.final);
}

// Each list mixes words that fit with words that do not, and the warning counts only the latter:
// for int8 200 and 128 count, but 127 does not. For single, 16777217 is 2^24 + 1, which a float
// cannot hold and rounds to 16777216; 4294967295 rounds up to 4294967296.
INSTANTIATE_TEST_SUITE_P(
    Sramsim, OtherClasses,
    ::testing::Values(
        ClassCase{"Uint32",
                  MAT_C_UINT32,
                  {0, 1, 4294967295.0, 0x80000000},
                  {0, 1, 4294967295.0, 0x80000000},
                  {4294967295.0, 2, 3, 0xDEADBEEF},
                  {4294967295.0, 2, 3, 0xDEADBEEF},
                  ""},
        ClassCase{"Int64",
                  MAT_C_INT64,
                  {-1, 5, 4294967296.0 + 9, -4294967296.0},
                  {4294967295.0, 5, 9, 0},
                  {4294967295.0, 0, 1, 2},
                  {4294967295.0, 0, 1, 2},
                  ""},
        ClassCase{"Int8",
                  MAT_C_INT8,
                  {-1, 127, -128, 3},
                  {4294967295.0, 127, 4294967168.0, 3},
                  {200, 5, 127, 128},
                  {127, 5, 127, 127},
                  "Warning: SRAMSIM(0) 2 words do not fit class int8 of memory variable sram0: "
                  "they were saturated or rounded\n"},
        ClassCase{"Uint16",
                  MAT_C_UINT16,
                  {1, 2, 3, 65535},
                  {1, 2, 3, 65535},
                  {65535, 65536, 4294967295.0, 0},
                  {65535, 65535, 65535, 0},
                  "Warning: SRAMSIM(0) 2 words do not fit class uint16 of memory variable sram0: "
                  "they were saturated or rounded\n"},
        ClassCase{"Int32",
                  MAT_C_INT32,
                  {-2, 2147483647, 0, 1},
                  {4294967294.0, 2147483647, 0, 1},
                  {2147483647, 2147483648.0, 4294967295.0, 4},
                  {2147483647, 2147483647, 2147483647, 4},
                  "Warning: SRAMSIM(0) 2 words do not fit class int32 of memory variable sram0: "
                  "they were saturated or rounded\n"},
        ClassCase{"Single",
                  MAT_C_SINGLE,
                  {1.75, 16777216, -1, 3e9},
                  {1, 16777216, 4294967295.0, 3e9},
                  {16777217, 16777216, 4294967295.0, 8},
                  {16777216, 16777216, 4294967296.0, 8},
                  "Warning: SRAMSIM(0) 2 words do not fit class single of memory variable sram0: "
                  "they were saturated or rounded\n"}),
    [](const ::testing::TestParamInfo<ClassCase>& info) { return info.param.name; });

// A variable of another class gives back the words the design did not write
// exactly as they were loaded; only written words are converted. A write
// whose byte enables are all 0 changes nothing. A double variable takes every
// word, as its unsigned value.
struct UnwrittenCase {
  const char* name;
  matio_classes cls;
  std::vector<double> initial;  // 4 elements, 1x4
  std::vector<double> loaded;   // the words read from them
  double word1;                 // written into element 1
  // For the classes other than double it equals initial except in element 1. For double, each
  // element becomes its unsigned word, so an unwritten -5 is saved as 4294967291.
  std::vector<double> final;
  const char* warning;
};
void PrintTo(const UnwrittenCase& c, std::ostream* os) {
  *os << c.name;
}

class UnwrittenWords : public SramsimRun, public ::testing::WithParamInterface<UnwrittenCase> {};

TEST_P(UnwrittenWords, ComeBackAsLoadedInTheirClass) {
  const UnwrittenCase& c = GetParam();
  writeMat(dir_ / "in.mat", {{"sram0", ofClass(c.cls, {1, 4}, c.initial)}});
  // The write to word 0 has its write enable set but no byte enabled, so the word must still count
  // as unwritten. If it were converted, the int16 -5, held in the bank as 4294967291, would be
  // saturated instead of coming back as -5.
  oneBank({read(0, 1), read(2, 2), read(3, 3), write(0, 0, 0), write(1, c.word1, 15)}, "0", 4);
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, readInfo(0, 4, "sram0") + wroteInfo(0, 4, "sram0") + c.warning);
  const auto rows = recorded();
  // Rows 4 to 6 are the reads of words 0, 2 and 3. Word 1 is written without being read, so
  // loaded[1] is not compared.
  EXPECT_EQ(rows[4][0], c.loaded[0]);
  EXPECT_EQ(rows[5][0], c.loaded[2]);
  EXPECT_EQ(rows[6][0], c.loaded[3]);
  const MatVariable out = readMat(dir_ / "out.mat", "sram0");
  EXPECT_EQ(out.cls, c.cls);
  EXPECT_EQ(out.dims, (std::vector<size_t>{1, 4}));
  EXPECT_EQ(out.values, c.final);
}

// The initial values lose something when they become 32-bit words: 2^32 + 9 reads as 9, 0.5 as 0,
// 2^63 as 0. Getting them back in full shows that unwritten elements come from the variable and
// not from the bank.
INSTANTIATE_TEST_SUITE_P(
    Sramsim, UnwrittenWords,
    ::testing::Values(
        UnwrittenCase{"Int16",
                      MAT_C_INT16,
                      {-5, 3, -32768, 7},
                      {4294967291.0, 3, 4294934528.0, 7},
                      171,
                      {-5, 171, -32768, 7},
                      ""},
        UnwrittenCase{"Single",
                      MAT_C_SINGLE,
                      {-5, 1.75, 3e9, 0.5},
                      {4294967291.0, 1, 3e9, 0},
                      16777217,
                      {-5, 16777216, 3e9, 0.5},
                      "Warning: SRAMSIM(0) 1 words do not fit class single of memory variable "
                      "sram0: they were saturated or rounded\n"},
        UnwrittenCase{"Int64",
                      MAT_C_INT64,
                      {4294967296.0 + 9, 1, -1, -4294967296.0},
                      {9, 1, 4294967295.0, 0},
                      4294967295.0,
                      {4294967296.0 + 9, 4294967295.0, -1, -4294967296.0},
                      ""},
        UnwrittenCase{"Uint64",
                      MAT_C_UINT64,
                      {9223372036854775808.0, 0, 4294967296.0 * 5, 6},
                      {0, 0, 0, 6},
                      12,
                      {9223372036854775808.0, 12, 4294967296.0 * 5, 6},
                      ""},
        UnwrittenCase{"Uint8",
                      MAT_C_UINT8,
                      {200, 1, 2, 3},
                      {200, 1, 2, 3},
                      256,
                      {200, 255, 2, 3},
                      "Warning: SRAMSIM(0) 1 words do not fit class uint8 of memory variable "
                      "sram0: they were saturated or rounded\n"},
        UnwrittenCase{"Double",
                      MAT_C_DOUBLE,
                      {-5, 1.75, 4294967296.0 + 3, -0.5},
                      {4294967291.0, 1, 3, 0},
                      9,
                      {4294967291.0, 9, 3, 0},
                      ""}),
    [](const ::testing::TestParamInfo<UnwrittenCase>& info) { return info.param.name; });

// Written words anywhere in a whole bank of another class, its tail beyond
// the bank untouched.
TEST_F(SramsimRun, WrittenWordsAcrossAWholeInt32BankAreTheOnlyOnesConverted) {
  MatVariable v;
  v.cls = MAT_C_INT32;
  v.dims = {1, 1048576 + 5};
  // The values run from -1 to -1000 and repeat. As unsigned words they all lie above the int32
  // range, so converting any unwritten element would change it and raise the count in the warning.
  for (size_t i = 0; i < v.dims[1]; ++i) v.values.push_back(-static_cast<double>(i % 1000) - 1);
  writeMat(dir_ / "in.mat", {{"sram0", v}});
  // 6300 fits int32, while the other two effective writes do not, hence the count of 2. The write
  // to address 0 has no byte enabled and must not be counted. Address 1048575 is the last word of
  // the bank, right before the five tail elements.
  oneBank(
      {write(63, 6300, 15), write(64, 6400, 1), write(1048575, 4294967295.0, 15), write(0, 7, 0)},
      "0", 4);
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, readInfo(0, 1048581, "sram0") + wroteInfo(0, 1048581, "sram0") +
                       "Warning: SRAMSIM(0) 2 words do not fit class int32 of memory variable "
                       "sram0: they were saturated or rounded\n");
  std::vector<double> expected = v.values;
  expected[63] = 6300;
  expected[64] = 2147483647;  // lane 0 of 6400 (0x1900) into 0xFFFFFFBF: 0xFFFFFF00
  expected[1048575] = 2147483647;
  const MatVariable out = readMat(dir_ / "out.mat", "sram0");
  ASSERT_EQ(out.values.size(), expected.size());
  size_t differing = 0;
  for (size_t i = 0; i < expected.size(); ++i) differing += out.values[i] != expected[i];
  EXPECT_EQ(differing, 0u);
  // Checked by itself so that a wrong lane merge shows its value, not just a count of differences.
  EXPECT_EQ(out.values[64], expected[64]);
}

// A write happens when the write enable truncated towards zero is non-zero,
// whatever its size: 2^32 and the infinities write; NaN does not.
TEST_F(SramsimRun, WriteEnableIsSetWhenItsTruncationIsNonZero) {
  struct Case {
    double writeEnable;
    bool writes;
  };
  // 2^32 and its multiples have 32 zero low bits, so a bank that cut the write enable to 32 bits
  // would miss them. The pairs with opposite signs check that truncation goes towards zero on both
  // sides.
  const std::vector<Case> cases = {{1, true},
                                   {-1, true},
                                   {0.999, false},
                                   {-0.999, false},
                                   {-0.0, false},
                                   {4294967296.0, true},
                                   {4294967296.0 * 5, true},
                                   {1e300, true},
                                   {kInf, true},
                                   {-kInf, true},
                                   {kNaN, false},
                                   {2.5, true}};
  // Case i writes 100 + i to address i of a bank filled with 7, so one run covers them all and
  // each final word tells whether its own case wrote.
  std::vector<Drive> steps;
  for (size_t i = 0; i < cases.size(); ++i) {
    steps.push_back(
        {100.0 + static_cast<double>(i), static_cast<double>(i), cases[i].writeEnable, 0, 15});
  }
  writeMat(dir_ / "in.mat", {{"sram0", doubles(std::vector<double>(cases.size(), 7))}});
  // No extra steps: only the saved variable is checked, not the delayed outputs.
  oneBank(steps, "0");
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<double> out = readMat(dir_ / "out.mat", "sram0").values;
  ASSERT_EQ(out.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(out[i], cases[i].writes ? 100.0 + static_cast<double>(i) : 7.0)
        << "write enable " << number(cases[i].writeEnable);
  }
}

// The same through files that Octave writes and reads: an int16 and a single
// bank saved by Octave come back with only the written word changed.
TEST_F(SramsimRun, OctaveImagesOfOtherClassesKeepTheirUnwrittenWords) {
  if (std::string(OCTAVE_CLI).empty()) GTEST_SKIP() << "octave-cli not installed";
  // The options keep personal start-up files and the greeting from adding to the output, which is
  // compared exactly below.
  const std::string octave = "'" OCTAVE_CLI "' --no-history --norc --quiet --eval ";
  // The MATLAB code stands in double quotes for the shell and so uses single quotes for its own
  // strings. The option -v6 makes Octave write a binary MAT file without compression.
  RunOutput r = testsupport::runIn(
      dir_, octave +
                "\"sram0 = int16([-5 3 -32768 7]); sram1 = single([-5 1.75 3e9 0.5]); "
                "save('-v6', 'in.mat', 'sram0', 'sram1')\"");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string a = stimulus("a", {read(0, 1), write(1, 171, 15)});
  const std::string b = stimulus("b", {read(0, 1), write(1, 171, 15)});
  writeText("m.toml", "steps = 6\nwires = [" + wires("a") + wires("b") + "]\n" + bank("a", "0") +
                          bank("b", "1") + a + b +
                          "[[record]]\ncsv = \"out.csv\"\nsignals = [\"a.0\", \"b.0\"]\n");
  r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  // Both banks hold -5 in word 0, one as int16 and one as single, and both give the same unsigned
  // word.
  EXPECT_EQ(recorded()[4], (std::vector<double>{4294967291.0, 4294967291.0}));
  // Ten digits are needed for mat2str to print 3000000000 in full. The doubled backslash leaves \n
  // for printf in Octave to turn into a line end.
  r = testsupport::runIn(dir_, octave +
                                   "\"s = load('out.mat'); "
                                   "printf('%s %s\\n', class(s.sram0), mat2str(s.sram0)); "
                                   "printf('%s %s\\n', class(s.sram1), mat2str(s.sram1, 10))\"");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "int16 [-5 171 -32768 7]\nsingle [-5 171 3000000000 0.5]\n");
}

// Complex, char and logical variables are neither read nor written.
struct RefusedCase {
  const char* name;
  MatVariable variable;
  // The description of the class as the warning words it, placed between "is" and "not a real
  // numeric array".
  const char* shown;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedClasses : public SramsimRun, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedClasses, AreLeftAloneWithAWarning) {
  const RefusedCase& c = GetParam();
  writeMat(dir_ / "in.mat", {{"sram0", c.variable}});
  // The first read gives 0, showing that nothing was loaded; the last one gives the 9 written to
  // address 1, so the bank itself keeps working.
  oneBank({read(0, 1), write(0, 9, 15), write(1, 9, 15), read(1, 2)}, "0", 4);
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  // The same beginning is used twice, once when loading is refused at the start and once when
  // writing back is refused at the end.
  const std::string prefix = std::string("Warning: SRAMSIM(0) memory variable sram0 is ") +
                             c.shown + ", not a real numeric array: ";
  EXPECT_EQ(r.out, prefix + "nothing is read from it\n" + prefix +
                       "the memory contents are not written to it\n");
  const auto rows = recorded();
  EXPECT_EQ(rows[4], (std::vector<double>{0, 1}));
  EXPECT_EQ(rows[7], (std::vector<double>{9, 2}));
  // Class, logical flag, shape and both parts are compared, so a variable that was turned into a
  // plain numeric one would be noticed even with equal values.
  const MatVariable out = readMat(dir_ / "out.mat", "sram0");
  EXPECT_EQ(out.cls, c.variable.cls);
  EXPECT_EQ(out.logical, c.variable.logical);
  EXPECT_EQ(out.dims, c.variable.dims);
  EXPECT_EQ(out.values, c.variable.values);
  EXPECT_EQ(out.imag, c.variable.imag);
}

MatVariable complexDoubles() {
  MatVariable v = doubles({5, 6, 7});
  // The non-empty imaginary part is what makes writeMat store the variable as complex.
  v.imag = {1, 0, -1};
  return v;
}
MatVariable chars() {
  MatVariable v;
  v.cls = MAT_C_CHAR;
  v.dims = {1, 3};
  v.values = {'a', 'b', 'c'};
  return v;
}
MatVariable logicals() {
  MatVariable v;
  v.cls = MAT_C_UINT8;
  // The flag is the only reason for the refusal: a plain uint8 variable is accepted in the
  // UnwrittenWords cases.
  v.logical = true;
  v.dims = {1, 3};
  v.values = {1, 0, 1};
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Sramsim, RefusedClasses,
    ::testing::Values(RefusedCase{"Complex", complexDoubles(), "complex double"},
                      RefusedCase{"Char", chars(), "char"},
                      RefusedCase{"Logical", logicals(), "logical"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// Bank numbers that name no variable stop the run at start.
struct BadBank {
  const char* name;
  // TOML text pasted between the brackets of params, so a case can give a number, a text or a
  // MATLAB expression.
  const char* param;
};
void PrintTo(const BadBank& c, std::ostream* os) {
  *os << c.name;
}

class BadBankNumbers : public SramsimRun, public ::testing::WithParamInterface<BadBank> {};

TEST_P(BadBankNumbers, StopTheRunAtStart) {
  writeMat(dir_ / "in.mat", {{"sram0", doubles({1, 2})}});
  oneBank({write(0, 9, 15)}, GetParam().param);
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  // A block that stops the run gives status 1, while a mistake in the model, as in
  // WrongParameterCountIsAModelError, gives 2.
  EXPECT_EQ(r.status, 1);
  // No read message: the bank number is refused before the variable is loaded.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "simrun: error in block 'm/sram' (mdlStart, step 0):\n"
            "SRAMSIM: the bank number (parameter 1) must be a real scalar from 0 to 2147483647\n");
  // The file is saved even though the run failed, and the variable in it is as it was loaded.
  EXPECT_EQ(readMat(dir_ / "out.mat", "sram0").values, (std::vector<double>{1, 2}));
}

// 2147483648 is one above the largest number allowed. The text "0" and the vector [0 1] check that
// the type and size are tested, not only the value.
INSTANTIATE_TEST_SUITE_P(
    Sramsim, BadBankNumbers,
    ::testing::Values(BadBank{"NaN", "nan"}, BadBank{"Inf", "inf"}, BadBank{"MinusOne", "-1"},
                      BadBank{"TooLarge", "2147483648"}, BadBank{"Text", "\"0\""},
                      BadBank{"Vector", "{ matlab = \"[0 1]\" }"}),
    [](const ::testing::TestParamInfo<BadBank>& info) { return info.param.name; });

TEST_F(SramsimRun, WrongParameterCountIsAModelError) {
  // Becomes params = [0, 1], two parameters for a block that takes one.
  oneBank({read(0, 0)}, "0, 1");
  const RunOutput r = simrun("m.toml");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("expects 1 parameters, but 2 were given"), std::string::npos) << r.err;
}

// The shipped example: bank loaded from sram_in.mat, written and checked by
// sramclient, saved.
TEST_F(SramsimRun, ExampleModelRunsItsClientAndSavesTheBank) {
  // The example runs from a copy, so the files it writes land in the scratch folder and the
  // example folder stays as it is.
  for (const char* f : {"model.toml", "sram_in.mat"}) {
    fs::copy_file(fs::path(EXAMPLE_DIR) / f, dir_ / f);
  }
  // There is no --load or --save here: the model itself names the files it reads and writes.
  const RunOutput r = simrun("model.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, readInfo(0, 256, "sram0") + wroteInfo(0, 256, "sram0") +
                       "sramclient: 16 words checked, 0 mismatches\n");
  const MatVariable in = readMat(dir_ / "sram_in.mat", "sram0");
  const MatVariable out = readMat(dir_ / "sram_out.mat", "sram0");
  std::vector<double> expected = in.values;
  for (int i = 0; i < 16; ++i) {
    const uint32_t word = 0xCAFE0000u | static_cast<uint32_t>(i);
    // The client leaves words 16 to 31 changed. For odd i the word stays as written, for even i
    // its lane 1 is replaced by 0x5A: i = 2 gives 0xCAFE5A02 and i = 3 gives 0xCAFE0003. The other
    // 240 words must equal the input.
    expected[16 + i] = i % 2 == 0 ? (word & 0xFFFF00FFu) | 0x5A00u : word;
  }
  EXPECT_EQ(out.dims, (std::vector<size_t>{1, 256}));
  EXPECT_EQ(out.values, expected);
  EXPECT_TRUE(fs::exists(dir_ / "trace.csv"));
}

// Start without memory for the image; the engine's C++ API lets the runtime
// refuse the allocation.
TEST(SramsimEngine, ImageThatCannotBeAllocatedStopsTheRunAtStart) {
  simhost::Engine engine("m", {SRAMSIM_DIR});
  engine.addBlock("sram", "sramsim", {mexhost::createScalar(0)});
  engine.compile();
  // Set only after the block is added and compiled, so that the refusal meets the run and not the
  // setup.
  mexhost::failAllocationsAfter(0);
  const simhost::RunResult result = engine.run(3);
  // Lifted right after the run, before the checks: the setting belongs to the whole process and
  // would otherwise also reach the second run below.
  mexhost::failAllocationsAfter(-1);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.callback, "mdlStart");
  EXPECT_EQ(result.message, "Cannot Allocate Memory for SRAM Simulation");
  // The failed start must leave no memory block behind.
  EXPECT_EQ(mexhost::liveMemoryBlocks(), 0u);
  mexhost::takeOutput();
  // A later run gets its memory and works.
  EXPECT_TRUE(engine.run(3).ok);
  // The second run did get its image, so a count of 0 shows that the memory is released by the end
  // of the run, while the engine still exists.
  EXPECT_EQ(mexhost::liveMemoryBlocks(), 0u);
}

}  // namespace

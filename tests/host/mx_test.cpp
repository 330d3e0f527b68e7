// Arrays, text, workspace, messages and argument parsing of the runtime.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mex.h"
#include "mexhost.h"

namespace {

// Calls the mx and mex functions and the mexhost helpers directly in the test process, without an
// enclosing call, so the tests free their arrays and blocks themselves. The fixture clears the
// state the tests share, namely the workspace, the captured messages and the forced allocation
// failure, before and after the test body, and then compares the live counts with those taken at
// construction. String copying and argument parsing are driven by tables; for parsing, the
// resulting arrays are compared with Expected values built by num() and chars().
class Runtime : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    // Must come before the counts, because variables left in the workspace hold arrays that would
    // be reported as leaks.
    reset();
    EXPECT_EQ(mexhost::liveArrays(), arrays_) << "arrays leaked";
    EXPECT_EQ(mexhost::liveMemoryBlocks(), blocks_) << "blocks leaked";
  }
  static void reset() {
    mexhost::clearWorkspace();
    mexhost::takeOutput();
    mexhost::takeWarnings();
    // -1 switches forced failure off; a test that stopped halfway would otherwise pass it on to
    // the next one.
    mexhost::failAllocationsAfter(-1);
  }
  size_t arrays_ = mexhost::liveArrays();
  size_t blocks_ = mexhost::liveMemoryBlocks();
};

// rc is 0 when the whole text fits and 1 when it is cut.
struct StringCase {
  const char* text;
  size_t buflen;
  const char* copied;
  int rc;
};

TEST_F(Runtime, GetStringCopiesAtMostBuflenMinusOneAndTerminates) {
  // buflen includes the terminator, so the 8 characters of "mydesign" need 9; with 8 the last one
  // is lost and the result is 1.
  const StringCase cases[] = {
      {"mydesign", 9, "mydesign", 0},
      {"mydesign", 8, "mydesig", 1},
      {"mydesign", 1, "", 1},
      {"mydesign", 100, "mydesign", 0},
      {"", 4, "", 0},
  };
  for (const StringCase& c : cases) {
    mxArray* s = mexhost::createString(c.text);
    char buf[16];
    // Filled with a nonzero byte so that a missing terminator is not hidden by a chance zero.
    std::memset(buf, 'x', sizeof buf);
    // Never claims more room than buf has: the case with 100 is passed as 16.
    const size_t len = c.buflen < sizeof buf ? c.buflen : sizeof buf;
    EXPECT_EQ(mxGetString(s, buf, len), c.rc) << c.text << " in " << c.buflen;
    EXPECT_STREQ(buf, c.copied) << c.text << " in " << c.buflen;
    mxDestroyArray(s);
  }
}

TEST_F(Runtime, GetStringRefusesNonChar) {
  // 65 is the code of 'A', so a number taken for text would be easy to mistake for a valid string.
  mxArray* d = mexhost::createScalar(65);
  char buf[8] = "abc";
  EXPECT_EQ(mxGetString(d, buf, sizeof buf), 1);
  EXPECT_EQ(mxArrayToString(d), nullptr);
  mxDestroyArray(d);
}

TEST_F(Runtime, CharArraysHold16BitCharsMadeFrom8BitText) {
  // The space ends the hex escape, so this is three characters. 0xe9 is negative as a signed char
  // and has to be widened without its sign, to 0x00e9 and not 0xffe9.
  mxArray* s = mexhost::createString("A\xe9 ");
  EXPECT_TRUE(mxIsChar(s));
  EXPECT_FALSE(mxIsNumeric(s));
  EXPECT_EQ(mxGetM(s), 1u);
  EXPECT_EQ(mxGetN(s), 3u);
  const auto* chars = static_cast<const uint16_t*>(mxGetData(s));
  EXPECT_EQ(chars[0], 0x41);
  EXPECT_EQ(chars[1], 0xe9);
  EXPECT_EQ(mxGetScalar(s), 65.0);

  char* text = mxArrayToString(s);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "A\xe9 ");
  // The copy counts as one live block, which the caller releases with mxFree.
  EXPECT_EQ(mexhost::liveMemoryBlocks(), blocks_ + 1) << "not from mxMalloc";
  mxFree(text);
  mxDestroyArray(s);

  // Empty text is 0x0, not 1x0, and still converts to an allocated empty string instead of null.
  mxArray* empty = mexhost::createString("");
  EXPECT_EQ(mxGetM(empty), 0u);
  EXPECT_EQ(mxGetN(empty), 0u);
  text = mxArrayToString(empty);
  EXPECT_STREQ(text, "");
  mxFree(text);
  mxDestroyArray(empty);
}

TEST_F(Runtime, DoubleMatrixIsZeroFilledRealM_by_N) {
  mxArray* a = mxCreateDoubleMatrix(2, 3, mxREAL);
  EXPECT_EQ(mxGetM(a), 2u);
  EXPECT_EQ(mxGetN(a), 3u);
  EXPECT_TRUE(mxIsNumeric(a));
  EXPECT_FALSE(mxIsChar(a));
  EXPECT_FALSE(mxIsComplex(a));
  ASSERT_NE(mxGetPr(a), nullptr);
  // For a double array both functions give the same pointer; for the uint32 array in the next test
  // mxGetPr gives null and mxGetData must be used.
  EXPECT_EQ(mxGetPr(a), mxGetData(a));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mxGetPr(a)[i], 0.0);
  mxGetPr(a)[0] = -7.25;
  EXPECT_EQ(mxGetScalar(a), -7.25);
  mxDestroyArray(a);

  mxArray* c = mxCreateDoubleMatrix(1, 1, mxCOMPLEX);
  EXPECT_TRUE(mxIsComplex(c));
  mxDestroyArray(c);

  mxArray* e = mxCreateDoubleMatrix(0, 0, mxREAL);
  // With no element to read the result is 0.
  EXPECT_EQ(mxGetScalar(e), 0.0);
  mxDestroyArray(e);
  mxDestroyArray(nullptr);
}

TEST_F(Runtime, Uint32MatrixKeepsFullUnsignedRange) {
  mxArray* u = mxCreateNumericMatrix(1, 1, mxUINT32_CLASS, mxREAL);
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(mxIsNumeric(u));
  EXPECT_EQ(mxGetPr(u), nullptr);
  auto* word = static_cast<uint32_t*>(mxGetData(u));
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(*word, 0u);
  *word = 0xFFFFFFFFu;
  // All 32 bits set must read as 4294967295; a signed reading would give -1.
  EXPECT_EQ(mxGetScalar(u), 4294967295.0);
  mxDestroyArray(u);
}

TEST_F(Runtime, CallocZeroFillsAndAllocationFailureCanBeForced) {
  auto* p = static_cast<unsigned char*>(mxCalloc(64, 4));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(p[i], 0) << i;
  mxFree(p);

  // One more allocation succeeds, then mxMalloc and mxCalloc return null until -1 is set.
  mexhost::failAllocationsAfter(1);
  void* first = mxMalloc(8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(mxMalloc(8), nullptr);
  EXPECT_EQ(mxCalloc(1, 8), nullptr);
  mexhost::failAllocationsAfter(-1);
  void* again = mxMalloc(8);
  EXPECT_NE(again, nullptr);
  mxFree(first);
  mxFree(again);
  mxFree(nullptr);
}

TEST_F(Runtime, PutVariableStoresACopyTheCallerStillOwns) {
  mxArray* a = mexhost::createRow({1, 2, 3});
  ASSERT_EQ(mexPutVariable("base", "sram0", a), 0);
  // Changes the source after storing it; the variable must still read 1, which proves a copy was
  // made.
  mxGetPr(a)[0] = 99;
  mxDestroyArray(a);

  const mxArray* v = mexGetVariablePtr("base", "sram0");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(mxGetN(v), 3u);
  EXPECT_EQ(mxGetPr(v)[0], 1.0);
  EXPECT_EQ(mexhost::getVariable("sram0"), v);

  // Replacing, also with the variable's own array.
  mxArray* b = mxCreateNumericMatrix(1, 1, mxUINT32_CLASS, mxREAL);
  *static_cast<uint32_t*>(mxGetData(b)) = 0xDEADBEEF;
  ASSERT_EQ(mexPutVariable("base", "sram0", b), 0);
  mxDestroyArray(b);
  v = mexGetVariablePtr("base", "sram0");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(mxGetN(v), 1u);
  EXPECT_EQ(mxGetPr(v), nullptr);
  EXPECT_EQ(*static_cast<const uint32_t*>(mxGetData(v)), 0xDEADBEEFu);
  // v is the variable's own array, so its contents must be copied before the old array is
  // released. Afterwards v may be stale, which is why the value is looked up again.
  ASSERT_EQ(mexPutVariable("base", "sram0", v), 0);
  EXPECT_EQ(mxGetScalar(mexGetVariablePtr("base", "sram0")), 3735928559.0);

  // "caller" and "base" lead to the same variables here; the next test stores through "global" and
  // reads through "base" as well.
  EXPECT_EQ(mexGetVariablePtr("caller", "sram0"), mexGetVariablePtr("base", "sram0"));
  EXPECT_EQ(mexGetVariablePtr("base", "sram1"), nullptr);
  mexhost::clearWorkspace();
  EXPECT_EQ(mexGetVariablePtr("base", "sram0"), nullptr);
}

TEST_F(Runtime, PutVariableRefusesBadWorkspaceNameOrArray) {
  mxArray* a = mexhost::createScalar(1);
  // 63 characters is the longest name accepted; the refused list adds one more to reach 64.
  const std::string longest(63, 'v');
  for (const std::string& ok : {std::string("velkor_handle3"), std::string("x"), longest}) {
    EXPECT_EQ(mexPutVariable("global", ok.c_str(), a), 0) << ok;
    EXPECT_NE(mexGetVariablePtr("base", ok.c_str()), nullptr) << ok;
  }
  // Covers an empty name, a leading digit, a leading underscore, a space, a control character and
  // a name that is too long.
  for (const std::string& bad : {std::string(""), std::string("1x"), std::string("_x"),
                                 std::string("a b"), std::string("data\r"), longest + "v"}) {
    EXPECT_EQ(mexPutVariable("base", bad.c_str(), a), 1) << bad;
  }
  EXPECT_EQ(mexPutVariable("model", "x", a), 1);
  EXPECT_EQ(mexGetVariablePtr("model", "x"), nullptr);
  EXPECT_EQ(mexPutVariable("base", "y", nullptr), 1);
  mxDestroyArray(a);
}

TEST_F(Runtime, CommandWindowCollectsPrintsAndWarningsInOrder) {
  // The result is the number of characters printed: 13 for "Clock period ", 4 for "8.00" and 1 for
  // the newline.
  EXPECT_EQ(mexPrintf("Clock period %2.2f\n", 8.0), 18);
  mexWarnMsgTxt("External port x");
  mexPrintf("%s:%d", "a", 5);
  EXPECT_EQ(mexhost::takeOutput(), "Clock period 8.00\nWarning: External port x\na:5");
  EXPECT_EQ(mexhost::takeOutput(), "");
  // The list holds the bare message; the prefix and the newline appear only in the window text.
  EXPECT_EQ(mexhost::takeWarnings(), std::vector<std::string>{"External port x"});
  EXPECT_TRUE(mexhost::takeWarnings().empty());
}

TEST_F(Runtime, ErrorOutsideACallThrowsMexError) {
  try {
    mexErrMsgTxt("Unsupported board type");
    FAIL() << "returned";
  } catch (const mexhost::MexError& e) {
    EXPECT_STREQ(e.what(), "Unsupported board type");
  }
}

struct Expected {
  bool isChar;
  size_t m, n;
  std::vector<double> values;  // column-major; for char the codes
};

Expected num(size_t m, size_t n, std::vector<double> v) {
  return {false, m, n, std::move(v)};
}
// Text becomes one row of character codes, except that empty text is 0x0. Bytes are converted as
// plain char, so the table keeps to ASCII.
Expected chars(const std::string& s) {
  return {true, s.empty() ? 0u : 1u, s.size(), std::vector<double>(s.begin(), s.end())};
}

struct ParseCase {
  const char* text;
  std::vector<Expected> args;
};

TEST_F(Runtime, ParseArgumentsReadsMatlabLiterals) {
  const double inf = INFINITY;
  // Values are listed by column, so [1 2 3; 4 5 6] is expected as 1 4 2 5 3 6. In "[1 -2]" the
  // sign touches its digit and starts a second element; "[1 - 2]" is among the rejected texts
  // below.
  const ParseCase cases[] = {
      {"2", {num(1, 1, {2})}},
      {"8.0", {num(1, 1, {8})}},
      {"-0.5", {num(1, 1, {-0.5})}},
      {"1e-3", {num(1, 1, {0.001})}},
      {"+.5E2", {num(1, 1, {50})}},
      {"-Inf", {num(1, 1, {-inf})}},
      {"'mydesign'", {chars("mydesign")}},
      {"'it''s, ok'", {chars("it's, ok")}},
      {"''", {chars("")}},
      {"[]", {num(0, 0, {})}},
      {"[ ]", {num(0, 0, {})}},
      {"[8 16]", {num(1, 2, {8, 16})}},
      {"[8, 16]", {num(1, 2, {8, 16})}},
      {"[1 -2]", {num(1, 2, {1, -2})}},
      {"[1 2 3; 4 5 6]", {num(2, 3, {1, 4, 2, 5, 3, 6})}},
      {"[7;8]", {num(2, 1, {7, 8})}},
      {"2, 'mydesign', 8.0", {num(1, 1, {2}), chars("mydesign"), num(1, 1, {8})}},
      {" 2 ,[8 16],'' ", {num(1, 1, {2}), num(1, 2, {8, 16}), chars("")}},
      {"", {}},
      {"   ", {}},
  };
  for (const ParseCase& c : cases) {
    std::vector<mxArray*> got = mexhost::parseArguments(c.text);
    // Stops the test on a wrong count, since the loop uses the same index for c.args.
    ASSERT_EQ(got.size(), c.args.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      const Expected& e = c.args[i];
      SCOPED_TRACE(std::string(c.text) + " argument " + std::to_string(i + 1));
      EXPECT_EQ(mxIsChar(got[i]), e.isChar);
      EXPECT_EQ(mxGetM(got[i]), e.m);
      EXPECT_EQ(mxGetN(got[i]), e.n);
      std::vector<double> values;
      for (size_t k = 0; k < e.m * e.n; ++k) {
        // Char data is read as 16-bit codes and numbers as doubles, so both can be compared as one
        // vector of doubles.
        values.push_back(e.isChar ? static_cast<const uint16_t*>(mxGetData(got[i]))[k]
                                  : mxGetPr(got[i])[k]);
      }
      EXPECT_EQ(values, e.values);
    }
    mexhost::destroyArrays(got);
  }
  // Kept out of the table because NaN is not equal to itself and the vector comparison would fail.
  std::vector<mxArray*> nan = mexhost::parseArguments("NaN");
  EXPECT_TRUE(std::isnan(mxGetScalar(nan[0])));
  mexhost::destroyArrays(nan);
}

TEST_F(Runtime, ParseArgumentsRejectsMalformedTextWithoutLeaking) {
  // The last text breaks off after two complete arguments, so the counts in TearDown show whether
  // arrays already built are released when parsing throws.
  for (const char* bad :
       {"'abc", "[1 2", "2,", ",2", "2 3", "abc", "[1 - 2]", "[1;2 3]", "1e", "\"x\"", "[1,,2]",
        "[,1]", "--1", "1.2.3", "2)", "[1 'a']", "Infinity", "2, 'x', [1"}) {
    EXPECT_THROW(mexhost::parseArguments(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
